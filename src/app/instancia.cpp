#include "app/instancia.hpp"

#include "so/plataforma.hpp"

namespace quelmo::app {

bool tomar_instancia_unica() {
  auto r = so::sistema().criar_mutex(NOME_DA_INSTANCIA_UNICA);
  // A mutex that cannot be created counts as the first instance: better two consoles than none.
  if (!r) return true;
  return !*r;
}

void soltar_instancia_unica() { so::sistema().soltar_mutex(NOME_DA_INSTANCIA_UNICA); }

}  // namespace quelmo::app
