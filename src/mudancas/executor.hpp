#pragma once
// Puts the machine back as it was before a list of recorded changes: the one place that knows how
// to undo each kind. Newest first, never stops at a failure; every record is checked against what
// the program could have written before anything is done with it (stored records live in a folder
// any process of the user can write, and undo runs with administrator rights).
//
// Blocks for the tools it runs (60 s per program, 120 s per script): call it on a blocking worker.
// It neither reads nor writes the history or the journal.
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "base/resultado.hpp"
#include "mudancas/registros.hpp"

namespace quelmo::mudancas {

// The error texts of the records that could not be put back, newest first; never empty.
using FalhasDaReversao = std::vector<std::string>;

std::expected<void, FalhasDaReversao> reverter_mudanca(const std::vector<ChangeRecord>& mudancas);

// Told after each `reverter_mudanca`, also a partly failed one, of the records it went through: every
// undo path (one entry, redo, undo-everything, the journal's recovery, an apply's own roll-back) puts
// records back there. Areas built on this one that keep readings of the machine hand in theirs to
// read again what changed; one at a time, the last one handed in stands, null removes it.
using ObservadorDaReversao = std::function<void(const std::vector<ChangeRecord>& postas_de_volta)>;
void definir_observador_da_reversao(ObservadorDaReversao observador);

// The reverse action of one record, without the check of `validar_registro` and without the
// Control Panel propagation that `reverter_mudanca` does once per call.
Resultado<void> reverter_um_registro(const ChangeRecord& registro);

}  // namespace quelmo::mudancas
