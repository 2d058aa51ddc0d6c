#pragma once
// The least of the game-mode governor that the game-mode commands need, under its owner's names:
// the calmed-process record and its file governador.json, the process-wide game-mode state behind
// its own lock, giving calmed programs back, the status snapshot and switching game mode off. The
// governor's choice of what to calm lives with the match pipeline; until it is built, switching game
// mode on notes the game and calms nothing.
//
// Lock order: the change history first, then the game-mode state.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/resultado.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::ajustes {

// What was done to a process's power throttling: nothing, a state read before (put back as it
// was), or a record of an older version without the key (both masks cleared on give-back).
struct Eco {
  enum class Tipo : std::uint8_t { NaoMexido = 0, Anterior = 1, Legado = 2 };
  Tipo tipo = Tipo::NaoMexido;
  std::uint32_t control = 0;  // Anterior
  std::uint32_t state = 0;    // Anterior
  bool operator==(const Eco&) const = default;
};

struct Acalmado {
  std::uint32_t pid = 0;
  std::string nome;
  std::uint64_t inicio = 0;  // start, UNIX seconds: with the pid, this very process
  std::uint32_t prioridade_anterior = 0;
  Eco ecoqos;
  bool operator==(const Acalmado&) const = default;
};

// Compact JSON array, keys pid, nome, inicio, prioridade_anterior, ecoqos.
std::string texto_dos_acalmados(const std::vector<Acalmado>& lista);
// Strict: the four first keys required, a repeated key refused, a missing "ecoqos" read as Legado.
Resultado<std::vector<Acalmado>> ler_texto_dos_acalmados(std::string_view texto);

struct EstadoDoGovernador {
  std::vector<Acalmado> acalmados;  // calmed during this run of game mode
  std::vector<Acalmado> pendentes;  // still owed from earlier give-backs or runs
  std::optional<std::string> jogo;
  std::optional<std::string> erro_de_leitura;  // governador.json could not be read: never overwrite it
  std::uint32_t pid_do_jogo = 0;
  std::uint8_t modo = 0;  // 0 calms; 1 only notes; 2 stands still
};

// The process-wide slot: absent while game mode is off.
struct SlotDoGovernador {
  std::mutex trava;
  std::optional<EstadoDoGovernador> estado;
};
SlotDoGovernador& slot_do_governador();

// Lets the game library's game-mode test see the slot; called again, it installs the same test.
void ligar_governador();

// %APPDATA%\brevane\governador.json; none when APPDATA is unset.
std::optional<std::string> montar_caminho_do_governador();

// A missing file is an empty list.
Resultado<std::vector<Acalmado>> ler_acalmados_de(const std::string& caminho);
// An empty list deletes the file. Failures are logged at WARN and returned.
Resultado<void> gravar_acalmados_em(const std::string& caminho, const std::vector<Acalmado>& lista);

struct DevolucaoDosAcalmados {
  std::uint32_t devolvidos = 0;
  std::uint32_t ja_fechados = 0;
  std::vector<Acalmado> nao_devolvidos;
  std::optional<std::string> erro_ao_gravar;
};

// Puts back the priority class and power throttling of each listed process that still runs with
// the same start time; a process that only reuses the pid is left alone.
DevolucaoDosAcalmados devolver_acalmados(const std::vector<Acalmado>& lista);

// The user's sentences for what could not be given back or written; empty when nothing.
std::string descrever_acalmados_nao_devolvidos(const DevolucaoDosAcalmados& d);

// Finds the running game and notes game mode for it; "Modo jogo ligado para <jogo>." when the
// governor had nothing else to report.
Resultado<std::vector<std::string>> governar_jogo_aberto();

// Takes the state out, gives everything back (earlier runs' file included), then puts back the power
// plan recorded under "gamemode:energia". Callers hold the history lock.
Resultado<std::string> desligar_modo_jogo(mudancas::HistoricoCarregado& historico);

struct GameModeStatus {
  bool game_running = false;
  std::optional<std::string> game;
  bool active = false;
  std::vector<std::string> applied;
};
GameModeStatus estado_do_modo_jogo(const std::vector<mudancas::AppliedOptimization>& historico);

namespace teste {
// Empties the slot.
void esquecer_governador();
}  // namespace teste

}  // namespace quelmo::ajustes
