// The network view's load, server and adapter tests: the bufferbloat test, who uses the network, the
// FiveM server pings and the adapter's power-saving test.
#include <chrono>

#include "base/progresso.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/emissor.hpp"
#include "comandos/tarefas.hpp"
#include "estado/estado.hpp"
#include "rede/fila.hpp"
#include "rede/quem_usa.hpp"
#include "rede/servidores_fivem.hpp"
#include "relatorios/comandos/provar_placa.hpp"
#include "relatorios/comandos/registro.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// Five seconds of listening, plus starting and stopping the session.
constexpr so::Duracao LIMITE_DE_QUEM_USA = std::chrono::minutes(1);

Resultado<JsonOrdenado> rede_quem_usa(ContextoDoComando&) {
  auto r = rodar_bloqueante("rede_quem_usa", LIMITE_DE_QUEM_USA, [] { return rede::medir_quem_usa(); });
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::unexpected(std::move(r->error()));
  return json::escrever(**r);
}

// Resolution (a list request of up to 8 s) and five attempts of up to 2 s each, all entries at once.
constexpr so::Duracao LIMITE_DOS_SERVIDORES = std::chrono::minutes(1);

Resultado<JsonOrdenado> fivem_servidores_ping(ContextoDoComando& c) {
  auto entradas = c.argumentos.ler<std::vector<std::string>>("entradas");
  if (!entradas) return std::unexpected(std::move(entradas.error()));
  auto r = rodar_bloqueante("fivem_servidores_ping", LIMITE_DOS_SERVIDORES,
                            [e = std::move(*entradas)] {
                              // One client for the call, shared by its entries.
                              return rede::pingar_servidores(e, rede::buscar_na_lista_do_fivem(so::plataforma().https));
                            });
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::unexpected(std::move(r->error()));
  return json::escrever(**r);
}

// The idle window, two loaded windows of 8 s and their loads' own limits.
constexpr so::Duracao LIMITE_DA_FILA = std::chrono::minutes(2);

Resultado<JsonOrdenado> rede_fila(ContextoDoComando&) {
  auto r = rodar_bloqueante("rede_fila", LIMITE_DA_FILA, [] { return rede::medir_fila_pela_internet(); });
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::unexpected(std::move(r->error()));
  return json::escrever(**r);
}

// Up to four options, each two 20 s windows and one or two waits of up to about 50 s.
constexpr so::Duracao LIMITE_DA_PROVA_DA_PLACA = std::chrono::minutes(15);

Resultado<JsonOrdenado> rede_provar_placa(ContextoDoComando& c) {
  auto r = rodar_bloqueante("rede_provar_placa", LIMITE_DA_PROVA_DA_PLACA, [&estado = c.estado] {
    return provar_placa(estado, [](const base::PassoDeProgresso& p) {
      (void)emitir_evento("rede:placa", base::passo_de_progresso_para_json(p));
    });
  });
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::unexpected(std::move(r->error()));
  return json::escrever(**r);
}

}  // namespace

void registrar_comandos_de_testes_de_rede(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, rede_quem_usa, rede_fila, rede_provar_placa, fivem_servidores_ping);
}

}  // namespace quelmo::app
