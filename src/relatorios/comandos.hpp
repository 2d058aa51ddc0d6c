#pragma once
// The relatorios area's rows of the command table; app/'s table builder calls each once.
#include <functional>

#include "relatorios/suporte.hpp"

namespace quelmo::app {

class TabelaDeComandos;

// The support report.
// `estado_da_casca`: the shell's opening time and safe mode, read at each call.
using EstadoDaCascaAgora = std::function<relatorios::EstadoDaCasca()>;
void registrar_comandos_de_suporte(TabelaDeComandos& tabela, EstadoDaCascaAgora estado_da_casca);

}  // namespace quelmo::app
