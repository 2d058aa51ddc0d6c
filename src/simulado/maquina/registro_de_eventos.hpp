#pragma once
// The simulated PC's System and Application event logs: the entries the stability watch and the machine
// diagnosis ask Get-WinEvent for. They live beside the machine state, in <machine>/eventos-do-sistema.json,
// oldest first.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "so/erros.hpp"

namespace quelmo::so::simulado {

class Maquina;

struct EventoDoSistema {
  std::string provedor;  // "Microsoft-Windows-Kernel-Power"
  std::uint32_t id = 0;
  std::uint32_t nivel = 0;    // 1 critical, 2 error, 3 warning, 4 information
  std::int64_t instante = 0;  // TimeCreated, Unix seconds (UTC)
  std::string registro = "System";  // or "Application"
  // EventData and SystemInfo values by name (AppName, SystemCommitCharge, PhysicalMemorySize...).
  std::vector<std::pair<std::string, std::string>> dados;
  std::vector<std::pair<std::string, double>> processos;  // ProcessInfo: name, CommitCharge in bytes
};

std::vector<EventoDoSistema> ler_eventos_do_sistema(Maquina& maquina);
ResultadoDoSo<void> acrescentar_evento_do_sistema(Maquina& maquina, const EventoDoSistema& evento);

// Newest first, cut at `maximo`, as Get-WinEvent -MaxEvents answers.
void mais_novos_primeiro(std::vector<EventoDoSistema>& eventos, std::size_t maximo);

// Unix seconds as "2024-05-01T13:02:03", the sortable form ToString('s') writes.
std::string em_formato_s(std::int64_t instante);

// What Windows writes at the start after a power loss: Kernel-Power 41, critical.
ResultadoDoSo<void> anotar_desligamento_sujo(Maquina& maquina);

}  // namespace quelmo::so::simulado
