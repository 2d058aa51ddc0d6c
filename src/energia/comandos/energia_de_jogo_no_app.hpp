#pragma once
// Game power's start/stop hook: it follows the session watcher's record, applies game power when a
// game starts and gives it back when it ends, and holds the Wi-Fi scan meanwhile. Safe mode does not
// stop it: a value left raised would otherwise stay for good.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mudancas/ganchos_do_desfazer.hpp"

namespace quelmo::app {

class Execucao;

// One event: a game started (its name) or ended (nothing). The game-power line, then the Wi-Fi one.
std::pair<std::optional<std::string>, std::optional<std::string>> reagir_ao_jogo(const std::optional<std::string>& jogo);

// The hook's memory between checks. A game ends only at the second check in a row without it.
class AcompanhamentoDaEnergiaDeJogo {
 public:
  // The start-up step: what an earlier run left in force goes back when no game is in session.
  // Once; a check before it runs it first.
  void abrir(const std::optional<std::string>& jogo_agora);
  // One check with the game in session now; the lines to log, in order.
  std::vector<std::string> verificar(const std::optional<std::string>& jogo_agora);

 private:
  bool abertura_feita_ = false;
  std::optional<std::string> ultimo_jogo_;
  std::uint32_t ausencias_ = 0;
};

// The hook's body in the roster and the session query game power reads. Once, at start.
void registrar_energia_de_jogo(Execucao& execucao);

// An undo with these hooks gives game power in force on the product plan back before it undoes that
// plan's entry.
void preencher_energia_de_jogo_do_desfazer(mudancas::GanchosDoDesfazer& ganchos);

}  // namespace quelmo::app
