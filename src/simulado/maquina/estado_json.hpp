#pragma once
// maquina.json and the pcs/ templates: the machine state as text and back.
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "simulado/maquina/estado.hpp"

namespace quelmo::so::simulado {

// Pretty JSON with `schema_version`; registry values in a readable form whenever it gives the exact
// bytes back (texts, numbers), as hex otherwise.
std::string estado_para_texto(const EstadoDaMaquina& estado);

// Reads a state or a template; missing fields keep their defaults. The error names the field.
Resultado<EstadoDaMaquina> estado_de_texto(std::string_view texto);

// Reads a template with its "baseado_em" chain resolved from the templates folder.
Resultado<EstadoDaMaquina> ler_modelo(std::string_view pasta_dos_modelos, std::string_view nome);

}  // namespace quelmo::so::simulado
