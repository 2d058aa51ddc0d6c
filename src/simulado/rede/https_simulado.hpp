#pragma once
// so::ClienteHttps over a simulated PC: the machine's model hosts (`modelos_https`: an answer per
// path, a Bearer check, a log of what came with tokens only as digests; `quelmo-pc pedidos`) answered
// in-process, then the real client (posix/https_posix), reaching only the host names the machine maps
// to a loopback port (`servidores_locais`; `quelmo-pc servidor-local`) and trusting only the test CA
// in the machine folder (CA_DE_TESTE). Any other name finds no connection, so nothing leaves this
// computer.
//
// Fault rules (target: the host name): https.pedido — a code ends the request before it connects
// (ERRO_TEMPO_ESGOTADO as a time-out, any other code as no connection); "travar" holds it until the
// hangs are released, then it ends as a time-out.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "so/https.hpp"

namespace quelmo::so::simulado {

class Maquina;

inline constexpr std::string_view CA_DE_TESTE = "ca-de-teste.pem";

std::shared_ptr<ClienteHttps> criar_https_simulado(std::shared_ptr<Maquina> maquina);

// Sends `host` (any case) to 127.0.0.1:porta from now on; porta 0 takes the name away again. With a
// PEM file, it becomes the machine's test CA (copied into the folder).
Resultado<void> servir_localmente(Maquina& maquina, std::string_view host, std::uint16_t porta,
                                  const std::string& arquivo_da_ca = {});

}  // namespace quelmo::so::simulado
