#pragma once
// The games installed on this machine, found without any store's help: Steam's own library files,
// the Epic Games launcher's manifests, the Windows uninstall entries of known game publishers, the
// games seen running and the executables of Windows' per-application graphics preference.
//
// A plain blocking scan (files and registry only): callers run it off the window thread. It never
// fails as a whole; what cannot be read is skipped or becomes one warning per source.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"
#include "so/registro_do_windows.hpp"

namespace quelmo::jogos {

// The sources, in this order.
enum class Loja : std::uint8_t { Steam, Epic, PreferenciaDePlacaDeVideo, ProgramaInstalado, VistoRodando };

struct JogoInstalado {
  std::string nome;                      // as its source gives it
  std::string pasta;                     // existed when it was found
  std::optional<std::string> executavel;  // only when a source names one that exists
  std::optional<std::string> app_name;    // Epic only
  std::optional<std::uint32_t> appid;     // Steam only
  std::uint64_t ultima_vez = 0;           // Unix seconds of the last play, 0 when unknown
  std::uint64_t tamanho = 0;              // bytes on disk, 0 when unknown (Steam only)
  Loja loja = Loja::Steam;
  bool operator==(const JogoInstalado&) const = default;
};

struct PastaDeJogos {
  std::string pasta;
  bool da_steam = false;  // a Steam library; false for an Epic game's install folder
  bool operator==(const PastaDeJogos&) const = default;
};

struct JogosEncontrados {
  std::vector<JogoInstalado> jogos;        // newest play first, discovery order among equals
  std::vector<PastaDeJogos> bibliotecas;   // by path, no repeats
  std::vector<std::string> avisos;         // one per source that could not be read
  std::optional<std::string> pasta_da_steam;
};

// Publishers whose uninstall entries count as games (lower-case fragments of "Publisher").
inline constexpr std::array<std::string_view, 28> EDITORAS_DE_JOGOS = {
    "riot games", "blizzard",  "activision", "electronic arts", "ubisoft",     "gog.com",     "rockstar",
    "roblox",     "mojang",    "cfx.re",     "bethesda",        "hoyoverse",   "mihoyo",      "garena",
    "krafton",    "bandai namco", "square enix", "capcom",      "warner bros", "2k",          "cd projekt",
    "nexon",      "wargaming", "embark studios", "respawn",     "bungie",      "epic games",  "valve"};

// Names that are launchers, tools or anti-cheats rather than games (lower-case fragments).
inline constexpr std::array<std::string_view, 19> PALAVRAS_QUE_NAO_SAO_JOGO = {
    "launcher",    "sdk",          "studio",         "redistributable",      "riot client",
    "battle.net",  "ea app",       "ubisoft connect", "gog galaxy",          "social club",
    "epic online services", "steam", "anti-cheat",    "anticheat",           "vanguard",
    "easyanticheat", "battleye",   "uninstall",      "setup"};

// Programs the `jogos_instalados` list never shows (lower-case fragments of the name).
inline constexpr std::array<std::string_view, 6> NAO_JOGOS_INSTALADOS = {
    "mydockfinder", "wallpaper engine", "soundpad", "lossless scaling", "fpsmonitor", "steamvr"};

// The three uninstall keys, in the order they are read.
struct ChaveDeDesinstalacao {
  so::Raiz raiz;
  std::string_view hive;
  std::string_view caminho;
};
inline constexpr std::array<ChaveDeDesinstalacao, 3> CHAVES_DE_DESINSTALACAO = {{
    {so::Raiz::HKLM, "HKLM", R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall)"},
    {so::Raiz::HKLM, "HKLM", R"(SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall)"},
    {so::Raiz::HKCU, "HKCU", R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall)"},
}};

inline constexpr std::string_view CHAVE_DAS_PREFERENCIAS_DE_PLACA = R"(SOFTWARE\Microsoft\DirectX\UserGpuPreferences)";

JogosEncontrados listar_jogos_instalados();

// HKCU Software\Valve\Steam "SteamPath" with "/" turned into "\", when it is a text.
std::optional<std::string> caminho_da_steam();

// Every key/value line of a VDF text at any depth: split at double quotes, the 2nd piece the key, the
// 4th the value; a line with fewer than three or more than four quotes gives nothing. No escape is
// read: backslashes stay as written.
std::vector<std::pair<std::string, std::string>> pares_do_vdf(std::string_view texto);
// The value of the first pair whose key equals `chave` ignoring ASCII case.
std::optional<std::string> valor_no_texto_vdf(std::string_view texto, std::string_view chave);
// The library folders a libraryfolders.vdf names, in its order, doubled backslashes made single:
// every "path" value (ASCII case ignored), and every value of a numbered key right under the top key —
// the file before 2021 named its libraries so, leaving out the Steam folder itself.
std::vector<std::string> bibliotecas_do_vdf(std::string_view texto);

// The names of a key's subkeys / values (a set default value as an empty name), in Windows' order,
// by hive text ("HKLM" or "HKCU", any case) and path. A key that does not exist, or a part of its
// path, gives an empty list, so optional keys need no special case; any other failure gives
// "Não consegui ler <hive>\<path>: <error>" with both texts as given.
Resultado<std::vector<std::string>> listar_subchaves_do_registro(std::string_view hive, std::string_view caminho);
Resultado<std::vector<std::string>> listar_valores_do_registro(std::string_view hive, std::string_view caminho);

// Whether `pasta`'s components begin with all of `outra`'s (a folder lies inside itself).
bool esta_dentro_de(std::string_view pasta, std::string_view outra);

// The `jogos_instalados` answer: Steam, Epic and uninstall entries only, the non-games left out, one
// per name (ASCII case ignored), newest play first then by name; each {nome, loja, appid, ultima_vez, gb}.
nlohmann::ordered_json lista_de_jogos_instalados(const JogosEncontrados& encontrados);

}  // namespace quelmo::jogos
