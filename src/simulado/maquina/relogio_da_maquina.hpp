#pragma once
// The simulated PC's clock: the scaled clock, plus high-resolution sleeps that wake late as the
// machine's scheduler model says, and only as late as that (the host's own sleep overshoot, which
// a fast clock multiplies, is not passed on: the sleep moves the clock forward instead of waiting).
//
// Or a clock that waits for the program: its time stands still while any thread of this process can
// run, and jumps to the nearest deadline a thread waits for once none can. What the program does
// then takes no simulated time at all, so a test gets the same times on a loaded host as on an idle
// one. The wall-clock form stays for a person watching the console.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "so/posix/relogio_escalado.hpp"
#include "simulado/maquina/estado_agendador.hpp"
#include "simulado/maquina/tempo_da_maquina.hpp"

namespace quelmo::so::simulado {

class RelogioDaMaquina : public posix::RelogioEscalado {
 public:
  using posix::RelogioEscalado::RelogioEscalado;
  RelogioDaMaquina(const posix::OpcoesDoRelogioEscalado& o, TempoDaMaquina tempo);
  ~RelogioDaMaquina() override;
  RelogioDaMaquina(const RelogioDaMaquina&) = delete;
  RelogioDaMaquina& operator=(const RelogioDaMaquina&) = delete;

  bool virtual_() const { return v_ != nullptr; }
  struct Virtual;
  // The waiting clock's pace while the program waits: a deadline fires no sooner than its distance
  // divided by `teto` after the previous jump, so a page watching the program can keep up. Zero (the
  // default): at once. The wall-following clock ignores it.
  void definir_teto(double teto);

  Duracao monotonico() override;
  std::int64_t utc_ns() override;
  void dormir(Duracao d) override;
  void dormir_em_alta_resolucao(Duracao d) override;
  void esperar_ate(std::condition_variable& cv, std::unique_lock<std::mutex>& trava, Duracao fim) override;
  void definir_utc(std::int64_t utc_ns) override;
  void definir_monotonico(Duracao d) override;
  void avancar_ate(Duracao alvo) override;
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

  std::unique_ptr<Virtual> v_;
};

}  // namespace quelmo::so::simulado
