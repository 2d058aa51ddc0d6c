/*
 * Finds the QUELMO plan in powercfg's list or makes it from a copy, brings its mains values to the
 * targets in VALORES and makes it active. Both public builders end in montar_sob_a_trava; they
 * differ only in who takes the product-plan lock, and a preview takes none. Each value is read
 * first, written only when it differs, and read again, so the report's counters rest on what
 * Windows holds afterwards. Activation comes last, after every value has been tried.
 */
#include "ajustes/plano_quelmo_minimo.hpp"

#include <fmt/format.h>

#include <string_view>

#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "base/textos.hpp"
#include "energia/trava_do_plano.hpp"
#include "mudancas/setters.hpp"

namespace quelmo::ajustes {
namespace {

constexpr std::uint64_t LIMITE_DO_POWERCFG_S = 60;
constexpr std::string_view ALTO_DESEMPENHO = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
// The product plan always gets this GUID: a copy left unnamed by a build that was cut short between
// copying and naming is found again by the next build instead of piling up.
constexpr std::string_view GUID_DO_PLANO = "5e0a0c1b-7a3d-4b2e-9c1f-0b51e1b0c0de";
constexpr std::string_view ESQUEMAS = R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes)";

// Mains power only: on battery the plan keeps Windows' values on purpose.
constexpr ValorDoPlano VALORES[] = {
    {"Estado mínimo do processador", "54533251-82be-4824-96c1-47b60b740d00", "893dee8e-2bef-41e0-89c6-b55d0929964c", 100},
    {"Núcleos sempre ativos", "54533251-82be-4824-96c1-47b60b740d00", "0cc5b647-c1df-4637-891a-dec35c318583", 100},
    {"Suspensão seletiva de USB", "2a737441-1930-4402-8d77-b2bebba308a3", "48e6b7a6-50f5-4782-a5d4-53bb8f07e226", 0},
    {"Economia de energia do link PCIe", "501a4d13-42af-4429-9fd1-a8218c268e20", "ee12f906-d277-404b-b6da-e5fa1a576df5", 0},
};

// Serves both the check before a write and the confirmation after it, so the two readings follow
// the same rule.
std::optional<std::uint32_t> valor_atual(std::string_view guid, const ValorDoPlano& v) {
  return valor_do_plano_no_esquema(guid, v, "ACSettingIndex");
}

// Tells a setting this Windows lacks from a failed write by the message text, in Portuguese or
// English. A message with neither phrase ends up in falhas.
bool ajuste_inexistente(std::string_view erro) {
  const std::string e = base::minusculas(erro);
  return e.find("não existe") != std::string::npos || e.find("does not exist") != std::string::npos;
}

Resultado<std::string> criar_o_plano(const std::vector<acesso::PlanoDaLista>& planos, std::string_view ativo) {
  bool copia_sem_nome = false;
  // The active plan is the fallback source: it is copied when the list has no High performance
  // plan.
  std::string origem(ativo);
  for (const auto& p : planos) {
    if (p.guid == ALTO_DESEMPENHO) origem = p.guid;
    if (p.guid == GUID_DO_PLANO) copia_sem_nome = true;
  }
  const std::string guid(GUID_DO_PLANO);
  // A copy already under the fixed GUID only needs its name, so the duplication is skipped.
  if (!copia_sem_nome)
    if (auto saida = acesso::rodar_comando("powercfg", {"-duplicatescheme", origem, guid}, LIMITE_DO_POWERCFG_S); !saida)
      return falha(std::move(saida.error()));
  if (auto r = acesso::rodar_comando("powercfg", {"-changename", guid, "QUELMO", "Plano de energia do QUELMO"}, LIMITE_DO_POWERCFG_S);
      !r) {
    (void)mudancas::apagar_plano_de_energia(guid);
    // The half-made plan is deleted first and the outcome of that is ignored, so the caller gets
    // the reason the naming failed.
    return falha(std::move(r.error()));
  }
  return guid;
}

}  // namespace

std::span<const ValorDoPlano> valores_do_plano_quelmo() { return VALORES; }

std::optional<std::uint32_t> valor_do_plano_no_esquema(std::string_view esquema, const ValorDoPlano& v,
                                                       std::string_view indice) {
  // One key per scheme, subgroup and setting, with `indice` as the value's name inside it. A value
  // that is absent or not a DWORD goes on to the fallback reading below.
  const std::string chave = fmt::format("{}\\{}\\{}\\{}", ESQUEMAS, esquema, v.subgrupo, v.ajuste);
  if (auto lido = acesso::ler_valor_do_registro("HKLM", chave, indice);
      lido && lido->kind == mudancas::TipoDeValorAnterior::Dword)
    return lido->dword;
  return mudancas::ler_indice_de_energia_no_registro(esquema, v.subgrupo, v.ajuste, indice);
}

namespace {
// Declared ahead because both public builders call it before its definition.
Resultado<RelatorioDoPlano> montar_sob_a_trava(bool simular);
}  // namespace

Resultado<RelatorioDoPlano> montar_plano_quelmo(bool simular) {
  // The one lock of every product-plan switch: the power engine may be writing it at the same time.
  std::unique_lock trava(energia::trava_do_plano_quelmo(), std::defer_lock);
  // A preview writes nothing, so it does not wait for a build in progress.
  if (!simular) trava.lock();
  return montar_sob_a_trava(simular);
}

// The guard is only the caller's word that the lock is held: its type cannot tell which mutex it
// guards, so it must be the one from energia::trava_do_plano_quelmo(). Locking that again here
// would lock a std::mutex twice on one thread.
Resultado<RelatorioDoPlano> montar_plano_quelmo_com_a_trava(const std::lock_guard<std::mutex>&) {
  return montar_sob_a_trava(false);
}

namespace {
Resultado<RelatorioDoPlano> montar_sob_a_trava(bool simular) {
  // Read before anything is changed: it goes into the report as guid_anterior and can be the
  // source of the copy.
  auto ativo = acesso::ler_plano_ativo();
  if (!ativo)
    return falha(fmt::format("Não foi possível ler qual plano de energia estava ativo antes. O plano QUELMO não foi "
                             "ativado. ({})",
                             ativo.error()));
  auto lista = acesso::rodar_comando("powercfg", {"/list"}, LIMITE_DO_POWERCFG_S);
  if (!lista) return falha(std::move(lista.error()));
  const auto planos = acesso::interpretar_lista_de_planos(*lista);

  RelatorioDoPlano r;
  r.guid_anterior = base::minusculas_ascii(*ativo);
  std::optional<std::string> guid = mudancas::achar_plano_quelmo_na_lista(planos);
  // A preview without a plan leaves guid empty; no value can then be read, and all four count as
  // aplicados.
  if (!guid && !simular) {
    auto criado = criar_o_plano(planos, *r.guid_anterior);
    if (!criado) return falha(std::move(criado.error()));
    guid = std::move(*criado);
  }
  if (guid) r.guid_do_plano = base::minusculas_ascii(*guid);

  for (const auto& v : VALORES) {
    const auto antes = guid ? valor_atual(*guid, v) : std::nullopt;
    if (antes && *antes == v.valor) {
      ++r.ja_estavam_bons;
      continue;
    }
    if (simular) {
      ++r.aplicados;
      continue;
    }
    // guid is set by now: a preview has already moved on, and a real build either found the plan
    // or created it.
    if (auto g = mudancas::gravar_indice_de_energia(*guid, v.subgrupo, v.ajuste, "-setacvalueindex", v.valor); !g) {
      if (ajuste_inexistente(g.error())) ++r.nao_suportados;
      else ++r.falhas;
      continue;
    }
    // An empty re-read differs from the target too, so it counts as a failure.
    if (valor_atual(*guid, v) == v.valor) ++r.aplicados;
    else ++r.falhas;
  }

  if (simular) {
    r.plano_ativo = guid && base::iguais_sem_caixa_ascii(*guid, *r.guid_anterior);
    return r;
  }
  // Windows takes up a plan's changed values when the plan is activated, so this call is needed
  // even if the plan was already active.
  if (auto a = mudancas::ativar_plano_de_energia(*guid); !a) return falha(std::move(a.error()));
  const auto agora = acesso::ler_plano_ativo();
  // A failed re-read gives false here, not an error: the activation itself was accepted.
  r.plano_ativo = agora && base::iguais_sem_caixa_ascii(*agora, *guid);
  return r;
}
}  // namespace

}  // namespace quelmo::ajustes
