#pragma once
// The machine report's side of the simulated PC: the boot event queries and a stand-in for Edge's
// headless printing, with the modes the operator picks.
#include <string>
#include <string_view>
#include <vector>

#include "so/erros.hpp"

namespace quelmo::so::simulado {

class Maquina;

// real, ausente, sem-pdf-crlf, sem-pdf-mudo, saida-1-com-pdf, nao-inicia, trava, pdf-vazio, pdf-antigo.
const std::vector<std::string_view>& modos_do_edge();
// Places msedge.exe under C:\Program Files (or removes it for "ausente") and keeps the mode beside
// the machine state. False for a mode outside the list.
bool modo_do_edge_valido(std::string_view modo);
ResultadoDoSo<void> definir_modo_do_edge(Maquina& maquina, std::string_view modo);

}  // namespace quelmo::so::simulado
