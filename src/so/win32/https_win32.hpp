#pragma once
// so::ClienteHttps over WinHTTP, asynchronous so that the deadline can end an exchange at any stage.
// Windows verifies the certificate and the host name, and this client verifies them again when
// WinHTTP is about to send the request, and refuses there; only the tests choose where a host is
// reached and which authority is trusted instead of the system's.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "so/https.hpp"

namespace quelmo::so::win32 {

struct OpcoesDoClienteHttpsWin32 {
  // Turns the limit of machine time into real time.
  std::shared_ptr<Relogio> relogio;
  // Tests: the loopback port of a stand-in that takes a CONNECT for the host, as a proxy does, so the
  // name the certificate must carry stays the host's; none: no connection. Unset: the host itself,
  // through the system's proxy.
  std::function<std::optional<std::uint16_t>(const EnderecoHttps&)> destino;
  // Tests: the only authority trusted (a PEM file) instead of the system's. A released build trusts no
  // file: with one set, every request is refused as a certificate failure.
  std::string arquivo_da_ca;
};

std::shared_ptr<ClienteHttps> criar_cliente_https_win32(OpcoesDoClienteHttpsWin32 opcoes);

}  // namespace quelmo::so::win32
