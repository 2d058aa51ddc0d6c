#pragma once
// The windows over a game on Windows, drawn by the program: without WebView2 there is no page to
// hold, so each window shows the last picture it was handed (shapes filled by base::rasterizar, text
// by GDI) through UpdateLayeredWindow. They live on one thread of their own with its message loop;
// any thread's request is carried out there and waited for, within a bound.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "casca/casca.hpp"

namespace quelmo::casca::win32 {

inline constexpr wchar_t CLASSE_DA_JANELA_SOBRE_O_JOGO[] = L"QuelmoJanelaSobreOJogo";

class LacoDasJanelasSobreOJogo;

// The windows by label. The thread starts with the first window and ends with `parar`.
class JanelasSobreOJogo {
 public:
  JanelasSobreOJogo();
  ~JanelasSobreOJogo();
  JanelasSobreOJogo(const JanelasSobreOJogo&) = delete;
  JanelasSobreOJogo& operator=(const JanelasSobreOJogo&) = delete;

  // Creates the window (hidden unless the description says visible) or answers the one already open
  // under that label. The description's address is not used: these windows hold no page.
  Resultado<std::shared_ptr<Janela>> criar(const DefinicaoDeSobreposicao& d);
  // The open window under the label; none once it was closed.
  std::shared_ptr<Janela> janela(std::string_view rotulo);
  // Closes every window and joins the thread; later requests fail at once.
  void parar();

 private:
  std::shared_ptr<LacoDasJanelasSobreOJogo> laco_;
};

namespace teste {
// What the window last handed to UpdateLayeredWindow: premultiplied BGRA, rows top to bottom, read
// from the DIB section it handed over. None when it has handed nothing or is not such a window.
struct Entrega {
  std::int32_t largura = 0, altura = 0;
  std::vector<std::uint8_t> bgra;
};
std::optional<Entrega> ultima_entrega(Janela& janela);
}  // namespace teste

}  // namespace quelmo::casca::win32
