#pragma once
// A clock whose time runs `fator` times faster than real time: virtual time = origin + real elapsed
// × factor, for both the monotonic and the UTC clock, so the two always advance together.
// Factor 1.0 is real time. Thread-safe.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "so/relogio.hpp"

namespace quelmo::so::posix {

struct OpcoesDoRelogioEscalado {
  double fator = 1.0;  // values that are not > 0 count as 1.0
  // UTC at the start; the host's current UTC when absent.
  std::optional<std::int64_t> utc_inicial_ns;
  Duracao monotonico_inicial{0};
  // Fixed offset of local time from UTC (e.g. -10800 for Brasília); the host's time zone when absent.
  std::optional<std::int32_t> deslocamento_local_s;
};

class RelogioEscalado : public Relogio {
 public:
  explicit RelogioEscalado(double fator = 1.0);
  explicit RelogioEscalado(const OpcoesDoRelogioEscalado& opcoes);

  Duracao monotonico() override;
  std::int64_t utc_ns() override;
  std::int32_t deslocamento_local_s(std::int64_t utc_ns) override;
  // Returns once this clock has advanced by at least `d`.
  void dormir(Duracao d) override;
  std::chrono::nanoseconds em_tempo_real(Duracao d) override;
  std::int64_t qpc() override;
  std::int64_t qpc_frequencia() override;
  void periodo_de_1ms(bool ligado) override;

  double fator() const;
  // Changes the speed from now on; the time reached so far is kept, so neither clock jumps.
  virtual void definir_fator(double fator);
  // From now on UTC continues from `utc_ns` (the monotonic clock is not touched).
  virtual void definir_utc(std::int64_t utc_ns);
  // From now on the monotonic clock continues from `d`. Going back breaks deadlines already taken.
  virtual void definir_monotonico(Duracao d);
  // Moves both clocks forward together so the monotonic one reads at least `alvo`; never back.
  virtual void avancar_ate(Duracao alvo);
  void definir_deslocamento_local(std::optional<std::int32_t> segundos);
  // How many times periodo_de_1ms(true) is outstanding.
  int periodos_de_1ms() const;

 private:
  using Real = std::chrono::steady_clock;
  // Virtual time elapsed since `base_real_` (lock held).
  std::int64_t decorrido_ns(Real::time_point agora) const;
  void rebasear(Real::time_point agora);

  mutable std::mutex trava_;
  double fator_ = 1.0;
  Real::time_point base_real_;
  std::int64_t base_monotonico_ns_ = 0;
  std::int64_t base_utc_ns_ = 0;
  std::optional<std::int32_t> deslocamento_s_;
  int periodos_ = 0;
};

// Offset of the host's time zone from UTC at an instant (localtime_r's tm_gmtoff).
std::int32_t deslocamento_do_host_s(std::int64_t utc_ns);

}  // namespace quelmo::so::posix
