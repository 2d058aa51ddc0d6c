#pragma once
// The processor work behind the responsiveness probe and the synthetic load. On a real machine the
// work is done and timed here; a simulated PC answers what its processor would show under the power
// settings in force, since timing the host's own processor would say nothing about the model.
#include <chrono>
#include <cstdint>
#include <vector>

namespace quelmo::so {

struct TiquesDaCarga {
  double por_segundo = 0;
  std::vector<double> duracoes_ms;
};

class CargaDoProcessador {
 public:
  virtual ~CargaDoProcessador() = default;
  // 5 bursts of 200 slice speeds (work units per 2 ms), each burst after 1.5 s of idling.
  virtual std::vector<std::vector<double>> rajadas_de_resposta() = 0;
  // Ticks of `unidades` work units plus a 3 ms sleep, for `segundos` whole seconds.
  virtual TiquesDaCarga carga_em_tiques(std::uint32_t segundos, std::uint64_t unidades) = 0;
  // Work units the processor completes in 4 ms once warm.
  virtual std::uint64_t unidades_em_4ms() = 0;
  // Keeps one processor busy for `d` of the machine's time, in place of work the host would time
  // (the benchmark's spin); the machine counts it as this program's own load meanwhile.
  virtual void ocupar(std::chrono::nanoseconds d) = 0;
};

}  // namespace quelmo::so
