/*
 * Guards the run's safe-mode query with a lock and forwards background pieces to its roster.
 */
#include "comandos/execucao.hpp"

namespace quelmo::app {

Execucao::Execucao() = default;
Execucao::~Execucao() = default;

void Execucao::instalar_modo_seguro(std::function<bool()> consulta) {
  std::lock_guard g(trava_);
  modo_seguro_ = std::move(consulta);
}

bool Execucao::modo_seguro() const {
  // Copied out so that the query runs unlocked and may itself use this object.
  std::function<bool()> c;
  {
    std::lock_guard g(trava_);
    c = modo_seguro_;
  }
  return c ? c() : false;
}

bool Execucao::registrar_tarefa(std::string_view nome, CorpoDaPeca corpo, CorpoDaPeca abertura) {
  return roteiro_.registrar(nome, std::move(corpo), std::move(abertura));
}

std::vector<std::string> Execucao::iniciar_etapa(int etapa, const std::shared_ptr<casca::Aplicacao>& aplicacao) {
  // The started pieces capture this shared pointer, which keeps the run alive while they work.
  return roteiro_.iniciar_etapa(etapa, aplicacao, runtime(), shared_from_this());
}

}  // namespace quelmo::app
