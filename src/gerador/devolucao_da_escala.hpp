#pragma once
// The game window a run of the generator left shrunk, put back at the next start from
// escala_janela.json.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/registro.hpp"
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
// The rectangle as [esquerda, topo, direita, baixo].
Resultado<so::Retangulo> ler_retangulo(const json::Valor& v);
json::JsonOrdenado escrever_retangulo(const so::Retangulo& r);

// Reads the record once and deletes it (one that does not read is set aside with a warning); none
// when there was nothing to read, else what was done.
std::optional<std::string> devolver_janela_da_escala();

}  // namespace quelmo::gerador

QUELMO_DESCRICAO(quelmo::gerador::JanelaGuardada) {
  static inline const auto campos = std::tuple{
      campo("pid", &R::pid),
      campo("executavel", &R::executavel),
      campo("janela", &R::janela).com(gerador::ler_retangulo, gerador::escrever_retangulo),
      campo("maximizada", &R::maximizada),
  };
};
