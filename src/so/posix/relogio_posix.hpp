#pragma once
// The host's real clock: steady_clock, system_clock, the host's time zone, real sleeps.
#include <atomic>

#include "so/relogio.hpp"

namespace quelmo::so::posix {

class RelogioPosix : public Relogio {
 public:
  Duracao monotonico() override;
  std::int64_t utc_ns() override;
  std::int32_t deslocamento_local_s(std::int64_t utc_ns) override;
  void dormir(Duracao d) override;
  std::chrono::nanoseconds em_tempo_real(Duracao d) override;
  std::int64_t qpc() override;
  std::int64_t qpc_frequencia() override;
  void periodo_de_1ms(bool ligado) override;

 private:
  std::atomic<int> periodos_{0};
};

// CLOCK_MONOTONIC, whatever clock the platform's `Relogio` is.
class RelogioRealPosix : public RelogioReal {
 public:
  Duracao agora() override;
};

}  // namespace quelmo::so::posix
