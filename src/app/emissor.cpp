/*
 * Sends page events through the globally published application handle, with both public overloads
 * sharing one template.
 */
#include "app/emissor.hpp"

#include "app/inicio.hpp"
#include "base/json.hpp"
#include "casca/casca.hpp"

namespace quelmo::app {

namespace {
template <class J>
bool emitir(std::string_view nome, const J& carga) {
  // Both the published entry and the pointer inside it can be empty; either way the event is
  // dropped and the answer is false.
  auto aplicacao = app_global();
  if (!aplicacao || !*aplicacao) return false;
  (*aplicacao)->emitir(nome, json::escrever_json_compacto(carga));
  return true;
}
}  // namespace

bool emitir_evento(std::string_view nome, const nlohmann::json& carga) { return emitir(nome, carga); }
// Kept as its own type down to the writer, so the keys go out in insertion order instead of
// sorted.
bool emitir_evento(std::string_view nome, const nlohmann::ordered_json& carga) { return emitir(nome, carga); }

}  // namespace quelmo::app
