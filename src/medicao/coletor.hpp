#pragma once
// The metric collector: what this machine looks like right now, and how far each number can be
// trusted. One collection gives one `PerformanceMetrics`: the metric snapshot with every catalogue
// key (a key that cannot be filled stays UNKNOWN with the reason), a few compatibility figures, the
// graphics-memory and bottleneck judgements and the latency chain. The collector keeps its queries,
// its history and its background caches between collections; one caller at a time holds it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/json_opcional.hpp"
#include "medicao/amostrador_cpu.hpp"
#include "medicao/amostrador_gpu.hpp"
#include "medicao/catalogo_de_metricas.hpp"
#include "medicao/leituras_de_fundo.hpp"
#include "medicao/telemetria.hpp"
#include "so/informacao.hpp"

namespace quelmo::medicao {

// The source tag of the system-information readings (processors, memory, volumes, interfaces).
inline constexpr std::string_view FONTE_DO_SISTEMA = "sistema";

inline constexpr std::string_view PRIMEIRA_LEITURA = "primeira leitura da sessão: taxa é diferença entre duas leituras";
inline constexpr std::string_view NUMERO_INVALIDO = "a leitura devolveu um número inválido";

struct ColetorDeMetricas {
  // The monitoring switch of start_monitoring/stop_monitoring; off when the state is built.
  bool monitorando = false;
  std::optional<ConsultaDoProcessador> consulta_do_processador;
  std::optional<ConsultaDaPlaca> consulta_da_placa;
  // The system-information facility's lists, read when the collector is made and refreshed at each
  // collection (their counters give the traffic since the previous refresh).
  std::vector<so::Volume> volumes;
  std::vector<so::ContadoresDeInterface> interfaces;
  // The card's dedicated memory from the registry: not read yet, or read (absent or in GiB).
  std::optional<std::optional<double>> vram_total_gb;
  PisoCompartilhado piso_da_memoria_compartilhada;
  std::vector<AmostraDoProcessador> historico_do_processador;  // at most 12, oldest first
  std::optional<std::set<std::string>> volumes_anteriores;
  std::optional<std::set<std::string>> interfaces_anteriores;
  std::optional<so::Duracao> ultima_coleta;
  std::shared_ptr<CacheDaLeituraDeFundo> leitura_de_fundo = std::make_shared<CacheDaLeituraDeFundo>();
  std::shared_ptr<CacheDaSondaDeRede> sonda_de_rede = std::make_shared<CacheDaSondaDeRede>();

  // Where background refreshes run (the task runtime's workers in the program; a plain detached
  // thread when unset). They are never waited for.
  std::function<void(std::string nome, std::function<void()> trabalho)> lancar_em_segundo_plano;
  // What the display and measurement refresh reads from the areas above.
  FontesDaLeituraDeFundo fontes_do_fundo;
  // The refresh tasks (the probe is replaced where a network interface exists); an empty
  // `atualizar_fundo` is atualizar_leitura_de_fundo with `fontes_do_fundo`.
  std::function<void(const std::shared_ptr<CacheDaLeituraDeFundo>&)> atualizar_fundo;
  std::function<void(const std::shared_ptr<CacheDaSondaDeRede>&)> sondar_rede = medir_sonda_de_rede;
};

// A fresh collector with the machine's volumes and network interfaces read once. Never fails.
ColetorDeMetricas novo_coletor_de_metricas();

struct CpuMetrics {
  std::optional<float> overall;
  std::vector<float> per_core;
  std::optional<float> temperature;
  std::optional<float> frequency;
};
struct RamMetrics {
  double total_gb = 0;
  double used_gb = 0;
  double available_gb = 0;
  std::optional<float> usage_percent;
};
struct DiskMetrics {
  std::optional<double> read_speed_mbps;
  std::optional<double> write_speed_mbps;
  std::optional<float> usage_percent;
};
struct NetworkMetrics {
  std::optional<double> download_speed_mbps;
  std::optional<double> upload_speed_mbps;
  double total_received_gb = 0;
  double total_transmitted_gb = 0;
};

struct PerformanceMetrics {
  std::uint64_t timestamp = 0;
  CpuMetrics cpu;
  RamMetrics ram;
  DiskMetrics disk;
  NetworkMetrics network;
  double uptime_hours = 0;
  Telemetry telemetry;
  monitor::Gargalo gargalo;
  AvaliacaoDeVram vram;
  CadeiaDeLatencia latencia;
};

// The interval since the previous collection that rates are divided by, in seconds: none without a
// previous collection or when it began less than 50 ms before `agora`.
std::optional<double> intervalo_contado(std::optional<so::Duracao> anterior, so::Duracao agora);

// One collection. Waits 200 ms of the seam's clock once; never fails.
PerformanceMetrics collect_telemetry(ColetorDeMetricas& coletor);

// For an answer built on what the display and last-match cache holds: starts its refresh when a
// collection would (none yet, or 10 s old) and answers the cache, so the caller can wait for the
// refresh in flight (`esperar_livre`) before it collects. The page's live reading never waits.
std::shared_ptr<CacheDaLeituraDeFundo> pedir_leitura_de_fundo(ColetorDeMetricas& coletor);

// ---- Metric builders every step uses ----

Metric metrica_medida(std::optional<double> valor, MetricUnit unidade, std::string_view fonte);
// ESTIMATED with a reason; a value that is not finite gives UNKNOWN NUMERO_INVALIDO.
Metric metrica_estimada(double valor, MetricUnit unidade, std::string_view fonte, std::string_view motivo);
Metric metrica_estimada_com_motivo(double valor, MetricUnit unidade, std::string_view fonte, std::string motivo);
// A percent outside 0..100 becomes UNKNOWN "leitura fora do intervalo possível (<v, 2 decimals>)".
Metric conferir_faixa_percentual(Metric m);
// An earlier reading: MEASURED turns ESTIMATED with its age, ESTIMATED gets the age, UNKNOWN stays.
Metric envelhecer_metrica(Metric m, std::uint64_t idade_ms);

// A 32-bit float as its shortest decimal that reads back to the same float, as a JSON number.
json::JsonOrdenado numero_f32(std::optional<float> v);
// The same, as writers for `.com`.
json::JsonOrdenado escrever_f32(const float& v);
json::JsonOrdenado escrever_lista_f32(const std::vector<float>& v);

}  // namespace quelmo::medicao

QUELMO_DESCRICAO(quelmo::medicao::CpuMetrics) {
  static inline const auto campos = std::tuple{
      campo("overall", &R::overall).com(nullptr, medicao::escrever_f32),
      campo("per_core", &R::per_core).com(nullptr, medicao::escrever_lista_f32),
      campo("temperature", &R::temperature).com(nullptr, medicao::escrever_f32),
      campo("frequency", &R::frequency).com(nullptr, medicao::escrever_f32),
  };
};
// The page still has a cached-memory slot this collection never fills.
QUELMO_DESCRICAO(quelmo::medicao::RamMetrics) {
  static inline const auto campos = std::tuple{
      campo("total_gb", &R::total_gb).com(nullptr, json::finito_ou_nulo),
      campo("used_gb", &R::used_gb).com(nullptr, json::finito_ou_nulo),
      campo("available_gb", &R::available_gb).com(nullptr, json::finito_ou_nulo),
      escrito<R>("cached_gb", [](const R&) { return JsonOrdenado(nullptr); }),
      campo("usage_percent", &R::usage_percent).com(nullptr, medicao::escrever_f32),
  };
};
QUELMO_DESCRICAO(quelmo::medicao::DiskMetrics) {
  static inline const auto campos = std::tuple{
      campo("read_speed_mbps", &R::read_speed_mbps).com(nullptr, json::finito_ou_nulo),
      campo("write_speed_mbps", &R::write_speed_mbps).com(nullptr, json::finito_ou_nulo),
      campo("usage_percent", &R::usage_percent).com(nullptr, medicao::escrever_f32),
  };
};
QUELMO_DESCRICAO(quelmo::medicao::NetworkMetrics) {
  static inline const auto campos = std::tuple{
      campo("download_speed_mbps", &R::download_speed_mbps).com(nullptr, json::finito_ou_nulo),
      campo("upload_speed_mbps", &R::upload_speed_mbps).com(nullptr, json::finito_ou_nulo),
      campo("total_received_gb", &R::total_received_gb).com(nullptr, json::finito_ou_nulo),
      campo("total_transmitted_gb", &R::total_transmitted_gb).com(nullptr, json::finito_ou_nulo),
  };
};
// The graphics card's figures travel in `telemetry`; the old `gpu` slot stays null.
QUELMO_DESCRICAO(quelmo::medicao::PerformanceMetrics) {
  static inline const auto campos = std::tuple{
      campo("timestamp", &R::timestamp),
      campo("cpu", &R::cpu),
      campo("ram", &R::ram),
      escrito<R>("gpu", [](const R&) { return JsonOrdenado(nullptr); }),
      campo("disk", &R::disk),
      campo("network", &R::network),
      campo("uptime_hours", &R::uptime_hours).com(nullptr, json::finito_ou_nulo),
      campo("telemetry", &R::telemetry),
      campo("gargalo", &R::gargalo),
      campo("vram", &R::vram),
      campo("latencia", &R::latencia),
  };
};
