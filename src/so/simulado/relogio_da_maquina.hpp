#pragma once
// The simulated PC's clock: the scaled clock, plus high-resolution sleeps that wake late as the
// machine's scheduler model says, and only as late as that (the host's own sleep overshoot, which
// a fast clock multiplies, is not passed on: the sleep moves the clock forward instead of waiting).
#include <atomic>
#include <cstdint>
#include <mutex>

#include "so/posix/relogio_escalado.hpp"
#include "so/simulado/estado_agendador.hpp"

namespace quelmo::so::simulado {

class RelogioDaMaquina : public posix::RelogioEscalado {
 public:
  using posix::RelogioEscalado::RelogioEscalado;

  void dormir_em_alta_resolucao(Duracao d) override;
  void definir_agendador(const AgendadorSimulado& a);

  // How late the next wake-up is (draws from the model; for the sleep and its tests).
  Duracao sortear_atraso();

 private:
  std::mutex trava_do_agendador_;
  AgendadorSimulado agendador_;
  std::atomic<std::uint64_t> sorteios_{0};
};

}  // namespace quelmo::so::simulado
