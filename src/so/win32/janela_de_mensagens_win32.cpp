#include "so/win32/janela_de_mensagens_win32.hpp"

#include <memory>

namespace quelmo::so::win32 {

ResultadoDoSo<void> JanelaDeMensagens::iniciar(Pedido pedido) {
  if (thread_.joinable()) return erro(ERRO_JA_EXISTE);
  pedido_ = std::move(pedido);
  std::promise<ResultadoDoSo<HWND>> pronta;
  auto futura = pronta.get_future();
  thread_ = std::thread([this, &pronta] { laco(pronta); });
  const auto criada = futura.get();
  if (criada) {
    janela_ = *criada;
    return {};
  }
  thread_.join();
  return std::unexpected(criada.error());
}

UINT JanelaDeMensagens::mensagem_para_executar() {
  static const UINT m = RegisterWindowMessageW(L"QuelmoExecutarNaJanela");
  return m;
}

namespace {
// A posted function, owned by its message until it runs.
constexpr UINT MENSAGEM_POSTADA = JanelaDeMensagens::MENSAGEM_PARA_PARAR - 1;
}  // namespace

bool JanelaDeMensagens::postar(std::function<void()> f) {
  if (!janela_) return false;
  auto* p = new std::function<void()>(std::move(f));
  if (PostMessageW(janela_, MENSAGEM_POSTADA, 0, reinterpret_cast<LPARAM>(p))) return true;
  delete p;
  return false;
}

void JanelaDeMensagens::parar() {
  if (!thread_.joinable()) return;
  PostMessageW(janela_, MENSAGEM_PARA_PARAR, 0, 0);
  thread_.join();
  janela_ = nullptr;
}

LRESULT CALLBACK JanelaDeMensagens::procedimento(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCCREATE)
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(l)->lpCreateParams));
  // Messages before WM_NCCREATE find no instance yet.
  auto* j = reinterpret_cast<JanelaDeMensagens*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (!j) return DefWindowProcW(h, m, w, l);
  if (m == MENSAGEM_PARA_PARAR) {
    DestroyWindow(h);
    return 0;
  }
  if (m == MENSAGEM_POSTADA) {
    std::unique_ptr<std::function<void()>> f(reinterpret_cast<std::function<void()>*>(l));
    if (*f) (*f)();
    return 0;
  }
  if (m == mensagem_para_executar() && m != 0) {
    if (auto* f = reinterpret_cast<std::function<void()>*>(l); f && *f) (*f)();
    return 1;
  }
  const auto resposta = j->pedido_.tratador ? j->pedido_.tratador(h, m, w, l) : std::nullopt;
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return resposta ? *resposta : DefWindowProcW(h, m, w, l);
}

void JanelaDeMensagens::laco(std::promise<ResultadoDoSo<HWND>>& pronta) {
  const bool com = pedido_.com_apartamento && SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  struct FimDoCom {
    bool com;
    ~FimDoCom() {
      if (com) CoUninitialize();
    }
  } fim_do_com{com};
  const HINSTANCE modulo = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedimento;
  wc.hInstance = modulo;
  wc.lpszClassName = pedido_.classe.c_str();
  if (pedido_.com_icone) {
    // The program's icon is its first icon resource.
    wc.hIcon = LoadIconW(modulo, MAKEINTRESOURCEW(1));
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  }
  // A second window of the class in the process finds it there already, with this same procedure.
  if (!RegisterClassExW(&wc)) {
    if (const DWORD e = GetLastError(); e != ERROR_CLASS_ALREADY_EXISTS) {
      pronta.set_value(std::unexpected(static_cast<CodigoDoSo>(e)));
      return;
    }
  }
  // Top-level and never shown: a message-only window (HWND_MESSAGE) is neither broadcast to nor found.
  const HWND h = CreateWindowExW(pedido_.estilo_estendido, pedido_.classe.c_str(), pedido_.titulo.c_str(),
                                 pedido_.estilo, 0, 0, 0, 0, nullptr, nullptr, modulo, this);
  if (!h) {
    const DWORD e = GetLastError();
    // A handler that refused WM_NCCREATE leaves no code.
    pronta.set_value(std::unexpected(static_cast<CodigoDoSo>(e ? e : ERRO_ACESSO_NEGADO)));
    return;
  }
  pronta.set_value(h);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // Functions posted after the window went are dropped with their messages.
  while (PeekMessageW(&m, nullptr, MENSAGEM_POSTADA, MENSAGEM_POSTADA, PM_REMOVE))
    delete reinterpret_cast<std::function<void()>*>(m.lParam);
}

}  // namespace quelmo::so::win32
