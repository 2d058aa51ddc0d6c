#pragma once
#include <algorithm>
// What the simulated PC's performance counters and NVIDIA sensors answer from, beside the running
// processes, the power plan, the power source and the graphics cards: the machine's own quirks
// (counters it does not publish, thermal zones that never move, firmware limits) and per-program
// loads over the built-in table of known games and background programs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quelmo::so::simulado {

// The load one running program puts on the machine (matched by executable name, without case).
struct CargaSimulada {
  std::string processo;
  double cpu_pct = 0;     // share of the whole processor, percent
  double gpu_3d_pct = 0;  // share of the main card's 3D engine, percent
  double vram_mb = 0;     // dedicated video memory it holds, MiB
  double disco_mb_s = 0;  // disk traffic it causes
  bool operator==(const CargaSimulada&) const = default;
};

// A processor whose clock, package power, temperature and limit flags follow the power settings in
// force and a running game's load. Absent: the fixed readings of EstadoDosContadores.
struct CalorDoProcessador {
  double potencia_limite_w = 130;      // the package power limit the firmware holds it to
  double potencia_do_jogo_w = 110;     // what a game draws at the top clock with a balanced preference
  double potencia_ociosa_w = 12;       // the package with nothing to do
  double potencia_por_acordado_w = 0.6;  // each idle logical processor kept awake beyond what a game wakes
  double ambiente_c = 35;
  double graus_por_watt = 0.18;        // the cooler's settled rise over the room, per watt
  double constante_s = 120;            // how fast the cooler settles (first order)
  double limite_c = 100;               // the firmware brakes at this temperature
  bool sensor_preso = false;           // the thermal zone keeps the template's value whatever happens
  bool operator==(const CalorDoProcessador&) const = default;
};

struct EstadoDosContadores {
  // The counter library answers; false: opening a query fails (a broken performance-counter registry).
  bool pdh = true;
  // Globs over English counter paths this machine does not publish ("\Thermal Zone Information(*)\*").
  std::vector<std::string> ausentes;
  // ACPI thermal zones in kelvin; empty: the object is not published.
  std::vector<double> zonas_termicas_k{301.0};
  // Most boards report a fixed zone value; true makes the zones follow the processor's load.
  bool zonas_seguem_a_carga = false;
  // % Processor Performance at full load on mains under a plan that lets the processor boost.
  double desempenho_em_carga_pct = 118;
  // What the firmware reports as Performance Limit Flags and % Performance Limit on top of the plan.
  std::uint32_t flags_de_limite = 0;
  double limite_pct = 100;
  // Win32_PerfFormattedData_Counters_ProcessorInformation "_Total": PercentofMaximumFrequency.
  double frequencia_maxima_pct = 100;
  // The Kernel-Power thermal log's events, as local times written with the format "s"
  // ("2026-12-01T21:14:03"), in any order; the query lists those of the last 30 days, newest first.
  std::vector<std::string> eventos_termicos;
  // The disk's answer at rest; the programs' traffic adds to it.
  double disco_ocupado_pct = 2;
  double latencia_do_disco_ms = 0.4;
  double paginas_lidas_s = 0;
  double commit_pct = 42;
  // Over the built-in table, by executable name; these also win over a game's frame model.
  std::vector<CargaSimulada> cargas;

  // nvml.dll: none = where the driver of an NVIDIA card puts it (System32); "" = not installed.
  std::optional<std::string> nvml;
  bool nvml_motivos_antigos = true;  // exports nvmlDeviceGetCurrentClocksThrottleReasons
  bool nvml_motivos_novos = true;    // exports nvmlDeviceGetCurrentClocksEventReasons
  std::uint64_t nvml_motivos = 0;    // clock reasons the card reports besides idle
  std::uint32_t nvml_limite_mw = 220000;

  // Readings set by hand (quelmo-pc sensores), one value for each 15 s from `inicio_utc_ns` on, the
  // last one kept: the card's temperature in °C, its clock reasons, Performance Limit Flags.
  struct Sequencia {
    std::int64_t inicio_utc_ns = 0;
    std::vector<double> valores;
    bool operator==(const Sequencia&) const = default;
  };
  Sequencia temperatura_da_placa;
  Sequencia motivos_da_placa;
  Sequencia flags_do_processador;

  std::optional<CalorDoProcessador> calor;

  bool operator==(const EstadoDosContadores&) const = default;
};

// The value a sequence holds at `utc_ns`; none when it is empty.
inline std::optional<double> valor_da_sequencia(const EstadoDosContadores::Sequencia& s, std::int64_t utc_ns) {
  if (s.valores.empty()) return std::nullopt;
  const std::int64_t passo = utc_ns > s.inicio_utc_ns ? (utc_ns - s.inicio_utc_ns) / 15'000'000'000 : 0;
  return s.valores[std::min<std::size_t>(static_cast<std::size_t>(passo), s.valores.size() - 1)];
}

}  // namespace quelmo::so::simulado
