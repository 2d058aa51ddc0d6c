#pragma once
// Services that setup, the exit sequence and the start-up recovery call in areas that are not built
// yet. Each keeps the contract its callers rely on and does the least of it; the owning area replaces
// it with the real operation.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/recuperacao.hpp"
#include "base/resultado.hpp"

namespace quelmo::app {

// ---- Other programs' windows ----

// The running instance's window, found by its title (hidden ones too): shown, restored and brought to
// the front. Nothing happens when no window has that title.
void trazer_para_frente_a_janela(std::string_view titulo);

// ---- Frame generator ----

// Stops a running generator, waiting up to 5 s for its thread.
void parar_o_gerador();

// ---- Counter-Strike 2 integration ----

// The game's install folder (Steam appid 730), or none.
std::optional<std::string> achar_pasta_do_cs2();
// <pasta>\game\csgo\cfg\gamestate_integration_quelmo.cfg
std::string montar_caminho_do_cfg_do_cs2(std::string_view pasta);
// TOKEN_DO_CS2: the token the game's posts must carry; empty at process start.
void guardar_token_do_cs2(std::string token);
std::optional<std::string> ler_token_do_cs2();

// ---- Tweaks switched off remotely ----

// Trimmed, catalogue ids only, no repeats, at most 50, in order.
std::vector<std::string> filtrar_ajustes_desligados(const std::vector<std::string>& ids);
// AJUSTES_DESLIGADOS, under its read-write lock.
void substituir_ajustes_desligados(std::vector<std::string> ids);
std::vector<std::string> ler_ajustes_desligados();

// ---- Power plans ----

// powercfg /setactive <guid>, then the active plan read back and compared without regard to case.
Resultado<void> ativar_plano_e_conferir(std::string_view guid);

// ---- Undo operations of the start-up recovery ----
// Each leaves its marker in place when its work failed, so the next start tries again.

// The power-engine test's temporary plan. Needs the power engine's restore: nothing to do until then
// (the marker stays).
DesfechoDaEtapa desfazer_teste_interrompido(bool modo_seguro);
// The game window shrunk by the resolution scale. Needs other programs' windows: nothing to do.
DesfechoDaEtapa devolver_janela_da_escala();
// The programs a stutter-cause test calmed. Needs the stutter investigation: nothing to do.
DesfechoDaEtapa devolver_anotacao_da_travada();
// The system mouse pointer the frame generator hid, shown again through the Magnification API.
void mostrar_cursor_do_sistema();

}  // namespace quelmo::app
