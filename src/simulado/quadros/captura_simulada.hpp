#pragma once
// The desktop duplication over the simulated PC: a new desktop image each time a running game with a
// frame model presents, its dirty rectangle the game's client area on that display. A change of the
// display's mode loses the duplication (DXGI_ERROR_ACCESS_LOST).
#include <cstdint>
#include <memory>
#include <span>

#include "so/captura_da_tela.hpp"

namespace quelmo::so::simulado {

struct ContextoDaPlataforma;

// An 8-bit BGRA picture as the FP16 desktop holds it: RGBA halves of linear light, SDR white at 1.0.
// `rgba` has the same number of channels as `bgra`.
void para_fp16_linear(std::span<const std::uint8_t> bgra, std::span<std::uint16_t> rgba);

// The fault rule "captura.duplicar" (target: the device name) refuses the duplication, whichever call
// asks; "captura.duplicar1" only DuplicateOutput1 (E_NOINTERFACE there: an output without it).
std::shared_ptr<CapturaDaTela> criar_captura_simulada(std::shared_ptr<ContextoDaPlataforma> c);

}  // namespace quelmo::so::simulado
