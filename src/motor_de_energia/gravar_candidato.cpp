/*
 * Writes a candidate into the product power plan and reports how it went.
 * aplicar_parametros_de_energia builds the candidate and the list of controlled settings;
 * gravar_candidato_no_plano does the writing. Balanced's reading is both the list of what may be
 * written and the default for what the candidate leaves alone. The order matters: the backup
 * precedes any write, and activation precedes the reading back. Settings that were refused or did
 * not take are listed in a successful result, while a failed backup, plan reading or activation
 * ends the call with an error.
 */
#include "motor_de_energia/gravar_candidato.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/textos.hpp"
#include "energia/backup.hpp"
#include "energia/powercfg.hpp"
#include "energia/trava_do_plano.hpp"
#include "mudancas/historico.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::motor_de_energia {
namespace {

using energia::LeituraDoPlano;

// The plan the product plan replaced, as the tweak that applied it recorded it.
std::optional<std::string> plano_antes_do_quelmo() {
  // The first usable entry in the history's order wins; entries whose recorded GUID is malformed
  // are passed over.
  const auto h = mudancas::ler_historico_de_mudancas();
  for (const auto& e : h.entradas) {
    if (e.optimization_id != "plano_quelmo") continue;
    for (const auto& c : e.changes)
      if (const auto* p = std::get_if<mudancas::PowerPlan>(&c); p && base::e_guid(p->previous_guid))
        return base::minusculas_ascii(p->previous_guid);
  }
  return std::nullopt;
}

// The plan is read before the backup is built, so an unreadable plan fails here without
// gravar_backup_de_energia being called, and the caller can try another plan.
Resultado<void> guardar_plano(const std::string& guid) {
  auto leitura = energia::ler_ajustes_do_plano(guid);
  if (!leitura) return falha(leitura.error());
  energia::Backup b;
  b.plano_anterior = guid;
  b.nome_anterior = energia::nome_do_plano(guid);
  const std::int64_t s = so::relogio().utc_ns() / 1'000'000'000;
  b.capturado_em = s > 0 ? static_cast<std::uint64_t>(s) : 0;
  for (const auto& a : leitura->ajustes) b.valores.push_back({guid, a.subgrupo, a.guid, a.alias, a.ac, a.dc});
  return energia::gravar_backup_de_energia(b);
}

const AjusteLido* no_plano(const LeituraDoPlano& l, std::string_view alias) { return achar_pelo_alias(l.ajustes, alias); }

}  // namespace

Resultado<AplicacaoDeEnergia> gravar_candidato_no_plano(const Candidato& candidato,
                                                        const std::vector<std::string>& controlados) {
  if (auto r = energia::exigir_administrador_para_o_plano(); !r) return falha(r.error());
  // Held until return and handed to each call that duplicates, writes or activates a plan.
  const energia::Trava trava(energia::trava_do_plano_quelmo());

  auto achado = energia::achar_plano_quelmo();
  if (!achado) return falha(achado.error());
  auto ativo = energia::ler_plano_ativo();
  if (!ativo) return falha(ativo.error());
  const bool quelmo_ativo = *achado && base::iguais_sem_caixa_ascii(**achado, *ativo);
  // With user plan A active, the first write saves A and activates the product plan. The next one
  // finds the product plan active and a backup present, so A stays saved through a whole series of
  // candidates.
  if (!quelmo_ativo || !energia::ler_backup_de_energia()) {
    // The product plan is never the plan to go back to.
    std::string anterior = *ativo;
    if (quelmo_ativo) anterior = plano_antes_do_quelmo().value_or(energia::guid_equilibrado());
    auto g = guardar_plano(anterior);
    // The plan named by the history may no longer be readable, so Balanced is tried instead. When
    // the user's own plan is active there is no such substitute: failing to save it stops the
    // write.
    if (!g && quelmo_ativo && anterior != energia::GUID_EQUILIBRADO) g = guardar_plano(energia::guid_equilibrado());
    if (!g) return falha(g.error());
  }

  std::string plano;
  if (*achado) {
    plano = **achado;
  } else {
    auto novo = energia::duplicar_plano_equilibrado(trava);
    if (!novo) return falha(novo.error());
    plano = *novo;
  }
  if (!base::e_guid(plano)) return falha(fmt::format("{} não é um GUID de plano de energia.", plano));

  auto referencia = energia::ler_ajustes_do_plano(energia::GUID_EQUILIBRADO);
  if (!referencia) return falha(referencia.error());
  auto atual = energia::ler_ajustes_do_plano(plano);
  if (!atual) return falha(atual.error());

  std::vector<Mudanca> lista;
  // A candidate may come back from the page: only Balanced's own GUIDs are written, and only with a
  // value that setting takes; anything else is refused before powercfg sees it.
  std::vector<std::string> fora;
  for (const auto& alias : controlados) {
    const AjusteLido* ref = no_plano(*referencia, alias);
    const Mudanca* m = nullptr;
    for (const auto& x : candidato.mudancas)
      if (base::iguais_sem_caixa_ascii(x.alias, alias)) {
        m = &x;
        break;
      }
    // A setting Balanced does not show is reported only if the candidate asked for it; otherwise
    // it is skipped silently.
    if (!ref) {
      if (m) fora.push_back(alias);
      continue;
    }
    // One bad side rejects the whole setting: a valid AC value beside an invalid DC value writes
    // neither.
    if (m && ((m->ac && !valor_permitido(*ref, *m->ac)) || (m->dc && !valor_permitido(*ref, *m->dc)))) {
      fora.push_back(alias);
      continue;
    }
    // A side the candidate leaves out goes back to Balanced, which removes what an earlier
    // candidate wrote. If Balanced has AC 100 and the plan still has 50, a candidate silent on
    // that setting causes 100 to be written.
    const auto alvo_ac = m && m->ac ? m->ac : ref->ac;
    const auto alvo_dc = m && m->dc ? m->dc : ref->dc;
    const AjusteLido* tem = no_plano(*atual, alias);
    Mudanca e{alias, ref->subgrupo, ref->guid, std::nullopt, std::nullopt, m ? m->motivo : std::nullopt};
    if (alvo_ac && (!tem || tem->ac != alvo_ac)) e.ac = alvo_ac;
    if (alvo_dc && (!tem || tem->dc != alvo_dc)) e.dc = alvo_dc;
    if (e.ac || e.dc) lista.push_back(std::move(e));
  }

  AplicacaoDeEnergia r;
  r.plano = plano;
  r.candidato = candidato.id;
  // Counts settings found to differ, once each even when both AC and DC are written, and is fixed
  // before powercfg answers.
  r.escritos = lista.size();
  for (const auto& e : lista) {
    // A refusal on one side stops neither the other side nor the settings that follow.
    for (auto [opcao, v] : {std::pair{"-setacvalueindex", e.ac}, std::pair{"-setdcvalueindex", e.dc}}) {
      if (!v) continue;
      const auto rastro = energia::gravar_indice_com_rastro(opcao, plano, e.subgrupo, e.guid, *v, trava);
      if (!rastro.erro) continue;
      if (rastro.codigo)
        base::anotar_no_log(base::NivelDoLog::Warn,
                            fmt::format("motor de energia: recusado `{}`: {}", rastro.comando,
                                        base::aparar_ascii(rastro.erro_padrao.empty() ? rastro.saida : rastro.erro_padrao)));
      else
        base::anotar_no_log(base::NivelDoLog::Warn,
                            fmt::format("motor de energia: `{}` falhou: {}", rastro.comando, *rastro.erro));
      r.recusados.push_back(e.alias);
    }
  }
  // Refusals decided before powercfg go first. The pass below keeps the first occurrence, since a
  // setting refused on both AC and DC was added twice.
  r.recusados.insert(r.recusados.begin(), fora.begin(), fora.end());
  std::vector<std::string> unicos;
  for (auto& a : r.recusados)
    if (std::find(unicos.begin(), unicos.end(), a) == unicos.end()) unicos.push_back(std::move(a));
  r.recusados = std::move(unicos);

  // Needed even if the plan is already active, because Windows takes up changed values of the
  // active plan when it is activated again.
  if (auto a = energia::ativar_plano(plano, trava); !a) return falha(a.error());
  const auto agora = energia::ler_plano_ativo();
  r.ativo = agora && base::iguais_sem_caixa_ascii(*agora, plano);
  auto relido = energia::ler_ajustes_do_plano(plano);
  if (!relido) return falha(relido.error());
  for (const auto& e : lista) {
    const AjusteLido* x = no_plano(*relido, e.alias);
    // Only the sides that were written are compared, and a setting already refused is not listed
    // again as divergent.
    const bool diverge = !x || (e.ac && x->ac != e.ac) || (e.dc && x->dc != e.dc);
    if (diverge && std::find(r.recusados.begin(), r.recusados.end(), e.alias) == r.recusados.end())
      r.divergentes.push_back(e.alias);
  }
  base::anotar_no_log(base::NivelDoLog::Info,
                      fmt::format("motor de energia: candidato {} em {} — {} escritos, {} divergentes, {} recusados, ativo={}",
                                  r.candidato, r.plano, r.escritos, r.divergentes.size(), r.recusados.size(), r.ativo));
  return r;
}

Resultado<AplicacaoDeEnergia> aplicar_parametros_de_energia(std::string_view id, const Parametros& parametros) {
  const auto maquina = energia::retrato_de_energia();
  auto balanced = energia::ler_ajustes_do_plano(energia::GUID_EQUILIBRADO);
  if (!balanced) return falha(balanced.error());
  const auto bateria = gerar_candidatos(maquina, balanced->ajustes);
  const auto candidato = montar_candidato(maquina, balanced->ajustes, std::string(id), PapelDoCandidato::B, parametros);
  auto controlados = bateria.controlados;
  // The writer walks only the controlled list, so a change whose alias is missing from it would be
  // dropped without being reported.
  for (const auto& m : candidato.mudancas)
    if (std::find(controlados.begin(), controlados.end(), m.alias) == controlados.end()) controlados.push_back(m.alias);
  return gravar_candidato_no_plano(candidato, controlados);
}

}  // namespace quelmo::motor_de_energia
