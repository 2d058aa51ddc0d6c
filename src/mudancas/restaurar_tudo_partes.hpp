#pragma once
// What undo-everything calls in the other areas: the automatic features, the power engine's backup,
// the per-game core rules, the product plan's lookup and the undo of one history entry. Each one is
// a member of `VizinhosDoRestaurarTudo`, so the shell can hand in its own (preferences live there)
// and tests can stand in for any of them; `vizinhos_padrao()` fills every member.
//
// The areas that own most of these features are not built yet: until they are, their functions
// below are "nothing to do" hooks (nothing is in force, switching off succeeds without a change), each
// one named as its owner names it, for the owner to replace.
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::mudancas {

// Set when Turbo switched game mode on by itself; whoever switches game mode off takes it first.
inline std::atomic<bool> modo_jogo_pelo_turbo{false};

// The history key game mode records its power plan under.
inline constexpr std::string_view CHAVE_DO_MODO_JOGO = "gamemode:energia";

enum class BackupDeEnergia : std::uint8_t { Ausente, Presente, Ilegivel };

struct EstadoDoBackupDeEnergia {
  BackupDeEnergia tipo = BackupDeEnergia::Ausente;
  std::string erro;  // Ilegivel: the reader's text
};

// What the power engine's restore of its earlier plan reports.
struct RelatorioDoPlanoAnterior {
  std::vector<std::string> ajustes_que_nao_voltaram;
};

struct VizinhosDoRestaurarTudo {
  // Refusal checks (journal on disk or unreadable, a proof or a stutter test running).
  std::function<std::optional<std::string>()> checar_pendencias;

  // Automatic game mode: the preference, and switching it off (load, set false, save).
  std::function<bool()> modo_jogo_automatico_ligado;
  std::function<Resultado<void>()> desligar_modo_jogo_automatico;
  // Game mode: on (process state, or an entry under "gamemode:energia"), and its switch-off.
  std::function<bool(const std::vector<AppliedOptimization>&)> modo_jogo_ligado;
  std::function<Resultado<std::string>(HistoricoCarregado&)> desligar_modo_jogo;
  // The stutter-cause test's note: pending, and given back (nothing to do, or its text).
  std::function<bool()> tem_teste_da_travada_pendente;
  std::function<Resultado<std::optional<std::string>>()> devolver_anotacao_da_travada;
  // The power engine's dynamic mode.
  std::function<bool()> ler_modo_dinamico;
  std::function<Resultado<void>(bool)> gravar_modo_dinamico;
  // FiveM's field of view: one saved (so in force), and giving it back (nothing to do, or its text).
  std::function<bool()> fov_do_fivem_guardado;
  std::function<Resultado<std::optional<std::string>>()> devolver_fov_do_fivem;
  // The displays' colours: changed by the program (or their record of before unreadable), and given back.
  std::function<bool()> cores_mudadas;
  std::function<Resultado<void>()> devolver_cores;
  // Game power.
  std::function<bool()> energia_de_jogo_ligada;
  std::function<Resultado<void>(bool)> definir_energia_de_jogo;
  // The background bandwidth limiter: switched on, or something applied now.
  std::function<bool()> banda_de_fundo_em_uso;
  std::function<Resultado<void>(bool)> definir_banda_de_fundo;
  // The Wi-Fi scan hold.
  std::function<bool()> ler_escolha_do_wifi;
  std::function<Resultado<void>(bool)> gravar_escolha_do_wifi;

  // The power engine's backup of the plan it replaced, and putting that plan back.
  std::function<EstadoDoBackupDeEnergia()> existe_backup_de_energia;
  std::function<Resultado<RelatorioDoPlanoAnterior>(bool recriar_plano_quelmo)> restaurar_plano_anterior;
  std::function<Resultado<void>()> restaurar_padrao_do_windows;

  // The executable names of the per-game core rules (cpuset.json), and forgetting one.
  std::function<std::vector<std::string>()> ler_resultados_cpuset;
  std::function<Resultado<void>(std::string_view)> esquecer_regra_de_nucleos;

  // Undo of one history entry by its key.
  std::function<Resultado<OptimizationResult>(HistoricoCarregado&, std::string_view)> desfazer_do_historico;
  // The product power plan's GUID, if it still exists.
  std::function<Resultado<std::optional<std::string>>()> achar_plano_quelmo;
};

// Every member filled: the real checks and undo of this area, the product plan's lookup through
// powercfg, game mode as its history entry alone, and the hooks below for the rest (the network aids'
// switches among them: the shell hands in the real ones, and game mode's own status and switch-off
// from the match pipeline, so both entries of undo-everything give back what game mode calmed).
VizinhosDoRestaurarTudo vizinhos_padrao();

// ---- Hooks of features not built yet: nothing is in force, switching off changes nothing ----

namespace ganchos {
bool modo_jogo_automatico_ligado();              // preferences: auto_game_mode (the shell's)
Resultado<void> desligar_modo_jogo_automatico();  // preferences: auto_game_mode false
bool tem_teste_da_travada_pendente();             // stutter investigation
Resultado<std::optional<std::string>> devolver_anotacao_da_travada();
bool ler_modo_dinamico();  // power engine
Resultado<void> gravar_modo_dinamico(bool ligado);
bool fov_do_fivem_guardado();  // game settings
Resultado<std::optional<std::string>> devolver_fov_do_fivem();
bool cores_mudadas();  // display colours
Resultado<void> devolver_cores();
bool energia_de_jogo_ligada();                                  // power commands: game power
Resultado<void> definir_energia_de_jogo(bool ligado);
EstadoDoBackupDeEnergia existe_backup_de_energia();  // power engine
Resultado<RelatorioDoPlanoAnterior> restaurar_plano_anterior(bool recriar_plano_quelmo);
Resultado<void> restaurar_padrao_do_windows();
std::vector<std::string> ler_resultados_cpuset();  // Turbo and core sets
Resultado<void> esquecer_regra_de_nucleos(std::string_view executavel);
bool banda_de_fundo_em_uso();  // network aids
Resultado<void> definir_banda_de_fundo(bool ligado);
bool ler_escolha_do_wifi();
Resultado<void> gravar_escolha_do_wifi(bool ligado);
}  // namespace ganchos

// `powercfg /list`: the GUID of the plan named QUELMO (letter case ignored), if any.
Resultado<std::optional<std::string>> achar_plano_quelmo();

}  // namespace quelmo::mudancas
