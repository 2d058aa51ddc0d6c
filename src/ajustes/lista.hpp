#pragma once
// The tweak screen's list: every visible row with its claims, risk, caution, condition, whether it
// is recommended for this machine, its state read from Windows and the sentence that says why it
// cannot be offered or read; and the fixed list of tweak profiles. Nothing here changes anything.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acesso/sondas.hpp"
#include "ajustes/ajuste.hpp"
#include "ajustes/estado_do_ajuste.hpp"
#include "ajustes/niveis.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::ajustes {

using Historico = std::vector<mudancas::AppliedOptimization>;

struct OptimizationListItem {
  std::string id;
  std::string name;
  std::string description;
  std::string honest_effect;
  OptimizationCategory category = OptimizationCategory::System;
  ExpectedGain expected_gain = ExpectedGain::NoGain;
  std::optional<RiscoDeFps> risco_de_fps;
  bool requires_admin = false;
  bool requires_restart = false;
  bool reversible = true;
  bool security_tradeoff = false;
  bool recommended = false;
  bool retirado = false;
  bool expert = false;
  std::optional<std::string> condicao;
  std::optional<std::string> cuidado;
  OptimizationState state = OptimizationState::Unknown;
  std::optional<std::string> detail;
};

// The keys in the order of the console's contract.
// {"risco":"Nenhum"} without a risk; {"risco":"PodeCustar","o_que","rotulo","quando"} with one.
json::JsonOrdenado risco_para_json(const std::optional<RiscoDeFps>& risco);

// The sentence of a condition class 0 to 5; none for the others.
std::optional<std::string_view> texto_da_condicao(ClasseDoAjuste classe);
// "<custo> Mais provável em: <mais_provavel_em without its final full stops>"; none when the row has
// no caution or all its marks are 3.
std::optional<std::string> texto_do_cuidado(std::string_view id);
// At least one of the row's profiles holds on this machine.
bool recomendado_nesta_maquina(const OptimizationEntry& ajuste, const acesso::ResumoDeHardware& fatos);

enum class VbsEmExecucao : std::uint8_t { Sim, Nao, NaoSabe };
VbsEmExecucao vbs_em_execucao();

// The item of the next visible row from `posicao` on (which moves past it); none at the end.
std::optional<OptimizationListItem> proximo_item_da_lista(std::size_t& posicao, const Historico& historico);
// Every visible row, in catalogue order.
std::vector<OptimizationListItem> montar_lista_de_ajustes(const Historico& historico);

// The list built over a copy of the history, without holding the history while Windows is read:
// `ler_historico` copies it under its lock. When the history changed while the rows were read (an
// apply or undo finished meanwhile), the list is built again over the new copy, a few times at most.
std::vector<OptimizationListItem> montar_lista_conferida(const std::function<Historico()>& ler_historico);

// ---- Profiles ----

struct PerfilDeAjustes {
  std::string_view id;
  std::string_view name;
  std::string_view description;
  std::string_view tradeoff;
  std::vector<std::string_view> optimization_ids;
};

const std::vector<PerfilDeAjustes>& perfis_de_ajustes();
json::JsonOrdenado perfis_para_json(const std::vector<PerfilDeAjustes>& perfis);

}  // namespace quelmo::ajustes

QUELMO_DESCRICAO(quelmo::ajustes::OptimizationListItem) {
  static inline const auto campos = std::tuple{
      campo("id", &R::id),
      campo("name", &R::name),
      campo("description", &R::description),
      campo("honest_effect", &R::honest_effect),
      escrito<R>("category", [](const R& i) { return JsonOrdenado(ajustes::nome_da_categoria(i.category)); }),
      escrito<R>("expected_gain", [](const R& i) { return JsonOrdenado(ajustes::nome_do_ganho(i.expected_gain)); }),
      escrito<R>("risco_de_fps", [](const R& i) { return ajustes::risco_para_json(i.risco_de_fps); }),
      campo("requires_admin", &R::requires_admin),
      campo("requires_restart", &R::requires_restart),
      campo("reversible", &R::reversible),
      campo("security_tradeoff", &R::security_tradeoff),
      campo("recommended", &R::recommended),
      campo("retirado", &R::retirado),
      campo("expert", &R::expert),
      campo("condicao", &R::condicao),
      campo("cuidado", &R::cuidado),
      escrito<R>("state", [](const R& i) { return JsonOrdenado(ajustes::nome_do_estado(i.state)); }),
      campo("detail", &R::detail),
  };
};
QUELMO_DESCRICAO(quelmo::ajustes::PerfilDeAjustes) {
  static inline const auto campos = std::tuple{
      campo("id", &R::id),
      campo("name", &R::name),
      campo("description", &R::description),
      campo("tradeoff", &R::tradeoff),
      campo("optimization_ids", &R::optimization_ids),
  };
};
