#pragma once
// A stored snapshot against one taken now, metric by metric: how far each value moved, whether that
// is above the fixed 3% noise floor and whether either side deserves less trust. Two machines that
// differ are not compared at all.
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "monitor/retratos.hpp"
#include "monitor/servicos_do_retrato.hpp"

namespace quelmo::monitor {

inline constexpr double LIMIAR_DE_RUIDO_PCT = 3.0;
inline constexpr std::uint64_t IDADE_MAXIMA_MS = 5000;

struct DeltaDeMetrica {
  std::string id;
  double antes = 0;
  double depois = 0;
  std::optional<double> variacao_pct;
  bool firme = true;
  std::optional<std::string> ressalva;
  bool acima_do_ruido = false;
  bool operator==(const DeltaDeMetrica&) const = default;
};

struct NaoComparavel {
  std::string id;
  std::string motivo;
  bool operator==(const NaoComparavel&) const = default;
};

struct ComparacaoComBaseline {
  PerfilDeCarga perfil = PerfilDeCarga::Ocioso;
  std::vector<DeltaDeMetrica> deltas;
  std::vector<NaoComparavel> nao_comparaveis;
  std::uint64_t firmes = 0;
};

// The machine-changed and nothing-in-common texts as failures.
Resultado<ComparacaoComBaseline> comparar_retratos(const Baseline& guardado, const Baseline& agora);

// The page command's work: the stored baseline of `perfil`, one snapshot now, the comparison.
Resultado<ComparacaoComBaseline> comparar_com_baseline(PerfilDeCarga perfil, const ServicosDoRetrato& s);

json::JsonOrdenado comparacao_para_json(const ComparacaoComBaseline& c);

}  // namespace quelmo::monitor
