#include <chrono>

#include "comandos/comandos.hpp"
#include "comandos/tarefas.hpp"
#include "diagnostico/achado_da_maquina.hpp"
#include "relatorios/comandos/registro.hpp"
#include "relatorios/verificacoes_da_maquina.hpp"

namespace quelmo::app {
namespace {

// Each check bounds its own programs; this only keeps a stuck one from holding the page for ever.
constexpr so::Duracao LIMITE_DO_DIAGNOSTICO = std::chrono::minutes(30);

Resultado<json::JsonOrdenado> diagnostico_rapido(ContextoDoComando&) {
  auto r = rodar_bloqueante("diagnosticar_maquina", LIMITE_DO_DIAGNOSTICO, [] { return relatorios::diagnosticar_maquina(); });
  if (!r) return std::unexpected("Falha ao diagnosticar a máquina: " + r.error());
  if (!*r) return std::unexpected("Falha ao diagnosticar a máquina: " + r->error());
  return json::escrever(**r);
}

}  // namespace

void registrar_comandos_de_diagnostico(TabelaDeComandos& t) { QUELMO_TRATADORES(t, diagnostico_rapido); }

}  // namespace quelmo::app
