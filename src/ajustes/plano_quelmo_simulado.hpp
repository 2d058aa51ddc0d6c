#pragma once
// What creating the product power plan would do, setting by setting, without changing anything (the
// plan builder's own preview), and the rest of what the compatibility lab note reads, which sits
// here beside the tweak area's own readings.
#include "base/resultado.hpp"
#include "hardware/relatorio_de_compatibilidade.hpp"

namespace quelmo::ajustes {

// The builder's preview error passed on unchanged.
Resultado<hardware::PlanoSimulado> simular_plano_quelmo_ajuste_a_ajuste();

// Everything the lab note is written from, read now (today's local date included); the plan
// simulation's error stops it.
Resultado<hardware::ContextoDoRelatorio> ler_contexto_do_relatorio();

}  // namespace quelmo::ajustes
