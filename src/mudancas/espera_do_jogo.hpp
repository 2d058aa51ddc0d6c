#pragma once
// A game keeps its settings in memory and writes them back when it closes: an entry that edited a
// game's own file is never undone while that game runs. Its undo is answered as waiting, the entry
// stays on record, and the session watcher finishes it once the game is gone. The waiting list is
// kept in desfazer-esperando.json, so a restart still finishes what an earlier run left waiting.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::mudancas {

// The entry holds a change to a game's own settings file.
bool edita_arquivo_de_jogo(const AppliedOptimization& entrada);
// The running game that makes the entry's undo wait, as `ganchos.jogo_que_segura` tells; none when it
// may go on now.
std::optional<std::string> jogo_que_segura(const AppliedOptimization& entrada, const GanchosDoDesfazer& ganchos);

inline constexpr std::string_view ARQUIVO_DA_ESPERA = "desfazer-esperando.json";
std::string caminho_da_espera();  // <data folder>\desfazer-esperando.json

// The ids whose last undo was held by their running game, in the order they were asked. An unreadable
// file is set aside once (WARN line) and reads as empty; one that cannot be set aside is never
// written over, so marking fails with the reason.
std::vector<std::string> desfazer_esperando_o_jogo();
Resultado<void> marcar_desfazer_esperando(std::string_view id);
void desmarcar_desfazer_esperando(std::string_view id);

// The answer of an undo that waits: not done (success false), the entry kept, the reason said.
OptimizationResult resultado_de_desfazer_esperando(std::string id, std::string titulo, std::string_view jogo);

// The waiting undos whose game has closed are done now; the caller holds the history lock. One
// outcome per undo tried; ids whose game still runs stay waiting.
struct DesfazerConcluido {
  std::string id;
  Resultado<OptimizationResult> resultado;
};
std::vector<DesfazerConcluido> concluir_desfazer_esperando(HistoricoCarregado& historico);

}  // namespace quelmo::mudancas
