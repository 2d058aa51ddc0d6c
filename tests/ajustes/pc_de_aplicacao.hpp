#pragma once
// A simulated PC for the applying side (executor, action kinds, apply engine): the factory Windows 11
// machine unless told, every process-wide cache emptied around the case, the machine's registry as
// one comparable text, and a registry that misbehaves after a chosen write.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ajustes/ajuste_quente.hpp"
#include "ajustes/ambiente_de_leitura.hpp"
#include "ajustes/executor.hpp"
#include "base/textos.hpp"
#include "simulado/maquina/estado_json.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/maquina/parametros_simulados.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::teste {

namespace sim = so::simulado;

inline void esquecer_o_lado_de_aplicar() {
  esquecer_leituras();
  sim::esquecer_parametros_do_sistema();
}

// Everything Windows keeps of the tweaks lives in the registry (the tools' state included): two
// machines with the same text hold the same settings.
inline std::string retrato(sim::Maquina& m) {
  const auto j = nlohmann::json::parse(sim::estado_para_texto(m.copia()));
  return j.value("registro", nlohmann::json()).dump() + j.value("registro_volatil", nlohmann::json()).dump();
}

inline const so::ValorDoRegistro* valor_na(const sim::EstadoDaMaquina& e, so::Raiz raiz, std::string_view chave,
                                            std::string_view nome) {
  return sim::ler_valor(e.registro, raiz, chave, nome);
}

// One action run as the engine runs it (status started at Verified), with the records it left.
struct Execucao {
  ajustes::RespostaDaAcao resposta;
  mudancas::ActionResult r;
  std::vector<mudancas::ChangeRecord> mudancas;
};

inline Execucao executar(const ajustes::OptimizationAction& a, ajustes::MudancasDoAjuste m = {}) {
  Execucao e;
  e.r.status = mudancas::ActionStatus::Verified;
  e.resposta = ajustes::executar_acao(a, m, e.r);
  e.mudancas = m.lista();
  return e;
}

// The registry of the machine, except that once the program writes the chosen value, another program
// rewrites it at once (`reescrito`), or every later read of it fails (`sem_reler`).
class RegistroTeimoso : public so::Registro {
 public:
  RegistroTeimoso(std::shared_ptr<so::Registro> real, so::Raiz raiz, std::string chave, std::string nome)
      : real_(std::move(real)), raiz_(raiz), chave_(std::move(chave)), nome_(std::move(nome)) {}

  std::optional<so::ValorDoRegistro> reescrito;
  bool sem_reler = false;

  so::ResultadoDoSo<so::ValorDoRegistro> ler(so::Raiz r, std::string_view c, std::string_view n) override {
    if (alvo(r, c, n) && gravado() && sem_reler) return std::unexpected(so::ERRO_ACESSO_NEGADO);
    return real_->ler(r, c, n);
  }
  so::ResultadoDoSo<bool> existe_chave(so::Raiz r, std::string_view c) override { return real_->existe_chave(r, c); }
  so::ResultadoDoSo<bool> criar_chave(so::Raiz r, std::string_view c) override { return real_->criar_chave(r, c); }
  so::ResultadoDoSo<void> gravar(so::Raiz r, std::string_view c, std::string_view n,
                                 const so::ValorDoRegistro& v) override {
    auto x = real_->gravar(r, c, n, v);
    if (x && alvo(r, c, n)) {
      {
        std::lock_guard g(m_);
        gravado_ = true;
      }
      if (reescrito) return real_->gravar(r, c, n, *reescrito);
    }
    return x;
  }
  so::ResultadoDoSo<void> apagar_valor(so::Raiz r, std::string_view c, std::string_view n) override {
    return real_->apagar_valor(r, c, n);
  }
  so::ResultadoDoSo<void> apagar_chave(so::Raiz r, std::string_view c) override { return real_->apagar_chave(r, c); }
  so::ResultadoDoSo<std::vector<std::string>> subchaves(so::Raiz r, std::string_view c) override {
    return real_->subchaves(r, c);
  }
  so::ResultadoDoSo<std::vector<std::string>> valores(so::Raiz r, std::string_view c) override {
    return real_->valores(r, c);
  }

 private:
  bool alvo(so::Raiz r, std::string_view c, std::string_view n) const {
    return r == raiz_ && base::iguais_sem_caixa_ascii(c, chave_) && base::iguais_sem_caixa_ascii(n, nome_);
  }
  bool gravado() {
    std::lock_guard g(m_);
    return gravado_;
  }
  std::shared_ptr<so::Registro> real_;
  so::Raiz raiz_;
  std::string chave_, nome_;
  std::mutex m_;
  bool gravado_ = false;
};

// The installed machine, through `RegistroTeimoso` for the scope of the object.
struct ComRegistroTeimoso {
  std::shared_ptr<RegistroTeimoso> registro;
  so::GuardaDePlataforma guarda;
  ComRegistroTeimoso(const std::shared_ptr<so::Plataforma>& base, so::Raiz raiz, std::string chave, std::string nome)
      : registro(std::make_shared<RegistroTeimoso>(base->registro, raiz, std::move(chave), std::move(nome))),
        guarda(com_registro(base, registro)) {}

 private:
  static std::shared_ptr<so::Plataforma> com_registro(const std::shared_ptr<so::Plataforma>& base,
                                                      std::shared_ptr<so::Registro> r) {
    auto p = std::make_shared<so::Plataforma>(*base);
    p->registro = std::move(r);
    return p;
  }
};

// A fresh machine installed for one case.
class PcDeAplicacao : public ::testing::Test {
 protected:
  explicit PcDeAplicacao(MaquinaDeTeste modelo = MaquinaDeTeste("windows11-de-fabrica"))
      : pc_(modelo.criar()), guarda_(pc_.plataforma) {
    esquecer_o_lado_de_aplicar();
  }
  ~PcDeAplicacao() override { esquecer_o_lado_de_aplicar(); }

  // Takes effect from the next matching operation on.
  void falhar(sim::RegraDeFalha regra) {
    ASSERT_TRUE(pc_.maquina->anotar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.falhas.push_back(regra);
      return {};
    }));
  }
  // A tool that answers with an error once, from now on.
  void ferramenta_falha_uma_vez(std::string ferramenta, std::string saida) {
    sim::EfeitoDeFalha efeito;
    efeito.tipo = sim::EfeitoDeFalha::Tipo::Saida;
    efeito.saida = std::move(saida);
    efeito.codigo_de_saida = 1;
    falhar(sim::RegraDeFalha{"processo.iniciar", std::move(ferramenta), efeito, 1});
  }

  template <class F>
  auto ler(F&& f) {
    return pc_.maquina->consultar(std::forward<F>(f));
  }

  std::vector<std::string> log() {
    std::vector<std::string> linhas;
    const auto caminho = base::caminho_do_log();
    if (!caminho) return linhas;
    const std::string texto = so::arquivos().ler(*caminho).value_or("");
    for (std::size_t i = 0; i < texto.size();) {
      auto fim = texto.find('\n', i);
      if (fim == std::string::npos) fim = texto.size();
      const std::string linha = texto.substr(i, fim - i);
      i = fim + 1;
      // "[stamp] [LEVEL] text" → "LEVEL text"
      const auto a = linha.find("] [");
      const auto b = a == std::string::npos ? a : linha.find("] ", a + 3);
      if (b != std::string::npos) linhas.push_back(linha.substr(a + 3, b - a - 3) + " " + linha.substr(b + 2));
    }
    return linhas;
  }

  // A new run of the program over the same machine, as after the last one was killed: nothing it kept
  // is remembered.
  void nova_execucao() {
    auto p = std::make_shared<so::Plataforma>(*so::plataforma_atual());
    execucao_.reset();
    execucao_ = std::make_unique<so::GuardaDePlataforma>(std::move(p));
  }

  sim::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
  std::unique_ptr<so::GuardaDePlataforma> execucao_;
};

}  // namespace quelmo::teste
