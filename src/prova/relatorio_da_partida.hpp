#pragma once
// The summary of the match played last: its windows, frame rate, what held the frames back, stutters
// and brakes, how it stands against the few matches before it, and the network during it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json.hpp"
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
