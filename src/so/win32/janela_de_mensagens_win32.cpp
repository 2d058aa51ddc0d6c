#include "so/win32/janela_de_mensagens_win32.hpp"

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
  const auto resposta = j->pedido_.tratador ? j->pedido_.tratador(h, m, w, l) : std::nullopt;
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return resposta ? *resposta : DefWindowProcW(h, m, w, l);
}

void JanelaDeMensagens::laco(std::promise<ResultadoDoSo<HWND>>& pronta) {
  const HINSTANCE modulo = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedimento;
  wc.hInstance = modulo;
  wc.lpszClassName = pedido_.classe.c_str();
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
}

}  // namespace quelmo::so::win32
