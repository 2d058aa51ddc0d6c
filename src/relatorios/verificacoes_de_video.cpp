/*
 * Turns display and graphics readings into findings for the machine diagnosis. The checar_
 * functions take the live readings and, except for the game configuration check, hand them to an
 * achados_ function that decides what to report. Monitor, card and configuration findings go
 * through de_video, which gives them one cause and confidence; the driver-age finding is filled in
 * field by field. An empty vector means there is nothing to report, and no function here returns
 * an error of its own.
 */
#include "relatorios/verificacoes_de_video.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "acesso/resumo_do_sistema.hpp"
#include "base/textos.hpp"
#include "diagnostico/eventos_e_placas.hpp"
#include "diagnostico/preferencia_de_placa.hpp"
#include "jogos/analise_da_config.hpp"
#include "relatorios/achado_na_maquina.hpp"

namespace quelmo::relatorios {
namespace {

using diagnostico::AchadoDaMaquina;

AchadoDaMaquina de_video(diagnostico::OrigemDoAchado origem, const diagnostico::AchadoDoExame& a) {
  return achado_na_maquina(a, origem, diagnostico::CausaDoAchado::Configuracao, diagnostico::Confianca::Medido);
}

// Matches on the lowercased name. "radeon" alone is not enough, because built-in graphics carry
// that word too ("AMD Radeon Graphics"), and "intel" counts only together with "arc".
bool placa_dedicada(std::string_view nome) {
  const std::string n = base::minusculas(nome);
  const auto tem = [&](std::string_view p) { return n.find(p) != std::string::npos; };
  return tem("nvidia") || tem("radeon rx") || tem("radeon pro") || (tem("intel") && tem("arc"));
}

}  // namespace

std::vector<AchadoDaMaquina> achados_dos_monitores(const std::vector<acesso::MonitorAtivo>& monitores,
                                                   const std::function<std::vector<std::string>()>& placas_pci,
                                                   const std::function<bool()>& notebook) {
  std::vector<AchadoDaMaquina> r;
  for (const auto& m : monitores) {
    // max_element on an empty list returns end(), which must not be dereferenced.
    if (m.hz_disponiveis.empty()) continue;
    const std::uint32_t max = *std::max_element(m.hz_disponiveis.begin(), m.hz_disponiveis.end());
    // The first test also keeps the unsigned subtraction from wrapping when the current rate is
    // above the listed maximum. With 60 Hz set, a maximum of 75 is reported (15) and one of 74 is
    // not.
    if (max <= m.hz_atual || max - m.hz_atual < 15) continue;
    std::string sufixo;
    // Drops backslashes and dots so the id stays plain and distinct per monitor: \\.\DISPLAY1
    // gives hz_abaixo_DISPLAY1.
    for (char c : m.dispositivo)
      if (c != '\\' && c != '.') sufixo.push_back(c);
    AchadoDaMaquina a = de_video(
        diagnostico::OrigemDoAchado::Monitor,
        {"hz_abaixo_" + sufixo, "Monitor rodando abaixo da taxa que ele aceita",
         fmt::format("{} está em {} Hz e aceita até {} Hz em {}x{}.", m.descricao, m.hz_atual, max, m.largura, m.altura),
         fmt::format("Colocar o monitor em {} Hz é a maior diferença de fluidez que existe num PC, e não custa "
                     "desempenho nenhum. Mas não espere um número de FPS maior: a taxa do monitor não cria quadros, ela "
                     "deixa de segurar os que a placa já entrega. O jogo fica mais suave, e o contador continua onde "
                     "estava.",
                     max),
         diagnostico::Severity::Important, diagnostico::FixLocation::Software});
    // The action carries the untouched device name, not the shortened suffix used in the id.
    a.acao = diagnostico::AcaoDeCorrecao{"set_max_refresh_rate", m.dispositivo, fmt::format("Colocar em {} Hz", max),
                                         false};
    r.push_back(std::move(a));
  }
  const bool na_integrada = std::any_of(monitores.begin(), monitores.end(),
                                        [](const auto& m) { return diagnostico::e_video_integrado(m.adaptador); });
  // From here on, each early return still hands back the rate findings already gathered.
  if (!na_integrada) return r;
  const auto placas = placas_pci();
  // A laptop's own panel is commonly wired to the built-in adapter, so that is no cabling mistake
  // there.
  if (notebook()) return r;
  const auto placa = std::find_if(placas.begin(), placas.end(), [](const auto& p) { return placa_dedicada(p); });
  if (placa == placas.end()) return r;
  std::span<const acesso::MonitorAtivo> resto(monitores);
  // Adds one finding per result and stops only when the search over resto comes back empty.
  while (auto a = diagnostico::achar_monitor_na_integrada(resto, *placa))
    r.push_back(de_video(diagnostico::OrigemDoAchado::Monitor,
                         {a->id, a->title, a->measured, a->advice, a->severity, a->fix_location}));
  return r;
}

diagnostico::SaidaDaVerificacao checar_taxa_dos_monitores() {
  // Both probes are passed as callables, so neither runs unless a monitor is on a built-in
  // adapter.
  return achados_dos_monitores(
      acesso::listar_monitores(true), [] { return diagnostico::listar_placas_no_pci(); },
      [] { return acesso::ler_tipo_da_maquina().notebook; });
}

std::vector<AchadoDaMaquina> achados_de_placa_por_jogo(const diagnostico::AnaliseDePreferenciaDeGpu& a) {
  std::vector<AchadoDaMaquina> r;
  for (const auto& f : a.findings) r.push_back(de_video(diagnostico::OrigemDoAchado::PlacaDeVideo, f));
  return r;
}

diagnostico::SaidaDaVerificacao checar_placa_de_video_do_jogo() {
  return achados_de_placa_por_jogo(diagnostico::analisar_preferencia_de_placa());
}

diagnostico::SaidaDaVerificacao checar_config_grafica_do_jogo() {
  std::vector<AchadoDaMaquina> r;
  for (const auto& a : jogos::avaliar_config_grafica_pesada().findings)
    r.push_back(de_video(diagnostico::OrigemDoAchado::ConfigDoJogo, a));
  return r;
}

std::vector<AchadoDaMaquina> achados_da_idade_do_driver(const hardware::AnaliseDeShaders& d) {
  // The presence test must come first, since the age is dereferenced right after it. An age of 364
  // days gives nothing and 365 is reported.
  if (!d.driver_age_days || *d.driver_age_days < 365) return {};
  AchadoDaMaquina a;
  a.id = "driver_de_video_velho";
  a.title = "O driver de vídeo tem mais de um ano";
  // Name, version and date may each be missing and fall back to a placeholder; only the age is
  // required.
  a.measured = fmt::format("{} está com o driver {} de {}, publicado há {} dias.", d.gpu.value_or("A placa de vídeo"),
                           d.driver_version.value_or("?"), d.driver_date.value_or("?"), *d.driver_age_days);
  a.advice =
      "Driver mais novo costuma trazer ganho em jogo recente. Baixe pelo site do fabricante da placa — não pelo "
      "Windows Update, que entrega versões mais antigas.";
  a.severity = diagnostico::Severity::Important;
  a.fix_location = diagnostico::FixLocation::None;
  a.confianca = diagnostico::Confianca::Medido;
  // A driver's age is no storage cause: filed with the card, so it does not sort as a disk problem.
  a.causa = diagnostico::CausaDoAchado::Configuracao;
  a.origem = diagnostico::OrigemDoAchado::PlacaDeVideo;
  return {a};
}

diagnostico::SaidaDaVerificacao checar_idade_do_driver_de_video() {
  return achados_da_idade_do_driver(hardware::ler_drivers_de_video());
}

}  // namespace quelmo::relatorios
