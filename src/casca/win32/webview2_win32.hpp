#pragma once
// The console's own top-level window with Microsoft's WebView2 filling it: the window "main", frameless,
// on a thread of its own that runs its messages and the web view's callbacks. The loader comes from the
// program's folder only (WebView2Loader.dll, by its full path). No WebView2 or COM type crosses this
// header; the rules the window follows are casca/moldura_propria.hpp's.
#include "so/win32/windows.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/resultado.hpp"
#include "casca/casca.hpp"
#include "casca/contexto_da_aplicacao.hpp"

namespace quelmo::casca::win32 {

// What the window tells its owner, on the window's thread. None of these may wait for the owner's loop.
struct EventosDaJanelaComWebView2 {
  // A ProcessFailed event: the kind, or none when it could not be read.
  std::function<void(std::optional<std::uint32_t> tipo)> falha;
  // The person (or the page's Fechar) asked the window to close; it stays until it is closed.
  std::function<void()> pedido_de_fechar;
  // A link the page wanted in a new window.
  std::function<void(std::string endereco)> abrir_fora;
  // Any other message of the window (the tray's), first.
  std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> mensagens;
};

class JanelaComWebView2 {
 public:
  JanelaComWebView2();
  ~JanelaComWebView2();
  JanelaComWebView2(const JanelaComWebView2&) = delete;
  JanelaComWebView2& operator=(const JanelaComWebView2&) = delete;

  // Makes the window (hidden, centred at its first size) and the web view in it, and waits until both
  // exist. A failure is the line for the log: the web view could not be had, and nothing is left.
  Resultado<void> abrir(const ContextoDaAplicacao& contexto, bool oficial, EventosDaJanelaComWebView2 eventos);
  // The console's address, with the run's secret; once, when the http host has it.
  void navegar(const std::string& endereco);

  // Shows the window (restored when minimised) and brings it forward.
  bool trazer();
  void esconder();
  bool visivel();
  // The inner size in logical pixels at the scale of the window's monitor; then centred on it.
  void definir_tamanho(double largura, double altura);
  void centralizar();
  Resultado<Monitor> monitor();
  Resultado<void> recarregar();
  // get_CoreWebView2 and add_ProcessFailed with the program's handler; the error is the failed call's
  // code with the error information it left.
  Resultado<void> vigiar_falhas();
  HWND janela() const;
  // The web view, then the window; once the loop has ended.
  void fechar();

 private:
  struct Dentro;
  std::unique_ptr<Dentro> d_;
};

}  // namespace quelmo::casca::win32
