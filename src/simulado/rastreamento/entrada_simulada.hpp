#pragma once
// so::EntradaBruta on the simulated PC: the machine's mice (estado_latencia.hpp) report to the one
// window registered for raw mouse input, per machine folder, on the machine's counter clock. Faults:
// "entrada.criar_janela" and "entrada.registrar" (target "*").
#include <memory>

#include "so/entrada.hpp"

namespace quelmo::so::simulado {

struct ContextoDaPlataforma;

std::shared_ptr<EntradaBruta> criar_entrada_simulada(std::shared_ptr<ContextoDaPlataforma> c);

}  // namespace quelmo::so::simulado
