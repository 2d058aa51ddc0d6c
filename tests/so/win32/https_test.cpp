// The Win32 back end's HTTPS client under the shared contract. The stand-in server runs beside Wine, on
// the build machine: tests/windows/com_servidor_https.sh starts it around this program and says where
// it is (QUELMO_SERVIDOR_HTTPS: its ports; QUELMO_CA_HTTPS: the test authority's file).
#include "so/win32/windows.hpp"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "so/contrato_https.hpp"
#include "so/win32/apoio.hpp"
#include "so/win32/https_win32.hpp"
#include "so/win32/relogio_win32.hpp"

namespace quelmo::testes {
namespace https_win32 {

std::expected<ServidorHttpsDeTeste, std::string> servidor_do_ambiente() {
  const char* portas = std::getenv("QUELMO_SERVIDOR_HTTPS");
  const char* ca = std::getenv("QUELMO_CA_HTTPS");
  if (!portas || !ca)
    return std::unexpected("QUELMO_SERVIDOR_HTTPS ou QUELMO_CA_HTTPS ausente: rode por ctest "
                           "(tests/windows/com_servidor_https.sh)");
  const auto j = nlohmann::json::parse(portas, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::unexpected(std::string("portas ilegíveis: ") + portas);
  auto porta = [&](const char* nome) { return static_cast<std::uint16_t>(j.value(nome, 0)); };
  return ServidorHttpsDeTeste{porta("servidor"), porta("outro-nome"), porta("outra-ca-servidor"), porta("recusa"), ca};
}

FabricaDeHttps fabrica_https_win32() {
  return {.nome = "win32",
          .servidor = servidor_do_ambiente,
          .cliente = [](std::map<std::string, std::uint16_t> portas, const std::string& ca) {
            so::win32::OpcoesDoClienteHttpsWin32 o;
            o.relogio = std::make_shared<so::win32::RelogioWin32>();
            o.arquivo_da_ca = ca;
            o.destino = [portas = std::move(portas)](const so::EnderecoHttps& e) -> std::optional<std::uint16_t> {
              const auto it = portas.find(e.host);
              if (it == portas.end()) return std::nullopt;
              return it->second;
            };
            return so::win32::criar_cliente_https_win32(std::move(o));
          },
          .envia_antes_de_recusar_outra_ca =
              sob_o_wine() ? "o WinHTTP do Wine envia o pedido mesmo com o handle fechado no aviso de envio" : ""};
}

}  // namespace https_win32
}  // namespace quelmo::testes

QUELMO_INSTANCIAR_CONTRATO_HTTPS(win32, https_win32::fabrica_https_win32());
