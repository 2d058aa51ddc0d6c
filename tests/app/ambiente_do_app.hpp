#pragma once
// A fresh simulated PC per test for the shell's start-up, setup, window and exit code, each a run of
// its own, and the log read back as (level, text) lines; plus the small pieces
// the shell's other tests share (the command table, a latch).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/despacho.hpp"
#include "app/inicio.hpp"
#include "app/instancia.hpp"
#include "app/janela_principal.hpp"
#include "app/pagina.hpp"
#include "app/registro_de_comandos.hpp"
#include "app/sessao.hpp"
#include "app/vigia_do_webview.hpp"
#include "base/textos.hpp"
#include "casca/casca.hpp"
#include "comandos/comandos.hpp"
#include "energia/processador.hpp"
#include "hardware/jogo_aberto.hpp"
#include "hardware/perfil.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::teste {

struct LinhaDoLog {
  std::string nivel;  // INFO, WARN, ERROR
  std::string texto;
  bool operator==(const LinhaDoLog&) const = default;
};

inline void PrintTo(const LinhaDoLog& l, std::ostream* os) { *os << "[" << l.nivel << "] " << l.texto; }

// Released by the test; lets a handler or a task be held mid-run.
struct Trinco {
  std::mutex trava;
  std::condition_variable cv;
  bool aberto = false;
  void abrir() {
    {
      std::lock_guard g(trava);
      aberto = true;
    }
    cv.notify_all();
  }
  bool esperar() {
    std::unique_lock l(trava);
    return cv.wait_for(l, std::chrono::seconds(10), [&] { return aberto; });
  }
};

// A real clock that moves only when the test moves it, so a figure in real time is known exactly.
class RelogioRealFalso : public so::RelogioReal {
 public:
  so::Duracao agora() override { return so::Duracao(ns_.load()); }
  void avancar(so::Duracao d) { ns_ += d.count(); }

 private:
  std::atomic<std::int64_t> ns_{std::int64_t{86'400} * 1'000'000'000};  // any origin but zero
};

struct RespostaDoApp {
  bool ok = false;
  std::string texto;
};

inline const app::TabelaDeComandos& tabela_do_app() {
  static const app::TabelaDeComandos tabela = [] {
    app::TabelaDeComandos t;
    app::registrar_comandos_do_app(t);
    return t;
  }();
  return tabela;
}

// One row run from the main window to its answer.
inline RespostaDoApp chamar_linha(const app::LinhaDeComando& linha, std::string_view nome, std::string argumentos,
                                  std::shared_ptr<casca::Aplicacao> aplicacao = nullptr, app::AppState* estado = nullptr) {
  RespostaDoApp r;
  casca::ChamadaDeComando c;
  c.nome = std::string(nome);
  c.argumentos_json = std::move(argumentos);
  c.janela = std::string(casca::JANELA_PRINCIPAL);
  c.aplicacao = std::move(aplicacao);
  c.responder = [&](bool ok, std::string t) { r = {ok, std::move(t)}; };
  app::executar_comando(linha, std::move(c), estado);
  return r;
}

// A command of the app's table from the main window, run to its answer; an unknown name gets none.
inline RespostaDoApp chamar_do_app(std::string_view nome, std::string argumentos,
                                   std::shared_ptr<casca::Aplicacao> aplicacao = nullptr) {
  if (const app::LinhaDeComando* linha = tabela_do_app().achar(nome))
    return chamar_linha(*linha, nome, std::move(argumentos), std::move(aplicacao));
  return {};
}

// A command `tabela` must hold (the test fails otherwise), run to its answer.
inline RespostaDoApp chamar_na_tabela(const app::TabelaDeComandos& tabela, std::string_view nome,
                                      std::string argumentos = "{}", app::AppState* estado = nullptr) {
  const app::LinhaDeComando* linha = tabela.achar(nome);
  EXPECT_NE(linha, nullptr) << nome;
  if (!linha) return {};
  return chamar_linha(*linha, nome, std::move(argumentos), nullptr, estado);
}

// A command the table must hold (the test fails otherwise), run to its answer.
inline RespostaDoApp chamar(std::string_view nome, std::string argumentos = "{}",
                            std::shared_ptr<casca::Aplicacao> aplicacao = nullptr) {
  EXPECT_NE(tabela_do_app().achar(nome), nullptr) << nome;
  return chamar_do_app(nome, std::move(argumentos), std::move(aplicacao));
}

// A fresh simulated PC installed as the platform for the test's length.
class ComPc : public ::testing::Test {
 protected:
  explicit ComPc(so::simulado::MaquinaDeTeste modelo = so::simulado::MaquinaDeTeste())
      : pc_(modelo.criar()), guarda_(pc_.plataforma) {}

  std::optional<std::string> lido(std::string_view caminho) {
    auto r = so::arquivos().ler(caminho);
    return r ? std::optional<std::string>(*r) : std::nullopt;
  }
  // The file written whole, its folder made first.
  void guardado(std::string_view caminho, std::string_view conteudo) {
    const std::string c(caminho);
    ASSERT_TRUE(so::arquivos().criar_pastas(c.substr(0, c.rfind('\\'))));
    ASSERT_TRUE(so::arquivos().escrever(c, conteudo));
  }

  // A new run of the program over the same machine: nothing the last run kept is remembered.
  void nova_execucao() {
    auto p = std::make_shared<so::Plataforma>(*so::plataforma_atual());
    execucao_.reset();
    execucao_ = std::make_unique<so::GuardaDePlataforma>(std::move(p));
  }

  so::simulado::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
  std::unique_ptr<so::GuardaDePlataforma> execucao_;
};

class ComMaquina : public ComPc {
 protected:
  explicit ComMaquina(so::simulado::MaquinaDeTeste modelo = so::simulado::MaquinaDeTeste()) : ComPc(std::move(modelo)) {}
  ~ComMaquina() override { app::soltar_instancia_unica(); }

  std::vector<LinhaDoLog> log() {
    std::vector<LinhaDoLog> linhas;
    const auto caminho = base::caminho_do_log();
    if (!caminho) return linhas;
    auto texto = so::arquivos().ler(*caminho);
    if (!texto) return linhas;
    std::size_t inicio = 0;
    while (inicio < texto->size()) {
      auto fim = texto->find('\n', inicio);
      if (fim == std::string::npos) fim = texto->size();
      const std::string linha = texto->substr(inicio, fim - inicio);
      inicio = fim + 1;
      // "[stamp] [LEVEL] text"
      const auto a = linha.find("] [");
      const auto b = a == std::string::npos ? a : linha.find("] ", a + 3);
      if (b == std::string::npos) continue;
      linhas.push_back({linha.substr(a + 3, b - a - 3), linha.substr(b + 2)});
    }
    return linhas;
  }

  std::vector<std::string> textos_do_log() {
    std::vector<std::string> r;
    for (auto& l : log()) r.push_back(l.texto);
    return r;
  }

  std::string no_dados(std::string_view relativo) {
    return base::juntar_caminho(base::obter_pasta_de_dados(), relativo);
  }

  void escrever(std::string_view caminho, std::string_view conteudo) {
    auto pasta = base::pasta_de(caminho);
    ASSERT_TRUE(pasta);
    ASSERT_TRUE(so::arquivos().criar_pastas(*pasta));
    ASSERT_TRUE(so::arquivos().escrever(caminho, conteudo));
  }

  bool existe(std::string_view caminho) { return so::arquivos().metadados(caminho).has_value(); }
};

}  // namespace quelmo::teste
