#pragma once
// The game-session watcher: every pass carries out what waits for a closed game, asks the probe
// whether the game changed, and follows each match from its start to its end ("jogo:sessao",
// "partida:terminou"); when a game closes while the console sat only in the tray, the program exits.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/emissor.hpp"
#include "base/json.hpp"
#include "hardware/jogo_aberto.hpp"
#include "jogos/configuracoes_gta.hpp"
#include "mudancas/historico.hpp"
#include "so/relogio.hpp"
#include "turbo/turbo_no_jogo.hpp"

namespace quelmo::partida {

struct PartidaEmCurso {
  std::string jogo;
  std::string executavel;
  std::optional<std::string> caminho;
  so::Duracao inicio{0};  // monotonic
  bool pelo_jogar = false;
};

// What the watcher reaches of the shell.
struct ServicosDaVigia {
  EmissorDeEventos emitir;
  std::function<bool()> modo_seguro;
  // The change history under its lock (for the pending graphics profile).
  std::function<void(const std::function<void(mudancas::HistoricoCarregado&)>&)> com_historico;
  // What the pending graphics profile's write needs from the areas above the games.
  jogos::GanchosDoPerfilGrafico perfil_grafico;
  // The probe; the default is hardware::sondar_jogo_aberto.
  std::function<hardware::ResultadoDaSondagem(std::optional<hardware::ProcessoDoJogo>)> sondar;
  // The console window hidden to the tray because it was closed during the game.
  std::function<bool()> so_na_bandeja;
  // The exit with code 0 (the shell's whole exit sequence).
  std::function<void()> sair;
  // Work other areas want done on every pass, before the probe, outside safe mode.
  std::vector<std::function<void()>> trabalhos;
  // Work that runs beside later passes (the network priority, the play task).
  std::function<void(std::string nome, std::function<void()> corpo)> lancar;
  // What the play task reaches through the Turbo: the run's.
  turbo::AmbienteDoTurbo turbo;
};

// "partida:terminou": {jogo, executavel, caminho, segundos, pelo_jogar}.
json::JsonOrdenado carga_da_partida_terminada(const PartidaEmCurso& p, so::Duracao agora);

// The pending graphics profile for GTA V / FiveM: tried only while none of those games runs; a
// request refused because the game is open stays for a later pass. The outcome text, when tried.
std::optional<std::string> aplicar_pedido_de_perfil_pendente(const ServicosDaVigia& s);

// One pass (without the 4 s pause). A pass while another still runs does nothing.
void rodada_da_vigia(const ServicosDaVigia& s);

// The game and match the watcher follows.
std::optional<hardware::ProcessoDoJogo> jogo_vigiado();
std::optional<PartidaEmCurso> partida_em_curso();

}  // namespace quelmo::partida
