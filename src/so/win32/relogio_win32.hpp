#pragma once
#include "so/relogio.hpp"

namespace quelmo::so::win32 {

// QueryPerformanceCounter for monotonic time, the precise system time for UTC, the time zone's
// rules for local time.
class RelogioWin32 : public Relogio {
 public:
  RelogioWin32();
  Duracao monotonico() override;
  std::int64_t utc_ns() override;
  std::int32_t deslocamento_local_s(std::int64_t utc_ns) override;
  void dormir(Duracao d) override;
  void dormir_em_alta_resolucao(Duracao d) override;
  std::chrono::nanoseconds em_tempo_real(Duracao d) override { return d; }
  std::int64_t qpc() override;
  std::int64_t qpc_frequencia() override { return frequencia_; }
  std::optional<std::int64_t> ler_qpc() override;
  std::optional<std::int64_t> ler_qpc_frequencia() override;
  void periodo_de_1ms(bool ligado) override;

 private:
  std::int64_t frequencia_ = 1;
};

// On Windows the machine's clock is the real one: the same performance counter.
class RelogioRealWin32 : public RelogioReal {
 public:
  Duracao agora() override { return relogio_.monotonico(); }

 private:
  RelogioWin32 relogio_;
};

}  // namespace quelmo::so::win32
