#pragma once
// Is the processor held below its maximum speed right now, and why: battery, the power plan's
// maximum processor state, heat or the hardware's power budget, from four readings Windows exposes.
// When the processor runs slow and none of them explains it, the answer says so rather than guess;
// when the counters cannot be read, it says it could not measure rather than call the processor free.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::diagnostico {

// The order is the value readers index by.
enum class CausaDoLimite : std::uint8_t { SemLimite = 0, Bateria, PlanoDeEnergia, Calor, Eletrico, NaoIdentificada };

struct LimiteDoProcessador {
  CausaDoLimite causa = CausaDoLimite::SemLimite;
  bool medido = false;  // false only for "could not measure"
  bool eventos_termicos_lidos = false;
  bool na_bateria = false;
  std::optional<double> frequencia_pct;            // % of maximum frequency, "_Total"
  std::optional<std::uint32_t> teto_do_plano_pct;  // active plan's maximum processor state on mains
  std::uint32_t eventos_termicos = 0;
  std::optional<std::string> ultimo_evento_termico;  // "2026-12-01T21:14:03", as PowerShell writes "s"
  std::string motivo;
  std::string conselho;  // empty when the processor is free
  bool operator==(const LimiteDoProcessador&) const = default;
};

// The counters query's record (PercentPerformanceLimit is asked for but not kept).
struct RawPerf {
  std::optional<double> PercentofMaximumFrequency;
  std::optional<std::uint64_t> PerformanceLimitFlags;
  bool operator==(const RawPerf&) const = default;
};

struct RawTermico {
  std::optional<std::string> when;
  bool operator==(const RawTermico&) const = default;
};

// The four readings, each absent (or false) when it could not be taken.
struct LeiturasDoLimite {
  bool na_bateria = false;
  std::optional<std::uint32_t> teto_do_plano_pct;
  RawPerf contadores;
  std::optional<std::vector<RawTermico>> eventos;  // none: the thermal log was not read
};

// The battery script's output: true only for a status of exactly 1 (an optional leading '+').
bool interpretar_status_da_bateria(std::string_view saida);
// One record, as an object or as an array of its fields; nothing for anything else.
std::optional<RawPerf> interpretar_contadores_do_processador(std::string_view saida);
// The thermal script's successful output: empty means a log without events; otherwise a JSON array
// of records; nothing when it is unreadable.
std::optional<std::vector<RawTermico>> interpretar_eventos_termicos(std::string_view saida);

// The first rule that holds sets the cause and its texts; every reading is carried into the answer.
LimiteDoProcessador decidir_limite_do_processador(const LeiturasDoLimite& l);

// Takes the four readings afresh (three PowerShell runs, powercfg, one registry read); never fails.
LimiteDoProcessador examinar_limite_do_processador();

}  // namespace quelmo::diagnostico
