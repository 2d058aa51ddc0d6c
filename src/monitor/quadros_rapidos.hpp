#pragma once
// The quick frame measurement: a running game found by a piece of its name, measured for a few
// seconds by the program's own event-tracing frame session.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "medicao/resumo_de_quadros.hpp"

namespace quelmo::monitor {

inline constexpr std::string_view FALHA_AO_MEDIR_OS_QUADROS = "Falha ao medir os quadros: ";

struct ProcessoAchado {
  std::uint32_t pid = 0;
  std::string nome;  // as the process list gives it
  bool operator==(const ProcessoAchado&) const = default;
};

// Among the processes whose lower-cased name contains the lower-cased piece, the one holding the
// most memory (the first listed on a tie); nothing when none matches or the list cannot be read.
std::optional<ProcessoAchado> achar_processo_por_trecho(std::string_view trecho);

// 3 to 30 seconds.
std::uint64_t segundos_da_medicao_rapida(std::uint64_t pedidos);

// Blocking for the clamped seconds; the measurement's own texts pass through unchanged.
Resultado<medicao::ResumoDeQuadros> medir_quadros_rapido(std::string_view processo, std::uint64_t segundos);

// The answer of `measure_frames`.
json::JsonOrdenado quadros_rapidos_para_json(const medicao::ResumoDeQuadros& r);

}  // namespace quelmo::monitor
