#include "base/emissor.hpp"

#include "base/json.hpp"
#include "base/visitas.hpp"

namespace quelmo {

std::string CargaDoEvento::texto() const {
  return std::visit(base::Visitas{[](std::string_view t) { return std::string(t); },
                                  [](const auto* j) { return json::escrever_json_compacto(*j); }},
                    valor_);
}

}  // namespace quelmo
