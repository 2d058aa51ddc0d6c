// The windows over a game that quelmo.exe's shell draws itself: their styles, place and size in device
// pixels, shown and hidden without taking the foreground, raised above other topmost windows, closed
// by label, and the pixels they hand to UpdateLayeredWindow. Wine's null driver composes no screen
// (a read of the screen DC answers CLR_INVALID), so the pixels are read back from the DIB section each
// window handed over.
#include "so/win32/windows.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>

#include "base/desenho.hpp"
#include "casca/win32/janelas_sobre_o_jogo_win32.hpp"
#include "so/win32/apoio.hpp"

namespace quelmo::testes {
namespace {

namespace cw = casca::win32;
using base::Desenho;
using base::Forma;
using base::Rgba;

// A plain window of the test's own, shown and in front (as the game is), or topmost without the focus.
class JanelaDoTeste {
 public:
  explicit JanelaDoTeste(bool por_cima = false) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = DefWindowProcW;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"QuelmoJanelaDoTesteSobreOJogo";
    RegisterClassExW(&c);
    h = CreateWindowExW(por_cima ? WS_EX_TOPMOST | WS_EX_NOACTIVATE : 0, c.lpszClassName, L"teste",
                        por_cima ? WS_POPUP : WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr, c.hInstance, nullptr);
    ShowWindow(h, por_cima ? SW_SHOWNOACTIVATE : SW_SHOW);
    if (!por_cima) SetForegroundWindow(h);
  }
  ~JanelaDoTeste() { DestroyWindow(h); }
  HWND h = nullptr;
};

HWND achar(const wchar_t* titulo) { return FindWindowW(cw::CLASSE_DA_JANELA_SOBRE_O_JOGO, titulo); }

casca::DefinicaoDeSobreposicao definicao(std::string rotulo, std::string titulo, double largura, double altura) {
  casca::DefinicaoDeSobreposicao d;
  d.rotulo = std::move(rotulo);
  d.titulo = std::move(titulo);
  d.endereco = "/overlay.html";
  d.largura = largura;
  d.altura = altura;
  d.visivel = false;
  return d;
}

// Whether `a` is above `b` in the z-order of top-level windows.
bool acima(HWND a, HWND b) {
  for (HWND w = GetWindow(a, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w == b) return true;
  return false;
}

RECT lugar(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

TEST(Win32JanelasSobreOJogo, EstilosLugarVisibilidadeEFechamento) {
  cw::JanelasSobreOJogo janelas;
  JanelaDoTeste frente;
  ASSERT_EQ(GetForegroundWindow(), frente.h);
  auto j = janelas.criar(definicao("overlay", "FPS do QUELMO", 118, 32));
  ASSERT_TRUE(j) << j.error();
  const HWND h = achar(L"FPS do QUELMO");
  ASSERT_NE(h, nullptr);

  const auto estilo = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE));
  EXPECT_EQ(estilo & (WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE), DWORD{WS_POPUP}) << std::hex << estilo;
  const auto estendido = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE));
  for (DWORD bit : {DWORD{WS_EX_LAYERED}, DWORD{WS_EX_TRANSPARENT}, DWORD{WS_EX_TOPMOST}, DWORD{WS_EX_NOACTIVATE},
                    DWORD{WS_EX_TOOLWINDOW}})
    EXPECT_EQ(estendido & bit, bit) << std::hex << bit;
  EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  EXPECT_EQ(SendMessageW(h, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(frente.h), 0), MA_NOACTIVATE);
  EXPECT_EQ(lugar(h).right - lugar(h).left, 118);
  EXPECT_EQ(lugar(h).bottom - lugar(h).top, 32);

  // Hidden as asked; the same label answers the same window.
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_EQ((*j)->visivel().value_or(true), false);
  auto de_novo = janelas.criar(definicao("overlay", "outro", 10, 10));
  ASSERT_TRUE(de_novo);
  EXPECT_EQ(de_novo->get(), j->get());
  EXPECT_EQ(janelas.janela("overlay").get(), j->get());
  EXPECT_EQ(janelas.janela("mira"), nullptr);

  ASSERT_TRUE((*j)->ignorar_mouse());
  ASSERT_TRUE((*j)->definir_tamanho_px(220, 104));
  ASSERT_TRUE((*j)->definir_posicao_px(300, 200));
  const RECT r = lugar(h);
  EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}), (std::array<LONG, 4>{300, 200, 520, 304}));
  const auto invalido = (*j)->definir_tamanho_px(0, 5);
  ASSERT_FALSE(invalido);
  EXPECT_EQ(invalido.error(), "tamanho inválido para a janela overlay: 0x5");

  ASSERT_TRUE((*j)->mostrar());
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ((*j)->visivel().value_or(false), true);
  EXPECT_EQ(GetForegroundWindow(), frente.h);

  // Another topmost window comes over it; raising it again puts it on top, the foreground unchanged.
  JanelaDoTeste outra_por_cima(true);
  SetWindowPos(outra_por_cima.h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(acima(outra_por_cima.h, h));
  ASSERT_TRUE((*j)->por_cima_sem_ativar());
  EXPECT_TRUE(acima(h, outra_por_cima.h));
  EXPECT_EQ(GetForegroundWindow(), frente.h);
  ASSERT_TRUE((*j)->focar());
  EXPECT_EQ(GetForegroundWindow(), frente.h);

  const auto monitor = (*j)->monitor_atual();
  ASSERT_TRUE(monitor) << monitor.error();
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &info));
  EXPECT_EQ(monitor->largura_px, info.rcMonitor.right - info.rcMonitor.left);
  EXPECT_EQ(monitor->altura_px, info.rcMonitor.bottom - info.rcMonitor.top);
  EXPECT_EQ(monitor->escala, GetDpiForWindow(h) / 96.0);

  ASSERT_TRUE((*j)->esconder());
  EXPECT_FALSE(IsWindowVisible(h));
  ASSERT_TRUE((*j)->avaliar_script("window.fps && window.fps({})"));

  // Closed: gone from the desktop and from the labels; what is asked of it fails; a new one is another.
  ASSERT_TRUE((*j)->fechar());
  EXPECT_EQ(achar(L"FPS do QUELMO"), nullptr);
  EXPECT_EQ(janelas.janela("overlay"), nullptr);
  for (const auto& r : {(*j)->mostrar(), (*j)->avaliar_script("1"), (*j)->fechar(), (*j)->por_cima_sem_ativar()}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "a janela overlay foi fechada");
  }
  auto nova = janelas.criar(definicao("overlay", "FPS do QUELMO", 118, 32));
  ASSERT_TRUE(nova);
  EXPECT_NE(nova->get(), j->get());
  EXPECT_NE(achar(L"FPS do QUELMO"), nullptr);
}

// The picture base::rasterizar makes, as the DIB section holds it (premultiplied BGRA).
std::vector<std::uint8_t> bgra_de(const Desenho& d) {
  const auto img = base::rasterizar(d);
  std::vector<std::uint8_t> b(img.rgba.size());
  for (std::size_t i = 0; i < b.size(); i += 4) {
    b[i] = img.rgba[i + 2];
    b[i + 1] = img.rgba[i + 1];
    b[i + 2] = img.rgba[i];
    b[i + 3] = img.rgba[i + 3];
  }
  return b;
}

TEST(Win32JanelasSobreOJogo, EntregaOsPixelsDoRasterizadorETrocaDeTamanhoComOMesmoDesenho) {
  cw::JanelasSobreOJogo janelas;
  auto j = janelas.criar(definicao("mira", "Mira do QUELMO", 60, 40));
  ASSERT_TRUE(j) << j.error();
  // The first picture, before any drawing, is transparent.
  auto primeira = cw::teste::ultima_entrega(**j);
  ASSERT_TRUE(primeira);
  EXPECT_EQ(primeira->largura, 60);
  EXPECT_EQ(primeira->altura, 40);
  EXPECT_TRUE(std::all_of(primeira->bgra.begin(), primeira->bgra.end(), [](std::uint8_t b) { return b == 0; }));

  Desenho d;
  d.largura = 60;
  d.altura = 40;
  Forma circulo{.cx = 20, .cy = 20, .meia_largura = 9, .meia_altura = 9, .raio = 9,
                .preenchimento = Rgba{255, 40, 40, 230}, .traco = Rgba{0, 0, 0, 160}, .espessura_do_traco = 2};
  Forma barra{.cx = 42, .cy = 18, .meia_largura = 14, .meia_altura = 2.5, .raio = 1, .angulo_graus = 30,
              .preenchimento = Rgba{30, 200, 255, 255}};
  // Past the right edge: cut at the picture's width, drawn once the window is wider.
  Forma fora{.cx = 66, .cy = 10, .meia_largura = 4, .meia_altura = 4, .preenchimento = Rgba{255, 255, 255, 128}};
  d.pecas = {circulo, barra, fora};
  d.opacidade = 0.85;
  ASSERT_TRUE((*j)->desenhar(d));
  auto entregue = cw::teste::ultima_entrega(**j);
  ASSERT_TRUE(entregue);
  ASSERT_EQ(entregue->largura, 60);
  ASSERT_EQ(entregue->altura, 40);
  EXPECT_TRUE(entregue->bgra == bgra_de(d));

  // A new size draws the last picture again at that size.
  ASSERT_TRUE((*j)->definir_tamanho_px(80, 30));
  Desenho maior = d;
  maior.largura = 80;
  maior.altura = 30;
  entregue = cw::teste::ultima_entrega(**j);
  ASSERT_TRUE(entregue);
  ASSERT_EQ(entregue->largura, 80);
  ASSERT_EQ(entregue->altura, 30);
  EXPECT_TRUE(entregue->bgra == bgra_de(maior));
  const HWND h = achar(L"Mira do QUELMO");
  EXPECT_EQ(lugar(h).right - lugar(h).left, 80);
  EXPECT_EQ(lugar(h).bottom - lugar(h).top, 30);
}

// The covered pixels of one colour in a delivery: their bounds and whether each is that colour.
struct Cobertos {
  int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1, n = 0, maior_alfa = 0;
  bool so_dessa_cor = true;
};

Cobertos cobertos(const cw::teste::Entrega& e, const Rgba& cor) {
  Cobertos c;
  for (int y = 0; y < e.altura; ++y) {
    for (int x = 0; x < e.largura; ++x) {
      const std::uint8_t* p = &e.bgra[(static_cast<std::size_t>(y) * e.largura + x) * 4];
      if (p[3] == 0) continue;
      // Premultiplied: each channel is the colour's share of the alpha.
      const auto parte = [&](std::uint8_t canal, std::uint8_t da_cor) { return std::abs(canal - da_cor * p[3] / 255) <= 1; };
      if (!(parte(p[2], cor.r) && parte(p[1], cor.g) && parte(p[0], cor.b))) {
        c.so_dessa_cor = false;
        continue;
      }
      c.x0 = std::min(c.x0, x);
      c.y0 = std::min(c.y0, y);
      c.x1 = std::max(c.x1, x);
      c.y1 = std::max(c.y1, y);
      c.maior_alfa = std::max<int>(c.maior_alfa, p[3]);
      ++c.n;
    }
  }
  return c;
}

// A window of 160 x 48 for pictures of text: a line on the baseline at y 32, and what the window
// handed over once drawn.
struct JanelaDeTexto {
  JanelaDeTexto() {
    auto criada = janelas.criar(definicao("overlay", "FPS do QUELMO", 160, 48));
    EXPECT_TRUE(criada) << criada.error();
    if (criada) j = *criada;
  }
  static base::Texto texto(double x, base::Ancora ancora, std::vector<base::Trecho> trechos) {
    base::Texto t;
    t.x = x;
    t.y_da_base = BASE;
    t.ancora = ancora;
    t.trechos = std::move(trechos);
    return t;
  }
  cw::teste::Entrega entregar(std::vector<base::Peca> pecas, double opacidade = 1.0) {
    Desenho d;
    d.largura = 160;
    d.altura = 48;
    d.pecas = std::move(pecas);
    d.opacidade = opacidade;
    if (!j) return {};
    EXPECT_TRUE(j->desenhar(d));
    return cw::teste::ultima_entrega(*j).value_or(cw::teste::Entrega{});
  }
  static constexpr double BASE = 32;
  cw::JanelasSobreOJogo janelas;
  std::shared_ptr<casca::Janela> j;
};

TEST(Win32JanelasSobreOJogo, TextoPeloGdiNaCorDoTrechoNoLugarDaAncora) {
  JanelaDeTexto tela;
  ASSERT_TRUE(tela.j);
  const Rgba vermelho{255, 0, 0, 255}, azul{0, 0, 255, 255}, verde{0, 255, 0, 255};
  const auto texto = &JanelaDeTexto::texto;
  const auto entregar = [&](std::vector<base::Peca> pecas, double opacidade = 1.0) {
    return tela.entregar(std::move(pecas), opacidade);
  };

  // From the anchor on, in the run's colour only, about the baseline.
  const auto inicio = entregar({texto(20, base::Ancora::Inicio, {{"144 fps", 20, 700, vermelho}})});
  const auto c = cobertos(inicio, vermelho);
  EXPECT_TRUE(c.so_dessa_cor);
  EXPECT_GT(c.n, 40);
  EXPECT_EQ(c.maior_alfa, 255);
  EXPECT_GE(c.x0, 19);
  EXPECT_LE(c.x0, 24);
  EXPECT_GE(c.y0, 32 - 20);
  EXPECT_LE(c.y1, 32 + 6);

  // Ending at the anchor; the same line as far to the left as it is wide.
  const auto fim = entregar({texto(140, base::Ancora::Fim, {{"144 fps", 20, 700, vermelho}})});
  const auto f = cobertos(fim, vermelho);
  EXPECT_EQ(f.n, c.n);
  EXPECT_LE(f.x1, 140);
  EXPECT_GE(f.x1, 134);
  EXPECT_EQ(f.x1 - f.x0, c.x1 - c.x0);

  // Runs one after another, each in its own colour; an unknown family falls back as an empty one does.
  const std::vector<base::Trecho> dois = {{"144", 20, 700, vermelho}, {"fps", 11, 400, azul}};
  const auto duas_cores = entregar({texto(20, base::Ancora::Inicio, dois)});
  const auto v = cobertos(duas_cores, vermelho), a = cobertos(duas_cores, azul);
  EXPECT_GT(v.n, 20);
  EXPECT_GT(a.n, 10);
  EXPECT_LE(v.x1, a.x0 + 1);
  EXPECT_LE(a.y1 - a.y0, v.y1 - v.y0);
  base::Texto sem_familia = texto(20, base::Ancora::Inicio, dois), desconhecida = sem_familia;
  desconhecida.familia = "Uma Fonte Que Nao Existe";
  EXPECT_TRUE(entregar({desconhecida}).bgra == entregar({sem_familia}).bgra);

  // The box goes around the measured text, its padding inside its border.
  base::Texto etiqueta = texto(40, base::Ancora::Inicio, {{"2x", 14, 400, vermelho}});
  etiqueta.caixa = base::CaixaDoTexto{verde, 1, 6, 2, 6};
  const auto com_caixa = entregar({etiqueta});
  const auto letras = cobertos(com_caixa, vermelho), caixa = cobertos(com_caixa, verde);
  EXPECT_GT(caixa.n, 30);
  EXPECT_LE(caixa.x0, letras.x0 - 6);
  EXPECT_GE(caixa.x0, 40 - 6 - 1 - 1);
  EXPECT_GE(caixa.x1, letras.x1 + 6);
  EXPECT_LE(caixa.y0, letras.y0 - 2);
  EXPECT_GE(caixa.y1, letras.y1 + 2);

  // The picture's opacity covers its text too.
  const auto meia = entregar({texto(20, base::Ancora::Inicio, {{"144 fps", 20, 700, vermelho}})}, 0.5);
  EXPECT_LE(cobertos(meia, vermelho).maior_alfa, 128);
  EXPECT_GT(cobertos(meia, vermelho).maior_alfa, 100);
}

// Each of a run's spacings alone, at both anchors, against the same line without it: how far each
// run's ink moves. Letter spacing follows every character, the last one's too, so the next run moves by
// all of it and a line ending at its anchor moves left by all of it.
TEST(Win32JanelasSobreOJogo, EspacoAntesEspacamentoEDesvioDeCadaTrecho) {
  JanelaDeTexto tela;
  ASSERT_TRUE(tela.j);
  const Rgba vermelho{255, 0, 0, 255}, azul{0, 0, 255, 255};
  struct Movido {
    int x0, x1, y;  // the ink's left and right bounds and its rows
  };
  struct Caso {
    const char* nome;
    base::Ancora ancora;
    std::size_t trecho;  // 0: "144", 1: " fps"
    double antes, espacamento, desvio;
    Movido vermelho, azul;
  };
  using enum base::Ancora;
  const Caso casos[] = {
      {"espaço antes do segundo", Inicio, 1, 7, 0, 0, {0, 0, 0}, {7, 7, 0}},
      {"espaço antes do segundo", Fim, 1, 7, 0, 0, {-7, -7, 0}, {0, 0, 0}},
      {"espaço antes do primeiro", Inicio, 0, 5, 0, 0, {5, 5, 0}, {5, 5, 0}},
      {"espaço antes do primeiro", Fim, 0, 5, 0, 0, {0, 0, 0}, {0, 0, 0}},
      {"espaçamento do primeiro", Inicio, 0, 0, 3, 0, {0, 6, 0}, {9, 9, 0}},
      {"espaçamento do primeiro", Fim, 0, 0, 3, 0, {-9, -3, 0}, {0, 0, 0}},
      {"espaçamento negativo", Inicio, 0, 0, -1, 0, {0, -2, 0}, {-3, -3, 0}},
      {"espaçamento negativo", Fim, 0, 0, -1, 0, {3, 1, 0}, {0, 0, 0}},
      // After the space, "f" moves by one spacing and "s" by three; four follow the run.
      {"espaçamento do segundo", Inicio, 1, 0, 2, 0, {0, 0, 0}, {2, 6, 0}},
      {"espaçamento do segundo", Fim, 1, 0, 2, 0, {-8, -8, 0}, {-6, -2, 0}},
      // Exact positions rounded: the last "4" at 3, the next run at 4.5, half away from zero.
      {"espaçamento fracionário", Inicio, 0, 0, 1.5, 0, {0, 3, 0}, {5, 5, 0}},
      {"desvio para cima", Inicio, 1, 0, 0, -6, {0, 0, 0}, {0, 0, -6}},
      {"desvio para baixo", Fim, 1, 0, 0, 4, {0, 0, 0}, {0, 0, 4}},
      {"desvio do primeiro", Fim, 0, 0, 0, 3, {0, 0, 3}, {0, 0, 0}},
  };
  const std::vector<base::Trecho> linha = {{"144", 20, 700, vermelho}, {" fps", 14, 400, azul}};
  const auto x_da = [](base::Ancora a) { return a == Inicio ? 20.0 : 150.0; };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.nome << (c.ancora == Inicio ? " (início)" : " (fim)"));
    const auto antes = tela.entregar({JanelaDeTexto::texto(x_da(c.ancora), c.ancora, linha)});
    auto trechos = linha;
    trechos[c.trecho].espaco_antes = c.antes;
    trechos[c.trecho].espacamento = c.espacamento;
    trechos[c.trecho].desvio_da_base = c.desvio;
    const auto depois = tela.entregar({JanelaDeTexto::texto(x_da(c.ancora), c.ancora, trechos)});
    for (const auto& [cor, movido] : {std::pair{vermelho, c.vermelho}, std::pair{azul, c.azul}}) {
      const auto a = cobertos(antes, cor), d = cobertos(depois, cor);
      ASSERT_GT(a.n, 10);
      EXPECT_EQ((std::array{d.x0 - a.x0, d.x1 - a.x1, d.y0 - a.y0, d.y1 - a.y1}),
                (std::array{movido.x0, movido.x1, movido.y, movido.y}))
          << (cor == vermelho ? "vermelho" : "azul");
    }
  }
}

// The tag's box by its definition, against GDI's own measures of its font: the padding around the
// line's advance (the room before it and its letter spacing included) and the font's ascent and
// descent about the baseline, the border that wide outside the padding, the radius at the outer corner.
TEST(Win32JanelasSobreOJogo, CaixaEmVoltaDaLinhaMedida) {
  JanelaDeTexto tela;
  ASSERT_TRUE(tela.j);
  const Rgba vermelho{255, 0, 0, 255}, verde{0, 255, 0, 255};
  // The font the drawer asks for a run of no family.
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT fonte = CreateFontW(-14, 0, 0, 0, 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
  const HGDIOBJ original = SelectObject(dc, fonte);
  SIZE ext{};
  GetTextExtentPoint32W(dc, L"2x", 2, &ext);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, original);
  DeleteObject(fonte);
  DeleteDC(dc);
  ASSERT_GT(ext.cx, 0);

  struct Caso {
    const char* nome;
    base::Ancora ancora;
    double antes, espacamento, espessura, raio;
  };
  using enum base::Ancora;
  const Caso casos[] = {
      {"só o texto", Inicio, 0, 0, 1, 6},       {"só o texto", Fim, 0, 0, 1, 6},
      {"com espaçamento", Inicio, 0, 2, 1, 6},  {"com espaçamento", Fim, 0, 2, 1, 6},
      {"com espaço antes", Inicio, 3, 0, 1, 6}, {"com espaço antes", Fim, 3, 0, 1, 6},
      {"borda mais grossa", Inicio, 0, 0, 2, 6}, {"cantos retos", Fim, 0, 0, 1, 0},
  };
  constexpr int FOLGA_X = 6, FOLGA_Y = 2, X = 40;
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.nome << (c.ancora == Inicio ? " (início)" : " (fim)"));
    base::Trecho trecho{"2x", 14, 400, vermelho};
    trecho.espaco_antes = c.antes;
    trecho.espacamento = c.espacamento;
    base::Texto etiqueta = JanelaDeTexto::texto(X, c.ancora, {trecho});
    etiqueta.caixa = base::CaixaDoTexto{verde, c.espessura, FOLGA_X, FOLGA_Y, c.raio};
    const auto e = tela.entregar({etiqueta});
    const int avanco = static_cast<int>(c.antes + ext.cx + 2 * c.espacamento), esp = static_cast<int>(c.espessura);
    const int inicio = c.ancora == Inicio ? X : X - avanco;
    const int esquerda = inicio - FOLGA_X - esp, direita = inicio + avanco + FOLGA_X + esp;
    const int topo = static_cast<int>(JanelaDeTexto::BASE) - tm.tmAscent - FOLGA_Y - esp;
    const int baixo = static_cast<int>(JanelaDeTexto::BASE) + tm.tmDescent + FOLGA_Y + esp;
    const auto caixa = cobertos(e, verde);
    EXPECT_EQ((std::array{caixa.x0, caixa.y0, caixa.x1 + 1, caixa.y1 + 1}), (std::array{esquerda, topo, direita, baixo}));
    const auto alfa = [&](int x, int y) { return e.bgra[(static_cast<std::size_t>(y) * e.largura + x) * 4 + 3]; };
    const int meio = (topo + baixo) / 2;
    // The border's width of opaque pixels, then the padding, clear.
    for (int k = 0; k < esp; ++k) EXPECT_EQ(alfa(esquerda + k, meio), 255) << k;
    EXPECT_EQ(alfa(esquerda + esp, meio), 0);
    EXPECT_EQ(alfa(direita - 1 - esp, meio), 0);
    // A square corner keeps its outer pixel (but for the stroke's own rounding, a sixteenth of it).
    if (c.raio > 0)
      EXPECT_EQ(alfa(esquerda, topo), 0);
    else
      EXPECT_GT(alfa(esquerda, topo), 200);
    // The letters inside the padding, from the text's start on.
    const auto letras = cobertos(e, vermelho);
    EXPECT_GE(letras.x0, inicio + static_cast<int>(c.antes));
    EXPECT_LT(letras.x1, direita - esp - FOLGA_X);
  }
}

// The window's measure of a line is the advance it draws it with: a box around a measured line ends
// where the line's start plus the measure rounds to, past its padding and border, for runs of other
// sizes, weights, families (one not installed among them), spacings and room before.
TEST(Win32JanelasSobreOJogo, AMedidaDaJanelaEOAvancoQueElaDesenha) {
  JanelaDeTexto tela;
  ASSERT_TRUE(tela.j);
  const auto medir = tela.j->medidor_de_texto();
  ASSERT_TRUE(medir);
  const Rgba vermelho{255, 0, 0, 255}, azul{0, 0, 255, 255}, verde{0, 255, 0, 255};
  struct Caso {
    const char* nome;
    std::string familia;
    std::vector<base::Trecho> trechos;
  };
  base::Trecho espacado{"fps", 11, 400, azul};
  espacado.espacamento = 0.44;
  espacado.espaco_antes = 6;
  const Caso casos[] = {
      {"um trecho", "", {{"Abra o QUELMO", 10.5, 400, vermelho}}},
      {"negrito maior", "Segoe UI", {{"144", 26, 700, vermelho}}},
      {"dois trechos espaçados", "Geist", {{"144", 26, 500, vermelho}, espacado}},
      {"família que não existe", "Uma Fonte Que Nao Existe", {{"quadro 8,3 ms", 11.5, 400, vermelho}}},
  };
  constexpr double X = 10.25;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    base::Texto t = JanelaDeTexto::texto(X, base::Ancora::Inicio, c.trechos);
    t.familia = c.familia;
    const double m = medir(t);
    ASSERT_GT(m, 10);
    t.caixa = base::CaixaDoTexto{verde, 1, 0, 2, 0};
    const auto caixa = cobertos(tela.entregar({t}), verde);
    ASSERT_GT(caixa.n, 10);
    EXPECT_EQ(caixa.x1 + 1, std::lround(X + m) + 1);
  }
}

// The stop destroys what is open and answers every request, those asked meanwhile included.
TEST(Win32JanelasSobreOJogo, PararComPedidosEmCurso) {
  cw::JanelasSobreOJogo janelas;
  auto cartao = janelas.criar(definicao("overlay", "FPS do QUELMO", 118, 32));
  auto mira = janelas.criar(definicao("mira", "Mira do QUELMO", 220, 220));
  ASSERT_TRUE(cartao && mira);
  std::atomic<int> respondidos{0};
  std::vector<std::thread> pedintes;
  for (int i = 0; i < 4; ++i)
    pedintes.emplace_back([&, i] {
      auto& j = i % 2 ? *mira : *cartao;
      for (int k = 0; k < 200; ++k) {
        (void)j->definir_posicao_px(k, i);
        (void)j->por_cima_sem_ativar();
        ++respondidos;
      }
    });
  janelas.parar();
  for (auto& t : pedintes) t.join();
  EXPECT_EQ(respondidos.load(), 800);
  EXPECT_EQ(achar(L"FPS do QUELMO"), nullptr);
  EXPECT_EQ(achar(L"Mira do QUELMO"), nullptr);
  EXPECT_EQ(janelas.janela("overlay"), nullptr);
  const auto depois = (*cartao)->mostrar();
  ASSERT_FALSE(depois);
  EXPECT_EQ(depois.error(), "a janela overlay foi fechada");
  EXPECT_FALSE(janelas.criar(definicao("overlay", "FPS do QUELMO", 118, 32)));
}

}  // namespace
}  // namespace quelmo::testes
