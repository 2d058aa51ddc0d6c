#pragma once
// One change to Windows that the history must be able to undo, made the way the tweak engine makes
// its batches: journalled before Windows changes, recorded after, the journal closed once the history
// is saved. A change the history could not keep is put back, so nothing stays changed without a
// record; a kill in between leaves the journal for the next start's recovery.
// Callers hold the history lock.
#include <functional>
#include <string>

#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/registros.hpp"

namespace quelmo::manutencao {

struct MudancaAnotada {
  std::string id;    // the history key
  std::string nome;  // the entry's name
  mudancas::ChangeRecord registro;  // with the state found before the change
};

// Appended to an answer when the change was put back.
inline constexpr std::string_view NADA_FOI_ALTERADO = " Nada foi alterado.";

// When the history already holds `m.id`, `fazer` runs and nothing is journalled or recorded (that
// entry keeps the state found before the first change). Otherwise: journal, `fazer`, record.
// `fazer` may refine `m.registro` (the entry is built from it afterwards). `fazer`'s error comes back
// unchanged; a save error comes back followed by NADA_FOI_ALTERADO once
// the change went back.
Resultado<void> mudar_e_registrar(mudancas::HistoricoCarregado& historico, MudancaAnotada& m,
                                  const std::function<Resultado<void>()>& fazer);

// Whether the history holds an entry with exactly this key.
bool no_historico(const mudancas::HistoricoCarregado& historico, std::string_view id);

// The refusal of a name the change model would not undo later.
std::string texto_de_nome_sem_volta(std::string_view nome);

}  // namespace quelmo::manutencao
