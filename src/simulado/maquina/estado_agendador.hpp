#pragma once
// How late the simulated Windows scheduler wakes a thread from a high-resolution sleep.
namespace quelmo::so::simulado {

struct AgendadorSimulado {
  // 99th percentile of the lateness of the ordinary wake-ups, in milliseconds.
  double atraso_p99_ms = 0.2;
  // Share (0..1) of the sleeps woken a whole frame late (16.7 ms or more): a driver or a busy
  // service holding the processor.
  double parcela_de_engasgos = 0;
  bool operator==(const AgendadorSimulado&) const = default;
};

}  // namespace quelmo::so::simulado
