#pragma once
// One generator session on its thread: waits for the game, shrinks its window for render scaling,
// waits for the window to hold still, runs the main loop and restarts it by its rules.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "gerador/estado_do_gerador.hpp"
#include "so/janelas.hpp"

namespace quelmo::gerador {

// How one run of the main loop ended.
struct FimDoLaco {
  enum class Tipo : std::uint8_t { Parar, Motivo, Erro };
  Tipo tipo = Tipo::Parar;
  std::string texto;
  static FimDoLaco parar() { return {}; }
  static FimDoLaco motivo(std::string t) { return {Tipo::Motivo, std::move(t)}; }
  static FimDoLaco erro(std::string t) { return {Tipo::Erro, std::move(t)}; }
  friend bool operator==(const FimDoLaco&, const FimDoLaco&) = default;
};

using LacoDoGerador = std::function<FimDoLaco(const PedidoDoGerador& pedido, const std::atomic<bool>& parar,
                                              std::uint64_t janela, std::uint8_t teto)>;

// The main loop this run's sessions run (its platform's belongings), under `trava`; an empty one: the
// program's own.
struct LacoDoPc {
  std::mutex trava;
  LacoDoGerador laco;
};
LacoDoPc& laco_do_pc();

inline constexpr std::uint32_t ID_DO_ATALHO_DO_GERADOR = 0x4F47;  // Ctrl+Alt+G
inline constexpr std::string_view MOTIVO_TROCA_DE_MODO = "o Windows trocou o modo de vídeo";
inline constexpr std::string_view ERRO_O_JOGO_FECHOU = "O jogo fechou.";
inline constexpr std::string_view ERRO_TELA_CHEIA_EXCLUSIVA =
    "O jogo saiu e voltou da tela cheia várias vezes com o Frame Boost por cima: é a tela cheia exclusiva antiga, "
    "em que nenhuma janela pode ficar por cima dele. No jogo, use Sem bordas. Para jogar esticado (por exemplo "
    "1100x1080): ponha essa resolução no Windows (Configurações → Sistema → Tela) com a escala \"Tela inteira\" no "
    "Painel de Controle NVIDIA, e o jogo em Sem bordas usa essa resolução. Para continuar em tela cheia com mais FPS, "
    "ligue a escala do driver no Boost (Driver da placa de vídeo) e escolha uma resolução menor no jogo.";

// 1 for scale only, 6 in automatic mode, else the request clamped to 2..4 (2..6 without the limit).
std::uint8_t teto_do_multiplicador(const PedidoDoGerador& pedido);

// The game's client size for a scale level: the monitor divided by the level's divisor, rounded, at least 64.
std::pair<std::int32_t, std::int32_t> cliente_da_escala(std::int32_t largura_do_monitor,
                                                        std::int32_t altura_do_monitor, NivelDeEscala nivel);

// <data folder>\escala_janela.json. Creates nothing.
std::string caminho_da_escala_janela();

struct JanelaLembrada {
  std::uint64_t janela = 0;
  so::Retangulo retangulo;  // outer, before the resize
  bool maximizada = false;
};

// Moves the window back (maximised again when it was), then deletes escala_janela.json.
void devolver_janela_do_jogo(const JanelaLembrada& lembrada);

// The session thread's body; its outcome is the status record.
void conduzir_o_gerador(const PedidoDoGerador& pedido, const std::atomic<bool>& parar);

}  // namespace quelmo::gerador
