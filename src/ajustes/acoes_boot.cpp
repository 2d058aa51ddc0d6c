// The boot configuration of the running Windows entry ({current}), through bcdedit.
#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "ajustes/acoes.hpp"
#include "mudancas/setters.hpp"

namespace quelmo::ajustes::acoes {
namespace {

// Changes elements of the {current} boot entry through bcdedit and keeps their former values for
// the undo. The actions share one order: read the present state, answer early when it cannot be
// read or already holds, announce the coming record with prever, run the command, then store the
// record with anotar. A refused announcement therefore stops an action before its command runs.
// Apart from the removal of limits, the element is read again afterwards, because an accepted
// command alone does not prove the new state.
constexpr std::uint64_t LIMITE_S = 60;

// Keeps only success or the error text. The command's output is dropped, so callers learn the
// resulting state by reading the configuration again.
Resultado<void> bcdedit(std::vector<std::string> argumentos) {
  auto r = acesso::rodar_comando("bcdedit", argumentos, LIMITE_S);
  if (!r) return falha(std::move(r.error()));
  return {};
}

// Pairs each limit's name with the value it had when read, in list order. An empty list gives an
// empty record, so the failure paths below check for that before recording.
mudancas::BootLimits limites(const std::vector<mudancas::LimiteDeBoot>& lista) {
  mudancas::BootLimits b;
  for (const auto& l : lista) b.removed.emplace_back(l.nome, l.valor);
  return b;
}

}  // namespace

// The two states that carry no text must be answered first: std::get throws if the variant holds
// another alternative.
Conferencia comparar_valor_de_boot_relido(std::string_view esperado, const ValorDeBootLido& relido) {
  if (std::holds_alternative<BootNaoLido>(relido)) return Conferencia::nao_leu();
  if (std::holds_alternative<BootAusente>(relido)) return Conferencia::difere("ausente da configuração de boot");
  const auto& valor = std::get<std::string>(relido);
  if (valor == esperado) return Conferencia::confere();
  return Conferencia::difere(entre_aspas_de_depuracao(valor));
}

RespostaDaAcao limpar_limites_de_boot(MudancasDoAjuste& m, ActionResult& r) {
  // A listing that could not be read says nothing about the limits: taking it for "none" would mark
  // the tweak as done on a machine that still has them.
  auto lidos = ler_limites_de_boot_lidos();
  if (!lidos)
    return pulada(r, "Não foi possível ler os limites de inicialização (a configuração de boot só é lida como "
                     "administrador). Nada foi mudado neles.");
  if (lidos->empty()) return ja_estava(r);
  std::vector<mudancas::LimiteDeBoot> removidos;
  for (const auto& limite : *lidos) {
    // Each announcement covers the limits already removed plus the one about to go. With limits A
    // and B, the first round announces {A} and the second {A, B}, so no removal runs without
    // having been announced.
    auto com_este = removidos;
    com_este.push_back(limite);
    // A refusal here leaves the current limit untouched, but earlier rounds have already changed
    // the machine, so those removals are recorded before the error is returned.
    if (auto p = m.prever(limites(com_este)); !p) {
      if (!removidos.empty()) m.anotar(limites(removidos));
      return falha(std::move(p.error()));
    }
    if (auto x = bcdedit({"/deletevalue", "{current}", limite.nome}); !x) {
      // The limits taken away before this one are recorded, so the undo puts them back.
      if (!removidos.empty()) m.anotar(limites(removidos));
      return falha(std::move(x.error()));
    }
    // Added only once bcdedit has succeeded, so this list holds what is really gone and never the
    // limit that failed.
    removidos.push_back(limite);
  }
  m.anotar(limites(removidos));
  return std::optional<std::string>(fmt::format("{} limite(s) removido(s).", removidos.size()));
}

RespostaDaAcao tirar_relogio_de_plataforma(MudancasDoAjuste& m, ActionResult& r) {
  // The clock reader gives the same empty answer for an absent element and, possibly, for a failed
  // read. Checking first that the boot entry is readable lets an empty answer below count as
  // absent.
  if (!ler_entrada_de_boot())
    return pulada(r, "Não foi possível ler o relógio de plataforma (a configuração de boot só é lida como "
                     "administrador). Nada foi mudado nele.");
  const auto antes = ler_relogio_de_plataforma();
  if (!antes) return ja_estava(r);
  r.before_value = *antes;
  r.expected_value = "ausente";
  // A removed clock setting is stored as a limit record with a single name and value pair, so it
  // shares the record kind of limpar_limites_de_boot.
  const mudancas::BootLimits registro{{{"useplatformclock", *antes}}};
  if (auto p = m.prever(registro); !p) return falha(std::move(p.error()));
  if (auto x = bcdedit({"/deletevalue", "{current}", "useplatformclock"}); !x) return falha(std::move(x.error()));
  m.anotar(registro);
  // Here success means that the element is gone: any value still read back is an error, even
  // though bcdedit accepted the deletion.
  if (const auto agora = ler_relogio_de_plataforma())
    return falha(fmt::format(
        "O Windows aceitou o comando, mas o relógio de plataforma continua forçado em {}. Nada ficou aplicado.", *agora));
  return std::optional<std::string>(fmt::format("Relógio de plataforma forçado removido (estava em {}).", *antes));
}

RespostaDaAcao desligar_hipervisor(MudancasDoAjuste& m, ActionResult& r) {
  const auto antes = ler_tipo_do_hipervisor();
  if (!antes) return pulada(r, "Não foi possível ler como o hipervisor sobe no boot.");
  r.before_value = *antes;
  r.expected_value = "off";
  if (*antes == "off") return ja_estava(r);
  // Holds the launch type found before the change. It can't be "off" at this point, since that
  // case has already returned.
  const mudancas::BootLimits registro{{{"hypervisorlaunchtype", *antes}}};
  if (auto p = m.prever(registro); !p) return falha(std::move(p.error()));
  if (auto x = bcdedit({"/set", "{current}", "hypervisorlaunchtype", "off"}); !x) return falha(std::move(x.error()));
  m.anotar(registro);
  const Conferencia c = comparar_texto_relido("off", ler_tipo_do_hipervisor());
  if (c.tipo == Conferencia::Tipo::Confere)
    return std::optional<std::string>("Hipervisor desligado no boot — vale depois de reiniciar.");
  return resultado_da_conferencia(c, "o hipervisor no boot");
}

RespostaDaAcao valor_de_boot(const acao::BootValor& a, MudancasDoAjuste& m, ActionResult& r) {
  const ValorDeBootLido antes = ler_valor_de_boot_lido(a.nome);
  if (std::holds_alternative<BootNaoLido>(antes)) return pulada(r, "Só dá para ler a configuração de boot como administrador.");
  const std::string* valor_antes = std::get_if<std::string>(&antes);
  r.before_value = valor_antes ? *valor_antes : std::string("padrão");
  r.expected_value = std::string(a.valor);
  // An exact comparison: a value that differs only in letter case still goes on to be written. An
  // absent element never counts as holding, even if the wanted value equals the default.
  if (valor_antes && *valor_antes == a.valor) return ja_estava(r);
  // Checks the element against the allowed list and the new value before anything is announced or
  // run.
  if (auto ok = mudancas::validar_parametro_de_rede(ELEMENTOS_DE_BOOT_PERMITIDOS, a.nome, a.valor); !ok)
    return falha(std::move(ok.error()));
  // The undo writes the value found back through the same check: one it would refuse is not replaced.
  if (valor_antes && !mudancas::validar_parametro_de_rede(ELEMENTOS_DE_BOOT_PERMITIDOS, a.nome, *valor_antes))
    return pulada(r, fmt::format("O valor atual de {} não pode ser guardado para o desfazer.", a.nome));
  // An empty optional records that the element was absent, which is different from any text it
  // could have held. The word "padrão" above is for the report only and never enters the record.
  const mudancas::BootValor registro{std::string(a.nome),
                                     valor_antes ? std::optional<std::string>(*valor_antes) : std::nullopt};
  if (auto p = m.prever(registro); !p) return falha(std::move(p.error()));
  if (auto x = bcdedit({"/set", "{current}", std::string(a.nome), std::string(a.valor)}); !x)
    return falha(std::move(x.error()));
  m.anotar(registro);
  return resultado_da_conferencia(comparar_valor_de_boot_relido(a.valor, ler_valor_de_boot_lido(a.nome)), a.nome);
}

}  // namespace quelmo::ajustes::acoes
