#pragma once
// A timed PresentMon capture and its summaries in one call, for the features that measure a game.
#include <cstdint>
#include <optional>
#include <string>

#include "base/resultado.hpp"
#include "medicao/resumo_de_quadros.hpp"

namespace quelmo::medicao {

// Captures the process for `segundos` and summarises it: the capture's Resumo and the frame-time
// summary of its main chain's game frames (`nome` is only carried into the latter). Blocking.
Resultado<ResumosDaCaptura> medir_com_presentmon(std::uint32_t pid, std::string nome, std::uint32_t segundos);

// The live diagnosis's capture: the main chain's frames timed by their counter stamps, and the counter
// value at which the first frame started. Blocking.
Resultado<CadeiaMedida> medir_cadeia_principal(std::optional<std::int64_t> frequencia_qpc, std::string nome,
                                               std::uint32_t segundos, std::uint32_t pid);

}  // namespace quelmo::medicao
