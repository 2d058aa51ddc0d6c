#include "so/fim_do_processo.hpp"

#include <memory>
#include <thread>

#include "so/plataforma.hpp"

namespace quelmo::so {

bool PortaDoFim::tentar_entrar() {
  std::lock_guard g(trava_);
  if (fechada_) return false;
  ++dentro_;
  return true;
}

void PortaDoFim::entrar() {
  if (tentar_entrar()) return;
  // The process is ending: this work never starts, so it is never cut half-way.
  std::unique_lock l(trava_);
  cv_.wait(l, [] { return false; });
}

void PortaDoFim::sair() {
  {
    std::lock_guard g(trava_);
    --dentro_;
  }
  cv_.notify_all();
}

std::size_t PortaDoFim::fechar(Relogio& relogio, Duracao limite) {
  std::unique_lock l(trava_);
  (void)relogio.esperar(cv_, l, limite, [&] { return dentro_ == 0; });
  fechada_ = true;
  return dentro_;
}

std::size_t PortaDoFim::dentro() {
  std::lock_guard g(trava_);
  return dentro_;
}

PortaDoFim& porta_do_fim() {
  // The process's own door: whichever run writes, the end is the process's. Never destroyed, as work
  // may still be waiting at it when static objects go.
  static auto* porta = new PortaDoFim();
  return *porta;
}

bool juntar_threads_entregues(Relogio& relogio, Duracao limite) {
  struct Juntadas {
    std::mutex trava;
    std::condition_variable cv;
    bool feito = false;
  };
  auto j = std::make_shared<Juntadas>();
  // A handed thread may be one that never ends (a driver that never answered): the join runs beside,
  // and is left to the end of the process past the limit.
  std::thread([j] {
    juntar_threads_entregues();
    {
      std::lock_guard g(j->trava);
      j->feito = true;
    }
    j->cv.notify_all();
  }).detach();
  std::unique_lock l(j->trava);
  return relogio.esperar(j->cv, l, limite, [&] { return j->feito; });
}

}  // namespace quelmo::so
