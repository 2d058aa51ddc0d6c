#pragma once
// The network as IP Helper hands it out: one ICMP echo (IcmpCreateFile / Icmp6CreateFile, then
// IcmpSendEcho2 / Icmp6SendEcho2 waiting for its end, then IcmpCloseHandle) with the request data,
// the TTL option and a time-out, answered by the first reply record as Windows writes it. Statuses
// are IP_STATUS values, raw; which of them count as an answer is the caller's call.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "so/erros.hpp"

namespace quelmo::so {

using StatusIp = std::uint32_t;  // IP_STATUS (ICMP_ECHO_REPLY.Status)
inline constexpr StatusIp IP_SUCCESS = 0;
inline constexpr StatusIp IP_BUF_TOO_SMALL = 11001;
inline constexpr StatusIp IP_DEST_NET_UNREACHABLE = 11002;
inline constexpr StatusIp IP_DEST_HOST_UNREACHABLE = 11003;
inline constexpr StatusIp IP_DEST_PROT_UNREACHABLE = 11004;
inline constexpr StatusIp IP_DEST_PORT_UNREACHABLE = 11005;
inline constexpr StatusIp IP_REQ_TIMED_OUT = 11010;
inline constexpr StatusIp IP_TTL_EXPIRED_TRANSIT = 11013;
inline constexpr StatusIp IP_GENERAL_FAILURE = 11050;

// An IPv4 address in its first four bytes, or an IPv6 one in all sixteen (network order).
struct EnderecoIp {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};
  bool operator==(const EnderecoIp&) const = default;

  bool zerado() const;
  // "1.1.1.1", or the IPv6 form with the longest run of zero groups shortened ("2606:4700::1111").
  std::string texto() const;
};

EnderecoIp ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
// Dotted IPv4 (four decimal parts, 0-255, no leading zeros) or IPv6 in hex groups with one "::" at
// most (no zone, no embedded IPv4); none for anything else.
std::optional<EnderecoIp> ler_endereco_ip(std::string_view texto);

struct PedidoDeEco {
  EnderecoIp destino;
  std::vector<std::uint8_t> dados;      // RequestData
  std::uint8_t ttl = 128;               // IP_OPTION_INFORMATION.Ttl (IPv6: the hop limit); nothing else is set
  std::uint32_t tempo_limite_ms = 1000; // Timeout
};

// What one echo left: whether the handle opened, the call's return value and error, and the first
// ICMP_ECHO_REPLY (ICMPV6_ECHO_REPLY) in the reply buffer. A time-out leaves the reply zeroed except
// for its status.
struct RespostaDeEco {
  bool handle_aberto = true;           // IcmpCreateFile did not give INVALID_HANDLE_VALUE
  std::uint32_t respostas = 0;         // IcmpSendEcho2's return value: replies in the buffer
  CodigoDoSo erro = ERRO_OK;           // GetLastError when the handle failed or the call gave 0
  StatusIp status = IP_REQ_TIMED_OUT;  // Status
  EnderecoIp de;                       // Address: the node that answered
  std::uint32_t ida_e_volta_ms = 0;    // RoundTripTime, whole milliseconds (0 below one)
  std::uint8_t ttl = 0;                // Options.Ttl of the reply (IPv4)
};

class Rede {
 public:
  virtual ~Rede() = default;
  // Blocks for the round trip, or for the time-out when nothing comes back. Many threads may echo at
  // once: each call has its own handle.
  virtual RespostaDeEco eco(const PedidoDeEco& pedido) = 0;
};

}  // namespace quelmo::so
