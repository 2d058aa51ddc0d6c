// The processor's cores from the console: the topology with its advice, pinning the running game,
// the core-set test and its stored results per game, and the automatic round that pins new
// processes of a game stored for the performance cores.
#include <bit>
#include <chrono>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "comandos/execucao.hpp"
#include "base/progresso.hpp"
#include "base/json_opcional.hpp"
#include "base/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/emissor.hpp"
#include "comandos/tarefas.hpp"
#include "hardware/jogo_aberto.hpp"
#include "jogos/primeiro_plano.hpp"
#include "jogos/titulo_do_jogo.hpp"
#include "mudancas/pendencia.hpp"
#include "so/log.hpp"
#include "turbo/afinidade_do_jogo.hpp"
#include "turbo/comandos.hpp"
#include "turbo/resultados_cpuset.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;
using mudancas::GuardaDeOperacaoLonga;
using mudancas::OperacaoLonga;

constexpr so::Duracao LIMITE_DA_LEITURA_DOS_NUCLEOS = std::chrono::minutes(1);
// Three rounds of two sides, with 1 s to settle and 10 s measured each, take 3 × 2 × 11 = 66 s, so
// five minutes leaves a wide margin. Longer or extra rounds must still fit under this limit.
constexpr so::Duracao LIMITE_DO_TESTE_DE_NUCLEOS = std::chrono::minutes(5);
constexpr std::string_view PROCESSO_FECHOU = "o processo não existe mais — ele fechou entre a leitura e agora.";

// A stored result as the page shows it: with the game's title beside the executable it is kept by.
JsonOrdenado resultado_para_a_pagina(JsonOrdenado r) {
  r["titulo"] = jogos::titulo_do_jogo(r.value("executavel", std::string()));
  return r;
}

// The page gets a flat array: the map's keys are dropped, because resultado_para_a_pagina reads
// the executable from inside each value. An empty map gives an empty array, not an error.
Resultado<JsonOrdenado> cpuset_resultados(ContextoDoComando&) {
  const auto mapa = turbo::resultados_cpuset_para_json(turbo::ler_resultados_cpuset());
  JsonOrdenado lista = JsonOrdenado::array();
  for (const auto& [nome, valor] : mapa.items()) lista.push_back(resultado_para_a_pagina(valor));
  return lista;
}

Resultado<JsonOrdenado> cpuset_esquecer(ContextoDoComando& c) {
  auto executavel = c.argumentos.ler_caminho("executavel");
  if (!executavel) return std::unexpected(std::move(executavel.error()));
  if (auto r = turbo::esquecer_resultado_cpuset(*executavel); !r) return std::unexpected(std::move(r.error()));
  return JsonOrdenado(nullptr);
}

// The game open now, or else the one in the foreground, when it is that pid: a pid from the page may
// be stale, and handing another process's cores around is not what the player asked for.
std::optional<std::string> executavel_do_jogo_com_pid(std::uint32_t pid) {
  if (const auto aberto = hardware::ler_jogo_aberto(); aberto && aberto->pid == pid) return aberto->executavel;
  if (const auto frente = jogos::detectar_jogo_em_primeiro_plano(); frente && frente->pid == pid) return frente->executavel;
  return std::nullopt;
}

// What one blocking read gathers for the page. Without a topology the other two fields stay empty,
// and a mask is present only together with a game.
struct LeituraDosNucleos {
  std::optional<turbo::TopologiaDeNucleos> topologia;
  std::optional<jogos::JogoEmPrimeiroPlano> jogo;
  std::optional<std::uint64_t> mascara_do_jogo;
};

// Needs l.topologia to hold a value, since it is dereferenced unchecked; nucleos_da_maquina
// refuses an absent one before calling this.
JsonOrdenado nucleos_para_json(const LeituraDosNucleos& l) {
  const auto& t = *l.topologia;
  JsonOrdenado lista = JsonOrdenado::array();
  std::set<std::uint32_t> fisicos;
  std::size_t desempenho = 0, eficiencia = 0;
  for (const auto& n : t.nucleos) {
    lista.push_back({{"indice", n.indice}, {"fisico", n.fisico}, {"classe", turbo::nome_da_classe_de_nucleo(n.classe)}});
    // Logical processors of one core share the same fisico, so the set counts each core once:
    // fisico values 0, 0, 1, 1, 2, 3 are six logical processors on four cores.
    fisicos.insert(n.fisico);
    if (n.classe == turbo::ClasseDeNucleo::Desempenho) ++desempenho;
    if (n.classe == turbo::ClasseDeNucleo::Eficiencia) ++eficiencia;
  }
  JsonOrdenado conselho;
  conselho["cabe"] = t.hibrido;
  conselho["explicacao"] =
      t.hibrido
          ? fmt::format("Este processador é híbrido: {} núcleos lógicos de desempenho e {} de eficiência. Um jogo que cai "
                        "nos de eficiência entrega bem menos quadro, e nada na tela do Windows diz que foi isso. Prender o "
                        "jogo nos de desempenho corrige esse caso — e só ele. A mudança vale para o processo aberto e some "
                        "quando o jogo fechar.",
                        desempenho, eficiencia)
          : fmt::format("Este processador tem {} núcleos lógicos, todos iguais. Não existe \"núcleo melhor\" para prender "
                        "o jogo: tirar núcleos dele só reduziria o que a máquina entrega. Aqui a afinidade não tem o que "
                        "resolver.",
                        t.nucleos.size());
  // Bit i stands for logical processor i, so performance cores 0 to 3 give 1 + 2 + 4 + 8 = 15. The
  // test for indices below 64 must come before the shift, because shifting a 64-bit value by 64 or
  // more is undefined.
  uint64_t mascara = 0;
  for (const auto& n : t.nucleos)
    if (t.hibrido && n.classe == turbo::ClasseDeNucleo::Desempenho && n.indice < 64) mascara |= 1ull << n.indice;
  JsonOrdenado r;
  r["topologia"] = {{"nucleos", std::move(lista)}, {"hibrido", t.hibrido}};
  r["conselho"] = std::move(conselho);
  r["fisicos"] = fisicos.size();
  // Masks travel as decimal text because a JSON reader that stores numbers as doubles loses
  // exactness above 2^53, and a mask may use all 64 bits. A uniform processor sends null here, not
  // "0".
  r["mascara_de_desempenho"] = json::ou_nulo(t.hibrido ? std::optional(std::to_string(mascara)) : std::nullopt);
  r["jogo_nome"] = json::ou_nulo(l.jogo ? std::optional(l.jogo->nome) : std::nullopt);
  r["jogo_pid"] = l.jogo ? JsonOrdenado(l.jogo->pid) : JsonOrdenado(nullptr);
  r["jogo_mascara"] = json::ou_nulo(l.mascara_do_jogo ? std::optional(std::to_string(*l.mascara_do_jogo)) : std::nullopt);
  r["jogo_exe"] = json::ou_nulo(l.jogo ? std::optional(l.jogo->executavel) : std::nullopt);
  return r;
}

Resultado<JsonOrdenado> nucleos_da_maquina(ContextoDoComando&) {
  auto r = rodar_bloqueante("nucleos_da_maquina", LIMITE_DA_LEITURA_DOS_NUCLEOS, [] {
    LeituraDosNucleos l;
    l.topologia = turbo::ler_topologia_de_nucleos();
    // An absent topology ends the read early: the command fails without it, so looking for a game
    // would be wasted work.
    if (!l.topologia) return l;
    l.jogo = jogos::detectar_jogo_em_primeiro_plano();
    // A mask that cannot be read does not fail the command; the game's name and pid are still
    // shown, with jogo_mascara null.
    if (l.jogo)
      if (auto m = turbo::ler_afinidade_do_processo(l.jogo->pid)) l.mascara_do_jogo = m->processo;
    return l;
  });
  // Two failures are told apart: here the blocking task itself gave no result, while below it
  // finished but Windows listed no cores.
  if (!r) return falha("a leitura dos núcleos não terminou: " + r.error());
  if (!r->topologia)
    return falha("o Windows não informou a lista de núcleos desta máquina. Sem ela o produto não oferece prender o jogo "
                 "em núcleo nenhum — prender no núcleo errado é pior que não prender.");
  return nucleos_para_json(*r);
}

// Pins the game to the performance cores or releases it, and returns the sentence shown to the
// player. The pid is checked against the open game first in both directions. Releasing comes
// before the topology is read, so a game can be released even when Windows reports no cores or
// they are all alike.
Resultado<std::string> prender_ou_soltar(std::uint32_t pid, bool prender) {
  if (!executavel_do_jogo_com_pid(pid)) return falha(std::string(PROCESSO_FECHOU));
  if (!prender) {
    if (auto s = turbo::soltar_jogo_em_todos_os_nucleos(pid); !s) return std::unexpected(s.error());
    return std::string("O jogo voltou a poder usar todos os núcleos.");
  }
  const auto t = turbo::ler_topologia_de_nucleos();
  if (!t) return falha("o Windows não informou a lista de núcleos.");
  const auto mascara = turbo::mascara_de_desempenho(*t);
  if (!mascara)
    return falha("este processador tem todos os núcleos iguais: prender o jogo em parte deles só reduziria o que a "
                 "máquina entrega.");
  if (auto s = turbo::definir_afinidade_do_jogo(pid, *mascara); !s) return std::unexpected(s.error());
  // The count is of logical processors, one per set bit: a mask of 65535 reads as 16 cores, even
  // if they are eight cores with two threads each.
  return fmt::format("O jogo está preso nos {} núcleos de desempenho. Isso vale para o processo aberto e some quando o "
                     "jogo fechar.",
                     std::popcount(*mascara));
}

Resultado<JsonOrdenado> prender_jogo_nos_nucleos(ContextoDoComando& c) {
  auto pid = c.argumentos.ler<std::uint32_t>("pid");
  if (!pid) return std::unexpected(std::move(pid.error()));
  auto prender = c.argumentos.ler<bool>("prender");
  if (!prender) return std::unexpected(std::move(prender.error()));
  // The result is nested: the outer one says whether the task finished in time, the inner one
  // whether the pinning worked. Both must be tested before the text is read with the double
  // dereference.
  auto r = rodar_bloqueante("prender_jogo_nos_nucleos", LIMITE_DA_LEITURA_DOS_NUCLEOS,
                            [pid = *pid, prender = *prender] { return prender_ou_soltar(pid, prender); });
  if (!r) return falha("a mudança não terminou: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return JsonOrdenado(**r);
}

// Runs the core-set test for one game and returns its record in the shape the stored list uses.
// The request must name both pid and executable, and both must match the game found when the task
// starts. The test measures the game on each core set in turn, so it runs as a blocking task under
// its own limit.
Resultado<JsonOrdenado> cpuset_testar(ContextoDoComando& c) {
  auto pid = c.argumentos.ler<std::uint32_t>("pid");
  if (!pid) return std::unexpected(std::move(pid.error()));
  auto executavel = c.argumentos.ler_caminho("executavel");
  if (!executavel) return std::unexpected(std::move(executavel.error()));
  auto r = rodar_bloqueante("cpuset_testar", LIMITE_DO_TESTE_DE_NUCLEOS,
                            [pid = *pid, executavel = *executavel]() -> Resultado<turbo::ResultadoCpuSet> {
                              // Held to the end, a failure included: one long measurement at a time.
                              GuardaDeOperacaoLonga guarda(OperacaoLonga::TesteDeNucleos);
                              if (!guarda.tomada()) {
                                // Another long operation holds the guard. A running proof or
                                // core-set test gets a sentence written for this page; any other
                                // owner gets the guard's general refusal.
                                const auto d = guarda.dona();
                                if (d == OperacaoLonga::Prova || d == OperacaoLonga::TesteDeNucleos)
                                  return falha("Uma prova está rodando: espere ela terminar para testar os núcleos.");
                                return falha(guarda.recusa());
                              }
                              // Looked up after the guard is held, just before the test. Matching
                              // the pid alone is not enough, because Windows reuses pids: the
                              // executable must also agree, ignoring ASCII case, or the result
                              // would be stored under the wrong game.
                              const auto em_jogo = executavel_do_jogo_com_pid(pid);
                              if (!em_jogo || !base::iguais_sem_caixa_ascii(*em_jogo, executavel))
                                return falha(std::string(PROCESSO_FECHOU));
                              auto ambiente = turbo::ambiente_do_teste_de_nucleos();
                              // The emitter's result is discarded on purpose: a progress step that
                              // fails to reach the page must not stop a measurement under way.
                              ambiente.emitir = [](const base::PassoDeProgresso& p) {
                                (void)emitir_evento("nucleos:teste", base::passo_de_progresso_para_json(p));
                              };
                              return turbo::testar_nucleos_do_jogo(ambiente, pid, executavel);
                            });
  if (!r) return falha("o teste não terminou: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  // The record is wrapped in a map of one entry so that it passes through the same conversion as
  // the stored results; the page can then treat a fresh result and a listed one alike.
  const auto mapa = turbo::resultados_cpuset_para_json({{(*r)->executavel, **r}});
  return resultado_para_a_pagina(mapa.begin().value());
}

}  // namespace

void registrar_comandos_de_nucleos(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, cpuset_esquecer, cpuset_resultados, cpuset_testar, nucleos_da_maquina, prender_jogo_nos_nucleos);
}

// Registers the periodic body that pins new processes of games stored for the performance cores.
// The set of handled pids lives in a shared pointer held by the closure, so it survives from one
// round to the next without a global.
void registrar_nucleos_automaticos(Execucao& execucao) {
  auto tratados = std::make_shared<std::set<std::uint32_t>>();
  (void)execucao.registrar_tarefa("nucleos_automaticos", [tratados](Execucao& ex, const std::shared_ptr<casca::Aplicacao>&) {
    // Safe mode skips the round before anything is read or pinned, and the set of handled pids
    // stays as it was.
    if (ex.modo_seguro()) return;
    // The task works on its own copy of the set, so the shared one changes only here, after the
    // task has answered. Capturing the pointer instead would let a task that overran its limit
    // write to the set during a later round.
    auto r = rodar_bloqueante("nucleos_automaticos", LIMITE_DA_LEITURA_DOS_NUCLEOS, [t = *tratados] {
      return turbo::aplicar_cpuset_automatico(turbo::ambiente_dos_nucleos_automaticos(), t);
    });
    if (!r) {
      // After a round without an answer it is unknown which processes were handled, so the set is
      // emptied and the next round considers them all again.
      tratados->clear();
      return;
    }
    *tratados = std::move(r->tratados);
    // Still valid after the move above, which took the tratados member and left presos untouched.
    for (const auto& nome : r->presos)
      base::anotar_no_log(base::NivelDoLog::Info, "auto cpu set: " + nome + " nos núcleos de desempenho");
  });
}

}  // namespace quelmo::app
