#pragma once
// Frame Boost on the open game: the panel, switching generated frames on and off with the technology
// that fits the game, the base FPS lock in the NVIDIA driver, the check of a recorded cap when a game
// opens, and the choice remembered when it closes. Driver changes go into the in-memory change
// history the caller holds locked, so changes.json and the managed state never drift apart.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "frame_boost/escala.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::partida {

// What `frame_boost_medir` saw of the open game, for the panel's driver-generation note.
struct MedicaoDoFrameBoost {
  std::vector<std::string> geradores;
  double fps_exibido = 0;
  double fps_do_jogo = 0;
  std::uint64_t quadros_gerados = 0;
  std::uint32_t pid = 0;
};
void guardar_medicao_do_frame_boost(std::optional<MedicaoDoFrameBoost> medicao);
std::optional<MedicaoDoFrameBoost> ler_medicao_do_frame_boost();

// The refresh rate of the monitor that shows the process's largest window, else of the primary one.
std::optional<std::uint32_t> hz_do_monitor_do_jogo(std::uint32_t pid);
// (known, the game's own frame rate in its newest reliable match).
std::pair<bool, double> fps_nativo_do_historico(std::string_view executavel);
// The first NVIDIA FPS-limit change of the game's "limite_nvidia:" entry: (cap, the entry's timestamp).
std::optional<std::pair<std::uint32_t, std::uint64_t>> limite_gravado_no_historico(
    const std::vector<mudancas::AppliedOptimization>& entradas, std::string_view executavel);
// The same from changes.json on disk.
std::optional<std::uint32_t> teto_gravado_do_jogo(std::string_view executavel);

// Builds the panel from what it reads; never fails. `historico`: the entries to read (none: changes.json).
json::JsonOrdenado montar_painel_do_frame_boost(
    const std::optional<std::vector<mudancas::AppliedOptimization>>& historico = std::nullopt);

struct OpcoesDoFrameBoost {
  bool escala_permitida = false;
  bool smooth_motion_drs = false;
};
// Switches generated frames on for the open game. Holds `historico` (locked by the caller) only for
// the driver kinds' records.
Resultado<void> ligar_frame_boost(const OpcoesDoFrameBoost& opcoes, std::uint8_t multiplicador, bool sem_limite,
                                  std::optional<frame_boost::NivelDeEscala> escala, std::optional<std::uint32_t> alvo,
                                  mudancas::HistoricoCarregado& historico);
// The own generator stopped (waiting up to 5 s) and the base message cleared; no history needed.
void parar_geracao_do_frame_boost();
// With a game open, its Smooth Motion entry then the AFMF entry undone; the measurement slot emptied
// once both went.
Resultado<void> desfazer_geracao_pelo_driver(mudancas::HistoricoCarregado& historico);

// Caps the game's base frame rate while the own generator multiplies it; the outcome is the base message.
void travar_fps_base(mudancas::HistoricoCarregado& historico);

// The text of a refusal by an overlay-hostile anti-cheat running as a process, or none.
std::optional<std::string> recusa_do_anticheat();

// The session watcher's calls: at a game's start and at its close.
void conferir_teto_do_driver(std::string_view executavel);
void lembrar_escolha_do_frame_boost(std::string_view executavel);

}  // namespace quelmo::partida
