#pragma once
// Stutter episodes of a game's frame-time series: frames that stand out against the rolling median
// of their neighbours, glued into one episode while each comes within 0.25 s of the one before; a
// frame of over a second is a pause, not a hitch.
// Pure computation on a capture already taken.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "medicao/resumo_de_captura.hpp"

namespace quelmo::travadas {

enum class SeveridadeDoEpisodio : std::uint8_t { Leve = 0, Moderada = 1, Severa = 2, Extrema = 3 };
enum class LadoDoEpisodio : std::uint8_t { Processador = 0, Placa = 1, Indefinido = 2 };

struct EpisodioDeTravada {
  std::int64_t qpc = 0;         // start of the worst hitch
  std::int64_t inicio_qpc = 0;  // start of the first hitch
  std::int64_t fim_qpc = 0;     // latest end among the hitches
  double pior_ms = 0;
  double excesso_ms = 0;
  SeveridadeDoEpisodio severidade = SeveridadeDoEpisodio::Leve;
  std::uint64_t quadros = 0;
  LadoDoEpisodio lado = LadoDoEpisodio::Indefinido;
  bool operator==(const EpisodioDeTravada&) const = default;
};

std::string_view nome_da_severidade(SeveridadeDoEpisodio s);
std::string_view nome_do_lado(LadoDoEpisodio l);

// Element i is the median of the values i-30..i+30 clipped to the list, under IEEE total order.
std::vector<double> mediana_movel(std::span<const double> valores);

std::vector<EpisodioDeTravada> cortar_em_episodios(std::span<const medicao::QuadroDoJogo> quadros,
                                                   std::int64_t frequencia);

json::JsonOrdenado episodio_para_json(const EpisodioDeTravada& e);

// x × f truncated toward zero, saturating at the largest signed 64-bit value; NaN gives 0.
std::int64_t para_ticks(double x);
// Where a frame ends on the QPC clock, saturating as para_ticks does.
std::int64_t fim_do_quadro(const medicao::QuadroDoJogo& q, double frequencia);

}  // namespace quelmo::travadas
