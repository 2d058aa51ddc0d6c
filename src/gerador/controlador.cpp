/*
 * Drives one generator session from start to finish on the calling thread. conduzir_o_gerador
 * takes the timer period and the hotkey, then conduzir finds the game's process, optionally
 * shrinks its window, waits for the window to hold still and runs the frame loop, starting the
 * wait again whenever the loop ends with a mere reason. An error text travels up as the return
 * value, while an empty one means a plain stop. FimDaSessao gives everything back before the final
 * status is written.
 */
#include "gerador/controlador.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "base/textos.hpp"
#include "gerador/confinamento.hpp"
#include "gerador/devolucao_da_escala.hpp"
#include "gerador/executavel_do_pid.hpp"
#include "gerador/janela_do_processo.hpp"
#include "gerador/laco_do_gerador.hpp"
#include "gerador/processo_pelo_nome.hpp"
#include "jogos/titulo_do_jogo.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::gerador {
namespace {

using namespace std::chrono_literals;
using base::NivelDoLog;

// Returns a copy made under the lock, so the lock is not held for the whole run of the loop.
LacoDoGerador laco_em_uso() {
  auto& l = laco_do_pc();
  std::lock_guard t(l.trava);
  if (l.laco) return l.laco;
  return gerar_quadros;
}

constexpr std::uint32_t MOD_ALT = 0x0001;
constexpr std::uint32_t MOD_CONTROL = 0x0002;
constexpr std::uint32_t MOD_NOREPEAT = 0x4000;
constexpr std::uint32_t TECLA_G = 0x47;

so::Duracao agora() { return so::relogio().monotonico(); }

// The flag is read after the sleep, so a stop request is noticed up to `d` late.
bool dormir_e_conferir(so::Duracao d, const std::atomic<bool>& parar) {
  so::relogio().dormir(d);
  return parar.load();
}

std::int32_t largura_de(const so::Retangulo& r) { return r.direita - r.esquerda; }
std::int32_t altura_de(const so::Retangulo& r) { return r.baixo - r.topo; }

// Reading the old record and writing the new one happen under one lock. If the old record is
// unreadable and could not be set aside either, nothing is written, so it is not overwritten.
void gravar_escala_janela(std::uint32_t pid, const JanelaLembrada& l) {
  const json::JsonOrdenado j = json::escrever(JanelaGuardada{pid, nome_do_executavel_do_pid(pid), l.retangulo, l.maximizada});
  const std::string caminho = caminho_da_escala_janela();
  auto trava = base::trancar_estado(caminho);
  // A record left by a session cut short that does not read is set aside with a warning first.
  if (const auto antes = base::carregar_estado_como<JanelaGuardada>(caminho, ler_janela_guardada);
      antes.leitura.ilegivel() && !antes.leitura.guardado_em)
    return;
  (void)base::salvar_estado(caminho, j.dump());
}

// Steps 7 to 13: the window shrunk and centred on its monitor; what to give back, when it moved.
std::optional<JanelaLembrada> encolher_para_a_escala(std::uint32_t pid, NivelDeEscala nivel) {
  so::Janelas* j = so::janelas();
  if (!j) return std::nullopt;
  const BuscaDeJanela busca = janela_do_processo(pid);
  if (!busca.achou || busca.area <= AREA_MINIMA_DA_JANELA) return std::nullopt;
  const std::uint64_t w = busca.janela;
  const bool maximizada = j->maximizada(w);
  // Restored before measuring, so `externo` holds the normal rectangle and not the maximised one;
  // that is what gets put back later.
  if (maximizada) j->mostrar(w, so::Janelas::Mostrar::Restaurar);
  const auto externo = j->retangulo(w);
  const auto cliente = j->retangulo_do_cliente(w);
  const auto monitor = j->monitor_da_janela(w);
  if (!externo || !cliente || !monitor) return std::nullopt;
  const auto [alvo_l, alvo_a] = cliente_da_escala(largura_de(*monitor), altura_de(*monitor), nivel);
  // Already the right size and not maximised: nothing moves, so there is nothing to remember.
  if (largura_de(*cliente) == alvo_l && altura_de(*cliente) == alvo_a && !maximizada) return std::nullopt;
  // The target is a client size but the window is placed by its outer size, so the frame is added.
  // With an outer 1936x1119 around a client of 1920x1080, a 1280x720 target becomes 1296x759, and
  // on a 1920x1080 monitor at the origin it lands at 312, 160.
  const std::int32_t fora_l = alvo_l + (largura_de(*externo) - largura_de(*cliente));
  const std::int32_t fora_a = alvo_a + (altura_de(*externo) - altura_de(*cliente));
  const std::int32_t x = monitor->esquerda + (largura_de(*monitor) - fora_l) / 2;
  const std::int32_t y = monitor->topo + (altura_de(*monitor) - fora_a) / 2;
  if (!j->posicionar(w, {x, y, x + fora_l, y + fora_a})) return std::nullopt;
  base::anotar_no_log(NivelDoLog::Info, "gerador: janela do jogo em " + std::to_string(alvo_l) + "x" +
                                            std::to_string(alvo_a) + " para a escala " +
                                            std::string(frame_boost::nome_do_nivel_de_escala(nivel)));
  JanelaLembrada l{w, *externo, maximizada};
  gravar_escala_janela(pid, l);
  return l;
}

// What every way out of a session gives back, also when it is torn down by an unexpected failure.
struct FimDaSessao {
  // Filled by conduzir through its reference as soon as the window has been moved, so any later
  // return or exception still puts it back.
  std::optional<JanelaLembrada> lembrada;
  bool atalho = false;
  ~FimDaSessao() {
    if (lembrada) devolver_janela_do_jogo(*lembrada);
    // Unregistered only if this session's own registration succeeded.
    if (so::Janelas* j = so::janelas(); j && atalho) j->desregistrar_atalho(ID_DO_ATALHO_DO_GERADOR);
    so::relogio().periodo_de_1ms(false);
  }
};

std::optional<std::string> conduzir(const PedidoDoGerador& pedido, const std::atomic<bool>& parar, FimDaSessao& fim) {
  const std::uint8_t teto = teto_do_multiplicador(pedido);
  // Thirty seconds for the process to appear. The deadline is tested after each search, so a game
  // found on the last try still counts.
  const so::Duracao prazo = agora() + 30s;
  if (parar.load()) return std::nullopt;
  std::uint32_t pid = 0;
  for (;;) {
    if (const auto p = achar_processo_pelo_nome(pedido.jogo)) {
      pid = p->pid;
      break;
    }
    if (agora() > prazo) return "Não encontrei " + base::citavel(jogos::titulo_do_jogo(pedido.jogo)) + " aberto.";
    if (dormir_e_conferir(500ms, parar)) return std::nullopt;
  }
  if (pedido.escala) fim.lembrada = encolher_para_a_escala(pid, *pedido.escala);

  so::Janelas* j = so::janelas();
  // These counters live outside the outer loop because they judge the session across restarts; the
  // variables inside it begin anew with each wait for the window.
  std::uint32_t refeitas = 0;
  std::uint32_t curtas = 0;
  std::vector<so::Duracao> trocas_de_modo;
  for (;;) {
    if (parar.load()) return std::nullopt;
    std::optional<AreaDoGerador> anterior;
    std::uint64_t janela_anterior = 0;
    std::uint32_t iguais = 0;
    so::Duracao ultima_conferencia = agora();
    std::uint64_t janela = 0;
    for (;;) {
      if (j && j->tratar_mensagens(ID_DO_ATALHO_DO_GERADOR)) return std::nullopt;
      // The process is searched for again about every two seconds, not on every 150 ms look. A
      // different pid under the same name also counts as the game having closed.
      if (agora() - ultima_conferencia > 2s) {
        ultima_conferencia = agora();
        const auto p = achar_processo_pelo_nome(pedido.jogo);
        if (!p || p->pid != pid) return std::string(ERRO_O_JOGO_FECHOU);
      }
      const BuscaDeJanela b = janela_do_processo(pid);
      std::optional<AreaDoGerador> olhada;
      if (j && b.achou && b.area > AREA_MINIMA_DA_JANELA && !j->minimizada(b.janela))
        olhada = area_cliente_na_tela(b.janela);
      // A window that is missing, minimised, too small or unmeasurable restarts the count from
      // nothing.
      if (!olhada) {
        anterior.reset();
        iguais = 0;
      } else if (anterior && janela_anterior == b.janela && *anterior == *olhada) {
        // The first look sets the reference and three equal ones must follow, so the same window
        // has to keep the same area for roughly 450 ms. Any move, resize or change of window makes
        // the new look the reference.
        if (++iguais > 2) {
          janela = b.janela;
          break;
        }
      } else {
        anterior = olhada;
        janela_anterior = b.janela;
        iguais = 0;
      }
      if (dormir_e_conferir(150ms, parar)) return std::nullopt;
    }

    const so::Duracao inicio = agora();
    const FimDoLaco r = laco_em_uso()(pedido, parar, janela, teto);
    if (r.tipo == FimDoLaco::Tipo::Erro) return r.texto;
    if (r.tipo == FimDoLaco::Tipo::Parar) return std::nullopt;
    // Mode changes are counted over a sliding 90 seconds, the one just recorded included, so the
    // third within that span ends the session with advice instead of another restart.
    if (r.texto == MOTIVO_TROCA_DE_MODO) {
      const so::Duracao t = agora();
      trocas_de_modo.push_back(t);
      const auto recentes =
          std::count_if(trocas_de_modo.begin(), trocas_de_modo.end(), [&](so::Duracao x) { return t - x < 90s; });
      if (recentes >= 3) return std::string(ERRO_TELA_CHEIA_EXCLUSIVA);
    }
    // Only consecutive short runs add up: one of five seconds or more resets the count, and the
    // sixth short one in a row gives up. This keeps a loop that fails at once from restarting
    // forever.
    curtas = agora() - inicio < 5s ? curtas + 1 : 0;
    if (curtas > 5)
      return "O gerador não conseguiu se firmar na janela do jogo (" + r.texto +
             "). Deixe o jogo em janela sem bordas e ligue de novo.";
    base::anotar_no_log(NivelDoLog::Info, "gerador: refazendo (" + r.texto + ")");
    ++refeitas;
    // Published before waiting again, with the frame rate zeroed since nothing is being presented
    // meanwhile.
    escrever_estado_do_gerador([&](EstadoDoGerador& e) {
      e.situacao = SituacaoDoGerador::ProcurandoJanela;
      e.refeitas = refeitas;
      e.fps_apresentados = 0;
    });
  }
}

}  // namespace

LacoDoPc& laco_do_pc() {
  return so::plataforma().pertences.obter<LacoDoPc>([] { return std::make_shared<LacoDoPc>(); });
}

// Scale only needs a request of exactly 1 with a scale level and automatic mode off. A 1 without a
// scale is raised to 2, and a 5 becomes 4 unless the limit is lifted.
std::uint8_t teto_do_multiplicador(const PedidoDoGerador& p) {
  if (p.multiplicador == 1 && p.escala && !p.automatico) return 1;
  if (p.automatico) return 6;
  return std::clamp<std::uint8_t>(p.multiplicador, 2, p.sem_limite ? 6 : 4);
}

// A divisor of 1.5 would turn 1920x1080 into 1280x720. Each side is rounded and floored at 64 on
// its own, so the proportions can shift slightly.
std::pair<std::int32_t, std::int32_t> cliente_da_escala(std::int32_t largura, std::int32_t altura, NivelDeEscala n) {
  const double d = frame_boost::divisor_do_nivel_de_escala(n);
  return {std::max<std::int32_t>(64, static_cast<std::int32_t>(std::lround(largura / d))),
          std::max<std::int32_t>(64, static_cast<std::int32_t>(std::lround(altura / d)))};
}

std::string caminho_da_escala_janela() {
  return base::juntar_caminho(base::obter_pasta_de_dados(), "escala_janela.json");
}

void devolver_janela_do_jogo(const JanelaLembrada& l) {
  // The window goes back first: a failure before the record is deleted leaves it for the start-up recovery.
  if (so::Janelas* j = so::janelas(); j && j->existe(l.janela)) {
    (void)j->posicionar(l.janela, l.retangulo);
    // Maximised after being placed, so that the old rectangle is the one the window returns to
    // when the player restores it.
    if (l.maximizada) j->mostrar(l.janela, so::Janelas::Mostrar::Maximizar);
  }
  (void)base::apagar_estado(caminho_da_escala_janela());
}

void conduzir_o_gerador(const PedidoDoGerador& pedido, const std::atomic<bool>& parar) {
  // The inner block ends before the status is written: by the time a reader sees the session
  // stopped or failed, FimDaSessao has already returned the window, the hotkey and the timer
  // period.
  std::optional<std::string> erro;
  {
    so::relogio().periodo_de_1ms(true);
    FimDaSessao fim;
    if (so::Janelas* j = so::janelas())
      fim.atalho = j->registrar_atalho(ID_DO_ATALHO_DO_GERADOR, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, TECLA_G);
    erro = conduzir(pedido, parar, fim);
  }
  if (erro) {
    if (sessao_da_thread_e_a_corrente())
      base::anotar_no_log(NivelDoLog::Warn, "gerador de quadros parou: " + *erro);
    escrever_estado_do_gerador([&](EstadoDoGerador& e) {
      e.situacao = SituacaoDoGerador::Erro;
      e.erro = *erro;
    });
  } else {
    escrever_estado_do_gerador([](EstadoDoGerador& e) {
      // A shutdown caused by lost FPS keeps its own status, which a plain stop would otherwise
      // hide.
      if (e.situacao != SituacaoDoGerador::DesligadoPorPerdaDeFps) e.situacao = SituacaoDoGerador::Parado;
    });
  }
}

}  // namespace quelmo::gerador
