#pragma once
// Whether a game's recent matches run slower than the ones before, beyond both groups' 95% margins,
// and what changed in the machine at that point: the graphics driver, Windows, or nothing visible.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "partida/medicoes.hpp"

namespace quelmo::prova {

struct MudouODriver {
  std::string de, para;
  bool operator==(const MudouODriver&) const = default;
};
struct MudouOWindows {
  std::string de, para;
  bool operator==(const MudouOWindows&) const = default;
};
struct NadaMudou {
  bool operator==(const NadaMudou&) const = default;
};
using MudancaDeAmbiente = std::variant<MudouODriver, MudouOWindows, NadaMudou>;

struct QuedaDeDesempenho {
  std::string jogo;
  MudancaDeAmbiente mudou;
  double fps_antes = 0;
  double fps_depois = 0;
  double queda_pct = 0;  // positive
  std::uint64_t partidas_antes = 0;
  std::uint64_t partidas_depois = 0;
  bool operator==(const QuedaDeDesempenho&) const = default;
};

struct FpsAntesEDepois {
  double antes = 0, depois = 0, queda_pct = 0;
};
// A fall of at least 5% with the two 95% intervals apart; none otherwise.
std::optional<FpsAntesEDepois> comparar_fps_antes_e_depois(std::span<const partida::MedicaoAutomatica* const> antes,
                                                           std::span<const partida::MedicaoAutomatica* const> depois);

// One game's records, any order. Only reliable matches count: an unreliable window is no evidence of a fall.
std::optional<QuedaDeDesempenho> detectar_queda(std::string_view jogo, std::span<const partida::MedicaoAutomatica> medicoes);

// The same walk over windows the caller already chose (comparable, one measurer), reliable or not.
std::optional<QuedaDeDesempenho> detectar_queda_apos_mudanca(std::string_view jogo,
                                                             std::span<const partida::MedicaoAutomatica* const> janelas);

json::JsonOrdenado serializar_queda(const QuedaDeDesempenho& q);

// Per game key (obter_chave_do_jogo, in byte order), named by its last record's spelling.
std::vector<QuedaDeDesempenho> quedas_por_jogo(std::span<const partida::MedicaoAutomatica> medicoes);

// ---- The score of the last reliable match ----

struct NotaCalculada {
  std::uint32_t nota = 0;
  double fps_medio = 0;
  double low_1pct = 0;
  double pontos_do_um_por_cento = 0;  // up to 60, from the 1% low against 70 FPS
  double pontos_da_media = 0;         // up to 40, from the average against 140 FPS
  bool operator==(const NotaCalculada&) const = default;
};
// None: no reliable match, or the newest reliable one has no positive frame rate.
std::optional<NotaCalculada> calcular_nota_do_jogo(std::span<const partida::MedicaoAutomatica> medicoes);
// {"estado":"SemAmostra"}, or {"estado":"Calculada"} and the score's fields.
json::JsonOrdenado nota_para_json(const std::optional<NotaCalculada>& n);

}  // namespace quelmo::prova

QUELMO_DESCRICAO(quelmo::prova::MudouODriver) {
  static inline const auto campos = std::tuple{campo("de", &R::de), campo("para", &R::para)};
};
QUELMO_DESCRICAO(quelmo::prova::MudouOWindows) {
  static inline const auto campos = std::tuple{campo("de", &R::de), campo("para", &R::para)};
};
QUELMO_DESCRICAO(quelmo::prova::QuedaDeDesempenho) {
  static inline const auto campos = std::tuple{
      campo("jogo", &R::jogo),
      campo("mudou", &R::mudou).com(nullptr,
                                    [](const quelmo::prova::MudancaDeAmbiente& m) {
                                      return json::escrever_etiquetado("tipo", m, {"Driver", "Windows", "Nada"});
                                    }),
      campo("fps_antes", &R::fps_antes),
      campo("fps_depois", &R::fps_depois),
      campo("queda_pct", &R::queda_pct),
      campo("partidas_antes", &R::partidas_antes),
      campo("partidas_depois", &R::partidas_depois),
  };
};
QUELMO_DESCRICAO(quelmo::prova::NotaCalculada) {
  static inline const auto campos = std::tuple{
      campo("nota", &R::nota),
      campo("fps_medio", &R::fps_medio),
      campo("low_1pct", &R::low_1pct),
      campo("pontos_do_um_por_cento", &R::pontos_do_um_por_cento),
      campo("pontos_da_media", &R::pontos_da_media),
  };
};
