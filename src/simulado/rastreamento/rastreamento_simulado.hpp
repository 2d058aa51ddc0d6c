#pragma once
// so::Rastreamento on the simulated PC. Sessions live in this process, one set per machine folder.
// A running session makes events from the machine's models while providers are enabled on it:
//   - Microsoft-Windows-Kernel-Network: TCP data sent and received (ids 10 and 11) by the person's
//     programs that use the network, every 100 ms of machine time;
//   - a system session with RASTREAR_CARGA_DE_IMAGEM: the loaded kernel modules (opcode 3) when a
//     consumer opens it; with RASTREAR_DPC / RASTREAR_INTERRUPCAO: DPC (opcode 66) and ISR (opcode 67)
//     calls of the drivers, timed on the session's clock: the machine's drivers model with its scripted
//     calls (estado_latencia.hpp), or a built-in table whose graphics driver makes a long call now and then.
//   Kernel sessions (system-logger ones and "NT Kernel Logger") are noted in the machine state, so one
//   left by a program that died still answers ERRO_JA_EXISTE until it is stopped.
//   - Microsoft-Windows-DXGI: Present start (id 42) of every running game with a frame model, one per
//     frame of its swap chains, stamped when the game calls Present (modelo_de_quadros.hpp).
// Tests add exact records of their own with `injetar_eventos`.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "so/informacao.hpp"
#include "so/rastreamento.hpp"
#include "so/relogio.hpp"

namespace quelmo::so::simulado {

class Maquina;
struct ContextoDaPlataforma;

inline constexpr Guid PROVEDOR_KERNEL_NETWORK = *guid_de("7dd42a49-5329-4832-8dfd-43d979153a88");
inline constexpr Guid PROVEDOR_CARGA_DE_IMAGEM = *guid_de("2cb15d1d-5fc1-11d2-abe1-00a0c911f518");
inline constexpr Guid PROVEDOR_PERFINFO = *guid_de("ce1dbfb4-137e-4da6-87b0-3f59aa102cbc");
inline constexpr Guid PROVEDOR_DXGI = *guid_de("ca11c036-0102-4a2d-a6ad-f03cfed5d3c9");

std::shared_ptr<Rastreamento> criar_rastreamento_simulado(std::shared_ptr<ContextoDaPlataforma> c);

// What EnumDeviceDrivers lists: the drivers of the same model the DPC trace uses (fault rule
// "informacao.drivers", target "*", makes the listing fail).
std::vector<DriverCarregado> drivers_carregados_simulados(Maquina& maquina);

struct EventoInjetado {
  Guid provedor;
  std::uint16_t id = 0;
  std::uint8_t versao = 0;
  std::uint8_t opcode = 0;
  std::uint16_t flags = 0;
  std::uint32_t pid = 0;
  std::int64_t carimbo = 0;
  std::optional<std::vector<std::uint8_t>> dados;  // none: a record without UserData
};

// Queues records for the consumers of a running session, in order (kept for the first consumer when
// none has it open yet). ERRO_INSTANCIA_WMI_NAO_ENCONTRADA when the session does not run.
ResultadoDoSo<void> injetar_eventos(Maquina& maquina, std::string_view sessao, std::vector<EventoInjetado> eventos);
// Waits (machine time) until at least `n` consumers have the session open.
bool esperar_consumidores(Maquina& maquina, std::string_view sessao, std::size_t n, Duracao limite);

}  // namespace quelmo::so::simulado
