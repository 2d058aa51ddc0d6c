#pragma once
// The machine diagnosis's checks over this PC and the table the engine runs. Each check reads
// Windows afresh and answers findings or why it could not conclude.
#include <vector>

#include "diagnostico/motor_do_diagnostico.hpp"
#include "diagnostico/pressao.hpp"
#include "ajustes/leituras.hpp"
#include "mudancas/setters.hpp"
#include "diagnostico/limite_do_processador.hpp"

namespace quelmo::relatorios {

using diagnostico::AchadoDaMaquina;
using diagnostico::SaidaDaVerificacao;

SaidaDaVerificacao checar_prontidao();
SaidaDaVerificacao checar_saude_do_disco();
SaidaDaVerificacao checar_memoria_e_paginacao();
SaidaDaVerificacao checar_pressao_recorrente();
SaidaDaVerificacao checar_limites_de_boot();
SaidaDaVerificacao checar_limite_do_processador();
SaidaDaVerificacao checar_pentes_de_memoria();
SaidaDaVerificacao checar_jogos_em_janela();

// The boot-limits finding from what was read and the process's elevation; an error text when the
// check cannot conclude.
SaidaDaVerificacao achados_dos_limites_de_boot(const Resultado<std::vector<mudancas::LimiteDeBoot>>& limites,
                                               bool elevado);
// The processor-limit finding of the probe's answer: none when the processor is free or on battery.
std::vector<AchadoDaMaquina> achados_do_limite(const diagnostico::LimiteDoProcessador& l);
// The windowed-games finding of the option's state; none when on or not Windows 11.
SaidaDaVerificacao achados_dos_jogos_em_janela(const Resultado<ajustes::AjusteDeJanelas>& ajuste);

// The recurring-pressure finding of a window: none without an hour of 50 or more tight samples.
std::vector<AchadoDaMaquina> achados_da_pressao(const diagnostico::Janela& janela);

// The checks in the order they are started.
const std::vector<diagnostico::Verificacao>& tabela_de_verificacoes();

// Every check of the table on this machine, by its logical processor count.
Resultado<diagnostico::DiagnosticoDaMaquina> diagnosticar_maquina();

}  // namespace quelmo::relatorios
