#pragma once
// The simulated processor's answer to the probe's bursts and the synthetic load, shaped by the
// processor settings of the active power scheme: a higher minimum state or a lower preference for
// energy brings full speed sooner, boost off or a lower maximum state lowers the sustained speed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "so/carga.hpp"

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

}  // namespace quelmo::so::simulado
