/*
 * Serves the readings taken in the background (main monitor mode, last frame measurement, network
 * probe) from caches that separate tasks refill. A collection step copies what the cache holds,
 * starts a refresh if that is missing or old, and writes metrics from the copy, with their age, or
 * unknown ones with a reason. A reservation on the cache keeps a second refresh from starting
 * while one is running. Apart from that, montar_cadeia_de_latencia reads finished metrics and adds
 * up the known stages of the delay between mouse and screen, so it belongs after the steps that
 * write them.
 */
#include "medicao/leituras_de_fundo.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <thread>

#include "acesso/sondas.hpp"
#include "base/numeros.hpp"
#include "base/textos.hpp"
#include "comandos/tarefas.hpp"
#include "medicao/leituras_ao_vivo.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"


namespace quelmo::medicao {

namespace {

using U = MetricUnit;

// Turns a nanosecond count into whole milliseconds: 2,500,000 becomes 2. A negative duration is
// raised to 0 before the cast, which would otherwise turn it into an enormous age.
std::uint64_t ms_de(so::Duracao d) { return static_cast<std::uint64_t>(std::max<std::int64_t>(0, d.count()) / 1'000'000); }


// Starts a cache's refresh unless one is already in flight; never waits for it.
template <class T, class F>
void iniciar_atualizacao(ColetorDeMetricas& c, const std::shared_ptr<CacheDeFundo<T>>& cache, const std::string& nome,
                         const F& tarefa) {
  // From here on the reservation is held, and each way out must give it back: the guard inside the
  // task, or the catch below when the launch fails.
  if (!cache->reservar()) return;
  // A refresh that fails must still clear the flag: otherwise no later collection could start one.
  auto trabalho = [cache, tarefa, nome]() {
    // Declared outside the try, so it releases the cache after the task and any log line about its
    // failure. The reference stays valid because the lambda holds its own shared_ptr, even if the
    // collector is gone.
    struct Libera {
      CacheDeFundo<T>& c;
      ~Libera() { c.liberar(); }
    } libera{*cache};
    try {
      tarefa(cache);
    } catch (const std::exception& e) {
      base::anotar_no_log(base::NivelDoLog::Warn, fmt::format("{} falhou: {}", nome, e.what()));
    }
  };
  try {
    // A launcher set on the collector takes the place of the program's own thread.
    if (c.lancar_em_segundo_plano) c.lancar_em_segundo_plano(nome, std::move(trabalho));
    else app::lancar_thread(std::move(trabalho));
  } catch (const std::exception& e) {
    // If the launch throws before the work has run, the guard inside it never existed, so the
    // reservation is released here.
    cache->liberar();
    base::anotar_no_log(base::NivelDoLog::Warn, fmt::format("coletor: não consegui iniciar {}: {}", nome, e.what()));
  }
}

}  // namespace

void atualizar_leitura_de_fundo(const std::shared_ptr<CacheDaLeituraDeFundo>& cache, const FontesDaLeituraDeFundo& fontes) {
  LeituraDeFundo r;
  // Stops at the first main monitor. If none is listed, the monitor fields keep their initial
  // values and the measurement is still stored.
  for (const auto& m : acesso::listar_monitores(true)) {
    if (!m.principal) continue;
    r.monitor_principal = true;
    r.hz = m.hz_atual;
    break;
  }
  if (fontes.ultima_medicao) r.medicao = fontes.ultima_medicao();
  // Stamped after the sources were read, so the age counts from the end of the reading. An
  // exception before this point leaves the previous reading in the cache.
  r.guardada_em = so::relogio().monotonico();
  cache->guardar(std::move(r));
}

void medir_sonda_de_rede(const std::shared_ptr<CacheDaSondaDeRede>& cache) {
  ResultadoDaSonda r;
  r.perda = NadaEnviado{};
  r.guardado_em = so::relogio().monotonico();
  cache->guardar(std::move(r));
}

// ---- Latency chain ----

CadeiaDeLatencia montar_cadeia_de_latencia(const Telemetry& t) {
  // Gives null both for a missing key and for a metric without a value, so callers may dereference
  // the value after one check. The pointer refers into the map of t, which must not change
  // meanwhile.
  auto valor = [&](std::string_view chave) -> const Metric* {
    auto it = t.metrics.find(std::string(chave));
    return it != t.metrics.end() && it->second.value ? &it->second : nullptr;
  };
  CadeiaDeLatencia c;
  // The stages start as unknown, with the reason in the origin text; a usable metric replaces the
  // number, the quality and that text together.
  ParcelaDeLatencia entrada{EtapaDaLatencia::Entrada, std::nullopt, MetricQuality::UNKNOWN,
                            "o Windows não publica a taxa de varredura do mouse; medi-la exige contar os relatos que "
                            "chegam à janela deste aplicativo"};
  if (const Metric* m = valor("input.polling_rate"); m && *m->value > 0) {
    // A whole polling period, the longest an input can wait: 1000 Hz gives 1 ms and 125 Hz gives 8
    // ms. The check for a positive rate avoids dividing by zero.
    entrada.ms = 1000.0 / *m->value;
    entrada.qualidade = MetricQuality::ESTIMATED;
    entrada.origem = "pior caso de um ciclo de varredura do mouse, de input.polling_rate";
  }
  ParcelaDeLatencia jogo{EtapaDaLatencia::JogoEPlaca, std::nullopt, MetricQuality::UNKNOWN,
                         "exige uma medição de quadros durante a partida (frametime.mean)"};
  if (const Metric* m = valor("frametime.mean")) {
    jogo.ms = m->value;
    // The quality is inherited from the metric, so an estimated frame time stays an estimate here.
    jogo.qualidade = m->quality;
    jogo.origem = "frametime.mean, por " + m->source;
  }
  ParcelaDeLatencia fila{EtapaDaLatencia::Fila, std::nullopt, MetricQuality::UNKNOWN,
                         "exige os eventos de conclusão da GPU; hoje só é capturado o início da apresentação"};
  ParcelaDeLatencia apresentacao{EtapaDaLatencia::Apresentacao, std::nullopt, MetricQuality::UNKNOWN,
                                 "a taxa de atualização da tela não foi lida"};
  if (const Metric* m = valor("display.refresh"); m && *m->value > 0) {
    // One full screen cycle: 60 Hz gives about 16.7 ms, 144 Hz about 6.9 ms.
    apresentacao.ms = 1000.0 / *m->value;
    apresentacao.qualidade = MetricQuality::ESTIMATED;
    apresentacao.origem =
        "pior caso de um ciclo da tela, de display.refresh; depende de o jogo estar sincronizado com ela, o que não é "
        "lido daqui";
  }
  ParcelaDeLatencia tela{EtapaDaLatencia::Tela, std::nullopt, MetricQuality::UNKNOWN,
                         "só um aparelho apontado para o monitor mede isto; o número do fabricante é de laboratório"};
  // The stages are copied into the list, so they have to be complete by now; later changes to the
  // local variables would not reach the result.
  c.parcelas = {entrada, jogo, fila, apresentacao, tela};
  for (const auto& p : c.parcelas) {
    if (!p.ms || p.qualidade == MetricQuality::UNKNOWN) continue;
    // Sums only the stages with a value, which makes the result a floor and not the full delay;
    // with none it stays empty. A frame time of 8 ms and a 60 Hz screen give about 24.7 ms from 2
    // stages.
    c.piso_ms = c.piso_ms.value_or(0) + *p.ms;
    ++c.etapas_com_valor;
  }
  // Has to match the number of stages put in the list above.
  c.etapas_totais = 5;
  if (jogo.ms && apresentacao.ms) {
    const double f = *jogo.ms, ciclo = *apresentacao.ms;
    // The 2 ms margin avoids naming a side when both are close. Frames of 5 ms on a 16.7 ms screen
    // point to the screen, 20 ms on 6.9 ms to the machine, and 16 ms on 16.7 ms add no remark.
    if (ciclo > f + 2)
      c.observacoes.push_back(fmt::format(
          "A máquina desenha um quadro em {} ms e a tela leva até {} ms para mostrá-lo. Nesta parte da corrente "
          "quem manda é a tela: mais quadros por segundo não encurtam essa espera.",
          base::decimal_br(f), base::decimal_br(ciclo)));
    else if (f > ciclo + 2)
      c.observacoes.push_back(fmt::format(
          "A tela está pronta a cada {} ms e a máquina entrega um quadro a cada {} ms. Aqui quem manda é a "
          "máquina, e o que foi medido dela está no diagnóstico de gargalo.",
          base::decimal_br(ciclo), base::decimal_br(f)));
  }
  return c;
}

// ---- The collection's background steps ----

namespace etapas {

std::optional<LeituraDeFundo> consultar_leitura_de_fundo(ColetorDeMetricas& c) {
  auto copia = c.leitura_de_fundo->copia();
  // Age is taken on the monotonic clock, so changing the system time does not affect it. An old
  // copy is still returned while its refresh runs.
  if (!copia || so::relogio().monotonico() - copia->guardada_em >= std::chrono::seconds(10)) {
    // A refresh function set on the collector replaces the default one, which captures the sources
    // by value and so does not need the collector to outlive it.
    auto tarefa = c.atualizar_fundo;
    if (!tarefa)
      tarefa = [fontes = c.fontes_do_fundo](const std::shared_ptr<CacheDaLeituraDeFundo>& cache) {
        atualizar_leitura_de_fundo(cache, fontes);
      };
    iniciar_atualizacao(c, c.leitura_de_fundo, "coletor: modo de vídeo e última medição", tarefa);
  }
  return copia;
}

}  // namespace etapas

std::shared_ptr<CacheDaLeituraDeFundo> pedir_leitura_de_fundo(ColetorDeMetricas& c) {
  (void)etapas::consultar_leitura_de_fundo(c);
  // Hands out the shared cache itself, not a copy, so the caller can see the refresh arrive; right
  // after the first call it may still be empty.
  return c.leitura_de_fundo;
}

namespace etapas {

void gravar_taxa_da_tela(const std::optional<LeituraDeFundo>& leitura, Telemetry& t) {
  if (!leitura) {
    gravar(t, "display.refresh", metrica_desconhecida(U::hertz, "a primeira leitura do modo de vídeo ainda não voltou"));
  } else if (leitura->monitor_principal && leitura->hz != 0) {
    Metric m = metrica_medida(static_cast<double>(leitura->hz), U::hertz, "win32");
    // The age counts from when the reading was stored, not from this collection.
    m.age_ms = ms_de(so::relogio().monotonico() - leitura->guardada_em);
    gravar(t, "display.refresh", std::move(m));
  } else {
    gravar(t, "display.refresh", metrica_desconhecida(U::hertz, "o Windows não informou o modo do monitor principal"));
  }
}

void gravar_quadros_da_partida(const std::optional<LeituraDeFundo>& leitura, Telemetry& t) {
  constexpr std::string_view PADRAO =
      "medido durante a partida por ETW (windows::frames), com o jogo em primeiro plano; o painel não mede quadros";
  // Defaults for nine keys, which the early returns below rely on. The measurement step later
  // replaces fps.average, fps.low_1pct and the three frame times; the others keep this reason.
  for (auto [chave, u] : {std::pair{"fps.rendered", U::fps}, {"fps.generated", U::fps}, {"fps.displayed", U::fps},
                          {"fps.average", U::fps}, {"fps.low_1pct", U::fps}, {"fps.low_01pct", U::fps},
                          {"frametime.mean", U::milliseconds}, {"frametime.p95", U::milliseconds},
                          {"frametime.p99", U::milliseconds}})
    gravar(t, chave, metrica_desconhecida(u, PADRAO));
  for (auto [chave, u, motivo] :
       {std::tuple{"input.mouse_polling", U::hertz, "exige ler o descritor USB do mouse; sem provedor nesta versão"},
        std::tuple{"input.consistency", U::percent, "exige captura de entrada durante o jogo; sem provedor nesta versão"},
        std::tuple{"cpu.package_power", U::watts, "exige RAPL por driver assinado; o QUELMO não instala driver"}})
    gravar(t, chave, metrica_desconhecida(u, motivo));

  if (!leitura) return;
  // A reading without a measurement differs from no reading at all: the refresh did come back and
  // found none, so the average gets a more exact reason.
  if (!leitura->medicao) {
    gravar(t, "fps.average", metrica_desconhecida(U::fps, "ainda não há medição de quadros guardada nesta máquina"));
    return;
  }
  const UltimaMedicao& m = *leitura->medicao;
  const std::uint64_t agora = base::agora_unix();
  // A measurement dated ahead of the current time gets age 0, because the unsigned subtraction
  // would wrap.
  const std::uint64_t idade_s = agora > m.quando ? agora - m.quando : 0;
  // Exactly 1800 seconds is still accepted. At 2700 seconds the average and the 1% low say the
  // measurement is 45 min old, and no number is published.
  if (idade_s > 1800) {
    const std::string motivo = fmt::format("a última medição de quadros é de {} min atrás, em {}", idade_s / 60, m.jogo);
    gravar(t, "fps.average", metrica_desconhecida(U::fps, motivo));
    gravar(t, "fps.low_1pct", metrica_desconhecida(U::fps, motivo));
    return;
  }
  gravar_quadros_da_medicao(m, agora, t);
}

void gravar_quadros_da_medicao(const UltimaMedicao& m, std::uint64_t agora, Telemetry& t) {
  // Repeats the guard against a future date, since the caller supplies agora. A measurement 90
  // seconds old is marked as 90,000 ms.
  const std::uint64_t idade_ms = (agora > m.quando ? agora - m.quando : 0) * 1000;
  // The frames came from the capture tool or from the program's own event tracing: say which.
  const std::string fonte = m.por_presentmon ? "presentmon" : "etw";
  const std::string motivo = "medido em " + m.jogo + " durante a partida";
  auto envelhecida = [&](Metric x) { return envelhecer_metrica(std::move(x), idade_ms); };

  gravar(t, "fps.average", envelhecida(metrica_estimada_com_motivo(m.fps, U::fps, fonte, motivo)));
  // A short sample still gives an average, published above, but the 1% low and the stutter rate
  // depend on a few rare frames and are withheld.
  if (m.confiavel) {
    gravar(t, "fps.low_1pct", envelhecida(metrica_estimada_com_motivo(m.low_1pct, U::fps, fonte, motivo)));
    gravar(t, "frametime.stutters_per_minute",
           envelhecida(metrica_estimada_com_motivo(m.engasgos_por_minuto, U::count, fonte,
                                                   "quadros acima do dobro da mediana em " + m.jogo)));
  } else {
    constexpr std::string_view CURTA = "a amostra foi curta demais para a cauda da distribuição significar algo";
    gravar(t, "fps.low_1pct", metrica_desconhecida(U::fps, CURTA));
    gravar(t, "frametime.stutters_per_minute", metrica_desconhecida(U::count, CURTA));
  }

  // A share of very few stutters says little, so at least 8 are required: with 5, the metric is
  // unknown and the reason gives that count.
  if (m.trancos_com_disco_pct && m.trancos_medidos && *m.trancos_medidos >= 8) {
    gravar(t, "frametime.stutters_with_disk",
           conferir_faixa_percentual(envelhecida(metrica_estimada_com_motivo(
               *m.trancos_com_disco_pct, U::percent, fonte + "+pdh",
               fmt::format("{} trancos cruzados com o disco em {}", *m.trancos_medidos, m.jogo)))));
  } else if (m.trancos_medidos) {
    gravar(t, "frametime.stutters_with_disk",
           metrica_desconhecida(U::percent, fmt::format("só {} trancos na partida: poucos para uma proporção", *m.trancos_medidos)));
  } else {
    gravar(t, "frametime.stutters_with_disk",
           metrica_desconhecida(U::percent, "esta medição é de uma versão anterior, que não cruzava trancos com o disco"));
  }

  // These values are optional in the measurement, and an absent one is written as unknown instead
  // of as 0% usage.
  for (auto [chave, v] : {std::pair{"match.cpu_usage", m.cpu_uso_pct}, std::pair{"match.gpu_usage", m.gpu_uso_pct}}) {
    if (v)
      gravar(t, chave,
             conferir_faixa_percentual(envelhecida(
                 metrica_estimada_com_motivo(*v, U::percent, "pdh", "medido durante a partida em " + m.jogo))));
    else
      gravar(t, chave, metrica_desconhecida(U::percent, "esta medição é de uma versão anterior, que não guardava o contexto"));
  }

  // The mean written here is what montar_cadeia_de_latencia takes as its game and card stage.
  for (auto [chave, v] : {std::pair{"frametime.mean", m.frametime_medio_ms}, std::pair{"frametime.p95", m.frametime_p95_ms},
                          std::pair{"frametime.p99", m.frametime_p99_ms}}) {
    if (v)
      gravar(t, chave, envelhecida(metrica_estimada_com_motivo(*v, U::milliseconds, fonte, motivo)));
    else
      gravar(t, chave,
             metrica_desconhecida(U::milliseconds, "esta medição é de uma versão anterior, que não guardava a distribuição"));
  }
}

void gravar_qualidade_da_rede(ColetorDeMetricas& c, Telemetry& t) {
  const auto sonda = c.sonda_de_rede->copia();
  const auto agora = so::relogio().monotonico();
  // The refresh starts at 60 seconds but the copy is used until 300, so a slow probe does not
  // blank the network keys. This collection still writes from the copy taken above.
  if (!sonda || agora - sonda->guardado_em >= std::chrono::seconds(60))
    iniciar_atualizacao(c, c.sonda_de_rede, "coletor: sonda de rede", c.sondar_rede);
  if (!sonda) {
    constexpr std::string_view AINDA = "a primeira medição de rede ainda não voltou";
    gravar(t, "network.latency", metrica_desconhecida(U::milliseconds, AINDA));
    gravar(t, "network.jitter", metrica_desconhecida(U::milliseconds, AINDA));
    gravar(t, "network.packet_loss", metrica_desconhecida(U::percent, AINDA));
    return;
  }
  const std::uint64_t idade_ms = ms_de(agora - sonda->guardado_em);
  // Past five minutes the numbers are dropped instead of shown as old: at 420,000 ms all three
  // keys say the measurement is 7 min old.
  if (idade_ms > 300'000) {
    const std::string motivo =
        fmt::format("a última medição de rede tem {} min: o servidor ou a rota podem ter mudado", idade_ms / 60'000);
    gravar(t, "network.latency", metrica_desconhecida(U::milliseconds, motivo));
    gravar(t, "network.jitter", metrica_desconhecida(U::milliseconds, motivo));
    gravar(t, "network.packet_loss", metrica_desconhecida(U::percent, motivo));
    return;
  }
  const std::string alvo = sonda->alvo.value_or("sem alvo");
  // Latency and jitter are judged separately, so one may have a number while the other is unknown.
  for (auto [chave, v] : {std::pair{"network.latency", sonda->latencia_ms}, std::pair{"network.jitter", sonda->jitter_ms}}) {
    if (v)
      gravar(t, chave,
             envelhecer_metrica(metrica_estimada_com_motivo(*v, U::milliseconds, "icmp", "medido contra " + alvo), idade_ms));
    else
      gravar(t, chave, metrica_desconhecida(U::milliseconds, "não houve resposta suficiente para este número"));
  }
  constexpr std::string_view NADA = "nenhum pacote saiu: não é 0% de perda nem 100%, é ausência de dado";
  // The probe's loss is a variant, and only a real count becomes a percentage; the other outcomes
  // each explain why there is none.
  Metric perda = std::visit(
      [&](const auto& p) -> Metric {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, PerdaContada>) {
          // Also prevents a division by zero below. With 3 lost out of 20 sent the result is 15%;
          // the cast to double keeps the division from being an integer one.
          if (p.enviados == 0) return metrica_desconhecida(U::percent, NADA);
          return conferir_faixa_percentual(envelhecer_metrica(
              metrica_estimada_com_motivo(static_cast<double>(p.perdidos) / p.enviados * 100.0, U::percent, "icmp",
                                          fmt::format("{} de {} pacotes contra {}", p.perdidos, p.enviados, alvo)),
              idade_ms));
        } else if constexpr (std::is_same_v<P, NadaEnviado>) {
          return metrica_desconhecida(U::percent, NADA);
        } else if constexpr (std::is_same_v<P, DescartaPingAceitaPorta>) {
          return metrica_desconhecida(U::percent,
                              "o servidor descarta ping mas aceita conexão na porta do jogo: não dá para saber se houve "
                              "perda real");
        } else {
          // The final else takes whatever alternative is left, so a new one added to the variant
          // would compile and get this rate-limit reason unless it has its own branch above.
          return metrica_desconhecida(U::percent, "o servidor limita a taxa de ping: não dá para saber se houve perda real");
        }
      },
      sonda->perda);
  gravar(t, "network.packet_loss", std::move(perda));
}

}  // namespace etapas

}  // namespace quelmo::medicao
