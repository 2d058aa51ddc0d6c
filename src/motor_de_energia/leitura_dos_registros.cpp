/*
 * Parses JSON text into a candidate or a measured result through json::ler_texto, whose error is
 * returned unchanged.
 */
#include "motor_de_energia/leitura_dos_registros.hpp"

namespace quelmo::motor_de_energia {

Resultado<Candidato> ler_candidato(std::string_view texto) { return json::ler_texto<Candidato>(texto); }

Resultado<ResultadoDoCandidato> ler_resultado_do_candidato(std::string_view texto) {
  return json::ler_texto<ResultadoDoCandidato>(texto);
}

}  // namespace quelmo::motor_de_energia
