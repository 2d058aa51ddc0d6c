/*
 * Planned windows go into medir_janela_do_teste, and the measured ones it returns go into
 * julgar_teste_da_travada, whose result carries a copy of them. The descriptions at the end map
 * both result types to JSON, and the name tables do the same for the enums.
 */
#pragma once
// The stutter-cause test's windows measured from the frames, and the judgement over them: stutter
// rates of both sides, their ratio with a group-sequential interval widened by over-dispersion, the
// paired change of frame rate and the decision. Pure computation.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "base/json_opcional.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "medicao/resumo_de_captura.hpp"

namespace quelmo::travadas {

enum class LadoDaJanela : std::uint8_t { Normal = 0, Acalmado = 1 };

// The values double as indexes into the name table below, so a new decision needs its name at the
// same position.
enum class DecisaoDoTeste : std::uint8_t {
  Manter = 0,
  SemMelhoriaQueImporta = 1,
  SemMelhoriaConfiavel = 2,
  PiorouAsTravadas = 3,
  PiorouOFps = 4,
  Invalido = 5,
  Continuar = 6,
};

}  // namespace quelmo::travadas

QUELMO_VARIANTES(quelmo::travadas::DecisaoDoTeste,
    "Manter", "SemMelhoriaQueImporta", "SemMelhoriaConfiavel", "PiorouAsTravadas", "PiorouOFps", "Invalido",
    "Continuar");
QUELMO_VARIANTES(quelmo::travadas::LadoDaJanela, "Normal", "Acalmado");

namespace quelmo::travadas {

inline std::string_view nome_da_decisao(DecisaoDoTeste d) { return json::nome_da_variante(d); }
Resultado<DecisaoDoTeste> decisao_pelo_nome(std::string_view nome);
inline std::string_view nome_do_lado_da_janela(LadoDaJanela l) { return json::nome_da_variante(l); }
// Either end of an interval that is not finite is written null, as JSON has no word for it.
json::JsonOrdenado intervalo_finito(const std::pair<double, double>& ic);
Resultado<std::pair<double, double>> ler_intervalo(const json::Valor& v);

// Limits in performance-counter ticks. The first two seconds are discarded when measuring, so a
// shorter window comes out invalid. Neighbours should hold opposite sides, as frame rates are
// compared pair by pair.
struct JanelaPlanejada {
  std::int64_t inicio_qpc = 0;
  std::int64_t fim_qpc = 0;
  LadoDaJanela lado = LadoDaJanela::Normal;
};

struct JanelaMedida {
  LadoDaJanela lado = LadoDaJanela::Normal;
  std::uint64_t travadas = 0;
  // Time left after the settling period, zero if the window is shorter than that.
  double minutos = 0;
  std::optional<double> fps;
  bool valida = false;
  // Set exactly when measuring finds the window invalid.
  std::optional<std::string> motivo;
};

// The totals cover valid windows only, while janelas also holds the rejected ones.
struct JulgamentoDoTeste {
  std::vector<JanelaMedida> janelas;
  std::uint64_t travadas_normal = 0;
  double minutos_normal = 0;
  std::uint64_t travadas_acalmado = 0;
  double minutos_acalmado = 0;
  // Calmed rate over normal rate: 0.5 is half the stutters. It stays empty, like ic, when a side
  // has no time or there are too few stutters.
  std::optional<double> razao;
  std::optional<std::pair<double, double>> ic;
  double dispersao = 1;
  // Mean fraction over the pairs, -0.05 being 5% slower; empty if no pair is usable.
  std::optional<double> variacao_do_fps;
  DecisaoDoTeste decisao = DecisaoDoTeste::Invalido;
  std::string frase;
};

// Expects frames ordered by inicio_qpc.
std::vector<JanelaMedida> medir_janela_do_teste(std::span<const medicao::QuadroDoJogo> quadros,
                                                std::span<const JanelaPlanejada> janelas, std::int64_t frequencia);

// `etapa` 0 counts as 1, above 3 as 3.
JulgamentoDoTeste julgar_teste_da_travada(std::span<const JanelaMedida> janelas, std::string_view processo,
                                          unsigned etapa);


}  // namespace quelmo::travadas

QUELMO_DESCRICAO(quelmo::travadas::JanelaMedida) {
  static inline const auto campos = std::tuple{
      campo("lado", &R::lado),
      campo("travadas", &R::travadas),
      campo("minutos", &R::minutos).com(&Leitura<double>::ler, json::finito_ou_nulo),
      campo("fps", &R::fps).com(&Leitura<double>::ler, json::finito_ou_nulo),
      campo("valida", &R::valida),
      campo("motivo", &R::motivo),
  };
};
// ic has its own reader and writer because it is a pair, stored as a two-element array.
QUELMO_DESCRICAO(quelmo::travadas::JulgamentoDoTeste) {
  static inline const auto campos = std::tuple{
      campo("janelas", &R::janelas),
      campo("travadas_normal", &R::travadas_normal),
      campo("minutos_normal", &R::minutos_normal).com(&Leitura<double>::ler, json::finito_ou_nulo),
      campo("travadas_acalmado", &R::travadas_acalmado),
      campo("minutos_acalmado", &R::minutos_acalmado).com(&Leitura<double>::ler, json::finito_ou_nulo),
      campo("razao", &R::razao).com(&Leitura<double>::ler, json::finito_ou_nulo),
      campo("ic", &R::ic).com(&travadas::ler_intervalo, &travadas::intervalo_finito),
      campo("dispersao", &R::dispersao).com(&Leitura<double>::ler, json::finito_ou_nulo),
      campo("variacao_do_fps", &R::variacao_do_fps).com(&Leitura<double>::ler, json::finito_ou_nulo),
      campo("decisao", &R::decisao),
      campo("frase", &R::frase),
  };
};
