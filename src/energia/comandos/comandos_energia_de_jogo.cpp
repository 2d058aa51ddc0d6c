/*
 * Turns game power and the Wi-Fi scan hold on when a game session appears and off when it ends,
 * and answers the page's game power commands. A registered task passes the current game to the
 * tracker, which reduces repeated readings to events: a new game, or no game. Each event runs
 * reagir_ao_jogo as a blocking job, and the lines it returns go to the log and make the page
 * refresh. The tracker's state lives as long as the task's callbacks.
 */
#include <chrono>
#include <memory>

#include "comandos/execucao.hpp"
#include "base/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/emissor.hpp"
#include "comandos/tarefas.hpp"
#include "energia/comandos/energia_de_jogo_no_app.hpp"
#include "energia/comandos/registro.hpp"
#include "energia/energia_de_jogo.hpp"
#include "energia/pasta_de_energia.hpp"
#include "energia/powercfg.hpp"
#include "mudancas/desfazer.hpp"
#include "partida/vigia_de_sessoes.hpp"
#include "rede/varredura_do_wifi.hpp"
#include "so/log.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

constexpr so::Duracao LIMITE_DA_ENERGIA_DE_JOGO = std::chrono::minutes(5);

// Handles only the failure of the job itself. What `f` returned comes back inside the result, so a
// caller whose `f` can fail, such as energia_de_jogo_definir, has a second check to make.
template <class F>
auto no_bloqueante(std::string nome, std::string_view verbo, F&& f) -> Resultado<std::invoke_result_t<F&>> {
  auto r = rodar_bloqueante(std::move(nome), LIMITE_DA_ENERGIA_DE_JOGO, std::forward<F>(f));
  if (!r) return falha("Falha ao " + std::string(verbo) + ": " + r.error());
  return r;
}

Resultado<JsonOrdenado> energia_de_jogo(ContextoDoComando&) {
  auto r = no_bloqueante("energia_de_jogo", "ler a energia de jogo", [] { return energia::estado_da_energia_de_jogo(); });
  if (!r) return std::unexpected(std::move(r.error()));
  return json::escrever(*r);
}

Resultado<JsonOrdenado> energia_de_jogo_definir(ContextoDoComando& c) {
  auto ligado = c.argumentos.ler<bool>("ligado");
  if (!ligado) return std::unexpected(std::move(ligado.error()));
  // `consultas` is a copy made when the job is created, so the job does not refer back to the
  // command context.
  auto r = no_bloqueante("energia_de_jogo_definir", "mudar a energia de jogo",
                         [l = *ligado, consultas = c.execucao.de<energia::ConsultasDaEnergiaDeJogo>()] {
                           return energia::definir_energia_de_jogo(l, consultas);
                         });
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::unexpected(std::move(r->error()));
  return json::escrever(**r);
}

// Saves the choice directly, without a blocking job, and answers with the same flag it was given.
Resultado<JsonOrdenado> energia_modo_dinamico(ContextoDoComando& c) {
  auto ligado = c.argumentos.ler<bool>("ligado");
  if (!ligado) return std::unexpected(std::move(ligado.error()));
  if (auto r = energia::gravar_modo_dinamico(*ligado); !r) return std::unexpected(std::move(r.error()));
  return JsonOrdenado(*ligado);
}

constexpr so::Duracao LIMITE_DO_EVENTO = std::chrono::minutes(5);

}  // namespace

// Returns the game power line first and the Wi-Fi line second; either is empty when there is
// nothing to tell.
std::pair<std::optional<std::string>, std::optional<std::string>> reagir_ao_jogo(const std::optional<std::string>& jogo) {
  std::pair<std::optional<std::string>, std::optional<std::string>> linhas;
  const auto estado = energia::ler_energia_de_jogo();
  if (!jogo) {
    // Asks whether game power is applied, not whether it is switched on, so turning the switch off
    // during a game does not stop the old setting from coming back.
    if (estado.aplicado) {
      auto r = energia::devolver_energia_de_jogo();
      if (!r) linhas.first = "Energia de jogo: não consegui devolver (" + r.error() + "). Tento de novo.";
      else if (*r) linhas.first = "Energia de jogo: o processador voltou ao ajuste de antes.";
    }
  } else if (!estado.aplicado && estado.ligado) {
    // Skipped when already applied, so moving straight from one game to another does not apply it
    // twice. An empty inner value means there is nothing to announce.
    auto r = energia::aplicar_energia_de_jogo(*jogo);
    if (!r) linhas.first = "Energia de jogo: " + r.error();
    else if (*r) linhas.first = "Energia de jogo ligada para " + *jogo + ". " + **r;
  }
  const bool segura = rede::varredura_do_wifi_segura();
  // With a game and the choice on, the scan is held unless it already is. In the remaining cases,
  // no game or the choice off, a hold in force is released; a choice turned off during a game
  // therefore takes effect here at the next event.
  if (jogo && rede::ler_escolha_do_wifi()) {
    if (!segura) {
      auto r = rede::segurar_varredura_do_wifi(*jogo);
      if (!r) linhas.second = "Wi-Fi sem varredura: " + r.error();
      else if (*r) linhas.second = "Wi-Fi sem varredura durante " + *jogo + ": " + **r;
    }
  } else if (segura) {
    auto r = rede::devolver_varredura_do_wifi();
    linhas.second = r ? std::string("Wi-Fi sem varredura: a busca de redes voltou ao normal.")
                      : "Wi-Fi sem varredura: " + r.error();
  }
  return linhas;
}

// Gives back game power still applied from before this run. The flag is set first, so this is
// tried once at most; with a game already in session nothing is given back, as the setting is
// still wanted.
void AcompanhamentoDaEnergiaDeJogo::abrir(const std::optional<std::string>& jogo_agora) {
  if (abertura_feita_) return;
  abertura_feita_ = true;
  if (jogo_agora) return;
  auto r = rodar_bloqueante("devolver_energia_de_jogo_na_abertura", LIMITE_DO_EVENTO,
                            [] { return energia::devolver_energia_de_jogo(); });
  if (r && !*r)
    base::anotar_no_log(base::NivelDoLog::Warn, "energia de jogo na abertura: " + base::escapar_controles(r->error()));
}

// One empty reading does not end a session; two in a row do. The readings X, X, none, X, none,
// none raise an event for X at the first and the end event at the sixth. A change from X to Y
// raises only the event for Y.
std::vector<std::string> AcompanhamentoDaEnergiaDeJogo::verificar(const std::optional<std::string>& jogo_agora) {
  std::vector<std::string> linhas;
  abrir(jogo_agora);
  // The outer optional says whether something happened, the inner one which game, empty meaning
  // that the game ended.
  std::optional<std::optional<std::string>> evento;
  if (jogo_agora) {
    ausencias_ = 0;
    if (jogo_agora != ultimo_jogo_) {
      ultimo_jogo_ = jogo_agora;
      evento = jogo_agora;
    }
  } else if (++ausencias_ >= 2 && ultimo_jogo_) {
    // Forgetting the game keeps later empty readings silent and lets the same game raise a new
    // event when it returns.
    ultimo_jogo_.reset();
    // The inner optional is spelled out because assigning std::nullopt would empty the outer one
    // and lose the event.
    evento = std::optional<std::string>();
  }
  if (!evento) return linhas;
  auto r = rodar_bloqueante("acompanhar_energia_de_jogo", LIMITE_DO_EVENTO, [e = *evento] { return reagir_ao_jogo(e); });
  if (!r) return linhas;
  if (r->first) linhas.push_back(std::move(*r->first));
  if (r->second) linhas.push_back(std::move(*r->second));
  return linhas;
}

// Both callbacks share one tracker, so the opening step happens once, whichever of them runs
// first.
void registrar_energia_de_jogo(Execucao& execucao) {
  auto acompanhamento = std::make_shared<AcompanhamentoDaEnergiaDeJogo>();
  auto jogo_em_sessao = []() -> std::optional<std::string> {
    if (auto p = partida::partida_em_curso()) return p->jogo;
    return std::nullopt;
  };
  (void)execucao.registrar_tarefa(
      "acompanhar_energia_de_jogo",
      [acompanhamento, jogo_em_sessao](Execucao&, const std::shared_ptr<casca::Aplicacao>&) {
        const auto linhas = acompanhamento->verificar(jogo_em_sessao());
        for (const auto& l : linhas) base::anotar_no_log(base::NivelDoLog::Info, base::escapar_controles(l));
        // The power screen reads game power again: the hook acts seconds after the page saw the game.
        if (!linhas.empty()) (void)emitir_evento("energia:de_jogo", nlohmann::json(nullptr));
      },
      [acompanhamento, jogo_em_sessao](Execucao&, const std::shared_ptr<casca::Aplicacao>&) {
        acompanhamento->abrir(jogo_em_sessao());
      });
  // The command that sets game power thus learns of the running game from the same source as the
  // task.
  execucao.de<energia::ConsultasDaEnergiaDeJogo>().jogo_em_sessao = jogo_em_sessao;
}

// The hook returns game power on the product plan before that plan is undone. Unlike the restores,
// it passes a failed plan lookup on as an error; an absent plan is success.
void preencher_energia_de_jogo_do_desfazer(mudancas::GanchosDoDesfazer& ganchos) {
  ganchos.antes_do_plano_quelmo = []() -> Resultado<void> {
    auto quelmo = energia::achar_plano_quelmo();
    if (!quelmo) return std::unexpected(quelmo.error());
    if (!*quelmo) return {};
    return energia::devolver_energia_de_jogo_no_plano(**quelmo);
  };
}

void registrar_comandos_de_energia_de_jogo(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, energia_de_jogo, energia_de_jogo_definir, energia_modo_dinamico);
}

}  // namespace quelmo::app
