#pragma once
// Every sleep, deadline and timed wait of the program goes through here, so the simulated PC can
// run its time faster than real time.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace quelmo::so {

using Duracao = std::chrono::nanoseconds;

class Relogio {
 public:
  virtual ~Relogio() = default;

  // Monotonic time since an arbitrary origin (QueryPerformanceCounter / GetTickCount64).
  virtual Duracao monotonico() = 0;
  // Nanoseconds since 1970-01-01 UTC; negative before 1970 (GetSystemTimePreciseAsFileTime).
  virtual std::int64_t utc_ns() = 0;
  // Offset of local time from UTC, in seconds, at the given UTC instant (the machine's time zone).
  virtual std::int32_t deslocamento_local_s(std::int64_t utc_ns) = 0;
  virtual void dormir(Duracao d) = 0;
  // A sleep on a high-resolution timer, not rounded up to the system tick (a waitable timer created
  // with the high-resolution flag; without one, the ordinary sleep rounded up to whole milliseconds).
  virtual void dormir_em_alta_resolucao(Duracao d) { dormir(d); }
  // Timed wait: how long `d` of this clock's time lasts in real time (for condition variables).
  virtual std::chrono::nanoseconds em_tempo_real(Duracao d) = 0;
  // QueryPerformanceCounter and QueryPerformanceFrequency.
  virtual std::int64_t qpc() = 0;
  virtual std::int64_t qpc_frequencia() = 0;
  // The same two reads as they can fail on Windows (the calls return FALSE): nothing then. For the
  // readers that must tell a failed read from a time.
  virtual std::optional<std::int64_t> ler_qpc() { return qpc(); }
  virtual std::optional<std::int64_t> ler_qpc_frequencia() {
    const std::int64_t f = qpc_frequencia();
    return f > 0 ? std::optional(f) : std::nullopt;
  }
  // timeBeginPeriod(1) / timeEndPeriod(1).
  virtual void periodo_de_1ms(bool ligado) = 0;

  // One wait on `cv` until it is notified or this clock reaches `fim` (monotonic); it may also wake
  // early, so callers loop on their condition. A clock that waits for the program overrides it to
  // tell the time it waits for.
  virtual void esperar_ate(std::condition_variable& cv, std::unique_lock<std::mutex>& trava, Duracao fim) {
    const auto agora = monotonico();
    if (agora < fim) cv.wait_for(trava, em_tempo_real(fim - agora));
  }

  // Waits on `cv` until `pronto()` holds or `limite` of this clock's time has passed.
  // Returns whether `pronto()` held.
  template <class Pred>
  bool esperar(std::condition_variable& cv, std::unique_lock<std::mutex>& trava, Duracao limite, Pred pronto) {
    const auto fim = monotonico() + limite;
    while (!pronto()) {
      if (monotonico() >= fim) return false;
      esperar_ate(cv, trava, fim);
    }
    return true;
  }
};

// The host's own monotonic time, at the pace of real time whatever the machine's clock runs at (the
// simulated PC's runs at a factor). For figures about the program itself, such as how long its start
// took; every wait and deadline of its work stays on `Relogio`.
class RelogioReal {
 public:
  virtual ~RelogioReal() = default;
  virtual Duracao agora() = 0;
};

}  // namespace quelmo::so
