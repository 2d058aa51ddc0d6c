#pragma once
// The power schemes of the simulated PC as powercfg sees them, for the operator's view.
#include <string>
#include <utility>
#include <vector>

namespace quelmo::so::simulado {

struct EstadoDaMaquina;

// (GUID in lower case, name) in powercfg's order; `ativo` gets the active scheme's GUID.
std::vector<std::pair<std::string, std::string>> esquemas_de_energia(const EstadoDaMaquina& e, std::string& ativo);

}  // namespace quelmo::so::simulado
