#pragma once
// The simulated PC's clock: the scaled clock, plus high-resolution sleeps that wake late as the
// machine's scheduler model says, and only as late as that (the host's own sleep overshoot, which
// a fast clock multiplies, is not passed on: the sleep moves the clock forward instead of waiting).
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

#include "so/posix/relogio_escalado.hpp"
#include "so/simulado/estado_agendador.hpp"

namespace quelmo::so::simulado {

class RelogioDaMaquina : public posix::RelogioEscalado {
 public:
  using posix::RelogioEscalado::RelogioEscalado;

  void dormir_em_alta_resolucao(Duracao d) override;
  void definir_agendador(const AgendadorSimulado& a);

  // The failing reads answer the machine's fault rule "relogio.qpc" ("contador" or "frequencia");
  // the plain ones never fail, so the sidecars' timing stays untouched.
  std::optional<std::int64_t> ler_qpc() override;
  std::optional<std::int64_t> ler_qpc_frequencia() override;
  // Asks the machine whether a read fails (its argument the target); set once the machine is open.
  void definir_falha_de_leitura(std::function<bool(std::string_view)> f);

  // How late the next wake-up is (draws from the model; for the sleep and its tests).
  Duracao sortear_atraso();

 private:
  std::mutex trava_do_agendador_;
  AgendadorSimulado agendador_;
  std::function<bool(std::string_view)> falha_de_leitura_;
  std::atomic<std::uint64_t> sorteios_{0};
};

}  // namespace quelmo::so::simulado
