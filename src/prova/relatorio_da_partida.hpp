#pragma once
// The summary of the match played last: its windows, frame rate, what held the frames back, stutters
// and brakes, how it stands against the few matches before it, and the network during it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "medicao/resumo_de_captura.hpp"
#include "partida/medicoes.hpp"
#include "rede/pings.hpp"

namespace quelmo::prova {

enum class Medidor : std::uint8_t { SoPresentMon, SoCanalAntigo, Qualquer };
enum class Firmeza : std::uint8_t { Firme, Oscilou, Perdeu };

struct AnterioresDaPartida {
  std::uint64_t partidas = 0;
  double mediana_fps = 0, menor_fps = 0, maior_fps = 0;
  bool operator==(const AnterioresDaPartida&) const = default;
};

struct RedeDaPartida {
  std::uint64_t janelas = 0;
  double ping_ms = 0, variacao_ms = 0, perda_pct = 0;
  Firmeza firmeza = Firmeza::Firme;
  std::string frase;
  bool operator==(const RedeDaPartida&) const = default;
};

struct PontoDaPartida {
  std::uint64_t quando = 0;
  double fps = 0;
  std::optional<double> low_1pct;
  bool comparavel = false;
  bool operator==(const PontoDaPartida&) const = default;
};

struct RelatorioDaPartida {
  std::string jogo;
  std::string chave;  // obter_chave_do_jogo of the match's executable: what the match-end event is matched by
  std::string titulo;  // the name the player knows the game by
  std::uint64_t inicio = 0, fim = 0, janelas = 0, janelas_comparaveis = 0;
  std::optional<double> fps_medio, pior_low_1pct;
  std::optional<medicao::Gargalo> gargalo;
  std::optional<std::uint64_t> trancos;
  std::uint64_t janelas_com_trancos = 0;
  std::optional<std::uint64_t> trancos_com_disco;
  std::optional<std::uint64_t> freios;
  std::uint64_t janelas_com_freio_lido = 0;
  bool ja_freava = false;
  std::optional<AnterioresDaPartida> anteriores;
  std::optional<RedeDaPartida> rede;
  std::vector<PontoDaPartida> pontos;
  // The machine's clock as the report was made: the page counts the instants above by it, not by its own.
  std::uint64_t agora = 0;
};

bool janela_comparavel(const partida::MedicaoAutomatica& j);
std::optional<double> media_das_janelas_comparaveis(std::span<const partida::MedicaoAutomatica* const> partida,
                                                    Medidor medidor);

// Over a history and network records already read; none when there is no match.
std::optional<RelatorioDaPartida> relatar_partida(std::span<const partida::MedicaoAutomatica> janelas,
                                                  std::span<const rede::JanelaDeRede> rede);
// Reads medicoes.json (its errors as they are) and rede-partidas.json.
Resultado<std::optional<RelatorioDaPartida>> montar_relatorio_da_partida();

json::JsonOrdenado relatorio_para_json(const RelatorioDaPartida& r);

}  // namespace quelmo::prova

// Written only: the answer of the last match's summary.
QUELMO_VARIANTES(quelmo::prova::Firmeza, "Firme", "Oscilou", "Perdeu");
QUELMO_DESCRICAO(quelmo::prova::AnterioresDaPartida) {
  static inline const auto campos = std::tuple{
      campo("partidas", &R::partidas),
      campo("mediana_fps", &R::mediana_fps),
      campo("menor_fps", &R::menor_fps),
      campo("maior_fps", &R::maior_fps),
  };
};
QUELMO_DESCRICAO(quelmo::prova::RedeDaPartida) {
  static inline const auto campos = std::tuple{
      campo("janelas", &R::janelas),
      campo("ping_ms", &R::ping_ms),
      campo("variacao_ms", &R::variacao_ms),
      campo("perda_pct", &R::perda_pct),
      campo("firmeza", &R::firmeza),
      campo("frase", &R::frase),
  };
};
QUELMO_DESCRICAO(quelmo::prova::PontoDaPartida) {
  static inline const auto campos = std::tuple{
      campo("quando", &R::quando),
      campo("fps", &R::fps),
      campo("low_1pct", &R::low_1pct),
      campo("comparavel", &R::comparavel),
  };
};
QUELMO_DESCRICAO(quelmo::prova::RelatorioDaPartida) {
  static inline const auto campos = std::tuple{
      campo("jogo", &R::jogo),
      campo("chave", &R::chave),
      campo("titulo", &R::titulo),
      campo("inicio", &R::inicio),
      campo("fim", &R::fim),
      campo("janelas", &R::janelas),
      campo("janelas_comparaveis", &R::janelas_comparaveis),
      campo("fps_medio", &R::fps_medio),
      campo("pior_low_1pct", &R::pior_low_1pct),
      campo("gargalo", &R::gargalo),
      campo("trancos", &R::trancos),
      campo("janelas_com_trancos", &R::janelas_com_trancos),
      campo("trancos_com_disco", &R::trancos_com_disco),
      campo("freios", &R::freios),
      campo("janelas_com_freio_lido", &R::janelas_com_freio_lido),
      campo("ja_freava", &R::ja_freava),
      campo("anteriores", &R::anteriores),
      campo("rede", &R::rede),
      campo("pontos", &R::pontos),
      campo("agora", &R::agora),
  };
};
