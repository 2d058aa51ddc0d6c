#include "mudancas/espera_do_jogo.hpp"

#include <algorithm>
#include <mutex>
#include <variant>

#include <fmt/core.h>

#include "mudancas/desfazer.hpp"

namespace quelmo::mudancas {

namespace {

std::mutex g_trava_da_espera;
JogoQueSeguraAEntrada g_jogo_que_segura;
std::vector<std::string> g_esperando;

JogoQueSeguraAEntrada consulta_da_espera() {
  std::lock_guard g(g_trava_da_espera);
  return g_jogo_que_segura;
}

}  // namespace

void definir_jogo_que_segura_a_entrada(JogoQueSeguraAEntrada consulta) {
  std::lock_guard g(g_trava_da_espera);
  g_jogo_que_segura = std::move(consulta);
}

bool edita_arquivo_de_jogo(const AppliedOptimization& entrada) {
  return std::any_of(entrada.changes.begin(), entrada.changes.end(),
                     [](const ChangeRecord& m) { return std::holds_alternative<GameConfig>(m); });
}

std::optional<std::string> jogo_que_segura(const AppliedOptimization& entrada) {
  if (!edita_arquivo_de_jogo(entrada)) return std::nullopt;
  const auto consulta = consulta_da_espera();
  return consulta ? consulta(entrada) : std::nullopt;
}

std::vector<std::string> desfazer_esperando_o_jogo() {
  std::lock_guard g(g_trava_da_espera);
  return g_esperando;
}

void marcar_desfazer_esperando(std::string_view id) {
  std::lock_guard g(g_trava_da_espera);
  if (std::find(g_esperando.begin(), g_esperando.end(), id) == g_esperando.end()) g_esperando.emplace_back(id);
}

void desmarcar_desfazer_esperando(std::string_view id) {
  std::lock_guard g(g_trava_da_espera);
  std::erase(g_esperando, id);
}

OptimizationResult resultado_de_desfazer_esperando(std::string id, std::string titulo, std::string_view jogo) {
  std::string mensagem = fmt::format(
      "O {} está aberto: `{}` será desfeita quando ele fechar. Ele guarda a configuração em memória e reescreve o "
      "arquivo ao sair, apagando o que for devolvido agora.",
      jogo, titulo);
  return novo_resultado_de_ajuste(std::move(id), std::move(titulo), std::move(mensagem));
}

std::vector<DesfazerConcluido> concluir_desfazer_esperando(HistoricoCarregado& historico) {
  std::vector<DesfazerConcluido> feitos;
  for (const std::string& id : desfazer_esperando_o_jogo()) {
    const auto it = std::find_if(historico.entradas.begin(), historico.entradas.end(),
                                 [&](const AppliedOptimization& e) { return e.optimization_id == id; });
    // Undone some other way meanwhile: nothing is left to wait for.
    if (it == historico.entradas.end()) {
      desmarcar_desfazer_esperando(id);
      continue;
    }
    if (jogo_que_segura(*it)) continue;
    feitos.push_back({id, desfazer_do_historico(id, historico)});
  }
  return feitos;
}

}  // namespace quelmo::mudancas
