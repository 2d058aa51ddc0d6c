#pragma once
// suspensos.json: programs an older build paused during a game and that must be given back. This
// build never writes the record: it resumes the programs still running and clears what it handled.
//
// A program is touched only when a running process has the recorded pid and the recorded start
// time, runs as the same user as this program, and the record is not newer than this run.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/registro.hpp"
#include "base/resultado.hpp"

namespace quelmo::app {

struct Suspenso {
  std::uint32_t pid = 0;
  std::string nome;
  std::string visivel;     // the name the person knows; log lines print it
  std::uint64_t inicio = 0;  // process start, seconds since 1970 UTC
  bool operator==(const Suspenso&) const = default;
};

struct RegistroDeSuspensos {
  std::vector<Suspenso> suspensos;  // the well-formed entries, in file order
  std::uint64_t quando = 0;         // when it was written, seconds since 1970; 0 when absent
};

struct ProcessoVivo {
  std::string nome;
  std::uint32_t pid = 0;
  std::uint64_t inicio = 0;
  std::string usuario;
};

// <data folder>\suspensos.json (APPDATA, else HOME, else the current folder). Creates nothing.
std::string caminho_dos_suspensos();

// Never fails: a missing or unreadable file, or one that is not an object with a `suspensos` array,
// gives an empty record, and such a file is set aside with a warning (never deleted by the clearing
// that follows). Entries are read one by one: a broken entry is left out, the others stay.
RegistroDeSuspensos ler_suspensos(const std::string& caminho);

// Tries the process-wide suspension lock every 10 ms for up to 300 ms; the caller goes on either way
// (owns_lock says whether it got it).
std::unique_lock<std::mutex> travar_suspensao();

// A fresh snapshot of the processes running now. Never fails (empty when the table cannot be read).
std::vector<ProcessoVivo> listar_processos();

// Resumes each thread of the process whose suspend count is above 0, once: threads the program did
// not pause stay as they are. Answers how many threads were resumed.
std::uint32_t retomar_processo(std::uint32_t pid);

// Deletes the record; a missing file counts as deleted.
Resultado<void> limpar_suspensos(const std::string& caminho);

// Gives back what the record names, under the suspension lock: answers the records whose programs
// were resumed, in file order. Live matches that could not be resumed are written back; the file
// goes only when nothing is left. A record newer than this run is left alone.
Resultado<std::vector<Suspenso>> devolver_suspensos();
// The same without the lock, for the first moments of setup, before anything else can run it.
Resultado<std::vector<Suspenso>> devolver_suspensos_sem_trava();

}  // namespace quelmo::app

// One entry of the record: an object, never the array form.
QUELMO_DESCRICAO(quelmo::app::Suspenso) {
  static constexpr bool recusar_array = true;
  static inline const auto campos = std::tuple{
      campo("pid", &R::pid),
      campo("nome", &R::nome),
      campo("visivel", &R::visivel),
      campo("inicio", &R::inicio),
  };
};
