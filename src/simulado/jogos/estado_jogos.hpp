#pragma once
// The games installed on a simulated PC, as a template describes them. When the machine is made they
// become what the stores and Windows leave on a real PC: Steam's libraryfolders.vdf and appmanifest
// files, the Epic launcher's manifests, uninstall entries, the per-application graphics preference,
// FiveM's fivem.cfg, CitizenFX.ini and gta5_settings.xml (CRLF), GTA V's settings.xml, and each game's
// folder with its executable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"

namespace quelmo::so::simulado {

struct EstadoDaMaquina;

struct JogoDaSteamSimulado {
  std::uint32_t appid = 0;
  std::string nome;
  std::string installdir;
  std::string biblioteca;    // one of the libraries
  std::uint64_t tamanho = 0;     // SizeOnDisk
  std::uint64_t ultima_vez = 0;  // LastPlayed
  std::string executavel;        // inside the game's folder ("game\bin\win64\cs2.exe"); empty: none
  std::vector<std::string> pastas;  // more folders inside it ("game\csgo\cfg")
  bool pasta_apagada = false;    // the manifest stays, the folder is gone
};

struct JogoDaEpicSimulado {
  std::string nome;        // DisplayName
  std::string app_name;    // AppName
  std::string pasta;       // InstallLocation
  std::string executavel;  // LaunchExecutable, with "/" as the launcher writes it
};

struct ProgramaInstaladoSimulado {
  std::string chave = "HKLM";  // "HKLM", "HKLM32" (WOW6432Node) or "HKCU"
  std::string id;              // the subkey's name
  std::string nome;            // DisplayName
  std::string editora;         // Publisher
  std::string icone;           // DisplayIcon as written
  std::string pasta;           // InstallLocation as written (made on disk when absolute)
  std::string executavel;      // made on disk when given
};

struct JogosDaMaquina {
  std::string pasta_da_steam;  // empty: no Steam
  std::vector<std::string> bibliotecas_da_steam;
  std::vector<JogoDaSteamSimulado> steam;
  std::vector<JogoDaEpicSimulado> epic;
  std::vector<ProgramaInstaladoSimulado> programas;
  std::vector<std::string> preferencias_de_placa;  // executables under UserGpuPreferences
  bool fivem = false;  // FiveM installed, with its settings in %APPDATA%\CitizenFX
  bool gta_v = false;  // GTA V's settings.xml in Documents
  // Steam's appcache\librarycache for each Steam game: "plana" (<appid>_library_600x900.jpg, its _2x,
  // <appid>_library_hero.jpg, <appid>_header.jpg), "por_jogo" (librarycache\<appid>\ with the plain
  // names, the hero inside a sub-folder); empty: no cache.
  std::string capas_da_steam;
  // Fortnite's GameUserSettings.ini, Apex's videoconfig.txt and Counter-Strike 2's cs2_video.txt
  // under two Steam accounts (userdata\<id>\730\local\cfg), at their heavy defaults.
  bool configs_dos_motores = false;
  // Roblox's FramerateCap as written in %LOCALAPPDATA%\Roblox\GlobalBasicSettings_13.xml (and in a
  // _13_Studio copy that holds 30); empty: no Roblox.
  std::string roblox_teto;
  bool vazio() const {
    return pasta_da_steam.empty() && steam.empty() && epic.empty() && programas.empty() &&
           preferencias_de_placa.empty() && !fivem && !gta_v && capas_da_steam.empty() && !configs_dos_motores &&
           roblox_teto.empty();
  }
};

nlohmann::ordered_json jogos_para_json(const JogosDaMaquina& jogos);
Resultado<JogosDaMaquina> jogos_de_json(const nlohmann::ordered_json& j);

// What a fresh machine gets: the files on its disk folder (`disco`, holding C\ and D\) and the
// registry entries in its state.
Resultado<void> semear_jogos(EstadoDaMaquina& estado, const std::string& disco);

// Where the executable of an installed game lives (by its file name, without case); none when no
// installed game has it.
std::optional<std::string> caminho_do_jogo_instalado(const EstadoDaMaquina& estado, std::string_view executavel);

// The settings texts a fresh install of FiveM and GTA V leaves (CRLF).
std::string fivem_cfg_padrao();
std::string citizenfx_ini_padrao();
std::string configuracao_grafica_padrao();
std::string config_do_fortnite_padrao();
std::string config_do_apex_padrao();
std::string config_do_cs2_padrao(int sombras);
// The Steam accounts that hold Counter-Strike 2's video settings, the one written last first.
inline constexpr std::string_view CONTAS_DA_STEAM[] = {"1045621957", "88210734"};
// The bytes of a cached Steam image: a tiny JPEG naming its file.
std::string imagem_da_capa(std::string_view nome);

}  // namespace quelmo::so::simulado
