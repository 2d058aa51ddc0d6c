// The WebView2 window's Win32 and COM calls. Everything it decides (the frame, the bounds, the page's
// requests, the settings) is casca/moldura_propria.cpp's; this file only carries it out.
#include "so/win32/windows.hpp"

#include "casca/win32/webview2_win32.hpp"

#include <dwmapi.h>
#include <windowsx.h>
#include <oleauto.h>
#include <shellscalingapi.h>
#include <wrl/client.h>

#include "WebView2.h"
// COM's headers define it again; the seam names parameters so.
#undef interface

#include <fmt/format.h>

#include <atomic>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

#include "casca/moldura_propria.hpp"
#include "so/plataforma.hpp"
#include "so/win32/comum_win32.hpp"
#include "so/win32/janela_de_mensagens_win32.hpp"

#ifndef QUELMO_VERSAO_ALVO_DO_WEBVIEW2
#error "QUELMO_VERSAO_ALVO_DO_WEBVIEW2: a versão do navegador que o SDK do WebView2 pede (cmake/windows.cmake)"
#endif

namespace quelmo::casca::win32 {

namespace {

using Microsoft::WRL::ComPtr;
using so::win32::estreito;
using so::win32::largo;

// How long the web view may take to come up before the console goes to Edge instead.
constexpr auto ESPERA_PELA_VISTA = std::chrono::seconds(30);
// Behind the page while it loads: the console's darkest ink, never a white flash.
constexpr COREWEBVIEW2_COLOR FUNDO = {255, 0x0b, 0x0b, 0x0d};
// RGB puts red in the low byte, so this is 0x00151212 as a number. WM_NCPAINT fills the frame
// around the client area with it.
constexpr COLORREF COR_DA_BORDA = RGB(0x12, 0x12, 0x15);

// IUnknown for an object of ours that WebView2 holds by one interface; it starts with one reference.
template <class I, const IID& iid>
class ObjetoCom : public I {
 public:
  // Release deletes through this base, so the destructor must be virtual for a derived object's
  // members, such as Tratador's function, to be destroyed too.
  virtual ~ObjetoCom() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID r, void** p) override {
    if (!p) return E_POINTER;
    if (IsEqualIID(r, IID_IUnknown) || IsEqualIID(r, iid)) {
      *p = static_cast<I*>(this);
      // The pointer handed out carries its own reference, which the caller gives back with
      // Release.
      AddRef();
      return S_OK;
    }
    *p = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because `refs_` no longer exists once the object has
    // deleted itself.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 private:
  // The creator already owns this first reference. A ComPtr must take it with Attach; plain
  // assignment would add a second one and the object would never be freed.
  std::atomic<ULONG> refs_{1};
};

// One handler object for one of WebView2's callback interfaces: IUnknown and Invoke, over a function.
template <class I, const IID& iid, class... A>
class Tratador final : public ObjetoCom<I, iid> {
 public:
  using F = std::function<HRESULT(A...)>;
  // Wraps `f` in a handler whose count is 1, held by the returned ComPtr. WebView2 takes its own
  // reference when the handler is registered, so a temporary passed with Get() may go at the end
  // of the statement.
  static ComPtr<I> criar(F f) {
    ComPtr<I> p;
    p.Attach(new Tratador(std::move(f)));
    return p;
  }
  // A handler made with an empty function still answers S_OK.
  HRESULT STDMETHODCALLTYPE Invoke(A... a) override { return f_ ? f_(a...) : S_OK; }

 private:
  // Private, so that `criar` is the one way to make a handler and the first reference always ends
  // up in a ComPtr.
  explicit Tratador(F f) : f_(std::move(f)) {}
  F f_;
};

using AoCriarAmbiente = Tratador<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                 IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                 ICoreWebView2Environment*>;
using AoCriarControlador = Tratador<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                    IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                    ICoreWebView2Controller*>;
using AoFalhar = Tratador<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
                          ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
using AoReceberMensagem = Tratador<ICoreWebView2WebMessageReceivedEventHandler,
                                   IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                   ICoreWebView2WebMessageReceivedEventArgs*>;
using AoPedirJanela = Tratador<ICoreWebView2NewWindowRequestedEventHandler, IID_ICoreWebView2NewWindowRequestedEventHandler,
                               ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;
using AoComecarNavegacao = Tratador<ICoreWebView2NavigationStartingEventHandler,
                                    IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                    ICoreWebView2NavigationStartingEventArgs*>;

// The environment's options: the browser's own texts in Portuguese, and the runtime this SDK was made for.
class Opcoes final : public ObjetoCom<ICoreWebView2EnvironmentOptions, IID_ICoreWebView2EnvironmentOptions> {
 public:
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* v) override { return copiar(L"", v); }
  // The options are fixed when the object is built, so this setter and the others refuse.
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* v) override { return copiar(L"pt-BR", v); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
  // The value comes from the build, which stops with #error when the macro is not defined.
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* v) override {
    return copiar(QUELMO_VERSAO_ALVO_DO_WEBVIEW2, v);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* v) override {
    if (!v) return E_POINTER;
    *v = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

 private:
  // Gives the caller a copy it owns. It must come from CoTaskMemAlloc because the receiver frees
  // it with CoTaskMemFree. The size counts the terminator: L"pt-BR" is (5 + 1) * 2 = 12 bytes.
  static HRESULT copiar(const wchar_t* texto, LPWSTR* v) {
    if (!v) return E_POINTER;
    const std::size_t n = (wcslen(texto) + 1) * sizeof(wchar_t);
    *v = static_cast<LPWSTR>(CoTaskMemAlloc(n));
    if (!*v) return E_OUTOFMEMORY;
    std::memcpy(*v, texto, n);
    return S_OK;
  }
};

// A text WebView2 handed out, freed with the COM allocator.
std::string texto_de(LPWSTR t) {
  // A null text becomes an empty string. Otherwise the text is converted first and freed after, so
  // `t` must not be used again by the caller.
  if (!t) return {};
  std::string s = estreito(t);
  CoTaskMemFree(t);
  return s;
}

// A failed call's code with what its error information says (collected and released).
std::string erro_da_chamada(std::string_view chamada, HRESULT hr) {
  std::string descricao;
  IErrorInfo* info = nullptr;
  // GetErrorInfo takes the error object away from the thread, so a later failure cannot pick up
  // this one's text. It answers S_FALSE, which is also a success code, when there is none; hence
  // the comparison with S_OK.
  if (GetErrorInfo(0, &info) == S_OK && info) {
    BSTR b = nullptr;
    if (SUCCEEDED(info->GetDescription(&b)) && b) {
      descricao = estreito(b);
      SysFreeString(b);
    }
    info->Release();
  }
  // The cast keeps a negative HRESULT from printing with a minus sign. The width of 10 includes
  // the 0x, so E_POINTER prints as 0x80004003 and a code of 5 as 0x00000005.
  return descricao.empty() ? fmt::format("{} falhou (código {:#010x})", chamada, static_cast<std::uint32_t>(hr))
                           : fmt::format("{} falhou (código {:#010x}): {}", chamada, static_cast<std::uint32_t>(hr),
                                         descricao);
}

// The kind a ProcessFailed event carries; none when it has no arguments or they do not say.
std::optional<std::uint32_t> tipo_da_falha(ICoreWebView2ProcessFailedEventArgs* a) {
  if (!a) return std::nullopt;
  COREWEBVIEW2_PROCESS_FAILED_KIND k{};
  // The message is thrown away, but building it clears the thread's error information, which would
  // otherwise be left for the next failed call.
  if (const HRESULT hr = a->get_ProcessFailedKind(&k); FAILED(hr)) {
    (void)erro_da_chamada("get_ProcessFailedKind", hr);
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(k);
}

// Scale of a monitor relative to 96 DPI: 144 gives 1.5 and 192 gives 2.0. When the DPI cannot be
// read it answers 1.0, so callers never divide or multiply by zero.
double escala_do_monitor(HMONITOR monitor) {
  UINT x = 0, y = 0;
  return GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y) == S_OK && x > 0 ? x / 96.0 : 1.0;
}

so::Retangulo de_rect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Turns a region into the code Windows expects from WM_NCHITTEST. The edge and corner codes make
// Windows itself show the resize cursor and run the resize; HTCLIENT leaves the mouse to the
// content.
LRESULT codigo_de_acerto(RegiaoDaJanela r) {
  switch (r) {
    case RegiaoDaJanela::Esquerda: return HTLEFT;
    case RegiaoDaJanela::Direita: return HTRIGHT;
    case RegiaoDaJanela::Topo: return HTTOP;
    case RegiaoDaJanela::Baixo: return HTBOTTOM;
    case RegiaoDaJanela::TopoEsquerda: return HTTOPLEFT;
    case RegiaoDaJanela::TopoDireita: return HTTOPRIGHT;
    case RegiaoDaJanela::BaixoEsquerda: return HTBOTTOMLEFT;
    case RegiaoDaJanela::BaixoDireita: return HTBOTTOMRIGHT;
    case RegiaoDaJanela::Dentro: return HTCLIENT;
  }
  // Reached only by a value outside the enumeration. Leaving `default` out of the switch lets the
  // compiler point to a region added later without a code.
  return HTCLIENT;
}

using CriarAmbiente = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

}  // namespace

// The window's state and the work done on its thread. `abrir` fills the plain fields before that
// thread starts; afterwards the public methods go through `na_janela` to change them, so no lock
// is needed.
struct JanelaComWebView2::Dentro {
  so::win32::JanelaDeMensagens janela;
  DefinicaoDaJanela definicao;
  // Points at the object given to `abrir`, which is not copied and must live as long as the window
  // handles page requests.
  const ContextoDaAplicacao* contexto = nullptr;
  EventosDaJanelaComWebView2 eventos;
  AjustesDaVista ajustes;
  double largura = 0, altura = 0;  // the inner size last asked for, logical pixels
  std::string origem;              // the page's, once known

  // The window's thread only.
  HMODULE carregador = nullptr;
  // These three are null until `comecar`'s callbacks fill them and null again after WM_DESTROY, so
  // code on the window's thread tests them before use.
  ComPtr<ICoreWebView2Environment> ambiente;
  ComPtr<ICoreWebView2Controller> controlador;
  ComPtr<ICoreWebView2> vista;
  // The address asked for before the view existed. Only the last one is kept.
  std::string endereco_pendente;
  // From the web view's start until the program's own handler is on: the failures it said meanwhile.
  EventRegistrationToken falhas_cedo{};
  bool com_falhas_cedo = false;
  // An entry without a value is a failure whose kind could not be read; it is still passed on.
  std::vector<std::optional<std::uint32_t>> falhas_antes;

  // Runs `f` on the window's thread and waits for it; `se_fechada` when the window is gone.
  template <class T>
  T na_janela(std::function<T()> f, T se_fechada) {
    // Already on the window's thread the function runs directly. Posting it and waiting would
    // block the very thread that has to run it.
    if (janela.na_linha_da_janela()) return f();
    // The posted function holds the promise. If it is discarded without running, the promise is
    // destroyed with it and `get` throws a broken promise, which the catch below turns into
    // `se_fechada`. The wait itself has no time limit.
    auto p = std::make_shared<std::promise<T>>();
    auto futura = p->get_future();
    if (!janela.postar([p, f = std::move(f)] { p->set_value(f()); })) return se_fechada;
    try {
      return futura.get();
    } catch (const std::future_error&) {
      return se_fechada;  // the window went before the function ran
    }
  }

  HWND h() const { return janela.janela(); }

  bool maximizada() const { return IsZoomed(h()); }
  // Asked afresh each time, since the window may have moved to a monitor with another scale.
  double escala() const { return escala_do_monitor(MonitorFromWindow(h(), MONITOR_DEFAULTTONEAREST)); }

  // The part of the nearest monitor the taskbar leaves free, in screen coordinates. If the query
  // fails, `info` stays zeroed and the rectangle is empty.
  so::Retangulo area_de_trabalho() const {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(h(), MONITOR_DEFAULTTONEAREST), &info);
    return de_rect(info.rcWork);
  }

  // Makes the web view fill the client area. Before the controller exists there is nothing to
  // size, so `comecar` calls this again once it does.
  void ajustar_a_vista() {
    if (!controlador) return;
    RECT r{};
    GetClientRect(h(), &r);
    controlador->put_Bounds(r);
  }

  void colocar(double l, double a) {
    const auto r = lugar_centralizado(definicao, escala(), area_de_trabalho(), l, a);
    // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE, so the thin frame is worked out again for
    // the new place.
    SetWindowPos(h(), nullptr, r.esquerda, r.topo, r.direita - r.esquerda, r.baixo - r.topo,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }

  void carregar(const std::string& endereco) {
    // With no view yet the address waits in `endereco_pendente`; the controller's callback takes
    // it from there and calls this method again.
    if (!vista) {
      endereco_pendente = endereco;
      return;
    }
    vista->Navigate(largo(endereco).c_str());
  }

  EstadoDaJanelaPropria estado() const {
    RECT r{};
    GetClientRect(h(), &r);
    const HWND frente = GetForegroundWindow();
    // The window counts as focused when it is the foreground window or an ancestor of it. The size
    // is the client area's, in physical pixels, with the scale beside it for converting.
    return {maximizada(), frente == h() || (frente && IsChild(h(), frente)), r.right - r.left, r.bottom - r.top,
            escala()};
  }

  // Handles a message posted by the page. A question about the window's state is answered first;
  // anything else must pass `pedido_da_pagina`, which gets the context, the expected origin and
  // the sender's address. What it does not recognise is dropped without an answer.
  void pedido_da_pagina_recebido(ICoreWebView2WebMessageReceivedEventArgs* a) {
    LPWSTR fonte = nullptr, json = nullptr;
    if (!a || FAILED(a->get_Source(&fonte))) return;
    const std::string de = texto_de(fonte);
    if (FAILED(a->get_WebMessageAsJson(&json))) return;
    const std::string texto = texto_de(json);
    if (pedido_de_estado(origem, de, texto)) {
      if (vista) vista->PostWebMessageAsJson(largo(resposta_de_estado(estado())).c_str());
      return;
    }
    const auto operacao = pedido_da_pagina(*contexto, origem, de, texto);
    if (!operacao) return;
    switch (*operacao) {
      // ShowWindow sends WM_SIZE to `tratar`, where the page's bounds and the frame are brought up
      // to date.
      case OperacaoDaJanela::Minimizar: ShowWindow(h(), SW_MINIMIZE); break;
      case OperacaoDaJanela::AlternarMaximizar: ShowWindow(h(), maximizada() ? SW_RESTORE : SW_MAXIMIZE); break;
      // Posted, so the WebView2 callback returns first. WM_CLOSE then reaches `tratar`, which asks
      // the program instead of destroying the window.
      case OperacaoDaJanela::Fechar: PostMessageW(h(), WM_CLOSE, 0, 0); break;
      case OperacaoDaJanela::ComecarArrasto: {
        // The press went to the web view, which holds the mouse: let go of it, then move as a title bar would.
        // Posted: a move loop inside WebView2's callback would run it re-entered.
        POINT p{};
        // WM_NCLBUTTONDOWN takes its point in screen coordinates, which is what GetCursorPos
        // gives.
        GetCursorPos(&p);
        ReleaseCapture();
        PostMessageW(h(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(p.x, p.y));
        break;
      }
    }
  }

  // The web view's settings, and the page's ways out of the console closed.
  HRESULT preparar_vista() {
    // Settings are applied as far as the runtime offers them: if an interface is missing, its
    // settings keep WebView2's defaults and the window still opens.
    ComPtr<ICoreWebView2Settings> s;
    if (SUCCEEDED(vista->get_Settings(&s)) && s) {
      s->put_IsScriptEnabled(TRUE);
      s->put_IsWebMessageEnabled(ajustes.mensagens_da_pagina);
      s->put_AreDevToolsEnabled(ajustes.ferramentas_do_desenvolvedor);
      s->put_AreDefaultContextMenusEnabled(ajustes.menu_do_navegador);
      s->put_IsZoomControlEnabled(ajustes.zoom);
      s->put_IsStatusBarEnabled(ajustes.barra_de_status);
      ComPtr<ICoreWebView2Settings3> s3;
      if (SUCCEEDED(s->QueryInterface(IID_ICoreWebView2Settings3, reinterpret_cast<void**>(s3.GetAddressOf()))) && s3) s3->put_AreBrowserAcceleratorKeysEnabled(ajustes.atalhos_do_navegador);
    }
    ComPtr<ICoreWebView2Controller2> c2;
    if (SUCCEEDED(controlador->QueryInterface(IID_ICoreWebView2Controller2, reinterpret_cast<void**>(c2.GetAddressOf()))) &&
        c2) c2->put_DefaultBackgroundColor(FUNDO);
    // One token serves the three registrations below and is overwritten by each, because those
    // handlers stay for the life of the view. The early failure handler has its own, since
    // `vigiar_falhas` removes it.
    EventRegistrationToken t{};
    // A failure before the program's handler is on (the page loads while the program starts) is kept for it.
    com_falhas_cedo = SUCCEEDED(vista->add_ProcessFailed(
        AoFalhar::criar([this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* a) {
          falhas_antes.push_back(tipo_da_falha(a));
          return S_OK;
        }).Get(),
        &falhas_cedo));
    vista->add_WebMessageReceived(AoReceberMensagem::criar([this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* a) {
                                    pedido_da_pagina_recebido(a);
                                    return S_OK;
                                  }).Get(),
                                  &t);
    // A new window would be a browser of its own outside the console: the link goes to the opener.
    vista->add_NewWindowRequested(AoPedirJanela::criar([this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* a) {
                                    if (!a) return S_OK;
                                    // Marked as handled before the address is read, so no browser
                                    // window opens even if get_Uri fails.
                                    a->put_Handled(TRUE);
                                    LPWSTR uri = nullptr;
                                    if (SUCCEEDED(a->get_Uri(&uri)) && eventos.abrir_fora) eventos.abrir_fora(texto_de(uri));
                                    return S_OK;
                                  }).Get(),
                                  &t);
    // The window shows the console's origin and nothing else.
    vista->add_NavigationStarting(AoComecarNavegacao::criar([this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* a) {
                                    LPWSTR uri = nullptr;
                                    if (!a || FAILED(a->get_Uri(&uri))) return S_OK;
                                    const std::string para = texto_de(uri);
                                    // Until `navegar` has set an origin there is nothing to
                                    // compare, and every address passes. `navegar` sets it before
                                    // loading, so the console's own page is let through.
                                    if (origem.empty() || origem_do_endereco(para) == origem) return S_OK;
                                    a->put_Cancel(TRUE);
                                    // The cancelled address is handed to the program, which may
                                    // open it outside the window.
                                    if (eventos.abrir_fora) eventos.abrir_fora(para);
                                    return S_OK;
                                  }).Get(),
                                  &t);
    return S_OK;
  }

  // Handles one window message. A value is the message's result; an empty optional means it was
  // not answered here.
  std::optional<LRESULT> tratar(HWND janela_h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DESTROY) {
      // The web view goes with its window, on this thread.
      if (controlador) controlador->Close();
      // Once these are null, messages that still arrive during destruction find no view and do
      // nothing with it.
      vista.Reset();
      controlador.Reset();
      ambiente.Reset();
    }
    // The program's hook sees each message before the switch below and can replace its handling.
    // It comes after the WM_DESTROY release, so answering that message cannot keep the web view
    // alive.
    if (eventos.mensagens)
      if (auto r = eventos.mensagens(janela_h, m, w, l)) return r;
    switch (m) {
      case WM_NCCALCSIZE: {
        // With a zero `w`, `l` points to a plain RECT and not to NCCALCSIZE_PARAMS, so the cast
        // below would be wrong.
        if (!w) return std::nullopt;
        // The whole window is the client area but a thin frame, which resizes it (none when maximised:
        // the work area is the window).
        auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(l);
        const auto b = medidas_da_borda(escala_do_monitor(MonitorFromWindow(janela_h, MONITOR_DEFAULTTONEAREST)),
                                        IsZoomed(janela_h))
                           .borda;
        // rgrc[0] enters as the window's rectangle and leaves as its client area. With a border of
        // 4, a window from (100, 100) to (500, 400) gets a client area from (104, 104) to (496,
        // 396).
        p->rgrc[0].left += b;
        p->rgrc[0].top += b;
        p->rgrc[0].right -= b;
        p->rgrc[0].bottom -= b;
        return 0;
      }
      case WM_NCHITTEST: {
        RECT r{};
        GetWindowRect(janela_h, &r);
        // The point comes in screen coordinates and is negative on a monitor left of or above the
        // main one; these macros keep the sign, which LOWORD and HIWORD would lose.
        const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        const auto medidas = medidas_da_borda(escala(), IsZoomed(janela_h));
        // The point is made relative to the window's corner: with the window's left at 200, a
        // mouse at x 203 is tested as 3.
        return codigo_de_acerto(regiao_no_ponto(r.right - r.left, r.bottom - r.top, p.x - r.left, p.y - r.top, medidas));
      }
      // Paints the frame alone. The whole window rectangle is filled, but the client area is first
      // cut out of the drawing region so that the page is not painted over.
      case WM_NCPAINT: {
        HDC dc = GetWindowDC(janela_h);
        if (!dc) return 0;
        RECT janela_r{}, cliente{};
        GetWindowRect(janela_h, &janela_r);
        GetClientRect(janela_h, &cliente);
        POINT origem_do_cliente{0, 0};
        ClientToScreen(janela_h, &origem_do_cliente);
        // A window DC starts at the window's corner, while GetClientRect starts at the client
        // area's own. With the window at (100, 100) and the client area at (104, 104), the
        // rectangle moves by 4 each way.
        OffsetRect(&cliente, origem_do_cliente.x - janela_r.left, origem_do_cliente.y - janela_r.top);
        ExcludeClipRect(dc, cliente.left, cliente.top, cliente.right, cliente.bottom);
        RECT tudo{0, 0, janela_r.right - janela_r.left, janela_r.bottom - janela_r.top};
        HBRUSH pincel = CreateSolidBrush(COR_DA_BORDA);
        FillRect(dc, &tudo, pincel);
        DeleteObject(pincel);
        ReleaseDC(janela_h, dc);
        return 0;
      }
      case WM_NCACTIVATE:
        // Nothing of a native frame is drawn for the change of focus.
        return DefWindowProcW(janela_h, m, w, -1);
      // Supplies the smallest size and the maximised place. A window without a caption would
      // otherwise cover the whole monitor, taskbar included, when maximised.
      case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(l);
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        const HMONITOR monitor = MonitorFromWindow(janela_h, MONITOR_DEFAULTTONEAREST);
        if (!GetMonitorInfoW(monitor, &mi)) return std::nullopt;
        const auto lim = limites_da_janela(definicao, escala_do_monitor(monitor), de_rect(mi.rcMonitor), de_rect(mi.rcWork));
        info->ptMinTrackSize = {lim.largura_minima, lim.altura_minima};
        info->ptMaxPosition = {lim.x_maximizada, lim.y_maximizada};
        info->ptMaxSize = {lim.largura_maximizada, lim.altura_maximizada};
        return 0;
      }
      case WM_DPICHANGED: {
        // Windows suggests a rectangle already scaled for the new DPI. Taking it keeps the
        // window's apparent size, and SWP_FRAMECHANGED recomputes the border at the new scale.
        const auto* sugerido = reinterpret_cast<const RECT*>(l);
        SetWindowPos(janela_h, nullptr, sugerido->left, sugerido->top, sugerido->right - sugerido->left,
                     sugerido->bottom - sugerido->top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return 0;
      }
      case WM_SIZE:
        ajustar_a_vista();
        // The border differs between maximised and restored, so the frame must be worked out again
        // after either change. Position and size stay as they are; a minimised window is left
        // alone.
        if (w == SIZE_MAXIMIZED || w == SIZE_RESTORED)
          SetWindowPos(janela_h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return 0;
      case WM_MOVE:
      case WM_MOVING:
        // WebView2 does not see its parent move. Being told lets it place things such as drop-down
        // lists correctly. The message is only observed here, not answered.
        if (controlador) controlador->NotifyParentWindowPositionChanged();
        return std::nullopt;
      case WM_SETFOCUS:
        // Passes the keyboard on to the page; otherwise keys would stay with the host window,
        // which does nothing with them.
        if (controlador) controlador->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        return 0;
      case WM_CLOSE:
        // The program decides (a game in play keeps it): the window closes when it is closed.
        if (eventos.pedido_de_fechar) eventos.pedido_de_fechar();
        // Answering 0 keeps the default handling, which destroys the window, from running.
        return 0;
      default: return std::nullopt;
    }
  }

  // On the window's thread: the loader, the environment, then the controller; `pronto` is told once.
  void comecar(std::shared_ptr<std::promise<Resultado<void>>> pronto) {
    // Several steps below can report an outcome. The first one reaches `abrir`; a second set_value
    // throws, and that is swallowed here.
    auto avisar = [pronto](Resultado<void> r) {
      try {
        pronto->set_value(std::move(r));
      } catch (const std::future_error&) {
      }
    };
    wchar_t programa[MAX_PATH * 4] = {};
    const DWORD n = GetModuleFileNameW(nullptr, programa, static_cast<DWORD>(std::size(programa)));
    const std::wstring caminho = largo(caminho_do_carregador_do_webview2(estreito(std::wstring(programa, n))));
    // By its full path, and what it needs from its own folder or System32 only: no search path.
    carregador = LoadLibraryExW(caminho.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!carregador) {
      avisar(falha(texto_sem_webview2("o WebView2Loader.dll ao lado do programa não abriu",
                                      static_cast<std::uint32_t>(HRESULT_FROM_WIN32(GetLastError())))));
      return;
    }
    // The loader is opened at run time, so its entry point is looked up by name and given the
    // signature declared in `CriarAmbiente`.
    const auto criar = reinterpret_cast<CriarAmbiente>(
        reinterpret_cast<void*>(GetProcAddress(carregador, "CreateCoreWebView2EnvironmentWithOptions")));
    if (!criar) {
      avisar(falha(texto_sem_webview2("o WebView2Loader.dll não tem CreateCoreWebView2EnvironmentWithOptions",
                                      static_cast<std::uint32_t>(HRESULT_FROM_WIN32(GetLastError())))));
      return;
    }
    const std::wstring dados = largo(pasta_de_dados_do_webview2());
    (void)so::arquivos().criar_pastas(pasta_de_dados_do_webview2());
    ComPtr<ICoreWebView2EnvironmentOptions> opcoes;
    opcoes.Attach(new Opcoes());
    // The callbacks are written in reverse order because the environment's captures the
    // controller's. At run time the environment comes first, then the controller, then the view.
    // Both arrive through this thread's message loop, so `comecar` must return without waiting for
    // them.
    auto ao_controlador = AoCriarControlador::criar([this, avisar](HRESULT hr, ICoreWebView2Controller* c) {
      if (FAILED(hr) || !c) {
        // A success code with a null object is reported as E_POINTER, so that the message never
        // shows a failure with code 0.
        avisar(falha(texto_sem_webview2("a vista não foi criada na janela", static_cast<std::uint32_t>(FAILED(hr) ? hr : E_POINTER))));
        return S_OK;
      }
      controlador = c;
      if (const HRESULT v = controlador->get_CoreWebView2(&vista); FAILED(v) || !vista) {
        avisar(falha(texto_sem_webview2("o controlador não deu a vista", static_cast<std::uint32_t>(FAILED(v) ? v : E_POINTER))));
        return S_OK;
      }
      // The settings and handlers must be in place before the waiting address is loaded, or the
      // first page would run without them.
      preparar_vista();
      ajustar_a_vista();
      if (!endereco_pendente.empty()) carregar(std::exchange(endereco_pendente, {}));
      // Reported last, so `abrir` returns success only with a view that is configured and sized.
      avisar({});
      return S_OK;
    });
    auto ao_ambiente = AoCriarAmbiente::criar([this, avisar, ao_controlador](HRESULT hr, ICoreWebView2Environment* a) {
      if (FAILED(hr) || !a) {
        avisar(falha(texto_sem_webview2("o ambiente do WebView2 não foi criado", static_cast<std::uint32_t>(FAILED(hr) ? hr : E_POINTER))));
        return S_OK;
      }
      ambiente = a;
      // The controller's callback runs only if this call is accepted, so a refusal has to be
      // reported here.
      if (const HRESULT c = ambiente->CreateCoreWebView2Controller(h(), ao_controlador.Get()); FAILED(c))
        avisar(falha(texto_sem_webview2("CreateCoreWebView2Controller", static_cast<std::uint32_t>(c))));
      return S_OK;
    });
    // The null first argument selects the WebView2 runtime installed on the machine; `dados` is
    // where the browser keeps its profile. An immediate refusal is reported here because the
    // callback will not come.
    if (const HRESULT hr = criar(nullptr, dados.c_str(), opcoes.Get(), ao_ambiente.Get()); FAILED(hr))
      avisar(falha(texto_sem_webview2("CreateCoreWebView2EnvironmentWithOptions", static_cast<std::uint32_t>(hr))));
  }
};

JanelaComWebView2::JanelaComWebView2() : d_(std::make_unique<Dentro>()) {}
// The window's message handler and callbacks hold raw pointers to `Dentro`, so the window is
// stopped before `d_` is destroyed.
JanelaComWebView2::~JanelaComWebView2() { fechar(); }

// Starts the window's thread, then waits on the caller's thread until the view is ready, has
// failed or the time runs out. After any failure from that wait the window is closed, so the
// caller can turn to Edge.
Resultado<void> JanelaComWebView2::abrir(const ContextoDaAplicacao& contexto, bool oficial, EventosDaJanelaComWebView2 eventos) {
  const auto* def = janela_do_contexto(contexto, JANELA_PRINCIPAL);
  if (!def) return falha("o contexto da aplicação não tem a janela main");
  // The window's definition is copied, while the context on the next line is kept by address.
  d_->definicao = *def;
  d_->contexto = &contexto;
  d_->eventos = std::move(eventos);
  d_->ajustes = ajustes_da_vista(*def, oficial);
  d_->largura = def->largura;
  d_->altura = def->altura;

  so::win32::JanelaDeMensagens::Pedido p;
  p.classe = largo(CLASSE_DA_JANELA_PRINCIPAL);
  p.titulo = largo(def->titulo);
  // WS_POPUP gives a window without a title bar. WS_THICKFRAME keeps it resizable by its edges,
  // and the box styles follow what the definition allows.
  p.estilo = WS_POPUP | WS_THICKFRAME | WS_SYSMENU | WS_CLIPCHILDREN | (def->minimizavel ? WS_MINIMIZEBOX : 0) |
             (def->maximizavel ? WS_MAXIMIZEBOX : 0);
  p.estilo_estendido = WS_EX_APPWINDOW;
  p.com_icone = true;
  p.com_apartamento = true;
  p.tratador = [d = d_.get()](HWND h, UINT m, WPARAM w, LPARAM l) { return d->tratar(h, m, w, l); };
  // The error is a Win32 code, turned into an HRESULT for the message: 5 becomes 0x80070005.
  if (auto r = d_->janela.iniciar(std::move(p)); !r)
    return falha(texto_sem_webview2("a janela principal não foi criada", static_cast<std::uint32_t>(HRESULT_FROM_WIN32(r.error()))));
  // Shared with the callbacks, which may still answer after this method has stopped waiting.
  auto pronto = std::make_shared<std::promise<Resultado<void>>>();
  auto futura = pronto->get_future();
  const bool postado = d_->janela.postar([d = d_.get(), pronto] {
    // No native frame drawn by the compositor: the window's frame is its own.
    const DWMNCRENDERINGPOLICY politica = DWMNCRP_DISABLED;
    DwmSetWindowAttribute(d->h(), DWMWA_NCRENDERING_POLICY, &politica, sizeof politica);
    d->colocar(d->largura, d->altura);
    d->comecar(pronto);
  });
  // This text stands when the function could not be posted or when the promise was dropped
  // unanswered; the other outcomes replace it.
  Resultado<void> r = falha(std::string("a janela principal fechou antes da vista"));
  if (postado) {
    if (futura.wait_for(ESPERA_PELA_VISTA) == std::future_status::ready) {
      try {
        r = futura.get();
      } catch (const std::future_error&) {
      }
    } else {
      r = falha(fmt::format("console: sem WebView2 (a vista não ficou pronta em {} s); a janela abre no Microsoft Edge",
                            ESPERA_PELA_VISTA.count()));
    }
  }
  if (!r) fechar();
  return r;
}

void JanelaComWebView2::navegar(const std::string& endereco) {
  d_->na_janela<bool>([this, endereco] {
    // Set before loading, because the navigation handler compares the new address with it. Both
    // lines run on the window's thread, so no event falls between them.
    d_->origem = origem_do_endereco(endereco);
    d_->carregar(endereco);
    return true;
  }, false);
}

// Shows the window and asks for the foreground. False means only that the window is gone; Windows
// may refuse the foreground without it being reported here.
bool JanelaComWebView2::trazer() {
  return d_->na_janela<bool>([this] {
    const HWND h = d_->h();
    // SW_SHOW would leave a minimised window minimised, so that case needs SW_RESTORE.
    if (IsIconic(h))
      ShowWindow(h, SW_RESTORE);
    else
      ShowWindow(h, SW_SHOW);
    SetForegroundWindow(h);
    return true;
  }, false);
}

void JanelaComWebView2::esconder() {
  d_->na_janela<bool>([this] { return ShowWindow(d_->h(), SW_HIDE) != 0; }, false);
}

// Asked directly from the caller's thread, without waiting for the window's. A minimised window
// still counts as visible.
bool JanelaComWebView2::visivel() {
  const HWND h = d_->h();
  return h && IsWindowVisible(h);
}

void JanelaComWebView2::definir_tamanho(double largura, double altura) {
  d_->na_janela<bool>([this, largura, altura] {
    // Remembered so that a later `centralizar` uses this size.
    d_->largura = largura;
    d_->altura = altura;
    RECT r{};
    GetWindowRect(d_->h(), &r);
    // Only the width and height of this placement are used: SWP_NOMOVE keeps the window's top left
    // corner where it is.
    const auto novo = lugar_centralizado(d_->definicao, d_->escala(), d_->area_de_trabalho(), largura, altura);
    SetWindowPos(d_->h(), nullptr, 0, 0, novo.direita - novo.esquerda, novo.baixo - novo.topo,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
  }, false);
}

// Goes back to the size last asked for by the program, not to one the user has dragged the window
// to.
void JanelaComWebView2::centralizar() {
  d_->na_janela<bool>([this] {
    d_->colocar(d_->largura, d_->altura);
    return true;
  }, false);
}

Resultado<Monitor> JanelaComWebView2::monitor() {
  return d_->na_janela<Resultado<Monitor>>([this]() -> Resultado<Monitor> {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const HMONITOR m = MonitorFromWindow(d_->h(), MONITOR_DEFAULTTONEAREST);
    if (!GetMonitorInfoW(m, &info)) return falha("o Windows não disse em que monitor a janela está");
    // The whole monitor in physical pixels, taskbar included, together with its scale.
    return Monitor{static_cast<double>(info.rcMonitor.right - info.rcMonitor.left),
                   static_cast<double>(info.rcMonitor.bottom - info.rcMonitor.top), escala_do_monitor(m)};
  }, falha(std::string("a janela main foi fechada")));
}

Resultado<void> JanelaComWebView2::recarregar() {
  return d_->na_janela<Resultado<void>>([this]() -> Resultado<void> {
    if (!d_->vista) return falha("a janela main não tem vista");
    if (const HRESULT hr = d_->vista->Reload(); FAILED(hr)) return falha(erro_da_chamada("Reload", hr));
    return {};
  }, falha(std::string("a janela main foi fechada")));
}

// Moves failure reporting from the early handler to the program's. The new handler goes on first;
// if that fails, the early one stays and goes on collecting.
Resultado<void> JanelaComWebView2::vigiar_falhas() {
  return d_->na_janela<Resultado<void>>([this]() -> Resultado<void> {
    if (!d_->controlador) return falha("a janela main não tem o controlador do WebView2");
    ComPtr<ICoreWebView2Controller> controlador = d_->controlador;
    ComPtr<ICoreWebView2> vista;
    if (const HRESULT hr = controlador->get_CoreWebView2(&vista); FAILED(hr)) return falha(erro_da_chamada("get_CoreWebView2", hr));
    if (!vista) return falha("o controlador não deu a vista do WebView2");
    // Holds the address of `eventos`, not a copy, so it sees the callbacks as they are when the
    // failure happens.
    auto tratador = AoFalhar::criar([eventos = &d_->eventos](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* a) {
      if (eventos->falha) eventos->falha(tipo_da_falha(a));
      return S_OK;
    });
    EventRegistrationToken t{};
    if (const HRESULT hr = vista->add_ProcessFailed(tratador.Get(), &t); FAILED(hr))
      return falha(erro_da_chamada("add_ProcessFailed", hr));
    // On this thread, between two events: none is lost and none is told twice.
    if (d_->com_falhas_cedo && d_->vista) d_->vista->remove_ProcessFailed(d_->falhas_cedo);
    d_->com_falhas_cedo = false;
    // The kept failures are told now, oldest first, and the list is emptied in the same step.
    for (const auto tipo : std::exchange(d_->falhas_antes, {}))
      if (d_->eventos.falha) d_->eventos.falha(tipo);
    return {};
  }, falha(std::string("a janela main foi fechada")));
}

HWND JanelaComWebView2::janela() const { return d_->h(); }

// Runs after a failed `abrir` and again from the destructor. The callbacks are emptied only after
// `parar`, because the window's thread reads them while it handles messages.
void JanelaComWebView2::fechar() {
  if (!d_) return;
  d_->janela.parar();
  d_->eventos = {};
}

}  // namespace quelmo::casca::win32
