/*
 * Finds the running game that keeps an undo waiting. The entry's changes are walked in order, each
 * game settings change is tested against what is running, and the label of the first match is
 * returned through the hook filled in at the end.
 */
#include "jogos/espera_do_desfazer.hpp"

#include <variant>

#include "base/textos.hpp"
#include "jogos/config_do_motor.hpp"
#include "jogos/configuracoes_gta.hpp"
#include "so/plataforma.hpp"

namespace quelmo::jogos {

std::optional<std::string> jogo_aberto_da_entrada(const mudancas::AppliedOptimization& entrada) {
  // One snapshot serves the name checks of the whole entry; the FiveM and GTA V branch calls its
  // own test.
  const auto lista = so::informacao().processos();
  const HaProcessoComNome ha_processo = [&lista](std::string_view trecho) {
    if (!lista) return true;
    const std::string procurado = base::minusculas(trecho);
    for (const auto& p : *lista)
      if (base::minusculas(p.nome).find(procurado) != std::string::npos) return true;
    return false;
  };
  for (const auto& m : entrada.changes) {
    const auto* g = std::get_if<mudancas::GameConfig>(&m);
    if (!g) continue;
    if (g->jogo == "FiveM" || g->jogo == "GTA V") {
      if (jogo_da_config_aberto()) return g->jogo;
    } else if (jogo_do_registro_aberto(g->jogo, ha_processo)) {
      return g->jogo;
    }
  }
  return std::nullopt;
}

void preencher_espera_do_desfazer(mudancas::GanchosDoDesfazer& ganchos) { ganchos.jogo_que_segura = jogo_aberto_da_entrada; }

}  // namespace quelmo::jogos
