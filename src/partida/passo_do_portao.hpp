#pragma once
// The keep-or-undo step after each recorded match: every watched change is judged by its game's
// matches before and after it, and one that made the game worse is undone at once; a governor that
// made its game worse is stopped and gives back everything it calmed.
//
// Lock order: the change-history lock (for the whole step), portao.json's, the game-mode state's
// (only to stop a governor). Events and log lines come after every lock is released.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/emissor.hpp"
#include "base/json.hpp"
#include "mudancas/historico.hpp"
#include "partida/portao.hpp"

namespace quelmo::partida {

// How the step reaches the history the shell owns, under its lock.
using ComHistorico = std::function<void(const std::function<void(mudancas::HistoricoCarregado&)>&)>;

// An undo judged due while its game ran: a change to a game's own settings file is never undone
// while the game runs (it writes the file back when it closes). It stays watched until then.
struct DesfazerAdiado {
  Decidido decisao;  // without `erro`; `quando` is set when the undo is done
};

// A match belongs to a watch when their game keys are equal.
bool partida_do_jogo(const MedicaoAutomatica& m, std::string_view processo);
// Whether a process of that game (by key) runs now; an unreadable process list counts as running.
bool jogo_rodando(std::string_view processo);

// The two halves, in this order, then the write-back; undos of game files that must wait are added
// to `adiados` (once per id). `agora` is the step's instant.
std::vector<Decidido> decidir_com_historico(mudancas::HistoricoCarregado& historico, std::uint64_t agora,
                                            std::vector<DesfazerAdiado>& adiados);

// The whole step: history lock, judging, write-back, then the INFO line, the phrase event
// ("gamemode:changed" for the governor, else "portao:frase") and "portao:decidido" per decision.
void rodar_passo_do_portao(const ComHistorico& com_historico, const EmissorDeEventos& emitir, std::uint64_t agora,
                           std::vector<DesfazerAdiado>& adiados);

// The waiting undos whose game has closed are done now, each with its phrase and events.
void concluir_desfazer_adiados(const ComHistorico& com_historico, const EmissorDeEventos& emitir, std::uint64_t agora,
                               std::vector<DesfazerAdiado>& adiados);

// The INFO line and the two events of each decision, in order.
void anunciar_decisoes(const std::vector<Decidido>& decisoes, const EmissorDeEventos& emitir);

}  // namespace quelmo::partida
