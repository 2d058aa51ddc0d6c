// The Turbo's commands and what the Turbo reaches of the shell: the open game, Frame Boost and the
// base FPS under the history lock, the governor, game power, the measurements and the events.
#include <atomic>
#include <mutex>
#include <chrono>
#include <thread>

#include "comandos/execucao.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/emissor.hpp"
#include "comandos/tarefas.hpp"
#include "driver/ajustes_nvidia.hpp"
#include "energia/energia_de_jogo.hpp"
#include "estado/comandos_com_historico.hpp"
#include "estado/estado.hpp"
#include "estado/flags.hpp"
#include "estado/preferencias.hpp"
#include "gerador/estado_do_gerador.hpp"
#include "hardware/jogo_aberto.hpp"
#include "medicao/presentmon.hpp"
#include "medicao/resumo_de_captura.hpp"
#include "monitor/comandos/registro_do_turbo.hpp"
#include "monitor/gargalo_rapido.hpp"
#include "mudancas/desfazer.hpp"
#include "partida/frame_boost_no_jogo.hpp"
#include "partida/governador_no_jogo.hpp"
#include "partida/medicoes.hpp"
#include "partida/modo_jogo.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"
#include "turbo/memoria_para_o_jogo.hpp"
#include "turbo/prova_do_turbo.hpp"
#include "turbo/turbo_no_jogo.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;
using mudancas::HistoricoCarregado;

// How long turbo_ligar and turbo_desligar wait for their work. The start-up undo runs inside the
// same work, so its time counts against these five minutes too.
constexpr auto LIMITE_DO_TURBO = std::chrono::minutes(5);
// The proof's 318 s of play, the switching and the measurements, with room to spare.
constexpr auto LIMITE_DA_PROVA = std::chrono::minutes(30);
// The wait of turbo_compartilhar, which only reads the card's name and builds a text.
constexpr auto LIMITE_DA_MEMORIA = std::chrono::minutes(1);

// The run's: the state the Turbo reaches (it may come later than the first need: the start-up
// recovery runs without it) and the start-up undo's outcome.
struct DesfechoDaAbertura {
  // Held for the whole undo and not just for the look at `desfecho`: a second caller waits for the
  // first one to finish and then gets its outcome.
  std::mutex trava;
  // Empty until the undo has run. A failure is stored like any other outcome, so it is not tried
  // again.
  std::optional<DesfechoDaEtapa> desfecho;
};
struct CelulasDoTurbo {
  // Null until a state is handed to preencher_turbo. The record's pieces load it at each call
  // instead of capturing it, so a state that arrives after the record was filled is still found.
  std::atomic<AppState*> estado{nullptr};
  DesfechoDaAbertura undo_da_abertura;
};
// In the run's context: whether its Turbo record has been filled with the shell's pieces.
struct TurboPreenchido {
  std::once_flag feito;
};
CelulasDoTurbo& celulas() {
  // The cells are kept among the platform's belongings and not in a static of this file. The once
  // flag is kept apart, in the run, because it guards the run's own record.
  return so::plataforma().pertences.obter<CelulasDoTurbo>([] { return std::make_shared<CelulasDoTurbo>(); });
}

// Runs `f` over the managed history, or over an empty temporary one while there is no state. What
// `f` writes to the temporary is dropped on return, so `f` must return values and not references
// into the history.
template <class F>
auto no_historico(F f) -> std::invoke_result_t<F, HistoricoCarregado&> {
  AppState* e = celulas().estado.load();
  if (!e) {
    HistoricoCarregado vazio;
    return f(vazio);
  }
  return e->historico.com(f);
}

// Has one way out, with a value: when the frame capture fails, the counters are still returned and
// the frame rate and stutter fields are left as MedidaDoJogo starts them.
std::optional<turbo::MedidaDoJogo> medir_o_jogo(std::uint32_t pid) {
  turbo::MedidaDoJogo m;
  // Written by the capture thread alone and read here only after the join, which is why it needs
  // no lock.
  std::optional<medicao::Resumo> quadros;
  // Both cover the same ten seconds: the frames on a thread of their own while the counters sample here.
  std::thread t([&] {
    auto c = medicao::capturar_presentmon(pid, 10);
    if (!c) {
      base::anotar_no_log(base::NivelDoLog::Warn, "turbo: o PresentMon não mediu o jogo: " + c.error());
      return;
    }
    auto r = medicao::resumir_presentmon(*c);
    if (!r) {
      base::anotar_no_log(base::NivelDoLog::Warn, "turbo: o PresentMon não mediu o jogo: " + r.error());
      return;
    }
    // A capture whose average is 0 counts as no capture, so a zero frame rate is not passed on as
    // a measurement.
    if (r->fps_do_jogo_medio > 0) quadros = std::move(*r);
  });
  const monitor::BottleneckAnalysis g = monitor::sample_bottleneck(10);
  // Must come before `quadros` is read. It also waits for a capture that takes longer than the
  // counters.
  t.join();
  m.limite = g.limite;
  m.cpu = g.cpu_total;
  m.nucleo = g.cpu_max_core;
  m.placa = g.gpu_percent;
  if (quadros) {
    m.fps = quadros->fps_do_jogo_medio;
    m.fps_mediana = quadros->fps_do_jogo_mediana;
    m.engasgos_por_minuto = quadros->engasgos_por_minuto;
  }
  m.hz = partida::hz_do_monitor_do_jogo(pid);
  return m;
}

// Declared early because the two need each other: the record built below calls this undo, and the
// undo fills the record before using it.
DesfechoDaEtapa desfazer_turbo_da_abertura_uma_vez(Execucao& execucao);

// Builds the table of functions through which the Turbo reaches the shell. The pieces look up
// state, flags and preferences when called, so the table can be built before the state exists and
// does not go stale when a setting changes.
turbo::AmbienteDoTurbo ambiente_no_app(Execucao& execucao) {
  turbo::AmbienteDoTurbo a;
  a.jogo_aberto = []() -> std::optional<turbo::JogoDoTurbo> {
    const auto j = hardware::ler_jogo_aberto();
    if (!j) return std::nullopt;
    return turbo::JogoDoTurbo{j->pid, j->executavel, j->nome};
  };
  a.energia_ligada = [] { return energia::ler_energia_de_jogo().ligado; };
  a.definir_energia = [](bool ligar) -> Resultado<void> {
    const AppState* e = celulas().estado.load();
    // Without a state there is no run to take the queries from, so default ones go in. The same
    // fallback is used for the governor and for the proof's rounds.
    auto r = energia::definir_energia_de_jogo(ligar, e ? e->execucao->de<energia::ConsultasDaEnergiaDeJogo>()
                                                       : energia::ConsultasDaEnergiaDeJogo{});
    if (!r) return std::unexpected(std::move(r.error()));
    return {};
  };
  a.ligar_frame_boost = [](std::uint8_t m, std::optional<turbo::NivelDeEscala> e, std::optional<std::uint32_t> alvo) {
    // Read at each switch, so a flag changed since the record was filled applies to the next one.
    const Flags f = ler_flags();
    const partida::OpcoesDoFrameBoost opcoes{f.escala_permitida, f.smooth_motion_drs};
    return no_historico([&](HistoricoCarregado& h) { return partida::ligar_frame_boost(opcoes, m, false, e, alvo, h); });
  };
  a.desligar_frame_boost = []() -> Resultado<void> {
    // The running generation is stopped first, outside the history; only then is the history taken
    // to undo what was set through the driver.
    partida::parar_geracao_do_frame_boost();
    return no_historico([](HistoricoCarregado& h) { return partida::desfazer_geracao_pelo_driver(h); });
  };
  a.gerador_trabalhando = [] {
    const auto s = gerador::estado_do_gerador().situacao;
    // Looking for the window and having no frames yet count as working too, so a generator that
    // has just started is not taken for a stopped one.
    return s == gerador::SituacaoDoGerador::ProcurandoJanela || s == gerador::SituacaoDoGerador::Gerando ||
           s == gerador::SituacaoDoGerador::SemQuadros;
  };
  a.somas_do_gerador = [] {
    // One reading supplies all five sums, so the seconds and the frame totals belong to the same
    // moment of the session.
    const auto s = gerador::estado_do_gerador().sessao;
    return turbo::SomasDaSessaoDoTurbo{s.segundos, s.soma_do_jogo, s.soma_apresentados, s.soma_exibidos,
                                       s.segundos_exibidos};
  };
  a.apresentacao = [](std::uint32_t pid) -> std::optional<std::pair<bool, bool>> {
    // A three-second capture. A failed one gives no value, which differs from a pair of false
    // values: the first says whether presentation is by copy, the second whether the game uses
    // DirectX, version 9 included.
    auto c = medicao::capturar_presentmon(pid, 3);
    if (!c) return std::nullopt;
    auto r = medicao::resumir_presentmon(*c);
    if (!r) return std::nullopt;
    return std::pair{r->apresentacao == medicao::ModoDeApresentacao::Copiada,
                     r->api == medicao::ApiGrafica::DirectX || r->api == medicao::ApiGrafica::DirectX9};
  };
  // Answers whether this call added the base FPS limit, not whether one exists. If the history
  // already holds the entry, `antes` is true and the answer is false, even though the limit is in
  // place.
  a.travar_base = [](const std::string& exe) {
    return no_historico([&](HistoricoCarregado& h) {
      const std::string id = driver::id_do_limite_nvidia(exe);
      // Scans the history afresh at each call, so the same lambda serves before and after the lock
      // is applied.
      auto tem = [&] {
        for (const auto& e : h.entradas)
          if (e.optimization_id == id) return true;
        return false;
      };
      const bool antes = tem();
      // Both looks and this change share one hold of the history; with separate holds, an entry
      // added by someone else in between could pass for this call's own.
      partida::travar_fps_base(h);
      return !antes && tem();
    });
  };
  // Three outcomes: true when the entry was undone, false when the history holds no such entry,
  // and an error when the undo failed.
  a.soltar_base = [](const std::string& id) -> Resultado<bool> {
    return no_historico([&](HistoricoCarregado& h) -> Resultado<bool> {
      bool tem = false;
      for (const auto& e : h.entradas) tem = tem || e.optimization_id == id;
      if (!tem) return false;
      auto r = mudancas::desfazer_do_historico(id, h);
      if (!r) return std::unexpected(std::move(r.error()));
      // The undo can fail in two ways: the call itself returns an error, or it returns a report
      // with `success` false. Both become errors here.
      if (!r->success) return std::unexpected(r->message);
      return true;
    });
  };
  a.pode_acalmar = [] {
    // The automatic game mode preference settles the answer without touching the history.
    // Otherwise calming is allowed only while the history shows no game mode on, the same mode
    // that devolver_acalmados switches off.
    if (load_preferences().auto_game_mode) return false;
    return no_historico([](HistoricoCarregado& h) { return !partida::modo_jogo_ligado(h.entradas); });
  };
  a.acalmar = [] {
    const AppState* e = celulas().estado.load();
    return partida::governar_jogo_aberto(e ? e->execucao->de<partida::ConsultasDoGovernador>() : partida::ConsultasDoGovernador{});
  };
  a.devolver_acalmados = [] { return no_historico([](HistoricoCarregado& h) { return partida::desligar_modo_jogo(h); }); };
  // The dereference relies on medir_o_jogo never returning empty. If a path without a value is
  // added there, this line has to turn it into an error.
  a.medir = [](std::uint32_t pid) -> Resultado<turbo::MedidaDoJogo> { return *medir_o_jogo(pid); };
  a.escala_permitida = [] { return ler_flags().escala_permitida; };
  // Without a state the answer is no, so the start-up recovery sees safe mode as off.
  a.modo_seguro = [] {
    const AppState* e = celulas().estado.load();
    return e && e->execucao->modo_seguro();
  };
  a.emitir = emissor_do_console();
  a.dormir = [](so::Duracao d) { so::relogio().dormir(d); };
  a.agora_unix = [] { return base::agora_unix(); };
  a.medir_rodada = [](std::uint32_t pid, const std::string& exe, turbo::LadoDaRodada lado, std::uint64_t s) {
    const AppState* e = celulas().estado.load();
    return turbo::medir_rodada_da_prova(pid, exe, lado, s,
                                        e ? e->execucao->de<frame_boost::ConsultasDoGeradorProprio>()
                                          : frame_boost::ConsultasDoGeradorProprio{});
  };
  // Starts the work as a named task and gives the caller no result: both outcomes are discarded,
  // so `corpo` has to report its own progress and failures. The proof's limit applies inside the
  // task.
  a.lancar = [](std::string nome, std::function<void()> corpo) {
    (void)lancar_tarefa(nome, [nome, corpo = std::move(corpo)] { (void)rodar_bloqueante(nome, LIMITE_DA_PROVA, corpo); });
  };
  // Weak on purpose: the record lives in the run, so a shared pointer here would make the run own
  // itself and never be freed. Once the run is gone, the call does nothing.
  a.desfazer_da_abertura = [ex = execucao.weak_from_this()] {
    if (const auto e = ex.lock()) (void)desfazer_turbo_da_abertura_uma_vez(*e);
  };
  return a;
}

// The run's Turbo record gets the shell's pieces once, the first time the run needs them.
void preencher_turbo(Execucao& execucao, AppState* estado) {
  auto& c = celulas();
  // Only the first state is kept. The exchange succeeds from null alone, so a later call with
  // another state changes nothing, and a call with null leaves the cell as it was.
  if (estado) {
    AppState* antes = nullptr;
    (void)c.estado.compare_exchange_strong(antes, estado);
  }
  // Filled even when no state was given; the state can follow through the cell without a second
  // fill. A second fill would also replace the record while commands are holding references to it.
  std::call_once(execucao.de<TurboPreenchido>().feito,
                 [&execucao] { execucao.de<turbo::AmbienteDoTurbo>() = ambiente_no_app(execucao); });
}

// The reference points into the run, so work that may outlive the command must hold the run and
// fetch the record from it again.
const turbo::AmbienteDoTurbo& ambiente_do_comando(ContextoDoComando& c) {
  preencher_turbo(c.execucao, &c.estado);
  return c.execucao.de<turbo::AmbienteDoTurbo>();
}

// Expects the lock of the undo's outcome to be held. Nothing it calls may go through the record's
// desfazer_da_abertura, which would ask the same thread for the same non-recursive mutex.
DesfechoDaEtapa desfazer_turbo_da_abertura(Execucao& execucao) {
  preencher_turbo(execucao, nullptr);
  const auto& a = execucao.de<turbo::AmbienteDoTurbo>();
  // The result is kept and judged only after game power was handled, so a failed restore does not
  // skip that step. The outcome returned describes the proof alone.
  auto r = turbo::restaurar_prova_interrompida(a);
  // Game power a killed Turbo left on is given back too, whatever the proof's marker held.
  (void)turbo::devolver_energia_do_turbo_na_abertura(a);
  if (!r) return DesfechoDaEtapa::falhou(std::move(r.error()));
  // Success with nothing inside means there was no interrupted proof to restore; otherwise the
  // inner value is what the step reports.
  if (!*r) return DesfechoDaEtapa::nada();
  return DesfechoDaEtapa::feito(std::move(**r));
}

// The start-up undo of a killed Turbo's proof marker and game power runs once, before any switch or
// proof of this run: after one, it would take this run's own marker or game power for the killed
// run's and undo them. The recovery step reports what it did, whoever ran it first.
DesfechoDaEtapa desfazer_turbo_da_abertura_uma_vez(Execucao& execucao) {
  auto& u = celulas().undo_da_abertura;
  std::lock_guard g(u.trava);
  // Runs at the first call only. If that one fails, the recovery step and each later switch get
  // the same stored failure.
  if (!u.desfecho) u.desfecho = desfazer_turbo_da_abertura(execucao);
  return *u.desfecho;
}

// A switch or proof of this run, after the start-up undo of a killed Turbo and under the command's limit.
// The work holds the run: it may outlive this call when the limit passes.
template <class F>
Resultado<JsonOrdenado> turbo_no_bloqueante(ContextoDoComando& c, std::string nome, so::Duracao limite, F f) {
  (void)ambiente_do_comando(c);
  // The undo is part of the work and so runs before `f` on the same thread. Its outcome does not
  // block the switch: `f` runs after a failed undo as well.
  auto r = rodar_bloqueante(std::move(nome), limite, [ex = c.execucao.shared_from_this(), f = std::move(f)]() mutable {
    (void)desfazer_turbo_da_abertura_uma_vez(*ex);
    return f(ex->de<turbo::AmbienteDoTurbo>());
  });
  // This error is the runner's, such as the limit passing. The command's own failure sits one
  // level deeper and is returned by the line below.
  if (!r) return std::unexpected(std::move(r.error()));
  return std::move(*r);
}

// Runs on the calling thread; unlike the switches, this handler adds neither a limit nor the
// start-up undo.
Resultado<JsonOrdenado> turbo_painel(ContextoDoComando& c) {
  return turbo::painel_do_turbo(ambiente_do_comando(c));
}

Resultado<JsonOrdenado> turbo_ligar(ContextoDoComando& c) {
  auto lembrado = c.argumentos.ler<std::optional<bool>>("lembrado");
  // Tests whether the argument could be read, not its value: an absent `lembrado` is accepted and
  // reaches turbo_ligar as an empty optional.
  if (!lembrado) return std::unexpected(std::move(lembrado.error()));
  // Switching on is refused while the console is still opening. turbo_desligar has no such check,
  // so switching off works at that time too.
  if (!console_aberto()) return falha(std::string(turbo::AINDA_ABRINDO));
  return turbo_no_bloqueante(c, "turbo_ligar", LIMITE_DO_TURBO,
                             [l = *lembrado](const turbo::AmbienteDoTurbo& a) { return turbo::turbo_ligar(a, l); });
}

Resultado<JsonOrdenado> turbo_desligar(ContextoDoComando& c) {
  return turbo_no_bloqueante(c, "turbo_desligar", LIMITE_DO_TURBO,
                             [](const turbo::AmbienteDoTurbo& a) { return turbo::turbo_desligar(a); });
}

Resultado<JsonOrdenado> turbo_receitas(ContextoDoComando&) { return turbo::turbo_receitas(); }

Resultado<JsonOrdenado> turbo_do_jogo(ContextoDoComando& c) {
  auto nome = c.argumentos.ler<std::string>("nome");
  if (!nome) return std::unexpected(std::move(nome.error()));
  auto menor = c.argumentos.ler<std::optional<bool>>("menor");
  // As with `lembrado`, only an unreadable value fails here; an absent `menor` is passed on empty.
  if (!menor) return std::unexpected(std::move(menor.error()));
  return turbo::turbo_do_jogo(*nome, *menor);
}

Resultado<JsonOrdenado> turbo_esquecer(ContextoDoComando& c) {
  return turbo::turbo_esquecer(ambiente_do_comando(c));
}

Resultado<JsonOrdenado> turbo_atraso(ContextoDoComando& c) {
  // Required here, unlike in turbo_do_jogo: it is read as a plain bool, so there is no empty case
  // to pass on.
  auto menor = c.argumentos.ler<bool>("menor");
  if (!menor) return std::unexpected(std::move(menor.error()));
  return turbo::turbo_atraso(ambiente_do_comando(c), *menor);
}

Resultado<JsonOrdenado> turbo_provar(ContextoDoComando& c) {
  if (!console_aberto()) return falha(std::string(turbo::AINDA_ABRINDO));
  return turbo_no_bloqueante(c, "turbo_provar", LIMITE_DA_PROVA,
                             [](const turbo::AmbienteDoTurbo& a) -> Resultado<JsonOrdenado> {
    auto r = turbo::provar_turbo(a, false);
    if (!r) return std::unexpected(std::move(r.error()));
    return json::escrever(*r);
  });
}

Resultado<JsonOrdenado> turbo_prova_guardada(ContextoDoComando&) {
  const auto r = turbo::ler_resultado_da_prova_turbo();
  // With no stored proof the page gets a JSON null and not an error.
  return r ? turbo::resultado_da_prova_para_a_pagina(*r) : JsonOrdenado(nullptr);
}

Resultado<JsonOrdenado> turbo_compartilhar(ContextoDoComando& c) {
  (void)ambiente_do_comando(c);
  // The record was filled on the calling thread just before; the work holds the run, so the record
  // stays alive even if the limit passes first.
  auto r = rodar_bloqueante("turbo_compartilhar", LIMITE_DA_MEMORIA, [ex = c.execucao.shared_from_this()] {
    const auto placa = partida::ler_placa_pelo_dxgi();
    return turbo::texto_da_prova_do_turbo(ex->de<turbo::AmbienteDoTurbo>(),
                                          placa ? std::optional<std::string>(placa->nome) : std::nullopt);
  });
  // The two failures are told apart: one from the runner gets a prefix saying what was being done,
  // while one from the text itself goes to the page unchanged.
  if (!r) return falha("Falha ao montar o texto: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return JsonOrdenado(**r);
}

std::optional<std::string> executavel_aberto() {
  const auto j = hardware::jogo_em_execucao();
  return j ? std::optional<std::string>(j->executavel) : std::nullopt;
}

Resultado<JsonOrdenado> memoria_para_o_jogo(ContextoDoComando&) {
  return turbo::vista_da_memoria_para_json(turbo::montar_vista_da_memoria(executavel_aberto()));
}

Resultado<JsonOrdenado> memoria_fechar(ContextoDoComando& c) {
  auto nome = c.argumentos.ler<std::string>("nome");
  if (!nome) return std::unexpected(std::move(nome.error()));
  // Read once, so the process id and the executable come from the same game; two readings could
  // straddle a game closing and another opening. Without a game both are passed empty.
  const auto j = hardware::jogo_em_execucao();
  auto r = turbo::memoria_fechar(*nome, j ? std::optional<std::uint32_t>(j->pid) : std::nullopt,
                                 j ? std::optional<std::string>(j->executavel) : std::nullopt,
                                 [](so::Duracao d) { so::relogio().dormir(d); });
  if (!r) return std::unexpected(std::move(r.error()));
  return turbo::vista_da_memoria_para_json(*r);
}

}  // namespace

void registrar_comandos_do_turbo(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, turbo_prova_guardada, turbo_receitas, memoria_fechar, memoria_para_o_jogo, turbo_atraso,
                    turbo_do_jogo, turbo_esquecer, turbo_painel, turbo_compartilhar, turbo_desligar, turbo_ligar,
                    turbo_provar);
}

// The start-up recovery may already have filled the record without a state. In that case this call
// only supplies the state.
void registrar_turbo(Execucao& execucao, AppState& estado) { preencher_turbo(execucao, &estado); }

namespace teste {
void preencher_turbo_do_app(Execucao& execucao, AppState* estado) {
  // Overwrites whatever state was there, null included, where preencher_turbo would keep the first
  // one.
  celulas().estado.store(estado);
  // Uses up the once flag with an empty body, so that a later preencher_turbo does not fill the
  // record again over what is assigned next or over a fake put in afterwards.
  std::call_once(execucao.de<TurboPreenchido>().feito, [] {});
  execucao.de<turbo::AmbienteDoTurbo>() = ambiente_no_app(execucao);
}
}  // namespace teste

DesfechoDaEtapa desfazer_prova_do_turbo_interrompida(Execucao& execucao) {
  return desfazer_turbo_da_abertura_uma_vez(execucao);
}

}  // namespace quelmo::app
