#pragma once
// so::Rede over a simulated PC: ICMP echoes answered by the ping models of estado_rede.hpp.
//
// Fault rules (target: the destination address as text, "1.1.1.1"):
//   rede.abrir   the ICMP handle does not open (the rule's code is GetLastError), nothing is sent
//   rede.eco     the echo is lost with the rule's code as its status and error, after the time-out
// "travar" holds the echo until the hangs are released; it then ends as a time-out.
#include <cstdint>
#include <memory>

#include "so/rede.hpp"
#include "simulado/rede/estado_rede.hpp"

namespace quelmo::so::simulado {

class Maquina;

// One echo's fate by the model, with no waiting: the reply and how long the call takes.
struct EcoSimulado {
  RespostaDeEco resposta;
  std::uint32_t duracao_ms = 0;
};
// What the adapters' property values do to every round trip and its spread: the products of the
// effect table HKLM\SIMULADO\Placas\<name>\Efeito (value named after the keyword, text
// "<value>|<spread factor>|<round-trip factor>", counting while the property holds that value).
struct FatoresDasPlacas {
  double espalho = 1;
  double ida_e_volta = 1;
};
struct EstadoDaMaquina;
FatoresDasPlacas fatores_das_placas(const EstadoDaMaquina& e);

// `indice`: the echo's place among those sent to this destination with this TTL (a modelled route's
// losses and round trips go by it).
EcoSimulado simular_eco(const EstadoDaRede& rede, const PedidoDeEco& pedido, std::uint64_t chave_do_ruido,
                        std::uint32_t indice = 0);

std::shared_ptr<Rede> criar_rede_simulada(std::shared_ptr<Maquina> maquina);

}  // namespace quelmo::so::simulado
