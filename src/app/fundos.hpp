#pragma once
// The person's own console backgrounds: up to eight pictures kept in the data folder's `fundos`.
// The folder's content is the whole state.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "base/textos.hpp"

namespace quelmo::app {

inline constexpr std::size_t MAXIMO_DE_FUNDOS = 8;
inline constexpr std::size_t TAMANHO_MAXIMO_DE_FUNDO = 6 * 1024 * 1024;

struct TipoDeImagem {
  std::string_view extensao;  // "jpg", "png", "webp"
  std::string_view mime;      // "image/jpeg", ...
};

// The kind by the first bytes only; nothing when it is none of JPEG, PNG, WebP.
std::optional<TipoDeImagem> tipo_da_imagem(std::string_view dados);

// Decoding wants the canonical padding and no leftover bits.
using base::de_base64;
using base::para_base64;

// %APPDATA%\brevane\fundos, else brevane\fundos under the current folder. Creates nothing.
std::string pasta_dos_fundos();

// Regular files of the folder in ascending path order, at most eight.
std::vector<std::string> arquivos_de_fundo();

// The number of pictures after storing, or the text the page shows.
Resultado<std::size_t> fundos_adicionar(std::string_view imagem);
// "data:<type>;base64,<bytes>" for each picture of the list that is one of the three kinds.
std::vector<std::string> fundos_listar();
Resultado<void> fundos_limpar();

}  // namespace quelmo::app
