/*
 * Takes the live part of a collection, asking the operating-system layer and the counter queries
 * held in the collector for processor, memory, graphics card, volume, network and uptime figures.
 * Results go into the metrics map with source and quality, and part of them also into the plain
 * fields of PerformanceMetrics. The collector carries state between collections: processor
 * samples, the card's memory total, and the previous volume and interface lists that byte
 * differences are taken from. Order matters, because some keys are written more than once and the
 * later write is meant to stand.
 */
#include "medicao/leituras_ao_vivo.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

#include "acesso/sondas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::medicao::etapas {

namespace {

using U = MetricUnit;
// Binary divisors, 2^30 and 2^20: a "gigabyte" written by these steps is 1,073,741,824 bytes, and
// the rates count 1,048,576 bytes per unit.
constexpr double GIB = 1073741824.0;
constexpr double MIB = 1048576.0;


// Builds a measured percentage and passes it through the range check, so callers must look at the
// returned value before copying it into a plain field.
Metric medida_pct(std::optional<double> v, std::string_view fonte) {
  return conferir_faixa_percentual(metrica_medida(v, U::percent, fonte));
}

}  // namespace

// Takes the metric by value and moves it on. A caller that hands over its own metric with
// std::move has to read the value first, as the steps below do.
void gravar(Telemetry& t, std::string_view chave, Metric m) { conferir_unidade_da_metrica(t.metrics, chave, std::move(m)); }

void ler_uso_do_processador(Telemetry& t, PerformanceMetrics& p) {
  auto& info = so::informacao();
  (void)info.carga_por_cpu();
  // The first reading is thrown away and only the one taken after this pause is used, so the step
  // holds the collection for about 200 ms.
  so::relogio().dormir(std::chrono::milliseconds(200));
  const auto nucleos = info.carga_por_cpu();

  float soma = 0;
  for (std::size_t i = 0; i < nucleos.size(); ++i) {
    const float uso = static_cast<float>(nucleos[i].uso_pct);
    p.cpu.per_core.push_back(uso);
    soma += uso;
    // The per-processor keys are not in the catalogue: they go into the map directly.
    gravar_uso_do_nucleo(t.metrics, i, medida_pct(nucleos[i].uso_pct, FONTE_DO_SISTEMA));
  }
  // The guard also keeps the average from dividing by zero. Four cores at 20, 40, 60 and 80 sum to
  // 200 and give an overall usage of 50.
  if (!nucleos.empty()) {
    const float media = soma / static_cast<float>(nucleos.size());
    Metric geral = medida_pct(static_cast<double>(media), FONTE_DO_SISTEMA);
    // Copied before the move on the next line empties the metric; without a value the plain field
    // keeps what it had.
    if (geral.value) p.cpu.overall = static_cast<float>(*geral.value);
    gravar(t, "cpu.usage.overall", std::move(geral));
    gravar(t, "cpu.cores.logical", metrica_medida(static_cast<double>(nucleos.size()), U::count, FONTE_DO_SISTEMA));
  } else {
    gravar(t, "cpu.usage.overall", metrica_desconhecida(U::percent, "o sistema não listou nenhum núcleo"));
    gravar(t, "cpu.cores.logical", metrica_desconhecida(U::count, "o sistema não listou nenhum núcleo"));
  }
  // Only the first core's clock is used, and 0 MHz counts as not reported.
  // ler_contadores_do_processador may later replace this estimate with a counter reading.
  if (!nucleos.empty() && nucleos[0].mhz != 0) {
    p.cpu.frequency = static_cast<float>(nucleos[0].mhz);
    gravar(t, "cpu.clock.reported",
           metrica_estimada(nucleos[0].mhz, U::megahertz, FONTE_DO_SISTEMA,
                            "clock informado pelo sistema para o primeiro núcleo; não é clock efetivo"));
  } else {
    gravar(t, "cpu.clock.reported", metrica_desconhecida(U::megahertz, "o sistema não informou a frequência"));
  }
}

void ler_contadores_do_processador(ColetorDeMetricas& c, Telemetry& t, PerformanceMetrics& p) {
  // Written first as a default, then again below once it is known whether the counters opened and
  // answered.
  gravar(t, "cpu.clock.effective",
         metrica_desconhecida(U::megahertz, "exige contador de desempenho do Windows; não medido nesta coleta"));
  // This default is what remains when the missing query makes the step return early; past that
  // point the temperature is written again.
  gravar(t, "cpu.temperature", metrica_desconhecida(U::celsius, "exige acesso de baixo nível ao sensor; sem provedor nesta versão"));
  if (!c.consulta_do_processador) {
    gravar(t, "cpu.clock.effective",
           metrica_desconhecida(U::megahertz, "os contadores de desempenho do Windows não abriram nesta máquina"));
    return;
  }
  const AmostraDoProcessador s = sample_cpu_counters(*c.consulta_do_processador);

  // Nominal frequency scaled by performance and then by usage, so idle time lowers the result:
  // 3000 MHz at 150% performance and 50% usage gives 2250 MHz. All three readings are needed.
  if (s.desempenho_pct && s.frequencia_mhz && s.uso_pct)
    gravar(t, "cpu.clock.effective",
           metrica_medida(*s.frequencia_mhz * *s.desempenho_pct / 100.0 * *s.uso_pct / 100.0, U::megahertz, "pdh"));
  else
    gravar(t, "cpu.clock.effective", metrica_desconhecida(U::megahertz, "o contador de desempenho não respondeu"));

  // Leaves out usage, so the same 3000 MHz at 150% gives 4500 MHz. There is no else on purpose of
  // the data flow: without these counters the clock written by ler_uso_do_processador stays.
  if (s.desempenho_pct && s.frequencia_mhz)
    gravar(t, "cpu.clock.reported", metrica_medida(*s.frequencia_mhz * *s.desempenho_pct / 100.0, U::megahertz, "pdh"));

  if (s.flags_de_limite) {
    // Bit 0 of the flags is the thermal limit and bit 1 the power limit, each stored as 0 or 1. A
    // value of 2 gives thermal 0 and power 1; 3 sets both.
    gravar(t, "cpu.throttling.thermal", metrica_medida((*s.flags_de_limite & 1u) ? 1.0 : 0.0, U::boolean, "pdh"));
    gravar(t, "cpu.throttling.power", metrica_medida((*s.flags_de_limite & 2u) ? 1.0 : 0.0, U::boolean, "pdh"));
  } else {
    gravar(t, "cpu.throttling.thermal", metrica_desconhecida(U::boolean, "o contador de limites de firmware não respondeu"));
    gravar(t, "cpu.throttling.power", metrica_desconhecida(U::boolean, "o contador de limites de firmware não respondeu"));
  }

  if (s.limite_pct) gravar(t, "cpu.performance_limit", medida_pct(s.limite_pct, "pdh"));
  else gravar(t, "cpu.performance_limit", metrica_desconhecida(U::percent, "o contador de limite não respondeu"));

  if (s.nucleos_total && s.nucleos_acordados) {
    // Total minus awake, held at zero if the awake count is the larger: 16 total and 12 awake give
    // 4 parked, while 12 and 16 give 0.
    const double estacionados = *s.nucleos_total >= *s.nucleos_acordados ? *s.nucleos_total - *s.nucleos_acordados : 0;
    gravar(t, "cpu.cores.parked", metrica_medida(estacionados, U::count, "pdh"));
  } else {
    gravar(t, "cpu.cores.parked", metrica_desconhecida(U::count, "o contador de estacionamento não respondeu"));
  }

  auto& historico = c.historico_do_processador;
  // Keeps a sliding window of at most 12 samples by dropping the oldest before adding. The sample
  // goes in before the temperature is checked, so readings without a temperature also take up
  // places.
  if (historico.size() >= 12) historico.erase(historico.begin());
  historico.push_back(s);

  if (!s.temperatura_c) {
    gravar(t, "cpu.temperature", metrica_desconhecida(U::celsius, "esta máquina não publica zona térmica ACPI utilizável"));
    return;
  }
  const double temperatura = *s.temperatura_c;
  Metric m;
  // The current sample is already in the history, so the first seven collections that reach this
  // point publish a provisional estimate and the eighth is the first to be judged by the summary.
  if (historico.size() < 8) {
    m = metrica_estimada(temperatura, U::celsius, "acpi",
                         "zona térmica ACPI; ainda sem leituras suficientes para descartar zona travada");
  } else {
    const auto resumo = summarize_cpu_samples(historico);
    // A summary without a maximum temperature is taken as a zone that does not move under load,
    // and the reading is then withheld even though the sensor answered.
    if (resumo && resumo->temperatura_max_c)
      m = metrica_estimada(temperatura, U::celsius, "acpi", "zona térmica ACPI, que pode não ser o sensor do processador");
    else
      m = metrica_desconhecida(U::celsius, "a zona térmica ACPI desta placa não se move sob carga: é um valor fixo, não uma medição");
  }
  // Only an estimate reaches the plain field, so a zone judged to be stuck never appears there as
  // a temperature. The quality has to be read before the metric is moved.
  if (m.quality == MetricQuality::ESTIMATED) p.cpu.temperature = static_cast<float>(temperatura);
  gravar(t, "cpu.temperature", std::move(m));
}

void ler_memoria(Telemetry& t, PerformanceMetrics& p) {
  const so::Memoria m = so::sistema().memoria();
  const double total = static_cast<double>(m.total_bytes);
  const double disponivel = static_cast<double>(m.disponivel_bytes);
  p.ram.total_gb = total / GIB;
  // Used memory is derived, not read: 16 GiB in total with 6 available gives 10 used, and 62.5%
  // usage below. The subtraction is done on doubles, so it cannot wrap like an unsigned one.
  p.ram.used_gb = (total - disponivel) / GIB;
  p.ram.available_gb = disponivel / GIB;
  gravar(t, "ram.total", metrica_medida(p.ram.total_gb, U::gigabytes, FONTE_DO_SISTEMA));
  gravar(t, "ram.used", metrica_medida(p.ram.used_gb, U::gigabytes, FONTE_DO_SISTEMA));
  gravar(t, "ram.available", metrica_medida(p.ram.available_gb, U::gigabytes, FONTE_DO_SISTEMA));
  gravar(t, "ram.cached",
         metrica_desconhecida(U::gigabytes, "a leitura de memória do sistema não traz a memória em cache no Windows"));
  // Only the percentage divides by the total, so a total of zero makes that key unknown while the
  // absolute figures are still written.
  if (m.total_bytes != 0) {
    Metric uso = medida_pct((total - disponivel) / total * 100.0, FONTE_DO_SISTEMA);
    if (uso.value) p.ram.usage_percent = static_cast<float>(*uso.value);
    gravar(t, "ram.usage", std::move(uso));
  } else {
    gravar(t, "ram.usage", metrica_desconhecida(U::percent, "o sistema informou memória total zero"));
  }
}

// Writes keys that no step here measures, so a reader finds a reason instead of a missing key.
// With input.polling_rate unknown, montar_cadeia_de_latencia keeps its input stage without a
// value.
void gravar_chaves_sem_provedor(Telemetry& t) {
  constexpr std::string_view SEM_SENSOR = "exige NVML/ADL/Intel; o contador do Windows não expõe sensor";
  gravar(t, "gpu.clock", metrica_desconhecida(U::megahertz, SEM_SENSOR));
  gravar(t, "gpu.temperature", metrica_desconhecida(U::celsius, SEM_SENSOR));
  gravar(t, "gpu.power", metrica_desconhecida(U::watts, SEM_SENSOR));
  gravar(t, "input.polling_rate",
         metrica_desconhecida(U::hertz, "exige contar os relatos de entrada que chegam à janela do aplicativo; a captura ainda "
                                "não está ligada"));
}

void ler_total_da_vram(ColetorDeMetricas& c, Telemetry& t) {
  // Two levels of optional: the outer one empty means not asked yet, the inner one empty means
  // asked without an answer. The query therefore runs once per collector, and a failure is
  // remembered too.
  if (!c.vram_total_gb) {
    const auto mb = acesso::memoria_dedicada_da_placa_mb();
    // The conditional yields an optional<double>, so the outer level is filled even when the inner
    // one is empty; assigning a bare nullopt would clear both and repeat the query on the next
    // collection. 8192 MB becomes 8 GB.
    c.vram_total_gb = mb ? std::optional<double>(*mb / 1024.0) : std::nullopt;
  }
  if (!*c.vram_total_gb)
    gravar(t, "vram.total", metrica_desconhecida(U::gigabytes, "o driver não publicou o tamanho da memória da placa no registro"));
  else
    gravar(t, "vram.total", metrica_medida(**c.vram_total_gb, U::gigabytes, "registro"));
}

void ler_placa_e_disco_fisico(ColetorDeMetricas& c, Telemetry& t) {
  // Without the query this step still writes all six of its keys before returning, each with the
  // same reason.
  if (!c.consulta_da_placa) {
    constexpr std::string_view NAO_ABRIRAM = "os contadores de placa e disco não abriram nesta máquina";
    gravar(t, "gpu.usage", metrica_desconhecida(U::percent, NAO_ABRIRAM));
    gravar(t, "vram.used", metrica_desconhecida(U::gigabytes, NAO_ABRIRAM));
    gravar(t, "vram.usage", metrica_desconhecida(U::percent, NAO_ABRIRAM));
    gravar(t, "vram.shared_used", metrica_desconhecida(U::gigabytes, NAO_ABRIRAM));
    gravar(t, "storage.busy", metrica_desconhecida(U::percent, NAO_ABRIRAM));
    gravar(t, "storage.latency", metrica_desconhecida(U::milliseconds, NAO_ABRIRAM));
    return;
  }
  const AmostraDaPlaca a = amostrar_contadores_da_placa(*c.consulta_da_placa);
  gravar(t, "gpu.usage",
         a.gpu_3d_pct ? medida_pct(a.gpu_3d_pct, "pdh")
                      : metrica_desconhecida(U::percent, "esta máquina não publica o contador de motores 3D"));
  gravar(t, "storage.busy",
         a.disco_ocupado_pct ? medida_pct(a.disco_ocupado_pct, "pdh")
                             : metrica_desconhecida(U::percent, "o contador de disco físico não respondeu"));
  gravar(t, "storage.latency",
         a.disco_latencia_ms ? metrica_medida(a.disco_latencia_ms, U::milliseconds, "pdh")
                             : metrica_desconhecida(U::milliseconds, "o contador de tempo por transferência não respondeu"));
  if (a.vram_dedicada_mb) {
    const Metric usada = metrica_medida(*a.vram_dedicada_mb / 1024.0, U::gigabytes, "pdh");
    gravar(t, "vram.used", usada);
    // Flattens the two levels into one. The total comes from ler_total_da_vram, so if that step
    // has not run yet the percentage below is unknown.
    const std::optional<double> total = c.vram_total_gb ? *c.vram_total_gb : std::nullopt;
    // Checking for a positive total avoids a division by zero. With 3072 MB in use, usada is 3 GB,
    // and against a total of 8 GB the usage is 37.5%.
    if (total && *total > 0 && usada.value)
      gravar(t, "vram.usage", medida_pct(*usada.value / *total * 100.0, "pdh"));
    else
      gravar(t, "vram.usage", metrica_desconhecida(U::percent, "sem o total da placa não há porcentagem a calcular"));
  } else {
    gravar(t, "vram.used", metrica_desconhecida(U::gigabytes, "o contador de memória da placa não respondeu"));
    gravar(t, "vram.usage", metrica_desconhecida(U::percent, "o contador de memória da placa não respondeu"));
  }
  gravar(t, "vram.shared_used",
         a.vram_compartilhada_mb
             ? metrica_medida(*a.vram_compartilhada_mb / 1024.0, U::gigabytes, "pdh")
             : metrica_desconhecida(U::gigabytes, "esta máquina não publica o contador de memória compartilhada da placa"));
}

void ler_volumes(ColetorDeMetricas& c, Telemetry& t, std::optional<double> intervalo_s, PerformanceMetrics& p) {
  const auto agora = so::informacao().volumes();
  std::set<std::string> nomes;
  double lidos = 0, escritos = 0;
  for (const auto& v : agora) {
    nomes.insert(v.raiz);
    // Pairs the volume with its entry from the previous collection. A volume without one adds
    // nothing, since its lifetime counter would otherwise count as traffic of this interval.
    for (const auto& antes : c.volumes) {
      if (antes.raiz != v.raiz) continue;
      // The counters are subtracted only when they grew. One that restarted, say from 500 to 200,
      // adds zero instead of wrapping to a huge unsigned number.
      if (v.bytes_lidos > antes.bytes_lidos) lidos += static_cast<double>(v.bytes_lidos - antes.bytes_lidos);
      if (v.bytes_escritos > antes.bytes_escritos) escritos += static_cast<double>(v.bytes_escritos - antes.bytes_escritos);
      break;
    }
  }

  std::set<std::string> contados;
  double total = 0, usado = 0;
  for (const auto& v : agora) {
    // Removable and read-only volumes are left out of the capacity, though their traffic was
    // counted above. The insert comes last in the condition, so it records only volumes that
    // qualify and rejects a repeated root.
    if (v.removivel || v.somente_leitura || !contados.insert(v.raiz).second) continue;
    total += static_cast<double>(v.total_bytes);
    // More free than total space counts as nothing used. Volumes of 500 and 1000 with 200 and 700
    // free give 600 used out of 1500, or 40%.
    usado += v.total_bytes > v.livre_bytes ? static_cast<double>(v.total_bytes - v.livre_bytes) : 0.0;
  }
  if (total != 0) {
    Metric m = conferir_faixa_percentual(metrica_estimada(usado / total * 100.0, U::percent, FONTE_DO_SISTEMA,
                                                          "soma de todos os volumes fixos; não separa disco físico"));
    if (m.value) p.disk.usage_percent = static_cast<float>(*m.value);
    gravar(t, "storage.capacity_used", std::move(m));
  } else {
    gravar(t, "storage.capacity_used", metrica_desconhecida(U::percent, "nenhum volume fixo foi listado"));
  }

  // Must be compared before the next line moves the names away. With no earlier list, the lists
  // count as equal.
  const bool mesma_lista = !c.volumes_anteriores || *c.volumes_anteriores == nomes;
  c.volumes_anteriores = std::move(nomes);
  // Replaced only after the differences were taken, and before the branches below, so the next
  // collection has a baseline even when this one publishes no rate.
  c.volumes = agora;

  auto ambas = [&](const Metric& m) {
    gravar(t, "storage.read_rate", m);
    gravar(t, "storage.write_rate", m);
  };
  if (!intervalo_s) {
    ambas(metrica_desconhecida(U::megabytes_per_second, PRIMEIRA_LEITURA));
  } else if (!mesma_lista) {
    ambas(metrica_desconhecida(U::megabytes_per_second, "a lista de volumes mudou entre as duas leituras"));
  } else if (lidos == 0 && escritos == 0) {
    // Reached only when both sums are zero. If just one of them moved, both rates are published
    // and the other is a plain 0.
    ambas(metrica_desconhecida(U::megabytes_per_second,
                       "nenhum contador de E/S avançou entre as duas leituras: a leitura do sistema não distingue disco "
                       "parado de leitura que falhou"));
  } else {
    constexpr std::string_view MOTIVO =
        "contadores de E/S dos volumes lidos pelo sistema; um volume cuja leitura falha entra como zero";
    // 52,428,800 bytes are 50 MiB, and over 2 seconds give a rate of 25.
    const Metric l = metrica_estimada(lidos / MIB / *intervalo_s, U::megabytes_per_second, FONTE_DO_SISTEMA, MOTIVO);
    const Metric e = metrica_estimada(escritos / MIB / *intervalo_s, U::megabytes_per_second, FONTE_DO_SISTEMA, MOTIVO);
    p.disk.read_speed_mbps = l.value;
    // The write speed is kept only alongside a read speed, so the plain fields never hold a write
    // figure alone.
    p.disk.write_speed_mbps = l.value ? e.value : std::nullopt;
    gravar(t, "storage.read_rate", l);
    gravar(t, "storage.write_rate", e);
  }
}

void ler_trafego_de_rede(ColetorDeMetricas& c, Telemetry& t, std::optional<double> intervalo_s, PerformanceMetrics& p) {
  const auto agora = so::informacao().interfaces();
  std::set<std::string> nomes;
  double recebidos = 0, enviados = 0, total_recebido = 0, total_enviado = 0;
  for (const auto& i : agora) {
    nomes.insert(i.nome);
    // These totals cover the interfaces listed now, so one that disappears takes its bytes with
    // it; nothing is accumulated in the collector.
    total_recebido += static_cast<double>(i.bytes_recebidos);
    total_enviado += static_cast<double>(i.bytes_enviados);
    for (const auto& antes : c.interfaces) {
      if (antes.nome != i.nome) continue;
      if (i.bytes_recebidos > antes.bytes_recebidos) recebidos += static_cast<double>(i.bytes_recebidos - antes.bytes_recebidos);
      if (i.bytes_enviados > antes.bytes_enviados) enviados += static_cast<double>(i.bytes_enviados - antes.bytes_enviados);
      break;
    }
  }
  p.network.total_received_gb = total_recebido / GIB;
  p.network.total_transmitted_gb = total_enviado / GIB;
  const bool mesma_lista = !c.interfaces_anteriores || *c.interfaces_anteriores == nomes;
  c.interfaces_anteriores = std::move(nomes);
  c.interfaces = agora;

  if (!intervalo_s) {
    gravar(t, "network.download_rate", metrica_desconhecida(U::megabytes_per_second, PRIMEIRA_LEITURA));
    gravar(t, "network.upload_rate", metrica_desconhecida(U::megabytes_per_second, PRIMEIRA_LEITURA));
  } else if (!mesma_lista) {
    gravar(t, "network.download_rate", metrica_desconhecida(U::megabytes_per_second, "a lista de interfaces mudou entre as duas leituras"));
    gravar(t, "network.upload_rate", metrica_desconhecida(U::megabytes_per_second, "a lista de interfaces mudou entre as duas leituras"));
  } else {
    // Unlike the disk rates, no traffic at all is published here as a measured 0.
    const Metric d = metrica_medida(recebidos / MIB / *intervalo_s, U::megabytes_per_second, FONTE_DO_SISTEMA);
    const Metric u = metrica_medida(enviados / MIB / *intervalo_s, U::megabytes_per_second, FONTE_DO_SISTEMA);
    p.network.download_speed_mbps = d.value;
    p.network.upload_speed_mbps = d.value ? u.value : std::nullopt;
    gravar(t, "network.download_rate", d);
    gravar(t, "network.upload_rate", u);
  }
  // Placeholders for the probe's keys. gravar_qualidade_da_rede has to run after this step, or its
  // results would be replaced by these.
  constexpr std::string_view VER_A_SONDA = "a taxa de rede não responde latência; ver a sonda";
  gravar(t, "network.latency", metrica_desconhecida(U::milliseconds, VER_A_SONDA));
  gravar(t, "network.jitter", metrica_desconhecida(U::milliseconds, VER_A_SONDA));
  gravar(t, "network.packet_loss", metrica_desconhecida(U::percent, VER_A_SONDA));
}

void ler_tempo_ligado(Telemetry& t, PerformanceMetrics& p) {
  // The integer division drops the fraction of a second: 5,400,999 ms becomes 5400 s, then 1.5
  // hours.
  const double horas = static_cast<double>(so::sistema().tempo_ligado_ms() / 1000) / 3600.0;
  p.uptime_hours = horas;
  gravar(t, "system.uptime", metrica_medida(horas, U::hours, "windows"));
}

}  // namespace quelmo::medicao::etapas
