#pragma once
// What the simulated PC's network answers from. ICMP echoes: a ping model per destination address, and
// a default one for the public resolvers the program pings; each echo draws its round trip and its loss
// from the model with noise keyed to the machine's clock, the call takes that long in machine time, and
// a lost echo waits out its whole time-out. Any other address is unknown: the default model's routers
// on the way still answer a short TTL, the address itself never does. Routes and adapters: the adapter list as
// GetAdaptersAddresses gives it and the interface that carries every route (none: no network). Wi-Fi:
// the connection of one WLAN interface and the access points it hears; without the location permission
// Windows hides the network's name and address and refuses the list.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "so/rede.hpp"

namespace quelmo::so::simulado {

struct ModeloDePing {
  std::string destino;         // the address as ler_endereco_ip reads it; empty in the default model
  double ida_e_volta_ms = 16;  // typical round trip to the destination
  double espalho_ms = 1.5;     // spread of the round trip (standard deviation)
  double perda_pct = 0;        // share of echoes that never come back
  std::uint32_t saltos = 9;    // routers on the way, counting the destination: a smaller TTL expires at a router
  // 0: the destination answers. Else the status the last router answers with instead (11002 network,
  // 11003 host, 11005 port unreachable).
  std::uint32_t inalcancavel = 0;
  bool operator==(const ModeloDePing&) const = default;
};

// A router of a hop and its share of the hop's echoes (a load balancer's weight).
struct RoteadorSimulado {
  std::string endereco;  // an address as ler_endereco_ip reads it
  std::uint32_t peso = 1;
  RoteadorSimulado() = default;
  RoteadorSimulado(std::string e, std::uint32_t p = 1) : endereco(std::move(e)), peso(p) {}
  RoteadorSimulado(const char* e, std::uint32_t p = 1) : endereco(e), peso(p) {}
  bool operator==(const RoteadorSimulado&) const = default;
};
inline constexpr std::uint32_t PESO_MAXIMO_DO_SALTO = 1000;  // the weights of one hop, summed

// One hop of a modelled route: the routers that answer it (by weight: each run of as many echoes as the
// weights add up to gives every router its weight's count, in an order drawn from the network's seed),
// how (TTL expired, unreachable, or silent), the round trips by echo (cycled; empty: the destination's
// ping model scaled to the hop) and the echoes, by their index in each ten (0-9), that never come back.
struct SaltoSimulado {
  std::vector<RoteadorSimulado> roteadores;
  std::string resposta = "expirou";  // "expirou", "inalcancavel", "silencio"
  std::vector<double> ms;
  std::vector<std::uint32_t> perdidos;
  bool operator==(const SaltoSimulado&) const = default;
};

// The route to one destination: hop i answers TTL i+1; the destination answers from TTL
// saltos.size()+1 on, with its own round trips and losses.
struct RotaSimulada {
  std::string destino;  // an address as ler_endereco_ip reads it
  std::vector<SaltoSimulado> saltos;
  std::vector<double> ms;
  std::vector<std::uint32_t> perdidos;
  bool operator==(const RotaSimulada&) const = default;
};

struct AdaptadorSimulado {
  std::uint32_t indice_ipv4 = 0;  // 0: no IPv4 on it
  std::uint32_t indice_ipv6 = 0;
  std::string nome_do_adaptador;  // "{GUID}"
  std::string descricao;
  std::string nome_amigavel;
  std::uint32_t tipo = 6;  // IfType
  std::uint64_t envio_bps = 0;
  std::uint64_t recepcao_bps = 0;
  bool operator==(const AdaptadorSimulado&) const = default;
};

struct PontoDeAcesso {
  std::string ssid;
  std::array<std::uint8_t, 6> bssid{};
  std::uint32_t frequencia_khz = 0;
  std::int32_t rssi_dbm = 0;
  bool operator==(const PontoDeAcesso&) const = default;
};

struct WifiSimulado {
  std::string interface;  // the WLAN interface GUID, "{...}": the Wi-Fi adapter's name
  std::string ssid;       // empty with a zero BSSID: not connected
  std::array<std::uint8_t, 6> bssid{};
  std::uint32_t tipo_phy = 10;
  std::uint32_t qualidade = 0;
  std::uint32_t recepcao_kbps = 0;
  std::uint32_t envio_kbps = 0;
  bool localizacao_permitida = true;
  std::vector<PontoDeAcesso> ouvidos;  // the BSS list, the own access point among them
  bool operator==(const WifiSimulado&) const = default;
};

// A desktop on a gigabit cable, unless the machine says otherwise.
inline std::vector<AdaptadorSimulado> adaptadores_padrao() {
  return {{7, 7, "{4D36E972-E325-11CE-BFC1-08002BE10318}", "Realtek PCIe GbE Family Controller", "Ethernet", 6,
           1'000'000'000, 1'000'000'000}};
}

// One QoS policy of Windows' ActiveStore: a throttle (limite_bps) or a DSCP mark. Gone at a reboot.
struct PoliticaDeQosSimulada {
  std::string nome;
  std::string app;  // AppPathNameMatchCondition; empty: none
  std::uint64_t limite_bps = 0;
  std::optional<std::uint32_t> dscp;
  bool operator==(const PoliticaDeQosSimulada&) const = default;
};

// An open WLAN client of a host process; background scanning stays off only while the client that
// switched it off is open and its process alive.
struct ClienteWlanAberto {
  std::uint64_t id = 0;
  std::uint32_t pid_hospedeiro = 0;
  std::uint64_t inicio_hospedeiro = 0;
  bool varredura_desligada = false;
  bool operator==(const ClienteWlanAberto&) const = default;
};

// A TCP endpoint: "aceita" after `ms` (with the destination's ping spread), "recusa" at once, or
// "silencio" (the connect waits out its limit). Endpoints not listed stay silent.
struct PortaSimulada {
  std::string destino;  // an address as ler_endereco_ip reads it
  std::uint16_t porta = 0;
  std::string estado = "aceita";
  double ms = 20;
  bool operator==(const PortaSimulada&) const = default;
};

// An established TCP connection of every running process of that executable (Get-NetTCPConnection).
struct ConexaoSimulada {
  std::string programa;  // "cs2.exe"
  std::string remoto;    // address
  std::uint16_t porta = 0;
  bool operator==(const ConexaoSimulada&) const = default;
};

// What a program sends and receives, split evenly among its running processes; `pid` instead names one
// process (4, the kernel). Kernel-Network events come from this table alone.
struct TrafegoSimulado {
  std::string programa;
  std::uint32_t pid = 0;
  double envio_mbps = 0;
  double recebe_mbps = 0;
  bool operator==(const TrafegoSimulado&) const = default;
};

// A chat client idling along, too light to be listed.
inline std::vector<TrafegoSimulado> trafego_padrao() { return {{"Discord.exe", 0, 0.005, 0.015}}; }

// A host name the machine's HTTPS client reaches at 127.0.0.1:porta (a stand-in server of a test).
struct ServidorLocal {
  std::string host;  // lower case
  std::uint16_t porta = 0;
  bool operator==(const ServidorLocal&) const = default;
};

// What the system resolver answers for a host name (any case): its addresses in order.
struct NomeSimulado {
  std::string nome;  // lower case
  std::vector<std::string> enderecos;
  bool operator==(const NomeSimulado&) const = default;
};

// A host the machine's HTTPS client answers by itself, with no socket: an answer per path and query
// (anything else 404), after `ms` of machine time. With `chave_sha256`, a request whose Authorization
// is not "Bearer " and a token of that SHA-256 (hex) gets 401.
// With `mbps`, a GET streams `bytes` zero bytes at that rate and a POST is acknowledged once its body
// went up at it; while either streams, every echo's round trip grows by `fila_ms` (the modem's queue).
struct RespostaModelo {
  int status = 200;
  std::string corpo;
  double ms = 0;
  double mbps = 0;
  std::uint64_t bytes = 0;
  double fila_ms = 0;
  bool operator==(const RespostaModelo&) const = default;
};
struct HostModelo {
  std::string host;  // lower case
  std::string chave_sha256;
  std::vector<std::pair<std::string, RespostaModelo>> respostas;
  bool operator==(const HostModelo&) const = default;
};
// What reached a model host; a Bearer token only as the SHA-256 (hex) of the whole header value's token.
struct PedidoAoModelo {
  std::string host, verbo, caminho, agente, chave_sha256;
  bool operator==(const PedidoAoModelo&) const = default;
};

// The addresses the default ping model answers for: the well-known public resolvers.
bool resolvedor_publico(const EnderecoIp& e);

struct EstadoDaRede {
  ModeloDePing ping;                    // the public resolvers not in `destinos`; the routers towards any address
  std::vector<ModeloDePing> destinos;
  std::uint64_t semente = 1;
  std::vector<AdaptadorSimulado> adaptadores = adaptadores_padrao();
  std::optional<std::uint32_t> rota = 7;  // the interface index of every route; none: no network
  std::optional<WifiSimulado> wifi;       // none: no WLAN interface
  bool modulo_qos = true;                 // the NetQos cmdlets exist
  std::vector<PoliticaDeQosSimulada> politicas_qos;
  std::vector<ClienteWlanAberto> clientes_wlan;
  std::uint64_t proximo_cliente_wlan = 1;
  std::vector<PortaSimulada> portas;
  std::vector<ConexaoSimulada> conexoes;
  std::vector<TrafegoSimulado> trafego = trafego_padrao();
  std::vector<ServidorLocal> servidores_locais;  // every other host name finds no connection
  std::vector<NomeSimulado> nomes;               // every other name is not found
  std::vector<RotaSimulada> rotas;               // other destinations follow their ping model
  std::vector<HostModelo> modelos_https;         // before the stand-ins of servidores_locais
  std::vector<PedidoAoModelo> pedidos_aos_modelos;
  // Setting an adapter property restarts the adapter: every echo is lost until this machine time (UTC ns).
  std::int64_t sem_link_ate_ns = 0;
  // A model host's load fills the line: every echo waits `fila_ms` more until this machine time.
  std::int64_t fila_ate_ns = 0;
  double fila_ms = 0;
  bool operator==(const EstadoDaRede&) const = default;
};

// Whether the Wi-Fi adapter scans in the background: off while an open client of a live host
// process holds it off.
bool varredura_de_fundo_ligada(const EstadoDaRede& r);

// The parts a network scenario sets (pcs/rede/<nome>.json): adapters, route and Wi-Fi. Throws
// std::runtime_error naming a bad field.
void cenario_de_rede_de_json(const nlohmann::ordered_json& j, EstadoDaRede& r);

// The modelled route to a destination; none: its ping model answers.
const RotaSimulada* rota_simulada(const EstadoDaRede& rede, const EnderecoIp& destino);

// The resolver's answer for a name; none: not found.
const NomeSimulado* nome_simulado(const EstadoDaRede& rede, std::string_view nome);

// The endpoint model for a TCP connect; none: silent.
const PortaSimulada* porta_simulada(const EstadoDaRede& rede, const EnderecoIp& destino, std::uint16_t porta);

// The model that answers for this destination text (the default one for every address not listed).
const ModeloDePing& modelo_de_ping(const EstadoDaRede& rede, const std::string& destino);

// Whether the address answers at all: a public resolver, or listed in `destinos` or `rotas`.
bool destino_conhecido(const EstadoDaRede& rede, const EnderecoIp& destino);

// The state file's "rede" key; a field of the wrong type or out of range throws std::runtime_error
// naming it.
nlohmann::ordered_json rede_para_json(const EstadoDaRede& r);
void rede_de_json(const nlohmann::ordered_json& j, EstadoDaRede& r);

}  // namespace quelmo::so::simulado
