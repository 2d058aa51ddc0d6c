// The latency view: the DPC and interrupt capture per driver, the mouse's report rate, the pointer path.
#include <chrono>

#include <nlohmann/json.hpp>

#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/tarefas.hpp"
#include "travadas/captura_de_dpc.hpp"
#include "travadas/comandos/registro.hpp"
#include "travadas/mouse.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// Sixty seconds of window, five for a silent reader, and the session's start and stop.
constexpr so::Duracao LIMITE_DA_CAPTURA = std::chrono::minutes(3);
// The timeout bounds the wait for an answer; the number of seconds passes on to the measurement as
// the page sent it.
constexpr so::Duracao LIMITE_DA_MEDIDA_DO_MOUSE = std::chrono::minutes(1);

Resultado<JsonOrdenado> dpc_capturar(ContextoDoComando& c) {
  auto segundos = c.argumentos.ler<std::optional<std::uint64_t>>("segundos");
  if (!segundos) return std::unexpected(std::move(segundos.error()));
  // An absent argument means 30 seconds, while one that cannot be read has already returned its
  // error. The value goes on unclamped.
  const std::uint64_t s = segundos->value_or(30);
  auto r = rodar_bloqueante("dpc_capturar", LIMITE_DA_CAPTURA, [s] { return travadas::executar_captura_dpc(s); });
  // A run that did not finish is answered as an ordinary capture result in state Falhou, so the
  // page gets the same JSON form either way. The mouse command below returns a command error
  // instead.
  if (!r) {
    travadas::ResultadoDaCapturaDpc f;
    f.estado = travadas::ResultadoDaCapturaDpc::Estado::Falhou;
    f.etapa = "captura";
    f.texto = r.error();
    return travadas::resultado_dpc_para_json(f);
  }
  return travadas::resultado_dpc_para_json(*r);
}

Resultado<JsonOrdenado> dpc_cancelar(ContextoDoComando&) {
  // This only raises the flag and answers null at once, without waiting for a capture to stop.
  travadas::cancelar_dpc.store(true);
  return JsonOrdenado(nullptr);
}

Resultado<JsonOrdenado> mouse_taxa(ContextoDoComando& c) {
  auto segundos = c.argumentos.ler<std::uint32_t>("segundos");
  if (!segundos) return std::unexpected(std::move(segundos.error()));
  auto r = rodar_bloqueante("mouse_taxa", LIMITE_DA_MEDIDA_DO_MOUSE,
                            [s = *segundos] { return travadas::medir_taxa_do_mouse(s); });
  if (!r) return falha("A medida do mouse não terminou.");
  // There are two layers of failure: r itself says whether the job finished, *r whether the
  // measurement succeeded.
  if (!*r) return std::unexpected(std::move(r->error()));
  return travadas::medida_do_mouse_para_json(**r);
}

Resultado<JsonOrdenado> caminho_do_mouse(ContextoDoComando& c) {
  auto intervalos = c.argumentos.ler<std::vector<std::uint64_t>>("intervalosUs");
  if (!intervalos) return std::unexpected(std::move(intervalos.error()));
  // This runs directly on the calling thread, with no time limit, unlike the captures above.
  return travadas::caminho_do_mouse_para_json(travadas::examinar_caminho_do_mouse(*intervalos));
}

}  // namespace

void registrar_comandos_de_latencia(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, dpc_capturar, dpc_cancelar, mouse_taxa, caminho_do_mouse);
}

}  // namespace quelmo::app
