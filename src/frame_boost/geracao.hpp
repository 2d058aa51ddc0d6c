#pragma once
// Which visible frame generation was at work while frames were measured: generated frames inflate
// the frame rate, so matches measured with one are kept apart from those without.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "medicao/resumo_de_captura.hpp"

namespace quelmo::frame_boost {

// Written as the variant's name.
enum class GeracaoVista : std::uint8_t { NenhumaVisivel, QuelmoFg, LosslessScaling, IdentificadaNosQuadros };

std::string_view nome_da_geracao(GeracaoVista g);
// None for any other text.
std::optional<GeracaoVista> geracao_de_nome(std::string_view nome);

// What the program's own frame generator (an area above) answers for this run (the run's record,
// filled at start). An empty member: QuelmoFg is never seen, and rounds of the own generator answer
// that it is not on.
struct ConsultasDoGeradorProprio {
  // Whether it is generating now (state Gerando with automatic mode on or a multiplier above 1).
  std::function<bool()> gerando;
  // Its process id while it is generating.
  std::function<std::optional<std::uint32_t>()> pid_gerando;
};

// The first that applies: the capture's summary saw generated frames; the program's own generator is
// generating (over any process); a Lossless Scaling process runs; else none visible. Takes a fresh
// process list, so it blocks briefly; never fails.
GeracaoVista geracao_em_uso(const std::optional<medicao::Resumo>& resumo, const ConsultasDoGeradorProprio& gerador_proprio);

}  // namespace quelmo::frame_boost
