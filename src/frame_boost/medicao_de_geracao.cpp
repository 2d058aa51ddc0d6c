/*
 * Turns one capture into the round's record and its verdicts. medir_rodada_de_geracao finds the
 * processes, starts the load sampler on its own thread and captures frames on the calling one.
 * montar_rodada then builds the record, which avaliar_prontidao and casar_com_a_tela read, so it
 * must run before them. A shared counter follows the sampler threads, which lets
 * esperar_amostradores_soltos wait for those a failed capture left behind.
 */
#include "frame_boost/medicao_de_geracao.hpp"

#include <nlohmann/json.hpp>
#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/textos.hpp"
#include "comandos/tarefas.hpp"
#include "frame_boost/ritmo.hpp"
#include "so/plataforma.hpp"

namespace quelmo::frame_boost {
namespace {

// The run's load samplers still running; shared, as a sampler may outlive the wait for it.
struct AmostradoresDoPc {
  std::shared_ptr<std::atomic<int>> rodando = std::make_shared<std::atomic<int>>(0);
};
std::shared_ptr<std::atomic<int>> amostradores_rodando() {
  // Without a machine nobody can take one away under a sampler: a count of its own, waited for by none.
  if (!so::plataforma_atual()) return std::make_shared<std::atomic<int>>(0);
  return so::plataforma().pertences.obter<AmostradoresDoPc>([] { return std::make_shared<AmostradoresDoPc>(); }).rodando;
}

// One rendered frame interval, 1 decimal; none when the rate it comes from is not above zero.
std::optional<double> intervalo_do_quadro(double fps) {
  // Written as a negation so that NaN is refused too; fps <= 0 would let it reach the division.
  if (!(fps > 0)) return std::nullopt;
  return arredondar_casas(1000.0 / fps, 1);
}

// NaoRecomendada is the floor: it and Marginal both end there.
NivelDeProntidao um_degrau_abaixo(NivelDeProntidao n) {
  switch (n) {
    case NivelDeProntidao::Excelente: return NivelDeProntidao::Boa;
    case NivelDeProntidao::Boa: return NivelDeProntidao::Marginal;
    default: return NivelDeProntidao::NaoRecomendada;
  }
}

}  // namespace

std::uint8_t multiplicador_da_rodada(std::optional<TecnologiaDeGeracao> tecnologia, std::uint8_t pedido) {
  if (!tecnologia) return 1;
  // A request of 0 or 1 becomes 2, and 6 becomes 4. The result is never 0, so montar_rodada can
  // divide by it.
  return std::clamp<std::uint8_t>(pedido, 2, 4);
}

bool limitado_pelo_processador(LimiteDeDesempenho l) {
  return l == LimiteDeDesempenho::CpuUmNucleo || l == LimiteDeDesempenho::CpuTodos;
}

std::string_view nome_do_limite(LimiteDeDesempenho l) { return json::nome_da_variante(l); }

RodadaDeGeracao montar_rodada(std::optional<TecnologiaDeGeracao> tecnologia, std::uint8_t pedido, const QuadrosDaRodada& q) {
  using enum TecnologiaDeGeracao;
  RodadaDeGeracao r;
  r.tecnologia = tecnologia;
  r.multiplicador = multiplicador_da_rodada(tecnologia, pedido);
  const double g = q.jogo.fps;
  // Sums with the factor start from the unrounded g, so rounding happens once: 59.96 × 2 gives
  // 119.9, where the rounded 60.0 would give 120.0.
  const double f = arredondar_casas(g, 1);
  const double m = r.multiplicador;
  r.ritmo_renderizado = calcular_ritmo(q.jogo.tempos_ms);
  r.latencia.jogo_ms = Valor::desconhecido(MotivoDoDesconhecido::ExigeSensor);
  r.latencia.tela_ms = Valor::desconhecido(MotivoDoDesconhecido::ExigeSensor);

  // The rate the latencies come from: what the game itself renders.
  double renderizado = f;
  if (!tecnologia) {
    r.fps_renderizado = Valor::medido(f);
    r.fps_exibido = Valor::medido(f);
    r.ritmo_exibido = r.ritmo_renderizado;
  } else if (*tecnologia == DlssFg || *tecnologia == FsrFg) {
    // The game presents its generated frames too: what it renders is the presents over the factor.
    renderizado = arredondar_casas(g / m, 1);
    r.fps_renderizado = Valor::estimado(renderizado, BaseDaEstimativa::MedidoDivididoPeloMultiplicador);
    r.fps_exibido = Valor::medido(f);
    r.ritmo_exibido = r.ritmo_renderizado;
  } else if (*tecnologia == SmoothMotion || *tecnologia == Afmf) {
    // Only the game's own presents were captured here, so the shown rate is a product marked as
    // estimated, and ritmo_exibido keeps its default.
    r.fps_renderizado = Valor::medido(f);
    r.fps_exibido = Valor::estimado(arredondar_casas(g * m, 1), BaseDaEstimativa::MedidoVezesMultiplicador);
  } else {
    r.fps_renderizado = Valor::medido(f);
    if (q.gerador) {
      const double d = arredondar_casas(q.gerador->fps, 1);
      r.fps_exibido = Valor::medido(d);
      r.ritmo_exibido = calcular_ritmo(q.gerador->tempos_ms);
      // The factor really reached, whatever was requested: 110.0 shown over 60.0 rendered gives
      // 1.83. The test keeps a game without frames from dividing by zero.
      if (f > 0) r.multiplicador_medido = arredondar_casas(d / f, 2);
    } else {
      r.fps_exibido = Valor::desconhecido(MotivoDoDesconhecido::GeradorSemQuadros);
    }
  }

  // At 60.0 rendered fps this is 16.7 ms, which a round with generation reports twice: as render
  // time and as the added delay.
  const auto intervalo = intervalo_do_quadro(renderizado);
  if (!tecnologia) {
    r.latencia.renderizacao_ms = intervalo ? Valor::estimado(*intervalo, BaseDaEstimativa::IntervaloDoQuadro)
                                           : Valor::desconhecido(MotivoDoDesconhecido::ExigeSensor);
    // Without generation the added delay is 0 even when no rate could be measured.
    r.latencia.acrescimo_da_geracao_ms = Valor::estimado(0, BaseDaEstimativa::SemGeracao);
  } else if (intervalo) {
    // Generation holds one real frame back: it adds one rendered frame interval.
    r.latencia.renderizacao_ms = Valor::estimado(*intervalo, BaseDaEstimativa::IntervaloDoQuadro);
    r.latencia.acrescimo_da_geracao_ms = Valor::estimado(*intervalo, BaseDaEstimativa::UmQuadroRetido);
  } else {
    r.latencia.renderizacao_ms = Valor::desconhecido(MotivoDoDesconhecido::ExigeSensor);
    r.latencia.acrescimo_da_geracao_ms = Valor::desconhecido(MotivoDoDesconhecido::ExigeSensor);
    r.multiplicador_medido.reset();
  }

  // Keeps at most the first 240 intervals; the pace above was already computed from the full
  // series.
  const std::size_t n = std::min(q.jogo.tempos_ms.size(), AMOSTRA_DA_RODADA);
  r.amostra_ms.reserve(n);
  for (std::size_t i = 0; i < n; ++i) r.amostra_ms.push_back(arredondar_casas(q.jogo.tempos_ms[i], 2));
  r.segundos = arredondar_casas(q.jogo.segundos, 1);
  return r;
}

std::optional<ProntidaoDaGeracao> avaliar_prontidao(const RodadaDeGeracao& r, std::uint32_t hz,
                                                    const std::optional<GargaloDaRodada>& gargalo) {
  if (r.tecnologia) return std::nullopt;
  // A base round from montar_rodada has a measured rate here, so the value is read without asking
  // whether it is known.
  const double base = r.fps_renderizado.valor;
  ProntidaoDaGeracao p;
  // At 144 Hz this starts at 136.8 fps. It returns before the pace and processor checks, so
  // JaNoLimiteDoMonitor is then the single reason. An unknown refresh rate (0) skips it.
  if (hz > 0 && base >= 0.95 * hz) {
    p.nivel = NivelDeProntidao::Desnecessaria;
    p.motivos = {MotivoDeProntidao::JaNoLimiteDoMonitor};
    return p;
  }
  if (base < 30) p = {NivelDeProntidao::NaoRecomendada, {MotivoDeProntidao::BaseMuitoBaixa}};
  else if (base < 45) p = {NivelDeProntidao::Marginal, {MotivoDeProntidao::BaseBaixa}};
  else if (base < 60) p = {NivelDeProntidao::Boa, {MotivoDeProntidao::BaseAceitavel}};
  else p = {NivelDeProntidao::Excelente, {MotivoDeProntidao::BaseIdeal}};
  const Ritmo& ritmo = r.ritmo_renderizado;
  // A sample too short to trust adds a reason but does not lower the level. A trusted, irregular
  // pace lowers it one step: 70 fps with 12 spikes a minute goes from Excelente to Boa, and
  // BaseIdeal stays among the reasons.
  if (!ritmo.confiavel) {
    p.motivos.push_back(MotivoDeProntidao::AmostraCurta);
  } else if (ritmo.consistencia < 70 || ritmo.picos_por_minuto > 10) {
    p.motivos.push_back(MotivoDeProntidao::RitmoIrregular);
    p.nivel = um_degrau_abaixo(p.nivel);
  }
  // Only a reason: a processor limit does not change the level.
  if (gargalo && limitado_pelo_processador(gargalo->limite)) p.motivos.push_back(MotivoDeProntidao::LimitadoPeloProcessador);
  return p;
}

TelaDaRodada casar_com_a_tela(const RodadaDeGeracao& r, std::uint32_t hz) {
  TelaDaRodada t;
  if (hz == 0) return t;
  // An unknown shown rate leaves MonitorDesconhecido, but the cap below is still worked out, as it
  // needs only the refresh rate and the factor.
  if (r.fps_exibido.conhecido()) {
    const double e = r.fps_exibido.valor;
    if (e > 1.02 * hz) t.casamento = CasamentoComOMonitor::AcimaDoMonitor;
    else if (e >= 0.95 * hz) t.casamento = CasamentoComOMonitor::NoLimite;
    else t.casamento = CasamentoComOMonitor::AbaixoDoMonitor;
  }
  // 3 % of the refresh, rounded up, in whole numbers so that 100 Hz gives 3 and not 4.
  const std::uint64_t margem = std::max<std::uint64_t>((3ull * hz + 99) / 100, 3);
  const std::uint64_t base = hz > margem ? hz - margem : 0;
  // The cap is for the game's real frames, hence the division. At 144 Hz the margin is 5, and 139
  // / 2 suggests 69. At 60 Hz with factor 4, 57 / 4 gives 14, under 20, so nothing is suggested.
  const std::uint64_t limite = base / std::max<std::uint8_t>(r.multiplicador, 1);
  if (limite >= 20) t.limite_sugerido = static_cast<std::uint32_t>(limite);
  return t;
}

Resultado<MedicaoDeGeracao> medir_rodada_de_geracao(const PedidoDeRodada& pedido, const FontesDaRodada& fontes) {
  const std::uint64_t segundos = std::clamp(pedido.segundos, MENOS_SEGUNDOS_DA_RODADA, MAIS_SEGUNDOS_DA_RODADA);
  const auto jogo = fontes.achar_processo(pedido.processo);
  if (!jogo)
    return falha(fmt::format("Não encontrei nenhum processo com {} no nome. Abra o jogo antes de medir.", base::citavel(pedido.processo)));

  // Resolved before the sampler starts, so a closed generator fails at once and leaves no thread
  // behind. Only these two technologies have a second process to watch.
  std::optional<medicao::SegundoProcesso> segundo;
  if (pedido.tecnologia == TecnologiaDeGeracao::QUELMO) {
    const auto pid = fontes.pid_do_gerador_gerando ? fontes.pid_do_gerador_gerando() : std::nullopt;
    if (!pid) return falha(std::string(GERADOR_DO_QUELMO_DESLIGADO));
    segundo = medicao::SegundoProcesso{*pid, "quelmo"};
  } else if (pedido.tecnologia == TecnologiaDeGeracao::LosslessScaling) {
    const auto ls = fontes.achar_processo("losslessscaling");
    if (!ls) return falha(std::string(LOSSLESS_FECHADO));
    segundo = medicao::SegundoProcesso{ls->pid, ls->nome};
  }

  // The load is sampled over the same seconds as the frames; after a failed capture nobody waits for it.
  auto carga = std::make_shared<std::promise<std::optional<GargaloDaRodada>>>();
  auto carga_pronta = carga->get_future();
  const auto rodando = amostradores_rodando();
  // Counted before the thread exists, so a waiter cannot see zero while a sampler is about to
  // start; the catch below takes it back when the launch fails.
  ++*rodando;
  try {
    app::lancar_thread([carga, amostrar = fontes.amostrar_carga, segundos, rodando] {
      std::optional<GargaloDaRodada> g;
      // A throwing sampler becomes an empty reading. The promise must still be fulfilled, because
      // the round waits on it without a time limit.
      try {
        if (amostrar) g = amostrar(segundos);
      } catch (...) {
        g.reset();
      }
      carga->set_value(std::move(g));
      // Last step, once the sampler has returned: from here on a waiter may take the machine away.
      --*rodando;
    });
  } catch (const std::system_error& e) {
    --*rodando;
    return falha(std::string(e.what()));
  }

  auto quadros = fontes.medir_quadros(jogo->pid, jogo->nome, segundo, segundos);
  // Leaving early is possible because the thread shares ownership of the promise, and dropping
  // this future does not block. The sampler runs on and is still counted.
  if (!quadros) return std::unexpected(std::move(quadros.error()));

  // Blocks until the sampler finishes, even when the capture ended sooner.
  std::optional<GargaloDaRodada> gargalo = carga_pronta.get();
  if (gargalo) gargalo->cpu_limitada = limitado_pelo_processador(gargalo->limite);

  QuadrosDaRodada q;
  q.jogo = {quadros->medido.fps, quadros->medido.segundos, std::move(quadros->medido.tempos_ms)};
  // When the watched process presented nothing, gerador stays empty and montar_rodada reports
  // GeradorSemQuadros.
  if (segundo && quadros->segundo)
    q.gerador = QuadrosDoProcesso{quadros->segundo->fps, quadros->segundo->segundos, std::move(quadros->segundo->tempos_ms)};

  MedicaoDeGeracao m;
  m.rodada = montar_rodada(pedido.tecnologia, pedido.multiplicador, q);
  m.prontidao = avaliar_prontidao(m.rodada, pedido.hz, gargalo);
  m.gargalo = gargalo;
  m.tela = casar_com_a_tela(m.rodada, pedido.hz);
  return m;
}

bool esperar_amostradores_soltos(std::chrono::milliseconds limite) {
  auto& relogio = so::relogio();
  const auto ate = relogio.monotonico() + limite;
  const auto rodando = amostradores_rodando();
  // The count is checked before the deadline, so a zero limit still returns true when nothing is
  // running.
  while (rodando->load() > 0) {
    if (relogio.monotonico() >= ate) return false;
    relogio.dormir(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace quelmo::frame_boost
