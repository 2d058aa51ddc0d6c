#pragma once
// The HTTPS client's contract: the same cases for every back end, against the stand-in server of
// tests/comum/servidor_https.py (one loopback port per certificate of tests/comum/certificados). A
// back end joins by describing itself in a FabricaDeHttps and, in its own test file, writing
//
//   QUELMO_INSTANCIAR_CONTRATO_HTTPS(win32, fabrica_https_win32());
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "so/https.hpp"

namespace quelmo::testes {

// The stand-in's ports by certificate, and the file of the authority "servidor" and "outro-nome" come
// from (a path as the back end's files take it).
struct ServidorHttpsDeTeste {
  std::uint16_t servidor = 0;
  std::uint16_t outro_nome = 0;
  std::uint16_t outra_ca = 0;
  std::uint16_t recusa = 0;  // nothing listens there
  std::string arquivo_da_ca;
};

struct FabricaDeHttps {
  std::string nome;  // part of the test names: letters, digits and '_'
  // The one server of the program, started on first use or found where the runner started it; an
  // error text when there is none.
  std::function<std::expected<ServidorHttpsDeTeste, std::string>()> servidor;
  // A client that reaches each host of `portas` at that loopback port (any other host: no connection)
  // and trusts only the file's authority.
  std::function<std::shared_ptr<so::ClienteHttps>(std::map<std::string, std::uint16_t> portas,
                                                  const std::string& arquivo_da_ca)>
      cliente;
  // Why, when the platform sends a request to a server of another authority before the client's own
  // refusal can stop it; the case then checks that nothing reaches a server of the wrong name only.
  std::string envia_antes_de_recusar_outra_ca;
};

inline void PrintTo(const FabricaDeHttps& f, std::ostream* os) { *os << f.nome; }

// Each case's requests go under a session of its own name, so the cases share the server and never
// each other's log.
class ContratoHttps : public ::testing::TestWithParam<FabricaDeHttps> {
 protected:
  void SetUp() override {
    auto s = GetParam().servidor();
    ASSERT_TRUE(s) << s.error();
    servidor_ = *s;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    for (char c : std::string(info->name())) sessao_ += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }

  // Both names of the stand-in's certificates, at the port given ("servidor" when none).
  std::shared_ptr<so::ClienteHttps> cliente(std::uint16_t porta = 0) {
    if (porta == 0) porta = servidor_.servidor;
    return GetParam().cliente({{HOST, porta}, {OUTRO_HOST, porta}, {HOST_RECUSADO, servidor_.recusa}},
                              servidor_.arquivo_da_ca);
  }
  std::string endereco(std::string_view rota, std::string_view host = HOST) const {
    return "https://" + std::string(host) + "/s/" + sessao_ + "/" + std::string(rota);
  }
  std::string caminho(std::string_view rota) const { return "/s/" + sessao_ + "/" + std::string(rota); }

  static constexpr const char* HOST = "servidor.quelmo.test";
  static constexpr const char* OUTRO_HOST = "arquivos.quelmo.test";  // also named by the certificate
  static constexpr const char* HOST_RECUSADO = "velocidade.test";

  ServidorHttpsDeTeste servidor_;
  std::string sessao_;
};

}  // namespace quelmo::testes

#define QUELMO_INSTANCIAR_CONTRATO_HTTPS(prefixo, ...)                                                 \
  namespace quelmo::testes {                                                                        \
  INSTANTIATE_TEST_SUITE_P(prefixo, ContratoHttps, ::testing::Values(__VA_ARGS__),                  \
                           [](const ::testing::TestParamInfo<FabricaDeHttps>& i) { return i.param.nome; }); \
  }                                                                                                 \
  static_assert(true, "")
