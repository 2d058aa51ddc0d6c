#include "base/progresso.hpp"

namespace quelmo::base {

json::JsonOrdenado passo_de_progresso_para_json(const PassoDeProgresso& p) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["passo"] = p.passo;
  j["total"] = p.total;
  j["frase"] = p.frase;
  j["restante_s"] = p.restante_s ? json::JsonOrdenado(*p.restante_s) : json::JsonOrdenado(nullptr);
  return j;
}

}  // namespace quelmo::base
