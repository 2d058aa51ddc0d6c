#pragma once
// Once per run, right after the window opens, the machine and Windows described in the log: version,
// edition and build, modified Windows, architectures, administrator, processor, cores, graphics card,
// memory, machine type and power plan.
#include <string>
#include <vector>

#include "acesso/resumo_do_sistema.hpp"

namespace quelmo::acesso {

// The report's lines: separator, title, separator, one line per field (its label padded to 24
// characters, then the value), separator. A value may hold line feeds.
std::vector<std::string> linhas_do_relatorio(const ResumoDoSistema& resumo);

// The body of the start-up report thread: gathers the summary on this thread and logs each line of
// the report as one INFO entry. Never fails.
void relatar_sistema_na_abertura();

}  // namespace quelmo::acesso
