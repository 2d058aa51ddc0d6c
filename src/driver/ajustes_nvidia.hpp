#pragma once
// The NVIDIA driver settings the page offers: the panel, the global options, a game's FPS limit and
// Smooth Motion. Every write is one history entry; a write the history cannot keep is put back.
// Writers take the in-memory history under its lock (the caller holds it).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::driver {

inline constexpr std::uint32_t FPS_MAXIMO_NVIDIA = 1023;

// What the panel takes from the history, copied under its lock.
struct LimiteNoHistorico {
  std::string executavel;
  std::uint32_t fps = 0;
  std::string historico;
  bool operator==(const LimiteNoHistorico&) const = default;
};
struct CopiaParaOPainel {
  std::vector<std::string> ids;
  std::vector<LimiteNoHistorico> limites;
};
CopiaParaOPainel copiar_para_o_painel(const mudancas::HistoricoCarregado& historico);

// Where a setting the driver takes only per game is changed: the console writes only the FPS cap there.
inline constexpr std::string_view ONDE_NO_PERFIL_DO_JOGO =
    "No perfil do jogo, o QUELMO grava só o limite de FPS (Turbo › Driver da placa de vídeo, em \"Limitar o FPS do "
    "jogo aberto pelo driver\"); o resto se muda no Painel de Controle da NVIDIA, em Gerenciar as configurações 3D › "
    "Configurações de programa.";

// {"estado", "nota", "ajustes", "limites", "por_jogo", "onde_por_jogo"}: the driver is only probed for its
// cards, never read. Each limit carries its game's title beside the executable the driver's profile is
// for. `por_jogo` names the settings the driver now takes only per game that the program did not apply
// globally before.
json::JsonOrdenado painel_do_driver_nvidia(const CopiaParaOPainel& copia);

std::string id_do_limite_nvidia(std::string_view executavel);
std::string id_do_smooth_motion_nvidia(std::string_view executavel);

Resultado<mudancas::OptimizationResult> aplicar_ajuste_nvidia(mudancas::HistoricoCarregado& historico,
                                                             std::string_view opcao);
// `fps` wide enough for the page's wrong numbers; the range is checked here.
Resultado<mudancas::OptimizationResult> aplicar_limite_de_fps_nvidia(std::string_view executavel, std::int64_t fps,
                                                                    std::optional<std::string> caminho,
                                                                    mudancas::HistoricoCarregado& historico);
Resultado<mudancas::OptimizationResult> ligar_smooth_motion_nvidia(std::string_view executavel,
                                                                  mudancas::HistoricoCarregado& historico);
// The running game's limit (0: none found); none when it cannot be read.
std::optional<std::uint32_t> ler_limite_de_fps_nvidia(std::string_view executavel);

}  // namespace quelmo::driver
