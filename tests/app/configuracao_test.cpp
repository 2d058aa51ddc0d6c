/*
 * Checks how the shell sets itself up, answers the tray, closes and gives back paused programs.
 * Setup publishes the application for the whole process, sizes and centres the main window,
 * connects the web view watcher, builds the tray and arms the return at session end; a step that
 * fails is logged and the rest go on. The tests pass in a fake application that records each
 * request in order, then compare those requests and the log lines. The start-up instant has to be
 * registered before setup, or the log has no opening time.
 */
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <algorithm>

#include "ambiente_do_app.hpp"
#include "aplicacao_falsa.hpp"
#include "app/configuracao.hpp"
#include "app/humor_da_bandeja.hpp"
#include "app/sessao.hpp"
#include "app/suspensos.hpp"
#include "casca/casca.hpp"

namespace quelmo::teste {
namespace {

using casca::BotaoDoMouse;
using casca::EstadoDoBotao;
using casca::EventoDaBandeja;
using casca::TipoDeEventoDaBandeja;

// Only the start of the line; the error's detail follows it, so tests compare with starts_with.
constexpr std::string_view LINHA_DO_FIM_DE_SESSAO = "Não consegui obter a janela para a devolução por fim de sessão: ";

// The size is worked out in logical pixels, so the scale is divided out first: 1920/1.25 = 1536
// wide and 1080/1.25 = 864 high. The factors are 0.66 and 0.75, which give 1013.76 by 648. The 900
// by 640 minimum is applied next and the monitor's own size last: at 800 by 600 the minimum would
// not fit, so the window takes the whole monitor.
TEST(TamanhoInicial, DoisTercosPorTresQuartosDentroDoMonitor) {
  struct Caso {
    casca::Monitor monitor;
    double largura, altura;
  };
  const Caso casos[] = {
      {{1920, 1080, 1.25}, 1013.76, 648},  // logical 1536 × 864
      {{1280, 720, 1.0}, 900, 640},        // the minimums
      {{800, 600, 1.0}, 800, 600},         // the minimums never exceed the monitor
      {{3840, 2160, 1.5}, 1689.6, 1080},
  };
  for (const Caso& c : casos) {
    const auto t = app::tamanho_inicial(c.monitor);
    // Compared with a tolerance, because the factors are not exact in binary floating point.
    EXPECT_NEAR(t.largura, c.largura, 1e-9) << c.monitor.largura_px << "x" << c.monitor.altura_px;
    EXPECT_NEAR(t.altura, c.altura, 1e-9) << c.monitor.largura_px << "x" << c.monitor.altura_px;
  }
}

// The token is accepted only as a closed, quoted value made up entirely of hexadecimal digits, at
// least 16 of them. Anything else gives no token instead of a partial one.
TEST(TokenDoCs2, SoUmValorHexadecimalDeDezesseisOuMais) {
  // Mixes upper and lower case; the token must come back with its case unchanged.
  const std::string hex32 = "0123456789abcdefABCDEF0123456789";
  const std::vector<std::pair<std::string, std::optional<std::string>>> casos = {
      {"\"auth\" { \"token\" \"" + hex32 + "\" }", hex32},
      {"\"token\"      \t\"" + hex32 + "\"", hex32},
      {"\"token\" \"0123456789abcde\"", std::nullopt},   // 15 digits
      {"\"token\" \"0123456789abcdeg\"", std::nullopt},  // a letter g
      {"\"token\" \"" + hex32, std::nullopt},             // no closing quote
      {"token \"" + hex32 + "\"", std::nullopt},          // the marker is the quoted word
      // The value belongs to the first marker: a later one does not lend it its quotes.
      {"\"token\" 5 \"token\" \"" + hex32 + "\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [texto, token] : casos) EXPECT_EQ(app::extrair_token_do_cs2(texto), token) << texto;
}

class Configuracao : public ComMaquina {
 protected:
  // Runs after the members below are initialised, so the window already exists. The monitor is the
  // first case of the size table, which gives 1013.76 by 648.
  Configuracao() { main_->monitor = casca::Monitor{1920, 1080, 1.25}; }

  std::shared_ptr<AplicacaoFalsa> app_ = std::make_shared<AplicacaoFalsa>();
  // Must stay declared after app_: members are initialised in declaration order and this one calls
  // app_.
  std::shared_ptr<JanelaFalsa> main_ = app_->abrir_janela("main");
};

TEST_F(Configuracao, PublicaOAplicativoDimensionaAJanelaLigaOVigiaEMontaABandeja) {
  // Confirms that no earlier test left an application published, since the first one published is
  // kept.
  ASSERT_FALSE(app::app_global());
  ASSERT_TRUE(app::registrar_instante_de_abertura());
  app::configurar_aplicacao(app_);

  auto global = app::app_global();
  ASSERT_TRUE(global);
  EXPECT_EQ(global->get(), app_.get());
  EXPECT_TRUE(app::vigia_ligado());

  ASSERT_TRUE(main_->tamanho);
  EXPECT_NEAR(main_->tamanho->first, 1013.76, 1e-9);
  EXPECT_NEAR(main_->tamanho->second, 648, 1e-9);
  // The order matters: centring uses the window's size, so the size has to be set first.
  EXPECT_EQ(app_->pedidos->copia(), (std::vector<std::string>{"main:tamanho", "main:centralizar", "bandeja:criar"}));

  ASSERT_TRUE(app_->bandeja);
  const auto& b = *app_->bandeja;
  EXPECT_EQ(b.id, "quelmo");
  EXPECT_EQ(b.dica, "QUELMO");
  ASSERT_EQ(b.menu.size(), 2u);
  EXPECT_EQ(b.menu[0].id, "abrir");
  EXPECT_EQ(b.menu[0].texto, "Abrir o QUELMO");
  EXPECT_EQ(b.menu[1].id, "sair");
  EXPECT_EQ(b.menu[1].texto, "Sair (o FPS na tela e o Frame Boost desligam)");
  // The left click opens the window, so it must not bring up the menu as well.
  EXPECT_FALSE(b.menu_no_clique_esquerdo);
  EXPECT_EQ(b.figura_rgba, app::figura_do_humor("").rgba);
  // 64 by 64 pixels with four bytes each, 16384 bytes in all.
  EXPECT_EQ(b.figura_rgba.size(), std::size_t{64} * 64 * 4);

  const auto linhas = textos_do_log();
  ASSERT_EQ(linhas.size(), 3u);
  EXPECT_EQ(linhas[0], app::LINHA_DE_INICIO);
  EXPECT_TRUE(linhas[1].starts_with("abertura: janela pedida em ") && linhas[1].ends_with(" ms")) << linhas[1];
  // This window has no native handle set, so the session-end step logs that it couldn't get one;
  // setup still finishes.
  EXPECT_TRUE(linhas[2].starts_with(LINHA_DO_FIM_DE_SESSAO)) << linhas[2];
}

// Without a monitor there is no size to work out and the window keeps its own. The tray's failure
// becomes a warning, and the steps after it still run.
TEST_F(Configuracao, UmPassoQueFalhaNaoParaOsOutros) {
  main_->monitor.reset();
  app_->falha_da_bandeja = "sem área de notificação";
  app::configurar_aplicacao(app_);  // no start-up instant in this run
  EXPECT_FALSE(main_->tamanho);
  EXPECT_TRUE(app::app_global());
  const auto l = log();
  // There is no opening line here, because no start-up instant was registered.
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], (LinhaDoLog{"WARN", "bandeja: sem área de notificação"}));
  EXPECT_EQ(l[1], (LinhaDoLog{"INFO", std::string(app::LINHA_DE_INICIO)}));
  EXPECT_TRUE(l[2].texto.starts_with(LINHA_DO_FIM_DE_SESSAO));
}

TEST_F(Configuracao, VigiaRecusadoESubclasseRecusadaSoAnotamESeguem) {
  // A Win32 window whose web view refuses the watcher, on a machine whose windows refuse the subclass.
  main_->nativa = 0x10042;
  main_->vigia_recusado = "add_ProcessFailed falhou (código 0x80004005): sem vista";
  app::configurar_aplicacao(app_);
  EXPECT_FALSE(app::vigia_ligado());
  const auto l = log();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], (LinhaDoLog{"WARN", "vigia do WebView2 não ligou: add_ProcessFailed falhou (código 0x80004005): sem vista"}));
  EXPECT_EQ(l[1], (LinhaDoLog{"INFO", std::string(app::LINHA_DE_INICIO)}));
  EXPECT_EQ(l[2], (LinhaDoLog{"INFO", "Não consegui ligar a devolução por fim de sessão do Windows — as outras redes de "
                                      "segurança continuam de pé."}));
  // The rest of setup ran.
  EXPECT_TRUE(app::app_global());
  EXPECT_TRUE(app_->bandeja);
}

// With no main window, the size, the watcher and the session-end hook are skipped without a
// warning. The tray doesn't depend on the window and is still created.
TEST_F(Configuracao, SemJanelaPrincipalPulaOsPassosDaJanela) {
  auto sem_janela = std::make_shared<AplicacaoFalsa>();
  app::configurar_aplicacao(sem_janela);
  EXPECT_FALSE(app::vigia_ligado());
  EXPECT_EQ(sem_janela->pedidos->copia(), (std::vector<std::string>{"bandeja:criar"}));
  EXPECT_EQ(textos_do_log(), (std::vector<std::string>{std::string(app::LINHA_DE_INICIO)}));
}

// The first application published stays for the life of the process: a second setup runs without
// error but doesn't replace it.
TEST_F(Configuracao, SegundaConfiguracaoNaoTrocaOAplicativoPublicado) {
  app::configurar_aplicacao(app_);
  auto outro = std::make_shared<AplicacaoFalsa>();
  app::configurar_aplicacao(outro);
  EXPECT_EQ(app::app_global()->get(), app_.get());
}

// Only the release of the left button opens the window. Reacting to the press as well would open
// it twice for each click, and a double click adds nothing to the releases that come with it.
TEST_F(Configuracao, CliquesDaBandeja) {
  struct Caso {
    EventoDaBandeja evento;
    bool abre;
  };
  const Caso casos[] = {
      {{TipoDeEventoDaBandeja::Clique, BotaoDoMouse::Esquerdo, EstadoDoBotao::Solto}, true},
      {{TipoDeEventoDaBandeja::Clique, BotaoDoMouse::Esquerdo, EstadoDoBotao::Apertado}, false},
      {{TipoDeEventoDaBandeja::Clique, BotaoDoMouse::Direito, EstadoDoBotao::Solto}, false},  // the menu's
      {{TipoDeEventoDaBandeja::Clique, BotaoDoMouse::Meio, EstadoDoBotao::Solto}, false},
      {{TipoDeEventoDaBandeja::CliqueDuplo, BotaoDoMouse::Esquerdo, EstadoDoBotao::Solto}, false},
      {{TipoDeEventoDaBandeja::Moveu, BotaoDoMouse::Esquerdo, EstadoDoBotao::Solto}, false},
  };
  for (const Caso& c : casos) {
    // Clears the previous case's requests, because a case counts as opening when any request at
    // all was recorded.
    app_->pedidos->lista.clear();
    app::tratar_clique_na_bandeja(*app_, c.evento);
    EXPECT_EQ(!app_->pedidos->copia().empty(), c.abre) << static_cast<int>(c.evento.tipo) << " "
                                                        << static_cast<int>(c.evento.botao) << " "
                                                        << static_cast<int>(c.evento.estado);
  }
}

// The unknown id in the middle adds no request. Opening shows, restores and focuses the window, in
// that order; leaving asks for exit code 0.
TEST_F(Configuracao, MenuDaBandeja) {
  app::tratar_menu_da_bandeja(*app_, "abrir");
  app::tratar_menu_da_bandeja(*app_, "outro");
  app::tratar_menu_da_bandeja(*app_, "sair");
  EXPECT_EQ(app_->pedidos->copia(),
            (std::vector<std::string>{"main:mostrar", "main:desminimizar", "main:focar", "sair:0"}));
}

// When the loop can't take the exit request, the program leaves directly, which the fake shows by
// throwing. The session must already be on disk as closed normally by then, or the next start
// would take this exit for a crash.
TEST_F(Configuracao, SairQueNaoChegaAoLacoAindaFechaASessao) {
  app::abrir_sessao();
  app_->saida_nao_entregue = true;
  EXPECT_THROW(app::tratar_menu_da_bandeja(*app_, "sair"), SaidaDireta);
  auto s = app::sessao_do_json(so::arquivos().ler(*app::caminho_da_sessao()).value_or(""));
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->fechou_normalmente);
  EXPECT_EQ(textos_do_log().front(), "fechando: saída pedida (código Some(0))");
}

// The machine's clock runs a thousand times faster than real time and the real clock moves by the
// test alone: the start-up figures are the real clock's milliseconds, not the machine's.
class AberturaEmTempoReal : public ComMaquina {
 protected:
  AberturaEmTempoReal() : ComMaquina(so::simulado::MaquinaDeTeste().fator_do_relogio(1000)) {
    // real_ is initialised before the constructor's body runs, so it can be handed over here. From
    // then on the real clock moves only when the test calls avancar.
    pc_.plataforma->relogio_real = real_;
  }

  std::shared_ptr<RelogioRealFalso> real_ = std::make_shared<RelogioRealFalso>();
  std::shared_ptr<AplicacaoFalsa> app_ = std::make_shared<AplicacaoFalsa>();
};

TEST_F(AberturaEmTempoReal, OsNumerosDoLogSaoMilissegundosReais) {
  using namespace std::chrono_literals;
  ASSERT_TRUE(app::registrar_instante_de_abertura());
  // 30 real milliseconds are 30 s of this machine.
  so::relogio().dormir(30s);
  // Moves the real clock by itself. Had the log used the machine's clock, it would show about
  // 30000 ms instead of 30.
  real_->avancar(30ms);
  app::configurar_aplicacao(app_);
  real_->avancar(382ms);
  const auto r = chamar("abertura_pronta", R"({"paginaMs": 250})");
  EXPECT_TRUE(r.ok);
  // 30 ms until setup plus 382 ms until the page is ready. The page's own 250 ms is reported
  // beside that total, not added to it.
  EXPECT_EQ(r.texto, "412");
  EXPECT_EQ(app::abertura_da_pagina().tempo_de_abertura(), 412u);

  const auto linhas = textos_do_log();
  for (const std::string esperada :
       {"abertura: janela pedida em 30 ms", "abertura: 412 ms (página: 250 ms da navegação ao primeiro desenho)"})
    EXPECT_TRUE(std::ranges::find(linhas, esperada) != linhas.end())
        << esperada << "\n" << testing::PrintToString(linhas);
}

class PausadosNaAbertura : public ComMaquina {
 protected:
  // Static because it is called to build the base class, before this object exists.
  static so::simulado::ProcessoSimulado pausado() {
    so::simulado::ProcessoSimulado p;
    p.nome = "Gravador.exe";
    p.usuario = "jogador";
    p.threads = {{0, 2}};
    return p;
  }
  PausadosNaAbertura() : ComMaquina(so::simulado::MaquinaDeTeste().processo(pausado())) {}
};

TEST_F(PausadosNaAbertura, SoOsQueAindaRodamEntramNaLinha) {
  const auto processos = so::informacao().processos().value();
  const auto vivo = std::find_if(processos.begin(), processos.end(), [](const auto& p) { return p.nome == "Gravador.exe"; });
  // Fatal, because the iterator is dereferenced below to get the pid and start time.
  ASSERT_NE(vivo, processos.end());
  // The first entry carries the pid and start time of the process that is really running. The
  // second describes one that no longer exists, so it must not appear in the line. The doubled
  // braces are how fmt writes literal ones.
  escrever(app::caminho_dos_suspensos(),
           fmt::format(R"({{"suspensos":[{{"pid":{},"nome":"Gravador.exe","visivel":"Gravador","inicio":{}}},)"
                       R"({{"pid":4,"nome":"Sumiu.exe","visivel":"Sumiu","inicio":12}}]}})",
                       vivo->pid, vivo->inicio_unix));
  app::devolver_pausados_na_abertura();
  // The line uses the visible name, not the executable, and lists only the program that was found
  // running.
  EXPECT_EQ(textos_do_log(), (std::vector<std::string>{"Devolvi programas que tinham ficado pausados: Gravador"}));
}

}  // namespace
}  // namespace quelmo::teste
