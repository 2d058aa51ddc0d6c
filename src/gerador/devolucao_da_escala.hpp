#pragma once
// The game window a run of the generator left shrunk, put back at the next start from
// escala_janela.json.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "so/janelas.hpp"

namespace quelmo::gerador {

struct JanelaGuardada {
  std::uint32_t pid = 0;
  std::optional<std::string> executavel;
  so::Retangulo janela;
  bool maximizada = false;
  bool operator==(const JanelaGuardada&) const = default;
};

Resultado<JanelaGuardada> ler_janela_guardada(std::string_view texto);

// Reads the record once and deletes it (one that does not read is set aside with a warning); none
// when there was nothing to read, else what was done.
std::optional<std::string> devolver_janela_da_escala();

}  // namespace quelmo::gerador
