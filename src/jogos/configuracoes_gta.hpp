#pragma once
// GTA V's and FiveM's graphics settings file: where it is, its fingerprint, and the three graphics
// profiles written into it with an undo record holding the whole previous file.
//
// A profile write is journaled first, then the file is replaced through a temporary and a rename, then
// recorded in the change history; a failed record puts the file back. The history holds at most one
// record per settings file: a later profile takes over the earlier one's previous content, so undoing
// either entry, in any order, gives the file back as it was before the program's first write.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::jogos {

struct LocalDaConfig {
  std::string caminho;
  std::string jogo;  // "FiveM" or "GTA V"
  bool operator==(const LocalDaConfig&) const = default;
};

// FiveM's %APPDATA%\CitizenFX\gta5_settings.xml, then GTA V's %USERPROFILE%\Documents\Rockstar
// Games\GTA V\settings.xml, each when its variable can be read; existence is not checked.
std::vector<LocalDaConfig> locais_da_config_grafica();

// 64-bit FNV-1a of the bytes as 16 lower-case hexadecimal digits.
std::string impressao_fnv1a(std::string_view bytes);
// The fingerprint of the settings file of the game an executable belongs to ("fivem" in the name:
// FiveM; else "gta5" or "gtav": GTA V); none for another game or an unreadable file.
std::optional<std::string> calcular_impressao_da_config_do_jogo(std::string_view executavel);

enum class PerfilGrafico : std::uint8_t { SemTeto, Equilibrado, Competitivo };
// "sem_teto", "equilibrado", "competitivo", exactly; else "perfil desconhecido: <texto>".
Resultado<PerfilGrafico> ler_perfil_grafico(std::string_view texto);
std::string_view nome_do_perfil(PerfilGrafico p);

struct LinhaDoPerfil {
  std::string_view chave;
  std::string_view valor;
  std::string_view efeito;  // what the player gives up; empty for some rows
  bool operator==(const LinhaDoPerfil&) const = default;
};

// The profile's rows in the order they are applied. TextureQuality comes last for "competitivo" when
// the video-memory condition is asked for and the memory is below 6 GiB (unknown memory counts as 0).
std::vector<LinhaDoPerfil> linhas_do_perfil_grafico(PerfilGrafico perfil, bool condicao_de_memoria,
                                                     std::optional<double> memoria_gib);

// ---- The file as text ----

// The text between `<key value="` (letter case as given) and the next double quote; none when the
// key does not occur or its value has no closing quote.
std::optional<std::string> ler_valor_xml(std::string_view texto, std::string_view chave);
// The same value replaced; none when the key has no value.
std::optional<std::string> trocar_valor_xml(std::string_view texto, std::string_view chave, std::string_view valor);
// The file's RefreshRate as read and the highest rate any monitor offers (its current rate when it
// lists none), when that rate is 60 or more and the file's whole number is below it.
std::optional<std::pair<std::string, std::uint32_t>> alvo_do_refresh_rate(std::string_view texto);

// ---- Running games ----

struct ProcessosDoFivem {
  bool fivem = false;        // a process whose name starts with "fivem"
  bool gtaprocess = false;   // one of those with "gtaprocess" in its name
};
ProcessosDoFivem processos_do_fivem();
// FiveM, gta5.exe or gta5_enhanced.exe runs: each keeps its settings in memory and writes them back
// when it closes. An unreadable process list counts as running.
bool jogo_da_config_aberto();

// ---- What a profile needs from the areas built on this one ----

struct VigiaDaMudanca {
  std::string id;        // "config_jogo_<perfil>"
  std::string nome;      // the game's label
  std::string processo;  // "fivem_" or "gta5"
  std::uint64_t aplicado_em = 0;
};

struct GanchosDoPerfilGrafico {
  // What the frame-generation area knows (its own generator, the measured matches); empty: only a
  // running Lossless Scaling counts.
  std::function<bool()> gerador_em_uso;
  // The quality gate adds the keep-or-undo watch unless one with that id exists; empty: profile
  // writes go unwatched.
  std::function<Resultado<void>(const VigiaDaMudanca&)> vigiar;
};

// The player uses a frame generator (Lossless Scaling or the program's own, now or in recent matches).
bool gerador_de_quadros_em_uso(const GanchosDoPerfilGrafico& ganchos);

// ---- Reading and writing a profile ----

inline constexpr std::string_view TEXTO_JOGO_ABERTO =
    "O jogo está aberto. Feche-o antes: ele guarda a configuração em memória e reescreve o arquivo ao sair, "
    "apagando o que for mudado agora.";
inline constexpr std::string_view TEXTO_SEM_CONFIG = "Não encontrei a configuração de nenhum jogo conhecido neste computador.";
inline constexpr std::string_view AVISO_DO_GERADOR =
    "tela cheia não foi gravada: você usa gerador de quadros (Lossless ou o do QUELMO), e em tela cheia exclusiva "
    "ele para de gerar";

// One line of the preview: key, value now as written, value the profile writes, what the player loses.
struct MudancaDoPerfil {
  std::string chave;
  std::string atual;
  std::string novo;
  std::string efeito;
  bool operator==(const MudancaDoPerfil&) const = default;
};
// What `perfil` would change in the first readable settings file, writing nothing.
Resultado<std::vector<MudancaDoPerfil>> prever_perfil_grafico(std::string_view perfil,
                                                              const GanchosDoPerfilGrafico& ganchos);

// A setting of the game's file as the player reads it: its Portuguese name, and a value with a decimal
// comma and no trailing zeros, a switch as "ligado"/"desligado", the window mode and rate by name.
std::string nome_do_ajuste_grafico(std::string_view chave);
std::string valor_grafico_para_o_jogador(std::string_view chave, std::string_view valor);
// "<name>: <before> → <after>", both values as the player reads them.
std::string mudanca_grafica_para_o_jogador(std::string_view chave, std::string_view antes, std::string_view depois);

// Writes the profile; the caller holds the change history's lock for the whole call. Answers one
// mudanca_grafica_para_o_jogador line per setting changed (RefreshRate first), with the
// frame-generator notice last.
Resultado<std::vector<std::string>> aplicar_perfil_grafico_gta(std::string_view perfil,
                                                               mudancas::HistoricoCarregado& historico,
                                                               const GanchosDoPerfilGrafico& ganchos);

}  // namespace quelmo::jogos
