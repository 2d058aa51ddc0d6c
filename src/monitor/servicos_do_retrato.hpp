#pragma once
// What the capture and comparison need from the running program, handed in so that tests can
// script every snapshot: the count of applied changes, one metric snapshot, a pause.
#include <cstdint>
#include <functional>

#include "base/resultado.hpp"
#include "medicao/coletor.hpp"

namespace quelmo::monitor {

struct ServicosDoRetrato {
  std::function<std::uint64_t()> contar_mudancas;
  // One snapshot, taken under the collector's lock and released before it returns.
  std::function<Resultado<medicao::PerformanceMetrics>()> tirar_retrato;
  // Seconds on the machine's clock; empty: the seam's clock.
  std::function<void(std::uint64_t)> pausar;
};

}  // namespace quelmo::monitor
