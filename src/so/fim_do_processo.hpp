#pragma once
// The end of the process. Work that must not be cut in the middle (a state file being written, a
// change being made to the machine) counts itself in at the process's door while it runs. The end
// opens no new room: it lets the work inside, and what that work starts meanwhile, finish for a
// bounded time, then shuts the door for good, so work that would begin after that waits for the
// process to go instead of being cut half-way. What was still inside at the bound is cut; its owner
// finds it again at the next start (a leftover temporary, a journal, a marker).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "so/relogio.hpp"

namespace quelmo::so {

class PortaDoFim {
 public:
  // Counts one piece of work in; false, and nothing counted, once the door is shut (but for the thread
  // that shut it, which goes on to end the process).
  bool tentar_entrar();
  // Counts one piece in, or once the door is shut waits for the end of the process, never returning.
  void entrar();
  void sair();
  // The end: waits until no work is inside, or `limite` of `relogio` has passed, then shuts the door.
  // Answers how many pieces were still inside.
  std::size_t fechar(Relogio& relogio, Duracao limite);
  std::size_t dentro();
  // Calls into other makers' libraries in flight (ChamadaDeFora): the end does not wait for them.
  std::size_t chamadas_de_fora() const { return chamadas_de_fora_.load(); }

 private:
  friend class ChamadaDeFora;
  std::atomic<std::size_t> chamadas_de_fora_{0};
  std::mutex trava_;
  std::condition_variable cv_;
  std::size_t dentro_ = 0;
  bool fechada_ = false;
  std::thread::id quem_fechou_;
};

// The door of this process.
PortaDoFim& porta_do_fim();

// One piece of work inside the process's door (or `porta`) for its lifetime.
class ObraEmCurso {
 public:
  explicit ObraEmCurso(PortaDoFim& porta = porta_do_fim()) : porta_(&porta) { porta_->entrar(); }
  ~ObraEmCurso() {
    if (porta_) porta_->sair();
  }
  ObraEmCurso(ObraEmCurso&& o) noexcept : porta_(o.porta_) { o.porta_ = nullptr; }
  ObraEmCurso& operator=(ObraEmCurso&&) = delete;
  ObraEmCurso(const ObraEmCurso&) = delete;
  ObraEmCurso& operator=(const ObraEmCurso&) = delete;

 private:
  PortaDoFim* porta_;
};

// A call into another maker's library that may never return (a driver's), counted in for its length.
// Windows' ordinary end tells every loaded library, and a driver's may wait there for a lock its hung
// call still holds: a process that ends with such a call inside ends without telling them.
class ChamadaDeFora {
 public:
  ChamadaDeFora() { porta_do_fim().chamadas_de_fora_.fetch_add(1); }
  ~ChamadaDeFora() { porta_do_fim().chamadas_de_fora_.fetch_sub(1); }
  ChamadaDeFora(const ChamadaDeFora&) = delete;
  ChamadaDeFora& operator=(const ChamadaDeFora&) = delete;
};
inline std::size_t chamadas_de_fora_em_curso() { return porta_do_fim().chamadas_de_fora(); }

// Joins the threads handed to `entregar_para_juntar` for up to `limite` of `relogio`; answers whether
// all were joined (a thread still running past it is left to the end of the process).
bool juntar_threads_entregues(Relogio& relogio, Duracao limite);

// Windows gives a closing console or a session end a few seconds in all; the exit sequence's own steps
// come first.
inline constexpr std::chrono::seconds LIMITE_DAS_GRAVACOES_NO_FIM{3};
inline constexpr std::chrono::seconds LIMITE_DAS_THREADS_NO_FIM{1};

// What every way out of the process does last, on every host: the work inside the door finishes, the
// threads handed on are joined, each within its bound on the installed platform's clock, with a line in
// the log when something was waited for or left.
void esperar_o_que_grava();

// The same, then only the output streams flushed (a thread may still be blocked reading standard input,
// holding its lock) and std::_Exit: no static destruction, as background tasks may still run. With a
// ChamadaDeFora still inside, the process ends itself as another process would end it (controle's
// `encerrar`), with the same code.
[[noreturn]] void terminar_o_processo(int codigo);

}  // namespace quelmo::so
