#include "so/win32/windows.hpp"

#include "casca/win32/janelas_sobre_o_jogo_win32.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/desenho.hpp"
#include "so/win32/comum_win32.hpp"
#include "so/win32/janela_de_mensagens_win32.hpp"
#include "so/win32/janela_em_camada_win32.hpp"

namespace quelmo::casca::win32 {

namespace {

using namespace std::chrono_literals;
using so::win32::largo;

// A request the window thread has not carried out by then is answered as a failure; the overlay's
// threads drop failures and keep going.
constexpr auto LIMITE_DO_PEDIDO = 5s;
constexpr UINT MENSAGEM_DE_TAREFA = WM_APP + 1;
constexpr wchar_t CLASSE_DO_LACO[] = L"QuelmoLacoDasJanelasSobreOJogo";
constexpr wchar_t FONTE_DA_INTERFACE[] = L"Segoe UI";

std::string texto_fechada(std::string_view rotulo) { return fmt::format("a janela {} foi fechada", rotulo); }

double escala_da_janela(HWND h) {
  const UINT dpi = GetDpiForWindow(h);
  return dpi ? dpi / 96.0 : 1.0;
}

int CALLBACK achou_familia(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM achou) {
  *reinterpret_cast<bool*>(achou) = true;
  return 0;
}

std::wstring familia_para(HDC dc, std::string_view pedida) {
  if (pedida.empty()) return FONTE_DA_INTERFACE;
  std::wstring familia = largo(pedida);
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  familia.copy(lf.lfFaceName, std::min<std::size_t>(familia.size(), LF_FACESIZE - 1));
  bool achou = false;
  EnumFontFamiliesExW(dc, &lf, achou_familia, reinterpret_cast<LPARAM>(&achou), 0);
  return achou ? familia : std::wstring(FONTE_DA_INTERFACE);
}

struct TrechoMedido {
  HFONT fonte = nullptr;
  std::wstring texto;
  // Where each UTF-16 unit ends from the run's start, its letter spacing included.
  std::vector<double> fins;
  double antes = 0, avanco = 0, desvio = 0;
  base::Rgba cor;
};

// A line's runs in the fonts GDI draws them with, measured on `dc`: their fonts (the caller deletes
// them), the line's advance and the largest ascent and descent. Drawing and measuring share it, so a
// layout that measures first fits what is drawn.
struct LinhaMedida {
  std::vector<TrechoMedido> trechos;
  double total = 0;
  LONG ascendente = 0, descendente = 0;
};

LinhaMedida medir_linha(HDC dc, const base::Texto& t) {
  LinhaMedida linha;
  const std::wstring familia = familia_para(dc, t.familia);
  for (const auto& tr : t.trechos) {
    TrechoMedido m;
    m.texto = largo(tr.texto);
    m.cor = tr.cor;
    const auto finito = [](double v) { return std::isfinite(v) ? v : 0.0; };
    m.antes = finito(tr.espaco_antes);
    m.desvio = finito(tr.desvio_da_base);
    const double espacamento = finito(tr.espacamento);
    const int altura = std::max(1, static_cast<int>(std::lround(tr.tamanho_px)));
    m.fonte = CreateFontW(-altura, 0, 0, 0, std::clamp(tr.peso, 1, 1000), FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          familia.c_str());
    if (!m.fonte) continue;
    SelectObject(dc, m.fonte);
    const int n = static_cast<int>(m.texto.size());
    std::vector<INT> extensoes(m.texto.size());
    SIZE ext{};
    if (n > 0 && !GetTextExtentExPointW(dc, m.texto.c_str(), n, 0, nullptr, extensoes.data(), &ext)) {
      DeleteObject(m.fonte);
      continue;
    }
    // Letter spacing follows a character, so not the first half of a surrogate pair.
    int caracteres = 0;
    for (int i = 0; i < n; ++i) {
      if (m.texto[i] < 0xd800 || m.texto[i] > 0xdbff) ++caracteres;
      m.fins.push_back(extensoes[i] + espacamento * caracteres);
    }
    m.avanco = m.fins.empty() ? 0.0 : m.fins.back();
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    linha.total += m.antes + m.avanco;
    linha.ascendente = std::max(linha.ascendente, tm.tmAscent);
    linha.descendente = std::max(linha.descendente, tm.tmDescent);
    linha.trechos.push_back(std::move(m));
  }
  return linha;
}

// The advance of a text piece as `desenhar_texto` lays it out; any thread (a memory DC of its own).
double medir_texto(const base::Texto& t) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return std::nan("");
  const HGDIOBJ fonte_original = GetCurrentObject(dc, OBJ_FONT);
  const LinhaMedida linha = medir_linha(dc, t);
  SelectObject(dc, fonte_original);
  for (const auto& m : linha.trechos) DeleteObject(m.fonte);
  DeleteDC(dc);
  return linha.total;
}

// A line of text through GDI. GDI writes no alpha, so each run is drawn white on black into a picture
// of its own and its grey level is the run's coverage. The runs are laid out as a style sheet lays out
// inline boxes: each after the room left before it, its letter spacing after every character (the
// last one's too, so it counts in the line's width, which the end anchor measures), its baseline moved
// by its offset. Glyphs go where those exact positions round to. The box, when asked, is a border
// around the measured line as CSS draws one: the padding on each side of the line's advance and the
// font's ascent and descent about the line's baseline, the stroke outside the padding, the radius at
// the outer edge.
void desenhar_texto(const base::Texto& t, base::Imagem& img) {
  if (img.largura <= 0 || img.altura <= 0 || t.trechos.empty()) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  const HGDIOBJ fonte_original = GetCurrentObject(dc, OBJ_FONT);
  const LinhaMedida linha = medir_linha(dc, t);
  const auto& trechos = linha.trechos;
  const double total = linha.total;
  const LONG ascendente = linha.ascendente, descendente = linha.descendente;
  const double inicio = t.ancora == base::Ancora::Fim ? t.x - total : t.x;
  const LONG base_y = std::lround(t.y_da_base);

  if (t.caixa && !trechos.empty()) {
    const auto& c = *t.caixa;
    const double esp = std::max(0.0, c.espessura);
    const double esquerda = std::lround(inicio) - c.folga_x - esp, direita = std::lround(inicio + total) + c.folga_x + esp;
    const double topo = base_y - ascendente - c.folga_y - esp, baixo = base_y + descendente + c.folga_y + esp;
    base::Forma borda;
    borda.cx = (esquerda + direita) / 2;
    borda.cy = (topo + baixo) / 2;
    borda.meia_largura = std::max(0.0, (direita - esquerda - esp) / 2);
    borda.meia_altura = std::max(0.0, (baixo - topo - esp) / 2);
    borda.raio = std::max(0.0, c.raio - esp / 2);
    borda.traco = c.borda;
    borda.espessura_do_traco = esp;
    base::pintar_forma(img, borda);
  }

  so::win32::QuadroDaCamada rascunho;
  if (!trechos.empty() && rascunho.criar(img.largura, img.altura)) {
    HDC r = rascunho.dc();
    SetBkMode(r, TRANSPARENT);
    SetTextColor(r, RGB(255, 255, 255));
    SetTextAlign(r, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    const HGDIOBJ original = GetCurrentObject(r, OBJ_FONT);
    const std::size_t bytes = static_cast<std::size_t>(img.largura) * img.altura * 4;
    double x = inicio;
    std::vector<INT> passos;
    for (const auto& m : trechos) {
      x += m.antes;
      // Each glyph's advance from where the exact positions round to.
      passos.clear();
      LONG anterior = std::lround(x);
      for (const double fim : m.fins) {
        const LONG aqui = std::lround(x + fim);
        passos.push_back(aqui - anterior);
        anterior = aqui;
      }
      std::memset(rascunho.bits(), 0, bytes);
      SelectObject(r, m.fonte);
      ExtTextOutW(r, std::lround(x), std::lround(t.y_da_base + m.desvio), 0, nullptr, m.texto.c_str(),
                  static_cast<UINT>(m.texto.size()), passos.data());
      GdiFlush();
      const std::uint8_t* p = rascunho.bits();
      for (std::size_t i = 0; i < bytes; i += 4) {
        const std::uint8_t cobertura = std::max({p[i], p[i + 1], p[i + 2]});
        if (cobertura) base::compor_sobre(&img.rgba[i], m.cor, cobertura / 255.0);
      }
      x += m.avanco;
    }
    SelectObject(r, original);
  }
  SelectObject(dc, fonte_original);
  for (const auto& m : trechos) DeleteObject(m.fonte);
  DeleteDC(dc);
}

}  // namespace

class JanelaDesenhada;

// The thread of the windows (a hidden window's, whose loop serves them all), its queue of requests
// and the windows by label.
class LacoDasJanelasSobreOJogo : public std::enable_shared_from_this<LacoDasJanelasSobreOJogo> {
 public:
  ~LacoDasJanelasSobreOJogo() { parar(); }

  // Runs `f` on the window thread (at once when called there) and answers what it answered.
  template <class T>
  Resultado<T> executar(std::string_view rotulo, std::function<Resultado<T>()> f) {
    auto promessa = std::make_shared<std::promise<Resultado<T>>>();
    auto futuro = promessa->get_future();
    bool acordar = false;
    HWND laco = nullptr;
    {
      std::lock_guard g(trava_);
      if (parado_ || !iniciado_) return falha(texto_fechada(rotulo));
      // On the window thread itself, at once and not under the lock: `f` may take it.
      if (GetCurrentThreadId() != thread_) {
        acordar = fila_.empty();
        fila_.push_back([promessa, f] {
          try {
            promessa->set_value(f());
          } catch (...) {
            promessa->set_value(falha("a janela sobre o jogo falhou ao atender o pedido"));
          }
        });
        laco = mensagens_.janela();
      }
    }
    if (!laco) return f();
    if (acordar) PostMessageW(laco, MENSAGEM_DE_TAREFA, 0, 0);
    if (futuro.wait_for(LIMITE_DO_PEDIDO) != std::future_status::ready)
      return falha(fmt::format("a janela {} não respondeu a tempo", rotulo));
    return futuro.get();
  }

  Resultado<std::shared_ptr<Janela>> criar(const DefinicaoDeSobreposicao& d);

  std::shared_ptr<Janela> janela(std::string_view rotulo);

  void esquecer(const JanelaDesenhada* j, std::string_view rotulo) {
    std::lock_guard g(trava_);
    auto it = janelas_.find(rotulo);
    if (it != janelas_.end() && static_cast<const void*>(it->second.get()) == j) janelas_.erase(it);
  }

  void parar();

 private:
  Resultado<void> iniciar() {
    {
      std::lock_guard g(trava_);
      if (parado_) return falha("as janelas sobre o jogo já foram fechadas");
      if (iniciado_) return {};
    }
    so::win32::JanelaDeMensagens::Pedido p;
    p.classe = CLASSE_DO_LACO;
    p.tratador = [this](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m == MENSAGEM_DE_TAREFA) {
        drenar();
        return 0;
      }
      if (m == WM_DESTROY) encerrar_no_laco();
      return std::nullopt;
    };
    if (const auto r = mensagens_.iniciar(std::move(p)); !r)
      return falha(fmt::format("o Windows não abriu a thread das janelas sobre o jogo (código {})", r.error()));
    std::lock_guard g(trava_);
    thread_ = GetWindowThreadProcessId(mensagens_.janela(), nullptr);
    iniciado_ = true;
    return {};
  }

  void drenar() {
    for (;;) {
      std::function<void()> f;
      {
        std::lock_guard g(trava_);
        if (fila_.empty()) return;
        f = std::move(fila_.front());
        fila_.pop_front();
      }
      f();
    }
  }

  // The loop's last turn: what was asked before the stop is answered, then every window goes.
  void encerrar_no_laco();

  std::mutex trava_da_criacao_;  // one creation (and the stop) at a time
  std::mutex trava_;
  bool iniciado_ = false, parado_ = false;
  DWORD thread_ = 0;
  std::deque<std::function<void()>> fila_;
  std::map<std::string, std::shared_ptr<JanelaDesenhada>, std::less<>> janelas_;
  // Last: its thread is joined before what its handler uses goes.
  so::win32::JanelaDeMensagens mensagens_;
};

class JanelaDesenhada final : public Janela, public std::enable_shared_from_this<JanelaDesenhada> {
 public:
  JanelaDesenhada(std::string rotulo, std::shared_ptr<LacoDasJanelasSobreOJogo> laco)
      : rotulo_(std::move(rotulo)), laco_(std::move(laco)) {}

  std::string rotulo() const override { return rotulo_; }
  Resultado<void> mostrar() override {
    return na_janela([this]() -> Resultado<void> {
      ShowWindow(h_, SW_SHOWNOACTIVATE);
      return {};
    });
  }
  Resultado<void> esconder() override {
    return na_janela([this]() -> Resultado<void> {
      ShowWindow(h_, SW_HIDE);
      return {};
    });
  }
  // Never minimised, never focused.
  Resultado<void> desminimizar() override { return aberta(); }
  Resultado<void> focar() override { return aberta(); }
  Resultado<bool> visivel() override {
    return na_janela<bool>([this]() -> Resultado<bool> { return IsWindowVisible(h_) != FALSE; });
  }
  Resultado<void> definir_tamanho(double largura, double altura) override {
    return na_janela([this, largura, altura]() -> Resultado<void> {
      const double s = escala_da_janela(h_);
      return redimensionar(static_cast<LONG>(std::lround(largura * s)), static_cast<LONG>(std::lround(altura * s)));
    });
  }
  Resultado<void> centralizar() override {
    return na_janela([this]() -> Resultado<void> {
      MONITORINFO info{};
      info.cbSize = sizeof info;
      RECT r{};
      if (!GetMonitorInfoW(MonitorFromWindow(h_, MONITOR_DEFAULTTONEAREST), &info) || !GetWindowRect(h_, &r))
        return falha("o Windows não disse onde a janela está");
      const RECT& a = info.rcWork;
      SetWindowPos(h_, nullptr, a.left + (a.right - a.left - (r.right - r.left)) / 2,
                   a.top + (a.bottom - a.top - (r.bottom - r.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return {};
    });
  }
  Resultado<Monitor> monitor_atual() override {
    return na_janela<Monitor>([this]() -> Resultado<Monitor> {
      MONITORINFO info{};
      info.cbSize = sizeof info;
      if (!GetMonitorInfoW(MonitorFromWindow(h_, MONITOR_DEFAULTTONEAREST), &info))
        return falha("o Windows não disse em que monitor a janela está");
      return Monitor{static_cast<double>(info.rcMonitor.right - info.rcMonitor.left),
                     static_cast<double>(info.rcMonitor.bottom - info.rcMonitor.top), escala_da_janela(h_)};
    });
  }
  // No page: scripts and reloads have nothing to act on.
  Resultado<void> avaliar_script(std::string_view) override { return aberta(); }
  Resultado<void> recarregar() override { return aberta(); }
  // WS_EX_TRANSPARENT from the start.
  Resultado<void> ignorar_mouse() override { return aberta(); }
  Resultado<void> definir_tamanho_px(std::int32_t l, std::int32_t a) override {
    if (l <= 0 || a <= 0) return falha(fmt::format("tamanho inválido para a janela {}: {}x{}", rotulo_, l, a));
    return na_janela([this, l, a]() -> Resultado<void> { return redimensionar(l, a); });
  }
  Resultado<void> definir_posicao_px(std::int32_t x, std::int32_t y) override {
    return na_janela([this, x, y]() -> Resultado<void> {
      SetWindowPos(h_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return {};
    });
  }
  Resultado<void> por_cima_sem_ativar() override {
    return na_janela([this]() -> Resultado<void> {
      SetWindowPos(h_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return {};
    });
  }
  Resultado<void> fechar() override {
    auto r = na_janela([this]() -> Resultado<void> {
      destruir_no_laco();
      return {};
    });
    if (r) laco_->esquecer(this, rotulo_);
    return r;
  }
  Resultado<void> desenhar(const base::Desenho& d) override {
    return na_janela([this, d]() -> Resultado<void> {
      desenho_ = d;
      return pintar(quadro_.largura(), quadro_.altura());
    });
  }
  base::MedidorDeTexto medidor_de_texto() override { return medir_texto; }

  // ---- On the window thread ----

  Resultado<void> abrir_no_laco(const DefinicaoDeSobreposicao& d) {
    // Logical pixels of the description; the requests after it speak device pixels.
    const double s = GetDpiForSystem() / 96.0;
    const auto px = [s](double v) { return static_cast<LONG>(std::lround(v * s)); };
    const LONG l = std::max<LONG>(1, px(d.largura)), a = std::max<LONG>(1, px(d.altura));
    const RECT area{px(d.x), px(d.y), px(d.x) + l, px(d.y) + a};
    h_ = so::win32::criar_janela_em_camada(CLASSE_DA_JANELA_SOBRE_O_JOGO, largo(d.titulo.empty() ? d.rotulo : d.titulo).c_str(),
                                           area);
    if (!h_) return falha(fmt::format("o Windows não abriu a janela {} (código {})", rotulo_, GetLastError()));
    // A layered window shows nothing before its first picture: a transparent one, of its size.
    if (auto r = redimensionar(l, a); !r) {
      destruir_no_laco();
      return r;
    }
    if (d.visivel) ShowWindow(h_, SW_SHOWNOACTIVATE);
    return {};
  }

  void destruir_no_laco() {
    fechada_ = true;
    if (h_) DestroyWindow(h_);
    h_ = nullptr;
    quadro_.soltar();
    entregue_ = false;
  }

  std::optional<teste::Entrega> entrega_no_laco() const {
    if (!entregue_ || !quadro_.bits()) return std::nullopt;
    teste::Entrega e{quadro_.largura(), quadro_.altura(), {}};
    e.bgra.assign(quadro_.bits(), quadro_.bits() + static_cast<std::size_t>(e.largura) * e.altura * 4);
    return e;
  }

  template <class T = void, class F>
  Resultado<T> na_janela(F f) {
    auto eu = shared_from_this();
    return laco_->executar<T>(rotulo_, [eu, f = std::move(f)]() -> Resultado<T> {
      if (!eu->h_) return falha(texto_fechada(eu->rotulo_));
      return f();
    });
  }

 private:
  Resultado<void> aberta() const {
    if (fechada_) return falha(texto_fechada(rotulo_));
    return {};
  }

  // The last picture at the window's new size (pieces keep their places: the picture is cut or
  // widened with transparency), handed over, which gives the window that size.
  Resultado<void> redimensionar(LONG l, LONG a) {
    if (l != quadro_.largura() || a != quadro_.altura()) {
      if (const auto q = quadro_.criar(l, a); !q) {
        entregue_ = false;
        return falha(fmt::format("o Windows não deu a imagem da janela {} (código {})", rotulo_, q.error()));
      }
    }
    return pintar(l, a);
  }

  Resultado<void> pintar(LONG l, LONG a) {
    if (!quadro_.bits()) return falha(fmt::format("a janela {} não tem imagem", rotulo_));
    std::uint8_t* p = quadro_.bits();
    const std::size_t bytes = static_cast<std::size_t>(l) * a * 4;
    if (!desenho_) {
      std::memset(p, 0, bytes);
    } else {
      base::Desenho d = *desenho_;
      d.largura = l;
      d.altura = a;
      const base::Imagem img = base::rasterizar(d, desenhar_texto);
      for (std::size_t i = 0; i < bytes; i += 4) {
        p[i] = img.rgba[i + 2];
        p[i + 1] = img.rgba[i + 1];
        p[i + 2] = img.rgba[i];
        p[i + 3] = img.rgba[i + 3];
      }
    }
    if (!quadro_.entregar(h_, nullptr, false)) {
      entregue_ = false;
      return falha(fmt::format("o Windows não mostrou a imagem da janela {} (código {})", rotulo_, GetLastError()));
    }
    entregue_ = true;
    return {};
  }

  const std::string rotulo_;
  const std::shared_ptr<LacoDasJanelasSobreOJogo> laco_;
  std::atomic<bool> fechada_{false};
  // The window thread's alone.
  HWND h_ = nullptr;
  std::optional<base::Desenho> desenho_;
  so::win32::QuadroDaCamada quadro_;
  bool entregue_ = false;
};

Resultado<std::shared_ptr<Janela>> LacoDasJanelasSobreOJogo::criar(const DefinicaoDeSobreposicao& d) {
  if (d.rotulo.empty()) return falha("uma janela precisa de um rótulo");
  std::lock_guard criacao(trava_da_criacao_);
  if (auto r = iniciar(); !r) return std::unexpected(std::move(r.error()));
  if (auto existente = janela(d.rotulo)) return existente;
  auto j = std::make_shared<JanelaDesenhada>(d.rotulo, shared_from_this());
  auto aberta = executar<void>(d.rotulo, [j, d]() -> Resultado<void> { return j->abrir_no_laco(d); });
  if (!aberta) return std::unexpected(std::move(aberta.error()));
  std::lock_guard g(trava_);
  janelas_[d.rotulo] = j;
  return std::shared_ptr<Janela>(j);
}

std::shared_ptr<Janela> LacoDasJanelasSobreOJogo::janela(std::string_view rotulo) {
  std::lock_guard g(trava_);
  auto it = janelas_.find(rotulo);
  return it == janelas_.end() ? nullptr : it->second;
}

void LacoDasJanelasSobreOJogo::encerrar_no_laco() {
  drenar();
  std::map<std::string, std::shared_ptr<JanelaDesenhada>, std::less<>> janelas;
  {
    std::lock_guard g(trava_);
    janelas.swap(janelas_);
  }
  for (auto& [rotulo, j] : janelas) j->destruir_no_laco();
}

void LacoDasJanelasSobreOJogo::parar() {
  std::lock_guard criacao(trava_da_criacao_);
  {
    std::lock_guard g(trava_);
    if (parado_) return;
    parado_ = true;
  }
  mensagens_.parar();
  std::lock_guard g(trava_);
  janelas_.clear();
  fila_.clear();
}

JanelasSobreOJogo::JanelasSobreOJogo() : laco_(std::make_shared<LacoDasJanelasSobreOJogo>()) {}
JanelasSobreOJogo::~JanelasSobreOJogo() { parar(); }

Resultado<std::shared_ptr<Janela>> JanelasSobreOJogo::criar(const DefinicaoDeSobreposicao& d) { return laco_->criar(d); }
std::shared_ptr<Janela> JanelasSobreOJogo::janela(std::string_view rotulo) { return laco_->janela(rotulo); }
void JanelasSobreOJogo::parar() { laco_->parar(); }

namespace teste {
std::optional<Entrega> ultima_entrega(Janela& janela) {
  auto* j = dynamic_cast<JanelaDesenhada*>(&janela);
  if (!j) return std::nullopt;
  auto r = j->na_janela<std::optional<Entrega>>(
      [j]() -> Resultado<std::optional<Entrega>> { return j->entrega_no_laco(); });
  return r ? *r : std::nullopt;
}
}  // namespace teste

}  // namespace quelmo::casca::win32
