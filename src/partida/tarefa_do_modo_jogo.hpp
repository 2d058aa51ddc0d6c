#pragma once
// Game mode without the player: every pass (6 s apart) samples memory, gives back programs an older
// build left suspended, and switches game mode on when a game appears (with `auto_game_mode`, or
// for a game mode Turbo switched on), runs a governor round while it runs and switches game mode off
// when none runs. Once per start, what a crash left calmed is given back.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/emissor.hpp"
#include "base/resultado.hpp"
#include "partida/governador.hpp"
#include "partida/governador_no_jogo.hpp"
#include "partida/passo_do_portao.hpp"

namespace quelmo::partida {

struct ServicosDoModoJogo {
  ComHistorico com_historico;
  EmissorDeEventos emitir;
  std::function<bool()> auto_game_mode;
  std::function<bool()> modo_seguro;
  ConsultasDoGovernador governador;
  // Step 2: the programs an older build left suspended, given back when no game runs and the record
  // is old enough; the names resumed.
  std::function<std::vector<std::string>(bool jogo_rodando)> devolver_suspensos_antigos;
  // At game mode off: the names of the suspended programs resumed (none on failure).
  std::function<std::vector<std::string>()> devolver_suspensos;
};

// The game-mode step alone; the step text, none when nothing happened.
std::optional<std::string> passo_do_modo_jogo(const ServicosDoModoJogo& s);

// One whole pass: memory sample, suspended programs, game-mode step (each text logged and emitted).
void rodada_do_modo_jogo(const ServicosDoModoJogo& s);

struct DevolucaoNaAbertura {
  std::uint32_t devolvidos = 0;
  std::vector<Acalmado> recusados;
};
// The blocking job: gives back what governador.json owes, unless game mode is already on in this
// run; the file keeps only what Windows refused. A failure text when the note cannot be read.
Resultado<DevolucaoNaAbertura> devolver_acalmados_na_abertura();
// Its log lines; `caiu` is the blocking pool's failure, when the job did not end normally.
void relatar_devolucao_na_abertura(const Resultado<Resultado<DevolucaoNaAbertura>>& r);

}  // namespace quelmo::partida
