#pragma once
// Contract suites of the seam: the same tests run against every back end. A back end joins by
// describing itself in a FabricaDeContrato and, in its own test file, writing
//
//   QUELMO_INSTANCIAR_CONTRATOS(simulado, fabrica_simulada());
//
// Named child programs the factory's `pedido` must answer:
//   "eco"          writes "saida\n" to standard output and "erro\n" to standard error; exit code 0
//   "codigo_3"     writes nothing; exit code 3
//   "dorme"        sleeps far longer than any limit here (10 minutes of its platform's time or more)
//   "neto_dorme"   starts a grandchild that sleeps like "dorme", writes the grandchild's pid in decimal
//                  and "\n" to standard output, then sleeps like "dorme" itself
//   "inunda"       writes 4 MiB of 'o' to standard output and 1 MiB of 'e' to standard error,
//                  alternating in pieces of at most 64 KiB; exit code 0
//   "entrada_eco"  copies standard input to standard output until its end; exit code 0
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "so/plataforma.hpp"

namespace quelmo::testes {

struct FabricaDeContrato {
  std::string nome;  // part of the test names: letters, digits and '_'
  std::function<std::shared_ptr<so::Plataforma>(const std::string& pasta_temporaria)> criar;
  // A Windows folder where the suites may create files, e.g. "C:\\teste"; created by the suites.
  std::string pasta_base_windows;
  std::function<so::PedidoDeProcesso(std::string_view caso)> pedido;
  // Makes `link` (a Windows path) a symbolic link to `alvo`; the link cases are skipped without it.
  std::function<bool(so::Plataforma&, const std::string& alvo, const std::string& link)> criar_link;
  // Whether a process still runs; without it, whether informacao().processos() lists it.
  std::function<bool(so::Plataforma&, std::uint32_t pid)> processo_vivo;
};

// The code of a failed result; ERRO_OK when it succeeded.
template <class T>
so::CodigoDoSo codigo(const so::ResultadoDoSo<T>& r) {
  return r ? so::ERRO_OK : r.error();
}

inline void PrintTo(const FabricaDeContrato& f, std::ostream* os) { *os << f.nome; }

inline std::string nome_da_fabrica(const ::testing::TestParamInfo<FabricaDeContrato>& info) {
  return info.param.nome;
}

// A fresh platform per test over a fresh host folder, installed for the test's duration.
class ContratoBase : public ::testing::TestWithParam<FabricaDeContrato> {
 protected:
  void SetUp() override {
    pasta_temporaria_ = pasta_nova();
    ASSERT_FALSE(pasta_temporaria_.empty());
    plataforma_ = GetParam().criar(pasta_temporaria_);
    ASSERT_TRUE(plataforma_);
    guarda_ = std::make_unique<so::GuardaDePlataforma>(plataforma_);
  }

  void TearDown() override {
    guarda_.reset();
    plataforma_.reset();
    std::error_code e;
    if (!pasta_temporaria_.empty()) std::filesystem::remove_all(pasta_temporaria_, e);
  }

  // A folder no one else holds (create_directory fails on an existing one), as mkdtemp makes.
  static std::string pasta_nova() {
    std::random_device semente;
    std::mt19937_64 sorteio(semente());
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
      const auto pasta = std::filesystem::temp_directory_path() / ("quelmo-contrato-" + std::to_string(sorteio() % 1'000'000'000));
      std::error_code e;
      if (std::filesystem::create_directory(pasta, e)) return pasta.string();
    }
    return {};
  }

  so::Plataforma& p() { return *plataforma_; }
  so::Arquivos& arq() { return *plataforma_->arquivos; }
  so::Processos& processos() { return *plataforma_->processos; }
  so::Relogio& relogio() { return *plataforma_->relogio; }
  // A path inside the factory's base folder.
  std::string na_base(std::string_view nome) const { return GetParam().pasta_base_windows + "\\" + std::string(nome); }

  bool vivo(std::uint32_t pid) {
    if (GetParam().processo_vivo) return GetParam().processo_vivo(p(), pid);
    auto lista = p().informacao->processos();
    if (!lista) return false;
    for (const auto& i : *lista)
      if (i.pid == pid) return true;
    return false;
  }

  std::string pasta_temporaria_;
  std::shared_ptr<so::Plataforma> plataforma_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

class ContratoDeArquivos : public ContratoBase {};
class ContratoDeProcessos : public ContratoBase {};
class ContratoDoRelogio : public ContratoBase {};

}  // namespace quelmo::testes

#define QUELMO_INSTANCIAR_CONTRATOS(prefixo, ...)                                                                 \
  namespace quelmo::testes {                                                                                     \
  INSTANTIATE_TEST_SUITE_P(prefixo, ContratoDeArquivos, ::testing::Values(__VA_ARGS__), nome_da_fabrica);      \
  INSTANTIATE_TEST_SUITE_P(prefixo, ContratoDeProcessos, ::testing::Values(__VA_ARGS__), nome_da_fabrica);     \
  INSTANTIATE_TEST_SUITE_P(prefixo, ContratoDoRelogio, ::testing::Values(__VA_ARGS__), nome_da_fabrica);       \
  }                                                                                                              \
  static_assert(true, "")
