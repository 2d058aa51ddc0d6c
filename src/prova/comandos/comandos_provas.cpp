// The before/after measurement of the running game and the alternating proof of the product power
// plan, with their stored results.
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

#include "acesso/programas.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "base/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/execucao.hpp"
#include "comandos/emissor.hpp"
#include "comandos/tarefas.hpp"
#include "estado/estado.hpp"
#include "gerador/processo_pelo_nome.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pendencia.hpp"
#include "mudancas/setters.hpp"
#include "prova/comandos/registro.hpp"
#include "prova/medicao_da_prova.hpp"
#include "prova/prova_alternada.hpp"
#include "prova/prova_do_plano.hpp"
#include "so/log.hpp"
#include "so/tempo.hpp"
#include "turbo/julgamento_da_prova.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;
using mudancas::HistoricoCarregado;

// A 30 s capture with PresentMon's own limit; past this the page is freed.
constexpr so::Duracao LIMITE_DA_MEDICAO_DA_PROVA = std::chrono::minutes(3);
// Eight rounds of 60 s at most, with their switches: about ten minutes.
constexpr so::Duracao LIMITE_DA_PROVA_DO_PLANO = std::chrono::minutes(40);

struct ArgumentosDaMedicao {
  std::string processo;
  std::uint64_t segundos = 0;
};

// Reads `process` before `seconds` and stops at the first failure, so when both are bad the page
// hears only about `process`. The seconds go on as sent, with no range check here.
Resultado<ArgumentosDaMedicao> ler_processo_e_segundos(ContextoDoComando& c) {
  auto processo = c.argumentos.ler<std::string>("process");
  if (!processo) return std::unexpected(std::move(processo.error()));
  auto segundos = c.argumentos.ler<std::uint64_t>("seconds");
  if (!segundos) return std::unexpected(std::move(segundos.error()));
  return ArgumentosDaMedicao{std::move(*processo), *segundos};
}

// Only a failure of `rodar_bloqueante` itself gets the prefix; what the measuring function
// returned is passed on as it came. The lambda holds its own copies of the arguments and of the
// generator queries, so the work does not depend on `c` or `a` still being alive.
Resultado<prova::Prova> medir_no_trabalhador(ContextoDoComando& c, const ArgumentosDaMedicao& a) {
  auto r = rodar_bloqueante("medir_jogo_para_prova", LIMITE_DA_MEDICAO_DA_PROVA,
                            [a, gerador_proprio = c.execucao.de<frame_boost::ConsultasDoGeradorProprio>()] {
                              return prova::medir_jogo_para_prova(a.processo, a.segundos, gerador_proprio);
                            });
  if (!r) return falha("Falha ao medir os quadros: " + r.error());
  return std::move(*r);
}

Resultado<JsonOrdenado> medir_antes(ContextoDoComando& c) {
  auto a = ler_processo_e_segundos(c);
  if (!a) return std::unexpected(std::move(a.error()));
  auto p = medir_no_trabalhador(c, *a);
  if (!p) return std::unexpected(std::move(p.error()));
  // Stored before answering, and a failed store fails the command: `medir_depois` compares against
  // the stored measurement, so a number that was shown but not kept would leave it without its
  // baseline.
  if (auto g = prova::guardar_prova(*p); !g) return std::unexpected(std::move(g.error()));
  return json::escrever(*p);
}

// The second capture is compared and answered but not stored, so the command can be repeated
// against the same baseline.
Resultado<JsonOrdenado> medir_depois(ContextoDoComando& c) {
  auto a = ler_processo_e_segundos(c);
  if (!a) return std::unexpected(std::move(a.error()));
  // Read once, before measuring: a later `medir_antes` does not change this answer.
  auto antes = prova::carregar_prova();
  // Refused before the capture, so nobody waits through a measurement that has nothing to be
  // compared with.
  if (!antes) return falha(std::string(prova::ERRO_SEM_MEDICAO_INICIAL));
  auto depois = medir_no_trabalhador(c, *a);
  if (!depois) return std::unexpected(std::move(depois.error()));
  return json::escrever(prova::comparar_provas(*antes, *depois));
}

// Answers JSON null, not an error, when nothing is loaded.
JsonOrdenado prova_guardada(ContextoDoComando&) {
  auto p = prova::carregar_prova();
  return p ? json::escrever(*p) : JsonOrdenado(nullptr);
}

JsonOrdenado prova_alternada_guardada(ContextoDoComando&) {
  auto r = prova::ler_prova_alternada();
  return r ? turbo::resultado_da_prova_para_a_pagina(*r) : JsonOrdenado(nullptr);
}

// What the proof needs from the history and the power plans, gathered before the game is looked
// up. `guid_quelmo` is in lower case.
struct PreparoDaProva {
  std::string guid_quelmo;
  prova::PlanoDeComparacao comparacao;
};

// Steps under the history lock: the entry, the plan list, the active plan, the comparison plan.
Resultado<PreparoDaProva> preparar_prova(HistoricoCarregado& h) {
  // Points into `h.entradas`, so it is good only while the list stays unchanged; it is used up
  // inside this function. The first entry with the plan's id wins.
  const mudancas::AppliedOptimization* entrada = nullptr;
  for (const auto& e : h.entradas)
    if (e.optimization_id == prova::ID_DO_PLANO_QUELMO) {
      entrada = &e;
      break;
    }
  if (!entrada) return falha(std::string(prova::TEXTO_SEM_PLANO_APLICADO));
  auto lista = acesso::rodar_comando("powercfg", {"/list"}, 60);
  if (!lista) return std::unexpected(std::move(lista.error()));
  const auto planos = acesso::interpretar_lista_de_planos(*lista);
  auto guid = mudancas::achar_plano_quelmo_na_lista(planos);
  if (!guid) return falha(std::string(prova::TEXTO_PLANO_SUMIU));
  auto ativo = acesso::ler_plano_ativo();
  if (!ativo) return std::unexpected(std::move(ativo.error()));
  // The proof starts only from the product plan being the active one. The two GUIDs come from
  // separate readings, so letter case must not make them differ.
  if (!base::iguais_sem_caixa_ascii(*ativo, *guid)) return falha(std::string(prova::TEXTO_OUTRO_PLANO_ATIVO));
  // Lower-cased once here, so the choice of the comparison plan and the later request work with
  // the same spelling.
  const std::string g = base::minusculas_ascii(*guid);
  return PreparoDaProva{g, prova::escolher_plano_de_comparacao(*entrada, planos, g)};
}

// Runs in a fixed order: take the guard, check the plan, find the game, run the rounds, judge
// them, undo the plan if it lost, then log, store and answer.
Resultado<JsonOrdenado> provar_o_vazezevr(ContextoDoComando& c) {
  auto a = ler_processo_e_segundos(c);
  if (!a) return std::unexpected(std::move(a.error()));
  // Held until the result is stored: a second proof must not start under this one's undo.
  auto guarda = std::make_shared<mudancas::GuardaDeOperacaoLonga>(mudancas::OperacaoLonga::Prova);
  // A refusal names the long operation that holds the guard now, through `dona()`.
  if (!guarda->tomada()) return falha(prova::recusa_da_prova(guarda->dona()));
  // The history is held only for this preparation and again for the undo. The rounds can take many
  // minutes, and holding it through them would block every other user of the history.
  auto preparo = c.estado.historico.com([](HistoricoCarregado& h) { return preparar_prova(h); });
  if (!preparo) return std::unexpected(std::move(preparo.error()));
  // From here on the process found supplies both pid and name, so the result carries the real
  // process name and not the text the page sent.
  const auto jogo = gerador::achar_processo_pelo_nome(a->processo);
  if (!jogo)
    return falha("Não encontrei nenhum processo com " + base::citavel(a->processo) + " no nome. Abra o jogo antes de provar.");

  prova::PedidoDaProvaDoPlano pedido;
  pedido.pid = jogo->pid;
  pedido.jogo = jogo->nome;
  pedido.guid_comparacao = preparo->comparacao.guid;
  pedido.guid_quelmo = preparo->guid_quelmo;
  pedido.segundos = a->segundos;
  pedido.gerador_proprio = c.execucao.de<frame_boost::ConsultasDoGeradorProprio>();
  // Without a window output `avisar` is left unset. The result of each send is discarded, so a
  // step that does not reach the page does not stop the proof.
  if (auto janela = saida_da_janela(c.aplicacao))
    pedido.avisar = [janela](const JsonOrdenado& j) { (void)janela(prova::EVENTO_DO_PASSO, j); };
  // The work owns a share of the guard as well as this handler. If the wait ends at the limit
  // while the work still exists, the guard stays taken until the work lets go too.
  auto rodadas = rodar_bloqueante("provar_o_vazezevr", LIMITE_DA_PROVA_DO_PLANO,
                                  [pedido, guarda] { return prova::rodar_prova_alternada(pedido); });
  // Two layers of failure: the outer one is the blocking run itself and gets a prefix, the inner
  // one is the proof's own error and passes unchanged.
  if (!rodadas) return falha("Falha na prova: " + rodadas.error());
  if (!*rodadas) return std::unexpected(std::move(rodadas->error()));

  // The rounds are moved into the result here, so `rodadas` must not be read afterwards. The
  // length recorded is the one `segundos_por_rodada` gives for the argument, not the argument
  // itself.
  auto r = turbo::julgar_rodadas_da_prova(jogo->nome, base::agora_unix(), prova::segundos_por_rodada(a->segundos),
                                          std::move(**rodadas), preparo->comparacao.contra_o_equilibrado);
  // Only a plan judged worse is undone; with the other outcomes the history is not touched. `r` is
  // handed to the undo, so this must come before `r` is logged, stored and answered.
  if (r.desfecho == turbo::DesfechoDaProva::Piorou)
    c.estado.historico.com([&](HistoricoCarregado& h) {
      prova::desfazer_o_plano_que_piorou(r, preparo->comparacao.guid, [&] {
        return mudancas::desfazer_do_historico(prova::ID_DO_PLANO_QUELMO, h);
      });
    });
  base::anotar_no_log(base::NivelDoLog::Info, "prova alternada em " + r.jogo + ": " +
                                                  std::string(turbo::nome_do_desfecho(r.desfecho)) +
                                                  ", ficou com o QUELMO: " + (r.ficou_com_quelmo ? "true" : "false"));
  // Unlike in `medir_antes`, a failed store is only logged: the rounds are over and the plan may
  // already be undone, so the page still gets the result.
  if (auto g = prova::guardar_prova_alternada(r); !g)
    base::anotar_no_log(base::NivelDoLog::Warn, "prova alternada não foi guardada: " + g.error());
  return json::escrever(r);
}

}  // namespace

void registrar_comandos_de_provas(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, medir_antes, medir_depois, prova_guardada, prova_alternada_guardada, provar_o_vazezevr);
}

}  // namespace quelmo::app
