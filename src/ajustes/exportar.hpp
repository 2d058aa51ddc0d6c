#pragma once
// The change history as a spreadsheet file on the user's Desktop: UTF-8 with a byte-order mark, ";"
// between cells, CRLF after every line, one line per change.
#include <cstdint>
#include <string>
#include <vector>

#include "base/resultado.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::ajustes {

// The Desktop known folder when it is a folder and not a link; else the Shell Folders "Desktop" value
// when it names one; else USERPROFILE, HOME, ".". Never fails.
std::string pasta_da_area_de_trabalho();

// "%d/%m/%Y %H:%M" in the machine's time zone, or "sem data" for 0 and for dates out of range.
std::string formatar_data_para_exportar(std::int64_t timestamp);

// One cell: quotes doubled, CR and LF made spaces, quoted. A text a spreadsheet would run as a
// formula ("=", "+", "-", "@" first) gets a leading apostrophe.
std::string celula_do_csv(std::string_view texto);

// The whole file: BOM, header, data lines.
std::string csv_das_alteracoes(const std::vector<mudancas::AppliedOptimization>& entradas);

// "QUELMO - alteracoes - <%Y-%m-%d %Hh%M>.csv" for the local time now.
std::string nome_do_arquivo_de_exportacao();

// Writes the file into `pasta_da_area_de_trabalho` and answers its path, or "Não foi possível gravar
// em <path>: <system text>". Callers hold the history lock.
Resultado<std::string> exportar_alteracoes(const mudancas::HistoricoCarregado& historico);

}  // namespace quelmo::ajustes
