// Proof and match diagnosis over the match history: drops and what changed, the last match's score,
// the group protocol, the recipe for the next match, why the FPS is low, the PC's limits.
#include <chrono>
#include <nlohmann/json.hpp>

#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/execucao.hpp"
#include "estado/estado.hpp"
#include "estado/preferencias.hpp"
#include "prova/comandos/registro.hpp"
#include "comandos/tarefas.hpp"
#include "jogos/titulo_do_jogo.hpp"
#include "partida/medicoes.hpp"
#include "mudancas/pendencia.hpp"
#include "prova/comparacao_por_jogo.hpp"
#include "prova/lab.hpp"
#include "prova/perfil_do_pc.hpp"
#include "prova/protocolo_de_grupos.hpp"
#include "prova/prova_alternada.hpp"
#include "prova/quedas.hpp"
#include "prova/receita_da_partida.hpp"
#include "prova/suspeitos_do_fps.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;
using mudancas::HistoricoCarregado;

// Each limit only frees the page from a stuck worker; the readings bound themselves.
constexpr so::Duracao LIMITE_DAS_MEDICOES = std::chrono::minutes(1);
constexpr so::Duracao LIMITE_DA_RECEITA = std::chrono::minutes(5);
constexpr so::Duracao LIMITE_DO_PERFIL = std::chrono::minutes(5);
constexpr so::Duracao LIMITE_DOS_SUSPEITOS = std::chrono::minutes(10);

Resultado<JsonOrdenado> quedas_de_desempenho(ContextoDoComando&) {
  // The worker's return type is spelled out because its two returns differ, an `unexpected` and a
  // vector, and a lambda can't deduce a common type from them.
  auto r = rodar_bloqueante("quedas_de_desempenho", LIMITE_DAS_MEDICOES,
                            []() -> Resultado<std::vector<prova::QuedaDeDesempenho>> {
                              auto m = partida::carregar_medicoes_comparaveis();
                              if (!m) return std::unexpected(std::move(m.error()));
                              return prova::quedas_por_jogo(*m);
                            });
  if (!r) return falha("Falha ao ler as medições: " + r.error());
  // The first test covered the worker; this one covers the reading inside it. Only after both is
  // `**r` a valid list.
  if (!*r) return std::unexpected(std::move(r->error()));
  JsonOrdenado lista = JsonOrdenado::array();
  for (const auto& q : **r) lista.push_back(prova::serializar_queda(q));
  return lista;
}

Resultado<JsonOrdenado> nota_do_jogo(ContextoDoComando&) {
  // Reads the full history, not the comparable subset that the drops and the protocol work on.
  auto m = partida::ler_historico_de_medicoes(partida::montar_caminho_das_medicoes());
  if (!m) return std::unexpected(std::move(m.error()));
  return prova::nota_para_json(prova::calcular_nota_do_jogo(*m));
}

// The history is copied under its lock, so the count and the memberships are of one moment.
Resultado<JsonOrdenado> protocolo_de_grupos(ContextoDoComando& c) {
  // The game may be left out: the outer result reports a bad argument, the inner optional a
  // missing name.
  auto jogo = c.argumentos.ler<std::optional<std::string>>("jogo");
  if (!jogo) return std::unexpected(std::move(jogo.error()));
  auto medicoes = partida::carregar_medicoes_comparaveis();
  if (!medicoes) return std::unexpected(std::move(medicoes.error()));
  // Without a name the most measured game is taken. If there is none either, because nothing was
  // measured, the next check ends the command, so `**jogo` below always holds a name.
  if (!*jogo) *jogo = prova::jogo_mais_medido(*medicoes);
  if (!*jogo) return falha(std::string(prova::ERRO_SEM_MEDICOES));
  const auto em_vigor = c.estado.historico.com([](HistoricoCarregado& h) { return prova::mudancas_em_vigor(h); });
  // The verdict and the protocol must get the same `em_vigor`; a second reading could include a
  // change applied in between, and the groups would no longer fit the verdict.
  const auto veredito = prova::comparar_antes_e_depois(**jogo, *medicoes, em_vigor);
  return prova::linhas_do_protocolo_para_json(prova::montar_protocolo(veredito, em_vigor), veredito);
}

Resultado<JsonOrdenado> receita_da_partida(ContextoDoComando& c) {
  // Profiles and plan are taken in one visit to the history, so an apply or undo can't fall
  // between them and leave a pair that never existed together.
  auto [perfis, plano] = c.estado.historico.com([](HistoricoCarregado& h) {
    return std::pair{prova::perfis_aplicados_do_historico(h.entradas), prova::plano_aplicado_no_historico(h.entradas)};
  });
  // The closure owns both values, since the worker may still be running after the limit has freed
  // the page.
  auto r = rodar_bloqueante("receita_da_partida", LIMITE_DA_RECEITA,
                            [perfis = std::move(perfis), plano = plano] {
                              return prova::montar_receita_da_partida(perfis, plano,
                                                                      [] { return load_preferences().auto_game_mode; });
                            });
  if (!r) return falha("Falha ao montar a receita: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return prova::receita_para_json(**r);
}

Resultado<JsonOrdenado> perfil_do_pc(ContextoDoComando&) {
  auto r = rodar_bloqueante("perfil_do_pc", LIMITE_DO_PERFIL, [] { return prova::ler_limitacoes_do_pc(); });
  if (!r) return falha("Falha ao ler o perfil do PC: " + r.error());
  return prova::perfil_para_json(*r);
}

// The game that got worse since the changes in place now, when one did and its FPS variation is known.
std::optional<prova::LeiturasDosSuspeitos::Piora> piora_desde_as_mudancas(AppState& estado) {
  auto medicoes = partida::carregar_medicoes_comparaveis();
  // Unreadable measurements only drop this clue; the search for suspects goes on without it.
  if (!medicoes) return std::nullopt;
  const auto em_vigor = estado.historico.com([](HistoricoCarregado& h) { return prova::mudancas_em_vigor(h); });
  // The first game that got worse, in the order of the comparisons, settles the answer. If games A
  // and B both worsened, only A is reported, and an A with no known FPS variation gives no clue at
  // all.
  for (const auto& c : prova::comparar_medicoes_por_jogo(*medicoes, em_vigor)) {
    if (c.desfecho != prova::DesfechoDaComparacao::Piorou && c.desfecho != prova::DesfechoDaComparacao::PiorouMuito)
      continue;
    if (!c.variacao_fps_pct) return std::nullopt;
    // The FPS variation is known to be present here, while the variation of the lows is passed on
    // as it came.
    return prova::LeiturasDosSuspeitos::Piora{jogos::titulo_do_jogo(c.jogo), *c.variacao_fps_pct, c.variacao_low_pct};
  }
  return std::nullopt;
}

Resultado<JsonOrdenado> por_que_o_fps_esta_baixo(ContextoDoComando& c) {
  // Worked out before the worker starts, because it needs the shared state; the worker receives
  // only the finished value and never touches `estado`.
  auto piora = piora_desde_as_mudancas(c.estado);
  auto r = rodar_bloqueante("por_que_o_fps_esta_baixo", LIMITE_DOS_SUSPEITOS, [piora = std::move(piora)] {
    return prova::procurar_suspeitos(prova::ler_fontes_dos_suspeitos(piora));
  });
  if (!r) return falha("Falha ao medir: " + r.error());
  return prova::suspeitos_para_json(*r);
}

Resultado<JsonOrdenado> resultado_para_compartilhar(ContextoDoComando&) {
  auto r = rodar_bloqueante("resultado_para_compartilhar", LIMITE_DAS_MEDICOES,
                            [] { return prova::montar_texto_para_compartilhar(); });
  if (!r) return falha("Falha ao montar o texto: " + r.error());
  // A failure to build the text keeps its own message, while the worker's failure above gets a
  // prefix.
  if (!*r) return std::unexpected(std::move(r->error()));
  return JsonOrdenado(std::move(**r));
}

// The capture runs 120 s at most; past this the page is freed and the capture ends unobserved.
constexpr so::Duracao LIMITE_DO_LAB = std::chrono::minutes(5);

Resultado<JsonOrdenado> lab_medir(ContextoDoComando& c) {
  auto processo = c.argumentos.ler<std::string>("processo");
  if (!processo) return std::unexpected(std::move(processo.error()));
  auto lado = c.argumentos.ler<prova::LadoDoLab>("lado");
  if (!lado) return std::unexpected(std::move(lado.error()));
  auto segundos = c.argumentos.ler<std::uint32_t>("segundos");
  if (!segundos) return std::unexpected(std::move(segundos.error()));
  // A proof switches what the lab would measure; two captures of one game would also disagree.
  if (mudancas::OPERACAO_LONGA.load() == mudancas::OperacaoLonga::Prova) return falha("Já há uma prova rodando.");
  // All four values are copied into the closure, and the generator queries are fetched from
  // `c.execucao` here, not inside. The capture can outlive this call, and by then `c` may be gone.
  auto r = rodar_bloqueante("lab_medir", LIMITE_DO_LAB,
                            [p = *processo, l = *lado, s = *segundos,
                             gerador_proprio = c.execucao.de<frame_boost::ConsultasDoGeradorProprio>()] {
                              return prova::medir_para_o_lab(p, l, s, gerador_proprio);
                            });
  if (!r) return falha("Falha ao medir: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return json::escrever(**r);
}

Resultado<JsonOrdenado> lab_estado(ContextoDoComando&) {
  // The verdict is not stored: it is worked out from the saved lab on each call, so it follows the
  // latest captures and a reset.
  return json::escrever(prova::montar_veredito_do_lab(prova::ler_lab()));
}

Resultado<JsonOrdenado> lab_zerar(ContextoDoComando&) {
  // Resetting means saving an empty lab over the old one. Null is the success answer; a failed
  // save comes back as an error.
  if (auto r = prova::salvar_lab({}); !r) return std::unexpected(std::move(r.error()));
  return JsonOrdenado(nullptr);
}

}  // namespace

void registrar_comandos_de_prova(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, lab_estado, lab_medir, lab_zerar, nota_do_jogo, perfil_do_pc, por_que_o_fps_esta_baixo,
                    protocolo_de_grupos, quedas_de_desempenho, resultado_para_compartilhar, receita_da_partida);
}

}  // namespace quelmo::app
