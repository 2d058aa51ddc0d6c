// The console's window on Windows, over the http host on the loopback: the program's own top-level
// window with WebView2 in it (casca/win32/webview2_win32.cpp) when the machine has the runtime;
// otherwise Microsoft Edge's app window with a profile of the console's own. That makes Edge's window a
// browser process of its own: its end is the window's close, and its crash is the web view's
// browser-process failure; a hidden top-level window of this process then carries the main window's
// title (a second copy finds it and asks for it to be shown: Edge's window comes forward instead). The
// tray icon and its menu live on whichever window carries the title.
#include "so/win32/windows.hpp"

#include "casca/win32/console_win32.hpp"
#include "casca/win32/janelas_sobre_o_jogo_win32.hpp"
#include "casca/win32/webview2_win32.hpp"

#include <fmt/format.h>

#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "casca/app_no_edge.hpp"
#include "casca/contexto_da_aplicacao.hpp"
#include "casca/hospedeiros.hpp"
#include "casca/janela.hpp"
#include "casca/moldura_propria.hpp"
#include "casca/nucleo.hpp"
#include "base/textos.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/win32/comum_win32.hpp"
#include "so/win32/janela_de_mensagens_win32.hpp"
#include "so/win32/terminal_win32.hpp"

namespace quelmo::casca {

namespace {

using base::NivelDoLog;
using so::win32::largo;
using namespace win32;

// A Windows process that crashed ends with its exception's status (0xC0000005 and the like); Edge's
// own ends, a hand-over to a copy already running included, have small codes.
bool terminou_em_falha(std::uint32_t codigo) { return codigo >= 0x80000000u; }

// The program's manifest makes it aware of each monitor's DPI: sizes come in real pixels, with the
// monitor's scale beside them.
Resultado<Monitor> monitor_principal() {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  const HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (!GetMonitorInfoW(monitor, &info)) return falha("o Windows não disse qual é o monitor principal");
  UINT dpi_x = 0, dpi_y = 0;
  const double escala = GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y) == S_OK && dpi_x > 0 ? dpi_x / 96.0 : 1.0;
  return Monitor{static_cast<double>(info.rcMonitor.right - info.rcMonitor.left),
                 static_cast<double>(info.rcMonitor.bottom - info.rcMonitor.top), escala};
}

// What shows the console page: Edge's app windows, or the program's own window with WebView2.
class Exibidor {
 public:
  virtual ~Exibidor() = default;
  virtual void definir_endereco(std::string endereco) = 0;
  virtual void definir_nucleo(std::weak_ptr<Nucleo> nucleo) = 0;
  // Logical pixels.
  virtual void definir_tamanho(double largura, double altura) = 0;
  virtual void centralizar() = 0;
  virtual Resultado<Monitor> monitor() = 0;
  // Whether the person sees a window of the console.
  virtual bool aberto() = 0;
  // Brings the console's window forward; without one, opens one when `abrir` says so.
  virtual bool trazer(bool abrir) = 0;
  virtual void esconder() {}
  virtual Resultado<void> recarregar() { return {}; }
  virtual Resultado<std::uint64_t> janela_win32() { return falha("a janela desta plataforma não é uma janela Win32"); }
  virtual Resultado<void> vigiar_falhas() { return {}; }
  // Whether `aberto` is the window's own visibility, which others (a second copy) may change.
  virtual bool visibilidade_da_janela() { return false; }
  // Closes every window of the console; nothing is opened again afterwards.
  virtual void fechar_todos() = 0;
};

// Edge's app windows, each its browser process, started and watched.
class EdgeDoConsole final : public Exibidor {
 public:
  ~EdgeDoConsole() override { fechar_todos(); }

  void definir_endereco(std::string endereco) override {
    std::lock_guard g(trava_);
    endereco_ = std::move(endereco);
  }
  void definir_nucleo(std::weak_ptr<Nucleo> nucleo) override {
    std::lock_guard g(trava_);
    nucleo_ = std::move(nucleo);
  }
  void definir_tamanho(double largura, double altura) override {
    std::lock_guard g(trava_);
    lugar_ = LugarDaJanela{static_cast<int>(std::lround(largura)), static_cast<int>(std::lround(altura)), {}, {}};
  }
  void centralizar() override {
    const auto m = monitor_principal();
    if (!m) return;
    std::lock_guard g(trava_);
    if (!lugar_) return;
    lugar_->x = static_cast<int>(std::lround((m->largura_px / m->escala - lugar_->largura) / 2));
    lugar_->y = static_cast<int>(std::lround((m->altura_px / m->escala - lugar_->altura) / 2));
  }
  Resultado<Monitor> monitor() override { return monitor_principal(); }
  // The hidden window of the program's own takes the end of the session for it.
  Resultado<std::uint64_t> janela_win32() override {
    return falha("a janela do console é a do Microsoft Edge, de outro processo");
  }

  bool aberto() override {
    std::lock_guard g(trava_);
    return !vivos_.empty();
  }

  // On the window thread, so two requests never open two windows.
  bool trazer(bool abrir) override {
    std::vector<std::uint32_t> pids;
    {
      std::lock_guard g(trava_);
      if (fechado_) return false;
      for (const auto& f : vivos_) pids.push_back(f->pid());
    }
    if (auto* j = so::janelas()) {
      for (const auto janela : j->de_topo()) {
        const auto pid = j->pid_da_janela(janela);
        if (std::find(pids.begin(), pids.end(), pid) == pids.end() || !j->visivel(janela)) continue;
        if (j->minimizada(janela)) j->mostrar(janela, so::Janelas::Mostrar::Restaurar);
        (void)j->trazer_para_frente(janela);
        return true;
      }
    }
    if (!abrir) return false;
    std::lock_guard g(trava_);
    return !fechado_ && abrir_um();
  }

  // Asks every window to close as its own button would, and ends what does not go in a few seconds.
  void fechar_todos() override {
    std::vector<std::shared_ptr<so::Filho>> vivos;
    std::vector<std::thread> vigias;
    {
      std::lock_guard g(trava_);
      fechado_ = true;
      vivos = vivos_;
      vigias.swap(vigias_);
    }
    if (auto* j = so::janelas()) {
      for (const auto janela : j->de_topo())
        for (const auto& f : vivos)
          if (j->pid_da_janela(janela) == f->pid())
            PostMessageW(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(janela)), WM_CLOSE, 0, 0);
    }
    for (const auto& f : vivos)
      if (!f->esperar(std::chrono::seconds(5))) f->matar_arvore();
    for (auto& t : vigias) t.join();
  }

 private:
  bool abrir_um() {
    auto caminho = achar_o_edge();
    if (!caminho) {
      // The address has to reach the person: a windowed program shows its log on a console then.
      so::win32::ligar_ao_console(so::win32::PedidoDeConsole::Saida);
      base::anotar_no_log(NivelDoLog::Warn, texto_sem_edge(endereco_));
      return false;
    }
    const std::string perfil = pasta_do_perfil_do_edge();
    (void)so::arquivos().criar_pastas(perfil);
    so::PedidoDeProcesso p;
    p.programa = *caminho;
    p.argumentos = argumentos_do_edge(endereco_, perfil, lugar_);
    auto iniciado = so::processos().iniciar(p);
    if (!iniciado) {
      base::anotar_no_log(NivelDoLog::Warn,
                          fmt::format("console: o Microsoft Edge não abriu ({}); abra {} no seu navegador",
                                      so::sistema().texto_do_erro(iniciado.error()), endereco_));
      return false;
    }
    std::shared_ptr<so::Filho> filho = std::move(*iniciado);
    // Its output is nobody's, but a full pipe would stop it. The readers end with its pipes, once
    // it has ended, and are joined with the watchers.
    vigias_.emplace_back([filho] { while (!filho->ler_saida().empty()) {} });
    vigias_.emplace_back([filho] { while (!filho->ler_erro().empty()) {} });
    vivos_.push_back(filho);
    vigias_.emplace_back([this, filho] { vigiar(filho); });
    base::anotar_no_log(NivelDoLog::Info, fmt::format("console: janela do Microsoft Edge aberta (processo {})", filho->pid()));
    return true;
  }

  void vigiar(const std::shared_ptr<so::Filho>& filho) {
    std::optional<std::uint32_t> codigo;
    while (!(codigo = filho->esperar(std::chrono::hours(1)))) {
    }
    std::shared_ptr<Nucleo> nucleo;
    bool ultimo = false;
    {
      std::lock_guard g(trava_);
      std::erase(vivos_, filho);
      ultimo = vivos_.empty();
      if (fechado_) return;
      nucleo = nucleo_.lock();
    }
    base::anotar_no_log(NivelDoLog::Info, fmt::format("console: o Microsoft Edge terminou (processo {}, código {})",
                                                      filho->pid(), *codigo));
    // A copy that handed its window to a running one ends at once; only the last one's end counts.
    if (!ultimo || !nucleo) return;
    if (terminou_em_falha(*codigo)) {
      FalhaDoWebView f{TipoDeFalhaDoWebView::NavegadorSaiu, 0,
                       fmt::format("o Microsoft Edge terminou com o código {:#x}", *codigo)};
      nucleo->postar([nucleo, f] { nucleo->falha_do_webview(f); });
    } else {
      nucleo->postar([nucleo] { nucleo->pedir_fechamento(JANELA_PRINCIPAL); });
    }
  }

  std::mutex trava_;
  std::string endereco_;
  std::optional<LugarDaJanela> lugar_;
  std::weak_ptr<Nucleo> nucleo_;
  std::vector<std::shared_ptr<so::Filho>> vivos_;
  std::vector<std::thread> vigias_;
  bool fechado_ = false;
};

HICON icone_de(const std::vector<std::uint8_t>& rgba, std::uint32_t largura, std::uint32_t altura) {
  if (largura == 0 || altura == 0 || rgba.size() != static_cast<std::size_t>(largura) * altura * 4) return nullptr;
  BITMAPV5HEADER bi{};
  bi.bV5Size = sizeof bi;
  bi.bV5Width = static_cast<LONG>(largura);
  bi.bV5Height = -static_cast<LONG>(altura);
  bi.bV5Planes = 1;
  bi.bV5BitCount = 32;
  bi.bV5Compression = BI_BITFIELDS;
  bi.bV5RedMask = 0x00FF0000;
  bi.bV5GreenMask = 0x0000FF00;
  bi.bV5BlueMask = 0x000000FF;
  bi.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC dc = GetDC(nullptr);
  HBITMAP cor = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, dc);
  if (!cor) return nullptr;
  auto* p = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    p[i] = rgba[i + 2];
    p[i + 1] = rgba[i + 1];
    p[i + 2] = rgba[i];
    p[i + 3] = rgba[i + 3];
  }
  std::vector<std::uint8_t> zeros(static_cast<std::size_t>((largura + 15) / 16) * 2 * altura);
  HBITMAP mascara = CreateBitmap(static_cast<int>(largura), static_cast<int>(altura), 1, 1, zeros.data());
  ICONINFO ii{TRUE, 0, 0, mascara, cor};
  HICON icone = CreateIconIndirect(&ii);
  DeleteObject(cor);
  DeleteObject(mascara);
  return icone;
}

// The tray icon and its menu, on the window that carries the main window's title: its messages come
// through `tratar`, called first by that window's procedure.
class Bandeja {
 public:
  Bandeja() : taskbar_criada_(RegisterWindowMessageW(L"TaskbarCreated")) {}

  void usar_janela(HWND janela) {
    std::lock_guard g(trava_);
    janela_ = janela;
  }
  void definir_nucleo(std::weak_ptr<Nucleo> nucleo) { entrega_.definir(std::move(nucleo)); }

  Resultado<void> criar_bandeja(const DefinicaoDaBandeja& b) {
    std::lock_guard g(trava_);
    if (!janela_) return falha("o QUELMO não tem a janela que recebe os cliques da bandeja");
    if (menu_) DestroyMenu(menu_);
    menu_ = CreatePopupMenu();
    ids_.clear();
    for (const auto& item : b.menu) {
      AppendMenuW(menu_, MF_STRING, PRIMEIRO_ITEM_DO_MENU + ids_.size(), largo(item.texto).c_str());
      ids_.push_back(item.id);
    }
    menu_no_clique_esquerdo_ = b.menu_no_clique_esquerdo;
    trocar_icone(icone_de(b.figura_rgba, b.largura, b.altura));
    dica_ = largo(b.dica);
    NOTIFYICONDATAW n = dados();
    if (criada_) Shell_NotifyIconW(NIM_DELETE, &n);
    criada_ = Shell_NotifyIconW(NIM_ADD, &n);
    if (!criada_) return falha(fmt::format("o Windows não pôs o ícone na área de notificação (código {})", GetLastError()));
    return {};
  }

  Resultado<void> figura(const std::vector<std::uint8_t>& rgba, std::uint32_t largura, std::uint32_t altura) {
    std::lock_guard g(trava_);
    if (!criada_) return falha("a bandeja ainda não foi criada");
    HICON novo = icone_de(rgba, largura, altura);
    if (!novo) return falha("a figura da bandeja não virou um ícone");
    trocar_icone(novo);
    NOTIFYICONDATAW n = dados();
    if (!Shell_NotifyIconW(NIM_MODIFY, &n)) return falha("o Windows não trocou a figura da bandeja");
    return {};
  }

  Resultado<void> dica(std::string_view texto) {
    std::lock_guard g(trava_);
    if (!criada_) return falha("a bandeja ainda não foi criada");
    dica_ = largo(texto);
    NOTIFYICONDATAW n = dados();
    if (!Shell_NotifyIconW(NIM_MODIFY, &n)) return falha("o Windows não trocou a dica da bandeja");
    return {};
  }

  // Runs `f` with the core on its loop, once there is one.
  template <class F>
  void no_laco(F f) {
    entrega_.entregar(std::move(f));
  }
  // On the window's thread; what it leaves unanswered is the window's own.
  std::optional<LRESULT> tratar(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
      case MENSAGEM_DA_BANDEJA:
        tratar_bandeja(h, LOWORD(l));
        return 0;
      case WM_COMMAND:
        if (HIWORD(w) == 0 && LOWORD(w) >= PRIMEIRO_ITEM_DO_MENU) {
          tratar_comando(LOWORD(w));
          return 0;
        }
        return std::nullopt;
      case WM_DESTROY:
        // The icon goes while the window it names still exists.
        remover_bandeja();
        return std::nullopt;
      default:
        // Explorer started again: its tray knows no icon of ours.
        if (m == taskbar_criada_ && m != 0) {
          std::lock_guard g(trava_);
          if (criada_) {
            NOTIFYICONDATAW n = dados();
            criada_ = Shell_NotifyIconW(NIM_ADD, &n);
          }
          return 0;
        }
        return std::nullopt;
    }
  }

 private:
  // Under the lock.
  NOTIFYICONDATAW dados() {
    NOTIFYICONDATAW n{};
    n.cbSize = sizeof n;
    n.hWnd = janela_;
    n.uID = 1;
    n.uFlags = NIF_MESSAGE | NIF_TIP | (icone_ ? NIF_ICON : 0);
    n.uCallbackMessage = MENSAGEM_DA_BANDEJA;
    n.hIcon = icone_;
    const auto d = dica_.substr(0, std::size(n.szTip) - 1);
    std::copy(d.begin(), d.end(), n.szTip);
    return n;
  }
  void trocar_icone(HICON novo) {
    if (icone_) DestroyIcon(icone_);
    icone_ = novo;
  }
  void remover_bandeja() {
    std::lock_guard g(trava_);
    if (criada_) {
      NOTIFYICONDATAW n = dados();
      Shell_NotifyIconW(NIM_DELETE, &n);
      criada_ = false;
    }
    if (menu_) DestroyMenu(menu_);
    menu_ = nullptr;
    trocar_icone(nullptr);
  }

  void tratar_bandeja(HWND h, UINT evento) {
    std::optional<EventoDaBandeja> e;
    using enum TipoDeEventoDaBandeja;
    switch (evento) {
      case WM_LBUTTONDOWN: e = EventoDaBandeja{Clique, BotaoDoMouse::Esquerdo, EstadoDoBotao::Apertado}; break;
      case WM_LBUTTONUP: e = EventoDaBandeja{Clique, BotaoDoMouse::Esquerdo, EstadoDoBotao::Solto}; break;
      case WM_RBUTTONDOWN: e = EventoDaBandeja{Clique, BotaoDoMouse::Direito, EstadoDoBotao::Apertado}; break;
      case WM_RBUTTONUP: e = EventoDaBandeja{Clique, BotaoDoMouse::Direito, EstadoDoBotao::Solto}; break;
      case WM_MBUTTONDOWN: e = EventoDaBandeja{Clique, BotaoDoMouse::Meio, EstadoDoBotao::Apertado}; break;
      case WM_MBUTTONUP: e = EventoDaBandeja{Clique, BotaoDoMouse::Meio, EstadoDoBotao::Solto}; break;
      case WM_LBUTTONDBLCLK: e = EventoDaBandeja{CliqueDuplo, BotaoDoMouse::Esquerdo, EstadoDoBotao::Solto}; break;
      case WM_RBUTTONDBLCLK: e = EventoDaBandeja{CliqueDuplo, BotaoDoMouse::Direito, EstadoDoBotao::Solto}; break;
      case WM_MOUSEMOVE: e = EventoDaBandeja{Moveu, BotaoDoMouse::Esquerdo, EstadoDoBotao::Solto}; break;
      default: break;
    }
    if (e) no_laco([e = *e](Nucleo& n) { n.clique_na_bandeja(e); });
    bool abrir_menu = false;
    HMENU menu = nullptr;
    {
      std::lock_guard g(trava_);
      menu = menu_;
      abrir_menu = menu && (evento == (menu_no_clique_esquerdo_ ? WM_LBUTTONUP : WM_RBUTTONUP));
    }
    if (!abrir_menu) return;
    POINT p{};
    GetCursorPos(&p);
    // Without the foreground the menu would stay open after a click elsewhere.
    SetForegroundWindow(h);
    TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, p.x, p.y, 0, h, nullptr);
    PostMessageW(h, WM_NULL, 0, 0);
  }

  void tratar_comando(UINT id) {
    std::string escolhido;
    {
      std::lock_guard g(trava_);
      if (id < PRIMEIRO_ITEM_DO_MENU || id - PRIMEIRO_ITEM_DO_MENU >= ids_.size()) return;
      escolhido = ids_[id - PRIMEIRO_ITEM_DO_MENU];
    }
    no_laco([escolhido](Nucleo& n) { n.item_do_menu(escolhido); });
  }

  UINT taskbar_criada_ = 0;
  EntregaAoNucleo<Nucleo> entrega_;
  std::mutex trava_;
  HWND janela_ = nullptr;
  HMENU menu_ = nullptr;
  std::vector<std::string> ids_;
  bool menu_no_clique_esquerdo_ = false;
  HICON icone_ = nullptr;
  std::wstring dica_;
  bool criada_ = false;
};

// The hidden window of the Edge road: the main window's title for a second copy to find, and the tray.
class JanelaOculta {
 public:
  JanelaOculta(EdgeDoConsole& edge, Bandeja& bandeja) : edge_(edge), bandeja_(bandeja) {}
  ~JanelaOculta() { parar(); }

  so::ResultadoDoSo<void> iniciar() {
    so::win32::JanelaDeMensagens::Pedido p;
    p.classe = largo(CLASSE_DA_JANELA_DO_CONSOLE);
    p.titulo = largo(TITULO_DA_JANELA_PRINCIPAL);
    p.tratador = [this](HWND h, UINT m, WPARAM w, LPARAM l) { return tratar(h, m, w, l); };
    auto r = janela_.iniciar(std::move(p));
    if (r) bandeja_.usar_janela(janela_.janela());
    return r;
  }

  void parar() { janela_.parar(); }

 private:
  // On the window's thread.
  std::optional<LRESULT> tratar(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (auto r = bandeja_.tratar(h, m, w, l)) return r;
    switch (m) {
      case WM_WINDOWPOSCHANGING: {
        // A second copy shows this window to bring the console forward: Edge's window comes instead.
        auto* pos = reinterpret_cast<WINDOWPOS*>(l);
        if (pos->flags & SWP_SHOWWINDOW) {
          pos->flags &= ~SWP_SHOWWINDOW;
          bandeja_.no_laco([this](Nucleo&) { (void)edge_.trazer(true); });
        }
        return std::nullopt;
      }
      case WM_WINDOWPOSCHANGED:
        if (reinterpret_cast<const WINDOWPOS*>(l)->flags & SWP_SHOWWINDOW) ShowWindowAsync(h, SW_HIDE);
        return std::nullopt;
      case WM_DESTROY: return 0;
      default: return std::nullopt;
    }
  }

  EdgeDoConsole& edge_;
  Bandeja& bandeja_;
  // Last: its thread is stopped before what its handler uses goes.
  so::win32::JanelaDeMensagens janela_;
};

// The program's own window with WebView2: the window "main", the tray on it.
class VistaDoConsole final : public Exibidor {
 public:
  explicit VistaDoConsole(Bandeja& bandeja) : bandeja_(bandeja) {}
  ~VistaDoConsole() override { fechar_todos(); }

  Resultado<void> abrir(const ContextoDaAplicacao& contexto) {
    win32::EventosDaJanelaComWebView2 e;
    e.falha = [this](std::optional<std::uint32_t> tipo) {
      FalhaDoWebView f{tipo_de_falha_do_webview(tipo.value_or(0)), tipo.value_or(0),
                       tipo ? fmt::format("o WebView2 disse que um processo falhou (tipo {})", *tipo)
                            : std::string("o WebView2 disse que um processo falhou, sem dizer qual")};
      entrega_.entregar([f](Nucleo& n) { n.falha_do_webview(f); });
    };
    e.pedido_de_fechar = [this] { entrega_.entregar([](Nucleo& n) { n.pedir_fechamento(JANELA_PRINCIPAL); }); };
    e.abrir_fora = [this, &contexto](std::string endereco) {
      if (!endereco_permitido(contexto, JANELA_PRINCIPAL, endereco)) {
        base::anotar_no_log(NivelDoLog::Info, fmt::format("abridor: recusado {}", base::escapar_controles(endereco)));
        return;
      }
      entrega_.entregar([endereco](Nucleo& n) { (void)n.abrir_externo(endereco); });
    };
    e.mensagens = [this](HWND h, UINT m, WPARAM w, LPARAM l) { return bandeja_.tratar(h, m, w, l); };
    auto r = vista_.abrir(contexto, QUELMO_OFICIAL, std::move(e));
    if (r) bandeja_.usar_janela(vista_.janela());
    return r;
  }

  void definir_endereco(std::string endereco) override { vista_.navegar(endereco); }
  void definir_nucleo(std::weak_ptr<Nucleo> nucleo) override { entrega_.definir(std::move(nucleo)); }
  void definir_tamanho(double largura, double altura) override { vista_.definir_tamanho(largura, altura); }
  void centralizar() override { vista_.centralizar(); }
  Resultado<Monitor> monitor() override { return vista_.monitor(); }
  bool aberto() override { return vista_.visivel(); }
  bool trazer(bool) override { return vista_.trazer(); }
  void esconder() override { vista_.esconder(); }
  Resultado<void> recarregar() override { return vista_.recarregar(); }
  Resultado<std::uint64_t> janela_win32() override {
    const HWND h = vista_.janela();
    if (!h) return falha("a janela main foi fechada");
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(h));
  }
  Resultado<void> vigiar_falhas() override { return vista_.vigiar_falhas(); }
  bool visibilidade_da_janela() override { return true; }
  void fechar_todos() override { vista_.fechar(); }

 private:
  Bandeja& bandeja_;
  EntregaAoNucleo<Nucleo> entrega_;
  win32::JanelaComWebView2 vista_;
};

// The main window: the core's window in memory (its state, the page's events) with the window the
// person sees behind it.
class JanelaDoConsole final : public Janela {
 public:
  JanelaDoConsole(std::shared_ptr<Janela> dentro, Exibidor& edge) : dentro_(std::move(dentro)), edge_(edge) {}
  std::string rotulo() const override { return dentro_->rotulo(); }
  Resultado<void> mostrar() override {
    auto r = dentro_->mostrar();
    if (r) (void)edge_.trazer(true);
    return r;
  }
  Resultado<void> esconder() override {
    auto r = dentro_->esconder();
    if (r) edge_.esconder();
    return r;
  }
  Resultado<void> desminimizar() override {
    auto r = dentro_->desminimizar();
    if (r) (void)edge_.trazer(false);
    return r;
  }
  Resultado<void> focar() override {
    auto r = dentro_->focar();
    if (r) (void)edge_.trazer(false);
    return r;
  }
  Resultado<bool> visivel() override {
    auto v = dentro_->visivel();
    if (!v) return v;
    if (edge_.visibilidade_da_janela()) return edge_.aberto();
    return *v && edge_.aberto();
  }
  Resultado<void> definir_tamanho(double largura, double altura) override {
    auto r = dentro_->definir_tamanho(largura, altura);
    if (r) edge_.definir_tamanho(largura, altura);
    return r;
  }
  Resultado<void> centralizar() override {
    auto r = dentro_->centralizar();
    if (r) edge_.centralizar();
    return r;
  }
  Resultado<Monitor> monitor_atual() override {
    if (auto r = dentro_->visivel(); !r) return std::unexpected(r.error());
    return edge_.monitor();
  }
  Resultado<void> avaliar_script(std::string_view script) override { return dentro_->avaliar_script(script); }
  Resultado<void> recarregar() override {
    if (auto r = dentro_->recarregar(); !r) return r;
    return edge_.recarregar();
  }
  Resultado<std::uint64_t> janela_win32() override {
    if (auto r = dentro_->visivel(); !r) return std::unexpected(r.error());
    return edge_.janela_win32();
  }
  Resultado<void> vigiar_falhas_da_vista() override { return edge_.vigiar_falhas(); }

 private:
  std::shared_ptr<Janela> dentro_;
  Exibidor& edge_;
};

// The application handle the program sees: the core's, with Windows' own main window, tray and
// windows over a game.
class AplicacaoDoConsole final : public Aplicacao {
 public:
  AplicacaoDoConsole(std::shared_ptr<Nucleo> nucleo, Exibidor& edge, Bandeja& oculta,
                     JanelasSobreOJogo& sobre_o_jogo)
      : nucleo_(std::move(nucleo)), edge_(edge), oculta_(oculta), sobre_o_jogo_(sobre_o_jogo) {}

  std::shared_ptr<Janela> janela(std::string_view rotulo) override {
    if (auto j = sobre_o_jogo_.janela(rotulo)) return j;
    auto dentro = nucleo_->janela(rotulo);
    if (!dentro || rotulo != JANELA_PRINCIPAL) return dentro;
    std::lock_guard g(trava_);
    if (!principal_ || principal_dentro_ != dentro) {
      principal_ = std::make_shared<JanelaDoConsole>(dentro, edge_);
      principal_dentro_ = dentro;
    }
    return principal_;
  }
  void emitir(std::string_view nome, std::string payload_json) override { nucleo_->emitir(nome, std::move(payload_json)); }
  Resultado<void> criar_bandeja(const DefinicaoDaBandeja& b) override {
    (void)nucleo_->criar_bandeja(b);
    return oculta_.criar_bandeja(b);
  }
  Resultado<void> bandeja_figura(const std::vector<std::uint8_t>& rgba, std::uint32_t largura,
                                 std::uint32_t altura) override {
    if (auto r = nucleo_->bandeja_figura(rgba, largura, altura); !r) return r;
    return oculta_.figura(rgba, largura, altura);
  }
  Resultado<void> bandeja_dica(std::string_view dica) override {
    if (auto r = nucleo_->bandeja_dica(dica); !r) return r;
    return oculta_.dica(dica);
  }
  Resultado<void> pedir_saida(std::optional<std::int32_t> codigo) override { return nucleo_->pedir_saida(codigo); }
  [[noreturn]] void sair_direto(std::int32_t codigo) override {
    edge_.fechar_todos();
    nucleo_->sair_direto(codigo);
    std::abort();  // the core's direct exit does not come back
  }
  Resultado<void> reiniciar() override { return nucleo_->reiniciar(); }
  void postar(std::function<void()> f) override { nucleo_->postar(std::move(f)); }
  Resultado<void> abrir_externo(std::string_view endereco) override { return nucleo_->abrir_externo(endereco); }
  Resultado<std::shared_ptr<Janela>> criar_sobreposicao(const DefinicaoDeSobreposicao& d) override {
    // A label the core's windows hold is answered by that window, as a second creation would be.
    if (auto j = nucleo_->janela(d.rotulo)) return j;
    return sobre_o_jogo_.criar(d);
  }

 private:
  std::shared_ptr<Nucleo> nucleo_;
  Exibidor& edge_;
  Bandeja& oculta_;
  JanelasSobreOJogo& sobre_o_jogo_;
  std::mutex trava_;
  std::shared_ptr<Janela> principal_, principal_dentro_;
};

// A console the program opened for itself (there was no Edge) shows only log lines, and closing it
// would end the program uncleanly: once the window is open, that console goes.
void soltar_o_console_proprio() {
  DWORD processos[2];
  if (GetConsoleProcessList(processos, 2) == 1) FreeConsole();
}

class CascaDoConsole final : public Casca {
 public:
  explicit CascaDoConsole(std::vector<std::string> argumentos)
      : argumentos_(std::move(argumentos)), oculta_(edge_, bandeja_), vista_(bandeja_) {}

  int rodar(Manipuladores m) override {
    auto gerado = gerar_contexto_numa_pilha_propria();
    if (!gerado) {
      base::anotar_no_log(NivelDoLog::Error, fmt::format("casca janela: {}", gerado.error()));
      return 101;
    }
    contexto_ = std::move(*gerado);
    // The program's own window when the machine has WebView2's runtime; else Edge's, as before it.
    if (auto r = vista_.abrir(contexto_); r) {
      exibidor_ = &vista_;
      base::anotar_no_log(NivelDoLog::Info, "console: janela do QUELMO com o WebView2");
    } else {
      base::anotar_no_log(NivelDoLog::Warn, r.error());
      exibidor_ = &edge_;
      if (const auto o = oculta_.iniciar(); !o)
        base::anotar_no_log(NivelDoLog::Warn, fmt::format("console: a janela escondida do QUELMO não abriu (código {}): "
                                                          "sem ela não há bandeja, e abrir o QUELMO de novo não traz esta janela",
                                                          o.error()));
    }
    OpcoesDoHttp o;
    o.argumentos = argumentos_;
    o.contexto = contexto_;
    o.ao_abrir = [this](std::uint16_t porta, const std::string& segredo) {
      exibidor_->definir_endereco(fmt::format("http://127.0.0.1:{}/?segredo={}", porta, segredo));
    };
    o.sobre_o_nucleo = [this](const std::shared_ptr<Nucleo>& nucleo, Manipuladores original) {
      exibidor_->definir_nucleo(nucleo);
      bandeja_.definir_nucleo(nucleo);
      app_ = std::make_shared<AplicacaoDoConsole>(nucleo, *exibidor_, bandeja_, sobre_o_jogo_);
      Manipuladores m = original;
      m.configurar = [this, original](Aplicacao&) {
        if (original.configurar) original.configurar(*app_);
        // After setup, which gave the window its first size.
        if (exibidor_->trazer(true)) soltar_o_console_proprio();
      };
      // The core hands its window in memory; the handlers act on the one the person sees (a close
      // refused for a game hides it).
      if (original.evento_da_janela)
        m.evento_da_janela = [this, original](Janela& janela, EventoDaJanela& e) {
          auto vista = janela.rotulo() == JANELA_PRINCIPAL ? app_->janela(JANELA_PRINCIPAL) : nullptr;
          original.evento_da_janela(vista ? *vista : janela, e);
        };
      if (original.despachar)
        m.despachar = [this, original](ChamadaDeComando c) {
          c.aplicacao = app_;
          return original.despachar(std::move(c));
        };
      // Before a restart starts the next copy: its window must not find this one's still there.
      m.evento_de_execucao = [this, original](const EventoDeExecucao& e) {
        if (original.evento_de_execucao) original.evento_de_execucao(e);
        if (e.tipo == TipoDeEventoDeExecucao::Saiu) exibidor_->fechar_todos();
      };
      return m;
    };
    auto http = criar_casca_http(std::move(o));
    const int codigo = http->rodar(std::move(m));
    exibidor_->fechar_todos();
    sobre_o_jogo_.parar();
    oculta_.parar();
    return codigo;
  }

 private:
  std::vector<std::string> argumentos_;
  ContextoDaAplicacao contexto_;
  Bandeja bandeja_;
  EdgeDoConsole edge_;
  JanelaOculta oculta_;
  VistaDoConsole vista_;
  Exibidor* exibidor_ = nullptr;
  JanelasSobreOJogo sobre_o_jogo_;
  // The program keeps a handle to it to the end of the process.
  std::shared_ptr<AplicacaoDoConsole> app_;
};

}  // namespace

Resultado<std::unique_ptr<Casca>> criar_casca_janela(std::vector<std::string> argumentos) {
  return std::unique_ptr<Casca>(std::make_unique<CascaDoConsole>(std::move(argumentos)));
}

}  // namespace quelmo::casca
