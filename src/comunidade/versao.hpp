#pragma once
// The program's version as shown, and whether a newer release has been published. Read-only: nothing
// is downloaded or run; the console opens the release page outside.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "so/https.hpp"

namespace quelmo::comunidade {

inline constexpr std::string_view REPOSITORIO_DE_VERSOES = "QUELMO-Oficial/QUELMO";

// Trimmed, leading "v"/"V" dropped, split at "." into unsigned 32-bit numbers (each piece trimmed, an
// optional "+"); none when anything else is there.
std::optional<std::vector<std::uint32_t>> ler_numeros_da_versao(std::string_view texto);
// "4.0.1" → "1.0.1": the major less 3 from 4 on, the patch only when not 0.
std::optional<std::string> versao_exibida(std::string_view texto);

struct VersaoDoApp {
  std::string interna;
  std::string exibida;
  bool oficial = false;
};
VersaoDoApp versao_do_app();

enum class Comparacao : std::uint8_t { HaVersaoNova, NaoHaNova, NaoSei };
std::string_view nome_da_comparacao(Comparacao c);

struct VersaoMaisNova {
  Comparacao comparacao = Comparacao::NaoSei;
  std::optional<std::string> versao_publicada;
  std::optional<std::string> versao_publicada_exibida;
  std::optional<std::string> pagina;
};

// The release API's answer read against this version. `pagina` only on the release pages' host,
// under the repository's releases.
VersaoMaisNova ler_versao_publicada(const so::ResultadoHttps& resposta, std::string_view interna);
// One request to the release API (10 s, 1 MiB); every problem is NaoSei.
VersaoMaisNova versao_mais_nova();

}  // namespace quelmo::comunidade
