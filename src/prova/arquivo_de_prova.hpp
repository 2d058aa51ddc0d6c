#pragma once
// How the proofs keep their one result file: whole through a temporary and a rename, an unreadable
// one set aside once before it is replaced, and never under the working folder.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"

namespace quelmo::prova {

// What a result file may weigh before it is not taken for one.
inline constexpr std::uint64_t LIMITE_DO_ARQUIVO_DE_PROVA = 16u * 1024 * 1024;

struct TextosDaGravacao {
  std::string_view pasta;   // "não consegui criar a pasta: "
  std::string_view gravar;  // "não consegui gravar a medição: "
};

// `legivel` tells whether the file now on disk is one of ours; one that is not is set aside first.
Resultado<void> gravar_arquivo_de_prova(std::string_view nome, std::string_view conteudo,
                                        const std::function<bool(std::string_view)>& legivel,
                                        const TextosDaGravacao& textos);

}  // namespace quelmo::prova
