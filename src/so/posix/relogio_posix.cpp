#include "so/posix/relogio_posix.hpp"

#include <time.h>

#include <thread>

#include "so/posix/relogio_escalado.hpp"

namespace quelmo::so::posix {

Duracao RelogioPosix::monotonico() {
  return std::chrono::duration_cast<Duracao>(std::chrono::steady_clock::now().time_since_epoch());
}

std::int64_t RelogioPosix::utc_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int32_t RelogioPosix::deslocamento_local_s(std::int64_t utc) { return deslocamento_do_host_s(utc); }

void RelogioPosix::dormir(Duracao d) {
  if (d <= Duracao::zero()) return;
  const auto fim = monotonico() + d;
  for (auto agora = monotonico(); agora < fim; agora = monotonico()) std::this_thread::sleep_for(fim - agora);
}

std::chrono::nanoseconds RelogioPosix::em_tempo_real(Duracao d) { return d; }

std::int64_t RelogioPosix::qpc() { return monotonico().count() / 100; }

std::int64_t RelogioPosix::qpc_frequencia() { return 10'000'000; }

// The Linux scheduler already wakes sleepers within a fraction of a millisecond.
void RelogioPosix::periodo_de_1ms(bool ligado) {
  if (ligado) ++periodos_;
  else --periodos_;
}

Duracao RelogioRealPosix::agora() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return Duracao(static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec);
}

}  // namespace quelmo::so::posix
