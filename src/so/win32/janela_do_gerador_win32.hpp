#pragma once
// The generator's window: a layered, click-through, topmost popup that never takes the focus. Each
// present reads the card's back buffer and hands it to UpdateLayeredWindow, which any Vulkan device
// can feed (no surface or swap chain of the card is needed).
#include "so/janela_do_gerador.hpp"

namespace quelmo::so::win32 {

inline constexpr wchar_t CLASSE_DA_JANELA_DO_GERADOR[] = L"QuelmoJanelaDoGerador";

class JanelasDoGeradorWin32 : public JanelasDoGerador {
 public:
  ResultadoDaPlaca<std::unique_ptr<JanelaDoGerador>> abrir(std::shared_ptr<DispositivoDaPlaca> placa,
                                                           const PedidoDaJanelaDoGerador& pedido) override;
};

// A half-float channel (scRGB: linear, 1.0 the SDR white) as an 8-bit sRGB value, for the HDR back buffer.
std::uint8_t meia_para_srgb8(std::uint16_t meia);

}  // namespace quelmo::so::win32
