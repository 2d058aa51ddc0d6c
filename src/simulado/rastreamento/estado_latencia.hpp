#pragma once
// The simulated PC's kernel drivers as the DPC trace and EnumDeviceDrivers see them, calls scripted at
// exact moments so that a capture's verdict can be checked, the trace switches of odd Windows set-ups,
// and the mice that raw input hears.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quelmo::so::simulado {

struct DriverSimulado {
  std::string caminho;  // as the image events carry it ("\SystemRoot\System32\drivers\ndis.sys")
  std::uint64_t base = 0;
  std::uint64_t tamanho = 0;
  double dpc_por_ms = 0;  // DPC calls per millisecond
  double isr_por_ms = 0;  // interrupts per millisecond
  double duracao_us = 2;  // typical length of one call (never near 500 µs: long calls are scripted)
  bool carregado = true;  // listed by EnumDeviceDrivers
  bool operator==(const DriverSimulado&) const = default;
};

// One call at an exact moment after the session's first reader opened it.
struct ChamadaRoteirizada {
  std::string modulo;       // file name of a driver of the model, any case
  std::uint64_t rotina = 0; // an address of its own (outside every module, user space); 0: inside `modulo`
  double duracao_us = 0;    // below 0: the event ends before it starts
  double momento_s = 0;
  bool isr = false;
  bool operator==(const ChamadaRoteirizada&) const = default;
};

enum class MovimentoDoMouse : std::uint8_t { Movendo, Parado, Rajadas };

struct MouseSimulado {
  std::uint64_t dispositivo = 0x10043;  // raw-input device handle
  double taxa_hz = 1000;
  double tremor_us = 0;  // each report lands up to this much early or late
  MovimentoDoMouse movimento = MovimentoDoMouse::Movendo;
  bool so_botoes = false;  // reports carry buttons only, no movement
  bool operator==(const MouseSimulado&) const = default;
};

struct EstadoDaLatencia {
  std::vector<DriverSimulado> drivers;  // empty: the built-in table for the machine's graphics card
  std::vector<ChamadaRoteirizada> chamadas;
  bool sem_rundown = false;                 // the session sends no image events
  std::uint32_t relogio_do_cabecalho = 0;   // 1, 2 or 3 whatever the session asked; 0: as asked
  std::uint32_t eventos_perdidos = 0;       // reported by the stop of a kernel session
  std::uint32_t buffers_perdidos = 0;
  bool logger_proprio_sem_suporte = false;  // a system-logger session of the program's own: 50
  bool logger_do_kernel_ocupado = false;    // "NT Kernel Logger" runs for another tool: 183
  std::vector<std::string> sessoes_abertas; // tracing sessions, which outlive the program that started them
  std::vector<MouseSimulado> mouses;
  bool operator==(const EstadoDaLatencia&) const = default;
};

// The state file's "latencia" key (left out when everything is unset).
void latencia_para_json(const EstadoDaLatencia& l, nlohmann::ordered_json& estado);
// Throws std::runtime_error naming the field on a malformed value.
void latencia_de_json(const nlohmann::ordered_json& estado, EstadoDaLatencia& l);

}  // namespace quelmo::so::simulado
