#pragma once
// The server a running game plays on: the one public remote endpoint of its established TCP
// connections that is not a web or STUN port.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelmo::rede {

// Pure: the script's output (a JSON array of {"RemoteAddress","RemotePort"} or [address, port]) to
// "address:port" when exactly one candidate is left; none for anything else, a repeated key included.
std::optional<std::string> servidor_da_lista_de_conexoes(std::string_view saida);

// Pure: one optional "+" then decimal digits worth 0 to 65535 (leading zeros allowed); none otherwise.
std::optional<std::uint16_t> ler_porta_decimal(std::string_view texto);

// Blocking, one PowerShell run of at most 120 s; only the decimal pid enters the script.
std::optional<std::string> descobrir_servidor_do_processo(std::uint32_t pid);
// The same for the game open now (as the shell hands it in); none without one.
std::optional<std::string> descobrir_servidor_do_jogo();

}  // namespace quelmo::rede
