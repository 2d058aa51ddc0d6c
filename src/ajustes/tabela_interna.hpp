#pragma once
// The pieces the table's units share: each row unit appends its rows, in catalogue order.
#include <vector>

#include "ajustes/ajuste.hpp"

namespace quelmo::ajustes::tabela {

void acrescentar_linhas_1(std::vector<OptimizationEntry>& t);  // rows 0 to 32
void acrescentar_linhas_2(std::vector<OptimizationEntry>& t);  // rows 33 to 64

}  // namespace quelmo::ajustes::tabela
