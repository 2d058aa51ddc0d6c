// The graphics card's interrupts and clock, the accessibility shortcuts and Windows 11's windowed-game
// switch: device registry keys and per-user settings.
#include <fmt/format.h>

#include "acesso/registro.hpp"
#include "base/textos.hpp"
#include "ajustes/acoes.hpp"
#include "mudancas/setters.hpp"

namespace quelmo::ajustes::acoes {
namespace {

using mudancas::TipoDeValorAnterior;

// Turns on graphics and accessibility settings through registry writes, mostly with the shared
// annotated writers, which announce and record each value by themselves. That is why these actions
// never call prever or anotar directly. Each one looks up its targets or their state first. The
// two graphics card actions then read the state back and turn it into a Conferencia, while the two
// per-user ones report success once the writes are accepted. If a write fails midway, the values
// written before it are already recorded for the undo.
constexpr std::string_view ENTRADA_DE_JANELAS = "SwapEffectUpgradeEnable";

}  // namespace

std::string texto_com_janelas_vazezevdas(std::string_view atual) {
  std::string r;
  // Walks the entries one by one. For "A=1; SwapEffectUpgradeEnable=0;B=2" it keeps "A=1", drops
  // the second piece and keeps "B=2", giving "A=1;B=2;SwapEffectUpgradeEnable=1;". Empty input
  // makes a single pass and leaves just the new entry.
  while (true) {
    const auto p = atual.find(';');
    // Without a further ";" p is npos, and substr then takes the whole rest, so the last entry
    // needs no separator after it.
    const std::string_view pedaco = base::aparar_ascii(atual.substr(0, p));
    const auto igual = pedaco.find('=');
    const bool e_a_entrada = igual != std::string_view::npos && base::aparar_ascii(pedaco.substr(0, igual)) == ENTRADA_DE_JANELAS;
    // Empty pieces come from doubled or trailing separators and are dropped, so they don't pile up
    // when the text is rewritten.
    if (!pedaco.empty() && !e_a_entrada) r += std::string(pedaco) + ";";
    if (p == std::string_view::npos) break;
    atual.remove_prefix(p + 1);
  }
  return r + std::string(ENTRADA_DE_JANELAS) + "=1;";
}

RespostaDaAcao modo_msi(MudancasDoAjuste& m, ActionResult&) {
  const auto chaves = listar_chaves_msi_da_placa_de_video();
  if (chaves.empty()) return falha(std::string("Nenhuma placa de vídeo reconhecida para este ajuste."));
  // All keys are written, including those that may already hold 1. The first refused write ends
  // the action.
  for (const auto& chave : chaves)
    if (auto g = gravar_dword_anotado(m, "HKLM", chave, "MSISupported", 1); !g) return falha(std::move(g.error()));
  const Ligado agora = conferir_modo_msi();
  // Three outcomes stay apart: on, off, and unreadable. An unreadable state must not be reported
  // as a mismatch.
  const Conferencia c = agora == Ligado::Sim   ? Conferencia::confere()
                        : agora == Ligado::Nao ? Conferencia::difere("false")
                                               : Conferencia::nao_leu();
  return resultado_da_conferencia(c, "o modo MSI da placa de vídeo");
}

RespostaDaAcao clock_maximo_da_placa(MudancasDoAjuste& m, ActionResult& r) {
  auto chaves = listar_chaves_da_placa_nvidia();
  if (!chaves) return falha(std::move(chaves.error()));
  std::size_t gravadas = 0;
  for (const auto& chave : *chaves) {
    auto atual = acesso::ler_valor_do_registro("HKLM", chave, "DisableDynamicPstate");
    if (!atual) return falha(std::move(atual.error()));
    // Only a DWORD of 1 counts as done. A missing value, another kind or another number is
    // written, and the writer records what was there.
    if (atual->kind == TipoDeValorAnterior::Dword && atual->dword == 1) continue;
    if (auto g = gravar_dword_anotado(m, "HKLM", chave, "DisableDynamicPstate", 1); !g) return falha(std::move(g.error()));
    ++gravadas;
  }
  // Zero writes has two causes: no keys were listed, or all of them already held 1. Reading the
  // state tells a PC without the card from one where nothing is left to do.
  if (gravadas == 0) {
    auto agora = ler_clock_maximo_da_placa();
    if (!agora) return falha(std::move(agora.error()));
    if (*agora == ClockDaPlaca::SemPlaca) return sem_suporte(r, "Não há placa NVIDIA neste PC.");
    return ja_estava(r);
  }
  const auto agora = ler_clock_maximo_da_placa();
  const Conferencia c = !agora                             ? Conferencia::nao_leu()
                        : *agora == ClockDaPlaca::Ligado    ? Conferencia::confere()
                        : *agora == ClockDaPlaca::SemPlaca ? Conferencia::difere("sem placa NVIDIA")
                                                           : Conferencia::difere("sem o clock fixo");
  // A failed check is passed on as it is. Any other answer is replaced by the count, which covers
  // only the keys written now: with three keys and one already at 1, it says 2.
  if (auto x = resultado_da_conferencia(c, "o clock fixo da placa NVIDIA"); !x) return x;
  return std::optional<std::string>(
      fmt::format("Clock fixo gravado em {} placa(s) NVIDIA. Vale depois de reiniciar.", gravadas));
}

RespostaDaAcao teclas_de_acessibilidade(MudancasDoAjuste& m, ActionResult& r) {
  // Taken before the writes, because the final message names the shortcuts that were on at the
  // start.
  const auto ligadas = teclas_de_acessibilidade_ligadas();
  if (ligadas.empty()) return ja_estava(r);
  for (const auto& tecla : TECLAS_DE_ACESSIBILIDADE) {
    const auto flags = ler_flags_da_tecla(tecla.caminho);
    if (!flags || (*flags & 1u) == 0) continue;
    // Clears bit 0 and keeps the other options, so flags of 511 are stored as "510". The number is
    // written as text, not as a DWORD.
    if (auto g = gravar_texto_anotado(m, "HKCU", tecla.caminho, "Flags", std::to_string(*flags & ~1u)); !g)
      return falha(std::move(g.error()));
  }
  // Runs once after the loop, when all the new flags are in the registry, instead of once per key.
  mudancas::propagar_painel_de_controle();
  return std::optional<std::string>(base::juntar(ligadas) + " desligada(s).");
}

RespostaDaAcao janelas_vazezevdas(MudancasDoAjuste& m, ActionResult& r) {
  auto estado = ler_ajuste_de_janelas();
  if (!estado) return falha(std::move(estado.error()));
  if (*estado == AjusteDeJanelas::NaoEWindows11) return pulada(r, "Esta opção só existe no Windows 11.");
  if (*estado == AjusteDeJanelas::Ligado) return ja_estava(r);
  // The whole text is read because the value holds other preferences too. A read error stops here:
  // going on as if it were empty would wipe those entries.
  auto atual = acesso::ler_valor_do_registro("HKCU", CHAVE_DAS_PREFERENCIAS_DE_GPU, VALOR_DAS_PREFERENCIAS_DE_GPU);
  if (!atual) return falha(std::move(atual.error()));
  // A missing value, or one that isn't text, counts as empty, so the new text then has only the
  // one entry.
  const std::string texto =
      texto_com_janelas_vazezevdas(atual->kind == TipoDeValorAnterior::Text ? std::string_view(atual->texto) : "");
  if (auto g = gravar_texto_anotado(m, "HKCU", CHAVE_DAS_PREFERENCIAS_DE_GPU, VALOR_DAS_PREFERENCIAS_DE_GPU, texto); !g)
    return falha(std::move(g.error()));
  return std::optional<std::string>("Ligada. Vale a partir da próxima vez que o jogo abrir.");
}

}  // namespace quelmo::ajustes::acoes
