#pragma once
// HTTPS requests, the program's only way out to another machine. Certificate and host name are always
// verified (no switch exists); every request carries its own time limit and body cap; redirects are
// followed only as the request allows, never to another origin, so a body never reaches another host.
// The client keeps no cookies and logs nothing of a request.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "so/relogio.hpp"

namespace quelmo::so {

enum class Redirecionamentos : std::uint8_t {
  Nenhum,       // a 3xx with a Location is refused
  MesmaOrigem,  // followed up to 5 times while scheme, host and port stay the same
};

struct PedidoHttps {
  std::string verbo = "GET";
  std::string endereco;  // "https://host[:porta]/caminho[?consulta]", sent as written (already encoded)
  // Sent as given, besides Host (the address's), Connection and the body's length. Give Accept,
  // User-Agent and, with a body, Content-Type: where they are missing, a back end's library may add
  // its own (the posix one's does).
  std::vector<std::pair<std::string, std::string>> cabecalhos;
  std::string corpo;
  // Machine time from the start of connecting to the last byte of the answer's body.
  Duracao limite = std::chrono::seconds(20);
  std::size_t limite_do_corpo = 1 << 20;
  Redirecionamentos redirecionamentos = Redirecionamentos::Nenhum;
  // When set, the body goes here piece by piece instead of into the answer (the cap still counts);
  // false ends the transfer, and the answer then comes back with its status and no body.
  std::function<bool(std::string_view)> ao_receber;
  // The longest wait for the answer's next bytes (a longer one ends as TempoEsgotado); none: only
  // `limite` bounds it.
  std::optional<Duracao> espera_por_pedaco;
};

struct RespostaHttps {
  int status = 0;
  std::string corpo;
};

// Raw failures; the callers turn them into their own texts.
enum class FalhaHttps : std::uint8_t {
  EnderecoInvalido,          // not an https address
  SemConexao,                // no name, no route, refused, reset
  Certificado,               // the TLS handshake or the certificate check failed
  TempoEsgotado,             // the limit ran out
  AcimaDoLimite,             // the body passed the cap
  RedirecionamentoRecusado,  // to another origin, to http, or too many
};

// "sem conexão", "certificado recusado"...: for tests and diagnostics; never carries a header or body.
std::string_view descrever(FalhaHttps f);

using ResultadoHttps = std::expected<RespostaHttps, FalhaHttps>;

class ClienteHttps {
 public:
  virtual ~ClienteHttps() = default;
  // Blocks up to the request's limit. Many threads may ask at once.
  virtual ResultadoHttps pedir(const PedidoHttps& pedido) = 0;
};

// The parts of an https address: host in lower case, port (443 when absent), path with its query
// ("/" when empty). None for another scheme, a user part, an empty host or a bad port.
struct EnderecoHttps {
  std::string host;
  std::uint16_t porta = 443;
  std::string caminho;
  bool operator==(const EnderecoHttps&) const = default;
};
std::optional<EnderecoHttps> ler_endereco_https(std::string_view endereco);

// For the back ends: one exchange's answer, with the Location of a 3xx.
struct VoltaHttps {
  RespostaHttps resposta;
  std::string para;
};
// One exchange with the address, the verb and the body given (the headers, limits and receiver are the
// request's).
using UmaVoltaHttps = std::function<std::expected<VoltaHttps, FalhaHttps>(const EnderecoHttps&, const std::string& verbo,
                                                                          const std::string& corpo)>;
// The request through its redirects, as the request allows them; every client follows this one policy.
ResultadoHttps seguir_redirecionamentos(const PedidoHttps& pedido, EnderecoHttps endereco, const UmaVoltaHttps& uma_volta);

}  // namespace quelmo::so
