#include "ajustes/ajuste_quente.hpp"

#include <memory>
#include <mutex>

#include "so/plataforma.hpp"

namespace quelmo::ajustes {
namespace {

// The run's slot, kept by its platform.
struct Vaga {
  std::mutex trava;
  std::optional<AjusteQuente> ajuste;
};
Vaga& vaga() {
  return so::plataforma().pertences.obter<Vaga>([] { return std::make_shared<Vaga>(); });
}

}  // namespace

void guardar_ajuste_quente(AjusteQuente ajuste) {
  auto& v = vaga();
  std::lock_guard g(v.trava);
  v.ajuste = std::move(ajuste);
}

std::optional<AjusteQuente> ultimo_ajuste_quente() {
  auto& v = vaga();
  std::lock_guard g(v.trava);
  return v.ajuste;
}

}  // namespace quelmo::ajustes
