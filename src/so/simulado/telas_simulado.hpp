#pragma once
// so::Telas over the machine's hardware (hardware_simulado.hpp).
#include <memory>

#include "so/telas.hpp"

namespace quelmo::so::simulado {

struct ContextoDaPlataforma;

std::shared_ptr<Telas> criar_telas_simuladas(std::shared_ptr<ContextoDaPlataforma> c);

}  // namespace quelmo::so::simulado
