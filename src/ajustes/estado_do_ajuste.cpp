/*
 * Reads what the machine holds for each action of a tweak and folds the readings into one state
 * for the row. estado_do_ajuste asks the history first, then the row's requirement, and only then
 * has estado_da_acao read each action through one of the small readers below; juntar_estados
 * reduces the list by a fixed precedence. The readers keep "could not be read" apart from "nothing
 * here to act on", because the two lead to different row states. Nothing is stored here between
 * calls, so a new call reads again.
 */
#include "ajustes/estado_do_ajuste.hpp"
#include "base/visitas.hpp"

#include <fmt/format.h>

#include "acesso/registro.hpp"
#include "ajustes/leituras.hpp"
#include "base/textos.hpp"
#include "mudancas/setters.hpp"

namespace quelmo::ajustes {
namespace {

using mudancas::PreviousValue;
using mudancas::TipoDeValorAnterior;

// Gives the table's target the shape of a registry reading, so both sides can go through
// valores_do_registro_iguais. A target is a number, a text or bytes, never an absence, so a
// missing value cannot match it.
PreviousValue alvo_como_valor(const RegistryData& d) {
  return std::visit(base::Visitas{
                        [](const dado::Dword& v) { return PreviousValue::de_dword(v.valor); },
                        [](const dado::Text& v) { return PreviousValue::de_texto(std::string(v.valor)); },
                        [](const dado::Binary& v) {
                          return PreviousValue::de_binario(std::vector<std::uint8_t>(v.valor.begin(), v.valor.end()));
                        },
                    },
                    d);
}

// For readings where Sim means the target is in place. The caller chooses what an unknown reading
// weighs: with NaoSeAplica, as the MSI and network card checks pass, a row holding only that
// action ends Unavailable instead of Unknown.
EstadoDaAcao do_ligado(Ligado l, EstadoDaAcao se_nao_sabe) {
  switch (l) {
    case Ligado::Sim: return EstadoDaAcao::JaNoAlvo;
    case Ligado::Nao: return EstadoDaAcao::Diferente;
    case Ligado::NaoSabe: return se_nao_sabe;
  }
  return se_nao_sabe;
}

// A key that belongs to a missing service leaves before any value is read. A value that does not
// exist is still a successful reading, with an absent kind: against a Dword target of 1 the kinds
// differ, so the answer is Diferente and not NaoLeu.
EstadoDaAcao registro(const acao::Registry& r) {
  if (servico_ausente_da_chave(r.hive, r.path)) return EstadoDaAcao::NaoSeAplica;
  auto v = acesso::ler_valor_do_registro(r.hive, r.path, r.name);
  if (!v) return EstadoDaAcao::NaoLeu;
  return valores_do_registro_iguais(*v, alvo_como_valor(r.value)) ? EstadoDaAcao::JaNoAlvo : EstadoDaAcao::Diferente;
}

// The key's presence is settled before the start type is read, because a failed start type reading
// alone could not tell a missing service from an unreadable one.
EstadoDaAcao servico(const acao::DisableService& s) {
  switch (chave_hklm_existe(fmt::format("SYSTEM\\CurrentControlSet\\Services\\{}", s.name))) {
    case PresencaDaChave::Ausente: return EstadoDaAcao::NaoSeAplica;
    case PresencaDaChave::Ilegivel: return EstadoDaAcao::NaoLeu;
    case PresencaDaChave::Presente: break;
  }
  auto tipo = mudancas::ler_tipo_de_inicio_do_servico(s.name);
  if (!tipo) return EstadoDaAcao::NaoLeu;
  return *tipo == "disabled" ? EstadoDaAcao::JaNoAlvo : EstadoDaAcao::Diferente;
}

EstadoDaAcao nagle() {
  auto interfaces = listar_subchaves_do_registro("HKLM", CHAVE_DAS_INTERFACES);
  if (!interfaces) return EstadoDaAcao::NaoLeu;
  // With no interface there is nothing to change, so the empty list leaves here and
  // nagle_ja_desligado does not have to judge it.
  if (interfaces->empty()) return EstadoDaAcao::NaoSeAplica;
  return nagle_ja_desligado(*interfaces) ? EstadoDaAcao::JaNoAlvo : EstadoDaAcao::Diferente;
}

// The target is hibernation off, so Sim and Nao map the opposite way from do_ligado.
EstadoDaAcao hibernacao() {
  switch (ler_hibernacao_ligada()) {
    case Ligado::Sim: return EstadoDaAcao::Diferente;
    case Ligado::Nao: return EstadoDaAcao::JaNoAlvo;
    case Ligado::NaoSabe: return EstadoDaAcao::NaoLeu;
  }
  return EstadoDaAcao::NaoLeu;
}

EstadoDaAcao compressao(const acao::MemoryCompression& m) {
  const Ligado l = ler_compressao_de_memoria_ligada();
  // NaoSabe has to leave first: the comparison below would take it for "off" and report JaNoAlvo
  // whenever the action wants compression off.
  if (l == Ligado::NaoSabe) return EstadoDaAcao::NaoLeu;
  // The action can ask for either side: wanted off and read off is false == false, so JaNoAlvo;
  // wanted on and read off is Diferente.
  return (l == Ligado::Sim) == m.enabled ? EstadoDaAcao::JaNoAlvo : EstadoDaAcao::Diferente;
}

EstadoDaAcao limites_de_boot() {
  // Without elevation the boot settings are not queried and the action counts as Diferente, which
  // keeps the row Available instead of Unknown. The other readers that check elevation answer the
  // same way.
  if (!processo_elevado_agora()) return EstadoDaAcao::Diferente;
  // A listing that could not be read is not "no limit": the state stays unread.
  auto limites = ler_limites_de_boot_lidos();
  if (!limites) return EstadoDaAcao::NaoLeu;
  return limites->empty() ? EstadoDaAcao::JaNoAlvo : EstadoDaAcao::Diferente;
}

EstadoDaAcao armazenamento(const acao::ReservedStorage& a) {
  if (!processo_elevado_agora()) return EstadoDaAcao::Diferente;
  switch (ler_estado_do_armazenamento_reservado()) {
    case ArmazenamentoReservado::Ligado: return a.enabled ? EstadoDaAcao::JaNoAlvo : EstadoDaAcao::Diferente;
    case ArmazenamentoReservado::Desligado: return a.enabled ? EstadoDaAcao::Diferente : EstadoDaAcao::JaNoAlvo;
    // An answer that is neither on nor off means there is nothing to switch here, while a command
    // that did not run says nothing about the machine and stays unread.
    case ArmazenamentoReservado::OutraResposta: return EstadoDaAcao::NaoSeAplica;
    case ArmazenamentoReservado::NaoRodou: return EstadoDaAcao::NaoLeu;
  }
  return EstadoDaAcao::NaoLeu;
}

EstadoDaAcao relogio_de_plataforma() {
  if (!processo_elevado_agora()) return EstadoDaAcao::Diferente;
  // An entry that could not be read is not an entry without the element.
  auto entrada = ler_entrada_de_boot();
  if (!entrada) return EstadoDaAcao::NaoLeu;
  // The target is the absence of the element, so finding its line means there is still something
  // to remove.
  return linha_de_boot(*entrada, "useplatformclock", 16) ? EstadoDaAcao::Diferente : EstadoDaAcao::JaNoAlvo;
}

EstadoDaAcao hipervisor() {
  if (!processo_elevado_agora()) return EstadoDaAcao::Diferente;
  const auto tipo = ler_tipo_do_hipervisor();
  if (!tipo) return EstadoDaAcao::NaoLeu;
  return *tipo == "off" ? EstadoDaAcao::JaNoAlvo : EstadoDaAcao::Diferente;
}

EstadoDaAcao janelas() {
  auto a = ler_ajuste_de_janelas();
  if (!a) return EstadoDaAcao::NaoLeu;
  // Two levels: an empty optional is a failed reading, while the value inside says what was found,
  // including that the setting does not apply. clock_da_placa follows the same scheme.
  switch (*a) {
    case AjusteDeJanelas::NaoEWindows11: return EstadoDaAcao::NaoSeAplica;
    case AjusteDeJanelas::Ligado: return EstadoDaAcao::JaNoAlvo;
    case AjusteDeJanelas::Desligado: return EstadoDaAcao::Diferente;
  }
  return EstadoDaAcao::NaoLeu;
}

EstadoDaAcao clock_da_placa() {
  auto c = ler_clock_maximo_da_placa();
  if (!c) return EstadoDaAcao::NaoLeu;
  switch (*c) {
    case ClockDaPlaca::SemPlaca: return EstadoDaAcao::NaoSeAplica;
    case ClockDaPlaca::Ligado: return EstadoDaAcao::JaNoAlvo;
    case ClockDaPlaca::Desligado: return EstadoDaAcao::Diferente;
  }
  return EstadoDaAcao::NaoLeu;
}

EstadoDaAcao valor_de_boot(const acao::BootValor& b) {
  if (!processo_elevado_agora()) return EstadoDaAcao::Diferente;
  const auto v = ler_valor_de_boot_lido(b.nome);
  if (std::holds_alternative<BootNaoLido>(v)) return EstadoDaAcao::NaoLeu;
  // An absent element is a good reading, but the action wants an explicit value, so it is still to
  // be applied.
  if (std::holds_alternative<BootAusente>(v)) return EstadoDaAcao::Diferente;
  // The two checks above must come first, since std::get throws when the variant holds another
  // alternative. The comparison is exact, unlike the one in texto_lido.
  return std::get<std::string>(v) == b.valor ? EstadoDaAcao::JaNoAlvo : EstadoDaAcao::Diferente;
}

EstadoDaAcao texto_lido(const std::optional<std::string>& lido, std::string_view alvo) {
  if (!lido) return EstadoDaAcao::NaoLeu;
  // ASCII case is ignored, so "Disabled" read against a target of "disabled" is already at the
  // target.
  return base::iguais_sem_caixa_ascii(*lido, alvo) ? EstadoDaAcao::JaNoAlvo : EstadoDaAcao::Diferente;
}

EstadoDaAcao adaptador(const acao::RedeAdaptador& a) {
  auto placas = listar_placas_com_recurso(a.recurso);
  if (!placas) return EstadoDaAcao::NaoLeu;
  // The list holds the adapters that still have the feature on. Empty is therefore the target,
  // also when no adapter has the feature at all.
  return placas->empty() ? EstadoDaAcao::JaNoAlvo : EstadoDaAcao::Diferente;
}

}  // namespace

std::string_view nome_do_estado(OptimizationState e) {
  switch (e) {
    case OptimizationState::Applied: return "Applied";
    case OptimizationState::AlreadyOptimal: return "AlreadyOptimal";
    case OptimizationState::Available: return "Available";
    case OptimizationState::Unavailable: return "Unavailable";
    case OptimizationState::Unknown: return "Unknown";
  }
  return "Unknown";
}

// The kind decides which field is compared; the others are ignored. Absent and AbsentKey are
// different kinds, so a missing value in an existing key does not equal a missing key.
bool valores_do_registro_iguais(const PreviousValue& a, const PreviousValue& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case TipoDeValorAnterior::Absent:
    case TipoDeValorAnterior::AbsentKey: return true;
    case TipoDeValorAnterior::Dword: return a.dword == b.dword;
    case TipoDeValorAnterior::Text: return a.texto == b.texto;
    case TipoDeValorAnterior::Binary: return a.bytes == b.bytes;
  }
  return false;
}

bool esta_no_historico(const std::vector<mudancas::AppliedOptimization>& historico, std::string_view id) {
  for (const auto& e : historico)
    if (e.optimization_id == id) return true;
  return false;
}

// A row without a requirement passes. The memory minimum is inclusive: a row asking for 16 passes
// with 16 and fails with 15.
bool requisito_atendido(const OptimizationEntry& ajuste) {
  if (!ajuste.requisito) return true;
  return std::visit(base::Visitas{
                        [](const requisito::SistemaEmSsd&) {
                          return fatos_da_maquina().disco_do_sistema == acesso::TipoDeDisco::Ssd;
                        },
                        [](const requisito::MemoriaMinimaGb& m) { return m.gb <= fatos_da_maquina().memoria_gb; },
                        [](const requisito::WddmMinimo& w) {
                          auto v = acesso::ler_valor_do_registro(
                              "HKLM", "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers\\FeatureSetUsage",
                              "WddmVersion_Max");
                          // A failed reading, a missing value or one of another kind counts as not
                          // met, so the row becomes Unavailable and not Unknown.
                          return v && v->kind == TipoDeValorAnterior::Dword && v->dword >= w.versao;
                        },
                    },
                    *ajuste.requisito);
}

// Each action kind has its own lambda and none is generic, so a kind added to the variant needs a
// reader here before this compiles.
EstadoDaAcao estado_da_acao(const OptimizationAction& a) {
  return std::visit(
      base::Visitas{
          [](const acao::Registry& r) { return registro(r); },
          [](const acao::DisableService& s) { return servico(s); },
          [](const acao::PlanoQuelmo&) {
            // Only the active plan is the target; one that exists but is inactive is still to be
            // applied, just like one that is absent.
            switch (plano_quelmo_esta_ativo()) {
              case PlanoQuelmoAtivo::Ativo: return EstadoDaAcao::JaNoAlvo;
              case PlanoQuelmoAtivo::PresenteInativo:
              case PlanoQuelmoAtivo::Ausente: return EstadoDaAcao::Diferente;
              case PlanoQuelmoAtivo::Ilegivel: return EstadoDaAcao::NaoLeu;
            }
            return EstadoDaAcao::NaoLeu;
          },
          [](const acao::DisableNagle&) { return nagle(); },
          [](const acao::DisableHibernation&) { return hibernacao(); },
          [](const acao::MemoryCompression& m) { return compressao(m); },
          [](const acao::ClearBootLimits&) { return limites_de_boot(); },
          [](const acao::GpuMsiMode&) { return do_ligado(conferir_modo_msi(), EstadoDaAcao::NaoSeAplica); },
          [](const acao::NicPowerSaving&) {
            return do_ligado(conferir_economia_da_placa_de_rede(), EstadoDaAcao::NaoSeAplica);
          },
          [](const acao::ReservedStorage& r) { return armazenamento(r); },
          [](const acao::RemoveForcedPlatformClock&) { return relogio_de_plataforma(); },
          [](const acao::DisableHypervisor&) { return hipervisor(); },
          [](const acao::AccessibilityKeysOff&) {
            // This reader returns just the keys still on and has no unread outcome, so this action
            // never yields NaoLeu.
            return teclas_de_acessibilidade_ligadas().empty() ? EstadoDaAcao::JaNoAlvo : EstadoDaAcao::Diferente;
          },
          [](const acao::JanelasVazezevdas&) { return janelas(); },
          [](const acao::ClockMaximoDaPlaca&) { return clock_da_placa(); },
          [](const acao::BootValor& b) { return valor_de_boot(b); },
          [](const acao::RedeTcp& t) { return texto_lido(ler_parametro_tcp(t.parametro), t.valor); },
          [](const acao::RedeOffload& o) { return texto_lido(ler_offload_global(o.recurso), o.valor); },
          [](const acao::RedeAdaptador& r) { return adaptador(r); },
      },
      a);
}

// The order of the tests is the precedence. {JaNoAlvo, NaoLeu} gives Unknown, and adding one
// Diferente makes it Available, since there is known work to do. {JaNoAlvo, NaoSeAplica} gives
// AlreadyOptimal.
OptimizationState juntar_estados(const std::vector<EstadoDaAcao>& estados) {
  auto algum = [&](EstadoDaAcao e) { return std::find(estados.begin(), estados.end(), e) != estados.end(); };
  if (algum(EstadoDaAcao::Diferente)) return OptimizationState::Available;
  if (algum(EstadoDaAcao::NaoLeu)) return OptimizationState::Unknown;
  if (algum(EstadoDaAcao::JaNoAlvo)) return OptimizationState::AlreadyOptimal;
  // Reached when the actions are all NaoSeAplica, and also for an empty list.
  return OptimizationState::Unavailable;
}

OptimizationState estado_do_ajuste(const OptimizationEntry& ajuste,
                                   const std::vector<mudancas::AppliedOptimization>& historico) {
  // The history wins over the machine: a recorded tweak is Applied without any reading, even if
  // something has changed its values since.
  if (esta_no_historico(historico, ajuste.id)) return OptimizationState::Applied;
  // An unmet requirement also ends here, which spares the action readings and the external
  // programs some of them run.
  if (!requisito_atendido(ajuste)) return OptimizationState::Unavailable;
  std::vector<EstadoDaAcao> estados;
  estados.reserve(ajuste.actions.size());
  // Every action is read, also after the first Diferente: the reads are what the list reports.
  for (const auto& a : ajuste.actions) estados.push_back(estado_da_acao(a));
  return juntar_estados(estados);
}

}  // namespace quelmo::ajustes
