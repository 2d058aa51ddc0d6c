#pragma once
// Puts the machine back as it was before a list of recorded changes: the one place that knows how
// to undo each kind. Newest first, never stops at a failure; every record is checked against what
// the program could have written before anything is done with it (stored records live in a folder
// any process of the user can write, and undo runs with administrator rights).
//
// Blocks for the tools it runs (60 s per program, 120 s per script): call it on a blocking worker.
// It neither reads nor writes the history or the journal.
#include <expected>
#include <string>
#include <vector>

#include "base/resultado.hpp"
#include "mudancas/ganchos_do_desfazer.hpp"
#include "mudancas/registros.hpp"

namespace quelmo::mudancas {

// The error texts of the records that could not be put back, newest first; never empty.
using FalhasDaReversao = std::vector<std::string>;

// `depois` is told after the call, also a partly failed one, of the records it went through: every
// undo path (one entry, redo, undo-everything, the journal's recovery, an apply's own roll-back) hands
// in its history's `ganchos.depois_da_reversao`, so the readings kept above read again what changed.
// Without one, nothing above hears of it.
std::expected<void, FalhasDaReversao> reverter_mudanca(const std::vector<ChangeRecord>& mudancas,
                                                       const ObservadorDaReversao& depois = {});

// The reverse action of one record, without the check of `validar_registro` and without the
// Control Panel propagation that `reverter_mudanca` does once per call.
Resultado<void> reverter_um_registro(const ChangeRecord& registro);

}  // namespace quelmo::mudancas
