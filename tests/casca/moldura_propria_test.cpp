// The rules of the console's own undecorated window on Windows: its frame, bounds, first place, the
// page's requests and the web view's settings, from the application context's main window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "casca/contexto_da_aplicacao.hpp"
#include "casca/moldura_propria.hpp"

namespace quelmo::casca {
namespace {

const DefinicaoDaJanela& principal() {
  static const ContextoDaAplicacao c = gerar_contexto_da_aplicacao();
  return *janela_do_contexto(c, JANELA_PRINCIPAL);
}

TEST(MolduraPropria, CadaPontoDaBordaRedimensionaParaOSeuLado) {
  // 1000x700 at 100 %: a frame of 4 pixels, corners 16 pixels along it.
  const auto m = medidas_da_borda(1.0, false);
  ASSERT_EQ(m.borda, 4);
  ASSERT_EQ(m.canto, 16);
  struct Caso {
    int x, y;
    RegiaoDaJanela regiao;
  } casos[] = {
      {500, 350, RegiaoDaJanela::Dentro},        {4, 350, RegiaoDaJanela::Dentro},
      {0, 350, RegiaoDaJanela::Esquerda},         {3, 350, RegiaoDaJanela::Esquerda},
      {999, 350, RegiaoDaJanela::Direita},        {996, 350, RegiaoDaJanela::Direita},
      {995, 350, RegiaoDaJanela::Dentro},         {500, 0, RegiaoDaJanela::Topo},
      {500, 699, RegiaoDaJanela::Baixo},          {0, 0, RegiaoDaJanela::TopoEsquerda},
      {15, 0, RegiaoDaJanela::TopoEsquerda},      {16, 0, RegiaoDaJanela::Topo},
      {0, 15, RegiaoDaJanela::TopoEsquerda},      {0, 16, RegiaoDaJanela::Esquerda},
      {999, 0, RegiaoDaJanela::TopoDireita},      {984, 2, RegiaoDaJanela::TopoDireita},
      {0, 699, RegiaoDaJanela::BaixoEsquerda},    {999, 699, RegiaoDaJanela::BaixoDireita},
      {990, 699, RegiaoDaJanela::BaixoDireita},   {20, 20, RegiaoDaJanela::Dentro},
      {-1, 350, RegiaoDaJanela::Dentro},          {1000, 350, RegiaoDaJanela::Dentro},
  };
  for (const auto& c : casos)
    EXPECT_EQ(regiao_no_ponto(1000, 700, c.x, c.y, m), c.regiao) << c.x << "," << c.y;
}

TEST(MolduraPropria, MaximizadaNaoTemBordaEAEscalaAlargaOsPixels) {
  const auto maximizada = medidas_da_borda(1.0, true);
  EXPECT_EQ(maximizada.borda, 0);
  EXPECT_EQ(regiao_no_ponto(1000, 700, 0, 0, maximizada), RegiaoDaJanela::Dentro);
  const auto a150 = medidas_da_borda(1.5, false);
  EXPECT_EQ(a150.borda, 6);
  EXPECT_EQ(a150.canto, 24);
  EXPECT_EQ(regiao_no_ponto(1000, 700, 5, 350, a150), RegiaoDaJanela::Esquerda);
  // A frame of a pixel at least, whatever the scale says.
  EXPECT_EQ(medidas_da_borda(0.1, false).borda, 1);
}

TEST(MolduraPropria, LimitesNuncaAbaixoDoMinimoEMaximizadaNaAreaDeTrabalho) {
  // The second monitor right of the first, its taskbar at the bottom (40 px at 150 %: 60).
  const so::Retangulo monitor{1920, 0, 1920 + 2560, 1440};
  const so::Retangulo trabalho{1920, 0, 1920 + 2560, 1380};
  struct Caso {
    double escala;
    int largura_minima, altura_minima;
  } casos[] = {{1.0, 900 + 8, 640 + 8}, {1.5, 1350 + 12, 960 + 12}, {2.0, 1800 + 16, 1280 + 16}};
  for (const auto& c : casos) {
    const auto l = limites_da_janela(principal(), c.escala, monitor, trabalho);
    EXPECT_EQ(l.largura_minima, c.largura_minima) << c.escala;
    EXPECT_EQ(l.altura_minima, c.altura_minima) << c.escala;
    EXPECT_EQ(l.x_maximizada, 0);
    EXPECT_EQ(l.y_maximizada, 0);
    EXPECT_EQ(l.largura_maximizada, 2560);
    EXPECT_EQ(l.altura_maximizada, 1380);
  }
  // A taskbar on the left moves the maximised window right of it.
  const auto esquerda = limites_da_janela(principal(), 1.0, {0, 0, 1920, 1080}, {48, 0, 1920, 1080});
  EXPECT_EQ(esquerda.x_maximizada, 48);
  EXPECT_EQ(esquerda.largura_maximizada, 1872);
}

TEST(MolduraPropria, PrimeiroLugarCentradoNaAreaDeTrabalhoDentroDelaENuncaMenorQueOMinimo) {
  struct Caso {
    const char* nome;
    double escala;
    so::Retangulo trabalho;
    double largura, altura;
    so::Retangulo esperado;
  } casos[] = {
      // The context's 1180x760 on a 1920x1040 work area at 100 %, with the frame of 4 on each side.
      {"1080p", 1.0, {0, 0, 1920, 1040}, 1180, 760, {366, 136, 366 + 1188, 136 + 768}},
      // At 150 % the same logical size is 1770x1140 device pixels (plus 6 each side), on 2560x1400.
      {"1440p a 150%", 1.5, {0, 0, 2560, 1400}, 1180, 760, {389, 124, 389 + 1782, 124 + 1152}},
      // A second monitor left of the first: centred on its own work area.
      {"monitor à esquerda", 1.0, {-1920, 0, 0, 1040}, 1180, 760, {-1920 + 366, 136, -1920 + 366 + 1188, 136 + 768}},
      // Wine's 1024x768: the work area caps it.
      {"1024x768", 1.0, {0, 0, 1024, 768}, 1180, 760, {0, 0, 1024, 768}},
      // A work area below the minimum: the minimum wins over the cap, centred all the same.
      {"800x600", 1.0, {0, 0, 800, 600}, 1180, 760, {-54, -24, -54 + 908, -24 + 648}},
      {"pedido pequeno", 1.0, {0, 0, 1920, 1040}, 300, 200, {506, 196, 506 + 908, 196 + 648}},
  };
  for (const auto& c : casos)
    EXPECT_EQ(lugar_centralizado(principal(), c.escala, c.trabalho, c.largura, c.altura), c.esperado) << c.nome;
}

TEST(MolduraPropria, SoPedidosDaJanelaVindosDaOrigemDaPagina) {
  const auto c = gerar_contexto_da_aplicacao();
  const std::string origem = "http://127.0.0.1:50123";
  struct Caso {
    const char* de;
    const char* json;
    std::optional<OperacaoDaJanela> operacao;
  } casos[] = {
      {"http://127.0.0.1:50123/", R"(["janela","minimizar"])", OperacaoDaJanela::Minimizar},
      {"http://127.0.0.1:50123/index.html?x=1", R"(["janela","alternar_maximizar"])", OperacaoDaJanela::AlternarMaximizar},
      {"http://127.0.0.1:50123/", R"(["janela","fechar"])", OperacaoDaJanela::Fechar},
      {"http://127.0.0.1:50123", R"(["janela","arrastar"])", OperacaoDaJanela::ComecarArrasto},
      // Another port on the loopback is another program's page.
      {"http://127.0.0.1:50124/", R"(["janela","fechar"])", std::nullopt},
      {"http://127.0.0.1:501230/", R"(["janela","fechar"])", std::nullopt},
      {"https://exemplo.com.br/", R"(["janela","fechar"])", std::nullopt},
      {"http://127.0.0.1:50123/", R"(["janela","estado"])", std::nullopt},
      {"http://127.0.0.1:50123/", R"(["janela","minimizar","mais"])", std::nullopt},
      {"http://127.0.0.1:50123/", R"(["comando","fechar"])", std::nullopt},
      {"http://127.0.0.1:50123/", R"({"janela":"fechar"})", std::nullopt},
      {"http://127.0.0.1:50123/", R"("fechar")", std::nullopt},
      {"http://127.0.0.1:50123/", R"(["janela",1])", std::nullopt},
      {"http://127.0.0.1:50123/", "[\"janela\",", std::nullopt},
  };
  for (const auto& k : casos)
    EXPECT_EQ(pedido_da_pagina(c, origem, k.de, k.json), k.operacao) << k.de << " " << k.json;
  // Before the page's address is known nothing is taken.
  EXPECT_EQ(pedido_da_pagina(c, "", "http://127.0.0.1:50123/", R"(["janela","fechar"])"), std::nullopt);
}

// The window's state is the window's: asked by the page of its own origin only, answered in logical pixels.
TEST(MolduraPropria, EstadoPedidoPelaPaginaERespondidoPelaJanela) {
  const std::string origem = "http://127.0.0.1:50123";
  struct Pedido {
    const char* de;
    const char* json;
    bool estado;
  } pedidos[] = {
      {"http://127.0.0.1:50123/", R"(["janela","estado"])", true},
      {"http://127.0.0.1:50124/", R"(["janela","estado"])", false},
      {"http://127.0.0.1:50123/", R"(["janela","minimizar"])", false},
      {"http://127.0.0.1:50123/", R"(["janela","estado",1])", false},
      {"http://127.0.0.1:50123/", R"(["comando","estado"])", false},
  };
  for (const auto& p : pedidos) EXPECT_EQ(pedido_de_estado(origem, p.de, p.json), p.estado) << p.de << " " << p.json;
  EXPECT_FALSE(pedido_de_estado("", "http://127.0.0.1:50123/", R"(["janela","estado"])"));

  struct Resposta {
    EstadoDaJanelaPropria estado;
    const char* json;
  } respostas[] = {
      {{true, true, 1024, 768, 1.0},
       R"(["janela","estado",{"maximizada":true,"focada":true,"largura":1024,"altura":768,"escala":1.0}])"},
      {{false, false, 1350, 960, 1.5},
       R"(["janela","estado",{"maximizada":false,"focada":false,"largura":900,"altura":640,"escala":1.5}])"},
      // A scale Windows did not give counts as 100 %.
      {{false, true, 900, 640, 0.0},
       R"(["janela","estado",{"maximizada":false,"focada":true,"largura":900,"altura":640,"escala":1.0}])"},
  };
  for (const auto& r : respostas) EXPECT_EQ(resposta_de_estado(r.estado), r.json);
}

// A core that only records what is posted to it, and runs it when told.
struct NucleoDeTeste {
  std::vector<std::function<void()>> postados;
  std::vector<std::string> feitos;
  void postar(std::function<void()> f) { postados.push_back(std::move(f)); }
  void rodar() {
    for (auto& f : std::exchange(postados, {})) f();
  }
};

// What the window says before the core exists reaches it, in order, once it does; afterwards at once.
TEST(MolduraPropria, OQueAJanelaDizAntesDoNucleoChegaAEle) {
  EntregaAoNucleo<NucleoDeTeste> entrega;
  const auto dizer = [&](std::string o_que) { entrega.entregar([o_que](NucleoDeTeste& n) { n.feitos.push_back(o_que); }); };
  dizer("falha 0");
  dizer("fechar");
  auto nucleo = std::make_shared<NucleoDeTeste>();
  entrega.definir(nucleo);
  dizer("abrir fora");
  nucleo->rodar();
  EXPECT_EQ(nucleo->feitos, (std::vector<std::string>{"falha 0", "fechar", "abrir fora"}));
  // Told once: a second core (none comes, but a core given again) gets nothing again.
  auto outro = std::make_shared<NucleoDeTeste>();
  entrega.definir(outro);
  outro->rodar();
  EXPECT_TRUE(outro->feitos.empty());
}

TEST(MolduraPropria, OrigemDeUmEndereco) {
  EXPECT_EQ(origem_do_endereco("http://127.0.0.1:50123/?segredo=ab"), "http://127.0.0.1:50123");
  EXPECT_EQ(origem_do_endereco("http://127.0.0.1:50123?segredo=ab"), "http://127.0.0.1:50123");
  EXPECT_EQ(origem_do_endereco("https://exemplo.com.br#x"), "https://exemplo.com.br");
  EXPECT_EQ(origem_do_endereco("about:blank"), "");
}

TEST(MolduraPropria, AjustesDaVistaPorConstrucao) {
  const auto oficial = ajustes_da_vista(principal(), true);
  EXPECT_FALSE(oficial.ferramentas_do_desenvolvedor);
  EXPECT_FALSE(oficial.menu_do_navegador);
  EXPECT_FALSE(oficial.atalhos_do_navegador);
  EXPECT_FALSE(oficial.zoom);  // the context's zoom hotkeys are off
  EXPECT_FALSE(oficial.barra_de_status);
  EXPECT_TRUE(oficial.mensagens_da_pagina);
  const auto teste = ajustes_da_vista(principal(), false);
  EXPECT_TRUE(teste.ferramentas_do_desenvolvedor);
  EXPECT_FALSE(teste.menu_do_navegador);
  EXPECT_FALSE(teste.atalhos_do_navegador);
  EXPECT_FALSE(teste.zoom);
  EXPECT_TRUE(teste.mensagens_da_pagina);
}

TEST(MolduraPropria, CarregadorSoNaPastaDoPrograma) {
  EXPECT_EQ(caminho_do_carregador_do_webview2(R"(C:\Jogos\QUELMO\quelmo.exe)"), R"(C:\Jogos\QUELMO\WebView2Loader.dll)");
  EXPECT_EQ(caminho_do_carregador_do_webview2(R"(\\?\D:\a b\quelmo.exe)"), R"(\\?\D:\a b\WebView2Loader.dll)");
  // Without a folder there is no full path: the bare name, which the caller never loads by search.
  EXPECT_EQ(caminho_do_carregador_do_webview2("quelmo.exe"), "WebView2Loader.dll");
}

TEST(MolduraPropria, TextoSemWebView2DizOMotivoEOCodigo) {
  const auto sem_runtime = texto_sem_webview2("CreateCoreWebView2EnvironmentWithOptions", 0x80070002u);
  EXPECT_NE(sem_runtime.find("o runtime do WebView2 não está instalado neste PC"), std::string::npos) << sem_runtime;
  EXPECT_NE(sem_runtime.find("0x80070002"), std::string::npos) << sem_runtime;
  EXPECT_NE(sem_runtime.find("Microsoft Edge"), std::string::npos) << sem_runtime;
  struct Caso {
    std::uint32_t codigo;
    const char* motivo;
  } casos[] = {
      {0x8007007Eu, "o arquivo não está ao lado do quelmo.exe, código 0x8007007e"},
      {0x800700C1u, "o arquivo não é um WebView2Loader.dll de 64 bits, código 0x800700c1"},
      {0x80004005u, "o WebView2 recusou, código 0x80004005"},
  };
  for (const auto& c : casos) {
    const auto t = texto_sem_webview2("etapa", c.codigo);
    EXPECT_NE(t.find(std::string("(etapa: ") + c.motivo + ")"), std::string::npos) << t;
  }
}

}  // namespace
}  // namespace quelmo::casca
