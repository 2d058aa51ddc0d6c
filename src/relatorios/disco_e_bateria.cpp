/*
 * Turns what Windows reports about physical disks and the battery into findings, each with an id,
 * a measured text, advice and a severity. The PowerShell answers are parsed into optional raw
 * records, and an empty optional stands for no usable answer. The avaliar functions judge records
 * already in hand, while the examinar functions run the scripts first and feed the same judgement.
 * Findings pile up in one vector passed by reference, beside a bool saying that the disk counters
 * need an elevated process. concluir_exame has to come last, because it checks whether anything
 * was found and sorts the whole list.
 */
#include "relatorios/disco_e_bateria.hpp"

#include <fmt/format.h>

#include "base/json.hpp"
#include "base/numeros.hpp"
#include "base/registro.hpp"
#include "hardware/memoria_instalada.hpp"
#include "relatorios/saida_do_powershell.hpp"
#include "scripts/suporte_ps.hpp"
#include "so/plataforma.hpp"

namespace quelmo::relatorios {
namespace {

using diagnostico::FixLocation;
using diagnostico::Severity;
using json::Valor;

// An MSFT_PhysicalDisk code or its name (scripts::TIPOS_DE_MIDIA): both read as the name, an unlisted
// code as itself.
template <const auto& nomes>
Resultado<std::string> texto_ou_numero(const Valor& v) {
  // Anything but an integer is left to the string reader, which alone decides whether it is
  // acceptable; only integer codes go through the table.
  if (!v.e_inteiro()) return json::Leitura<std::string>::ler(v);
  auto n = json::Leitura<std::uint32_t>::ler(v);
  if (!n) return std::unexpected(n.error());
  for (const auto& x : nomes)
    if (x.codigo == *n) return std::string(x.nome);
  // For HealthStatus such a string of digits equals none of the three states judged later, so that
  // disk gets no status finding.
  return std::to_string(*n);
}

// Four strings in a row share one type, so swapping title, measured and advice at a call still
// compiles. They are taken by value and moved on, which lets a caller pass the same `medido` to
// whichever branch it takes.
void anotar(std::vector<AchadoDoExame>& a, std::string id, std::string title, std::string measured, std::string advice,
            Severity s, FixLocation f) {
  a.push_back(AchadoDoExame{std::move(id), std::move(title), std::move(measured), std::move(advice), s, f});
}

// Covers the two cases where disks stay unjudged: no disk list at all, or no counters although the
// process is elevated. It is Important rather than Ok so that missing data does not read as a
// healthy disk.
void nao_verificado(std::vector<AchadoDoExame>& a) {
  anotar(a, "disk_nao_verificado", "Saúde do disco não verificada",
         "O Windows não respondeu à consulta de desgaste e erros do disco, mesmo com o QUELMO aberto como "
         "administrador.",
         "Não sabemos o estado deste disco — isto não é o mesmo que dizer que ele está bem. Costuma acontecer com "
         "controladores RAID e com adaptadores USB, que escondem os contadores do disco do Windows.",
         Severity::Important, FixLocation::None);
}

// Judges one counter record, each value on its own. Missing wear, temperature or hours add
// nothing, whereas missing error counters add a finding that says so. The ids end in DeviceId to
// tell disks apart.
void achados_do_contador(const RawReliability& r, std::vector<AchadoDoExame>& a) {
  const std::string dev = r.DeviceId.value_or("");
  if (r.Wear) {
    const std::uint32_t w = *r.Wear;
    const std::string medido = fmt::format("{}% da vida projetada consumida.", w);
    // Tested from the top down with inclusive limits: 92 or 90 is Critical, 75 or 70 is Important,
    // 69 is Ok. A reported wear thus always leaves one finding.
    if (w >= 90)
      anotar(a, "disk_wear_" + dev, "Desgaste do disco " + dev, medido,
             fmt::format("{}% da vida útil consumida. O SSD está no fim e a velocidade cai muito nesse estágio. Faça "
                         "backup e planeje a troca — nenhum software recupera célula gasta.",
                         w),
             Severity::Critical, FixLocation::Hardware);
    else if (w >= 70)
      anotar(a, "disk_wear_" + dev, "Desgaste do disco " + dev, medido,
             fmt::format("{}% da vida útil consumida. Ainda funciona, mas vale começar a planejar a troca e manter "
                         "backup em dia.",
                         w),
             Severity::Important, FixLocation::Hardware);
    else
      anotar(a, "disk_wear_" + dev, "Desgaste do disco " + dev, medido,
             fmt::format("{}% da vida útil consumida. O disco está com folga.", w), Severity::Ok, FixLocation::None);
  }
  // Both counters are needed for a total; with one absent the else branch reports them as unread,
  // under a different id. A total of 0 adds nothing.
  if (r.ReadErrorsTotal && r.WriteErrorsTotal) {
    // Counters near 2^64 would wrap: saturate, the finding is the same.
    const std::uint64_t l = *r.ReadErrorsTotal, g = *r.WriteErrorsTotal;
    // The test is true exactly when l + g would pass the 64-bit maximum, without doing that
    // addition. With g = 10 and l = max - 5, l exceeds max - 10, so the total becomes max instead
    // of wrapping to 4.
    const std::uint64_t total = l > UINT64_MAX - g ? UINT64_MAX : l + g;
    if (total > 0)
      anotar(a, "disk_errors_" + dev, "Erros de leitura ou gravação no disco " + dev,
             fmt::format("{} erros acumulados desde a fabricação.", total),
             "Erro de leitura faz o Windows tentar de novo, e é isso que aparece como travada de segundos. Faça backup "
             "e considere a troca.",
             Severity::Critical, FixLocation::Hardware);
  } else {
    anotar(a, "disk_errors_naosei_" + dev, "Erros de leitura ou gravação no disco " + dev,
           "Não foi possível ler o contador de erros deste disco.",
           "Isso não é o mesmo que o disco estar sem erro — apenas não deu para confirmar por aqui. Pode faltar "
           "permissão de administrador, ou o fabricante simplesmente não publica esse contador.",
           Severity::Ok, FixLocation::None);
  }
  // Inclusive: 60 gives the finding, 59 gives none.
  if (r.Temperature && *r.Temperature >= 60)
    anotar(a, "disk_temp_" + dev, "Disco " + dev + " quente", fmt::format("{} °C.", *r.Temperature),
           "Acima de 60 °C o disco reduz a própria velocidade para se proteger. Verifique a ventilação do gabinete ou "
           "do notebook.",
           Severity::Important, FixLocation::Hardware);
  // 8760 is 24 × 365, so 17520 hours are shown as 2 years of continuous use. Zero hours add
  // nothing.
  if (r.PowerOnHours && *r.PowerOnHours > 0)
    anotar(a, "disk_hours_" + dev, "Tempo de uso do disco " + dev,
           fmt::format("{} horas ligado ({} anos de uso contínuo).", *r.PowerOnHours,
                       base::decimal_br(static_cast<double>(*r.PowerOnHours) / 8760.0)),
           "", Severity::Ok, FixLocation::None);
}

// Needs both capacities and a design value other than 0, which also guards the division; otherwise
// the battery leaves no finding.
void achado_da_bateria(const std::optional<RawBattery>& bateria, std::vector<AchadoDoExame>& a) {
  if (bateria && bateria->Designed && bateria->FullCharged && *bateria->Designed != 0) {
    const std::uint64_t projetada = *bateria->Designed, cheia = *bateria->FullCharged;
    const double p = static_cast<double>(cheia) / static_cast<double>(projetada) * 100.0;
    const std::string medido = fmt::format("{:.0f}% da capacidade de fábrica ({} de {} mWh).", p, cheia, projetada);
    // The comparison uses the unrounded ratio while the text rounds it: 30000 of 50000 mWh is 60%
    // and Important, but 49.6% prints as 50% and is still Critical.
    if (p < 50)
      anotar(a, "battery_health", "Saúde da bateria", medido,
             "Abaixo de metade da capacidade de fábrica. Nesse estágio o Windows costuma limitar o processador para o "
             "notebook não desligar sozinho — e é isso que o dono sente como \"ficou lento do nada\". Trocar a bateria "
             "devolve o desempenho, e nenhum ajuste de software substitui.",
             Severity::Critical, FixLocation::Hardware);
    else if (p < 70)
      anotar(a, "battery_health", "Saúde da bateria", medido,
             "Desgaste já perceptível na autonomia. Ainda não costuma limitar o processador, mas vale acompanhar.",
             Severity::Important, FixLocation::Hardware);
    else
      anotar(a, "battery_health", "Saúde da bateria", medido, "Bateria em boa condição para a idade.",
             Severity::Ok, FixLocation::None);
  }
}

// The no_data finding is added only when nothing was found and elevation is not the reason. With
// `exige_admin` true the list can stay empty, and the caller must look at the flag.
ExameDeDiscoEBateria concluir_exame(std::vector<AchadoDoExame> achados, bool exige_admin) {
  if (!exige_admin && achados.empty())
    anotar(achados, "no_data", "Sem dados de saúde disponíveis",
           "O Windows não expôs informação de saúde para este hardware.",
           "Acontece em máquinas virtuais e em alguns controladores de disco antigos.", Severity::Ok, FixLocation::None);
  // Findings arrive as disk states, then counters, then battery. Sorting after the last append
  // keeps that order within one severity.
  diagnostico::ordenar_por_severidade(achados);
  return {std::move(achados), exige_admin};
}

}  // namespace
}  // namespace quelmo::relatorios

// A record may also come as an array of values in this order, so moving an entry changes what such
// an array means. MediaType and HealthStatus take their own reader because they can arrive as a
// code or a name.
QUELMO_DESCRICAO(quelmo::relatorios::RawDisk) {
  static inline const auto campos = std::tuple{
      campo("FriendlyName", &R::FriendlyName),
      campo("MediaType", &R::MediaType)
          .com(quelmo::relatorios::texto_ou_numero<quelmo::relatorios::scripts::TIPOS_DE_MIDIA>, nullptr),
      campo("HealthStatus", &R::HealthStatus)
          .com(quelmo::relatorios::texto_ou_numero<quelmo::relatorios::scripts::ESTADOS_DE_SAUDE>, nullptr),
      campo("SizeGb", &R::SizeGb),
  };
};
QUELMO_DESCRICAO(quelmo::relatorios::RawReliability) {
  static inline const auto campos = std::tuple{
      campo("DeviceId", &R::DeviceId),
      campo("Wear", &R::Wear),
      campo("Temperature", &R::Temperature),
      campo("ReadErrorsTotal", &R::ReadErrorsTotal),
      campo("WriteErrorsTotal", &R::WriteErrorsTotal),
      campo("PowerOnHours", &R::PowerOnHours),
  };
};
// The order carries meaning here too: [50000, 30000] reads as 60% of the design, and with the two
// entries swapped it would read as 167%.
QUELMO_DESCRICAO(quelmo::relatorios::RawBattery) {
  static inline const auto campos = std::tuple{campo("Designed", &R::Designed), campo("FullCharged", &R::FullCharged)};
};

namespace quelmo::relatorios {

// Keep an empty vector distinct from an empty optional: the first means no disks were listed and
// adds nothing, the second leads to the "not verified" finding.
std::optional<std::vector<RawDisk>> interpretar_discos(std::string_view saida) {
  return ler_json_da_saida<std::vector<RawDisk>>(saida, json::Leitura<std::vector<RawDisk>>::ler);
}

// For the counters a missing answer and an empty list are treated alike by
// avaliar_saude_dos_discos.
std::optional<std::vector<RawReliability>> interpretar_contadores_dos_discos(std::string_view saida) {
  return ler_json_da_saida<std::vector<RawReliability>>(saida, json::Leitura<std::vector<RawReliability>>::ler);
}

std::optional<RawBattery> interpretar_bateria(std::string_view saida) {
  return ler_json_da_saida<RawBattery>(saida, json::Leitura<RawBattery>::ler);
}

// Appends to `a` without clearing it. The result is true only when disks were listed, no counters
// came and the process is not elevated, that is, when running as administrator may reveal more.
bool avaliar_saude_dos_discos(const std::optional<std::vector<RawDisk>>& discos,
                              const std::optional<std::vector<RawReliability>>& contadores, bool elevado,
                              std::vector<AchadoDoExame>& a) {
  if (discos) {
    for (std::size_t n = 0; n < discos->size(); ++n) {
      const RawDisk& d = (*discos)[n];
      const std::string estado = d.HealthStatus.value_or("");
      // A missing or unknown state is skipped but still uses up its position, so the ids can have
      // gaps: with the second of three disks unknown, disk_status_0 and disk_status_2 remain.
      if (estado != "Healthy" && estado != "Warning" && estado != "Unhealthy") continue;
      const std::string titulo = "Disco: " + d.FriendlyName.value_or(fmt::format("Disco {}", n));
      const std::string medido = fmt::format("{} de {:.0f} GB, estado relatado pelo Windows.", d.MediaType.value_or(""),
                                             d.SizeGb.value_or(0));
      const std::string id = fmt::format("disk_status_{}", n);
      if (estado == "Healthy")
        anotar(a, id, titulo, medido, "O Windows não relata problema neste disco.", Severity::Ok, FixLocation::None);
      else if (estado == "Warning")
        anotar(a, id, titulo, medido,
               "O Windows já registrou erro neste disco. Faça backup do que importa HOJE — disco em aviso costuma "
               "piorar rápido, e nenhum ajuste de software recupera.",
               Severity::Critical, FixLocation::Hardware);
      else
        anotar(a, id, titulo, medido,
               "O Windows considera este disco com falha. Copie seus arquivos agora e troque o disco. Vazezevção "
               "nenhuma resolve, e continuar usando arrisca perder tudo.",
               Severity::Critical, FixLocation::Hardware);
    }
  }
  // Without a disk list the counters are not looked at, even if they came.
  if (!discos) {
    nao_verificado(a);
    return false;
  }
  // An empty list is a valid answer, so nothing is reported as unverified; concluir_exame may
  // still add no_data.
  if (discos->empty()) return false;
  if (contadores && !contadores->empty()) {
    for (const auto& r : *contadores) achados_do_contador(r, a);
    return false;
  }
  // Already elevated, so asking for administrator rights would not help; the gap becomes a finding
  // instead.
  if (elevado) {
    nao_verificado(a);
    return false;
  }
  return true;
}

// Depends only on its arguments and keeps the same sequence as examinar_disco_e_bateria: disks,
// battery, conclusion.
ExameDeDiscoEBateria avaliar_disco_e_bateria(const std::optional<std::vector<RawDisk>>& discos,
                                             const std::optional<std::vector<RawReliability>>& contadores,
                                             bool elevado, const std::optional<RawBattery>& bateria) {
  std::vector<AchadoDoExame> a;
  const bool exige_admin = avaliar_saude_dos_discos(discos, contadores, elevado, a);
  achado_da_bateria(bateria, a);
  return concluir_exame(std::move(a), exige_admin);
}

// A failed run leaves its optional empty, just like output that does not parse, and the counters
// are asked for even when the disk list failed. The findings are left unsorted for the caller.
bool examinar_saude_dos_discos(std::vector<AchadoDoExame>& achados) {
  std::optional<std::vector<RawDisk>> discos;
  if (auto s = hardware::ler_saida_do_powershell(scripts::DISCOS_FISICOS)) discos = interpretar_discos(*s);
  std::optional<std::vector<RawReliability>> contadores;
  if (auto s = hardware::ler_saida_do_powershell(scripts::CONTADORES_DOS_DISCOS))
    contadores = interpretar_contadores_dos_discos(*s);
  const auto elevado = so::sistema().elevado();
  // If the elevation query itself fails, the process counts as not elevated, so absent counters
  // lead to the administrator request.
  return avaliar_saude_dos_discos(discos, contadores, elevado && *elevado, achados);
}

// The three scripts run one after another, so at 120 s each the call can block for 360 s.
ExameDeDiscoEBateria examinar_disco_e_bateria() {
  std::vector<AchadoDoExame> a;
  const bool exige_admin = examinar_saude_dos_discos(a);
  std::optional<RawBattery> bateria;
  if (auto s = hardware::ler_saida_do_powershell(scripts::CAPACIDADE_DA_BATERIA)) bateria = interpretar_bateria(*s);
  achado_da_bateria(bateria, a);
  return concluir_exame(std::move(a), exige_admin);
}

}  // namespace quelmo::relatorios
