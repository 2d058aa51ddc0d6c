#pragma once
// FiveM server pings: pasted entries (join links, join codes, "connect" lines, addresses) resolved to a
// host and port, a join code looked up in FiveM's public server list, five timed TCP connections each,
// the answers ordered from the nearest server to the farthest.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"

namespace quelmo::so {
class ClienteHttps;
}

namespace quelmo::rede {

// Settings: the host FiveM's join links carry and the host of its public server list.
inline constexpr std::string_view HOST_DO_LINK_DO_FIVEM = "cfx.re";
inline constexpr std::string_view HOST_DA_LISTA_DO_FIVEM = "servers-frontend.fivem.net";
inline constexpr std::uint16_t PORTA_PADRAO_DO_FIVEM = 30120;
// The list's reply is read up to this size; a longer one counts as no answer.
inline constexpr std::size_t TETO_DA_RESPOSTA_DA_LISTA = 1 << 20;

struct EnderecoLido {
  std::string host;
  std::uint16_t porta = PORTA_PADRAO_DO_FIVEM;
  bool operator==(const EnderecoLido&) const = default;
};
struct CodigoLido {
  std::string codigo;
  bool operator==(const CodigoLido&) const = default;
};
struct NaoReconhecida {
  bool operator==(const NaoReconhecida&) const = default;
};
using EntradaLida = std::variant<EnderecoLido, CodigoLido, NaoReconhecida>;

struct DestinoDoServidor {
  std::string host;
  std::uint16_t porta = 0;
  bool por_proxy = false;
  bool operator==(const DestinoDoServidor&) const = default;
};

struct ResolucaoDaEntrada {
  std::optional<std::string> nome;
  std::optional<DestinoDoServidor> destino;
  std::optional<std::string> erro;
};

struct ServidorMedido {
  std::string entrada;
  std::optional<std::string> nome;
  std::optional<std::string> endereco;
  std::optional<double> ping_ms;
  double falhas_pct = 0;
  bool por_proxy = false;
  std::optional<std::string> erro;
};

// Pure readings.
EntradaLida ler_entrada_de_servidor(std::string_view texto);
std::optional<DestinoDoServidor> ponto_de_conexao_da_lista(std::string_view texto);
std::string limpar_nome_do_servidor(std::string_view texto);

// The list's reply to GET /api/servers/single/<code>: status and body, or none when the request failed.
struct RespostaDaLista {
  int status = 0;
  std::string corpo;
};
using BuscarNaLista = std::function<std::optional<RespostaDaLista>(std::string_view codigo)>;

// The list's service through this client: one GET of up to 8 s, the reply up to
// TETO_DA_RESPOSTA_DA_LISTA; a failed request, a redirect or a longer reply give none.
BuscarNaLista buscar_na_lista_do_fivem(std::shared_ptr<so::ClienteHttps> cliente);

struct AchadoNaLista {
  std::optional<std::string> nome;
  std::optional<DestinoDoServidor> destino;
};
// Pure: what a reply gives (none: the request failed), or the failure text.
Resultado<AchadoNaLista> ler_resposta_da_lista(const std::optional<RespostaDaLista>& resposta);

ResolucaoDaEntrada resolver_entrada(const BuscarNaLista& buscar, std::string_view entrada);

// Blocking, one attempt of at most 2 s: the connection time in milliseconds, or none.
std::optional<double> cronometrar_conexao(const std::string& host, std::uint16_t porta);

// Blocking, every entry at once: the records in order, or "Cole pelo menos um servidor.".
Resultado<std::vector<ServidorMedido>> pingar_servidores(const std::vector<std::string>& entradas,
                                                        const BuscarNaLista& buscar);

}  // namespace quelmo::rede

QUELMO_DESCRICAO(quelmo::rede::ServidorMedido) {
  static inline const auto campos = std::tuple{
      campo("entrada", &R::entrada),       campo("nome", &R::nome),         campo("endereco", &R::endereco),
      campo("ping_ms", &R::ping_ms),       campo("falhas_pct", &R::falhas_pct), campo("por_proxy", &R::por_proxy),
      campo("erro", &R::erro),
  };
};
