#pragma once
// The library's pictures and its play button: the Steam client's own cached artwork of a game,
// handed over as a data address, and starting an installed game the way its store expects.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"
#include "jogos/instalados.hpp"
#include "so/relogio.hpp"

namespace quelmo::jogos {

inline constexpr std::uint64_t LIMITE_DA_CAPA = 3u * 1024 * 1024;
inline constexpr std::size_t LIMITE_DA_LISTAGEM_DE_CAPAS = 500;
inline constexpr std::string_view PAGINA_DO_ROBLOX = "https://www.roblox.com/home";
inline constexpr std::string_view ESQUEMA_DA_EPIC = "com.epicgames.launcher";

// (name, full path) of the folder's first `LIMITE_DA_LISTAGEM_DE_CAPAS` entries, in listing order.
std::vector<std::pair<std::string, std::string>> listar_pasta_limitada(std::string_view pasta);

// The first pattern any name equals (Unicode lower case), the first such name in list order.
std::optional<std::string> escolher_capa(std::uint32_t appid, const std::vector<std::string>& nomes);
std::optional<std::string> escolher_capa_larga(std::uint32_t appid, const std::vector<std::string>& nomes);

// "data:image/jpeg;base64,..." of the portrait / wide picture in Steam's cache; none on any miss.
std::optional<std::string> capa_do_jogo(std::uint32_t appid);
std::optional<std::string> capa_larga_do_jogo(std::uint32_t appid);

enum class ComoAbrir : std::uint8_t { Steam, Executavel, Epic, Site };
std::string_view nome_de(ComoAbrir c);

struct Lancamento {
  std::string jogo;    // the installed entry's name
  ComoAbrir como = ComoAbrir::Executavel;
  std::string alvo;    // explorer.exe's one argument
  std::optional<std::string> executavel;
};

// How `nome` would be started: the first entry equal to it ignoring ASCII case, else the first with
// the same game key. Errors: "Não achei o …", "Não sei como abrir o …".
Resultado<Lancamento> decidir_lancamento(const std::vector<JogoInstalado>& jogos, std::string_view nome);

// Starts the game through explorer.exe, leaves the launch record for the session watcher
// (jogos/pedido_de_jogar.hpp) and logs it.
Resultado<Lancamento> jogar(std::string_view nome);

}  // namespace quelmo::jogos
