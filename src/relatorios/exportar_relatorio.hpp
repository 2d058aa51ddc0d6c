#pragma once
// The machine report saved on the Desktop: the HTML document written there, then printed to PDF by
// Microsoft Edge in headless mode; when no PDF comes out the HTML stays and the note says why and how
// to print it from any browser.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/resultado.hpp"

namespace quelmo::base {
struct DataHora;
}

namespace quelmo::relatorios {

inline constexpr std::uint64_t LIMITE_DO_EDGE_S = 120;

struct RelatorioExportado {
  std::string path;
  bool is_pdf = false;
  std::uint64_t optimizations = 0;
  std::uint64_t changes = 0;
  std::string note;
};

// "07/03/2025 as 21:05" and "2025-03-07 21h05", from one instant.
std::string linha_de_data_do_relatorio(const base::DataHora& d);
std::string carimbo_do_relatorio(const base::DataHora& d);

// "file:///" and the path with forward slashes, nothing else escaped.
std::string endereco_de_arquivo(std::string_view caminho);
// Edge's standard error up to its first line feed (a CR before it dropped), invalid UTF-8 replaced.
std::string primeira_linha_do_erro(std::string_view bytes);

// Writes `documento` as "<Desktop>\QUELMO - relatorio - <carimbo>.html" (beside, then renamed over)
// and has Edge print it next to it as ".pdf". Fails only when the HTML cannot be written; the counts
// are carried into the answer as given.
Resultado<RelatorioExportado> gravar_e_imprimir_relatorio(std::string_view documento, std::string_view carimbo,
                                                          std::uint64_t optimizations, std::uint64_t changes);

}  // namespace quelmo::relatorios
