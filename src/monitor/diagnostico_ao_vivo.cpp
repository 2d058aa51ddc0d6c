/*
 * Samples the live counters on the calling thread while a second thread captures the game's
 * frames, then merges both into one verdict and writes it as JSON. The order in
 * diagnosticar_ao_vivo matters: open the counters, find the game, note the clock marks, start the
 * capture, sample until the deadline, join, and only then derive anything. The two threads meet in
 * one capture result, which the sampling side reads after the join. base_dos_quadros_ms puts the
 * frames on the samples' time axis, and telemetria_da_janela reduces the samples to the medians
 * that the bottleneck rules read.
 */
#include "monitor/diagnostico_ao_vivo.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "acesso/sondas.hpp"
#include "jogos/primeiro_plano.hpp"
#include "medicao/captura.hpp"
#include "medicao/coletor.hpp"
#include "medicao/estatistica.hpp"
#include "partida/acalmar.hpp"
#include "so/plataforma.hpp"

namespace quelmo::monitor {
namespace {

using medicao::AmostraDeContadores;
using medicao::Metric;
using medicao::MetricUnit;

constexpr std::string_view MESMA_JANELA = "etw, na mesma janela";
constexpr double MIB_POR_GIB = 1024.0;

using medicao::mediana_do_campo;

// MEASURED, or UNKNOWN "a leitura devolveu um número inválido" when not finite.
Metric lida(double v, MetricUnit u, std::string_view fonte) { return medicao::metrica_medida(v, u, fonte); }

// What the capture thread leaves for its caller, a chain or an error text. With no game running no
// thread starts and both stay empty, so the missing frames are not reported as an error.
struct ResultadoDaCaptura {
  std::optional<medicao::CadeiaMedida> cadeia;
  std::optional<std::string> erro;
};

}  // namespace

// A request of 0 becomes 5 and one of 90 becomes 60. diagnosticar_ao_vivo uses its argument as
// given, so the limit has to be applied before that call.
std::uint64_t segundos_do_diagnostico(std::uint64_t pedidos) { return std::clamp<std::uint64_t>(pedidos, 5, 60); }

std::int64_t base_dos_quadros_ms(std::int64_t decorrido_ms, std::int64_t q1, std::int64_t c0, std::int64_t f) {
  // Without a usable frequency ticks cannot become milliseconds and the division below would be by
  // zero, so the frames are taken to start at the mark C0.
  if (f < 1) return decorrido_ms;
  // With 40 ms elapsed at C0, a counter of 10,000,000 ticks per second and Q1 25,000,000 ticks
  // later, the base is 40 + 2500 = 2540 ms.
  return std::max<std::int64_t>(0, decorrido_ms + (q1 - c0) * 1000 / f);
}

medicao::Telemetry telemetria_da_janela(std::span<const AmostraDeContadores> amostras, const LeiturasDaJanela& l) {
  medicao::Telemetry t = medicao::nova_telemetria(l.coletado_em, 500);
  const std::string fonte = fmt::format("pdh, mediana de {} leituras", amostras.size());
  // An absent value is skipped rather than recorded as 0, so a reader can tell "not measured" from
  // "idle". An empty `de` means the source is the median text above.
  auto gravar = [&](std::string_view chave, std::optional<double> v, MetricUnit u, std::string_view de = {}) {
    if (v) medicao::conferir_unidade_da_metrica(t.metrics, chave, lida(*v, u, de.empty() ? fonte : de));
  };
  auto escala = [](std::optional<double> v, double d) { return v ? std::optional(*v / d) : std::nullopt; };

  const auto cpu = mediana_do_campo(amostras, [](const auto& a) { return a.cpu_total_pct; });
  gravar("cpu.usage.overall", cpu, MetricUnit::percent);
  // Samples may list different numbers of cores. The longest list sets the range, and a sample too
  // short for core i gives no value for it instead of a 0 that would pull the median down.
  std::size_t nucleos = 0;
  for (const auto& a : amostras) nucleos = std::max(nucleos, a.uso_por_nucleo.size());
  for (std::size_t i = 0; i < nucleos; ++i) {
    const auto m = mediana_do_campo(amostras, [i](const AmostraDeContadores& a) {
      return a.uso_por_nucleo.size() > i ? std::optional(a.uso_por_nucleo[i]) : std::nullopt;
    });
    if (!m) break;
    medicao::gravar_uso_do_nucleo(t.metrics, i, lida(*m, MetricUnit::percent, fonte));
  }
  // The same masks are tested twice, with 1 for the thermal limit and 2 for the power limit. A
  // sample without a mask stays in the list as an empty entry, not as 0.
  std::vector<std::optional<std::uint64_t>> flags;
  flags.reserve(amostras.size());
  for (const auto& a : amostras) flags.push_back(a.limite_flags);
  gravar("cpu.throttling.thermal", medicao::maioria_das_amostras_com_flag(flags, 1), MetricUnit::boolean);
  gravar("cpu.throttling.power", medicao::maioria_das_amostras_com_flag(flags, 2), MetricUnit::boolean);
  const auto gpu = mediana_do_campo(amostras, [](const auto& a) { return a.gpu_pct; });
  gravar("gpu.usage", gpu, MetricUnit::percent);
  const auto usada = escala(mediana_do_campo(amostras, [](const auto& a) { return a.vram_usada_mb; }), MIB_POR_GIB);
  gravar("vram.used", usada, MetricUnit::gigabytes);
  if (l.placa) {
    const double total = l.placa->vram_total_mb / MIB_POR_GIB;
    gravar("vram.total", total, MetricUnit::gigabytes);
    // A card of 8192 MB is 8 GB, so a median of 6144 MB, or 6 GB, gives 75 %. The test on the
    // total keeps a card that reports 0 from causing a division by zero.
    if (usada && total > 0) gravar("vram.usage", *usada / total * 100, MetricUnit::percent);
  }
  const auto compartilhada = mediana_do_campo(amostras, [](const auto& a) { return a.vram_compartilhada_mb; });
  gravar("vram.shared_used", escala(compartilhada, MIB_POR_GIB), MetricUnit::gigabytes);
  // A total of 0 stands for unknown and leaves the metric out. With 16384 MB in all and a median
  // of 4096 MB available, the use is 75 %.
  if (l.memoria_total_mb > 0) {
    if (const auto d = mediana_do_campo(amostras, [](const auto& a) { return a.ram_disponivel_mb; }))
      gravar("ram.usage", (1 - *d / l.memoria_total_mb) * 100, MetricUnit::percent);
  }
  gravar("storage.busy", mediana_do_campo(amostras, [](const auto& a) { return a.disco_ocupado_pct; }),
         MetricUnit::percent);
  if (l.hz_da_tela_principal) gravar("display.refresh", static_cast<double>(*l.hz_da_tela_principal), MetricUnit::hertz);
  // The match entries repeat the processor and graphics medians, but only when frame health
  // exists.
  if (l.saude) {
    gravar("fps.average", l.saude->fps_medio, MetricUnit::fps, MESMA_JANELA);
    gravar("fps.low_1pct", l.saude->low_1pct_fps, MetricUnit::fps, MESMA_JANELA);
    gravar("frametime.stutters_per_minute", l.saude->engasgos_graves_por_minuto, MetricUnit::count, MESMA_JANELA);
    gravar("match.cpu_usage", cpu, MetricUnit::percent);
    gravar("match.gpu_usage", gpu, MetricUnit::percent);
  }
  gravar("frametime.stutters_with_disk", l.travadas_com_disco_pct, MetricUnit::percent, "detetive de travadas");
  // Counts what is already in the metrics, so it has to follow the last write.
  t.summary = medicao::contar_por_qualidade(t.metrics);
  return t;
}

// Fails when the counters do not open or the capture thread does not start. A capture that goes
// wrong later only fills `quadros_erro`, and the samples are still answered.
Resultado<DiagnosticoAoVivo> diagnosticar_ao_vivo(std::uint64_t segundos, const medicao::PisoCompartilhado& piso) {
  auto& relogio = so::relogio();
  auto abertos = medicao::abrir_contadores();
  if (!abertos) return std::unexpected(std::move(abertos.error()));
  medicao::Contadores contadores = std::move(*abertos);
  contadores.tabela = partida::tabela_para_os_contadores();

  DiagnosticoAoVivo d;
  d.placa = contadores.placa;
  const auto jogo = jogos::achar_jogo_rodando();
  if (jogo) {
    d.jogo = jogo->nome;
    contadores.pid_deixado_de_fora = jogo->pid;
  }

  auto desde_a_abertura_ms = [&] {
    const auto d = std::chrono::duration_cast<std::chrono::milliseconds>(relogio.monotonico() - contadores.aberto_em).count();
    return std::max<std::int64_t>(0, d);
  };
  // This and the next reading mark one instant on two clocks. Work placed between them would shift
  // the frames against the samples by the time it takes.
  const std::int64_t decorrido_ms = desde_a_abertura_ms();
  const std::int64_t c0 = relogio.qpc();
  const std::int64_t f = relogio.qpc_frequencia();
  const bool marcas_validas = f >= 1;

  ResultadoDaCaptura captura;
  std::thread quadros;
  bool thread_iniciada = false;
  if (jogo) {
    try {
      // Everything but `captura` is copied into the thread. `captura` is held by reference, so it
      // must outlive the thread and stay untouched here until the join.
      quadros = std::thread([&captura, nome = jogo->nome, pid = jogo->pid, segundos, f, marcas_validas] {
        try {
          auto r = medicao::medir_cadeia_principal(marcas_validas ? std::optional(f) : std::nullopt, nome,
                                                   static_cast<std::uint32_t>(segundos), pid);
          if (r) captura.cadeia = std::move(*r);
          else captura.erro = std::move(r.error());
        } catch (...) {
          // An exception that left the thread's function would end the whole process, so it
          // becomes an error text.
          captura.erro = std::string(QUADROS_PARARAM_NO_MEIO);
        }
      });
      thread_iniciada = true;
    } catch (const std::exception& e) {
      // The thread never started, so there is nothing to join, but the counters are already open.
      medicao::fechar_contadores(contadores);
      return falha(std::string(FALHA_NO_DIAGNOSTICO) + e.what());
    }
  }

  const std::optional<double> limite_w = medicao::limite_de_potencia_nvml();
  std::vector<medicao::LeituraNvml> sensores;
  // Set after the power limit is read, so the time of that read is not taken from the window.
  const so::Duracao prazo = relogio.monotonico() + std::chrono::seconds(segundos);
  std::uint64_t leituras_de_sensor = 0;
  // The deadline is tested before the pause, so the last sample can fall about half a second past
  // it. A window of 5 s gives about 10 samples, fewer when the readings themselves are slow.
  while (relogio.monotonico() < prazo) {
    relogio.dormir(std::chrono::milliseconds(500));
    d.amostras.push_back(medicao::amostrar_contadores(contadores));
    // The throttle-reason mask on the first call and every other one after it.
    if (auto s = medicao::read_nvml_sensors(leituras_de_sensor++ % 2 == 0)) sensores.push_back(std::move(*s));
  }
  // Waits for the capture even when it outlasts the sampling, and makes its result visible to this
  // thread. Joining a thread that was never started would throw, hence the flag.
  if (thread_iniciada) quadros.join();

  std::optional<double> com_disco;
  if (captura.cadeia) {
    const medicao::ResumoDeQuadros& r = captura.cadeia->quadros;
    d.saude = r.saude;
    const std::int64_t base =
        marcas_validas ? base_dos_quadros_ms(decorrido_ms, captura.cadeia->inicio_qpc, c0, f) : decorrido_ms;
    // A chain without frame times still gives its health figures, but no stutter analysis, and the
    // disk share stays absent.
    if (!r.tempos_ms.empty()) {
      d.travadas = analisar_travadas(r.tempos_ms, d.amostras, static_cast<double>(base), d.placa.has_value(),
                                     d.placa ? d.placa->vram_total_mb : 0);
      com_disco = d.travadas->com_disco_pct;
    }
  } else if (captura.erro) {
    d.quadros_erro = captura.erro;
  }

  LeiturasDaJanela l;
  l.placa = d.placa;
  l.saude = d.saude;
  l.travadas_com_disco_pct = com_disco;
  for (const auto& m : acesso::listar_monitores(false))
    if (m.principal) {
      l.hz_da_tela_principal = m.hz_atual;
      break;
    }
  // Brought to the unit of `ram_disponivel_mb`, because the two are divided by each other.
  l.memoria_total_mb = static_cast<double>(so::sistema().memoria().total_bytes) / 1048576.0;
  // A clock set before 1970 gives 0; cast directly, the negative value would become a huge
  // unsigned one.
  l.coletado_em = static_cast<std::uint64_t>(std::max<std::int64_t>(0, relogio.utc_ns() / 1'000'000'000));
  const medicao::Telemetry t = telemetria_da_janela(d.amostras, l);
  d.gargalo = medicao::avaliar_gargalos(t, medicao::avaliar_transbordo_de_vram(t.metrics, piso));
  d.sensores_da_placa = medicao::summarize_gpu_samples(sensores, limite_w);
  medicao::fechar_contadores(contadores);
  return d;
}

// The same eight keys are written on each call, in this order. A missing card, game, frame health
// or frame error is an explicit null, so a reader need not test for the key.
json::JsonOrdenado diagnostico_ao_vivo_para_json(const DiagnosticoAoVivo& d) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  if (d.placa) {
    json::JsonOrdenado p = json::JsonOrdenado::object();
    p["nome"] = d.placa->nome;
    p["luid"] = d.placa->luid;
    // JSON has no NaN or infinity, so such a total is written as null.
    p["vram_total_mb"] = std::isfinite(d.placa->vram_total_mb) ? json::JsonOrdenado(d.placa->vram_total_mb) : nullptr;
    j["placa"] = std::move(p);
  } else {
    j["placa"] = nullptr;
  }
  j["jogo"] = d.jogo ? json::JsonOrdenado(*d.jogo) : json::JsonOrdenado(nullptr);
  json::JsonOrdenado amostras = json::JsonOrdenado::array();
  for (const auto& a : d.amostras) amostras.push_back(json::escrever(a));
  j["amostras"] = std::move(amostras);
  j["saude"] = d.saude ? medicao::saude_para_json(*d.saude) : json::JsonOrdenado(nullptr);
  j["quadros_erro"] = d.quadros_erro ? json::JsonOrdenado(*d.quadros_erro) : json::JsonOrdenado(nullptr);
  j["gargalo"] = medicao::gargalo_para_json(d.gargalo);
  j["travadas"] = travadas_para_json(d.travadas);
  j["sensores_da_placa"] = json::escrever(d.sensores_da_placa);
  return j;
}

}  // namespace quelmo::monitor
