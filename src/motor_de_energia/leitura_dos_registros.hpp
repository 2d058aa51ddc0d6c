#pragma once
// The engine's records as the page sends them back: a candidate to test, measured results to score.
// Same rules as every record the program reads: unknown keys skipped, a key given twice refused,
// absent or null optional fields as none, and the array of the values in key order accepted too.
#include <string_view>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "medicao/amostrador_cpu.hpp"
#include "motor_de_energia/candidatos.hpp"
#include "motor_de_energia/pontuacao.hpp"

namespace quelmo::motor_de_energia {

Resultado<Candidato> ler_candidato(std::string_view texto);
Resultado<ResultadoDoCandidato> ler_resultado_do_candidato(std::string_view texto);

}  // namespace quelmo::motor_de_energia
