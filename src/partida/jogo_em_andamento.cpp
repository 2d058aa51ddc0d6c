/*
 * Keeps one open-game record for the whole process; both functions take the same mutex, so no
 * reader sees it half written.
 */
#include "partida/jogo_em_andamento.hpp"

#include <mutex>

namespace quelmo::partida {
namespace {
std::mutex trava;
std::optional<JogoAberto> jogo_atual;
}  // namespace

std::optional<JogoAberto> ler_jogo_em_andamento() {
  std::lock_guard g(trava);
  return jogo_atual;
}

void guardar_jogo_em_andamento(std::optional<JogoAberto> jogo) {
  std::lock_guard g(trava);
  jogo_atual = std::move(jogo);
}

}  // namespace quelmo::partida
