// The network stack: Nagle on the IP interfaces, adapter power saving, the Internet TCP template,
// global offloads and per-adapter offload features.
#include <fmt/format.h>

#include <algorithm>

#include "acesso/powershell.hpp"
#include "acesso/registro.hpp"
#include "ajustes/acoes.hpp"
#include "base/textos.hpp"
#include "mudancas/setters.hpp"
#include "mudancas/validacao.hpp"
#include "scripts/setters_ps.hpp"
#include "scripts/trechos.hpp"

namespace quelmo::ajustes::acoes {
namespace {

using mudancas::ActionStatus;

// Changes network settings at three levels: registry values of interfaces and adapters,
// system-wide TCP and offload parameters, and features of single adapters. Registry writes go
// through the annotated writer, which records each value itself; the other actions call prever
// before a change and anotar after it. TCP and global offload share one template that takes the
// reading, changing and recording steps as callables. A former value or adapter name that could
// not be stored for the undo is refused before the change. This helper is the template's test for
// that: 1 to 32 ASCII letters or digits.
bool alfanumerico_curto(std::string_view v) {
  return !v.empty() && v.size() <= 32 && std::all_of(v.begin(), v.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// The steps RedeTcp and RedeOffload share; `prefixo` is "TCP " for the TCP kind, "" for the offload.
template <class Ler, class Mudar, class Registro>
RespostaDaAcao parametro_de_rede(std::string_view nome, std::string_view valor, std::string_view prefixo, Ler&& ler,
                                 Mudar&& mudar, Registro&& registro, MudancasDoAjuste& m, ActionResult& r) {
  // An empty answer means that Windows gave no value. Without one there is nothing to return to,
  // so the action is skipped.
  const std::optional<std::string> antes = ler();
  if (!antes) return pulada(r, fmt::format("O Windows não informou o {}{}.", prefixo, nome));
  r.before_value = *antes;
  r.expected_value = std::string(valor);
  // Letter case is ignored, so "Disabled" already satisfies "disabled". This comes before the
  // storage test because no undo record is needed when nothing changes.
  if (base::iguais_sem_caixa_ascii(*antes, valor)) return ja_estava(r);
  if (!alfanumerico_curto(*antes))
    return pulada(r, fmt::format("O valor atual do {}{} não pode ser guardado para o desfazer.", prefixo, nome));
  if (auto p = m.prever(registro(*antes)); !p) return falha(std::move(p.error()));
  // A refusal by Windows is reported as unsupported, not as a failure, and returns before anotar,
  // so no record is made for it.
  if (auto x = mudar(); !x) return sem_suporte(r, fmt::format("O Windows recusou mudar o {}{}: {}", prefixo, nome, x.error()));
  m.anotar(registro(*antes));
  const std::optional<std::string> depois = ler();
  r.after_value = depois;
  // Both sides are lowered before the comparison so that a difference in case alone is no
  // mismatch. The report in after_value keeps the text as Windows gave it.
  const auto relido = depois ? std::optional<std::string>(base::minusculas_ascii(*depois)) : std::nullopt;
  return resultado_da_conferencia(comparar_texto_relido(base::minusculas_ascii(valor), relido), nome);
}

}  // namespace

// Works in both directions, with `ligar` choosing the verb. The feature must be on the fixed list
// because, unlike the adapter's name, it becomes part of the script's text.
Resultado<void> mudar_recurso_da_placa(std::string_view recurso, std::string_view placa, bool ligar) {
  if (std::find(std::begin(mudancas::RECURSOS_DO_ADAPTADOR), std::end(mudancas::RECURSOS_DO_ADAPTADOR), recurso) ==
      std::end(mudancas::RECURSOS_DO_ADAPTADOR))
    return falha(fmt::format("{} não é um recurso que o QUELMO muda.", recurso));
  // Builds a record with just this adapter and runs the record's own validation on it, so both
  // places follow one rule for names. The message escapes control characters because the name was
  // just refused.
  if (!mudancas::validar_registro(mudancas::RedeAdaptador{std::string(recurso), {std::string(placa)}}))
    return falha(fmt::format("O nome da placa de rede {} não é válido.", base::escapar_controles(placa)));
  // The adapter's name is handed over as $placa, never as part of the script's text.
  const std::string script = trechos::preencher(
      mudancas::scripts::ADAPTADOR, {{"placa", "$placa"}, {"verbo", ligar ? "Enable" : "Disable"}, {"recurso", recurso}});
  auto r = acesso::rodar_script_powershell(script, {acesso::ValorDoScript{"placa", std::string(placa)}});
  if (!r) {
    // The script marks a missing adapter with a known text. It is searched for anywhere in the
    // error, since other output may surround it, and turned into a message that names the adapter.
    if (r.error().find(mudancas::scripts::NENHUMA_PLACA) != std::string::npos)
      return falha(fmt::format("Não encontrei a placa de rede {}. Nada foi alterado.", placa));
    return falha(std::move(r.error()));
  }
  return {};
}

RespostaDaAcao desligar_nagle(MudancasDoAjuste& m, ActionResult&) {
  auto interfaces = listar_subchaves_do_registro("HKLM", CHAVE_DAS_INTERFACES);
  if (!interfaces) return falha(std::move(interfaces.error()));
  // Counts values, not interfaces: each interface gets two, so three unreadable interfaces would
  // count as 6.
  std::size_t sem_confirmar = 0;
  for (const auto& interface : *interfaces) {
    const std::string chave = fmt::format("{}\\{}", CHAVE_DAS_INTERFACES, interface);
    for (std::string_view nome : {"TcpAckFrequency", "TCPNoDelay"}) {
      if (auto g = gravar_dword_anotado(m, "HKLM", chave, nome, 1); !g) return falha(std::move(g.error()));
      // Each value is read back right after its own write, so a mismatch stops the loop before
      // more interfaces are touched.
      const Conferencia c = comparar_com_o_alvo(dado::Dword{1}, acesso::ler_valor_do_registro("HKLM", chave, nome));
      // An unreadable value isn't treated as wrong. The write was accepted, so the loop goes on
      // and the final message says how many stayed unconfirmed.
      if (c.tipo == Conferencia::Tipo::NaoLeu) ++sem_confirmar;
      if (c.tipo == Conferencia::Tipo::Difere)
        return falha(fmt::format(
            "O Windows aceitou gravar {} nesta placa de rede, mas ao reler o valor é {}. Nada ficou aplicado.", nome,
            c.lido));
    }
  }
  if (sem_confirmar > 0)
    return std::optional<std::string>(
        fmt::format("{} valor(es) foram gravados, mas não foi possível reler para confirmar.", sem_confirmar));
  return std::optional<std::string>();
}

RespostaDaAcao economia_da_placa_de_rede(MudancasDoAjuste& m, ActionResult&) {
  auto placas = listar_placas_de_rede_fisicas();
  if (!placas) return falha(std::move(placas.error()));
  if (placas->empty()) return falha(std::string("Nenhuma placa de rede encontrada."));
  // Writes every physical adapter found and stops at the first refusal; those already written keep
  // their records.
  for (const auto& chave : *placas)
    if (auto g = gravar_dword_anotado(m, "HKLM", chave, "PnPCapabilities", 24); !g) return falha(std::move(g.error()));
  // One check after the loop covers the adapters together, and an unreadable state stays distinct
  // from power saving still being on.
  const Ligado agora = conferir_economia_da_placa_de_rede();
  const Conferencia c = agora == Ligado::Sim   ? Conferencia::confere()
                        : agora == Ligado::Nao ? Conferencia::difere("false")
                                               : Conferencia::nao_leu();
  return resultado_da_conferencia(c, "a economia de energia da placa de rede");
}

RespostaDaAcao parametro_tcp(const acao::RedeTcp& a, MudancasDoAjuste& m, ActionResult& r) {
  // The lambdas capture by reference, which holds because the template calls them before it
  // returns. The record takes its own copies of the name and former value, so it can outlive the
  // action.
  return parametro_de_rede(
      a.parametro, a.valor, "TCP ", [&] { return ler_parametro_tcp(a.parametro); },
      [&] { return mudancas::mudar_parametro_tcp(a.parametro, a.valor); },
      [&](const std::string& antes) { return mudancas::RedeTcp{std::string(a.parametro), antes}; }, m, r);
}

RespostaDaAcao offload_global(const acao::RedeOffload& a, MudancasDoAjuste& m, ActionResult& r) {
  // Same steps as the TCP kind, with an empty prefix in the messages and the offload record for
  // the undo.
  return parametro_de_rede(
      a.recurso, a.valor, "", [&] { return ler_offload_global(a.recurso); },
      [&] { return mudancas::mudar_offload_global(a.recurso, a.valor); },
      [&](const std::string& antes) { return mudancas::RedeOffload{std::string(a.recurso), antes}; }, m, r);
}

RespostaDaAcao recurso_das_placas(const acao::RedeAdaptador& a, MudancasDoAjuste& m, ActionResult& r) {
  auto placas = listar_placas_com_recurso(a.recurso);
  if (!placas) return falha(std::move(placas.error()));
  // The list holds just the adapters where the feature is to be turned off, so an empty one means
  // the target already holds.
  if (placas->empty()) return ja_estava(r);
  const std::string recurso(a.recurso);
  std::vector<std::string> desligadas, recusaram;
  for (const auto& placa : *placas) {
    // The announcement lists the adapters already switched plus the next. If B refuses among A, B
    // and C, the rounds announce {A}, {A, B} and {A, C}, and the final record is {A, C}.
    auto com_esta = desligadas;
    com_esta.push_back(placa);
    // A refused announcement ends the action, unlike an adapter that refuses the change. Adapters
    // switched in earlier rounds are recorded first so the undo still covers them.
    if (auto p = m.prever(mudancas::RedeAdaptador{recurso, com_esta}); !p) {
      if (!desligadas.empty()) m.anotar(mudancas::RedeAdaptador{recurso, desligadas});
      return falha(std::move(p.error()));
    }
    // One adapter's refusal doesn't stop the others. Its error text is dropped and only its name
    // is kept for the message.
    if (mudar_recurso_da_placa(a.recurso, placa, false))
      desligadas.push_back(placa);
    else
      recusaram.push_back(placa);
  }
  if (desligadas.empty()) return sem_suporte(r, fmt::format("Nenhuma placa de rede aceitou desligar o {}.", a.recurso));
  m.anotar(mudancas::RedeAdaptador{recurso, desligadas});
  if (!recusaram.empty())
    return std::optional<std::string>(
        fmt::format("{} desligado em {}; {} recusou.", a.recurso, base::juntar(desligadas), base::juntar(recusaram)));
  return std::optional<std::string>(fmt::format(
      "{} desligado em {}. A internet pode ter caído por alguns segundos.", a.recurso, base::juntar(desligadas)));
}

}  // namespace quelmo::ajustes::acoes
