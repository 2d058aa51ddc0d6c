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
// `amostras_descartadas` absent reads as 0.
Resultado<medicao::ResumoCpu> ler_resumo_cpu(const json::Valor& v);

}  // namespace quelmo::motor_de_energia

namespace quelmo::json {
template <>
struct Leitura<motor_de_energia::Mudanca> {
  static Resultado<motor_de_energia::Mudanca> ler(const Valor& v);
};
template <>
struct Leitura<motor_de_energia::Ignorado> {
  static Resultado<motor_de_energia::Ignorado> ler(const Valor& v);
};
template <>
struct Leitura<motor_de_energia::Candidato> {
  static Resultado<motor_de_energia::Candidato> ler(const Valor& v);
};
template <>
struct Leitura<motor_de_energia::RespostaMedida> {
  static Resultado<motor_de_energia::RespostaMedida> ler(const Valor& v);
};
template <>
struct Leitura<motor_de_energia::Quadros> {
  static Resultado<motor_de_energia::Quadros> ler(const Valor& v);
};
template <>
struct Leitura<motor_de_energia::ResultadoDoCandidato> {
  static Resultado<motor_de_energia::ResultadoDoCandidato> ler(const Valor& v);
};
}  // namespace quelmo::json
