#include "app/estado.hpp"

#include "base/pastas.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {

ColetorDeMetricas novo_coletor_de_metricas() {
  ColetorDeMetricas c;
  c.volumes = so::informacao().volumes();
  c.interfaces = so::informacao().interfaces();
  c.amostras.reserve(12);
  return c;
}

// The Run-key command-line parser belongs to system maintenance; until it exists the set is empty.
std::set<std::string> collect_startup_executables() { return {}; }

double contar_processadores() {
  const auto logicos = so::sistema().processador().logicos;
  return static_cast<double>(logicos == 0 ? 1 : logicos);
}

std::unique_ptr<AppState> construir_app_state() {
  auto estado = std::make_unique<AppState>();
  estado->coletor.valor = novo_coletor_de_metricas();
  estado->historico.valor = mudancas::ler_historico_de_mudancas();
  estado->sistema.valor.executaveis_de_inicio = collect_startup_executables();
  estado->processadores = contar_processadores();
  return estado;
}

}  // namespace quelmo::app
