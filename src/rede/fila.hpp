#pragma once
// The bufferbloat test: the ping to the resolver with the line idle, then while a download and then an
// upload fill it; each loaded phase classed by how far its median rose over the idle one, and one
// sentence about the worse. The loads are handed in (they go through the program's HTTPS client).
#include <functional>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "base/json_opcional.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "rede/pings.hpp"

namespace quelmo::so {
class ClienteHttps;
}

namespace quelmo::rede {

enum class ClasseDaFila : std::uint8_t { Boa, Atencao, Ruim };

struct MedidaDaFase {
  std::optional<double> ping_ms;
  double perda_pct = 0;
  std::optional<double> mbps;
  std::optional<double> a_mais_ms;
  std::optional<ClasseDaFila> classe;
  bool operator==(const MedidaDaFase&) const = default;
};

struct ResultadoDaFila {
  MedidaDaFase parado, baixando, enviando;
  std::string frase;
};

// Pure pieces.
ClasseDaFila classe_da_fila(double a_mais_ms);
MedidaDaFase medir_fase(const SerieDePing& serie, std::optional<double> mbps, double ping_parado_ms);
std::string frase_da_fila(const MedidaDaFase& baixando, const MedidaDaFase& enviando);

// One load of about 8 s: its throughput in Mb/s, or none when it counted no byte.
using CargaDaFila = std::function<std::optional<double>()>;

// About 21 to 28 s: the idle window, then each load beside its own ping window.
Resultado<ResultadoDaFila> medir_fila(const CargaDaFila& baixar, const CargaDaFila& enviar);

// The speed-test service's loads through one client shared by the run (12 s per request): a
// download read for 8 s, each piece waited for at most 2 s; then 4,000,000-byte uploads, one after
// another, for 8 s, only the acknowledged ones counting.
std::optional<double> medir_download(so::ClienteHttps& cliente, std::string_view host);
std::optional<double> medir_envio(so::ClienteHttps& cliente, std::string_view host);

// The whole test over the platform's client and the build's speed-test host; "não consegui preparar a
// conexão" without a client.
Resultado<ResultadoDaFila> medir_fila_pela_internet();

}  // namespace quelmo::rede

QUELMO_VARIANTES(quelmo::rede::ClasseDaFila, "Boa", "Atencao", "Ruim");
QUELMO_DESCRICAO(quelmo::rede::MedidaDaFase) {
  static inline const auto campos = std::tuple{
      campo("ping_ms", &R::ping_ms).com(nullptr, json::finito_ou_nulo),
      campo("perda_pct", &R::perda_pct).com(nullptr, json::finito_ou_nulo),
      campo("mbps", &R::mbps).com(nullptr, json::finito_ou_nulo),
      campo("a_mais_ms", &R::a_mais_ms).com(nullptr, json::finito_ou_nulo),
      campo("classe", &R::classe),
  };
};
QUELMO_DESCRICAO(quelmo::rede::ResultadoDaFila) {
  static inline const auto campos = std::tuple{
      campo("parado", &R::parado),
      campo("baixando", &R::baixando),
      campo("enviando", &R::enviando),
      campo("frase", &R::frase),
  };
};
