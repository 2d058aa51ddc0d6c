#pragma once
// Game mode's state and what it calmed: the calmed-process record and its file governador.json, the
// run's game-mode state behind its own lock, and giving calmed programs back.
//
// A process is the same process only when both its pid and its start time match: a pid Windows has
// handed to a new process is never touched. What could not be given back stays owed in the file and
// is tried again at every later give-back and at the next start.
//
// Lock order: the change history, then portao.json, then the game-mode state.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "partida/acalmar.hpp"

namespace quelmo::partida {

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
  std::uint64_t inicio = 0;  // start, Unix seconds: with the pid, this very process
  std::uint32_t prioridade_anterior = 0;
  Eco ecoqos;
  bool operator==(const Acalmado&) const = default;
};

// Compact JSON array, keys pid, nome, inicio, prioridade_anterior, ecoqos.
std::string texto_dos_acalmados(const std::vector<Acalmado>& lista);
// Strict: the four first keys required, a repeated key refused, a missing "ecoqos" read as Legado.
Resultado<std::vector<Acalmado>> ler_texto_dos_acalmados(std::string_view texto);

struct EstadoDoGovernador {
  std::vector<Acalmado> acalmados;  // calmed during this session
  std::vector<Acalmado> pendentes;  // still owed from earlier give-backs or runs
  std::vector<std::uint32_t> reportados;  // pids already named once in this session's texts
  std::optional<medicao::TabelaDeProcessos> tabela;  // absent until the session's first calming round
  std::optional<std::string> jogo;  // the game key (obter_chave_do_jogo); none when not identified
  std::optional<std::string> erro_de_leitura;  // governador.json could not be read: never overwrite it
  std::uint32_t pid_do_jogo = 0;
  bool teria_agido = false;  // comparison session: something qualified for calming
  std::uint8_t modo = 0;     // 0 acts; 1 comparison session; 2 idle
};

inline constexpr std::uint8_t MODO_ACALMA = 0;
inline constexpr std::uint8_t MODO_SO_ANOTA = 1;
inline constexpr std::uint8_t MODO_PARADO = 2;

// The run's slot: absent while game mode is off.
struct SlotDoGovernador {
  std::mutex trava;
  std::optional<EstadoDoGovernador> estado;
};
SlotDoGovernador& slot_do_governador();

// The run's slot holds a state (what the game library's game-mode test asks).
bool governador_tem_estado();

// <data folder>\governador.json; none when no absolute data folder can be found.
std::optional<std::string> montar_caminho_do_governador();

// A missing file is an empty list. Errors: "<path>: <system text>", "<path> ilegível: <reason>".
Resultado<std::vector<Acalmado>> ler_acalmados_de(const std::string& caminho);
// An empty list deletes the file (a missing one counts as done); otherwise an atomic save. Failures
// are logged at WARN and returned.
Resultado<void> gravar_acalmados_em(const std::string& caminho, const std::vector<Acalmado>& lista);

struct DevolucaoDosAcalmados {
  std::vector<Acalmado> nao_devolvidos;
  std::optional<std::string> erro_ao_gravar;
  std::uint32_t devolvidos = 0;
  std::uint32_t ja_fechados = 0;
};

// Puts back the priority class and power throttling of each listed process that still runs with
// the same start time; a process that only reuses the pid is left alone. The file is user-writable:
// a priority that is not one of Windows' five ordinary classes goes back as normal, and only the
// throttling bits the governor itself sets are put back.
DevolucaoDosAcalmados devolver_acalmados(const std::vector<Acalmado>& lista);

// A new state with the records governador.json still owes as `pendentes`; an unreadable file is
// remembered (and the governor stands still) so it is never overwritten.
EstadoDoGovernador carregar_governador(std::uint8_t modo, std::optional<std::string> jogo, std::uint32_t pid_do_jogo);

// Writes `pendentes` then `acalmados`; the kept read error instead when the file was unreadable.
// The caller holds the game-mode state lock.
Resultado<void> persistir_governador(const EstadoDoGovernador& estado);

// Gives back `pendentes` and `acalmados`, keeps the failures owed and rewrites the file. The caller
// holds the game-mode state lock.
DevolucaoDosAcalmados devolver_tudo_do_governador(EstadoDoGovernador& estado);

// governador.json lists records still owed (an unreadable file lists nothing that can be given back).
bool governador_deve_algo();

// The user's sentences for what could not be given back or written; empty when nothing.
std::string descrever_acalmados_nao_devolvidos(const DevolucaoDosAcalmados& d);

}  // namespace quelmo::partida
