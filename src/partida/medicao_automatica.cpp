/*
 * Decides on each tick whether the game in front is due a measurement and, when it is, measures it
 * and stores the result. medir_partidas_sozinho gathers the tick's signals, avaliar_rodada steps
 * the followed process on and returns a target when one is due, and medir_partida runs the
 * samplers, the ping and the frame capture side by side and joins their results into one record.
 * The helpers between them turn raw counter readings into percentages and a timeline of events.
 * Both writers of the history, anexar_medicao and restaurar_medicoes, share one lock. The frame
 * capture sets the pace: the samplers are stopped when it returns, and nothing is stored if it
 * failed.
 */
#include "partida/medicao_automatica.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>

#include <nlohmann/json.hpp>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "comunidade/envio.hpp"
#include "frame_boost/geracao.hpp"
#include "jogos/catalogo.hpp"
#include "jogos/configuracoes_gta.hpp"
#include "jogos/primeiro_plano.hpp"
#include "medicao/amostrador_cpu.hpp"
#include "medicao/amostrador_gpu.hpp"
#include "medicao/estatistica.hpp"
#include "medicao/sessao_de_quadros.hpp"
#include "mudancas/pendencia.hpp"
#include "partida/arquivos_da_partida.hpp"
#include "partida/rede_partidas.hpp"
#include "rede/pings.hpp"
#include "rede/pings.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/falhas.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::partida {
namespace {

// The history's writers, from the read to the save; one lock per run, as the file is the run's.
struct TravaDasMedicoes {
  std::mutex m;
};
std::mutex& trava_das_medicoes() {
  return so::plataforma().pertences.obter<TravaDasMedicoes>([] { return std::make_shared<TravaDasMedicoes>(); }).m;
}

using namespace std::chrono_literals;

// Sets the length of the ping run only; the length stored in the record comes from the frame
// measurement itself.
constexpr auto DURACAO_DA_JANELA = 20s;
constexpr auto INTERVALO_DO_PROCESSADOR = 500ms;
// Only keep a worker that never answers from holding the tick for ever.
constexpr so::Duracao LIMITE_DA_DETECCAO = std::chrono::minutes(10);
constexpr so::Duracao LIMITE_DOS_QUADROS = std::chrono::minutes(10);
constexpr so::Duracao LIMITE_DO_PING = std::chrono::minutes(2);
constexpr double JANELA_DO_DISCO_S = 0.3;
constexpr double DISCO_OCUPADO_PCT = 40.0;
constexpr std::uint64_t BITS_TERMICOS = 0x20 | 0x40;
constexpr std::uint64_t BITS_DE_HARDWARE = 0x08 | 0x80;

// A clock set back gives 0 instead of wrapping to a huge unsigned number, which would make a
// measurement due at once.
std::uint64_t passou(std::uint64_t agora, std::uint64_t desde) { return agora > desde ? agora - desde : 0; }

double duas_casas(double x) { return std::round(x * 100) / 100; }

// The window in counter ticks: at 10,000,000 ticks per second it is 3,000,000 to each side of the
// stutter.
std::int64_t janela_do_disco(std::int64_t frequencia) {
  return static_cast<std::int64_t>(static_cast<double>(frequencia) * JANELA_DO_DISCO_S);
}

// The disk sample nearest the stutter within the window (the earliest on ties) shows the disk busy.
bool com_disco(std::int64_t tranco, std::int64_t janela, std::span<const std::pair<std::int64_t, double>> disco) {
  const std::pair<std::int64_t, double>* melhor = nullptr;
  // The difference of two 64-bit readings may not fit in 64 bits, so distances are taken in 128.
  __int128 melhor_distancia = 0;
  for (const auto& amostra : disco) {
    __int128 d = static_cast<__int128>(amostra.first) - tranco;
    if (d < 0) d = -d;
    if (d > janela) continue;
    if (!melhor || d < melhor_distancia) {
      melhor = &amostra;
      melhor_distancia = d;
    }
  }
  // With no sample inside the window the answer is false, so such a stutter counts as one without
  // disk.
  return melhor && melhor->second >= DISCO_OCUPADO_PCT;
}

// The two kinds exclude each other and thermal wins: 0x28 has a bit from each mask and is thermal
// only.
bool termico(std::uint64_t m) { return (m & BITS_TERMICOS) != 0; }
bool de_hardware(std::uint64_t m) { return !termico(m) && (m & BITS_DE_HARDWARE) != 0; }

std::string nome_no_log(std::string_view jogo) { return base::escapar_controles(jogo); }

void anotar(base::NivelDoLog nivel, const std::string& texto) { base::anotar_no_log(nivel, base::escapar_controles(texto)); }

// What a worker hands back across threads; kept alive by whoever still holds it.
template <class T>
struct Entrega {
  // pronta tells "finished with nothing" from "not finished yet"; valor alone is empty in both
  // cases.
  std::mutex trava;
  std::condition_variable cv;
  bool pronta = false;
  std::optional<T> valor;

  void entregar(std::optional<T> v) {
    {
      std::lock_guard g(trava);
      valor = std::move(v);
      pronta = true;
    }
    // Notified after the lock is released, so the waiter does not wake only to block on it.
    cv.notify_all();
  }
  // Empty both when the limit passes and when the worker handed over nothing; the caller treats
  // the two alike.
  std::optional<T> esperar(so::Duracao limite) {
    std::unique_lock l(trava);
    if (!so::relogio().esperar(cv, l, limite, [&] { return pronta; })) return std::nullopt;
    return valor;
  }
};

struct ContagemDoHistorico {
  std::uint64_t entradas = 0;
  std::vector<std::string> ids;
};

}  // namespace

// With a game first seen at 1000 and ticks falling on those instants, it is due at 1180, and again
// at 2380 while the process stays the same. p changes only here, and the order of the checks
// decides whether a tick forgets the game, leaves it as it was or moves it on.
std::optional<Medir> avaliar_rodada(PartidaAcompanhada& p, const SinaisDaRodada& s) {
  if (!s.medir_sozinho || !s.elevado) {
    // Losing the preference or the elevation forgets the game, so the 180 s start over once both
    // are back.
    p = {};
    return std::nullopt;
  }
  // These states only pause: p is kept, and the time spent in them still counts towards the next
  // measurement.
  if (s.modo_seguro || s.prova || s.travada) return std::nullopt;
  const std::optional<JogoNaFrente> jogo = s.detectar ? s.detectar() : std::nullopt;
  const std::uint64_t agora = s.agora ? s.agora() : base::agora_unix();
  if (!jogo) {
    p = {};
    return std::nullopt;
  }
  // Another process, even of the same game, starts from zero: medido_em is cleared and the long
  // interval no longer applies.
  if (!p.pid || *p.pid != jogo->pid) {
    p = {jogo->pid, agora, std::nullopt};
    return std::nullopt;
  }
  const bool devida = p.medido_em ? passou(agora, *p.medido_em) >= INTERVALO_ENTRE_MEDICOES_S
                                  : passou(agora, p.visto_desde) >= ESPERA_ANTES_DE_MEDIR_S;
  if (!devida) return std::nullopt;
  // Counter-Strike 2 is measured only in a live round with the player alive, when the game says so.
  if (base::minusculas(jogo->executavel).ends_with("cs2.exe") && s.estado_do_cs2)
    if (const auto cs2 = s.estado_do_cs2(); cs2 && cs2->momento != jogos::MomentoDoCs2::Jogando) return std::nullopt;
  // Marked before the window runs, so a window that fails still uses up its turn.
  p.medido_em = agora;
  return Medir{*jogo, agora};
}

std::optional<EstatisticasDeQuadros> estatisticas_de_quadros(std::span<const double> tempos_ms) {
  // The minimum also guards what follows: the division and the two dereferenced percentiles need a
  // list that is not empty.
  if (tempos_ms.size() < medicao::QUADROS_PARA_CONFIAR) return std::nullopt;
  double soma = 0;
  for (double t : tempos_ms) soma += t;
  return EstatisticasDeQuadros{duas_casas(soma / static_cast<double>(tempos_ms.size())),
                               duas_casas(*medicao::calcular_percentil(tempos_ms, 95)),
                               duas_casas(*medicao::calcular_percentil(tempos_ms, 99))};
}

std::optional<TrancosComDisco> calcular_trancos_com_disco(std::int64_t frequencia, std::span<const std::int64_t> trancos,
                                                          std::span<const std::pair<std::int64_t, double>> disco) {
  // No disk samples means unknown, not 0 %, so the result is empty.
  if (frequencia < 1 || trancos.empty() || disco.empty()) return std::nullopt;
  const std::int64_t janela = janela_do_disco(frequencia);
  std::uint64_t com = 0;
  for (std::int64_t t : trancos)
    if (com_disco(t, janela, disco)) ++com;
  // The share is over all the stutters, including those with no sample near them: 1 with disk out
  // of 4 gives 25 % and medidos 4.
  return TrancosComDisco{static_cast<double>(com) / static_cast<double>(trancos.size()) * 100.0, trancos.size()};
}

std::optional<EventosDaPartida> montar_eventos_da_partida(std::optional<std::int64_t> fim, std::int64_t frequencia,
                                                          double segundos, std::span<const std::int64_t> trancos,
                                                          std::span<const std::pair<std::int64_t, double>> disco,
                                                          std::span<const std::pair<std::int64_t, std::uint64_t>> freios) {
  if (!fim || frequencia < 1) return std::nullopt;
  const double produto = static_cast<double>(frequencia) * segundos;
  // Casting a double that does not fit in int64 is undefined, so the product is held just under
  // 2^63, about 9.22e18. NaN and infinity stop here too.
  if (!std::isfinite(produto) || produto >= 9.2e18) return std::nullopt;
  const auto duracao = static_cast<std::int64_t>(produto);
  if (duracao <= 0) return std::nullopt;
  // Makes sure the subtraction below cannot go under the smallest int64.
  if (*fim < std::numeric_limits<std::int64_t>::min() + duracao) return std::nullopt;
  const std::int64_t inicio = *fim - duracao;
  const double f = static_cast<double>(frequencia);
  // Seconds since the start of the window: at 10,000,000 ticks per second, a reading 25,000,000
  // ticks in is 2.5.
  auto segundo = [&](std::int64_t leitura) { return static_cast<double>(leitura - inicio) / f; };

  EventosDaPartida e;
  std::optional<std::uint64_t> anterior;
  for (const auto& [leitura, motivos] : freios) {
    if (leitura < inicio || leitura > *fim) continue;
    // The first reading inside the window is only the baseline. A brake already on there sets
    // freando_no_inicio and gives no event, since its start was not seen.
    if (!anterior) {
      e.freios_lidos = true;
      e.freando_no_inicio = termico(motivos) || de_hardware(motivos);
    } else {
      // Only a change from off to on is an event, judged against the previous reading in list
      // order, so freios must come in time order. Hardware turning thermal is a new event; thermal
      // easing to hardware is not.
      if (termico(motivos) && !termico(*anterior)) e.lista.push_back({segundo(leitura), TipoDeEvento::FreioTermico, false});
      if (de_hardware(motivos) && !termico(*anterior) && !de_hardware(*anterior))
        e.lista.push_back({segundo(leitura), TipoDeEvento::FreioDeHardware, false});
    }
    anterior = motivos;
  }
  std::vector<std::int64_t> dentro;
  for (std::int64_t t : trancos)
    if (t >= inicio && t <= *fim) dentro.push_back(t);
  // Sorted before the cap is applied, so the stutters that fit are the earliest ones.
  std::sort(dentro.begin(), dentro.end());
  // Counted before the cap, so it may be larger than the number of stutters in the list.
  e.trancos_com_instante = dentro.size();
  const std::int64_t janela = janela_do_disco(frequencia);
  // Brakes are rarer and say more: stutters only fill what room they leave.
  for (std::size_t i = 0; i < dentro.size() && e.lista.size() < MAXIMO_DE_EVENTOS; ++i)
    e.lista.push_back({segundo(dentro[i]), TipoDeEvento::Tranco, com_disco(dentro[i], janela, disco)});
  // Stable, so a brake stays ahead of a stutter at the same instant, as brakes were pushed first.
  std::stable_sort(e.lista.begin(), e.lista.end(), [](const Evento& a, const Evento& b) { return a.segundo < b.segundo; });
  return e;
}

Resultado<void> anexar_medicao(const MedicaoAutomatica& m) {
  // JSON has no NaN or infinity, so such a record is refused before the file is touched.
  if (auto campo = real_obrigatorio_nao_finito(m))
    return falha(fmt::format("a medição tem um valor que não é um número em \"{}\"", *campo));
  const auto caminho = na_pasta_de_dados_absoluta("medicoes.json");
  if (!caminho) return falha(fmt::format("não consegui criar a pasta de dados: {}", SEM_PASTA_DE_DADOS));
  std::lock_guard trava(trava_das_medicoes());
  return anexar_a_lista(*caminho, LIMITE_DO_HISTORICO_DE_MEDICOES, MAXIMO_DE_MEDICOES, m, ler_medicoes_do_texto,
                        serializar_medicao_automatica, ERRO_DE_LEITURA_DAS_MEDICOES,
                        "não consegui gravar o histórico de medições: ");
}

Resultado<void> restaurar_medicoes(std::string_view texto, const std::function<Resultado<void>(std::string_view)>& gravar) {
  // gravar runs with the lock held and must not call anexar_medicao or this function: the mutex is
  // not recursive.
  std::lock_guard trava(trava_das_medicoes());
  return gravar(texto);
}

void medir_partida(const Medir& alvo, EstadoDaMedicaoAutomatica& estado, const ServicosDaMedicao& servicos) {
  const std::string& exe = alvo.jogo.executavel;
  const std::string jogo_no_log = nome_no_log(exe);

  // Taken before the window, so the record tells which changes were in place when it began. The
  // ids are copied out, so the history is not held while measuring.
  ContagemDoHistorico contagem;
  servicos.com_historico([&](mudancas::HistoricoCarregado& h) {
    contagem.entradas = h.entradas.size();
    for (const auto& e : h.entradas) contagem.ids.push_back(e.optimization_id);
  });

  // Shared with the threads by pointer, so each side keeps alive what it uses.
  auto parar = std::make_shared<medicao::SinalDeParada>();
  auto cpu = std::make_shared<std::optional<std::vector<medicao::AmostraDoProcessador>>>();
  // The outer optional stays empty when the sampler threw; the inner one is the sampler's own
  // answer of no data.
  auto gpu = std::make_shared<std::optional<std::optional<medicao::ColetaDaPlaca>>>();
  std::thread thread_cpu, thread_gpu;
  try {
    thread_cpu = servicos.nova_thread([parar, cpu] {
      try {
        *cpu = medicao::rodar_amostrador_do_processador(*parar, INTERVALO_DO_PROCESSADOR);
      } catch (...) {
        base::registrar_excecao(std::current_exception());
      }
    });
    thread_gpu = servicos.nova_thread([parar, gpu] {
      try {
        *gpu = medicao::rodar_amostrador_da_placa(*parar);
      } catch (...) {
        base::registrar_excecao(std::current_exception());
      }
    });
  } catch (const std::system_error& e) {
    // A window that cannot sample is a failed window: the next one is due in 1200 s as after any failure.
    parar->parar();
    // Only the processor thread can be running here. It has to be joined, as destroying a joinable
    // std::thread ends the program.
    if (thread_cpu.joinable()) thread_cpu.join();
    anotar(base::NivelDoLog::Warn,
           fmt::format("medição automática de {} caiu: não consegui iniciar um amostrador: {}", jogo_no_log, e.what()));
    return;
  }

  const auto governador_no_inicio = modo_jogo_na_partida(exe);

  auto ping = std::make_shared<Entrega<rede::SerieDePing>>();
  // Runs alongside the frame capture, so the pings come from the running match. The task is not
  // waited for, hence its own copy of bloquear.
  servicos.lancar("sondar_ping_da_partida", [ping, bloquear = servicos.bloquear] {
    auto sondas = std::make_shared<rede::SerieDePing>();
    auto r = bloquear("pingar_por", LIMITE_DO_PING, [sondas] { *sondas = rede::pingar_por(DURACAO_DA_JANELA); });
    // Delivers on failure too, so the wait further down ends at once instead of running to its
    // limit.
    ping->entregar(r ? std::optional(*sondas) : std::nullopt);
  });

  // On the heap because the work may go on after the limit has passed and still write its result.
  auto quadros = std::make_shared<std::optional<Resultado<medicao::MedicaoDaPartida>>>();
  const auto trabalho = servicos.bloquear("medir_quadros_da_partida", LIMITE_DOS_QUADROS,
                                          [quadros, exe, pid = alvo.jogo.pid] {
                                            quadros->emplace(medicao::medir_quadros_da_partida(exe, pid));
                                          });

  auto& relogio = so::relogio();
  // Read before the joins: the events are placed by counting back from this instant, and time
  // spent waiting for the threads would shift them all.
  const std::int64_t fim = relogio.qpc();
  const std::int64_t frequencia = relogio.qpc_frequencia();
  parar->parar();
  const auto governador_no_fim = modo_jogo_na_partida(exe);
  // The joins are what make *cpu and *gpu readable without a lock, and they come before the early
  // returns below so no path leaves a thread joinable.
  thread_cpu.join();
  thread_gpu.join();

  if (!trabalho) {
    anotar(base::NivelDoLog::Warn, fmt::format("medição automática de {} caiu: {}", jogo_no_log, trabalho.error()));
    return;
  }
  // The outer optional is empty when the work never stored an answer; the inner result carries the
  // measurement's own error.
  if (!*quadros || !**quadros) {
    const std::string erro = *quadros ? (**quadros).error() : std::string("a medição não respondeu");
    anotar(base::NivelDoLog::Info, fmt::format("medição automática de {} não aconteceu: {}", jogo_no_log, erro));
    return;
  }
  const medicao::MedicaoDaPartida& medida = ***quadros;
  const medicao::ResumoDeQuadros& q = medida.quadros;

  std::vector<std::pair<std::int64_t, double>> disco;
  std::vector<std::pair<std::int64_t, std::uint64_t>> freios;
  MedicaoAutomatica m;
  m.versao_do_formato = VERSAO_DO_FORMATO;
  m.jogo = q.nome;
  m.quando = alvo.quando;
  m.fps = q.fps;
  m.low_1pct = q.low_1pct;
  m.engasgos_por_minuto = q.engasgos_por_minuto;
  m.segundos = q.segundos;
  m.confiavel = q.confiavel;
  m.mudancas_aplicadas = contagem.entradas;
  m.aplicadas = contagem.ids;
  m.pid = alvo.jogo.pid;
  if (auto e = estatisticas_de_quadros(q.tempos_ms)) {
    m.frametime_medio_ms = e->medio_ms;
    m.frametime_p95_ms = e->p95_ms;
    m.frametime_p99_ms = e->p99_ms;
  }
  if (*cpu)
    if (auto r = medicao::summarize_cpu_samples(**cpu)) m.cpu_uso_pct = r->uso_medio_pct;
  if (*gpu && **gpu) {
    const medicao::ColetaDaPlaca& c = ***gpu;
    m.placa = c.resumo_da_placa;
    m.gpu_uso_pct = c.gpu_3d_medio_pct;
    disco = c.disco_ocupado;
    freios = c.motivos_da_placa;
  }
  // Without a graphics card collection disco is empty, and both stutter fields stay absent.
  if (auto t = calcular_trancos_com_disco(frequencia, q.instantes_qpc, disco)) {
    m.trancos_com_disco_pct = t->pct;
    m.trancos_medidos = t->medidos;
  }
  // Recorded only when the state was the same at both ends; a window in which it changed belongs
  // to neither state.
  if (governador_no_inicio && governador_no_inicio == governador_no_fim) m.governador = governador_no_inicio;
  m.presentmon = medida.presentmon;
  m.quadros = q.tempos_ms.size();
  m.configuracao_do_jogo = jogos::calcular_impressao_da_config_do_jogo(m.jogo);
  m.eventos = montar_eventos_da_partida(fim, frequencia, q.segundos, q.instantes_qpc, disco, freios);

  // A missing or unsaved ping window costs only the network record; the measurement is still
  // stored.
  if (auto sondas = ping->esperar(LIMITE_DO_PING))
    if (auto janela = rede::resumir_pings(m.jogo, m.quando, *sondas))
      if (auto r = anexar_janela_de_rede(*janela); !r)
        anotar(base::NivelDoLog::Warn, "rede na partida: não gravei a janela: " + r.error());

  m.ambiente = montar_ambiente();
  m.geracao = frame_boost::geracao_em_uso(m.presentmon, servicos.gerador_proprio);
  // If the record is not stored, the event, the community hand-off and the keep-or-undo step are
  // all skipped.
  if (auto r = anexar_medicao(m); !r) {
    anotar(base::NivelDoLog::Warn, fmt::format("medição automática de {} feita, mas não gravada: {}", jogo_no_log, r.error()));
    return;
  }
  anotar(base::NivelDoLog::Info,
         fmt::format("medição automática de {}: {:.0f} FPS, 1% piores {:.0f}", jogo_no_log, m.fps, m.low_1pct));
  if (servicos.emitir) servicos.emitir("prova:automatica", json::JsonOrdenado(nullptr));
  // Only a reliable window is handed on, but the keep-or-undo step below runs either way.
  if (m.confiavel) {
    json::JsonOrdenado envio = json::JsonOrdenado::object();
    envio["jogo"] = jogos::identificar_jogo_do_executavel(exe).nome;
    envio["fps"] = std::isfinite(m.fps) ? json::JsonOrdenado(m.fps) : json::JsonOrdenado(nullptr);
    envio["low"] = std::isfinite(m.low_1pct) ? json::JsonOrdenado(m.low_1pct) : json::JsonOrdenado(nullptr);
    servicos.lancar("enviar_partida_para_a_comunidade",
                    [envio = std::move(envio)] { comunidade::enviar_partida_para_a_comunidade(envio); });
  }
  rodar_passo_do_portao(servicos.com_historico, servicos.emitir, base::agora_unix(), estado.adiados);
}

// The waiting undos come before detection, so they get their turn even when no game is in front or
// measuring is turned off.
void medir_partidas_sozinho(EstadoDaMedicaoAutomatica& estado, const ServicosDaMedicao& servicos) {
  SinaisDaRodada s;
  s.modo_seguro = servicos.modo_seguro && servicos.modo_seguro();
  s.prova = mudancas::PROVA_RODANDO.load();
  s.travada = mudancas::TRAVADA_RODANDO.load();
  if (!s.modo_seguro && !s.prova && !s.travada)
    concluir_desfazer_adiados(servicos.com_historico, servicos.emitir, base::agora_unix(), estado.adiados);
  s.medir_sozinho = !servicos.medir_sozinho || servicos.medir_sozinho();
  // An elevation that cannot be read counts as not elevated, which makes avaliar_rodada forget the
  // followed game.
  s.elevado = so::sistema().elevado().value_or(false);
  s.detectar = [&servicos]() -> std::optional<JogoNaFrente> {
    // Owned jointly with the worker, which may still write after the limit has passed and this
    // call has returned.
    auto achado = std::make_shared<std::optional<JogoNaFrente>>();
    auto r = servicos.bloquear("detectar_jogo_em_primeiro_plano", LIMITE_DA_DETECCAO, [achado] {
      if (auto j = jogos::detectar_jogo_em_primeiro_plano()) *achado = JogoNaFrente{j->executavel, j->pid};
    });
    // A timeout looks the same as no game in front, so the followed game is forgotten.
    if (!r) return std::nullopt;
    return *achado;
  };
  s.agora = [] { return base::agora_unix(); };
  s.estado_do_cs2 = [] { return jogos::ler_estado_do_cs2(); };
  if (auto alvo = avaliar_rodada(estado.acompanhada, s)) medir_partida(*alvo, estado, servicos);
}

}  // namespace quelmo::partida
