#pragma once
// The desktop duplication over the simulated PC: a new desktop image each time a running game with a
// frame model presents, its dirty rectangle the game's client area on that display. A change of the
// display's mode loses the duplication (DXGI_ERROR_ACCESS_LOST).
#include <memory>

#include "so/captura_da_tela.hpp"

namespace quelmo::so::simulado {

struct ContextoDaPlataforma;

// The fault rule "captura.duplicar" (target: the device name) refuses the duplication.
std::shared_ptr<CapturaDaTela> criar_captura_simulada(std::shared_ptr<ContextoDaPlataforma> c);

}  // namespace quelmo::so::simulado
