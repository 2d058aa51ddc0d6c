// The installed games of a simulated PC: their template form and what a new machine gets on its disk
// and in its registry from it.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "base/textos.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "simulado/maquina/campos_do_estado.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/jogos/estado_jogos.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

using Json = nlohmann::ordered_json;

// Carries a message that names the bad field; jogos_de_json catches it and turns it into a failure
// result.
struct ErroDoCampo : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads one optional field. A missing or null one leaves destino as it was, so the struct's own
// default stands; a value of another type throws with the field's full path, such as
// "jogos.steam.appid".
template <class T>
void campo(const Json& j, const char* nome, T& destino, const std::string& onde) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return;
  // The type is checked before get because the JSON library converts between number kinds
  // silently: -1 or 3.7 would become some unsigned number. bool is tested first since it also
  // counts as an integral type. For lists only the array itself is checked here; a wrong element
  // makes get throw the library's own exception. A number built in C++ from a signed int is
  // refused too, while a non-negative one parsed from text passes.
  const bool ok = [&] {
    if constexpr (std::is_same_v<T, bool>) return it->is_boolean();
    else if constexpr (std::is_integral_v<T>) return it->is_number_unsigned();
    else if constexpr (std::is_same_v<T, std::string>) return it->is_string();
    else return it->is_array();
  }();
  if (!ok) throw ErroDoCampo(fmt::format("campo {}.{}: tipo inesperado", onde, nome));
  destino = it->get<T>();
}

// Returns a reference into j, or to a shared empty array when the list is missing or null, so
// callers can loop over the result without a test. The reference is good for as long as j lives.
const Json& lista(const Json& j, const char* nome, const std::string& onde) {
  static const Json vazia = Json::array();
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return vazia;
  if (!it->is_array()) throw ErroDoCampo(fmt::format("campo {}.{}: esperada uma lista", onde, nome));
  return *it;
}

// Runs campo over a whole field table, stopping at the first bad field because campo throws.
template <class R, class Campos>
void campos(const Json& j, R& registro, const Campos& lista_de_campos, const std::string& onde) {
  para_cada_campo(registro, lista_de_campos, [&](const char* nome, auto& v) { campo(j, nome, v, onde); });
}

// These tables serve both directions, jogos_para_json and jogos_de_json, so a renamed key changes
// what is written and what is accepted at once, and templates that use the old key fall back to
// the default without an error.
const auto CAMPOS_DA_STEAM = std::tuple{
    Campo{"appid", &JogoDaSteamSimulado::appid},
    Campo{"nome", &JogoDaSteamSimulado::nome},
    Campo{"installdir", &JogoDaSteamSimulado::installdir},
    Campo{"biblioteca", &JogoDaSteamSimulado::biblioteca},
    Campo{"tamanho", &JogoDaSteamSimulado::tamanho},
    Campo{"ultima_vez", &JogoDaSteamSimulado::ultima_vez},
    Campo{"executavel", &JogoDaSteamSimulado::executavel},
    Campo{"pastas", &JogoDaSteamSimulado::pastas},
    Campo{"pasta_apagada", &JogoDaSteamSimulado::pasta_apagada},
};
const auto CAMPOS_DA_EPIC = std::tuple{
    Campo{"nome", &JogoDaEpicSimulado::nome},
    Campo{"app_name", &JogoDaEpicSimulado::app_name},
    Campo{"pasta", &JogoDaEpicSimulado::pasta},
    Campo{"executavel", &JogoDaEpicSimulado::executavel},
};
// "chave" is read and checked before the rest.
const auto CAMPOS_DO_PROGRAMA = std::tuple{
    Campo{"id", &ProgramaInstaladoSimulado::id},
    Campo{"nome", &ProgramaInstaladoSimulado::nome},
    Campo{"editora", &ProgramaInstaladoSimulado::editora},
    Campo{"icone", &ProgramaInstaladoSimulado::icone},
    Campo{"pasta", &ProgramaInstaladoSimulado::pasta},
    Campo{"executavel", &ProgramaInstaladoSimulado::executavel},
};

// Expects text with plain LF: "a\nb" becomes "a\r\nb", while text that already has CRLF would end
// up with two carriage returns per line.
std::string crlf(std::string_view texto) {
  std::string r;
  for (char c : texto) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

// Steam writes its own files with LF and TAB indents.
std::string libraryfolders(const JogosDaMaquina& j) {
  // Libraries are keyed by their position, "0", "1" and so on, and each lists the games that
  // belong to it with their sizes.
  std::string t = "\"libraryfolders\"\n{\n";
  for (std::size_t i = 0; i < j.bibliotecas_da_steam.size(); ++i) {
    std::string caminho;
    // VDF strings escape the backslash, so D:\SteamLibrary is written as D:\\SteamLibrary.
    for (char c : j.bibliotecas_da_steam[i]) {
      caminho += c;
      if (c == '\\') caminho += '\\';
    }
    // The index is mixed into contentid so that no two libraries share one.
    t += fmt::format("\t\"{}\"\n\t{{\n\t\t\"path\"\t\t\"{}\"\n\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t\"{}\"\n"
                     "\t\t\"totalsize\"\t\t\"0\"\n\t\t\"apps\"\n\t\t{{\n",
                     i, caminho, 4857203912650011ull + i * 7919);
    // The comparison is exact: a game whose biblioteca differs from the library's text even in
    // case is left out of this list, though its manifest is still written by semear_jogos.
    for (const auto& a : j.steam)
      if (a.biblioteca == j.bibliotecas_da_steam[i]) t += fmt::format("\t\t\t\"{}\"\t\t\"{}\"\n", a.appid, a.tamanho);
    t += "\t\t}\n\t}\n";
  }
  return t + "}\n";
}

// The game's last-played time also serves as its update time, and its size as the size of its
// single depot. The depot's id is the appid plus one, so appid 730 gets depot 731. Literal braces
// are doubled because the text is a format string.
std::string appmanifest(const JogoDaSteamSimulado& a) {
  return fmt::format(
      "\"AppState\"\n{{\n\t\"appid\"\t\t\"{}\"\n\t\"universe\"\t\t\"1\"\n\t\"LauncherPath\"\t\t\"C:\\\\Program Files "
      "(x86)\\\\Steam\\\\steam.exe\"\n\t\"name\"\t\t\"{}\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"{}\"\n"
      "\t\"LastUpdated\"\t\t\"{}\"\n\t\"LastPlayed\"\t\t\"{}\"\n\t\"SizeOnDisk\"\t\t\"{}\"\n\t\"StagingSize\"\t\t\"0\"\n"
      "\t\"buildid\"\t\t\"15634723\"\n\t\"LastOwner\"\t\t\"76561198000000001\"\n\t\"AutoUpdateBehavior\"\t\t\"0\"\n"
      "\t\"AllowOtherDownloadsWhileRunning\"\t\t\"0\"\n\t\"ScheduledAutoUpdate\"\t\t\"0\"\n\t\"InstalledDepots\"\n\t{{\n"
      "\t\t\"{}\"\n\t\t{{\n\t\t\t\"manifest\"\t\t\"7617088375292372759\"\n\t\t\t\"size\"\t\t\"{}\"\n\t\t}}\n\t}}\n"
      "\t\"UserConfig\"\n\t{{\n\t\t\"language\"\t\t\"brazilian\"\n\t}}\n}}\n",
      a.appid, a.nome, a.installdir, a.ultima_vez, a.ultima_vez, a.tamanho, a.appid + 1, a.tamanho);
}

// Built as JSON rather than by formatting so that the backslashes in the install folder are
// escaped. The ordered type keeps the keys in the order set here. LaunchExecutable keeps its
// forward slashes; semear_jogos converts them for the disk path alone.
std::string manifesto_da_epic(const JogoDaEpicSimulado& e) {
  Json j;
  j["FormatVersion"] = 0;
  j["bIsIncompleteInstall"] = false;
  j["LaunchCommand"] = "";
  j["LaunchExecutable"] = e.executavel;
  j["ManifestLocation"] = R"(C:\ProgramData\Epic\EpicGamesLauncher\Data\Manifests)";
  j["bIsApplication"] = true;
  j["bIsExecutable"] = true;
  j["DisplayName"] = e.nome;
  j["InstallationGuid"] = "3A1F9C0E4B7D4E2A9C1B5D6E7F8A9B0C";
  j["InstallLocation"] = e.pasta;
  j["AppName"] = e.app_name;
  j["AppVersionString"] = "++Fortnite+Release-33.10-CL-38773622-Windows";
  return j.dump(1, '\t') + "\n";
}

// Writes into the machine's disk folder by Windows path and turns the file layer's error codes
// into messages that name the path, so semear_jogos can pass failures on unchanged.
struct Disco {
  posix::ArquivosPosix arq;
  explicit Disco(const std::string& raiz) : arq(raiz, posix::OpcoesDeArquivos{.sem_caixa = true}) {}

  Resultado<void> pasta(std::string_view caminho) {
    if (auto r = arq.criar_pastas(caminho); !r) return falha(fmt::format("não foi possível criar {} (código {})", caminho, r.error()));
    return {};
  }
  // Makes the parent folders first, so callers can give a deep path without preparing it. A path
  // without a parent goes straight to the write.
  Resultado<void> arquivo(std::string_view caminho, std::string_view conteudo) {
    if (const auto pai = base::pasta_de(caminho); pai && !pai->empty())
      if (auto r = pasta(*pai); !r) return r;
    if (auto r = arq.escrever(caminho, conteudo); !r)
      return falha(fmt::format("não foi possível gravar {} (código {})", caminho, r.error()));
    return {};
  }
};

// Looks the variable up in the machine's state, not in the host's environment. A variable that is
// set but empty is returned empty; the default applies when no name matches.
std::string ambiente(const EstadoDaMaquina& e, std::string_view nome, std::string padrao) {
  for (const auto& [n, v] : e.ambiente)
    if (mesmo_nome(n, nome)) return v;
  return padrao;
}

}  // namespace

std::string fivem_cfg_padrao() {
  return crlf(
      "seta \"profile_fpsFieldOfView\" \"5\"\n"
      "seta \"cl_drawFPS\" \"true\"\n"
      "seta \"ui_updateChannel\" \"production\"\n"
      "seta \"net_useRemoteTimeline\" \"true\"\n"
      "seta \"profile_sfxVolume\" \"7\"\n"
      "seta \"profile_musicVolume\" \"4\"\n");
}

// The game path is fixed text and does not follow the libraries in the machine's state.
std::string citizenfx_ini_padrao() {
  return crlf(
      "[Game]\n"
      "IVPath=D:\\SteamLibrary\\steamapps\\common\\Grand Theft Auto V\n"
      "UpdateChannel=production\n"
      "DisableNVSP=0\n"
      "EnableFullMemoryDump=0\n");
}

std::string config_do_fortnite_padrao() {
  return crlf(
      "[/Script/FortniteGame.FortGameUserSettings]\n"
      "FrameRateLimit=0.000000\n"
      "bUseVSync=False\n"
      "\n"
      "[ScalabilityGroups]\n"
      "sg.ResolutionQuality=100.000000\n"
      "sg.ViewDistanceQuality=3\n"
      "sg.AntiAliasingQuality=3\n"
      "sg.ShadowQuality=3\n"
      "sg.PostProcessQuality=3\n"
      "sg.TextureQuality=3\n"
      "sg.EffectsQuality=3\n"
      "sg.FoliageQuality=3\n"
      "sg.ShadingQuality=3\n");
}

std::string config_do_apex_padrao() {
  return crlf(
      "\"VideoConfig\"\n"
      "{\n"
      "\t\"setting.cl_gib_allow\"\t\t\"0\"\n"
      "\t\"setting.ssao_enabled\"\t\t\"1\"\n"
      "\t\"setting.volumetric_lighting\"\t\t\"1\"\n"
      "\t\"setting.mat_vsync_mode\"\t\t\"0\"\n"
      "\t\"setting.defaultres\"\t\t\"1920\"\n"
      "\t\"setting.defaultresheight\"\t\t\"1080\"\n"
      "}\n");
}

// Unlike the FiveM, Fortnite, Apex and GTA V texts, this one keeps LF line ends. The shadow level
// is a parameter so that the two Steam accounts can hold different files.
std::string config_do_cs2_padrao(int sombras) {
  return fmt::format(
      "\"video.cfg\"\n"
      "{{\n"
      "\t\"Version\"\t\t\"15\"\n"
      "\t\"setting.defaultres\"\t\t\"1920\"\n"
      "\t\"setting.videocfg_shadow_quality\"\t\t\"{}\"\n"
      "\t\"setting.videocfg_ao_detail\"\t\t\"3\"\n"
      "\t\"setting.videocfg_ao_detail_extra\"\t\t\"1\"\n"
      "\t\"setting.videocfg_particle_detail\"\t\t\"2\"\n"
      "}}\n",
      sombras);
}

// The name sits between JPEG's opening and closing markers, so each cached file has its own bytes
// and a reader's choice of image can be told from the content.
std::string imagem_da_capa(std::string_view nome) {
  return std::string("\xFF\xD8\xFF\xE0") + "QUELMO " + std::string(nome) + "\xFF\xD9";
}

// The same text is used for FiveM's gta5_settings.xml and for GTA V's settings.xml. The card
// description is fixed and does not follow the simulated hardware.
std::string configuracao_grafica_padrao() {
  return crlf(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "\n"
      "<Settings>\n"
      "  <version value=\"27\" />\n"
      "  <configSource>SMC_AUTO</configSource>\n"
      "  <graphics>\n"
      "    <Tessellation value=\"3\" />\n"
      "    <LodScale value=\"1.000000\" />\n"
      "    <PedLodBias value=\"0.200000\" />\n"
      "    <VehicleLodBias value=\"0.000000\" />\n"
      "    <ShadowQuality value=\"2\" />\n"
      "    <ReflectionQuality value=\"2\" />\n"
      "    <ReflectionMSAA value=\"0\" />\n"
      "    <SSAO value=\"2\" />\n"
      "    <AnisotropicFiltering value=\"16\" />\n"
      "    <MSAA value=\"4\" />\n"
      "    <MSAAFragments value=\"0\" />\n"
      "    <MSAAQuality value=\"0\" />\n"
      "    <TextureQuality value=\"2\" />\n"
      "    <ParticleQuality value=\"2\" />\n"
      "    <WaterQuality value=\"2\" />\n"
      "    <GrassQuality value=\"2\" />\n"
      "    <ShaderQuality value=\"2\" />\n"
      "    <Shadow_SoftShadows value=\"4\" />\n"
      "    <FXAA_Enabled value=\"false\" />\n"
      "    <TXAA_Enabled value=\"false\" />\n"
      "    <DX_Version value=\"2\" />\n"
      "    <CityDensity value=\"1.000000\" />\n"
      "    <PostFX value=\"2\" />\n"
      "    <DoF value=\"true\" />\n"
      "    <HdStreamingInFlight value=\"false\" />\n"
      "    <MaxLodScale value=\"0.000000\" />\n"
      "    <MotionBlurStrength value=\"0.500000\" />\n"
      "  </graphics>\n"
      "  <video>\n"
      "    <AdapterIndex value=\"0\" />\n"
      "    <OutputIndex value=\"0\" />\n"
      "    <ScreenWidth value=\"1920\" />\n"
      "    <ScreenHeight value=\"1080\" />\n"
      "    <RefreshRate value=\"60\" />\n"
      "    <Windowed value=\"0\" />\n"
      "    <VSync value=\"1\" />\n"
      "    <Stereo value=\"0\" />\n"
      "    <PauseOnFocusLoss value=\"1\" />\n"
      "    <AspectRatio value=\"0\" />\n"
      "  </video>\n"
      "  <VideoCardDescription>NVIDIA GeForce RTX 4070</VideoCardDescription>\n"
      "</Settings>\n");
}

// The reverse of jogos_de_json: what is written here must be accepted there, so a new field needs
// a line in both functions or an entry in a shared table.
Json jogos_para_json(const JogosDaMaquina& g) {
  Json j;
  j["pasta_da_steam"] = g.pasta_da_steam;
  j["bibliotecas_da_steam"] = g.bibliotecas_da_steam;
  j["steam"] = lista_para_json<Json>(g.steam, CAMPOS_DA_STEAM);
  j["epic"] = lista_para_json<Json>(g.epic, CAMPOS_DA_EPIC);
  Json programas = Json::array();
  for (const auto& p : g.programas) {
    // The double braces make an object with one pair. The key is added by hand because the program
    // table leaves "chave" out, and update then merges in the other fields.
    Json x{{"chave", p.chave}};
    x.update(campos_para_json<Json>(p, CAMPOS_DO_PROGRAMA));
    programas.push_back(std::move(x));
  }
  j["programas"] = std::move(programas);
  j["preferencias_de_placa"] = g.preferencias_de_placa;
  j["fivem"] = g.fivem;
  j["gta_v"] = g.gta_v;
  j["capas_da_steam"] = g.capas_da_steam;
  j["configs_dos_motores"] = g.configs_dos_motores;
  // Left out when empty; reading a missing key gives the empty text again, so the round trip
  // holds.
  if (!g.roblox_teto.empty()) j["roblox_teto"] = g.roblox_teto;
  return j;
}

// All or nothing: the first bad field fails the whole description and no partly filled result is
// returned. Missing fields are not errors and keep the defaults of the structs.
Resultado<JogosDaMaquina> jogos_de_json(const Json& j) {
  try {
    if (!j.is_object()) return falha("esperado um objeto");
    JogosDaMaquina g;
    const std::string r = "jogos";
    campo(j, "pasta_da_steam", g.pasta_da_steam, r);
    campo(j, "bibliotecas_da_steam", g.bibliotecas_da_steam, r);
    for (const auto& x : lista(j, "steam", r)) {
      JogoDaSteamSimulado a;
      campos(x, a, CAMPOS_DA_STEAM, r + ".steam");
      g.steam.push_back(std::move(a));
    }
    for (const auto& x : lista(j, "epic", r)) {
      JogoDaEpicSimulado e;
      campos(x, e, CAMPOS_DA_EPIC, r + ".epic");
      g.epic.push_back(std::move(e));
    }
    for (const auto& x : lista(j, "programas", r)) {
      ProgramaInstaladoSimulado p;
      const std::string o = r + ".programas";
      campo(x, "chave", p.chave, o);
      // The value decides which registry root and path semear_jogos writes to, so unknown text is
      // refused here. The match is exact, so "hklm" fails, and a missing key stays "HKLM".
      if (p.chave != "HKLM" && p.chave != "HKLM32" && p.chave != "HKCU")
        throw ErroDoCampo("campo jogos.programas.chave: HKLM, HKLM32 ou HKCU");
      campos(x, p, CAMPOS_DO_PROGRAMA, o);
      g.programas.push_back(std::move(p));
    }
    campo(j, "preferencias_de_placa", g.preferencias_de_placa, r);
    campo(j, "fivem", g.fivem, r);
    campo(j, "gta_v", g.gta_v, r);
    campo(j, "capas_da_steam", g.capas_da_steam, r);
    // Checked here because semear_jogos treats whatever is not "plana" as the per-game layout.
    if (!g.capas_da_steam.empty() && g.capas_da_steam != "plana" && g.capas_da_steam != "por_jogo")
      throw ErroDoCampo("campo jogos.capas_da_steam: \"plana\", \"por_jogo\" ou vazio");
    campo(j, "configs_dos_motores", g.configs_dos_motores, r);
    campo(j, "roblox_teto", g.roblox_teto, r);
    return g;
  } catch (const ErroDoCampo& e) {
    return falha(e.what());
  } catch (const nlohmann::json::exception& e) {
    // Reached by errors the type check lets through, such as a number inside "pastas", whose array
    // is accepted before its elements are converted.
    return falha(e.what());
  }
}

// Writes files under the disk folder and entries into the state's registry as it goes, and returns
// at the first file error. Nothing is rolled back, so after a failure the disk and the registry
// hold whatever came before it.
Resultado<void> semear_jogos(EstadoDaMaquina& e, const std::string& raiz_do_disco) {
  const JogosDaMaquina& g = e.jogos;
  // Leaves before the disk is opened, so a machine without games gets no folders from here.
  if (g.vazio()) return {};
  Disco disco(raiz_do_disco);
  auto& reg = e.registro;

  if (!g.pasta_da_steam.empty()) {
    std::string caminho_com_barras = g.pasta_da_steam;
    // "C:\Program Files (x86)\Steam" ends up as "c:/Program Files (x86)/Steam" in the registry.
    // The change is made on a copy because the file paths below still need the original form.
    std::replace(caminho_com_barras.begin(), caminho_com_barras.end(), '\\', '/');
    // Steam keeps its path with forward slashes and a lower-case drive.
    if (!caminho_com_barras.empty()) caminho_com_barras[0] = static_cast<char>(std::tolower(caminho_com_barras[0]));
    definir_valor(reg, Raiz::HKCU, R"(SOFTWARE\Valve\Steam)", "SteamPath", valor_sz(caminho_com_barras));
    // "MZ" is the signature that opens a Windows executable. Here and below it stands in for the
    // whole program: the file exists under the right name but cannot run.
    if (auto r = disco.arquivo(g.pasta_da_steam + "\\steam.exe", "MZ"); !r) return r;
    if (auto r = disco.arquivo(g.pasta_da_steam + "\\steamapps\\libraryfolders.vdf", libraryfolders(g)); !r) return r;
  }
  // Done for each library on its own, so one without games still has its common folder.
  for (const auto& b : g.bibliotecas_da_steam)
    if (auto r = disco.pasta(b + "\\steamapps\\common"); !r) return r;
  for (const auto& a : g.steam) {
    const std::string steamapps = a.biblioteca + "\\steamapps";
    if (auto r = disco.arquivo(fmt::format("{}\\appmanifest_{}.acf", steamapps, a.appid), appmanifest(a)); !r) return r;
    // Comes after the manifest is written and before any folder is made, which leaves the manifest
    // pointing at a folder that is not there.
    if (a.pasta_apagada) continue;
    const std::string pasta = steamapps + "\\common\\" + a.installdir;
    if (auto r = disco.pasta(pasta); !r) return r;
    for (const auto& p : a.pastas)
      if (auto r = disco.pasta(pasta + "\\" + p); !r) return r;
    if (!a.executavel.empty())
      if (auto r = disco.arquivo(pasta + "\\" + a.executavel, "MZ"); !r) return r;
  }

  const std::string programdata = ambiente(e, "ProgramData", R"(C:\ProgramData)");
  for (std::size_t i = 0; i < g.epic.size(); ++i) {
    const auto& x = g.epic[i];
    // The index goes into both ends of the name to keep the files apart: game 0 starts with
    // 3A1F9C0E and ends in 0000, game 1 starts with 3A1F9C0F and ends in 0001. With the fixed 20
    // digits between them, each name has 32 hexadecimal digits.
    const std::string manifesto =
        fmt::format("{}\\Epic\\EpicGamesLauncher\\Data\\Manifests\\{:08X}4B7D4E2A9C1B5D6E7F8A{:04X}.item", programdata,
                    0x3A1F9C0Eu + static_cast<unsigned>(i), static_cast<unsigned>(i));
    if (auto r = disco.arquivo(manifesto, manifesto_da_epic(x)); !r) return r;
    // The manifest keeps "/" as the launcher writes it, while the path on disk needs "\".
    std::string exe = x.executavel;
    std::replace(exe.begin(), exe.end(), '/', '\\');
    if (auto r = disco.pasta(x.pasta); !r) return r;
    if (!exe.empty())
      if (auto r = disco.arquivo(x.pasta + "\\" + exe, "MZ"); !r) return r;
  }

  for (const auto& p : g.programas) {
    // HKLM32 is not a root of its own: it is HKLM with the WOW6432Node path chosen below, where
    // 32-bit programs register.
    const Raiz raiz = p.chave == "HKCU" ? Raiz::HKCU : Raiz::HKLM;
    const std::string base = p.chave == "HKLM32" ? R"(SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall)"
                                                 : R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall)";
    const std::string k = base + "\\" + p.id;
    criar_chave(reg, raiz, k);
    // DisplayName is written even when empty; the optional values below are skipped instead, so a
    // reader finds them missing rather than blank.
    definir_valor(reg, raiz, k, "DisplayName", valor_sz(p.nome));
    if (!p.editora.empty()) definir_valor(reg, raiz, k, "Publisher", valor_sz(p.editora));
    if (!p.icone.empty()) definir_valor(reg, raiz, k, "DisplayIcon", valor_sz(p.icone));
    if (!p.pasta.empty()) definir_valor(reg, raiz, k, "InstallLocation", valor_sz(p.pasta));
    // The folder is stored in the registry exactly as given, which may be quoted, relative or
    // empty, so it is made on disk only when it is a plain absolute path.
    if (base::e_absoluto_windows(p.pasta))
      if (auto r = disco.pasta(p.pasta); !r) return r;
    if (!p.executavel.empty())
      if (auto r = disco.arquivo(p.executavel, "MZ"); !r) return r;
  }

  if (!g.preferencias_de_placa.empty()) {
    const std::string k(R"(SOFTWARE\Microsoft\DirectX\UserGpuPreferences)");
    criar_chave(reg, Raiz::HKCU, k);
    for (const auto& exe : g.preferencias_de_placa) {
      // The value's name is the executable's full path, and 2 is the setting Windows uses for high
      // performance. The file is created as well, so the entry points at something that exists.
      definir_valor(reg, Raiz::HKCU, k, exe, valor_sz("GpuPreference=2;"));
      if (auto r = disco.arquivo(exe, "MZ"); !r) return r;
    }
  }

  const std::string perfil = ambiente(e, "USERPROFILE", R"(C:\Users\)" + e.usuario);
  if (g.fivem) {
    const std::string appdata = ambiente(e, "APPDATA", perfil + R"(\AppData\Roaming)");
    const std::string local = ambiente(e, "LOCALAPPDATA", perfil + R"(\AppData\Local)");
    if (auto r = disco.arquivo(appdata + R"(\CitizenFX\fivem.cfg)", fivem_cfg_padrao()); !r) return r;
    if (auto r = disco.arquivo(appdata + R"(\CitizenFX\gta5_settings.xml)", configuracao_grafica_padrao()); !r) return r;
    if (auto r = disco.arquivo(local + R"(\FiveM\FiveM.app\CitizenFX.ini)", citizenfx_ini_padrao()); !r) return r;
    if (auto r = disco.arquivo(local + R"(\FiveM\FiveM.exe)", "MZ"); !r) return r;
    // Paths relative to FiveM.app, created empty apart from what other steps put there.
    for (const char* pasta : {R"(data\server-cache-priv)", R"(data\server-cache)", R"(data\cache)", "crashes", "logs",
                              R"(data\game-storage)", R"(data\nui-storage)", "citizen", "plugins", "mods"})
      if (auto r = disco.pasta(local + R"(\FiveM\FiveM.app\)" + pasta); !r) return r;
  }
  if (g.gta_v) {
    if (auto r = disco.arquivo(perfil + R"(\Documents\Rockstar Games\GTA V\settings.xml)", configuracao_grafica_padrao()); !r)
      return r;
  }
  // Needs both a layout and a Steam folder. The cache folder is made even without games, and games
  // whose folder was deleted still get their covers.
  if (!g.capas_da_steam.empty() && !g.pasta_da_steam.empty()) {
    const std::string cache = g.pasta_da_steam + R"(\appcache\librarycache)";
    if (auto r = disco.pasta(cache); !r) return r;
    for (const auto& a : g.steam) {
      const std::string id = std::to_string(a.appid);
      std::vector<std::string> nomes;
      // For appid 730 the flat layout gives 730_header.jpg beside the other games' files, and the
      // per-game one gives 730\header.jpg.
      if (g.capas_da_steam == "plana") {
        nomes = {id + "_library_600x900.jpg", id + "_library_600x900_2x.jpg", id + "_library_hero.jpg", id + "_header.jpg"};
      } else {
        // A hashed sub-folder, as newer clients keep the larger images.
        nomes = {id + R"(\header.jpg)", id + R"(\library_600x900.jpg)", id + R"(\4f2a9c0e1b7d\library_hero.jpg)"};
      }
      // The text inside each image is its path relative to the cache, so for the per-game layout
      // it includes the sub-folder.
      for (const auto& n : nomes)
        if (auto r = disco.arquivo(cache + "\\" + n, imagem_da_capa(n)); !r) return r;
    }
  }
  if (!g.roblox_teto.empty()) {
    const std::string pasta = ambiente(e, "LOCALAPPDATA", perfil + R"(\AppData\Local)") + R"(\Roblox)";
    // Line ends are written as CRLF directly, so this text must not go through crlf. The limit is
    // inserted as text, exactly as the template gives it.
    auto xml = [](std::string_view teto) {
      return fmt::format("<roblox version=\"4\">\r\n<Item class=\"UserGameSettings\">\r\n<Properties>\r\n"
                         "<int name=\"FramerateCap\">{}</int>\r\n<int name=\"GraphicsQualityLevel\">0</int>\r\n"
                         "</Properties>\r\n</Item>\r\n</roblox>\r\n",
                         teto);
    };
    if (auto r = disco.arquivo(pasta + R"(\GlobalBasicSettings_13.xml)", xml(g.roblox_teto)); !r) return r;
    // The Studio copy holds 30 whatever the player's limit is, so reading the wrong file shows up
    // as a different number unless the limit is also 30.
    if (auto r = disco.arquivo(pasta + R"(\GlobalBasicSettings_13_Studio.xml)", xml("30")); !r) return r;
  }
  if (g.configs_dos_motores) {
    const std::string local = ambiente(e, "LOCALAPPDATA", perfil + R"(\AppData\Local)");
    if (auto r = disco.arquivo(local + R"(\FortniteGame\Saved\Config\WindowsClient\GameUserSettings.ini)",
                               config_do_fortnite_padrao());
        !r)
      return r;
    // Apex keeps its settings under the user's profile, not under LOCALAPPDATA, so this path
    // starts from perfil.
    if (auto r = disco.arquivo(perfil + R"(\Saved Games\Respawn\Apex\local\videoconfig.txt)", config_do_apex_padrao()); !r)
      return r;
    // Counter-Strike 2's files live inside the Steam folder, so they are skipped without one even
    // when the other engines' files were written.
    if (!g.pasta_da_steam.empty()) {
      // The older account first, so the first one listed is the one written last.
      for (std::size_t i = std::size(CONTAS_DA_STEAM); i-- > 0;) {
        // The loop runs from the last account to the first: index 1 is written with shadows at 1,
        // then index 0 with shadows at 2, so the two accounts can be told apart by content as well
        // as by time.
        const std::string cfg = fmt::format(R"({}\userdata\{}\730\local\cfg\cs2_video.txt)", g.pasta_da_steam,
                                            CONTAS_DA_STEAM[i]);
        if (auto r = disco.arquivo(cfg, config_do_cs2_padrao(i == 0 ? 2 : 1)); !r) return r;
      }
    }
  }
  return {};
}

// Searches Steam, Epic, the installed programs and then FiveM, and the first match wins. It
// answers from the state without looking at the disk. The argument must be a bare file name: the
// stored paths are cut down to their last part for the comparison, but the argument is not.
std::optional<std::string> caminho_do_jogo_instalado(const EstadoDaMaquina& e, std::string_view executavel) {
  // Accepts either slash and returns a view into its argument, which therefore has to outlive the
  // comparison.
  auto nome_de = [](std::string_view caminho) {
    const auto barra = caminho.find_last_of("\\/");
    return barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
  };
  const JogosDaMaquina& g = e.jogos;
  // A game whose folder was deleted is passed over, since semear_jogos made no executable for it;
  // the search goes on and a later entry with the same file name can still match.
  for (const auto& a : g.steam)
    if (!a.executavel.empty() && !a.pasta_apagada && mesmo_nome(nome_de(a.executavel), executavel))
      return a.biblioteca + "\\steamapps\\common\\" + a.installdir + "\\" + a.executavel;
  for (const auto& x : g.epic) {
    std::string exe = x.executavel;
    // Converted on a copy, as in semear_jogos, so the returned path has the same form as the file
    // made on disk.
    std::replace(exe.begin(), exe.end(), '/', '\\');
    if (!exe.empty() && mesmo_nome(nome_de(exe), executavel)) return x.pasta + "\\" + exe;
  }
  // A program's executable is stored as a full path, so it is returned as written and not joined
  // to its folder.
  for (const auto& p : g.programas)
    if (!p.executavel.empty() && mesmo_nome(nome_de(p.executavel), executavel)) return p.executavel;
  if (g.fivem) {
    // The same variables and defaults as in semear_jogos; the two must stay in step or the path
    // returned here would miss the folder made there.
    const std::string perfil = ambiente(e, "USERPROFILE", R"(C:\Users\)" + e.usuario);
    const std::string pasta = ambiente(e, "LOCALAPPDATA", perfil + R"(\AppData\Local)") + R"(\FiveM)";
    if (mesmo_nome(executavel, "FiveM.exe")) return pasta + R"(\FiveM.exe)";
    // The game itself runs as a subprocess named after the game build.
    const std::string minusculo = base::minusculas_ascii(executavel);
    // The build part in the middle is free, so "FiveM_b2802_GTAProcess.exe" matches. Lower case is
    // used for the test alone; the returned path keeps the caller's spelling.
    if (minusculo.starts_with("fivem_") && minusculo.ends_with("_gtaprocess.exe"))
      return pasta + R"(\FiveM.app\data\cache\subprocess\)" + std::string(executavel);
  }
  return std::nullopt;
}

}  // namespace quelmo::so::simulado
