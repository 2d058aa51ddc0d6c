#pragma once
// The relatorios area's rows of the command table; app/'s table builder calls each once.
#include <functional>

#include "comandos/registro_de_area.hpp"
#include "relatorios/suporte.hpp"

namespace quelmo::app {

// The machine report on the Desktop, HTML and PDF.
void registrar_comandos_de_relatorio(TabelaDeComandos& tabela);
// Load, server and adapter tests of the network view.
void registrar_comandos_de_testes_de_rede(TabelaDeComandos& tabela);
// The quick machine diagnosis.
void registrar_comandos_de_diagnostico(TabelaDeComandos& tabela);
// The support report.
// `estado_da_casca`: the shell's opening time and safe mode, read at each call.
using EstadoDaCascaAgora = std::function<relatorios::EstadoDaCasca()>;
void registrar_comandos_de_suporte(TabelaDeComandos& tabela, EstadoDaCascaAgora estado_da_casca);

}  // namespace quelmo::app
