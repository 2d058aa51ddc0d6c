#pragma once
// Two short synthetic workloads that show how the processor answers load under the power setting in
// force: how fast it reaches full speed after idling, and how regular short bursts of work between
// 3 ms sleeps run under a 1 ms system timer period (the rhythm of a game loop).
#include <cstdint>
#include <vector>

namespace quelmo::medicao {

inline constexpr std::uint64_t SEMENTE_DA_CARGA = 0x2545F4914F6CDD1Dull;

// One unit of work: 2000 xorshift-multiply steps on `x`.
std::uint64_t passo_de_carga(std::uint64_t x);

struct RajadasMedidas {
  double ciclos_por_segundo = 0;
  std::vector<double> ciclos_ms;
};

// 5 rounds of 200 rates (millions of steps per second), each round after 1.5 s of idling.
std::vector<std::vector<double>> sondar_resposta_do_processador();
// Cycles of `unidades` units of work plus a 3 ms sleep for `segundos` whole seconds.
RajadasMedidas sondar_rajadas(std::uint32_t segundos, std::uint32_t unidades);

}  // namespace quelmo::medicao
