#pragma once
// The machine diagnosis's checks over this PC and the table the engine runs. Each check reads
// Windows afresh and answers findings or why it could not conclude.
#include <vector>

#include "diagnostico/motor_do_diagnostico.hpp"
#include "diagnostico/pressao.hpp"

namespace quelmo::relatorios {

using diagnostico::AchadoDaMaquina;
using diagnostico::SaidaDaVerificacao;

SaidaDaVerificacao checar_prontidao();
SaidaDaVerificacao checar_saude_do_disco();
SaidaDaVerificacao checar_memoria_e_paginacao();
SaidaDaVerificacao checar_pressao_recorrente();

// The recurring-pressure finding of a window: none without an hour of 50 or more tight samples.
std::vector<AchadoDaMaquina> achados_da_pressao(const diagnostico::Janela& janela);

// The checks in the order they are started.
const std::vector<diagnostico::Verificacao>& tabela_de_verificacoes();

// Every check of the table on this machine, by its logical processor count.
Resultado<diagnostico::DiagnosticoDaMaquina> diagnosticar_maquina();

}  // namespace quelmo::relatorios
