// Services, the product power plan, hibernation, memory compression and reserved storage.
#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "ajustes/acoes.hpp"
#include "base/textos.hpp"
#include "energia/plano_quelmo.hpp"
#include "energia/trava_do_plano.hpp"
#include "mudancas/setters.hpp"
#include "so/log.hpp"

namespace quelmo::ajustes::acoes {
namespace {

using mudancas::ActionStatus;

// Turns off services and hibernation, sets memory compression and reserved storage, and activates
// the product power plan, each with its former state kept for the undo. An action reads the
// current state, returns early if it is unknown or already as wanted, announces a record, makes
// the change and records it. The state is then read again and compared, except for the power plan,
// whose builder returns a report instead. Services and the plan also record on some failure paths,
// because a failed step there may already have changed the machine.
constexpr std::uint64_t LIMITE_DO_PROGRAMA_S = 60;
// Ends with a backslash, so a service name can be appended directly.
constexpr std::string_view CHAVE_DOS_SERVICOS = R"(SYSTEM\CurrentControlSet\Services\)";

// The applied count is always shown; the others appear only above zero. With 12 applied, 3 already
// good and no others, the text is "Plano QUELMO ativo: 12 ajuste(s) aplicados e conferidos, 3 já
// estavam bons."
std::string resumir_plano_quelmo(const energia::RelatorioDoPlano& r) {
  std::string partes = fmt::format("{} ajuste(s) aplicados e conferidos", r.aplicados);
  if (r.ja_estavam_bons > 0) partes += fmt::format(", {} já estavam bons", r.ja_estavam_bons);
  if (r.nao_suportados > 0) partes += fmt::format(", {} não existem neste Windows", r.nao_suportados);
  if (r.falhas > 0) partes += fmt::format(", {} não entraram", r.falhas);
  return "Plano QUELMO ativo: " + partes + ".";
}

const char* texto_de(bool b) { return b ? "true" : "false"; }

}  // namespace

// Compares whole names, so a service whose name merely starts like one of these is not blocked.
bool servico_critico(std::string_view nome) {
  for (std::string_view c : {"wuauserv", "BITS", "EventLog", "RpcSs", "DcomLaunch", "PlugPlay", "BFE", "mpssvc"})
    if (base::iguais_sem_caixa_ascii(c, nome)) return true;
  return false;
}

Resultado<void> parar_servico(std::string_view nome) {
  auto r = acesso::rodar_programa("sc", {"stop", std::string(nome)}, LIMITE_DO_PROGRAMA_S);
  // Two kinds of failure are told apart: here the program gave no result at all, while below it
  // ran and reported failure through `sucesso`.
  if (!r) return falha(std::move(r.error()));
  if (r->sucesso) return {};
  // The code is looked for in both outputs because the message may come on either one, and the
  // number, unlike the wording, doesn't depend on the system's language.
  if (r->saida_padrao.find("1062") != std::string::npos || r->saida_de_erro.find("1062") != std::string::npos) return {};
  return falha(fmt::format("Could not stop service {}: {}", nome, std::string(base::aparar_ascii(r->saida_padrao))));
}

RespostaDaAcao desligar_servico(const acao::DisableService& a, MudancasDoAjuste& m, ActionResult& r) {
  // Checked before anything is read or announced, so a blocked service is never touched.
  if (servico_critico(a.name)) return falha(fmt::format("Serviço crítico bloqueado: {}", a.name));
  // A missing key means there is no such service, while an unreadable one says nothing about it.
  // Merging the two would report an existing service as absent.
  switch (chave_hklm_existe(std::string(CHAVE_DOS_SERVICOS) + std::string(a.name))) {
    case PresencaDaChave::Ausente: return sem_suporte(r, fmt::format("O serviço {} não existe neste Windows.", a.name));
    case PresencaDaChave::Ilegivel:
      return pulada(r, fmt::format("Não foi possível ler a configuração do serviço {} nesta máquina.", a.name));
    case PresencaDaChave::Presente: break;
  }
  auto antes = mudancas::ler_tipo_de_inicio_do_servico(a.name);
  if (!antes) return falha(std::move(antes.error()));
  r.before_value = *antes;
  r.expected_value = "disabled";
  if (*antes == "disabled") {
    r.after_value = "disabled";
    return ja_estava(r);
  }
  // Holds the start type found, which is what the undo writes back. The same record serves the
  // announcement, the normal path and the failed change below.
  const mudancas::ServiceStartType registro{std::string(a.name), *antes};
  if (auto p = m.prever(registro); !p) return falha(std::move(p.error()));
  if (auto mudou = mudancas::mudar_inicio_do_servico(a.name, "disabled"); !mudou) {
    // sc may have changed the start type even though the confirmation failed: unless the start type
    // reads as it was, the change is recorded, so the undo covers it.
    const auto agora = mudancas::ler_tipo_de_inicio_do_servico(a.name);
    if (!agora || *agora != *antes) m.anotar(registro);
    return falha(std::move(mudou.error()));
  }
  m.anotar(registro);

  // Stays empty when the read fails, so the comparison sees "not read" rather than a wrong value.
  std::optional<std::string> relido;
  if (auto depois = mudancas::ler_tipo_de_inicio_do_servico(a.name)) relido = *depois;
  r.after_value = relido;
  auto resposta = resultado_da_conferencia(comparar_texto_relido("disabled", relido), fmt::format("o serviço {}", a.name));
  if (!resposta) {
    // The start type was changed and recorded, but the check failed. The status says so, and the
    // function returns without trying to stop the service.
    r.status = ActionStatus::VerificationFailed;
    return resposta;
  }
  // Stopping is an extra step: the start type is already set, so a service that keeps running is
  // only logged and the answer stays a success.
  if (auto parou = parar_servico(a.name); !parou)
    base::anotar_no_log(base::NivelDoLog::Warn,
                        fmt::format("serviço {} não parou agora: {}", a.name, base::escapar_controles(parou.error())));
  return resposta;
}

RespostaDaAcao plano_quelmo(MudancasDoAjuste& m, ActionResult&) {
  // A proof switching plans meanwhile would make "the plan active now" one of its rounds.
  const std::lock_guard trava(energia::trava_do_plano_quelmo());
  // The plan active now is what the undo goes back to; without it nothing is built.
  auto ativo = acesso::ler_plano_ativo();
  if (!ativo)
    return falha(std::string(
        "Não foi possível ler qual plano de energia estava ativo antes. O plano QUELMO não foi ativado."));
  std::optional<std::string> guid_quelmo;
  // If the listing fails, the identifier stays empty and the plan counts as not active. The code
  // below then announces a record, which is the cautious choice.
  if (auto lista = acesso::rodar_comando("powercfg", {"/list"}, LIMITE_DO_PROGRAMA_S))
    guid_quelmo = mudancas::achar_plano_quelmo_na_lista(acesso::interpretar_lista_de_planos(*lista));
  const bool ja_ativo = guid_quelmo && base::iguais_sem_caixa_ascii(*guid_quelmo, *ativo);
  // With the product plan already active there is no other plan to go back to, so neither this
  // announcement nor the failure paths below make a record.
  if (!ja_ativo)
    if (auto p = m.prever(mudancas::PowerPlan{*ativo}); !p) return falha(std::move(p.error()));

  // Receives the lock already held here, so reading the active plan and building the new one fall
  // under the same lock.
  auto relatorio = energia::montar_plano_quelmo(false, trava);
  if (!relatorio) {
    // The builder may have made a plan, or switched to it, before failing: the record lets the undo
    // go back and take the half-made plan away.
    if (!ja_ativo) m.anotar(mudancas::PowerPlan{*ativo});
    return falha(std::move(relatorio.error()));
  }
  if (!relatorio->plano_ativo) {
    if (!ja_ativo) m.anotar(mudancas::PowerPlan{*ativo});
    return falha(std::string(
        "O plano QUELMO foi montado mas o Windows não o deixou ativo. Nada foi mudado no seu plano de energia."));
  }
  if (!relatorio->guid_anterior)
    return falha(std::string(
        "Não foi possível ler qual plano de energia estava ativo antes. O plano QUELMO não foi ativado."));
  // The record uses the previous plan from the builder's report, not the one read at the top. If
  // it equals the built plan, nothing is recorded, since the undo would return to the same plan.
  if (!base::iguais_sem_caixa_ascii(*relatorio->guid_anterior, relatorio->guid_do_plano))
    m.anotar(mudancas::PowerPlan{*relatorio->guid_anterior});
  return std::optional<std::string>(resumir_plano_quelmo(*relatorio));
}

RespostaDaAcao desligar_hibernacao(MudancasDoAjuste& m, ActionResult& r) {
  r.expected_value = "false";
  const Ligado antes = ler_hibernacao_ligada();
  if (antes == Ligado::NaoSabe) return pulada(r, "Não foi possível ler se a hibernação está ligada nesta máquina.");
  r.before_value = texto_de(antes == Ligado::Sim);
  if (antes == Ligado::Nao) {
    r.after_value = "false";
    return ja_estava(r);
  }
  // The record can state `true` outright because the unknown and off cases have returned above.
  if (auto p = m.prever(mudancas::Hibernation{true}); !p) return falha(std::move(p.error()));
  if (auto d = mudancas::mudar_hibernacao(false); !d) return falha(std::move(d.error()));
  m.anotar(mudancas::Hibernation{true});
  const Ligado depois = ler_hibernacao_ligada();
  // An unreadable state leaves after_value unset instead of reporting a guess. The comparison
  // below handles it as not read.
  if (depois != Ligado::NaoSabe) r.after_value = texto_de(depois == Ligado::Sim);
  const Conferencia c = comparar_estado_relido(false, depois);
  if (c.tipo == Conferencia::Tipo::Confere) return std::optional<std::string>("Arquivo de hibernação removido.");
  return resultado_da_conferencia(c, "a hibernação");
}

RespostaDaAcao compressao_de_memoria(const acao::MemoryCompression& a, MudancasDoAjuste& m, ActionResult& r) {
  const Ligado antes = ler_compressao_de_memoria_ligada();
  if (antes == Ligado::NaoSabe) return falha(std::string("Não foi possível ler o estado da compressão de memória."));
  // Both sides are booleans: compression on with `enabled` false gives true == false, so the
  // change goes on, while off with `enabled` false is already done. The unknown state must be
  // ruled out first, or it would count as off.
  if ((antes == Ligado::Sim) == a.enabled) return ja_estava(r);
  // Keeps the state found, which at this point is the opposite of a.enabled.
  const mudancas::MemoryCompression registro{antes == Ligado::Sim};
  if (auto p = m.prever(registro); !p) return falha(std::move(p.error()));
  if (auto mudou = mudancas::mudar_compressao_de_memoria(a.enabled); !mudou) return falha(std::move(mudou.error()));
  m.anotar(registro);
  return resultado_da_conferencia(comparar_estado_relido(a.enabled, ler_compressao_de_memoria_ligada()),
                                  "a compressão de memória");
}

RespostaDaAcao armazenamento_reservado(const acao::ReservedStorage& a, MudancasDoAjuste& m, ActionResult& r) {
  // The reader separates a query that did not run from an answer that is neither on nor off, and
  // each gets its own message. Past these two checks only on and off remain, so `ligado` is exact.
  const auto antes = ler_estado_do_armazenamento_reservado();
  if (antes == ArmazenamentoReservado::NaoRodou)
    return falha(std::string(
        "O Windows recusou informar se há espaço reservado, mesmo com o QUELMO como administrador. Sem saber o estado "
        "atual não há como desfazer depois, então nada foi alterado."));
  if (antes == ArmazenamentoReservado::OutraResposta) return falha(std::string("Este Windows não tem Armazenamento Reservado."));
  const bool ligado = antes == ArmazenamentoReservado::Ligado;
  if (ligado == a.enabled) return ja_estava(r);
  const mudancas::ReservedStorage registro{ligado};
  if (auto p = m.prever(registro); !p) return falha(std::move(p.error()));
  if (auto mudou = mudancas::mudar_armazenamento_reservado(a.enabled); !mudou) return falha(std::move(mudou.error()));
  m.anotar(registro);
  const auto depois = ler_estado_do_armazenamento_reservado();
  // After the change, both of the unclear answers become "not known", so they count as an
  // unconfirmed result and not as a wrong state.
  const Ligado relido = depois == ArmazenamentoReservado::Ligado     ? Ligado::Sim
                        : depois == ArmazenamentoReservado::Desligado ? Ligado::Nao
                                                                      : Ligado::NaoSabe;
  const Conferencia c = comparar_estado_relido(a.enabled, relido);
  if (c.tipo == Conferencia::Tipo::Confere) return std::optional<std::string>("Espaço reservado devolvido ao disco.");
  return resultado_da_conferencia(c, "o Armazenamento Reservado");
}

}  // namespace quelmo::ajustes::acoes
