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
  bool vazio() const {
    return pasta_da_steam.empty() && steam.empty() && epic.empty() && programas.empty() &&
           preferencias_de_placa.empty() && !fivem && !gta_v;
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

}  // namespace quelmo::so::simulado
