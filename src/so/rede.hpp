#pragma once
// The network as IP Helper and the WLAN service hand it out. One ICMP echo (IcmpCreateFile / Icmp6CreateFile, then
// IcmpSendEcho2 / Icmp6SendEcho2 waiting for its end, then IcmpCloseHandle) with the request data,
// the TTL option and a time-out, answered by the first reply record as Windows writes it. Statuses
// are IP_STATUS values, raw; which of them count as an answer is the caller's call. The best
// interface for a destination (GetBestInterfaceEx), the adapter list (GetAdaptersAddresses, with its
// buffer-size answer), the WLAN client (WlanOpenHandle version 2 to WlanCloseHandle), and a TCP
// listener on the loopback address (socket, bind, listen, accept, recv, send, WSAPoll).
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "so/erros.hpp"
#include "so/rastreamento.hpp"  // Guid
#include "so/relogio.hpp"       // Duracao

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

constexpr EnderecoIp ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  EnderecoIp e;
  e.bytes[0] = a;
  e.bytes[1] = b;
  e.bytes[2] = c;
  e.bytes[3] = d;
  return e;
}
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

inline constexpr CodigoDoSo ERRO_REDE_NEGADA = 65;        // ERROR_NETWORK_ACCESS_DENIED
inline constexpr CodigoDoSo ERRO_BUFFER_ESTOURADO = 111;  // ERROR_BUFFER_OVERFLOW
inline constexpr CodigoDoSo ERRO_SEM_DADOS = 232;       // ERROR_NO_DATA
inline constexpr CodigoDoSo ERRO_SERVICO_PARADO = 1062;  // ERROR_SERVICE_NOT_ACTIVE
inline constexpr CodigoDoSo ERRO_NAO_ENCONTRADO = 1168;  // ERROR_NOT_FOUND
inline constexpr CodigoDoSo WSAEACCES = 10013;
inline constexpr CodigoDoSo WSAEADDRINUSE = 10048;
inline constexpr CodigoDoSo WSAEADDRNOTAVAIL = 10049;
inline constexpr CodigoDoSo WSAETIMEDOUT = 10060;
inline constexpr CodigoDoSo WSAECONNREFUSED = 10061;
inline constexpr CodigoDoSo WSAHOST_NOT_FOUND = 11001;

// IF_TYPE_* of IP_ADAPTER_ADDRESSES.IfType.
inline constexpr std::uint32_t IF_ETHERNET = 6;
inline constexpr std::uint32_t IF_PPP = 23;
inline constexpr std::uint32_t IF_PROP_VIRTUAL = 53;
inline constexpr std::uint32_t IF_IEEE80211 = 71;
inline constexpr std::uint32_t IF_TUNNEL = 131;

// One IP_ADAPTER_ADDRESSES record; the texts as Windows holds them (UTF-16, and the adapter name's bytes).
struct Adaptador {
  std::uint32_t indice_ipv4 = 0;  // IfIndex (0: no IPv4)
  std::uint32_t indice_ipv6 = 0;  // Ipv6IfIndex (0: no IPv6)
  std::string nome_do_adaptador;  // AdapterName, "{GUID}"
  std::u16string descricao;       // Description
  std::u16string nome_amigavel;   // FriendlyName
  std::uint32_t tipo = 0;         // IfType
  std::uint64_t envio_bps = 0;    // TransmitLinkSpeed (all ones: unknown)
  std::uint64_t recepcao_bps = 0; // ReceiveLinkSpeed
};

// GetAdaptersAddresses into a buffer of `tamanho` bytes: the list, or ERRO_BUFFER_ESTOURADO with the size
// it asked for in `tamanho_necessario`, or another code.
struct ListaDeAdaptadores {
  CodigoDoSo erro = ERRO_OK;
  std::uint32_t tamanho_necessario = 0;
  std::vector<Adaptador> adaptadores;
};

// WLAN_CONNECTION_ATTRIBUTES, the parts read.
struct ConexaoWlan {
  std::vector<std::uint8_t> ssid;        // DOT11_SSID, up to 32 bytes
  std::array<std::uint8_t, 6> bssid{};
  std::uint32_t tipo_phy = 0;            // DOT11_PHY_TYPE: 7 HT, 8 VHT, 10 HE, 11 EHT
  std::uint32_t qualidade = 0;           // wlanSignalQuality, 0-100
  std::uint32_t recepcao_kbps = 0;
  std::uint32_t envio_kbps = 0;
};

// One WLAN_BSS_ENTRY, the parts read.
struct EntradaBss {
  std::vector<std::uint8_t> ssid;
  std::array<std::uint8_t, 6> bssid{};
  std::uint32_t frequencia_khz = 0;  // ulChCenterFrequency
  std::int32_t rssi_dbm = 0;         // lRssi
};

// An open WLAN client handle; closed when destroyed. Settings it made (background scan off) last only
// while it stays open.
class ClienteWlan {
 public:
  virtual ~ClienteWlan() = default;
  virtual ResultadoDoSo<std::vector<Guid>> interfaces() = 0;  // WlanEnumInterfaces
  // WlanQueryInterface, current connection; none: success without data.
  virtual ResultadoDoSo<std::optional<ConexaoWlan>> conexao_atual(const Guid& interface) = 0;
  // WlanGetNetworkBssList, no SSID filter, any BSS type, security false; none: no list.
  virtual ResultadoDoSo<std::optional<std::vector<EntradaBss>>> lista_bss(const Guid& interface) = 0;
  // WlanSetInterface, background-scan opcode.
  virtual ResultadoDoSo<void> varredura_de_fundo(const Guid& interface, bool ligada) = 0;
};

// One accepted connection of an OuvinteTcp; closed when destroyed.
class ConexaoTcp {
 public:
  virtual ~ConexaoTcp() = default;
  // Waits up to `limite` of real time for bytes, then reads at most `destino.size()` of them: how many,
  // 0 once the peer has closed its side, WSAETIMEDOUT when nothing came in time, or the socket's error.
  virtual ResultadoDoSo<std::size_t> receber(std::span<char> destino, std::chrono::milliseconds limite) = 0;
  // Every byte; a peer that went away is an error, never a signal.
  virtual ResultadoDoSo<void> enviar(std::string_view bytes) = 0;
  // shutdown(SD_SEND): the peer reads the end of the stream after what was sent.
  virtual void encerrar_envio() = 0;
};

// A TCP socket listening on 127.0.0.1, never inherited by the programs this one starts; closed when
// destroyed.
class OuvinteTcp {
 public:
  virtual ~OuvinteTcp() = default;
  virtual std::uint16_t porta() const = 0;
  // Blocks for the next connection: the connection (not inherited either), none once `acordar` was
  // called, or the wait's error.
  virtual ResultadoDoSo<std::unique_ptr<ConexaoTcp>> aceitar() = 0;
  // From any thread: the waiting `aceitar`, and every later one, answers none.
  virtual void acordar() = 0;
};

class Rede {
 public:
  virtual ~Rede() = default;
  // Blocks for the round trip, or for the time-out when nothing comes back. Many threads may echo at
  // once: each call has its own handle.
  virtual RespostaDeEco eco(const PedidoDeEco& pedido) = 0;
  // A back end without routes, adapters or WLAN answers ERROR_NOT_SUPPORTED for them.
  // The interface index of the best route to the destination.
  virtual ResultadoDoSo<std::uint32_t> melhor_interface(const EnderecoIp&) { return erro(ERRO_NAO_SUPORTADO); }
  // Family unspecified, skipping anycast, multicast and DNS-server addresses.
  virtual ListaDeAdaptadores adaptadores(std::uint32_t) { return {ERRO_NAO_SUPORTADO, 0, {}}; }
  virtual ResultadoDoSo<std::unique_ptr<ClienteWlan>> abrir_wlan() { return erro(ERRO_NAO_SUPORTADO); }
  // A non-blocking TCP connect waited for up to `limite`, closed as soon as it is established, nothing
  // sent: the time from the connect call to the connection, or the socket error (WSAECONNREFUSED,
  // WSAETIMEDOUT for the limit).
  virtual ResultadoDoSo<Duracao> conectar_tcp(const EnderecoIp&, std::uint16_t, Duracao) {
    return erro(ERRO_NAO_SUPORTADO);
  }
  // The system's name resolution (GetAddrInfoW, any family, stream sockets): the addresses in the
  // order the resolver gives them, repeats dropped, or WSAHOST_NOT_FOUND. Blocks for the resolver.
  virtual ResultadoDoSo<std::vector<EnderecoIp>> resolver_nome(std::string_view) { return erro(ERRO_NAO_SUPORTADO); }
  // Binds 127.0.0.1:porta (0: any free port) and listens. No other program can bind the port while it
  // is held (Windows: exclusive address use), and a restarted program binds while the old connections
  // linger. WSAEADDRINUSE, WSAEACCES, WSAEADDRNOTAVAIL or another socket error.
  virtual ResultadoDoSo<std::unique_ptr<OuvinteTcp>> ouvir_tcp_no_loopback(std::uint16_t) {
    return erro(ERRO_NAO_SUPORTADO);
  }
};

}  // namespace quelmo::so
