/*
 * Turns a few intentions about processor power into concrete setting changes for one machine, and
 * builds the set of candidates to be compared. gerar_candidatos picks the parameter sets by who
 * controls the processor and by the machine's format, then passes each to montar_candidato. That
 * function sends every wanted value through Montagem, which looks the setting up in the plan
 * reading and files it as a change or as ignored with a reason. The order of calls matters, since
 * a later change to an alias replaces the earlier one.
 */
#include "motor_de_energia/candidatos.hpp"

#include <algorithm>
#include <cmath>

#include "base/textos.hpp"

namespace quelmo::motor_de_energia {
namespace {

using energia::ArquiteturaDaCpu;
using energia::ControleDaCpu;
using energia::FormatoDaMaquina;

// The candidate being built: its two lists over the model and the reading.
struct Montagem {
  // Both are references, so a Montagem must not outlive the machine and the reading it was built
  // from.
  const RetratoDeEnergia& maquina;
  const std::vector<AjusteLido>& leitura;
  std::vector<Mudanca> mudancas;
  std::vector<Ignorado> ignorados;

  // Nothing is written to Windows here. A setting missing from the reading or a value it does not
  // allow is recorded as ignored, and a change already listed for that alias then stays as it was.
  void mudar(std::string_view alias, std::uint32_t valor, MotivoDaMudanca motivo) {
    const AjusteLido* a = achar_pelo_alias(leitura, alias);
    if (!a) {
      ignorados.push_back({std::string(alias), MotivoDoIgnorado::NaoExiste});
      return;
    }
    if (!valor_permitido(*a, valor)) {
      ignorados.push_back({std::string(alias), MotivoDoIgnorado::ForaDaFaixa});
      return;
    }
    // Keeps one change per alias, with the last call winning.
    std::erase_if(mudancas, [&](const Mudanca& m) { return base::iguais_sem_caixa_ascii(m.alias, alias); });
    const bool desktop = maquina.formato == FormatoDaMaquina::Desktop;
    // The reading's spelling of the alias is preferred; the requested one serves for an entry
    // found by GUID alone. Battery values are set on desktops only, so on other formats dc stays
    // empty.
    mudancas.push_back({a->alias.value_or(std::string(alias)), a->subgrupo, a->guid, valor, desktop ? std::optional(valor) : std::nullopt, motivo});
  }

  // On a hybrid Intel processor the value goes to the performance cores' variant when the plan has one.
  void mudar_no_desempenho(std::string_view alias, std::uint32_t valor, MotivoDaMudanca motivo) {
    // The variant's alias is the base alias plus a 1: PERFINCTIME becomes PERFINCTIME1. Without
    // such an entry in the reading the base setting takes the value.
    const std::string com_um = std::string(alias) + "1";
    if (maquina.arquitetura == ArquiteturaDaCpu::IntelHibrida && achar_pelo_alias(leitura, com_um))
      mudar(com_um, valor, motivo);
    else
      mudar(alias, valor, motivo);
  }
};

}  // namespace

std::string_view nome_do_motivo(MotivoDaMudanca m) { return json::nome_da_variante(m); }
std::string_view nome_do_papel(PapelDoCandidato p) { return json::nome_da_variante(p); }

Resultado<Parametros> ler_parametros(std::string_view texto) { return json::ler_texto<Parametros>(texto); }

// The pointer leads into the caller's vector and lasts only while that vector is unchanged. The
// USB suspend setting may come without an alias, so it alone has a second search by GUID.
const AjusteLido* achar_pelo_alias(const std::vector<AjusteLido>& leitura, std::string_view alias) {
  for (const auto& a : leitura)
    if (a.alias && base::iguais_sem_caixa_ascii(*a.alias, alias)) return &a;
  if (!base::iguais_sem_caixa_ascii(alias, "USBSELECTIVESUSPEND")) return nullptr;
  for (const auto& a : leitura)
    if (!a.alias && a.guid == energia::GUID_SUSPENSAO_SELETIVA_DO_USB) return &a;
  return nullptr;
}

// A list of allowed values takes precedence over the range. With neither a list nor both limits,
// every value is refused.
bool valor_permitido(const AjusteLido& a, std::uint32_t valor) {
  if (a.possiveis.empty()) return a.minimo && a.maximo && *a.minimo <= valor && valor <= *a.maximo;
  return std::any_of(a.possiveis.begin(), a.possiveis.end(), [&](const auto& p) { return p.first == valor; });
}

Candidato montar_candidato(const RetratoDeEnergia& maquina, const std::vector<AjusteLido>& leitura, std::string id,
                           PapelDoCandidato papel, const Parametros& p) {
  Montagem m{maquina, leitura, {}, {}};
  const bool so = maquina.controle == ControleDaCpu::SistemaOperacional;
  const bool hibrida = maquina.arquitetura == ArquiteturaDaCpu::IntelHibrida;
  using M = MotivoDaMudanca;

  // An empty ac also differs from 100 and leads to the change, whereas the frequency cap below is
  // touched only when a nonzero value was read. Both apply to every candidate, the Windows default
  // included, and a missing setting is passed over without an ignored entry.
  if (const auto* teto = achar_pelo_alias(leitura, "PROCTHROTTLEMAX"); teto && teto->ac != 100u)
    m.mudar("PROCTHROTTLEMAX", 100, M::TetoNaoPodeLimitar);
  if (const auto* f = achar_pelo_alias(leitura, "PROCFREQMAX"); f && f->ac && *f->ac != 0)
    m.mudar("PROCFREQMAX", 0, M::TetoNaoPodeLimitar);
  if (p.epp_bruto) {
    if (so) {
      m.ignorados.push_back({"PERFEPP", MotivoDoIgnorado::CpuNaoSuporta});
    } else {
      // Converts the raw 0 to 255 scale into a percentage, with larger input held at 255. A raw 32
      // gives 12.5 and rounds to 13; 64 gives 25 and 128 gives 50.
      const auto pct = static_cast<std::uint32_t>(std::round(std::min<std::uint32_t>(*p.epp_bruto, 255) * 100.0 / 255.0));
      m.mudar_no_desempenho("PERFEPP", pct, M::EppDoCandidato);
      // Here the candidate's value went to PERFEPP1, so PERFEPP is listed with the value it
      // already has. That makes the efficiency cores' value an explicit part of the candidate.
      if (hibrida && achar_pelo_alias(leitura, "PERFEPP1"))
        if (const auto* atual = achar_pelo_alias(leitura, "PERFEPP"); atual && atual->ac)
          m.mudar("PERFEPP", *atual->ac, M::EppNucleosDeEficienciaPreservado);
    }
  }
  if (p.autonomia == Autonomia::Hardware) {
    if (so) m.ignorados.push_back({"PERFAUTONOMOUS", MotivoDoIgnorado::CpuNaoSuporta});
    else m.mudar("PERFAUTONOMOUS", 1, M::AutonomiaPeloHardware);
  }
  if (p.boost == Boost::Agressivo) m.mudar("PERFBOOSTMODE", 2, M::BoostAgressivoEmTeste);
  if (p.resposta == Resposta::Rapida) {
    m.mudar_no_desempenho("PERFINCTHRESHOLD", 30, M::SobeMaisCedo);
    m.mudar_no_desempenho("PERFINCTIME", 1, M::SobeSemEsperarJanela);
    m.mudar_no_desempenho("PERFINCPOL", 2, M::SobeDireto);
    m.mudar_no_desempenho("PERFDECPOL", 1, M::DesceEmDegraus);
    m.mudar_no_desempenho("PERFDECTIME", 3, M::DesceSemPressa);
    m.mudar("LATENCYHINTPERF", 100, M::DicaDeLatenciaDesempenho);
  }
  if (p.estacionamento == Estacionamento::Adaptativo) {
    // The share of cores kept awake is 25 on a notebook and 50 on any other format.
    m.mudar_no_desempenho("CPMINCORES", maquina.formato == FormatoDaMaquina::Notebook ? 25 : 50,
                          M::ReservaDeNucleosAcordada);
    m.mudar("CPINCREASETIME", 1, M::NucleosAcordamRapido);
    m.mudar("CPDECREASETIME", 20, M::NucleosDormemDevagar);
    m.mudar("LATENCYHINTUNPARK", 100, M::DicaDeLatenciaAcordaNucleos);
  } else if (p.estacionamento == Estacionamento::TodosAcordados) {
    m.mudar_no_desempenho("CPMINCORES", 100, M::TodosOsNucleosEmTeste);
  }
  if (hibrida && p.resposta == Resposta::Rapida) m.mudar("SCHEDPOLICY", 2, M::PreferirNucleosDeDesempenho);
  // A minimum is used only when the operating system controls the processor; elsewhere the request
  // is kept as ignored, so the result still shows it.
  if (p.minimo) {
    if (so) m.mudar("PROCTHROTTLEMIN", *p.minimo, M::MinimoEmCpuSemControleDeHardware);
    else m.ignorados.push_back({"PROCTHROTTLEMIN", MotivoDoIgnorado::CpuNaoSuporta});
  }
  if (p.pcie == Economia::Desligada) m.mudar("ASPM", 0, M::PcieEconomiaDesligadaEmTeste);
  if (p.usb == Economia::Desligada) m.mudar("USBSELECTIVESUSPEND", 0, M::UsbSuspensaoDesligadaEmTeste);
  return {std::move(id), papel, p, std::move(m.mudancas), std::move(m.ignorados)};
}

BateriaDeCandidatos gerar_candidatos(const RetratoDeEnergia& maquina, const std::vector<AjusteLido>& leitura) {
  const bool hardware = maquina.controle != ControleDaCpu::SistemaOperacional;
  const bool notebook = maquina.formato == FormatoDaMaquina::Notebook;
  using E = Estacionamento;
  // The last two fields, pcie and usb, stay at Windows; only the device candidates further down
  // change them.
  auto params = [](std::optional<std::uint32_t> epp, E est, Boost b, Autonomia a, Resposta r,
                   std::optional<std::uint32_t> min) { return Parametros{epp, est, b, a, r, min, {}, {}}; };
  Parametros a, b, c, d;
  // In this branch d is a with aggressive boost, so comparing the two isolates the boost.
  if (hardware) {
    a = params(0, E::TodosAcordados, Boost::Windows, Autonomia::Windows, Resposta::Rapida, {});
    b = params(32, E::Adaptativo, Boost::Windows, Autonomia::Windows, Resposta::Rapida, {});
    c = params(64, E::Adaptativo, Boost::Windows, Autonomia::Hardware, Resposta::Windows, {});
    d = params(0, E::TodosAcordados, Boost::Agressivo, Autonomia::Windows, Resposta::Rapida, {});
  } else {
    // Without hardware control there is no EPP to vary, so the sets differ by parking, boost and
    // minimum. On a notebook a carries no forced minimum.
    a = params({}, E::TodosAcordados, Boost::Windows, Autonomia::Windows, Resposta::Rapida,
               notebook ? std::nullopt : std::optional<std::uint32_t>(100));
    b = params({}, E::Adaptativo, Boost::Windows, Autonomia::Windows, Resposta::Rapida, {});
    c = params({}, E::Adaptativo, Boost::Agressivo, Autonomia::Windows, Resposta::Rapida, {});
    d = params({}, E::TodosAcordados, Boost::Agressivo, Autonomia::Windows, Resposta::Rapida, 100);
  }
  using P = PapelDoCandidato;
  BateriaDeCandidatos r;
  // Default parameters ask for nothing, yet this candidate can still hold the two cap removals.
  r.autoajuste.push_back(montar_candidato(maquina, leitura, "windows", P::PadraoWindows, {}));
  r.autoajuste.push_back(montar_candidato(maquina, leitura, "a", P::A, a));
  r.autoajuste.push_back(montar_candidato(maquina, leitura, "b", P::B, b));
  r.autoajuste.push_back(montar_candidato(maquina, leitura, "c", P::C, c));
  if (!notebook) r.autoajuste.push_back(montar_candidato(maquina, leitura, "d", P::D, d));
  // The ladder varies EPP alone, leaving boost and response to Windows. Its steps come out as 0,
  // 6, 13, 25 and 50 percent. It stays empty when the reading has no PERFEPP.
  if (hardware && achar_pelo_alias(leitura, "PERFEPP"))
    for (std::uint32_t passo : {0u, 16u, 32u, 64u, 128u})
      r.escada_de_epp.push_back(montar_candidato(maquina, leitura, "epp-" + std::to_string(passo), P::Epp,
                                                 params(passo, E::Adaptativo, Boost::Windows, Autonomia::Windows,
                                                        Resposta::Windows, {})));
  // Each copy differs from b in a single device setting, which makes b the baseline for both.
  Parametros pcie = b, usb = b;
  pcie.pcie = Economia::Desligada;
  usb.usb = Economia::Desligada;
  r.dispositivos.push_back(montar_candidato(maquina, leitura, "pcie", P::Dispositivo, pcie));
  r.dispositivos.push_back(montar_candidato(maquina, leitura, "usb", P::Dispositivo, usb));

  for (const auto* lista : {&r.autoajuste, &r.escada_de_epp, &r.dispositivos})
    for (const auto& x : *lista)
      for (const auto& m : x.mudancas) r.controlados.push_back(m.alias);
  // unique removes only neighbouring duplicates, so the sort has to come first.
  std::sort(r.controlados.begin(), r.controlados.end());
  r.controlados.erase(std::unique(r.controlados.begin(), r.controlados.end()), r.controlados.end());
  // These are added even if no candidate changes them, provided the reading has them. They go at
  // the end, so the finished list is not sorted as a whole.
  for (std::string_view extra : {"PROCTHROTTLEMIN", "CPMINCORES", "PERFBOOSTMODE", "PERFEPP"})
    if (achar_pelo_alias(leitura, extra) &&
        std::find(r.controlados.begin(), r.controlados.end(), extra) == r.controlados.end())
      r.controlados.emplace_back(extra);
  return r;
}

}  // namespace quelmo::motor_de_energia
