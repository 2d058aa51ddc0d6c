#include "acesso/trava_do_plano.hpp"

#include "so/plataforma.hpp"

namespace quelmo::acesso {

namespace {
struct TravaDoPlano {
  std::recursive_mutex m;
};
}  // namespace

std::recursive_mutex& trava_do_plano_quelmo() {
  return so::plataforma().pertences.obter<TravaDoPlano>([] { return std::make_shared<TravaDoPlano>(); }).m;
}

}  // namespace quelmo::acesso
