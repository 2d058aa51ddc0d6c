/*
 * Runs the FPS card over a game, from frame times to the window. abrir_overlay stops the previous
 * card, creates the window and starts a thread in alimentar_overlay, which drains the live session
 * and follows the game's window. About twice a second, while visible, it measures the frames,
 * chooses between session and generator, smooths the figure, updates the drop alert and draws the
 * card. The threads share Cartoes: the slot under trava, openings under trava_da_abertura, and a
 * future that makes a new session wait for the old one's end.
 */
#include "overlay/cartao_de_fps.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/json.hpp"
#include "base/numeros.hpp"
#include "frame_boost/escala.hpp"
#include "gerador/estado_do_gerador.hpp"
#include "hardware/jogo_aberto.hpp"
#include "jogos/fivem.hpp"
#include "medicao/fluxo_ao_vivo.hpp"
#include "overlay/desenho_do_cartao.hpp"
#include "overlay/portao_da_sobreposicao.hpp"
#include "so/plataforma.hpp"

namespace quelmo::overlay {

using namespace std::chrono_literals;

// ---- The reading ----

std::string leitura_em_json(const LeituraDoOverlay& l, const CartaoDoFps& c) {
  auto j = json::escrever(l);
  // The finished texts travel inside the same object as the raw figures, so the page gets both in
  // one message.
  j["cartao"] = json::escrever(c);
  return json::escrever_json_compacto(j);
}

std::string script_da_leitura(const LeituraDoOverlay& l, const CartaoDoFps& c) {
  // While the page has not defined window.fps the call does nothing. That reading is lost, and a
  // later one takes its place.
  return "window.fps && window.fps(" + leitura_em_json(l, c) + ")";
}

// ---- What the card shows ----

namespace {

// Readings come at least half a second apart, so sixty cover thirty seconds or more.
constexpr std::size_t HISTORICO = 60;
// Below this many stored readings the median is not trusted and the alert cannot light.
constexpr std::size_t MINIMO_PARA_JULGAR = 20;
// Two thresholds keep the alert from flickering. With a median of 100 it lights below 75 and goes
// out only from 85 up; at 80 it stays as it is.
constexpr double FATOR_LIGA = 0.75;
constexpr double FATOR_DESLIGA = 0.85;
constexpr int SEGUIDAS_PARA_ACENDER = 2;
// In seconds, on the same clock as agora.
constexpr double MINIMO_ACESO_S = 3.0;

}  // namespace

// Works on its own copy because it sorts. An even count gives the upper of the two middle values:
// 10, 20, 30, 40 gives 30. An empty list gives 0.
double mediana(std::vector<double> valores) {
  if (valores.empty()) return 0;
  std::sort(valores.begin(), valores.end());
  return valores[valores.size() / 2];
}

bool AlertaDeQueda::atualizar(std::optional<double> v, double agora) {
  // A missing, infinite, NaN or non-positive reading leaves the state untouched: it neither counts
  // as a drop, nor breaks a run of low readings, nor enters the history.
  if (!v || !std::isfinite(*v) || !(*v > 0)) return aceso_;
  if (historico_.size() >= MINIMO_PARA_JULGAR) {
    const double m = mediana({historico_.begin(), historico_.end()});
    if (*v < FATOR_LIGA * m) {
      ++abaixo_;
      // With a median of 100, readings of 70 and 72 in a row light the alert on the second.
      // aceso_em_ is set only at that moment, so further low readings do not restart the minimum
      // time.
      if (abaixo_ >= SEGUIDAS_PARA_ACENDER && !aceso_) {
        aceso_ = true;
        aceso_em_ = agora;
      }
    } else {
      // Any reading from 75% of the median up breaks the run, even one too low to put the alert
      // out.
      abaixo_ = 0;
      if (aceso_ && *v >= FATOR_DESLIGA * m && agora - aceso_em_ >= MINIMO_ACESO_S) aceso_ = false;
    }
  }
  // A drop never pulls its own baseline down.
  if (!aceso_) {
    // The reading that puts the alert out is stored at once, since aceso_ is already false here.
    // While it is lit the history stands still.
    historico_.push_back(*v);
    if (historico_.size() > HISTORICO) historico_.pop_front();
  }
  return aceso_;
}

CartaoDoFps cartao_da_leitura(const LeituraDoOverlay& l, bool aceso) {
  // A missing number goes in as NaN, so decimal_br alone decides how an absent figure looks.
  auto numero = [](const std::optional<double>& v, int casas) {
    return base::decimal_br(v.value_or(std::numeric_limits<double>::quiet_NaN()), casas);
  };
  CartaoDoFps c;
  c.aceso = aceso;
  c.fps = numero(l.fps, 0);
  // Outside Detalhado the card is one number and its unit, so the lines below are not built.
  if (l.modo != ModoDoOverlay::Detalhado) {
    c.unidade = "fps";
    return c;
  }
  c.compacto = false;
  c.unidade = "FPS";
  // A multiplier of 0 is Frame Boost off: no tag and the plain figures.
  const bool com_boost = l.boost && *l.boost != 0;
  if (com_boost) c.boost = base::decimal_br(static_cast<double>(*l.boost), 0) + "×";
  using T = LinhaDoCartao::Tipo;
  // Three layouts exclude each other: the note, only when there is no figure; the generator's
  // lines; or the measured 1% low and frame time. A note that arrives together with a figure is
  // not shown.
  if (l.nota && !l.fps) {
    c.linhas.push_back({T::Nota, *l.nota, std::nullopt, ""});
  } else if (com_boost || l.escala) {
    if (l.na_tela && *l.na_tela != 0) c.linhas.push_back({T::Mini, "tela", numero(l.na_tela, 0), ""});
    if (l.escala)
      c.linhas.push_back({T::Mini, "escala", *l.escala, ""});
    else
      c.linhas.push_back({T::Mini, "Frame Boost do QUELMO", std::nullopt, ""});
  } else {
    c.linhas.push_back({T::Mini, "1% pior", numero(l.low_1pct, 0), aceso ? " · caiu" : ""});
    c.linhas.push_back({T::Mini, "quadro", numero(l.quadro_ms, 1), " ms"});
  }
  return c;
}

// The counter only reduces a card that is already on: Detalhado becomes Minimo. A Desligado card
// stays off whatever the counter says, unless Frame Boost asks for it, and then it is Minimo.
ModoDoOverlay modo_efetivo(ModoDoOverlay modo, bool contador_fivem_ligado, bool do_frame_boost) {
  if (modo != ModoDoOverlay::Desligado) return contador_fivem_ligado ? ModoDoOverlay::Minimo : modo;
  return do_frame_boost ? ModoDoOverlay::Minimo : ModoDoOverlay::Desligado;
}

std::pair<std::int32_t, std::int32_t> tamanho_do_cartao(ModoDoOverlay modo) {
  if (modo == ModoDoOverlay::Detalhado) return {220, 104};
  return {118, 32};
}

// Turns the logical size into device pixels: 118 by 32 at a scale of 1.5 becomes 177 by 48. A
// scale that is zero, negative or not finite counts as 1.
std::pair<std::int32_t, std::int32_t> tamanho_do_cartao(ModoDoOverlay modo, double escala) {
  const auto [l, a] = tamanho_do_cartao(modo);
  const double s = std::isfinite(escala) && escala > 0 ? escala : 1.0;
  return {static_cast<std::int32_t>(std::lround(l * s)), static_cast<std::int32_t>(std::lround(a * s))};
}

// Works in device pixels from the game's own origin, so it also holds on a second monitor. In a
// 1920 by 1080 area at 0,0, a 118 by 32 card at InferiorDireito lands on 1920 - 118 - 12 = 1790
// and 1080 - 32 - 12 = 1036.
std::pair<std::int32_t, std::int32_t> posicao_do_cartao(CantoDoOverlay canto, const AreaDoJogo& g, std::int32_t cw,
                                                        std::int32_t ch) {
  constexpr std::int32_t M = 12;
  switch (canto) {
    case CantoDoOverlay::SuperiorEsquerdo: return {g.x + M, g.y + M};
    case CantoDoOverlay::SuperiorDireito: return {g.x + g.largura - cw - M, g.y + M};
    case CantoDoOverlay::InferiorEsquerdo: return {g.x + M, g.y + g.altura - ch - M};
    case CantoDoOverlay::InferiorDireito: return {g.x + g.largura - cw - M, g.y + g.altura - ch - M};
  }
  // Reached only by a value outside the four corners.
  return {g.x + M, g.y + M};
}

// Takes times in seconds, oldest first. The rate and the frame time come from the last second, the
// 1% low from the last ten. Figures without enough frames behind them stay empty.
MedidaDosQuadros medir_quadros(const std::deque<double>& tempos, double agora) {
  MedidaDosQuadros m;
  std::optional<double> primeiro, ultimo;
  std::size_t n = 0;
  std::vector<double> intervalos;
  std::optional<double> anterior;
  for (const double t : tempos) {
    if (t > agora - 1 && t <= agora) {
      if (!primeiro) primeiro = t;
      ultimo = t;
      ++n;
    }
    if (t > agora - 10 && t <= agora) {
      if (anterior) {
        const double d = (t - *anterior) * 1000;
        // Two equal stamps, or one that goes back, add no interval, so a zero cannot enter the
        // averages.
        if (d > 0) intervalos.push_back(d);
      }
      anterior = t;
    }
  }
  // n frames have n - 1 gaps, hence the minimum of two. Frames at 0.00, 0.01 and 0.02 give an fps
  // of 3, because it is a count, and a quadro_ms of 20 / 2 = 10.
  if (n >= 2) {
    m.fps = static_cast<double>(n);
    m.quadro_ms = (*ultimo - *primeiro) * 1000 / static_cast<double>(n - 1);
  }
  // A thousand intervals in ten seconds means about 100 frames per second. Below that low_1pct
  // stays empty, and the drop alert gets nothing to judge.
  if (intervalos.size() >= 1000) {
    const std::size_t k = intervalos.size() / 100;
    // Brings the k longest intervals to the front and leaves the rest unordered, which is all the
    // average needs. If the ten longest of 1000 average 25 ms, the result is 1000 / 25 = 40.
    std::partial_sort(intervalos.begin(), intervalos.begin() + static_cast<std::ptrdiff_t>(k), intervalos.end(),
                      std::greater<>());
    double soma = 0;
    for (std::size_t i = 0; i < k; ++i) soma += intervalos[i];
    m.low_1pct = 1000 / (soma / static_cast<double>(k));
  }
  return m;
}

// Chooses whose figures to show. While the generator is producing frames its data leads, with the
// session's rate preferred when there is one; otherwise the session stands alone, and with neither
// the reading carries only a note.
LeituraDoOverlay escolher_leitura(bool com_sessao, const MedidaDosQuadros& medida, const gerador::EstadoDoGerador& g,
                                  ModoDoOverlay modo) {
  LeituraDoOverlay l;
  l.modo = modo;
  auto medida_lida = [&] {
    l.fps = medida.fps;
    l.low_1pct = medida.low_1pct;
    l.quadro_ms = medida.quadro_ms;
  };
  auto do_gerador = [&](double candidato, bool com_medida) {
    l.fps = candidato;
    if (com_medida) {
      l.low_1pct = medida.low_1pct;
      l.quadro_ms = medida.quadro_ms;
    }
    if (g.multiplicador >= 2 || g.automatico) {
      l.boost = g.multiplicador;
      // The figure for frames on screen prefers fps_exibidos and falls back to fps_apresentados
      // only when that is absent.
      if (g.fps_exibidos)
        l.na_tela = g.fps_exibidos;
      else if (g.fps_apresentados > 0)
        l.na_tela = g.fps_apresentados;
    }
    if (g.escala) l.escala = std::string(frame_boost::rotulo_do_nivel_de_escala(*g.escala));
  };
  auto nota = [&] { l.nota = std::string(NOTA_SEM_ADMINISTRADOR); };

  if (g.situacao == gerador::SituacaoDoGerador::Gerando) {
    if (!com_sessao) {
      // With no session the generator's real rate still gives a number, but frame time and 1% low
      // stay empty because nothing measured them.
      if (g.fps_reais > 0)
        do_gerador(g.fps_reais, false);
      else
        nota();
    } else if (g.fps_reais > 0) {
      // The generator's rate fills in until the session has two frames in the last second.
      do_gerador(medida.fps.value_or(g.fps_reais), true);
    } else if (medida.fps) {
      do_gerador(*medida.fps, true);
    } else {
      medida_lida();
    }
  } else if (com_sessao) {
    medida_lida();
  } else {
    nota();
  }
  return l;
}

// Moves the shown figure part of the way to each new one. From 100, a reading of 50 is a first big
// jump and moves 30%, to 85; a second 50 confirms it and moves 75%, to 58.75, shown as 59. One odd
// reading thus shakes the number little, and a real change shows quickly.
void SuavizadorDoFps::aplicar(LeituraDoOverlay& l, double agora) {
  const auto candidato = l.fps;
  if (candidato && *candidato >= 1.0) {
    if (suave_) {
      const double d = *candidato - *suave_;
      const double r = d / std::max(*suave_, 1.0);
      double fator = 0.3;
      if (std::abs(r) > 0.2) {
        const int sinal = r > 0 ? 1 : -1;
        // A jump the other way restarts the run, so readings that swing up and down keep the slow
        // factor.
        if (sequencia_ == 0 || (sequencia_ > 0) != (sinal > 0)) sequencia_ = 0;
        sequencia_ += sinal;
        fator = std::abs(sequencia_) >= 2 ? 0.75 : 0.3;
      } else {
        sequencia_ = 0;
      }
      suave_ = *suave_ + fator * d;
    } else {
      suave_ = *candidato;
    }
    // Only the shown value is rounded; suave_ keeps its fraction so that rounding does not pile
    // up.
    l.fps = std::round(*suave_);
    l.nota.reset();
    ultimo_valido_ = agora;
    return;
  }
  // A short gap keeps the last figure and hides the note. After more than three seconds the memory
  // is dropped, so the next valid reading is taken as it is, not blended with an old one.
  if (agora - ultimo_valido_ > 3.0 || !suave_) {
    if (agora - ultimo_valido_ > 3.0) {
      suave_.reset();
      sequencia_ = 0;
    }
    l.fps.reset();
    return;
  }
  l.fps = std::round(*suave_);
  l.nota.reset();
}

// ---- The running card ----

namespace {

struct OverlayAtivo {
  std::string jogo;
  // Shared with the card's thread. Besides carrying the stop request, the pointer itself tells one
  // card from another.
  std::shared_ptr<std::atomic<bool>> parar;
};

// When both locks are needed, trava_da_abertura is taken first and trava inside it. fim_do_ultimo
// is read and written only in abrir_overlay, under the first.
struct Cartoes {
  std::mutex trava;  // the slot
  std::optional<OverlayAtivo> ativo;
  std::mutex trava_da_abertura;  // one opening at a time, from the stop of the old card to the new thread
  // Ready once the last card's thread has ended its PresentMon session: the next card's session
  // must not start before, or the old one's late terminate call would end it.
  std::shared_future<void> fim_do_ultimo;
  ThreadsDasJanelas threads;
};

Cartoes& cartoes() {
  return so::plataforma().pertences.obter<Cartoes>([] { return std::make_shared<Cartoes>(); });
}

// Frame stamps and the present moment both pass through here, so they can be compared directly.
double segundos_do_contador(std::int64_t qpc, double frequencia) { return static_cast<double>(qpc) / frequencia; }

struct InicioDoCartao {
  AlcaDaCasca alca;
  std::shared_ptr<JanelaPorCima> janela;  // the card this thread was started for
  so::Duracao aberto_em{0};
  std::shared_ptr<std::atomic<bool>> parar;
  std::int32_t largura = 0, altura = 0;  // device pixels
  double escala = 1.0;                   // of the monitor the card was sized for
  base::MedidorDeTexto medir;
  std::uint32_t pid = 0;
  bool do_frame_boost = false;
  ModoDoOverlay modo = ModoDoOverlay::Minimo;
  std::shared_future<void> fim_do_anterior;
  std::shared_ptr<std::promise<void>> meu_fim;
};

// The label alone is not enough, since a newer card uses the same one; the identity shows whether
// this thread's window is still there.
bool ainda_existe(const InicioDoCartao& s) {
  auto j = s.alca->janela(ROTULO_DO_CARTAO);
  return j && j->identidade() == s.janela->identidade();
}

bool situacao_do_boost_viva(gerador::SituacaoDoGerador s) {
  using S = gerador::SituacaoDoGerador;
  return s == S::ProcurandoJanela || s == S::Gerando || s == S::SemQuadros;
}

// Body of a card's thread, one turn about every 100 ms. Each way out of the loop is a break and
// not a return, because the cleanup after it must run.
void alimentar_overlay(InicioDoCartao s) {
  auto& rel = so::relogio();
  const double frequencia = std::max<double>(1.0, static_cast<double>(rel.qpc_frequencia()));
  std::deque<double> tempos;
  std::optional<medicao::TransmissaoAoVivo> sessao;
  std::optional<so::Duracao> ultima_tentativa;
  // A place no card is put in, so the first comparison differs and the window gets positioned.
  std::pair<std::int32_t, std::int32_t> ultima_posicao{std::numeric_limits<std::int32_t>::min(),
                                                       std::numeric_limits<std::int32_t>::min()};
  ModoDoOverlay modo = s.modo;
  bool visivel = false;
  // Set back in time, like the next one, so that the first visible turn raises the window and
  // sends a reading without waiting.
  so::Duracao ultimo_topo = rel.monotonico() - 5s;
  so::Duracao ultimo_envio = rel.monotonico() - 1s;
  SuavizadorDoFps suavizador;
  AlertaDeQueda alerta;
  LeituraDoOverlay ultima_leitura{.modo = s.modo};
  std::uint64_t sem_janela = 0;

  for (;;) {
    if (s.parar->load()) break;
    rel.dormir(100ms);
    if (s.parar->load() || !ainda_existe(s)) break;

    // The live session; the previous card's must be over before this one starts.
    bool com_sessao = false;
    // Waiting zero seconds only asks, without blocking, so the card is placed and shown even while
    // the old session is closing. The first card has no future to wait for.
    const bool anterior_acabou =
        !s.fim_do_anterior.valid() || s.fim_do_anterior.wait_for(0s) == std::future_status::ready;
    // A session that fails to start or ends is tried again only after 30 seconds.
    if (!sessao && anterior_acabou && (!ultima_tentativa || rel.monotonico() - *ultima_tentativa > 30s)) {
      ultima_tentativa = rel.monotonico();
      if (auto t = medicao::iniciar_presentmon_ao_vivo(s.pid, medicao::SESSAO_DO_OVERLAY, false)) sessao.emplace(std::move(*t));
    }
    if (sessao) {
      const auto valores = sessao->receber_todos();
      // A stream that ended takes the frames of its last drain with it.
      if (!sessao->lendo()) {
        (void)medicao::encerrar_presentmon_ao_vivo(*sessao);
        sessao.reset();
      } else {
        for (const auto v : valores) tempos.push_back(segundos_do_contador(v, frequencia));
        com_sessao = true;
      }
    }

    // Read after the drain, so that the frames just received are not later than it; medir_quadros
    // ignores later ones.
    const double agora = segundos_do_contador(rel.qpc(), frequencia);
    while (!tempos.empty() && tempos.front() < agora - 10) tempos.pop_front();

    const auto area = janela_do_jogo(s.pid);
    if (!area) {
      if (visivel) {
        (void)s.janela->esconder();
        visivel = false;
      }
      ++sem_janela;
      // Forty turns are about four seconds. A game that is only without a window for a while keeps
      // its hidden card; the thread ends when no game, or another process, is reported.
      if (sem_janela % 40 == 0) {
        const auto jogo = hardware::ler_jogo_aberto();
        if (!jogo || jogo->pid != s.pid) break;
      }
      continue;
    }
    sem_janela = 0;

    // Read again on each turn, so a new corner, mode or switch takes effect without reopening the
    // card.
    const auto config = ler_config_do_overlay();
    const auto efetivo = modo_efetivo(config.modo, jogos::ler_contador_fivem().ligado, s.do_frame_boost);
    if (efetivo == ModoDoOverlay::Desligado) break;
    if (s.do_frame_boost && !config.com_frame_boost) break;
    // Gives the generator three seconds to reach a live state before its absence closes the card.
    if (s.do_frame_boost && rel.monotonico() - s.aberto_em > 3s &&
        !situacao_do_boost_viva(gerador::estado_do_gerador().situacao))
      break;
    // A new mode, or the card on a monitor of another scale (moved with the game, or the display's
    // scale changed): its size, and a drawn window's picture at once, with the last figures.
    const double escala = s.janela->escala();
    if (efetivo != modo || escala != s.escala) {
      std::tie(s.largura, s.altura) = tamanho_do_cartao(efetivo, escala);
      (void)s.janela->tamanho_px(s.largura, s.altura);
      modo = efetivo;
      s.escala = escala;
      // The right and lower corners depend on the card's size, so the old position no longer
      // counts.
      ultima_posicao = {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
      ultima_leitura.modo = modo;
      (void)s.janela->desenhar(desenho_do_cartao(cartao_da_leitura(ultima_leitura, alerta.aceso()), s.escala, s.medir));
    }
    const auto posicao = posicao_do_cartao(config.canto, *area, s.largura, s.altura);
    if (posicao != ultima_posicao) {
      (void)s.janela->posicao_px(posicao.first, posicao.second);
      ultima_posicao = posicao;
    }
    const bool mostrar = jogo_em_frente(s.pid) && !em_tela_cheia_exclusiva();
    if (mostrar != visivel) {
      (void)(mostrar ? s.janela->mostrar() : s.janela->esconder());
      visivel = mostrar;
    }
    // A hidden card skips the drawing, but the session above is still drained, so its figures are
    // current when it returns.
    if (!visivel) continue;
    const auto instante = rel.monotonico();
    if (instante - ultimo_topo >= 1s) {
      (void)s.janela->por_cima_sem_ativar();
      ultimo_topo = instante;
    }
    if (instante - ultimo_envio >= 500ms) {
      ultimo_envio = instante;
      const auto medida = com_sessao ? medir_quadros(tempos, agora) : MedidaDosQuadros{};
      auto leitura = escolher_leitura(com_sessao, medida, gerador::estado_do_gerador(), modo);
      suavizador.aplicar(leitura, agora);
      // The alert judges the 1% low and not the smoothed fps, which would hide a short drop.
      const auto cartao = cartao_da_leitura(leitura, alerta.atualizar(leitura.low_1pct, agora));
      ultima_leitura = leitura;
      (void)s.janela->avaliar_script(script_da_leitura(leitura, cartao));
      (void)s.janela->desenhar(desenho_do_cartao(cartao, s.escala, s.medir));
    }
  }

  // Only its own window and its own record: a newer card under the same label stays.
  fechar_janela(*s.alca, ROTULO_DO_CARTAO, s.janela->identidade());
  {
    auto& c = cartoes();
    std::lock_guard g(c.trava);
    if (c.ativo && c.ativo->parar == s.parar) c.ativo.reset();
  }
  tempos.clear();
  // The wait must come before set_value, which is what lets the next card start its session.
  if (sessao) medicao::encerrar_presentmon_ao_vivo(*sessao).wait();
  s.meu_fim->set_value();
}

// Must not lock trava_da_abertura: abrir_overlay already holds it when calling, and a std::mutex
// cannot be locked twice by one thread. It only asks the old thread to stop and does not wait for
// it.
void parar_sem_trava(const AlcaDaCasca& alca) {
  auto& c = cartoes();
  {
    std::lock_guard g(c.trava);
    if (c.ativo) c.ativo->parar->store(true);
    c.ativo.reset();
  }
  if (alca) fechar_janela(*alca, ROTULO_DO_CARTAO);
}

}  // namespace

void parar_overlay(const AlcaDaCasca& alca) { parar_sem_trava(alca); }

EstadoDoOverlay estado_do_overlay() {
  auto& c = cartoes();
  std::lock_guard g(c.trava);
  EstadoDoOverlay e;
  e.config = ler_config_do_overlay();
  e.ligado = c.ativo.has_value();
  if (c.ativo) e.jogo = c.ativo->jogo;
  return e;
}

// The old card is stopped before the mode is read, so a call that finds the card off still closes
// it and returns success. The steps run under trava_da_abertura, and two openings cannot mix.
Resultado<void> abrir_overlay(const AlcaDaCasca& alca, std::uint32_t pid, std::string jogo, bool do_frame_boost) {
  auto& c = cartoes();
  std::lock_guard abertura(c.trava_da_abertura);
  parar_sem_trava(alca);
  const auto config = ler_config_do_overlay();
  const auto modo = modo_efetivo(config.modo, jogos::ler_contador_fivem().ligado, do_frame_boost);
  if (modo == ModoDoOverlay::Desligado) return {};
  if (!alca) return falha("O QUELMO ainda está abrindo: tente de novo em um segundo.");
  const auto [largura_logica, altura_logica] = tamanho_do_cartao(modo);

  auto d = titulo_da_janela(nova_janela_web(std::string(ROTULO_DO_CARTAO), "/overlay.html"), "FPS do QUELMO");
  // Logical size for now: the scale is known only once the window exists, and the size in device
  // pixels is set after that.
  d.largura = largura_logica;
  d.altura = altura_logica;
  auto janela = alca->criar(d);
  if (!janela) return falha("Não consegui abrir o FPS por cima do jogo: " + janela.error());
  if (auto r = (*janela)->ignorar_mouse(); !r) return std::unexpected(std::move(r.error()));
  const double escala = (*janela)->escala();
  auto medir = (*janela)->medidor_de_texto();
  const auto [largura, altura] = tamanho_do_cartao(modo, escala);
  (void)(*janela)->tamanho_px(largura, altura);
  // A window the program draws has a card before it is first shown: the dash until the first reading.
  (void)(*janela)->desenhar(desenho_do_cartao(cartao_da_leitura(LeituraDoOverlay{.modo = modo}, false), escala, medir));

  InicioDoCartao s;
  s.alca = alca;
  s.janela = *janela;
  s.parar = std::make_shared<std::atomic<bool>>(false);
  s.largura = largura;
  s.altura = altura;
  s.escala = escala;
  s.medir = std::move(medir);
  s.pid = pid;
  s.do_frame_boost = do_frame_boost;
  s.modo = modo;
  s.meu_fim = std::make_shared<std::promise<void>>();
  // Copied before this card's own future takes its place, or the thread would wait for itself.
  s.fim_do_anterior = c.fim_do_ultimo;
  const auto meu_fim = s.meu_fim->get_future().share();
  {
    std::lock_guard g(c.trava);
    // The slot is filled before the thread starts, so a thread that ends at once finds its own
    // record to clear.
    c.ativo = OverlayAtivo{std::move(jogo), s.parar};
  }
  s.aberto_em = so::relogio().monotonico();
  if (auto r = c.threads.lancar([s = std::move(s)]() mutable { alimentar_overlay(std::move(s)); }); !r) {
    {
      std::lock_guard g(c.trava);
      c.ativo.reset();
    }
    // s has been moved from by now, so the identity comes from janela.
    fechar_janela(*alca, ROTULO_DO_CARTAO, (*janela)->identidade());
    return falha("Não consegui abrir o FPS por cima do jogo: o sistema não deu uma thread para ele (" + r.error() + ")");
  }
  // Replaced only after a successful start. If the thread fails to start, the next card still
  // waits for the earlier one.
  c.fim_do_ultimo = meu_fim;
  return {};
}

Resultado<void> abrir_overlay_do_frame_boost(const AlcaDaCasca& alca, std::uint32_t pid, std::string jogo) {
  const auto config = ler_config_do_overlay();
  if (!config.com_frame_boost) return {};
  // A card already open is kept as it is and not replaced.
  if (estado_do_overlay().ligado) return {};
  // This card is drawn over the game like any other: the same gate, with the recorded consents.
  auto aberto = hardware::ler_jogo_aberto();
  // When the detected game is missing or has another pid, the gate judges a default profile
  // carrying only the given pid and name, not another game's profile.
  if (!aberto || aberto->pid != pid) {
    aberto = hardware::JogoAberto{};
    aberto->pid = pid;
    aberto->nome = jogo;
  }
  if (const auto texto = texto_do_veredito_da_sobreposicao(aberto->perfil.sobreposicao, recusa_por_anticheat(),
                                                           jogo_confirmado(config.confirmados, *aberto)))
    return falha(*texto);
  return abrir_overlay(alca, pid, std::move(jogo), true);
}

namespace teste {
bool esperar_fim_dos_cartoes() { return cartoes().threads.esperar_todas(); }
}  // namespace teste

}  // namespace quelmo::overlay
