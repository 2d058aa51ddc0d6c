#pragma once
// Per game, what changed between its measured matches (driver, Windows, card, BIOS, this program's
// version, and what this program applied), newest first, and whether its frame rate fell.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "partida/medicoes.hpp"
#include "prova/quedas.hpp"

namespace quelmo::prova {

enum class CampoDaTroca : std::uint8_t { Driver, Windows, Placa, Bios, Quelmo };
enum class FonteDaPartida : std::uint8_t { PresentMon, CanalAntigo };

struct Troca {
  CampoDaTroca campo = CampoDaTroca::Driver;
  std::string de, para;
  bool operator==(const Troca&) const = default;
};

struct MarcoDeTroca {
  std::uint64_t quando = 0;
  Troca troca;
};
struct MarcoDoQuelmo {
  std::uint64_t quando = 0;
  std::string nome;
};
struct MarcoDePartida {
  std::uint64_t quando = 0;
  double fps = 0, low_1pct = 0;
  FonteDaPartida fonte = FonteDaPartida::CanalAntigo;
  bool comparavel = false;
};
using Marco = std::variant<MarcoDeTroca, MarcoDoQuelmo, MarcoDePartida>;

struct PoucasPartidas {
  std::uint64_t comparaveis = 0;
};
struct NaoCaiu {};
using Julgamento = std::variant<PoucasPartidas, NaoCaiu, QuedaDeDesempenho>;

inline constexpr std::uint64_t PARTIDAS_PARA_JULGAR = 6;

struct LinhaDoTempoDoJogo {
  std::string jogo;
  std::vector<Marco> marcos;
  Julgamento julgamento;
  std::uint64_t partidas = 0;
  std::uint64_t quelmo_antes_da_primeira = 0;
};

// (timestamp, name) of each change-history entry, in the history's order.
using AplicadasNoHistorico = std::vector<std::pair<std::uint64_t, std::string>>;

std::vector<Troca> trocas_entre_ambientes(const partida::Ambiente& antigo, const partida::Ambiente& novo);
void ordenar_marcos(std::vector<Marco>& marcos);

std::vector<LinhaDoTempoDoJogo> linhas_do_tempo(std::span<const partida::MedicaoAutomatica> janelas,
                                                const AplicadasNoHistorico& aplicadas);
Resultado<std::vector<LinhaDoTempoDoJogo>> montar_linha_do_tempo(const AplicadasNoHistorico& aplicadas);

json::JsonOrdenado linha_do_tempo_para_json(const LinhaDoTempoDoJogo& l);

}  // namespace quelmo::prova
