#pragma once
// The SystemParametersInfoW calls of this process on the simulated PC: the session's settings are
// the registry's, so a call only broadcasts; it is kept here for tests to read.
#include <vector>

#include "so/sistema.hpp"

namespace quelmo::so::simulado {

void anotar_parametros_do_sistema(const ChamadaDeParametros& chamada);
std::vector<ChamadaDeParametros> parametros_do_sistema_anotados();
void esquecer_parametros_do_sistema();

}  // namespace quelmo::so::simulado
