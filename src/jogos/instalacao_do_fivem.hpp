#pragma once
// FiveM's data folder (%LOCALAPPDATA%\FiveM\FiveM.app): what its known folders hold, and emptying one
// cache folder on request. The emptying is final and is not recorded as a change: the texts say what
// is lost. The program may run elevated while that tree is the player's to rearrange, so the cleaning
// refuses a path that leads elsewhere and never follows a link while removing.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"

namespace quelmo::jogos {

struct PastaConhecidaDoFivem {
  std::string_view id;  // relative to the data folder, "/" between components
  std::string_view nome;
  std::string_view explicacao;
  bool limpavel = false;
  std::optional<std::string_view> troca;  // what the player pays for emptying it
};
const std::array<PastaConhecidaDoFivem, 10>& pastas_do_fivem();

inline constexpr std::string_view FIVEM_NAO_INSTALADO = "O FiveM não está instalado nesta máquina.";

// %LOCALAPPDATA%\FiveM\FiveM.app when it is a folder (a link to a folder counts).
std::optional<std::string> achar_pasta_do_fivem();
// Bytes under a folder from the listings alone; links are counted as entries, never entered. 0 when
// it cannot be listed.
std::uint64_t medir_tamanho_da_pasta(const std::string& pasta);
// "1023 B", "1 KB", "1024 KB", "1.0 GB": binary units, half to even, the unit picked before rounding.
std::string formatar_tamanho(std::uint64_t bytes);

nlohmann::ordered_json analisar_fivem();
// {freed_mb, message}, or the refusal's text.
Resultado<nlohmann::ordered_json> limpar_fivem(std::string_view id);
// The same, `antes_de_esvaziar` run between the check of the way and the deletes (tests).
Resultado<nlohmann::ordered_json> limpar_fivem(std::string_view id, const std::function<void()>& antes_de_esvaziar);

}  // namespace quelmo::jogos
