/*
 * Reports the state of game mode and switches it off. Two places are involved: the governor slot,
 * guarded by its own lock, which holds the calmed programs, and the change history passed in by
 * the caller, which holds the power plan. Switching off empties the slot and gives the programs
 * back first, releases that lock, and only then works on the plan. The answer for the user is put
 * together at the end from what came back in each half.
 */
#include "partida/modo_jogo.hpp"

#include <variant>

#include <nlohmann/json.hpp>

#include "acesso/programas.hpp"
#include "base/json_opcional.hpp"
#include "jogos/primeiro_plano.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/restaurar_tudo_partes.hpp"
#include "partida/governador.hpp"
#include "so/log.hpp"

namespace quelmo::partida {
namespace {

// The space goes before a sentence only once r has text, so "A." and "B." give "A. B." and an
// empty list gives an empty string.
std::string juntar(const std::vector<std::string>& frases) {
  std::string r;
  for (const auto& f : frases) r += (r.empty() ? "" : " ") + f;
  return r;
}

// The plan failed to come back: the entry goes back into the history, so the next switch-off (or
// undo-everything) tries it again instead of forgetting a plan that is still changed.
std::string com_a_entrada_de_volta(mudancas::HistoricoCarregado& h, mudancas::AppliedOptimization entrada,
                                   std::string erro) {
  if (auto r = mudancas::registrar_no_historico(h, std::move(entrada)); !r) {
    base::anotar_no_log(base::NivelDoLog::Warn, "modo jogo: não consegui anotar de volta o plano de energia: " + r.error());
    return erro + " (e não consegui anotar o plano de volta no histórico: " + r.error() + ")";
  }
  return erro;
}

}  // namespace

bool modo_jogo_ligado(const std::vector<mudancas::AppliedOptimization>& historico) {
  return jogos::verificar_modo_jogo_ligado(historico, governador_tem_estado);
}

GameModeStatus estado_do_modo_jogo(const std::vector<mudancas::AppliedOptimization>& historico) {
  GameModeStatus s;
  if (auto j = jogos::achar_jogo_rodando()) {
    s.game_running = true;
    s.game = j->nome;
  }
  s.active = modo_jogo_ligado(historico);
  auto& slot = slot_do_governador();
  std::lock_guard g(slot.trava);
  // With nothing in the slot the list stays empty even if active is true, since the recorded power
  // plan alone keeps game mode on.
  if (slot.estado)
    for (const auto& a : slot.estado->acalmados) s.applied.push_back(a.nome);
  return s;
}

json::JsonOrdenado status_do_modo_jogo_para_json(const GameModeStatus& s) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["game_running"] = s.game_running;
  j["game"] = json::ou_nulo(s.game);
  j["active"] = s.active;
  j["applied"] = s.applied;
  return j;
}

Resultado<std::string> desligar_modo_jogo(mudancas::HistoricoCarregado& historico) {
  DevolucaoDosAcalmados d;
  {
    auto& s = slot_do_governador();
    std::lock_guard g(s.trava);
    // A moved-from optional still holds a value, so the reset is what makes the slot read as empty
    // afterwards.
    std::optional<EstadoDoGovernador> estado = std::move(s.estado);
    s.estado.reset();
    // Nothing in memory: what an earlier run left in the file is given back too.
    if (!estado) estado = carregar_governador(MODO_PARADO, std::nullopt, 0);
    d = devolver_tudo_do_governador(*estado);
  }
  const std::string chave(mudancas::CHAVE_DO_MODO_JOGO);
  // Runs before the entry is taken out below, so returning here does not forget the plan. The
  // programs have already been given back by then.
  if (auto r = mudancas::revisar_plano_antes_de_desfazer(chave, historico); !r)
    return std::unexpected(std::move(r.error()));
  auto entrada = mudancas::tirar_do_historico(historico, chave);
  if (!entrada) return std::unexpected(std::move(entrada.error()));
  bool plano_de_volta = false;
  if (*entrada) {
    for (const auto& m : (*entrada)->changes) {
      const auto* p = std::get_if<mudancas::PowerPlan>(&m);
      if (!p) continue;
      // The entry is moved while p and the loop still point into it; this works only because the
      // function returns in the same statement.
      if (auto r = acesso::rodar_comando("powercfg", {"/setactive", p->previous_guid}, 60); !r)
        return std::unexpected(com_a_entrada_de_volta(historico, std::move(**entrada), std::move(r.error())));
      plano_de_volta = true;
    }
  }
  std::vector<std::string> frases;
  if (d.devolvidos > 0) frases.push_back(std::to_string(d.devolvidos) + " programa(s) voltaram ao normal.");
  if (plano_de_volta) frases.push_back("O plano de energia voltou ao de antes.");
  // Checked after the plan, so a program that stays calmed does not stop the plan from coming
  // back. The outcome is then an error, although its text still lists what did return, such as "2
  // programa(s) voltaram ao normal."
  if (!d.nao_devolvidos.empty() || d.erro_ao_gravar) {
    frases.push_back(descrever_acalmados_nao_devolvidos(d));
    return falha("Modo jogo desligado só em parte. " + juntar(frases));
  }
  if (frases.empty()) return std::string("Modo jogo desligado.");
  return "Modo jogo desligado. " + juntar(frases);
}

}  // namespace quelmo::partida
