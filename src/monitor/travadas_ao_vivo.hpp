#pragma once
// The live diagnosis's stutters: each one classed against the window's median frame time, placed on
// the counter samples' timeline, and the unusual readings around it counted into suspects.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "medicao/contadores_ao_vivo.hpp"

namespace quelmo::monitor {

enum class Gravidade : std::uint8_t { Micro, Perceptivel, Severo, Extremo };

struct TravadaAoVivo {
  double instante_ms = 0;  // end of the frame, from the start of the first captured frame
  double duracao_ms = 0;
  Gravidade gravidade = Gravidade::Perceptivel;
  bool operator==(const TravadaAoVivo&) const = default;
};

enum class TipoDeSuspeito : std::uint8_t { Disco, Paginacao, Vram, ThreadPrincipal, SegundoPlano };

struct Suspeito {
  TipoDeSuspeito tipo = TipoDeSuspeito::Disco;
  std::string processo;  // SegundoPlano only
  auto operator<=>(const Suspeito&) const = default;
};

enum class ForcaDaPista : std::uint8_t { Alta, Media };

struct Pista {
  Suspeito suspeito;
  ForcaDaPista forca = ForcaDaPista::Media;
  std::uint64_t travadas = 0;
  bool operator==(const Pista&) const = default;
};

struct AnaliseDeTravadas {
  std::vector<TravadaAoVivo> travadas;
  std::vector<Pista> pistas;
  std::uint64_t sem_causa_visivel = 0;
  std::optional<double> com_disco_pct;  // share with a Disco clue; only with at least one stutter
};

std::optional<Gravidade> classificar_travada(double quadro_ms, double mediana_ms);

// `base_ms` turns a stutter's instant into the samples' clock.
AnaliseDeTravadas analisar_travadas(std::span<const double> tempos_ms,
                                    std::span<const medicao::AmostraDeContadores> amostras, double base_ms,
                                    bool tem_placa, double vram_total_mb);

json::JsonOrdenado travadas_para_json(const std::optional<AnaliseDeTravadas>& a);

}  // namespace quelmo::monitor
