#pragma once
// What the simulated PC's ICMP echoes answer from: a ping model per destination address, and one for
// every address not listed (the public resolvers the program pings). Each echo draws its round trip
// and its loss from the model with noise keyed to the machine's clock; the call takes that long in
// machine time, and a lost echo waits out its whole time-out.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quelmo::so::simulado {

struct ModeloDePing {
  std::string destino;         // the address as ler_endereco_ip reads it; empty in the default model
  double ida_e_volta_ms = 16;  // typical round trip to the destination
  double espalho_ms = 1.5;     // spread of the round trip (standard deviation)
  double perda_pct = 0;        // share of echoes that never come back
  std::uint32_t saltos = 9;    // routers on the way, counting the destination: a smaller TTL expires at a router
  bool operator==(const ModeloDePing&) const = default;
};

struct EstadoDaRede {
  ModeloDePing ping;                    // every destination not in `destinos`
  std::vector<ModeloDePing> destinos;
  std::uint64_t semente = 1;
  bool operator==(const EstadoDaRede&) const = default;
};

// The model that answers for this destination text.
const ModeloDePing& modelo_de_ping(const EstadoDaRede& rede, const std::string& destino);

// The state file's "rede" key; a field of the wrong type or out of range throws std::runtime_error
// naming it.
nlohmann::ordered_json rede_para_json(const EstadoDaRede& r);
void rede_de_json(const nlohmann::ordered_json& j, EstadoDaRede& r);

}  // namespace quelmo::so::simulado
