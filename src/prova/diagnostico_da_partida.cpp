/*
 * Builds the answer for when no match was measured, and writes diagnoses through their field
 * description.
 */
#include "prova/diagnostico_da_partida.hpp"

namespace quelmo::prova {

DiagnosticoDaPartida diagnostico_sem_partida() {
  DiagnosticoDaPartida d;
  d.lacunas.emplace_back(LACUNA_SEM_PARTIDA);
  return d;
}

json::JsonOrdenado serializar_diagnostico_da_partida(const DiagnosticoDaPartida& d) { return json::escrever(d); }

}  // namespace quelmo::prova
