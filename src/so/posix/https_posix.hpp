#pragma once
// so::ClienteHttps over cpp-httplib with OpenSSL. Where a host is reached and which authorities are
// trusted are the caller's: the simulated back end sends its hosts to loopback stand-ins and trusts
// only its test CA, so this same code runs in every test.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "so/https.hpp"

namespace quelmo::so::posix {

struct OpcoesDoClienteHttps {
  // Turns the limit of machine time into real time.
  std::shared_ptr<Relogio> relogio;
  // The IP address and port to connect to for a host; none: no connection. The name is still the one
  // the certificate must carry.
  std::function<std::optional<std::pair<std::string, std::uint16_t>>(const EnderecoHttps&)> destino;
  // The only authorities trusted (a PEM file).
  std::string arquivo_da_ca;
  // Runs before each connection: a failure it gives ends the request without one.
  std::function<std::optional<FalhaHttps>(const EnderecoHttps&)> antes_de_conectar;
};

std::shared_ptr<ClienteHttps> criar_cliente_https(OpcoesDoClienteHttps opcoes);

}  // namespace quelmo::so::posix
