#include "ajustes/vistoria.hpp"

#include <algorithm>
#include <variant>

#include <nlohmann/json.hpp>

#include "ajustes/executor.hpp"
#include "ajustes/leituras.hpp"
#include "ajustes/niveis.hpp"
#include "so/log.hpp"

namespace quelmo::ajustes {
namespace {

// Without elevation these readings come back looking like a value, not like a refusal: believing them
// would report a change from outside that never happened.
bool leitura_exige_administrador(const OptimizationAction& a) {
  return std::holds_alternative<acao::ClearBootLimits>(a) || std::holds_alternative<acao::ReservedStorage>(a) ||
         std::holds_alternative<acao::RemoveForcedPlatformClock>(a) ||
         std::holds_alternative<acao::DisableHypervisor>(a) || std::holds_alternative<acao::BootValor>(a);
}

}  // namespace

std::string_view nome_do_estado_da_mudanca(EstadoDaMudanca e) {
  return json::nome_da_variante_ou(e, "Intacto");
}

EstadoDaMudanca juntar_estados_da_mudanca(const std::vector<EstadoDaAcao>& estados) {
  auto algum = [&](EstadoDaAcao x) { return std::find(estados.begin(), estados.end(), x) != estados.end(); };
  if (algum(EstadoDaAcao::Diferente)) return EstadoDaMudanca::MudouPorFora;
  if (algum(EstadoDaAcao::NaoLeu)) return EstadoDaMudanca::NaoLeu;
  if (!estados.empty() &&
      std::all_of(estados.begin(), estados.end(), [](EstadoDaAcao x) { return x == EstadoDaAcao::NaoSeAplica; }))
    return EstadoDaMudanca::NaoSeAplicaMais;
  return EstadoDaMudanca::Intacto;
}

VistoriaDasMudancas conferir_mudancas_aplicadas(const std::vector<ParDoHistorico>& pares) {
  VistoriaDasMudancas v;
  const bool elevado = processo_elevado_agora();
  for (const auto& [id, nome] : pares) {
    const OptimizationEntry* ajuste = achar_ajuste(id);
    if (!ajuste || cria_o_plano_quelmo(*ajuste)) {
      v.fora_da_vistoria.push_back(nome);
      continue;
    }
    std::vector<EstadoDaAcao> estados;
    estados.reserve(ajuste->actions.size());
    for (const auto& a : ajuste->actions) {
      EstadoDaAcao e = estado_da_acao(a);
      if (!elevado && leitura_exige_administrador(a)) e = EstadoDaAcao::NaoLeu;
      estados.push_back(e);
    }
    v.itens.push_back({std::string(ajuste->id), std::string(ajuste->name), juntar_estados_da_mudanca(estados),
                       ajuste_retirado(id)});
  }
  std::string mudados;
  std::size_t n = 0;
  for (const auto& i : v.itens) {
    if (i.estado != EstadoDaMudanca::MudouPorFora) continue;
    mudados += (n++ ? ", " : "") + i.id;
  }
  if (n > 0)
    base::anotar_no_log(base::NivelDoLog::Warn, "guardião: " + std::to_string(n) +
                                                    " ajuste(s) não estão como o QUELMO deixou: " + mudados);
  v.com_politica_de_grupo = politica_de_grupo_presente();
  return v;
}

}  // namespace quelmo::ajustes
