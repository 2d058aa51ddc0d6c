/*
 * Builds an application state with its collector, history, start-up programs and processor count,
 * and supplies the count itself. The collector is assigned before its launcher is set, because the
 * assignment would wipe a launcher set earlier.
 */
#include "app/estado.hpp"

#include "app/tarefas.hpp"
#include "base/pastas.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {

double contar_processadores() {
  const auto logicos = so::sistema().processador().logicos;
  // A system that reports 0 logical processors counts as 1, so the result can be used as a
  // divisor.
  return static_cast<double>(logicos == 0 ? 1 : logicos);
}

std::unique_ptr<AppState> construir_app_state() {
  auto estado = std::make_unique<AppState>();
  estado->coletor.valor = medicao::novo_coletor_de_metricas();
  // Its background refreshes run as tasks of the runtime, never waited for.
  estado->coletor.valor.lancar_em_segundo_plano = [](std::string nome, std::function<void()> trabalho) {
    lancar_tarefa(std::move(nome), std::move(trabalho));
  };
  estado->historico.valor = mudancas::ler_historico_de_mudancas();
  estado->sistema.valor.executaveis_de_inicio = manutencao::collect_startup_executables();
  estado->processadores = contar_processadores();
  return estado;
}

}  // namespace quelmo::app
