// The terminal host driven through streams: commands in, answer lines out, window, tray and web-view
// events injected, and the run events in their order.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "casca/hospedeiros.hpp"
#include "casca/nucleo.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::casca {
namespace {

// Splits captured output into its answer lines, in print order. An answer that itself began with
// "[" would be dropped too.
std::vector<std::string> linhas(const std::string& texto) {
  std::vector<std::string> v;
  std::istringstream in(texto);
  for (std::string l; std::getline(in, l);)
    if (!l.starts_with("[")) v.push_back(l);  // log lines have their own format
  return v;
}

// Records what the handlers were given, as short texts, in order.
struct Registro {
  // Guards visto, because one test also adds entries from an answering thread. Tests read visto
  // without it once the run has ended.
  std::mutex trava;
  std::vector<std::string> visto;
  void anotar(std::string s) {
    std::lock_guard g(trava);
    visto.push_back(std::move(s));
  }
};

// Anything but Saiu is taken as an exit request, whose code is optional: pedir_saida(3) reads
// "saida 3", the end of input "saida sem codigo".
std::string texto_da_saida(const EventoDeExecucao& e) {
  if (e.tipo == TipoDeEventoDeExecucao::Saiu) return "saiu";
  return e.codigo ? "saida " + std::to_string(*e.codigo) : "saida sem codigo";
}

// Each test gets its own simulated PC, handlers and output. guarda_ is built from pc_.plataforma,
// so pc_ must stay declared before it.
class Terminal : public ::testing::Test {
 protected:
  Terminal() : pc_(so::simulado::MaquinaDeTeste().criar()), guarda_(pc_.plataforma) {
    // Returning false says the command is unknown, and the host prints the error line itself.
    // Returning true promises a call to responder, at once or later.
    m_.despachar = [](ChamadaDeComando c) {
      if (c.nome != "eco") return false;
      c.responder(true, c.argumentos_json);
      return true;
    };
    m_.evento_de_execucao = [this](const EventoDeExecucao& e) { r_.anotar(texto_da_saida(e)); };
  }

  // Runs one whole session and returns its exit code. Handlers must be set in m_ before the call;
  // the host and its input end with it, while saida_ stays for the checks.
  int rodar(const std::string& entrada, std::vector<std::string> argumentos = {}) {
    std::istringstream in(entrada);
    auto casca = criar_casca_terminal(in, saida_, std::move(argumentos));
    return casca->rodar(m_);
  }

  so::simulado::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
  Manipuladores m_;
  Registro r_;
  std::ostringstream saida_;
};

TEST_F(Terminal, UmaRespostaPorLinhaEOFimDaEntradaEhOPedidoDeSaidaSemCodigo) {
  // Six input lines give four answers: the empty and the blank line are skipped, a bare eco gets
  // {} as arguments, and the blanks and \r around the last arguments are cut. Spaces inside the
  // JSON stay.
  const int codigo = rodar("eco {\"a\": [1, \"x y\"]}\nnada {}\neco\n\n   \neco   {\"b\":true}  \r\n");
  EXPECT_EQ(codigo, 0);
  EXPECT_EQ(linhas(saida_.str()), (std::vector<std::string>{
                                      R"(ok eco {"a": [1, "x y"]})",
                                      R"(erro nada "Command nada not found")",
                                      "ok eco {}",
                                      R"(ok eco {"b":true})",
                                  }));
  EXPECT_EQ(r_.visto, (std::vector<std::string>{"saida sem codigo", "saiu"}));
}

// Input that says when its end has been read: what the host does next is its end-of-input wait.
class EntradaQueAvisaOFim : public std::streambuf {
 public:
  // The whole text is the get area, so underflow is called only once the last character has been
  // taken. The pointers go into texto_, which must not change after this.
  explicit EntradaQueAvisaOFim(std::string texto) : texto_(std::move(texto)) {
    setg(texto_.data(), texto_.data(), texto_.data() + texto_.size());
  }
  void esperar_o_fim() {
    std::unique_lock l(trava_);
    cv_.wait(l, [&] { return fim_; });
  }

 protected:
  // With a text that ends in a line break, getline comes here only when it looks beyond the last
  // command, so the lines have been read by then.
  int_type underflow() override {
    {
      std::lock_guard g(trava_);
      fim_ = true;
    }
    cv_.notify_all();
    return traits_type::eof();
  }

 private:
  std::string texto_;
  std::mutex trava_;
  std::condition_variable cv_;
  bool fim_ = false;
};

TEST_F(Terminal, OFimDaEntradaEsperaCadaComandoMesmoComCentenasDeRespostasDuranteAEspera) {
  // A slow command first, then 650 quick ones; every answer comes while the host waits at the end of
  // input, the slow one last.
  constexpr int RAPIDOS = 650;
  std::mutex trava;
  std::condition_variable cv;
  std::vector<std::function<void(bool, std::string)>> rapidos;
  std::function<void(bool, std::string)> lento;
  // Keeps each responder instead of calling it. Having returned true, the commands stay open, and
  // the host has to wait for them at the end of input.
  m_.despachar = [&](ChamadaDeComando c) {
    {
      std::lock_guard g(trava);
      if (c.nome == "lento") lento = std::move(c.responder);
      else rapidos.push_back(std::move(c.responder));
    }
    cv.notify_all();
    return true;
  };
  std::string texto = "lento {}\n";
  for (int i = 0; i < RAPIDOS; ++i) texto += fmt::format("rapido {{\"n\":{}}}\n", i);
  EntradaQueAvisaOFim entrada(std::move(texto));
  std::istream in(&entrada);
  auto casca = criar_casca_terminal(in, saida_, {});
  Aplicacao* app = nullptr;
  m_.configurar = [&](Aplicacao& a) { app = &a; };
  std::thread respondente([&] {
    entrada.esperar_o_fim();
    std::unique_lock l(trava);
    cv.wait(l, [&] { return lento && rapidos.size() == RAPIDOS; });
    // Behind the host's own round of the window thread at the end of input.
    bool na_vez = false;
    // Posted with trava held; the wait below lets go of it, so the task can take it and set
    // na_vez. That flag is a local, so this thread must not go on before the task has run.
    app->postar([&] {
      std::lock_guard g(trava);
      na_vez = true;
      cv.notify_all();
    });
    cv.wait(l, [&] { return na_vez; });
    l.unlock();
    for (int i = 0; i < RAPIDOS; ++i) {
      rapidos[static_cast<std::size_t>(i)](true, fmt::format("{}", i));
      std::this_thread::yield();
    }
    // Noted before the slow answer goes out, so an exit request raised too early would land ahead
    // of it in visto and fail the test.
    r_.anotar("lento respondido");
    lento(true, "\"pronto\"");
  });
  const int codigo = casca->rodar(m_);
  respondente.join();
  EXPECT_EQ(codigo, 0);
  EXPECT_EQ(r_.visto, (std::vector<std::string>{"lento respondido", "saida sem codigo", "saiu"}));
  const auto l = linhas(saida_.str());
  // 650 quick answers and the slow one make 651 lines. Answers are printed as they are given, not
  // in command order: lento was read first and comes last.
  ASSERT_EQ(l.size(), RAPIDOS + 1u);
  EXPECT_EQ(l.front(), "ok rapido 0");
  EXPECT_EQ(l.back(), R"(ok lento "pronto")");
}

TEST_F(Terminal, JanelaSobreOJogoEmMemoriaImprimeCadaPedido) {
  // An ASSERT in this handler leaves only the handler; the session still runs to its end and the
  // checks after rodar follow.
  m_.configurar = [](Aplicacao& app) {
    DefinicaoDeSobreposicao d;
    d.rotulo = "overlay";
    d.endereco = "/overlay.html";
    d.largura = 220;
    d.altura = 104;
    d.visivel = false;
    auto j = app.criar_sobreposicao(d);
    ASSERT_TRUE(j);
    EXPECT_EQ(app.criar_sobreposicao(d).value(), *j) << "the same label answers the open window";
    EXPECT_FALSE((*j)->visivel().value());
    (void)(*j)->ignorar_mouse();
    (void)(*j)->definir_tamanho_px(220, 104);
    (void)(*j)->definir_posicao_px(1688, 964);
    (void)(*j)->mostrar();
    (void)(*j)->por_cima_sem_ativar();
    (void)(*j)->avaliar_script("window.fps && window.fps({})");
    EXPECT_TRUE((*j)->fechar());
    EXPECT_FALSE(app.janela("overlay")) << "closed: gone from the table";
    EXPECT_FALSE((*j)->mostrar()) << "a closed window refuses";
    auto nova = app.criar_sobreposicao(d);
    ASSERT_TRUE(nova);
    EXPECT_NE(*nova, *j) << "a new window under the old label is another one";
    EXPECT_FALSE(app.janela(JANELA_PRINCIPAL)->fechar()) << "the main window is not closed by request";
  };
  EXPECT_EQ(rodar(""), 0);
  // Nine lines: the repeated creation, the visibility query and the refused calls on the closed
  // and the main window print nothing.
  EXPECT_EQ(linhas(saida_.str()), (std::vector<std::string>{
                                      "janela overlay criada /overlay.html 220x104",
                                      "janela overlay ignorar-mouse",
                                      "janela overlay tamanho 220x104",
                                      "janela overlay posicao 1688 964",
                                      "janela overlay mostrar",
                                      "janela overlay por-cima",
                                      "janela overlay window.fps && window.fps({})",
                                      "janela overlay fechada",
                                      "janela overlay criada /overlay.html 220x104",
                                  }));
}

TEST_F(Terminal, FecharAJanelaPrincipalRespeitaARecusaEASaidaVemQuandoNaoSobraJanela) {
  int pedidos = 0;
  m_.configurar = [](Aplicacao& app) {
    auto j = app.janela(JANELA_PRINCIPAL);
    ASSERT_TRUE(j);
    (void)j->definir_tamanho(1280, 800);
    app.emitir("pronto", R"({"ok":true})");
    DefinicaoDaBandeja b;
    b.id = "quelmo";
    b.dica = "QUELMO";
    b.menu = {{"abrir", "Abrir o QUELMO"}, {"sair", "Sair"}};
    (void)app.criar_bandeja(b);
  };
  // The event comes by reference so that the handler can answer through it. With pedidos at 0 the
  // first request is refused and the window hidden; at 1 the second goes through and Destruida
  // follows.
  m_.evento_da_janela = [&](Janela& j, EventoDaJanela& e) {
    if (e.tipo == TipoDeEventoDaJanela::PedidoDeFechar) {
      r_.anotar("fechar " + j.rotulo());
      if (pedidos++ == 0) {
        e.recusar_fechamento();
        (void)j.esconder();
      }
    } else if (e.tipo == TipoDeEventoDaJanela::Destruida) {
      r_.anotar("destruida " + j.rotulo());
    }
  };
  EXPECT_EQ(rodar(":fechar main\n:fechar main\neco {}\n"), 0);
  EXPECT_EQ(linhas(saida_.str()),
            (std::vector<std::string>{
                "janela main tamanho 1280x800",
                R"(evento pronto {"ok":true})",
                R"(bandeja {"id":"quelmo","dica":"QUELMO","menu":[{"id":"abrir","texto":"Abrir o QUELMO"},)"
                R"({"id":"sair","texto":"Sair"}],"menu_no_clique_esquerdo":false,"figura":{"largura":0,"altura":0}})",
                "janela main esconder",
                "janela main fechada",
            }));
  // The command after the last window closed finds the loop gone and gets no answer.
  EXPECT_EQ(r_.visto,
            (std::vector<std::string>{"fechar main", "fechar main", "destruida main", "saida sem codigo", "saiu"}));
}

TEST_F(Terminal, BandejaEWebViewInjetadosEASaidaComCodigo) {
  m_.clique_na_bandeja = [this](const EventoDaBandeja& e) {
    r_.anotar(fmt::format("clique {} {}", static_cast<int>(e.tipo), static_cast<int>(e.botao)));
  };
  // The injected line carries only the code; the host works out the kind, 5 for code 6. Without a
  // number both are 0, and a code that is no number is refused as an unknown pseudo-command.
  m_.falha_do_webview = [this](const FalhaDoWebView& f) {
    r_.anotar(fmt::format("webview {} {}", f.codigo, static_cast<int>(f.tipo)));
  };
  Aplicacao* app = nullptr;
  m_.configurar = [&](Aplicacao& a) { app = &a; };
  m_.menu_da_bandeja = [&](std::string_view id) {
    r_.anotar("menu " + std::string(id));
    // Ends the run from inside a handler. This code is what rodar returns, although the input ends
    // right after the line that led here.
    if (id == "sair") (void)app->pedir_saida(3);
  };
  const int codigo = rodar(
      ":bandeja clique esquerdo\n:bandeja duplo direito\n:webview 6\n:webview\n:webview x\n:voar\n"
      ":bandeja menu sair\n");
  EXPECT_EQ(codigo, 3);
  EXPECT_EQ(r_.visto, (std::vector<std::string>{
                          "clique 0 0",
                          "clique 1 1",
                          "webview 6 5",
                          "webview 0 0",
                          "menu sair",
                          "saida 3",
                          "saiu",
                      }));
  EXPECT_EQ(linhas(saida_.str()), (std::vector<std::string>{
                                      R"(erro :webview "pseudo-comando desconhecido: :webview x")",
                                      R"(erro :voar "pseudo-comando desconhecido: :voar")",
                                  }));
}

TEST_F(Terminal, ReiniciarSaiComOCodigoDeReinicioEIniciaOProprioProgramaComOsArgumentos) {
  m_.configurar = [](Aplicacao& app) { ASSERT_TRUE(app.reiniciar()); };
  EXPECT_EQ(rodar("", {"--minimizado"}), CODIGO_DE_REINICIO);
  EXPECT_EQ(r_.visto, (std::vector<std::string>{"saida 2147483647", "saiu"}));
  EXPECT_EQ(linhas(saida_.str()), (std::vector<std::string>{"reiniciar"}));
  // The simulated machine records the start: one, of the program itself, with this run's arguments
  // and without elevation.
  const auto inicios = pc_.maquina->copia().inicios_proprios;
  ASSERT_EQ(inicios.size(), 1u);
  EXPECT_EQ(inicios[0].argumentos, (std::vector<std::string>{"--minimizado"}));
  EXPECT_FALSE(inicios[0].elevado);
}

TEST_F(Terminal, ScriptsComQuebrasDeLinhaSaemNumaLinhaSoEOAbridorSoAceitaEnderecosDaWeb) {
  Resultado<void> externo, arquivo;
  m_.configurar = [&](Aplicacao& app) {
    (void)app.janela(JANELA_PRINCIPAL)->avaliar_script("window.a = 1;\nwindow.b = 2;");
    externo = app.abrir_externo("https://discord.gg/quelmo");
    arquivo = app.abrir_externo("file:///C:/Windows/System32/cmd.exe");
  };
  EXPECT_EQ(rodar(""), 0);
  EXPECT_TRUE(externo);
  EXPECT_FALSE(arquivo);
  const auto l = linhas(saida_.str());
  // linhas splits at line breaks, so this count is the proof that the script stayed on one line:
  // printed raw, it would make three. The refused file address prints nothing.
  ASSERT_EQ(l.size(), 2u);
  EXPECT_TRUE(l[0].starts_with("janela main window.a = 1;")) << l[0];
  EXPECT_EQ(l[0].find('\n'), std::string::npos);
  EXPECT_EQ(l[1], "abrir https://discord.gg/quelmo");
}

struct CasoDeEscolha {
  std::optional<std::string_view> quelmo_casca, display, wayland;
  std::optional<TipoDeCasca> esperado;  // none: refused
};

TEST(EscolhaDaCasca, PeloAmbiente) {
  using enum TipoDeCasca;
  // In this test Terminal and Janela are the enumerators, which hide the classes of the same
  // names. An explicit choice wins over the display variables, empty text counts as not set, and
  // case matters: terminal is taken, Terminal refused.
  const std::vector<CasoDeEscolha> casos = {
      {std::nullopt, std::nullopt, std::nullopt, Terminal},
      {std::nullopt, ":0", std::nullopt, Janela},
      {std::nullopt, "", std::nullopt, Terminal},
      {std::nullopt, std::nullopt, "wayland-0", Janela},
      {"", ":0", std::nullopt, Janela},
      {"terminal", ":0", std::nullopt, Terminal},
      {"http", std::nullopt, std::nullopt, Http},
      {"janela", std::nullopt, std::nullopt, Janela},
      {"Terminal", std::nullopt, std::nullopt, std::nullopt},
      {"gtk", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    auto r = escolher_casca(c.quelmo_casca, c.display, c.wayland);
    if (c.esperado) {
      // The message, r.error() included, is built only when the assertion fails, so a result that
      // holds a value is not asked for its error.
      ASSERT_TRUE(r) << c.quelmo_casca.value_or("-") << " " << r.error();
      EXPECT_EQ(*r, *c.esperado) << c.quelmo_casca.value_or("-");
    } else {
      EXPECT_FALSE(r) << *c.quelmo_casca;
    }
  }
}

}  // namespace
}  // namespace quelmo::casca
