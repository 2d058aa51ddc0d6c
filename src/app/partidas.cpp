/*
 * Wires the match pieces to the rest of the program. preencher_partidas first puts callbacks into
 * the run's records; registrar_partidas then reads some of those records, builds the service
 * bundles and hands four background tasks to the roster, so the order of the two matters. The
 * tasks reach history, preferences and safe mode only through these callbacks. The exit path finds
 * the same AppState through an atomic pointer and switches game mode off under the history lock.
 */
#include "comandos/execucao.hpp"
#include "app/partidas.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "app/registro_de_comandos.hpp"
#include "app/suspensos.hpp"
#include "base/textos.hpp"
#include "comandos/emissor.hpp"
#include "comandos/tarefas.hpp"
#include "energia/backup.hpp"
#include "energia/plano_quelmo.hpp"
#include "estado/estado.hpp"
#include "estado/preferencias.hpp"
#include "frame_boost/geracao.hpp"
#include "frame_boost/medicao_de_geracao.hpp"
#include "gerador/ciclo_de_vida.hpp"
#include "jogos/configuracoes_gta.hpp"
#include "medicao/leituras_de_fundo.hpp"
#include "partida/estabilidade.hpp"
#include "partida/governador.hpp"
#include "partida/governador_no_jogo.hpp"
#include "partida/medicao_automatica.hpp"
#include "partida/medicoes.hpp"
#include "partida/modo_jogo.hpp"
#include "partida/portao.hpp"
#include "partida/tarefa_do_modo_jogo.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::app {
namespace {

using namespace std::chrono_literals;

// The run's managed state, for the exit's game-mode switch-off.
struct EstadoDasPartidas {
  // Not owned. It stays null until registrar_partidas runs, and the exit step then has nothing to
  // do.
  std::atomic<AppState*> estado{nullptr};
};
std::atomic<AppState*>& estado_das_partidas() {
  return so::plataforma().pertences.obter<EstadoDasPartidas>([] { return std::make_shared<EstadoDasPartidas>(); }).estado;
}

// The callbacks hold `estado` by reference, so it must outlive every task that uses them. The
// preference is loaded again at each question, so a changed setting counts without a restart.
partida::ServicosDaMedicao servicos_do_app(AppState& estado) {
  partida::ServicosDaMedicao s;
  s.com_historico = [&estado](const std::function<void(mudancas::HistoricoCarregado&)>& f) { estado.historico.com(f); };
  s.emitir = emissor_do_console();
  s.bloquear = [](std::string nome, so::Duracao limite, std::function<void()> trabalho) {
    return runtime().bloquear(std::move(nome), limite, std::move(trabalho));
  };
  s.lancar = [](std::string nome, std::function<void()> trabalho) { (void)lancar_tarefa(std::move(nome), std::move(trabalho)); };
  s.nova_thread = [](std::function<void()> corpo) { return std::thread(std::move(corpo)); };
  s.medir_sozinho = [] { return load_preferences().medir_quadros_sozinho; };
  s.modo_seguro = [&estado] { return estado.execucao->modo_seguro(); };
  // Read once, here: the generator's record must already be filled by preencher_partidas.
  s.gerador_proprio = estado.execucao->de<frame_boost::ConsultasDoGeradorProprio>();
  return s;
}

// Programs an older build left suspended: given back only with no game running and once the record
// is at least 10 minutes old; the record goes either way once looked at.
constexpr std::uint64_t IDADE_DOS_SUSPENSOS_S = 600;
constexpr so::Duracao LIMITE_DA_DEVOLUCAO_NA_ABERTURA = std::chrono::minutes(5);

// Returns the names of the programs actually resumed. Each early return leaves the record on disk
// for a later call.
std::vector<std::string> devolver_suspensos_antigos(bool jogo_rodando) {
  std::vector<std::string> nomes;
  if (jogo_rodando) return nomes;
  const std::string caminho = caminho_dos_suspensos();
  const RegistroDeSuspensos r = ler_suspensos(caminho);
  if (r.suspensos.empty()) return nomes;
  const std::uint64_t agora = base::agora_unix();
  if (agora == 0) return nomes;
  // A record dated ahead of the clock would wrap the unsigned subtraction into a huge age, so it
  // counts as 0 and waits. With agora at 1000, quando 300 gives 700 and passes the 600 s limit,
  // while quando 1300 gives 0.
  const std::uint64_t idade = agora > r.quando ? agora - r.quando : 0;
  if (idade < IDADE_DOS_SUSPENSOS_S) return nomes;
  // Taken before the process list, so listing, resuming and clearing the record all happen under
  // one hold of the suspension lock.
  auto trava = travar_suspensao();
  const auto vivos = listar_processos();
  for (const auto& s : r.suspensos) {
    // The system reuses process ids, so the start time must match too; otherwise an unrelated
    // program with the same pid would be resumed.
    const bool mesmo = std::any_of(vivos.begin(), vivos.end(),
                                   [&](const ProcessoVivo& p) { return p.pid == s.pid && p.inicio == s.inicio; });
    if (mesmo && retomar_processo(s.pid) > 0) nomes.push_back(s.visivel.empty() ? s.nome : s.visivel);
  }
  (void)limpar_suspensos(caminho);
  return nomes;
}

// Reduces the result to names for the game-mode task; an error becomes an empty list. The visible
// name is preferred, with the process name when that is empty.
std::vector<std::string> nomes_dos_suspensos_devolvidos() {
  auto r = devolver_suspensos();
  std::vector<std::string> nomes;
  if (r)
    for (const auto& s : *r) nomes.push_back(s.visivel.empty() ? s.nome : s.visivel);
  return nomes;
}

// The governor's questions to the shell.
void preencher_consultas_do_governador(Execucao& execucao) {
  execucao.de<partida::ConsultasDoGovernador>() = {[] { return load_preferences().medir_quadros_sozinho; },
                                                    [ex = execucao.weak_from_this()] {
                                                      // This callback lives in a record of the same
                                                      // Execucao, so a strong pointer would keep the
                                                      // object alive through itself. Once it is gone, the
                                                      // answer is false.
                                                      const auto e = ex.lock();
                                                      return e && e->modo_seguro();
                                                    }};
}

// The frame measurements' questions to the program's own generator.
void preencher_consultas_do_gerador_proprio(Execucao& execucao) {
  execucao.de<frame_boost::ConsultasDoGeradorProprio>() = {gerador::gerador_gerando_agora,
                                                            []() -> std::optional<std::uint32_t> {
                                                              // The pid is given only while the generator is
                                                              // producing frames; at other times the answer is
                                                              // empty, whatever pid_do_gerador would say.
                                                              if (!gerador::gerador_gerando_agora()) return std::nullopt;
                                                              return gerador::pid_do_gerador();
                                                            }};
}

}  // namespace

void preencher_partidas(Execucao& execucao) {
  preencher_consultas_do_governador(execucao);
  preencher_travadas(execucao);
  preencher_consultas_do_gerador_proprio(execucao);
  auto& perfil_grafico = execucao.de<jogos::GanchosDoPerfilGrafico>();
  perfil_grafico.vigiar = [](const jogos::VigiaDaMudanca& v) {
    return partida::vigiar_mudanca({v.id, v.nome, v.processo, v.aplicado_em});
  };
  // The capture copies the record at this point, so preencher_consultas_do_gerador_proprio has to
  // run earlier in this function.
  perfil_grafico.gerador_em_uso = [gerador_proprio = execucao.de<frame_boost::ConsultasDoGeradorProprio>()] {
    return partida::gerador_de_quadros_em_uso(gerador_proprio);
  };
  execucao.de<medicao::FontesDaLeituraDeFundo>().ultima_medicao = partida::ultima_medicao_para_o_coletor;
}

void registrar_partidas(Execucao& execucao, AppState& estado) {
  // Published before the tasks are registered. The pointer is raw, so `estado` must still exist
  // when desligar_modo_jogo_ao_sair loads it.
  estado_das_partidas().store(&estado);
  // Shared with the task's lambda, so what one tick remembers is there for the next after this
  // function has returned.
  auto memoria = std::make_shared<partida::EstadoDaMedicaoAutomatica>();
  auto servicos = std::make_shared<partida::ServicosDaMedicao>(servicos_do_app(estado));
  (void)execucao.registrar_tarefa("processar_partidas", [memoria, servicos](Execucao&, const std::shared_ptr<casca::Aplicacao>&) {
    partida::medir_partidas_sozinho(*memoria, *servicos);
  });
  auto modo_jogo = std::make_shared<partida::ServicosDoModoJogo>();
  modo_jogo->com_historico = servicos->com_historico;
  modo_jogo->emitir = servicos->emitir;
  modo_jogo->auto_game_mode = [] { return load_preferences().auto_game_mode; };
  modo_jogo->modo_seguro = [&execucao] { return execucao.modo_seguro(); };
  modo_jogo->devolver_suspensos_antigos = devolver_suspensos_antigos;
  modo_jogo->devolver_suspensos = nomes_dos_suspensos_devolvidos;
  // Depends on preencher_consultas_do_governador having filled this record already.
  modo_jogo->governador = execucao.de<partida::ConsultasDoGovernador>();
  (void)execucao.registrar_tarefa("tarefa_do_modo_jogo",
                         [modo_jogo](Execucao&, const std::shared_ptr<casca::Aplicacao>&) { partida::rodada_do_modo_jogo(*modo_jogo); });
  auto estabilidade = std::make_shared<partida::ServicosDaEstabilidade>();
  estabilidade->com_historico = servicos->com_historico;
  estabilidade->emitir = servicos->emitir;
  estabilidade->modo_seguro = [&execucao] { return execucao.modo_seguro(); };
  (void)execucao.registrar_tarefa("vigiar_estabilidade", [estabilidade](Execucao&, const std::shared_ptr<casca::Aplicacao>&) {
    (void)partida::vigiar_estabilidade(*estabilidade);
  });
  (void)execucao.registrar_tarefa("devolver_acalmados_na_abertura", [](Execucao&, const std::shared_ptr<casca::Aplicacao>&) {
    // The work runs on a blocking worker for at most 5 minutes, and its outcome, a failed run
    // included, goes to the report.
    partida::relatar_devolucao_na_abertura(rodar_bloqueante("devolver_acalmados_na_abertura",
                                                            LIMITE_DA_DEVOLUCAO_NA_ABERTURA,
                                                            [] { return partida::devolver_acalmados_na_abertura(); }));
  });
}

void desligar_modo_jogo_ao_sair() {
  AppState* estado = estado_das_partidas().load();
  if (!estado) return;
  // The exit must not wait on a command that holds the history for long.
  std::unique_lock trava(estado->historico.trava, std::defer_lock);
  auto& relogio = so::relogio();
  const auto fim = relogio.monotonico() + 10s;
  // Tries before looking at the deadline, so a free lock is taken at once. With 20 ms between
  // tries, a busy one gets up to about 500 attempts before the 10 s run out.
  while (!trava.try_lock()) {
    if (relogio.monotonico() >= fim) {
      base::anotar_no_log(base::NivelDoLog::Warn, "fechando: não desliguei o modo jogo: o histórico de mudanças estava ocupado");
      return;
    }
    relogio.dormir(20ms);
  }
  auto& h = estado->historico.valor;
  // Either sign is enough: the governor may still owe records when the history no longer shows
  // game mode on. Read under the lock, which the early return also releases.
  if (!partida::modo_jogo_ligado(h.entradas) && !partida::governador_deve_algo()) return;
  const auto r = partida::desligar_modo_jogo(h);
  // Released before logging, so writing the line does not keep the history from others; `r` holds
  // its own result by then.
  trava.unlock();
  base::anotar_no_log(r ? base::NivelDoLog::Info : base::NivelDoLog::Warn,
                      base::escapar_controles("fechando: " + (r ? *r : r.error())));
}

}  // namespace quelmo::app
