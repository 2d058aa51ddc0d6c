#pragma once
// so::Rede on Linux, real but never off this machine: ICMP echoes only to 127.0.0.0/8 and ::1 (a
// datagram ICMP socket, else a raw one), the best route through netlink and adapters from the
// interface list (no traffic), names only of this machine, listeners on its loopback. No WLAN:
// opening it fails.
#include <functional>
#include <memory>
#include <string_view>

#include "so/rede.hpp"

namespace quelmo::so::posix {

// Pure: the destinations an echo may go to from here. Any other is answered with a handle that did
// not open and ERRO_REDE_NEGADA.
bool destino_de_eco_permitido(const EnderecoIp& destino);

// Pure: the names resolved here (localhost, *.localhost, literal addresses); any other is not found,
// so no query leaves this machine. Only permitted addresses are answered.
bool nome_local(std::string_view nome);

// socket(2); tests swap it to prove a refused address never gets a socket.
using AbrirSoquete = std::function<int(int dominio, int tipo, int protocolo)>;

std::shared_ptr<Rede> criar_rede_posix(AbrirSoquete abrir = {});

// The listener of this back end, on the host's own loopback: the simulated PC listens there too, where
// its games and the tests' peers connect.
ResultadoDoSo<std::unique_ptr<OuvinteTcp>> ouvir_tcp_no_loopback(std::uint16_t porta);

}  // namespace quelmo::so::posix
