#pragma once
// The record of the match diagnosis: which causes held a game's latest session back, how sure each
// is, what helps and what does not, in how many measured windows it showed, and what could not be
// read; and its compact JSON form, the one the pages and the match recipe rely on.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"

namespace quelmo::prova {

enum class TipoDeCausa : std::uint8_t {
  Processador = 0, PlacaDeVideo, PresoNaTaxaDoMonitor, LimiteDeFps, CalorOuEnergia, DiscoNosTrancos, QuadroCopiado
};
enum class ConfiancaDaCausa : std::uint8_t { Alta = 0, Media, Hipotese };
enum class Ajuda : std::uint8_t {
  PerfilGraficoMaisLeve = 0,
  MenosCargaNoProcessador,
  PlanoDeEnergiaQuelmo,
  FecharProgramasPesados,
  TirarLimiteDeFps,
  ConferirRefrigeracao,
  JogoNoSsd,
  TelaCheiaOuSemBordaComFlip,
  MaisResolucaoOuQualidade,
  BaixarResolucao
};

struct CausaDaPartida {
  TipoDeCausa tipo = TipoDeCausa::Processador;
  ConfiancaDaCausa confianca = ConfiancaDaCausa::Media;
  std::string evidencia;
  std::vector<Ajuda> ajuda;
  std::vector<Ajuda> nao_ajuda;
  std::uint64_t janelas = 1;
  bool operator==(const CausaDaPartida&) const = default;
};

struct DiagnosticoDaPartida {
  std::optional<std::string> jogo;  // none only when no match was ever measured
  std::optional<std::string> titulo;  // the name the player knows that game by
  std::uint64_t janelas_lidas = 0;
  std::vector<CausaDaPartida> causas;
  std::vector<std::string> lacunas;
  bool operator==(const DiagnosticoDaPartida&) const = default;
};

inline constexpr std::string_view LACUNA_SEM_PARTIDA =
    "Ainda não há partida medida: jogue alguns minutos com o QUELMO aberto.";

// The record for a machine with no measured match.
DiagnosticoDaPartida diagnostico_sem_partida();

// The writer, as a value of the answer being built: every key always present, in field order.
json::JsonOrdenado serializar_diagnostico_da_partida(const DiagnosticoDaPartida& d);

}  // namespace quelmo::prova

QUELMO_VARIANTES(quelmo::prova::TipoDeCausa, "Processador", "PlacaDeVideo", "PresoNaTaxaDoMonitor", "LimiteDeFps",
                 "CalorOuEnergia", "DiscoNosTrancos", "QuadroCopiado");
QUELMO_VARIANTES(quelmo::prova::ConfiancaDaCausa, "Alta", "Media", "Hipotese");
QUELMO_VARIANTES(quelmo::prova::Ajuda, "PerfilGraficoMaisLeve", "MenosCargaNoProcessador", "PlanoDeEnergiaQuelmo",
                 "FecharProgramasPesados", "TirarLimiteDeFps", "ConferirRefrigeracao", "JogoNoSsd",
                 "TelaCheiaOuSemBordaComFlip", "MaisResolucaoOuQualidade", "BaixarResolucao");
QUELMO_DESCRICAO(quelmo::prova::CausaDaPartida) {
  static inline const auto campos = std::tuple{
      campo("tipo", &R::tipo),
      campo("confianca", &R::confianca),
      campo("evidencia", &R::evidencia),
      campo("ajuda", &R::ajuda),
      campo("nao_ajuda", &R::nao_ajuda),
      campo("janelas", &R::janelas),
  };
};
QUELMO_DESCRICAO(quelmo::prova::DiagnosticoDaPartida) {
  static inline const auto campos = std::tuple{
      campo("jogo", &R::jogo),
      campo("titulo", &R::titulo),
      campo("janelas_lidas", &R::janelas_lidas),
      campo("causas", &R::causas),
      campo("lacunas", &R::lacunas),
  };
};
