#pragma once
// What the page offers for a batch that a kill left half done: its description, finishing it, and
// setting its journal aside. None of them takes a batch still running in this process for an
// interrupted one.
#include <cstdint>
#include <optional>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/pendencia.hpp"

namespace quelmo::ajustes {

// "O QUELMO foi interrompido enquanto aplicava|desfazia `<nome>`. <n> mudança(s) podem ter ficado
// pela metade, e os valores anteriores estão guardados."
std::string explicar_pendencia(const mudancas::Pendencia& p);

// Nothing when no batch is interrupted (no journal, or the journal of the batch running here);
// else {"pendencia", "explicacao"}; or the journal's reading error.
Resultado<std::optional<json::JsonOrdenado>> recuperacao_pendente();

// Puts every change of the journal back, drops its history entry and deletes the journal; answers
// how many changes the journal held. Callers hold the history lock.
Resultado<std::uint64_t> concluir_recuperacao(mudancas::HistoricoCarregado& historico);

// Moves the journal aside (operacao-pendente.json.descartado-<stamp>), leaving the machine and the
// history as they are: the previous values it holds stay on disk. Without `confirmado`, a journal on
// disk answers the "CONFIRMAR:" consent text and nothing moves. Callers hold the history lock.
Resultado<void> descartar_pendencia(bool confirmado);

}  // namespace quelmo::ajustes
