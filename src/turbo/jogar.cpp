/*
 * Prepares a match when a game starts, and measures a recipe for a game that has none.
 * tarefa_de_jogar tries a stored recipe, then a remembered Frame Boost choice, and otherwise
 * launches medir_receita_na_partida in the background; it ends by reporting what happened in one
 * event. The measurement stores its recipe under the key that tarefa_de_jogar looks up, so a later
 * match of the same game takes the first path. Both reach the system through AmbienteDoTurbo.
 */
#include "turbo/jogar.hpp"

#include <cmath>

#include <fmt/format.h>

#include "base/textos.hpp"
#include "frame_boost/escolhas.hpp"
#include "mudancas/pendencia.hpp"
#include "so/log.hpp"
#include "turbo/receita.hpp"
#include "turbo/turbo_no_jogo.hpp"

namespace quelmo::turbo {
namespace {

using json::JsonOrdenado;

// Game names and error texts come from outside, so control characters are escaped to keep a line
// break from splitting a log entry.
void anotar(base::NivelDoLog n, const std::string& t) { base::anotar_no_log(n, base::escapar_controles(t)); }

}  // namespace

void tarefa_de_jogar(const AmbienteDoTurbo& a, const EmissorDeEventos& emitir, std::string_view jogo,
                     std::string_view executavel, bool modo_seguro) {
  const std::string nome = chave_do_turbo(executavel);
  JsonOrdenado passos = JsonOrdenado::array();
  bool sem_receita = false;
  JsonOrdenado recusa = nullptr;
  // A stored recipe settles the path: if safe mode or an error stops it, there is no fallback to
  // Frame Boost and no new measurement, just the reason in recusa.
  if (ler_perfil_turbo_do_jogo(nome)) {
    if (modo_seguro) {
      recusa = std::string(TEXTO_MODO_SEGURO_NO_JOGAR);
    } else if (a.desfazer_da_abertura(); auto painel = turbo_ligar(a, true)) {
      // The remembered recipe: a proven one is neither measured again nor proved again each match.
      passos = (*painel)["passos"];
      anotar(base::NivelDoLog::Info,
             fmt::format("jogar: receita do Turbo ligada em {} ({} passos)", jogo, passos.size()));
    } else {
      recusa = painel.error();
      anotar(base::NivelDoLog::Warn, fmt::format("jogar: o Turbo não ligou em {}: {}", jogo, painel.error()));
    }
  } else {
    bool ligado = false;
    // In safe mode a remembered choice is passed over and the code goes on to the measurement,
    // which applies nothing to the machine.
    if (const auto escolha = frame_boost::ler_escolhas_do_frame_boost(nome); escolha && !modo_seguro) {
      auto f = a.ligar_frame_boost(escolha->multiplicador, escolha->escala, escolha->alvo_fps);
      if (f) {
        (void)a.travar_base(std::string(executavel));
        const std::string passo = fmt::format("{}, como na última partida (o jogo manteve {:.0f}% do FPS)",
                                              frame_boost::descrever_escolha_do_frame_boost(*escolha),
                                              escolha->manteve_pct);
        anotar(base::NivelDoLog::Info, fmt::format("jogar: {} em {}", passo, jogo));
        passos.push_back(passo);
        ligado = true;
      } else {
        anotar(base::NivelDoLog::Warn, fmt::format("jogar: o Frame Boost lembrado não ligou em {}: {}", jogo, f.error()));
      }
    }
    if (!ligado) {
      sem_receita = true;
      // The task can outlive this call, so it captures its own strings; the string_view parameters
      // could dangle by then.
      if (a.lancar)
        a.lancar("medir_receita_na_partida", [a, emitir, j = std::string(jogo), e = std::string(executavel)] {
          medir_receita_na_partida(a, emitir, j, e);
        });
    }
  }
  JsonOrdenado carga = JsonOrdenado::object();
  carga["jogo"] = std::string(jogo);
  carga["passos"] = std::move(passos);
  carga["sem_receita"] = sem_receita;
  carga["recusa"] = std::move(recusa);
  if (emitir) emitir("partida:preparada", carga);
}

void medir_receita_na_partida(const AmbienteDoTurbo& a, const EmissorDeEventos& emitir, std::string jogo,
                              std::string executavel) {
  const std::string chave = chave_do_turbo(executavel);
  // Seconds already slept, so that each pass sleeps only the difference: 120 - 0 = 120 s, then 480
  // - 120 = 360 s.
  std::uint64_t esperado = 0;
  for (const std::uint64_t momento : {120u, 480u}) {
    a.dormir(std::chrono::seconds(momento - esperado));
    esperado = momento;
    const auto aberto = a.jogo_aberto();
    // A closed or different game ends the task, as does a recipe stored meanwhile. The cases below
    // use continue instead, because a busy machine or a failed measurement may be over by the
    // second moment.
    if (!aberto || !base::iguais_sem_caixa_ascii(aberto->executavel, executavel)) return;
    if (ler_perfil_turbo_do_jogo(chave)) return;
    if (prova_do_turbo_rodando() || mudancas::PROVA_RODANDO ||
        mudancas::OPERACAO_LONGA.load() != mudancas::OperacaoLonga::Nenhuma)
      continue;
    // A placeholder error, needed because the result must exist before the try block assigns it;
    // it is not read, since an exception leaves this pass.
    Resultado<std::pair<Receita, std::optional<double>>> d = falha("");
    try {
      d = decidir_receita_do_jogo(a);
    } catch (const std::exception& e) {
      anotar(base::NivelDoLog::Warn, "jogar: a medida de " + chave + " parou: " + e.what());
      continue;
    }
    if (!d) {
      anotar(base::NivelDoLog::Warn, "jogar: a medida de " + chave + " não saiu: " + d.error());
      continue;
    }
    const Receita& r = d->first;
    // Only a limit by graphics card, processor or memory is worth storing. Anything else would
    // give the game a recipe and stop the second attempt, which may catch a heavier scene.
    if (r.gargalo != Gargalo::Placa && r.gargalo != Gargalo::Processador && r.gargalo != Gargalo::Memoria) {
      anotar(base::NivelDoLog::Info,
             "jogar: " + chave + " sem gargalo na medida (" + std::string(nome_do_gargalo(r.gargalo)) + ")");
      continue;
    }
    if (auto g = guardar_receita_do_jogo(chave, Perfil{r, d->second, a.agora_unix(), std::nullopt}); !g) {
      anotar(base::NivelDoLog::Warn, "jogar: não guardei a receita medida de " + chave + ": " + g.error());
      return;
    }
    anotar(base::NivelDoLog::Info, "jogar: receita de " + chave + " medida na partida e guardada");
    JsonOrdenado carga = JsonOrdenado::object();
    carga["jogo"] = jogo;
    carga["explicacao"] = r.explicacao;
    if (emitir) emitir("partida:receita_medida", carga);
    return;
  }
}

}  // namespace quelmo::turbo
