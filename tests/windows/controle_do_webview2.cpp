// Drives the stand-in WebView2Loader.dll (substituto_do_webview2.cpp) and the window it serves, from
// another process, as the runtime and a person would:
//   --enviar <comando...>      the stand-in's command (its words joined by spaces), run now; prints its answer
//   --enfileirar <comando...>  the same, queued on the window thread (the answer comes before it runs)
//   --estado                   the window of the web view, in one line:
//                                janela <hex> visivel <0|1> minimizada <0|1> maximizada <0|1>
//                                x <x> y <y> largura <w> altura <h> cliente <cw>x<ch> frente <0|1>
//                                estilo <hex> titulo <title>
//   --tamanho <w> <h>          that window's outer size set, as the end of a drag on its edge sets it
//   --achar <título>           prints the top-level window of that title (hex, 0 when there is none)
//   --fim-da-sessao <0|1>      WM_QUERYENDSESSION, then WM_ENDSESSION with that wParam, to that window,
//                              as Windows sends them at a sign-out
//   --arrastar <dx> <dy> <json> the left button pressed over the window's top edge, the page's
//                              message (the JSON) queued, and once the window has the mouse, the
//                              mouse moved by (dx, dy) and let go; prints the window's place after
//   --postar <msg> <wparam> <lparam> that message posted to that window (the tray's, a menu item's)
//   --processo <nome>          exit code 0 while a process of that name runs, 1 when none does
//   --encerrar <nome>          ends every process of that name (what a failed test leaves behind)
//   --hospedar <dll> <dados>   a host of the stand-in's own (the stand-in's self-test): loads the DLL
//                              by its full path, opens a window and drives the environment, the
//                              controller and the web view; what its handlers receive goes to its
//                              standard output. Ends when the page's message is the string "sair".
// Exit code 0, 2 when the stand-in or the window is not there, 3 when an answer never came.
#include <windows.h>
#include <objbase.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>

#include "WebView2.h"

namespace {

constexpr wchar_t CLASSE_DO_CONTROLE[] = L"QuelmoSubstitutoDoWebView2";

HWND controle() { return FindWindowExW(HWND_MESSAGE, nullptr, CLASSE_DO_CONTROLE, nullptr); }

bool enviar(const std::wstring& linha, ULONG_PTR modo, LRESULT& resposta) {
  HWND c = controle();
  if (!c) return false;
  COPYDATASTRUCT d{modo, static_cast<DWORD>(linha.size() * sizeof(wchar_t)), const_cast<wchar_t*>(linha.data())};
  DWORD_PTR r = 0;
  if (!SendMessageTimeoutW(c, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&d), SMTO_NORMAL, 60000, &r)) return false;
  resposta = static_cast<LRESULT>(r);
  return true;
}

HWND janela() {
  LRESULT r = 0;
  if (!enviar(L"janela", 1, r)) return nullptr;
  return reinterpret_cast<HWND>(r);
}

std::string utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring juntar(int argc, wchar_t** argv, int de) {
  std::wstring s;
  for (int i = de; i < argc; ++i) s += (i > de ? L" " : L"") + std::wstring(argv[i]);
  return s;
}

int estado(HWND h) {
  if (!h || !IsWindow(h)) return 2;
  RECT r{}, c{};
  GetWindowRect(h, &r);
  GetClientRect(h, &c);
  wchar_t titulo[256] = L"";
  GetWindowTextW(h, titulo, 256);
  std::printf("janela %llx visivel %d minimizada %d maximizada %d x %ld y %ld largura %ld altura %ld cliente %ldx%ld "
              "frente %d estilo %lx titulo %s\n",
              static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(h)), IsWindowVisible(h) ? 1 : 0,
              IsIconic(h) ? 1 : 0, IsZoomed(h) ? 1 : 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
              c.right - c.left, c.bottom - c.top, GetForegroundWindow() == h ? 1 : 0,
              static_cast<unsigned long>(GetWindowLongPtrW(h, GWL_STYLE)), utf8(titulo).c_str());
  return 0;
}

void botao_esquerdo(bool abaixo) {
  INPUT i{};
  i.type = INPUT_MOUSE;
  i.mi.dwFlags = abaixo ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &i, sizeof i);
}
void mover_para(int x, int y) {
  INPUT i{};
  i.type = INPUT_MOUSE;
  i.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  i.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  i.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &i, sizeof i);
}
// Whether the window's thread holds the mouse for that window (a move loop, or a capture of its own).
bool com_o_mouse(HWND h) {
  GUITHREADINFO g{};
  g.cbSize = sizeof g;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(h, nullptr), &g)) return false;
  return (g.flags & GUI_INMOVESIZE) != 0 || g.hwndCapture == h;
}
// What is waited for is a state; the deadline only ends a wait that would never end.
template <class F>
bool ate(F f) {
  for (int i = 0; i < 2400; ++i) {
    if (f()) return true;
    Sleep(25);
  }
  return false;
}

int arrastar(HWND h, int dx, int dy, const std::wstring& json) {
  if (!h || !IsWindow(h)) return 2;
  RECT r{};
  GetWindowRect(h, &r);
  const int x = r.left + (r.right - r.left) / 2, y = r.top + 12;
  mover_para(x, y);
  botao_esquerdo(true);
  LRESULT nada = 0;
  if (!enviar(L"mensagem " + json, 2, nada)) {
    botao_esquerdo(false);
    return 2;
  }
  const bool pegou = ate([&] { return com_o_mouse(h); });
  if (pegou) mover_para(x + dx, y + dy);
  botao_esquerdo(false);
  if (!pegou || !ate([&] { return !com_o_mouse(h); })) return 3;
  GetWindowRect(h, &r);
  std::printf("x %ld y %ld\n", r.left, r.top);
  return 0;
}

// ---- The self-test's host ----

// One class per handler interface: Invoke's two arguments differ from one to the next.
#define MANIPULADOR(Nome, A, B)                                     \
  template <class F>                                                \
  class Nome final : public I##Nome {                               \
   public:                                                          \
    explicit Nome(F f) : f_(std::move(f)) {}                        \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** p) override { \
      *p = nullptr;                                                 \
      return E_NOINTERFACE;                                         \
    }                                                               \
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }   \
    ULONG STDMETHODCALLTYPE Release() override {                    \
      const ULONG r = --refs_;                                      \
      if (r == 0) delete this;                                      \
      return r;                                                     \
    }                                                               \
    HRESULT STDMETHODCALLTYPE Invoke(A a, B b) override { return f_(a, b); } \
                                                                    \
   private:                                                         \
    F f_;                                                           \
    ULONG refs_ = 1;                                                \
  };
MANIPULADOR(CoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*)
MANIPULADOR(CoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*)
MANIPULADOR(CoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*)
MANIPULADOR(CoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*)
MANIPULADOR(CoreWebView2NavigationCompletedEventHandler, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*)
MANIPULADOR(CoreWebView2NavigationStartingEventHandler, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*)
#undef MANIPULADOR
template <template <class> class M, class F>
M<F>* manipulador(F f) {
  return new M<F>(std::move(f));
}

// The host's options: what a host sets, answered to the runtime's reads.
class Opcoes final : public ICoreWebView2EnvironmentOptions, public ICoreWebView2EnvironmentOptions2 {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** p) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ICoreWebView2EnvironmentOptions))
      *p = static_cast<ICoreWebView2EnvironmentOptions*>(this);
    else if (IsEqualIID(iid, IID_ICoreWebView2EnvironmentOptions2))
      *p = static_cast<ICoreWebView2EnvironmentOptions2*>(this);
    else {
      *p = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  static HRESULT dar(LPWSTR* v, const wchar_t* s) {
    const std::size_t n = std::wcslen(s) + 1;
    *v = static_cast<LPWSTR>(CoTaskMemAlloc(n * sizeof(wchar_t)));
    std::wmemcpy(*v, s, n);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* v) override { return dar(v, L"--disable-features=Teste"); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* v) override { return dar(v, L"pt-BR"); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* v) override { return dar(v, L"131.0.2903.40"); }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* v) override {
    *v = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* v) override {
    *v = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL) override { return E_NOTIMPL; }

 private:
  ULONG refs_ = 1;
};

std::wstring tirar(LPWSTR s) {
  std::wstring r = s ? s : L"(nula)";
  CoTaskMemFree(s);
  return r;
}
void dizer(const std::wstring& linha) {
  std::printf("%s\n", utf8(linha).c_str());
  std::fflush(stdout);
}
std::wstring hr(HRESULT r) {
  wchar_t b[16];
  std::swprintf(b, 16, L"%08lx", static_cast<unsigned long>(r));
  return b;
}

ICoreWebView2Controller* controlador = nullptr;
ICoreWebView2* webview = nullptr;
const wchar_t* const ENDERECO = L"http://127.0.0.1:1/?segredo=abc";

LRESULT CALLBACK procedimento(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SIZE && controlador) {
    RECT c{};
    GetClientRect(h, &c);
    controlador->put_Bounds(c);
    return 0;
  }
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

void preparar_webview(HWND h) {
  controlador->get_CoreWebView2(&webview);
  RECT c{};
  GetClientRect(h, &c);
  controlador->put_Bounds(c);
  ICoreWebView2Settings* s = nullptr;
  webview->get_Settings(&s);
  s->put_AreDevToolsEnabled(FALSE);
  s->put_AreDefaultContextMenusEnabled(FALSE);
  ICoreWebView2Settings3* s3 = nullptr;
  if (SUCCEEDED(s->QueryInterface(IID_ICoreWebView2Settings3, reinterpret_cast<void**>(&s3)))) {
    s3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    s3->Release();
  }
  s->Release();
  // An interface the stand-in does not model, and a method it does not.
  ICoreWebView2_3* v3 = nullptr;
  dizer(L"ICoreWebView2_3 " + hr(webview->QueryInterface(IID_ICoreWebView2_3, reinterpret_cast<void**>(&v3))));
  dizer(L"CapturePreview " + hr(webview->CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_PNG, nullptr, nullptr)));
  // Off the window thread, as WebView2 refuses it.
  HRESULT fora = S_OK;
  std::thread([&] { fora = webview->Reload(); }).join();
  dizer(L"Reload fora do fio " + hr(fora));

  EventRegistrationToken t{};
  webview->add_ProcessFailed(manipulador<CoreWebView2ProcessFailedEventHandler>(
                                 [](ICoreWebView2* v, ICoreWebView2ProcessFailedEventArgs* a) {
                                   COREWEBVIEW2_PROCESS_FAILED_KIND k = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
                                   const bool com = a != nullptr;
                                   if (a) a->get_ProcessFailedKind(&k);
                                   dizer(L"falha " + (com ? std::to_wstring(static_cast<int>(k)) : std::wstring(L"sem argumentos")) +
                                         L" de " + (v == webview ? L"webview" : L"outro"));
                                   if (com && k == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) v->Reload();
                                   // A handler that releases what it was lent, on purpose.
                                   if (com && k == 77) a->Release();
                                   return S_OK;
                                 }),
                             &t);
  webview->add_WebMessageReceived(
      manipulador<CoreWebView2WebMessageReceivedEventHandler>([h](ICoreWebView2* v, ICoreWebView2WebMessageReceivedEventArgs* a) {
        LPWSTR json = nullptr, texto = nullptr, origem = nullptr;
        a->get_WebMessageAsJson(&json);
        const HRESULT rt = a->TryGetWebMessageAsString(&texto);
        a->get_Source(&origem);
        const std::wstring t = SUCCEEDED(rt) ? tirar(texto) : L"(" + hr(rt) + L")";
        dizer(L"mensagem " + tirar(json) + L" texto " + t + L" de " + tirar(origem));
        v->PostWebMessageAsJson(L"{\"ok\":null}");
        if (t == L"sair") {
          webview->Release();
          webview = nullptr;
          controlador->Close();
          controlador->Release();
          controlador = nullptr;
          DestroyWindow(h);
        }
        return S_OK;
      }),
      &t);
  webview->add_NavigationCompleted(
      manipulador<CoreWebView2NavigationCompletedEventHandler>([](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* a) {
        BOOL ok = FALSE;
        COREWEBVIEW2_WEB_ERROR_STATUS e{};
        a->get_IsSuccess(&ok);
        a->get_WebErrorStatus(&e);
        dizer(L"navegou " + std::to_wstring(ok) + L" " + std::to_wstring(static_cast<int>(e)));
        return S_OK;
      }),
      &t);
  EventRegistrationToken inicio{};
  webview->add_NavigationStarting(
      manipulador<CoreWebView2NavigationStartingEventHandler>([](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* a) {
        LPWSTR u = nullptr;
        a->get_Uri(&u);
        const std::wstring uri = tirar(u);
        if (uri.rfind(L"http://127.0.0.1:1/", 0) != 0) a->put_Cancel(TRUE);
        return S_OK;
      }),
      &inicio);
  // Registered and removed, and a token that was never given.
  EventRegistrationToken outro{};
  webview->add_NavigationCompleted(manipulador<CoreWebView2NavigationCompletedEventHandler>(
                                       [](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) { return S_OK; }),
                                   &outro);
  webview->remove_NavigationCompleted(outro);
  webview->remove_NavigationCompleted(EventRegistrationToken{9999});
  webview->Navigate(ENDERECO);
  dizer(L"pronto");
}

int hospedar(const wchar_t* dll, const wchar_t* dados) {
  HMODULE m = LoadLibraryExW(dll, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!m) return 2;
  using Criar = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
  using Versao = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);
  using Comparar = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, int*);
  auto criar = reinterpret_cast<Criar>(reinterpret_cast<void*>(GetProcAddress(m, "CreateCoreWebView2EnvironmentWithOptions")));
  auto versao = reinterpret_cast<Versao>(reinterpret_cast<void*>(GetProcAddress(m, "GetAvailableCoreWebView2BrowserVersionString")));
  auto comparar = reinterpret_cast<Comparar>(reinterpret_cast<void*>(GetProcAddress(m, "CompareBrowserVersions")));
  if (!criar || !versao || !comparar) return 2;

  LPWSTR v = nullptr;
  const HRESULT rv = versao(nullptr, &v);
  dizer(L"versão " + hr(rv) + L" " + tirar(v));
  const wchar_t* pares[][2] = {{L"100.0.1.2", L"100.0.1.10"}, {L"131.0.2903.112", L"131.0.2903.112"}, {L"99.1", L"100.0"}, {L"2.0.0.0", L"1.9.9.9"}};
  for (auto& p : pares) {
    int r = 99;
    comparar(p[0], p[1], &r);
    dizer(L"comparar " + std::wstring(p[0]) + L" " + p[1] + L" " + std::to_wstring(r));
  }

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedimento;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QuelmoHospedeiroDoTeste";
  RegisterClassExW(&wc);
  HWND h = CreateWindowExW(0, wc.lpszClassName, L"Hospedeiro do teste", WS_OVERLAPPEDWINDOW, 20, 20, 640, 480, nullptr,
                           nullptr, wc.hInstance, nullptr);
  ShowWindow(h, SW_SHOWNORMAL);
  Opcoes opcoes;
  const HRESULT r = criar(nullptr, dados, &opcoes,
                          manipulador<CoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                              [h](HRESULT r, ICoreWebView2Environment* e) {
                                dizer(L"ambiente " + hr(r));
                                return e->CreateCoreWebView2Controller(
                                    h, manipulador<CoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                                           [h](HRESULT r, ICoreWebView2Controller* c) {
                                             dizer(L"controlador " + hr(r));
                                             controlador = c;
                                             c->AddRef();
                                             preparar_webview(h);
                                             return S_OK;
                                           }));
                              }));
  dizer(L"criar " + hr(r));
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  dizer(L"fim");
  CoUninitialize();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring modo = argc >= 2 ? argv[1] : L"";
  if (modo == L"--hospedar" && argc >= 4) return hospedar(argv[2], argv[3]);
  if ((modo == L"--enviar" || modo == L"--enfileirar") && argc >= 3) {
    LRESULT r = 0;
    if (!enviar(juntar(argc, argv, 2), modo == L"--enviar" ? 1 : 2, r)) return 2;
    std::printf("%lld\n", static_cast<long long>(r));
    return 0;
  }
  if ((modo == L"--processo" || modo == L"--encerrar") && argc >= 3) {
    bool algum = false;
    HANDLE f = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W p{};
    p.dwSize = sizeof p;
    for (BOOL ok = Process32FirstW(f, &p); ok; ok = Process32NextW(f, &p)) {
      if (_wcsicmp(p.szExeFile, argv[2]) != 0) continue;
      algum = true;
      if (modo == L"--encerrar") {
        HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, p.th32ProcessID);
        if (h) TerminateProcess(h, 1), CloseHandle(h);
      }
    }
    CloseHandle(f);
    return modo == L"--encerrar" || algum ? 0 : 1;
  }
  if (modo == L"--achar" && argc >= 3) {
    std::printf("%llx\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(FindWindowW(nullptr, argv[2]))));
    return 0;
  }
  HWND h = janela();
  if (modo == L"--estado") return estado(h);
  if (!h || !IsWindow(h)) return 2;
  if (modo == L"--tamanho" && argc >= 4)
    return SetWindowPos(h, nullptr, 0, 0, _wtoi(argv[2]), _wtoi(argv[3]), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) ? 0 : 2;
  if (modo == L"--fim-da-sessao" && argc >= 3) {
    DWORD_PTR r = 0;
    return SendMessageTimeoutW(h, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &r) &&
                   SendMessageTimeoutW(h, WM_ENDSESSION, static_cast<WPARAM>(_wtoi(argv[2])), ENDSESSION_LOGOFF,
                                       SMTO_NORMAL, 60000, &r)
               ? 0
               : 3;
  }
  if (modo == L"--postar" && argc >= 5)
    return PostMessageW(h, static_cast<UINT>(_wtoi(argv[2])), static_cast<WPARAM>(_wtoi64(argv[3])),
                        static_cast<LPARAM>(_wtoi64(argv[4])))
               ? 0
               : 2;
  if (modo == L"--arrastar" && argc >= 5) return arrastar(h, _wtoi(argv[2]), _wtoi(argv[3]), juntar(argc, argv, 4));
  return 1;
}
