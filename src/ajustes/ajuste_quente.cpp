#include "ajustes/ajuste_quente.hpp"

#include <memory>

#include "base/vaga.hpp"
#include "so/plataforma.hpp"

namespace quelmo::ajustes {
namespace {

// The run's slot, kept by its platform: its own type, since the platform keeps one value per type.
struct Vaga : base::Vaga<AjusteQuente> {};
Vaga& vaga() {
  return so::plataforma().pertences.obter<Vaga>([] { return std::make_shared<Vaga>(); });
}

}  // namespace

void guardar_ajuste_quente(AjusteQuente ajuste) { vaga().guardar(std::move(ajuste)); }

std::optional<AjusteQuente> ultimo_ajuste_quente() { return vaga().ler(); }

}  // namespace quelmo::ajustes
