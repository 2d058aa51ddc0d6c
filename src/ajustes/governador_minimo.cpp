#include "ajustes/governador_minimo.hpp"

#include <mutex>

#include "jogos/primeiro_plano.hpp"
#include "partida/governador.hpp"

namespace quelmo::ajustes {

Resultado<std::vector<std::string>> governar_jogo_aberto() {
  partida::ligar_governador();
  auto jogo = jogos::achar_jogo_rodando();
  if (!jogo) return falha("Nenhum jogo aberto agora. O modo age enquanto um jogo está rodando.");
  auto& s = partida::slot_do_governador();
  std::lock_guard g(s.trava);
  if (!s.estado) s.estado = partida::carregar_governador(partida::MODO_ACALMA, std::nullopt, 0);
  s.estado->jogo = jogo->nome;
  s.estado->pid_do_jogo = jogo->pid;
  return std::vector<std::string>{"Modo jogo ligado para " + jogo->nome + "."};
}

}  // namespace quelmo::ajustes
