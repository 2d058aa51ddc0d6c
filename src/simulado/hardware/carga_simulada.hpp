#pragma once
// The simulated processor's answer to the probe's bursts and the synthetic load, shaped by the
// processor settings of the active power scheme: a higher minimum state or a lower preference for
// energy brings full speed sooner, boost off or a lower maximum state lowers the sustained speed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "so/carga.hpp"
#include "simulado/hardware/estado_contadores.hpp"

namespace quelmo::so::simulado {

class Maquina;
struct EstadoDaMaquina;

// (alias, AC value) of every processor setting that scheme holds and Windows names by an alias.
std::vector<std::pair<std::string, std::uint32_t>> ajustes_do_processador_no_esquema(const EstadoDaMaquina& e,
                                                                                   std::string_view esquema);

struct RespostaSimulada {
  double sustentado = 0;         // work units per 2 ms slice at the speed the scheme lets it hold
  double fracao_inicial = 1;     // the first slice's speed after idling, as a share of the sustained
  double fatias_ate_o_pico = 0;  // slices the climb from there to full speed takes
};
RespostaSimulada resposta_do_processador_simulado(const EstadoDaMaquina& e);

std::shared_ptr<CargaDoProcessador> criar_carga_simulada(std::shared_ptr<Maquina> maquina);

// ---- The processor under heat and power limits (machines whose counters carry `calor`) ----

// What a scheme's processor settings ask of the cores a game runs on (the performance cores' own
// settings on a hybrid Intel processor), each as a share of the best case.
struct PedidoDoProcessador {
  double teto = 1;         // boost and maximum state: the clock's ceiling
  double preferencia = 1;  // what the energy preference leaves of it under a game's uneven load
  double resposta = 1;     // a frame's processor work at speed (the rest waits for the clock to climb)
  double espalho = 1;      // spread of frame costs from waking parked cores (1: none parked)
  double gasto = 1;        // power beyond the clock's: a low preference keeps it high between frames
  double acordados = 0;    // share of logical processors parking keeps awake
};
PedidoDoProcessador pedido_do_processador(const std::vector<std::pair<std::string, std::uint32_t>>& ajustes,
                                          bool hibrido, bool controle_de_hardware);

struct ProcessadorSobCalor {
  double pedido = 1;  // the clock the settings ask for, as a share of the top clock (warmth included)
  double clock = 1;   // the one it gets under the power and heat limits
  double resposta = 1, espalho = 1;
  double potencia_w = 0;
  double temperatura_c = 0;
  std::uint32_t flags = 0;      // Performance Limit Flags: bit 0 heat, bit 1 power
  std::uint32_t acordados = 0;  // logical processors not parked
};

// The package heats toward the room plus its power times the cooler's rise, first order, from the
// boot on; each kept scheme activation changes what the cores ask for from its instant. A warmer
// package holds a slightly lower boost, so a long run drifts down as it warms.
class RitmoDoProcessador {
 public:
  ProcessadorSobCalor em(std::int64_t ns_desde_o_boot) const;

  CalorDoProcessador calor;
  std::uint32_t logicos = 1;
  std::optional<std::int64_t> jogo_desde_ns;  // a game loads the processor from then on
  PedidoDoProcessador inicial;                // before the first activation
  std::vector<std::pair<std::int64_t, PedidoDoProcessador>> pedidos;  // (since boot, in force from), in order
};
// Null when the machine's counters carry no `calor`.
std::shared_ptr<const RitmoDoProcessador> ritmo_do_processador(const EstadoDaMaquina& e,
                                                              std::optional<std::int64_t> jogo_desde_ns);

}  // namespace quelmo::so::simulado
