#pragma once
// What the power commands share: the measuring machine over this PC's processes and load sampler,
// and the refusals of a plan that another operation is changing.
#include <string_view>

#include "motor_de_energia/maquina_de_medir.hpp"

namespace quelmo::app {

inline constexpr std::string_view CALIBRACAO_JA_RODA = "Já tem uma calibração rodando.";
inline constexpr std::string_view PROVA_TROCA_O_PLANO =
    "A prova do Vazezevr está rodando e troca o plano de energia. Espere ela terminar.";

motor_de_energia::FerramentasDeMedicao ferramentas_de_medicao_de_energia();

}  // namespace quelmo::app
