#include "ajustes/ajuste_quente.hpp"

#include <mutex>

namespace quelmo::ajustes {
namespace {

std::mutex g_trava;
std::optional<AjusteQuente> g_ajuste;

}  // namespace

void guardar_ajuste_quente(AjusteQuente ajuste) {
  std::lock_guard g(g_trava);
  g_ajuste = std::move(ajuste);
}

std::optional<AjusteQuente> ultimo_ajuste_quente() {
  std::lock_guard g(g_trava);
  return g_ajuste;
}

void esquecer_ajuste_quente() {
  std::lock_guard g(g_trava);
  g_ajuste.reset();
}

}  // namespace quelmo::ajustes
