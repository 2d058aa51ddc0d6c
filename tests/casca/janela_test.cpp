// The window host on a real display: the command channel of the main window, its absence in the
// windows drawn over a game, events, the opener, the pages' policy in force, sizes, the tray and
// closing. Each case runs the loop while a script drives it from another thread, as commands do.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "casca/janela.hpp"
#include "casca/janela_tela.hpp"

namespace quelmo::casca {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class JanelaReal : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto& tela = ::quelmo::teste::garantir_tela();
    ASSERT_FALSE(tela.display.empty()) << tela.erro;
    // GTK opens the display named here, once for the process.
    setenv("DISPLAY", tela.display.c_str(), 1);
  }

  // What the opener handed to the desktop.
  std::mutex trava;
  std::vector<std::string> abertos;

  // Runs the host with `m` while `roteiro` drives it; the loop ends when the script returns.
  int rodar(Manipuladores m, std::function<void(Aplicacao&)> roteiro) {
    OpcoesDaJanela o;
    o.abrir_no_sistema = [this](std::string_view e) -> Resultado<void> {
      std::lock_guard g(trava);
      abertos.emplace_back(e);
      return {};
    };
    auto casca = criar_casca_janela(gerar_contexto_da_aplicacao(), std::move(o));
    EXPECT_TRUE(casca.has_value()) << casca.error();
    if (!casca) return -1;
    std::thread linha;
    auto configurar = std::move(m.configurar);
    m.configurar = [&](Aplicacao& app) {
      if (configurar) configurar(app);
      linha = std::thread([&app, roteiro] {
        roteiro(app);
        (void)app.pedir_saida(0);
      });
    };
    const int codigo = (*casca)->rodar(std::move(m));
    if (linha.joinable()) linha.join();
    return codigo;
  }

  std::vector<std::string> enderecos_abertos() {
    std::lock_guard g(trava);
    return abertos;
  }
};

// The page's answer, or "erro: <text>".
std::string na_pagina(Janela& j, std::string_view corpo) {
  auto r = chamar_na_pagina(j, corpo);
  return r ? *r : "erro: " + r.error();
}

// Until the page at `caminho` has finished loading (its scripts ran). The page and its window are
// real, under Xvfb, on the host's clock; so are the waits below.
bool esperar_pagina(Janela& j, std::string_view caminho) {
  const std::string esperado = json(std::string(caminho) + "|complete").dump();
  for (int i = 0; i < 400; ++i) {
    if (na_pagina(j, "return location.pathname + '|' + document.readyState") == esperado) return true;
    std::this_thread::sleep_for(25ms);
  }
  return false;
}

// Until `corpo` answers `esperado` (things the page learns a moment later).
std::string esperar_resposta(Janela& j, std::string_view corpo, std::string_view esperado) {
  std::string r;
  for (int i = 0; i < 400; ++i) {
    r = na_pagina(j, corpo);
    if (r == esperado) break;
    std::this_thread::sleep_for(25ms);
  }
  return r;
}

TEST_F(JanelaReal, ComandosDaJanelaPrincipalVaoEVoltamPeloCanal) {
  struct Chamada {
    std::string nome, argumentos, janela;
  };
  std::mutex t;
  std::vector<Chamada> chamadas;
  Manipuladores m;
  m.despachar = [&](ChamadaDeComando c) {
    {
      std::lock_guard g(t);
      chamadas.push_back({c.nome, c.argumentos_json, c.janela});
    }
    if (c.nome == "desconhecido") return false;
    // Answers come from workers, never from the window thread.
    std::thread([c = std::move(c)] {
      if (c.nome == "falha")
        c.responder(false, "Não deu: o PC disse não.");
      else
        c.responder(true, c.argumentos_json);
    }).detach();
    return true;
  };

  struct Caso {
    const char* chamada;
    const char* esperado;
  } casos[] = {
      {"invocar('eco', {a: 1, texto: 'ação'})", R"({"a":1,"texto":"ação"})"},
      {"invocar('eco')", "{}"},
      {"invocar('falha', {})", R"("rejeitou: Não deu: o PC disse não.")"},
      {"invocar('desconhecido', {})", R"("rejeitou: Command desconhecido not found")"},
  };
  std::vector<std::string> respostas;
  rodar(std::move(m), [&](Aplicacao& app) {
    auto j = app.janela("main");
    ASSERT_TRUE(j);
    ASSERT_TRUE(esperar_pagina(*j, "/index.html"));
    for (const auto& c : casos)
      respostas.push_back(na_pagina(*j, std::string("try { return await window.__QUELMO_INTERNOS__.") + c.chamada +
                                            "; } catch (e) { return 'rejeitou: ' + e; }"));
  });
  ASSERT_EQ(respostas.size(), std::size(casos));
  // Compared as values: the test's own road back from the page does not keep key order.
  for (std::size_t i = 0; i < respostas.size(); ++i)
    EXPECT_EQ(json::parse(respostas[i], nullptr, false), json::parse(casos[i].esperado)) << casos[i].chamada << " → "
                                                                                        << respostas[i];
  // The page's own opening call may be among them; every call came from the main window.
  std::lock_guard g(t);
  for (const auto& c : chamadas) EXPECT_EQ(c.janela, "main") << c.nome;
}

TEST_F(JanelaReal, JanelaSobreOJogoNaoChamaComandosNemOperacoesDaJanela) {
  std::atomic<int> despachados{0};
  std::atomic<int> vindos_da_sobreposicao{0};
  Manipuladores m;
  m.despachar = [&](ChamadaDeComando c) {
    ++despachados;
    if (c.janela != "main") ++vindos_da_sobreposicao;
    c.responder(true, "null");
    return true;
  };
  std::string direto, pelos_internos, fechar, ainda_aberta;
  rodar(std::move(m), [&](Aplicacao& app) {
    DefinicaoDeSobreposicao d;
    d.rotulo = "overlay";
    d.endereco = "/overlay.html";
    auto j = criar_janela_sobreposta(app, d);
    ASSERT_TRUE(j.has_value()) << j.error();
    ASSERT_TRUE(esperar_pagina(**j, "/overlay.html"));
    direto = na_pagina(**j,
                       "try { await window.webkit.messageHandlers.quelmo.postMessage(['comando', 'abertura_pronta', "
                       "'{}']); return 'aceito'; } catch (e) { return 'recusado'; }");
    // The same contract script the console loads, loaded into the card by hand.
    const std::string carregar =
        "await new Promise((ok, erro) => { const s = document.createElement('script'); s.src = "
        "'/__quelmo/internos.js'; s.onload = ok; s.onerror = erro; document.head.appendChild(s); });";
    pelos_internos = na_pagina(**j, carregar +
                                        "try { await window.__QUELMO_INTERNOS__.invocar('abertura_pronta', {}); "
                                        "return 'aceito'; } catch (e) { return String(e); }");
    fechar = na_pagina(**j, "try { await window.__QUELMO_INTERNOS__.janela.fechar(); return 'fechou'; } catch (e) { "
                            "return String(e); }");
    ainda_aberta = app.janela("overlay") ? "sim" : "não";
  });
  EXPECT_EQ(direto, R"("recusado")");
  EXPECT_EQ(pelos_internos, json(std::string(TEXTO_SEM_CANAL)).dump());
  EXPECT_EQ(fechar, json(std::string(TEXTO_SEM_CANAL)).dump());
  EXPECT_EQ(ainda_aberta, "sim");
  EXPECT_EQ(vindos_da_sobreposicao.load(), 0);
}

TEST_F(JanelaReal, EventosChegamAosOuvintesDoNomeAteSeremSoltos) {
  std::string recebidos;
  rodar({}, [&](Aplicacao& app) {
    auto j = app.janela("main");
    ASSERT_TRUE(j);
    ASSERT_TRUE(esperar_pagina(*j, "/index.html"));
    ASSERT_EQ(na_pagina(*j, "window.__r = []; const i = window.__QUELMO_INTERNOS__; "
                            "window.__id = await i.ouvir('partida:terminou', (e) => window.__r.push([e.nome, e.payload])); "
                            "await i.ouvir('outro', () => window.__r.push('outro!')); return 'ok';"),
              R"("ok")");
    app.emitir("partida:terminou", R"({"segundos":240,"texto":"fim \u2014 \"ok\"</script>"})");
    app.emitir("partida:terminou", "isto não é JSON");  // dropped by the page, not run
    app.emitir("partida:terminou", "[1,2]");
    EXPECT_EQ(esperar_resposta(*j, "return window.__r.length", "2"), "2");
    ASSERT_EQ(na_pagina(*j, "await window.__QUELMO_INTERNOS__.soltar('partida:terminou', window.__id); return 1"), "1");
    app.emitir("partida:terminou", "3");
    // A later event proves the one before was delivered (and ignored) already.
    ASSERT_EQ(na_pagina(*j, "window.__QUELMO_INTERNOS__.ouvir('fim', () => window.__fim = true); return 1"), "1");
    app.emitir("fim", "null");
    EXPECT_EQ(esperar_resposta(*j, "return window.__fim === true", "true"), "true");
    recebidos = na_pagina(*j, "return window.__r");
  });
  EXPECT_EQ(json::parse(recebidos, nullptr, false),
            json::parse(R"([["partida:terminou",{"segundos":240,"texto":"fim — \"ok\"</script>"}],["partida:terminou",[1,2]]])"));
}

TEST_F(JanelaReal, SaidasDaPaginaPassamPeloAbridorEAPaginaFicaNaOrigem) {
  struct Caso {
    const char* endereco;
    bool aceito;
  } casos[] = {
      {"https://exemplo.com.br/driver", true},
      {"http://exemplo.com.br/", true},
      {"mailto:suporte@exemplo.com.br", true},
      {"tel:+5511999999999", true},
      {"ms-settings:storagepolicies", true},  // a Windows page: logged here, not handed on
      {"ms-settings:display", false},
      {"file:///etc/passwd", false},
      {"quelmo://app/index.html", false},
      {"javascript:alert(1)", false},
  };
  std::vector<std::string> respostas;
  std::string depois_de_sair;
  rodar({}, [&](Aplicacao& app) {
    auto j = app.janela("main");
    ASSERT_TRUE(j);
    ASSERT_TRUE(esperar_pagina(*j, "/index.html"));
    for (const auto& c : casos)
      respostas.push_back(na_pagina(*j, std::string("try { await window.__QUELMO_INTERNOS__.abrir(") +
                                            json(c.endereco).dump() + "); return 'ok'; } catch (e) { return String(e); }"));
    // A navigation the page makes on its own is refused and goes nowhere.
    (void)na_pagina(*j, "location.href = 'https://exemplo.com.br/fuga'; return 1");
    // A link that opens a new window goes to the opener instead.
    (void)na_pagina(*j, "const a = document.createElement('a'); a.href = 'https://exemplo.com.br/link'; "
                        "a.target = '_blank'; document.body.appendChild(a); a.click(); return 1");
    // The link came after the navigation: once the opener has it, the navigation was decided (the
    // real page's, in the host's time).
    for (int i = 0; i < 400 && enderecos_abertos().size() < 5; ++i) std::this_thread::sleep_for(25ms);
    depois_de_sair = na_pagina(*j, "return location.href");
  });
  ASSERT_EQ(respostas.size(), std::size(casos));
  for (std::size_t i = 0; i < respostas.size(); ++i) {
    if (casos[i].aceito)
      EXPECT_EQ(respostas[i], R"("ok")") << casos[i].endereco;
    else
      EXPECT_EQ(respostas[i], json(std::string("endereço recusado pelo abridor: ") + casos[i].endereco).dump())
          << casos[i].endereco;
  }
  EXPECT_EQ(depois_de_sair, R"("quelmo://app/index.html")");
  EXPECT_EQ(enderecos_abertos(),
            (std::vector<std::string>{"https://exemplo.com.br/driver", "http://exemplo.com.br/", "mailto:suporte@exemplo.com.br",
                                      "tel:+5511999999999", "https://exemplo.com.br/link"}));
}

TEST_F(JanelaReal, APoliticaDasPaginasValeEONonceDoEstiloAplica) {
  std::string inline_no_console, atributo_no_console, estilo_do_cartao, atributo_no_cartao;
  rodar({}, [&](Aplicacao& app) {
    auto j = app.janela("main");
    ASSERT_TRUE(j);
    ASSERT_TRUE(esperar_pagina(*j, "/index.html"));
    const std::string inline_script =
        "const s = document.createElement('script'); s.textContent = 'window.__inline = 1'; "
        "document.head.appendChild(s); await new Promise((ok) => setTimeout(ok, 50)); return window.__inline === 1;";
    const std::string atributo =
        "const d = document.createElement('div'); d.setAttribute('style', 'color: rgb(1, 2, 3)'); "
        "document.body.appendChild(d); return getComputedStyle(d).color;";
    inline_no_console = na_pagina(*j, inline_script);
    atributo_no_console = na_pagina(*j, atributo);

    DefinicaoDeSobreposicao d;
    d.rotulo = "overlay";
    d.endereco = "/overlay.html";
    auto cartao = criar_janela_sobreposta(app, d);
    ASSERT_TRUE(cartao.has_value());
    ASSERT_TRUE(esperar_pagina(**cartao, "/overlay.html"));
    estilo_do_cartao = na_pagina(**cartao, "return getComputedStyle(document.body).marginTop");
    atributo_no_cartao = na_pagina(**cartao, atributo);
  });
  EXPECT_EQ(inline_no_console, "false");
  EXPECT_EQ(atributo_no_console, R"x("rgb(1, 2, 3)")x");  // 'unsafe-inline' still holds on the console
  EXPECT_EQ(estilo_do_cartao, R"("0px")");             // the inline style with this answer's nonce applied
  EXPECT_NE(atributo_no_cartao, R"x("rgb(1, 2, 3)")x");  // a nonce turns 'unsafe-inline' off
}

TEST_F(JanelaReal, CliqueSobreOCartaoPassaParaAJanelaDeBaixo) {
  std::string cliques, foco;
  rodar({}, [&](Aplicacao& app) {
    auto j = app.janela("main");
    ASSERT_TRUE(j);
    ASSERT_TRUE(esperar_pagina(*j, "/index.html"));
    ASSERT_EQ(na_pagina(*j, "window.__cliques = 0; document.addEventListener('mousedown', () => window.__cliques++); "
                            "return 1"),
              "1");
    const auto origem = json::parse(na_pagina(*j, "return [screenX, screenY]"), nullptr, false);
    ASSERT_TRUE(origem.is_array() && origem.size() == 2);
    const int x = origem[0].get<int>() + 400, y = origem[1].get<int>() + 300;
    DefinicaoDeSobreposicao d;
    d.rotulo = "overlay";
    d.endereco = "/overlay.html";
    d.x = x - 100;
    d.y = y - 50;
    d.largura = 200;
    d.altura = 100;
    auto cartao = criar_janela_sobreposta(app, d);
    ASSERT_TRUE(cartao.has_value());
    ASSERT_TRUE(esperar_pagina(**cartao, "/overlay.html"));
    ASSERT_EQ(na_pagina(**cartao, "window.__cliques = 0; document.addEventListener('mousedown', () => window.__cliques++); "
                                  "return 1"),
              "1");
    const std::string comando = "DISPLAY=" + ::quelmo::teste::garantir_tela().display + " xdotool mousemove " +
                                std::to_string(x) + " " + std::to_string(y) + " click 1";
    ASSERT_EQ(std::system(comando.c_str()), 0);
    cliques = esperar_resposta(*j, "return window.__cliques", "1") + " " + na_pagina(**cartao, "return window.__cliques");
    foco = na_pagina(**cartao, "return document.hasFocus()");
  });
  EXPECT_EQ(cliques, "1 0");  // the main window got the click, the card none
  EXPECT_EQ(foco, "false");
}

TEST_F(JanelaReal, CartaoEscondidoPosicionadoEmPixelsDoDispositivo) {
  std::string antes, lugar, fechado;
  rodar({}, [&](Aplicacao& app) {
    DefinicaoDeSobreposicao d;
    d.rotulo = "overlay";
    d.endereco = "/overlay.html";
    d.titulo = "FPS do QUELMO";
    d.largura = 220;
    d.altura = 104;
    d.visivel = false;
    auto cartao = app.criar_sobreposicao(d);
    ASSERT_TRUE(cartao.has_value());
    ASSERT_TRUE(esperar_pagina(**cartao, "/overlay.html"));
    antes = (**cartao).visivel().value() ? "visivel" : "escondido";
    ASSERT_TRUE((**cartao).ignorar_mouse());
    ASSERT_TRUE((**cartao).definir_tamanho_px(220, 104));
    ASSERT_TRUE((**cartao).definir_posicao_px(300, 200));
    ASSERT_TRUE((**cartao).mostrar());
    ASSERT_TRUE((**cartao).por_cima_sem_ativar());
    lugar = esperar_resposta(**cartao, "return [screenX, screenY, innerWidth, innerHeight, document.hasFocus()]",
                             "[300,200,220,104,false]");
    ASSERT_TRUE((**cartao).fechar());
    // The real window's closing.
    for (int i = 0; i < 200 && app.janela("overlay"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fechado = app.janela("overlay") ? "aberto" : "fechado";
  });
  EXPECT_EQ(antes, "escondido");
  EXPECT_EQ(lugar, "[300,200,220,104,false]");
  EXPECT_EQ(fechado, "fechado");
}

TEST_F(JanelaReal, ArrastarABarraDeTituloMoveAJanelaEUmBotaoDelaNao) {
  std::string antes, depois_do_botao, depois_da_barra, esperado;
  rodar({}, [&](Aplicacao& app) {
    auto j = app.janela("main");
    ASSERT_TRUE(j);
    ASSERT_TRUE(esperar_pagina(*j, "/index.html"));
    // A new page opens the welcome tour over the whole window; the player skips it first.
    (void)esperar_resposta(*j,
                           "const b = [...document.querySelectorAll('button')].find((x) => x.textContent.trim() === "
                           "'Pular apresentação'); if (b) b.click(); return document.querySelector('[role=dialog]') === null",
                           "true");
    const char* posicao = "return [screenX, screenY]";
    antes = na_pagina(*j, posicao);
    const auto o = json::parse(antes, nullptr, false);
    ASSERT_TRUE(o.is_array() && o.size() == 2);
    // Registered after the drag region's own listener, so a counted press has already been handled by it.
    ASSERT_EQ(na_pagina(*j, "window.__baixo = 0; window.__cima = 0; window.__mov = null; "
                            "document.addEventListener('mousedown', () => window.__baixo++); "
                            "document.addEventListener('mouseup', () => window.__cima++); "
                            "document.addEventListener('mousemove', (e) => window.__mov = [e.clientX, e.clientY]); "
                            "return 1"),
              "1");
    const std::string xdotool = "DISPLAY=" + ::quelmo::teste::garantir_tela().display + " xdotool ";
    auto na_tela = [&](int x, int y) {
      return std::to_string(o[0].get<int>() + x) + " " + std::to_string(o[1].get<int>() + y);
    };
    int pressoes = 0;
    // Each step waits for what the window or the page shows of the one before, never for a set time.
    auto arrastar = [&](int x, int y, bool move) {
      ++pressoes;
      ASSERT_EQ(std::system((xdotool + "mousemove " + na_tela(x, y) + " mousedown 1").c_str()), 0);
      ASSERT_EQ(esperar_resposta(*j, "return window.__baixo", std::to_string(pressoes)), std::to_string(pressoes));
      // The channel's messages are handled in order: once this answers, the press's request to move is done.
      ASSERT_EQ(na_pagina(*j, "await window.__QUELMO_INTERNOS__.janela.estado(); return 1"), "1");
      ASSERT_EQ(std::system((xdotool + "mousemove " + na_tela(x + 60, y + 40)).c_str()), 0);
      if (move) {
        const std::string ate = "[" + std::to_string(o[0].get<int>() + 60) + "," + std::to_string(o[1].get<int>() + 40) + "]";
        (void)esperar_resposta(*j, posicao, ate);
        ASSERT_EQ(std::system((xdotool + "mouseup 1").c_str()), 0);
      } else {
        // The page itself sees the pointer arrive: nothing took the motion over.
        const std::string ate = "[" + std::to_string(x + 60) + "," + std::to_string(y + 40) + "]";
        EXPECT_EQ(esperar_resposta(*j, "return window.__mov", ate), ate);
        ASSERT_EQ(std::system((xdotool + "mouseup 1").c_str()), 0);
        ASSERT_EQ(esperar_resposta(*j, "return window.__cima", std::to_string(pressoes)), std::to_string(pressoes));
      }
    };
    // A control keeps its press even when it carries the region's attribute itself.
    const auto b = json::parse(na_pagina(*j, "const b = document.querySelector('button[aria-label=Minimizar]'); "
                                             "b.setAttribute('data-quelmo-arrastar', ''); "
                                             "const r = b.getBoundingClientRect(); "
                                             "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]"),
                               nullptr, false);
    ASSERT_TRUE(b.is_array() && b.size() == 2);
    arrastar(b[0].get<int>(), b[1].get<int>(), false);
    depois_do_botao = na_pagina(*j, posicao);
    arrastar(300, 20, true);
    esperado = "[" + std::to_string(o[0].get<int>() + 60) + "," + std::to_string(o[1].get<int>() + 40) + "]";
    depois_da_barra = na_pagina(*j, posicao);
  });
  EXPECT_EQ(depois_do_botao, antes);
  EXPECT_EQ(depois_da_barra, esperado);
}

TEST_F(JanelaReal, JanelaPrincipalAbreNoTamanhoDoContextoENaoFicaMenorQueOMinimo) {
  std::string inicial, pequena, media;
  std::optional<Monitor> monitor;
  rodar({}, [&](Aplicacao& app) {
    auto j = app.janela("main");
    ASSERT_TRUE(j);
    ASSERT_TRUE(esperar_pagina(*j, "/index.html"));
    const char* tamanho = "return innerWidth + 'x' + innerHeight";
    inicial = na_pagina(*j, tamanho);
    ASSERT_TRUE(j->definir_tamanho(800, 600));
    pequena = esperar_resposta(*j, tamanho, R"("900x640")");
    ASSERT_TRUE(j->definir_tamanho(1000, 700));
    ASSERT_TRUE(j->centralizar());
    media = esperar_resposta(*j, tamanho, R"("1000x700")");
    if (auto m = j->monitor_atual()) monitor = *m;
  });
  EXPECT_EQ(inicial, R"("1180x760")");
  EXPECT_EQ(pequena, R"("900x640")");
  EXPECT_EQ(media, R"("1000x700")");
  ASSERT_TRUE(monitor);
  EXPECT_GT(monitor->largura_px, 0);
  EXPECT_GE(monitor->escala, 1.0);
}

// The window is on screen before its page exists: the keyboard must still end up in the page.
TEST_F(JanelaReal, TeclasDigitadasNaJanelaPrincipalChegamAPagina) {
  std::string teclas;
  rodar({}, [&](Aplicacao& app) {
    auto j = app.janela("main");
    ASSERT_TRUE(j);
    ASSERT_TRUE(esperar_pagina(*j, "/index.html"));
    ASSERT_EQ(na_pagina(*j, "window.__teclas = ''; document.addEventListener('keydown', (e) => window.__teclas += e.key); "
                            "return 1"),
              "1");
    const std::string comando = "DISPLAY=" + ::quelmo::teste::garantir_tela().display + " xdotool key q m";
    ASSERT_EQ(std::system(comando.c_str()), 0);
    teclas = esperar_resposta(*j, "return window.__teclas", R"("qm")");
  });
  EXPECT_EQ(teclas, R"("qm")");
}

TEST_F(JanelaReal, BandejaMostraODefinidoEEntregaOsItensDoMenu) {
  std::vector<std::string> escolhidos;
  Manipuladores m;
  m.menu_da_bandeja = [&](std::string_view id) { escolhidos.emplace_back(id); };
  std::optional<DefinicaoDaBandeja> antes, criada, mudada;
  Resultado<void> dica_antes, figura_errada, item_inexistente;
  rodar(std::move(m), [&](Aplicacao& app) {
    antes = teste::bandeja_atual(app);
    dica_antes = app.bandeja_dica("QUELMO");
    DefinicaoDaBandeja b;
    b.id = "quelmo";
    b.dica = "QUELMO";
    b.menu = {{"abrir", "Abrir o QUELMO"}, {"sair", "Sair (o FPS na tela e o Frame Boost desligam)"}};
    b.figura_rgba.assign(64 * 64 * 4, 0xff);
    b.largura = b.altura = 64;
    ASSERT_TRUE(app.criar_bandeja(b));
    criada = teste::bandeja_atual(app);
    ASSERT_TRUE(app.bandeja_dica("QUELMO — medindo"));
    ASSERT_TRUE(app.bandeja_figura(std::vector<std::uint8_t>(32 * 32 * 4, 0x80), 32, 32));
    figura_errada = app.bandeja_figura(std::vector<std::uint8_t>(10, 0), 64, 64);
    mudada = teste::bandeja_atual(app);
    ASSERT_TRUE(teste::escolher_no_menu_da_bandeja(app, "sair"));
    ASSERT_TRUE(teste::escolher_no_menu_da_bandeja(app, "abrir"));
    item_inexistente = teste::escolher_no_menu_da_bandeja(app, "nada");
  });
  EXPECT_FALSE(antes);
  EXPECT_FALSE(dica_antes);
  ASSERT_TRUE(criada);
  EXPECT_EQ(criada->id, "quelmo");
  EXPECT_EQ(criada->dica, "QUELMO");
  ASSERT_EQ(criada->menu.size(), 2u);
  EXPECT_EQ(criada->menu[0].id, "abrir");
  EXPECT_EQ(criada->menu[0].texto, "Abrir o QUELMO");
  EXPECT_EQ(criada->menu[1].id, "sair");
  EXPECT_EQ(criada->menu[1].texto, "Sair (o FPS na tela e o Frame Boost desligam)");
  EXPECT_FALSE(criada->menu_no_clique_esquerdo);
  EXPECT_EQ(criada->largura, 64u);
  ASSERT_TRUE(mudada);
  EXPECT_EQ(mudada->dica, "QUELMO — medindo");
  EXPECT_EQ(mudada->largura, 32u);
  EXPECT_FALSE(figura_errada);
  EXPECT_FALSE(item_inexistente);
  EXPECT_EQ(escolhidos, (std::vector<std::string>{"sair", "abrir"}));
}

TEST_F(JanelaReal, FecharPelaPaginaPassaPeloPedidoEAUltimaJanelaEncerraOLaco) {
  int pedidos = 0, destruidas = 0;
  std::vector<std::optional<std::int32_t>> saidas;
  Manipuladores m;
  m.evento_da_janela = [&](Janela&, EventoDaJanela& e) {
    if (e.tipo == TipoDeEventoDaJanela::PedidoDeFechar && ++pedidos == 1) e.recusar_fechamento();
    if (e.tipo == TipoDeEventoDaJanela::Destruida) ++destruidas;
  };
  m.evento_de_execucao = [&](const EventoDeExecucao& e) {
    if (e.tipo == TipoDeEventoDeExecucao::SaidaPedida) saidas.push_back(e.codigo);
  };
  std::string primeira, segunda_janela;
  auto casca = criar_casca_janela(gerar_contexto_da_aplicacao(), {});
  ASSERT_TRUE(casca.has_value());
  std::thread linha;
  m.configurar = [&](Aplicacao& app) {
    linha = std::thread([&app, &primeira, &segunda_janela] {
      auto j = app.janela("main");
      if (!j || !esperar_pagina(*j, "/index.html")) return;
      primeira = na_pagina(*j, "await window.__QUELMO_INTERNOS__.janela.fechar(); return 'pedido'");
      segunda_janela = app.janela("main") ? "aberta" : "fechada";
      // Not waited for: the page goes away with the window.
      (void)j->avaliar_script("window.__QUELMO_INTERNOS__.janela.fechar()");
    });
  };
  const int codigo = (*casca)->rodar(std::move(m));
  linha.join();
  EXPECT_EQ(primeira, R"("pedido")");
  EXPECT_EQ(segunda_janela, "aberta");
  EXPECT_EQ(pedidos, 2);
  EXPECT_EQ(destruidas, 1);
  ASSERT_EQ(saidas.size(), 1u);
  EXPECT_EQ(saidas[0], std::nullopt);
  EXPECT_EQ(codigo, 0);
}

}  // namespace
}  // namespace quelmo::casca
