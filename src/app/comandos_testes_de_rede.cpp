// The network view's load, server and adapter tests: who uses the network and the FiveM server pings.
#include <chrono>

#include "app/argumentos.hpp"
#include "app/comandos.hpp"
#include "app/registro_de_comandos.hpp"
#include "app/tarefas.hpp"
#include "rede/quem_usa.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// Five seconds of listening, plus starting and stopping the session.
constexpr so::Duracao LIMITE_DE_QUEM_USA = std::chrono::minutes(1);

Resultado<JsonOrdenado> rede_quem_usa(ContextoDoComando&) {
  auto r = rodar_bloqueante("rede_quem_usa", LIMITE_DE_QUEM_USA, [] { return rede::medir_quem_usa(); });
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::unexpected(std::move(r->error()));
  return rede::quem_usa_para_json(**r);
}

}  // namespace

void registrar_comandos_de_testes_de_rede(TabelaDeComandos& t) {
  t.registrar({"rede_quem_usa", 17, Forma::AssincronoValorOuErro, {}, rede_quem_usa});
}

}  // namespace quelmo::app
