#pragma once
// Stored records live in a folder any process of the user can write, and undo runs them with
// administrator rights. Before acting on a record, check that it is one the program could have
// written; refuse anything else with a Portuguese text and change nothing.
#include <span>
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "mudancas/registros.hpp"

namespace quelmo::mudancas {

// Success, or why the record is refused ("Registro recusado: ...").
Resultado<void> validar_registro(const ChangeRecord& registro);

// A registry key the program writes under: the hive and a key path (compared without letter case;
// `subchaves` also admits every key below it).
struct ChavePermitida {
  std::string_view hive;
  std::string_view caminho;
  bool subchaves = false;
};
// The one list of registry keys changes may name.
std::span<const ChavePermitida> chaves_de_registro_permitidas();
bool chave_de_registro_permitida(std::string_view hive, std::string_view caminho);

}  // namespace quelmo::mudancas
