#pragma once
// The frame generator's own output window: topmost, click-through, never activated, with a two-buffer
// swap chain on the generator's graphics device. Closing is dropping it.
#include <cstdint>
#include <memory>

#include "so/gpu.hpp"
#include "so/janelas.hpp"
#include "so/relogio.hpp"

namespace quelmo::so {

struct PedidoDaJanelaDoGerador {
  Retangulo area;                   // desktop coordinates
  bool mostrar_na_captura = false;  // false: excluded from screen capture (WDA_EXCLUDEFROMCAPTURE)
  bool hdr = false;                 // an FP16 scRGB swap chain, else BGRA8
  bool com_espera = false;          // a frame-latency waitable object, latency 1
};

// What the frame on screen is; Windows' present carries none of it, a recording back end keeps it.
struct NotaDoQuadro {
  bool gerado = false;
  float t = 0;
};

class JanelaDoGerador {
 public:
  virtual ~JanelaDoGerador() = default;
  // Buffer 0 of the swap chain as a texture of the device the window was opened on.
  virtual IdDaPlaca back_buffer() = 0;
  virtual bool tem_espera() = 0;
  // The frame-latency waitable object, up to `limite`.
  virtual void esperar(Duracao limite) = 0;
  // SW_SHOWNOACTIVATE or SW_HIDE.
  virtual void mostrar(bool mostrar) = 0;
  virtual void apresentar(std::uint32_t intervalo, NotaDoQuadro nota) = 0;
};

class JanelasDoGerador {
 public:
  virtual ~JanelasDoGerador() = default;
  // The error side is the opening's text ("a janela do gerador não abriu: …", "swap chain: …").
  virtual ResultadoDaPlaca<std::unique_ptr<JanelaDoGerador>> abrir(std::shared_ptr<DispositivoDaPlaca> placa,
                                                                   const PedidoDaJanelaDoGerador& pedido) = 0;
};

}  // namespace quelmo::so
