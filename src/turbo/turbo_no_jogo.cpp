/*
 * Decides what Turbo should do for the open game, switches it on and off, and builds the panel and
 * command answers. A measurement becomes a bottleneck, the bottleneck a recipe of power, scale and
 * frame generation, and the recipe is applied step by step, each step leaving a line for the
 * panel. Switching off works out the session's gain and gives back the power that Turbo had
 * switched on. The run's state sits in one EstadoDoTurbo behind a mutex, with atomics for the
 * on/off questions, while recipes and choices per game live in a file. System access goes through
 * the callbacks in AmbienteDoTurbo.
 */
#include "turbo/turbo_no_jogo.hpp"

#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "acesso/jogos_e_anticheats.hpp"
#include "base/textos.hpp"
#include "driver/ajustes_nvidia.hpp"
#include "frame_boost/regras_do_boost.hpp"
#include "jogos/catalogo.hpp"
#include "mudancas/pendencia.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "turbo/prova_do_turbo.hpp"

namespace quelmo::turbo {
namespace {

using json::JsonOrdenado;
using frame_boost::LimiteDeDesempenho;

// trava guards ativo, linhas, sessao and ritmo. The atomics can be read without it. The mutex is
// not recursive, so a function that locks it must not be called while it is held.
struct EstadoDoTurbo {
  std::mutex trava;
  // The FPS before Turbo, when known, and the recipe as applied. desligar_turbo_no_jogo takes it
  // out to work out the gain.
  std::optional<std::pair<std::optional<double>, Receita>> ativo;
  std::vector<std::string> linhas;
  // Result of the last session that ended with Frame Boost in its recipe; empty when that session
  // was too short or lacked a starting FPS.
  std::optional<GanhoDoTurbo> sessao;
  std::optional<RitmoDoJogo> ritmo;
  std::atomic<bool> ligado{false};  // set with linhas under trava; read alone where only on or off matters
  // True while background programs calmed by turbo_ligar still have to be given back.
  std::atomic<bool> segundo_plano{false};
  std::atomic<bool> prova_rodando{false};
  std::atomic<bool> prova_automatica_pendente{false};
  std::atomic<bool> nucleos_rapidos_rodando{false};
};

// The run's: a new run has no Turbo on and no proof going.
EstadoDoTurbo& estado() {
  return so::plataforma().pertences.obter<EstadoDoTurbo>([] { return std::make_shared<EstadoDoTurbo>(); });
}

void info(const std::string& t) { base::anotar_no_log(base::NivelDoLog::Info, base::escapar_controles(t)); }
void aviso(const std::string& t) { base::anotar_no_log(base::NivelDoLog::Warn, base::escapar_controles(t)); }

// Halves away from zero.
double arredondar(double x) { return std::round(x); }

std::string opcional_debug(const std::optional<double>& x) {
  return x ? "Some(" + json::formatar_real(*x) + ")" : std::string("None");
}

// Takes the first level, from least to most gain, whose estimated FPS reaches the target. With 70
// fps and a target of 144 the estimates are 101, 123 and 147, so Equilibrado wins. Desempenho is
// the fallback even when it falls short too, so callers must check whether the target was really
// reached.
NivelDeEscala nivel_para(double fps, double alvo) {
  for (auto n : {NivelDeEscala::UltraQualidade, NivelDeEscala::Qualidade, NivelDeEscala::Equilibrado})
    if (ganho_da_escala(n) * fps >= alvo) return n;
  return NivelDeEscala::Desempenho;
}

constexpr std::string_view PLACA_JA_BASTA =
    "A placa de vídeo está no limite: o jogo passa a renderizar menos pixels, e pela estimativa isso já basta para o "
    "monitor. Sem geração, sem atraso a mais. O número medido aparece ao ligar.";
constexpr std::string_view NADA_NO_LIMITE =
    "Nada está no limite: o jogo já roda o que esta máquina consegue. O Turbo não liga nada à toa.";

// Returns the text to show when something else is running, or nothing when Turbo may start.
// ligar_receita_do_turbo asks before it measures or changes anything.
std::optional<std::string> recusa_para_ligar() {
  if (prova_do_turbo_rodando() || prova_automatica_pendente()) return std::string(PROVA_DO_TURBO_RODANDO_TEXTO);
  if (mudancas::PROVA_RODANDO) return std::string(PROVA_RODANDO_NO_LIGAR);
  // Another long operation (a calibration, undo-everything) must not be measured over.
  if (const auto dona = mudancas::OPERACAO_LONGA.load(); dona != mudancas::OperacaoLonga::Nenhuma)
    return mudancas::recusa_da_operacao_longa(dona);
  return std::nullopt;
}

}  // namespace

// These hand out the live atomics, not copies, so whoever runs a proof or the fast-core test can
// set them through the reference.
std::atomic<bool>& prova_do_turbo_rodando() { return estado().prova_rodando; }
std::atomic<bool>& prova_automatica_pendente() { return estado().prova_automatica_pendente; }
std::atomic<bool>& nucleos_rapidos_rodando() { return estado().nucleos_rapidos_rodando; }

bool turbo_ligado() { return estado().ligado; }

void anotar_linha_do_turbo(std::string linha) {
  std::lock_guard g(estado().trava);
  estado().linhas.push_back(std::move(linha));
}

std::optional<GanhoDoTurbo> ganho_do_turbo() {
  std::lock_guard g(estado().trava);
  return estado().sessao;
}

// ---- Decision ----

double ganho_da_escala(NivelDeEscala n) {
  // Indexed by the enum's numeric value, so a level added to NivelDeEscala needs its factor here
  // at the same position. nivel_para relies on the factors rising.
  static constexpr double GANHOS[] = {1.443845398884619, 1.7641185337870102, 2.101979566625167, 2.6390158215457884};
  return GANHOS[static_cast<std::size_t>(n)];
}

Gargalo gargalo_da_medida(const MedidaDoJogo& m) {
  switch (m.limite) {
    case LimiteDeDesempenho::CpuUmNucleo:
    case LimiteDeDesempenho::CpuTodos: return Gargalo::Processador;
    case LimiteDeDesempenho::Gpu:
    case LimiteDeDesempenho::MemoriaVideo: return Gargalo::Placa;
    case LimiteDeDesempenho::MemoriaRam: return Gargalo::Memoria;
    case LimiteDeDesempenho::Disco: return Gargalo::Nenhum;
    // An unidentified limit counts as the game's own only if the video card did some work;
    // otherwise there is nothing to act on.
    case LimiteDeDesempenho::NaoIdentificado: return m.placa > 0 ? Gargalo::Jogo : Gargalo::Nenhum;
    case LimiteDeDesempenho::SemCarga: break;
  }
  return Gargalo::SemCarga;
}

// Pure decision: it reads only its arguments. In the recipe an empty multiplicador leaves Frame
// Boost alone, 1 means scale without generation and 0 asks for generation. Since 0 is a real
// value, test whether the optional is set, not its number.
Receita receita_da_medida(const MedidaDoJogo& m, bool menor, bool escala_permitida) {
  const bool hz_lido = m.hz && *m.hz > 0;
  // A missing or zero refresh rate counts as 60 Hz; the explanation admits it at the end if the
  // recipe uses Frame Boost.
  const double hz = hz_lido ? *m.hz : 60.0;
  const bool tem_fps = m.fps && *m.fps > 0;
  const double fps = tem_fps ? *m.fps : 0.0;
  Receita r;
  r.gargalo = gargalo_da_medida(m);
  switch (r.gargalo) {
    case Gargalo::Placa: {
      r.energia = true;
      // Without an FPS there is nothing to calculate from, so Qualidade is the fixed default.
      const NivelDeEscala l = tem_fps ? nivel_para(fps, hz) : NivelDeEscala::Qualidade;
      if (!tem_fps || menor) {
        r.escala = l;
        r.multiplicador = 1;
        r.explicacao = menor ? "A placa de vídeo está no limite: o jogo passa a renderizar menos pixels. Menor atraso "
                               "escolhido: sem geração de quadros, para não acrescentar atraso."
                             : std::string(PLACA_JA_BASTA);
        if (!tem_fps)
          r.explicacao += " Sem o FPS do jogo (o PresentMon não mediu): o nível da escala é o padrão, não o calculado.";
      } else if (0.9 * hz > ganho_da_escala(l) * fps) {
        // With generation filling the rest, real frames need only half the refresh rate, which
        // allows a lighter scale. At 40 fps on 144 Hz the target is 72, and Equilibrado reaches it
        // with 84.
        r.escala = nivel_para(fps, 0.5 * hz);
        r.multiplicador = 0;
        r.explicacao = "A placa de vídeo está no limite: o jogo passa a renderizar menos pixels (FPS real a mais) e, "
                       "pela estimativa, a geração de quadros completa o monitor. O número medido aparece ao ligar.";
      } else {
        r.escala = l;
        r.multiplicador = 1;
        r.explicacao = std::string(PLACA_JA_BASTA);
      }
      break;
    }
    case Gargalo::Processador:
      r.energia = true;
      // Scale is left out on purpose here, as fewer pixels do not relieve the processor. With
      // lower delay chosen, only the power step remains.
      if (menor) {
        r.explicacao = "O processador está no limite: diminuir a resolução não ajudaria (a placa já sobra). O "
                       "processador passa a subir de frequência sem hesitar com o jogo aberto. Menor atraso escolhido: "
                       "sem geração.";
      } else {
        r.multiplicador = 0;
        r.explicacao = "O processador está no limite: diminuir a resolução não ajudaria (a placa já sobra). A geração "
                       "de quadros enche o monitor e o processador passa a subir de frequência sem hesitar.";
      }
      break;
    case Gargalo::Memoria:
      r.energia = true;
      r.memoria = true;
      r.explicacao = "A memória está acabando: é ela que trava o jogo ao carregar cenário. Feche o que não precisa (a "
                     "lista abaixo) e meça de novo.";
      break;
    case Gargalo::Nenhum: r.explicacao = std::string(NADA_NO_LIMITE); break;
    case Gargalo::SemCarga:
      r.explicacao = "O jogo estava parado durante a medida (menu ou pausa). Jogue e toque em Turbo de novo.";
      break;
    case Gargalo::Jogo:
      // Generation is worth it only with a clear gap to the monitor. 60 fps on 144 Hz is under
      // 129.6 and gets it; 58 fps on 60 Hz is above 54 and gets nothing.
      if (tem_fps && !menor && 0.9 * hz > fps) {
        r.multiplicador = 0;
        r.explicacao = fmt::format(
            "Nada está no limite, mas o jogo fica em {} fps num monitor de {} Hz: o que segura é o próprio jogo (limite "
            "dele, do servidor ou do motor). A geração de quadros enche o monitor: é FPS na tela, não do jogo.",
            static_cast<long long>(std::nearbyint(fps)), static_cast<long long>(std::nearbyint(hz)));
      } else {
        r.explicacao = std::string(NADA_NO_LIMITE);
      }
      break;
  }
  if (!hz_lido && r.multiplicador) r.explicacao += " Não consegui ler o monitor: contei 60 Hz.";
  return receita_efetiva(r, escala_permitida);
}

// Suggests a frame cap only when the recipe uses neither scale nor generation, and only from 2
// stutters per minute. Without a measured FPS and median there is no advice. An unread monitor is
// passed on as 0, not as the 60 Hz assumed for the recipe.
std::optional<RitmoDoJogo> ritmo_da_medida(std::string_view chave, const MedidaDoJogo& m, const Receita& final) {
  if (!m.fps || !m.fps_mediana || final.escala || final.multiplicador || m.engasgos_por_minuto < 2) return std::nullopt;
  const auto conselho = frame_boost::aconselhar_teto_liso(*m.fps_mediana, m.hz.value_or(0), m.engasgos_por_minuto);
  if (!conselho.teto) return std::nullopt;
  return RitmoDoJogo{std::string(chave), *m.fps_mediana, m.engasgos_por_minuto, *conselho.teto};
}

// Measures the open game and turns the result into a recipe, applying nothing. The second value is
// the FPS before Turbo, left empty when it was missing or zero so that no gain is worked out from
// it.
Resultado<std::pair<Receita, std::optional<double>>> decidir_receita_do_jogo(const AmbienteDoTurbo& a) {
  const auto jogo = a.jogo_aberto();
  if (!jogo) return falha(std::string(ABRA_O_JOGO_TURBO));
  auto medida = a.medir(jogo->pid);
  if (!medida) return std::unexpected(std::move(medida.error()));
  const std::string chave = chave_do_turbo(jogo->executavel);
  info(fmt::format("turbo: {} · {} (CPU {}%, núcleo {}%, placa {}%) · {} fps · {} Hz", chave,
                   nome_do_limite(medida->limite), std::lround(medida->cpu),
                   std::lround(medida->nucleo), std::lround(medida->placa), opcional_debug(medida->fps),
                   medida->hz ? "Some(" + std::to_string(*medida->hz) + ")" : std::string("None")));
  Receita r = receita_da_medida(*medida, menor_atraso_do_jogo(chave), a.escala_permitida());
  {
    std::lock_guard g(estado().trava);
    // Overwritten at each measurement, also with nothing, so advice from an earlier measurement
    // does not linger.
    estado().ritmo = ritmo_da_medida(chave, *medida, r);
  }
  return std::pair{std::move(r), medida->fps && *medida->fps > 0 ? medida->fps : std::nullopt};
}

// ---- Switching ----

Resultado<ReceitaLigada> ligar_receita_do_turbo(const AmbienteDoTurbo& a, std::optional<bool> lembrado) {
  const auto jogo = a.jogo_aberto();
  if (!jogo) return falha(std::string(ABRA_O_JOGO_TURBO));
  const std::string chave = chave_do_turbo(jogo->executavel);
  if (auto recusa = recusa_para_ligar()) return falha(*recusa);
  const auto guardado = ler_perfil_turbo_do_jogo(chave);
  Receita receita;
  std::optional<double> fps_antes;
  bool nova = false;
  if (lembrado.value_or(false) && guardado) {
    // A stored recipe that the proof found worse is refused without measuring again.
    if (guardado->prova == DesfechoDaProva::Piorou) return falha(std::string(RECEITA_REPROVADA));
    receita = guardado->receita;
    fps_antes = guardado->fps_antes;
  } else {
    auto d = decidir_receita_do_jogo(a);
    if (!d) return std::unexpected(std::move(d.error()));
    receita = std::move(d->first);
    fps_antes = d->second;
    // A fresh measurement may arrive at the recipe that already failed, which is refused as well.
    // A different one is accepted.
    if (guardado && guardado->prova == DesfechoDaProva::Piorou && mesma_receita(receita, guardado->receita))
      return falha(std::string(MESMA_RECEITA_REPROVADA));
    nova = true;
  }
  (void)aplicar_receita_no_jogo(a, receita, fps_antes);
  // Only recipes for a real bottleneck are remembered. The others are applied but not stored, and
  // a remembered recipe is not saved again. A failed save is only logged, because the recipe is
  // already working in the game.
  if (nova && (receita.gargalo == Gargalo::Placa || receita.gargalo == Gargalo::Processador ||
               receita.gargalo == Gargalo::Memoria)) {
    if (auto g = guardar_receita_do_jogo(chave, Perfil{receita, fps_antes, a.agora_unix(), std::nullopt}); !g)
      aviso("turbo: não guardei a receita de " + chave + ": " + g.error());
  }
  return ReceitaLigada{chave, jogo->executavel, std::move(receita)};
}

// Runs the steps of a recipe and returns one line for each outcome. A failing step adds its error
// as a line and the rest still run, so Turbo ends up marked as on even if some step failed.
std::vector<std::string> aplicar_receita_no_jogo(const AmbienteDoTurbo& a, const Receita& receita,
                                                 std::optional<double> fps_antes) {
  // Filtered again although receita_da_medida did it already, because a stored recipe skips that
  // function and scale may no longer be permitted.
  const Receita r = receita_efetiva(receita, a.escala_permitida());
  {
    std::lock_guard g(estado().trava);
    estado().ativo = std::pair{fps_antes, r};
  }
  std::vector<std::string> linhas{r.explicacao};
  if (r.energia) {
    // Power that was already on is not marked as Turbo's, so switching Turbo off leaves it on.
    if (a.energia_ligada()) {
      linhas.push_back("Energia de jogo: já estava ligada.");
    } else {
      // Written first: a crash right after the switch must still find whose game power it is.
      marcar_energia_do_turbo(true);
      if (auto e = a.definir_energia(true); e) {
        linhas.push_back("Energia de jogo: ligada.");
      } else {
        // Takes the mark back, or switching off would later turn off game power that Turbo never
        // turned on.
        marcar_energia_do_turbo(false);
        linhas.push_back("Energia de jogo: " + e.error());
      }
    }
  }
  // Checks that a value is present, so a multiplicador of 0 passes and starts generation.
  if (r.multiplicador) {
    if (auto f = a.ligar_frame_boost(*r.multiplicador, r.escala, std::nullopt); !f) {
      linhas.push_back("Frame Boost: " + f.error());
    } else if (!r.escala) {
      linhas.push_back("Geração de quadros: ligada.");
    } else {
      const std::string nivel(frame_boost::nome_do_nivel_de_escala(*r.escala));
      linhas.push_back(*r.multiplicador == 1 ? "Escala " + nivel + ": ligada, sem geração."
                                             : "Escala " + nivel + " e geração de quadros: ligadas.");
    }
  }
  if (r.memoria) linhas.push_back("Memória: veja abaixo o que ocupa e feche o que não precisa.");
  // Only for scale while the generator is not working: waits 1.5 s after the switch, then asks how
  // the game's frames reach the screen and adds a hint if they go by copy. The open game is asked
  // for again because it may have closed meanwhile.
  if (r.escala && !a.gerador_trabalhando()) {
    if (const auto jogo = a.jogo_aberto()) {
      a.dormir(std::chrono::milliseconds(1500));
      if (const auto modo = a.apresentacao(jogo->pid); modo && modo->first)
        linhas.push_back(modo->second
                             ? "O jogo chega à tela por cópia (DirectX 11 ou anterior em janela), o caminho com mais "
                               "atraso. Se ele tiver a opção, troque para DirectX 12 ou Vulkan no menu de vídeo: os dois "
                               "apresentam pelo caminho novo, sem a cópia."
                             : "O jogo chega à tela por cópia, o caminho com mais atraso. A escala continua dando FPS, "
                               "mas o clique demora um pouco mais para aparecer.");
    }
  }
  {
    // With its steps: a panel read between the two would show the Turbo on with nothing done.
    std::lock_guard g(estado().trava);
    estado().linhas = linhas;
    estado().ligado = true;
  }
  return linhas;
}

// Frame Boost goes off first. If that fails, nothing else has changed and the call can simply be
// repeated.
Resultado<void> desligar_turbo_no_jogo(const AmbienteDoTurbo& a) {
  if (auto f = a.desligar_frame_boost(); !f) return f;
  std::optional<std::pair<std::optional<double>, Receita>> ativo;
  {
    std::lock_guard g(estado().trava);
    // Moved out under the lock, so a second call finds it empty and does not work out the same
    // session twice.
    ativo = std::exchange(estado().ativo, std::nullopt);
  }
  if (ativo && ativo->second.multiplicador) {
    const SomasDaSessaoDoTurbo s = a.somas_do_gerador();
    const std::optional<double> antes = ativo->first;
    std::optional<GanhoDoTurbo> ganho;
    // A session under 30 s, or one with no FPS from before, gives no result; sessao is then
    // emptied, so an older gain is not shown as this one's.
    if (s.segundos >= 30 && s.soma_do_jogo > 0 && antes && *antes > 0) {
      const double fps = s.soma_do_jogo / s.segundos;
      // On-screen frames count as measured only if they cover at least 90% of the session, such as
      // 270 of 300 s. Otherwise the presented frames stand in for them and na_tela_medido stays
      // false. The 30 s minimum also keeps the divisor above zero.
      const bool medido = s.segundos_exibidos >= 0.9 * s.segundos;
      const double na_tela = medido ? s.soma_exibidos / s.segundos_exibidos : s.soma_apresentados / s.segundos;
      const bool so_escala = *ativo->second.multiplicador == 1;
      GanhoDoTurbo x;
      x.fps_antes = arredondar(*antes);
      x.fps_do_jogo = arredondar(fps);
      // Kept to one decimal: 27000 frames in 300 s are 90 fps, and from 70 fps before that is
      // 28.6%. The minutes below are rounded the same way, so 300 s become 5.0.
      x.ganho_pct = std::round((fps / *antes - 1) * 1000) / 10;
      if (!so_escala) x.fps_na_tela = arredondar(na_tela);
      x.na_tela_medido = !so_escala && medido;
      x.minutos = std::round(s.segundos / 6) / 10;
      x.escala = ativo->second.escala;
      ganho = x;
    }
    std::lock_guard g(estado().trava);
    estado().sessao = ganho;
  }
  if (turbo_ligou_a_energia()) {
    // On failure the mark stays and Turbo still reads as on, so another attempt tries the power
    // again.
    if (auto e = a.definir_energia(false); !e) return e;
    marcar_energia_do_turbo(false);
  }
  std::lock_guard g(estado().trava);
  estado().ligado = false;
  estado().linhas.clear();
  estado().ritmo.reset();
  return {};
}

void devolver_segundo_plano(const AmbienteDoTurbo& a) {
  // exchange reads and clears the flag in one step, so only one of two simultaneous callers gives
  // the programs back.
  if (!estado().segundo_plano.exchange(false)) return;
  auto r = a.devolver_acalmados();
  if (r)
    info("turbo: segundo plano devolvido: " + *r);
  else
    aviso("turbo: não devolvi o segundo plano: " + r.error());
}

// ---- Panel and commands ----

namespace {
// How far the running proof is, whoever started it; 0 while an automatic one has not taken its place yet.
JsonOrdenado segundos_da_prova_rodando() {
  if (prova_do_turbo_rodando() || prova_automatica_pendente()) return JsonOrdenado(segundos_feitos_da_prova());
  return JsonOrdenado(nullptr);
}
}  // namespace

// Gathers the whole panel state. With no game open, the recipe, proof and rhythm are null, and the
// recipe file is not read.
json::JsonOrdenado painel_do_turbo(const AmbienteDoTurbo& a) {
  const auto jogo = a.jogo_aberto ? a.jogo_aberto() : std::nullopt;
  JsonOrdenado j = JsonOrdenado::object();
  std::optional<std::string> chave;
  if (jogo) chave = chave_do_turbo(jogo->executavel);
  const Perfis perfis = chave ? ler_arquivo_turbo() : Perfis{};
  j["jogo"] = jogo ? JsonOrdenado(jogo->nome) : JsonOrdenado(nullptr);
  j["menor_atraso"] = chave ? menor_atraso_em(perfis, *chave) : false;
  JsonOrdenado perfil = nullptr;
  if (chave)
    if (auto i = perfis.jogos.find(*chave); i != perfis.jogos.end()) perfil = json::escrever(i->second);
  j["perfil"] = std::move(perfil);
  std::vector<std::string> linhas;
  std::optional<GanhoDoTurbo> sessao;
  std::optional<RitmoDoJogo> ritmo;
  bool ligado = false;
  {
    std::lock_guard g(estado().trava);
    // Copied under a single lock so the steps and the on/off state belong together; the JSON is
    // built after releasing it.
    linhas = estado().linhas;
    sessao = estado().sessao;
    ritmo = estado().ritmo;
    ligado = estado().ligado;
  }
  j["passos"] = linhas;
  j["ligado"] = ligado;
  // The gain belongs to a finished session, so it is hidden while Turbo is on.
  j["resultado"] = !ligado && sessao ? json::escrever(*sessao) : JsonOrdenado(nullptr);
  JsonOrdenado prova = nullptr;
  if (chave)
    if (auto p = ler_resultado_da_prova_turbo(); p && chave_do_turbo(p->jogo) == *chave)
      prova = json::escrever(*p);
  j["prova"] = std::move(prova);
  j["provando"] = prova_do_turbo_rodando() || prova_automatica_pendente();
  j["prova_sozinha"] = prova_automatica_pendente().load();
  j["duracao_da_prova_s"] = DURACAO_DA_PROVA_S;
  j["prova_passados_s"] = segundos_da_prova_rodando();
  JsonOrdenado r = nullptr;
  if (chave && ritmo && ritmo->chave == *chave) {
    r = JsonOrdenado::object();
    r["fps"] = ritmo->fps;
    r["trancos_por_minuto"] = ritmo->trancos_por_minuto;
    r["teto"] = ritmo->teto;
  }
  j["ritmo"] = std::move(r);
  return j;
}

// After the recipe is applied, it holds the base FPS, calms the background if processor or memory
// is the limit, and may start the automatic proof. Trouble in these extras does not undo the
// recipe.
Resultado<json::JsonOrdenado> turbo_ligar(const AmbienteDoTurbo& a, std::optional<bool> lembrado) {
  auto ligada = ligar_receita_do_turbo(a, lembrado);
  if (!ligada) return std::unexpected(std::move(ligada.error()));
  // The executable is recorded only if the hold worked; turbo_desligar uses the record to release
  // it.
  if (a.travar_base(ligada->executavel)) gravar_base_do_turbo(ligada->executavel);
  const Gargalo g = ligada->receita.gargalo;
  // The flag keeps a second switch-on from calming the background again before it was given back.
  if ((g == Gargalo::Processador || g == Gargalo::Memoria) && !estado().segundo_plano && a.pode_acalmar()) {
    auto r = a.acalmar();
    if (r) {
      estado().segundo_plano = true;
      anotar_linha_do_turbo("Segundo plano: " + base::juntar(*r, " "));
    } else {
      anotar_linha_do_turbo("Segundo plano: " + r.error());
    }
  }
  const auto perfil = ler_perfil_turbo_do_jogo(ligada->chave);
  const Receita& r = ligada->receita;
  // Safe mode starts no proof by itself.
  bool livre = false;
  // Starts a proof only for a stored recipe equal to the applied one, with no verdict yet and with
  // scale or power to judge. The exchange comes last, so the flag is claimed only when the launch
  // follows, and only one of two simultaneous calls gets it. The task holds its own copy of a,
  // since it can outlive this call.
  if (perfil && mesma_receita(perfil->receita, r) && !perfil->prova && (r.escala || r.energia) &&
      !prova_do_turbo_rodando() && !a.modo_seguro() && prova_automatica_pendente().compare_exchange_strong(livre, true))
    a.lancar("prova_automatica_do_turbo", [a] { prova_automatica_do_turbo(a); });
  return painel_do_turbo(a);
}

Resultado<json::JsonOrdenado> turbo_desligar(const AmbienteDoTurbo& a) {
  if (prova_do_turbo_rodando() || prova_automatica_pendente())
    return falha("A prova do Turbo está rodando: espere ela terminar. Se o jogo piorar, ela desliga o Turbo sozinha.");
  if (const auto dona = mudancas::OPERACAO_LONGA.load(); dona != mudancas::OperacaoLonga::Nenhuma) {
    // Checked before the general refusal so the user reads which measurement is running and how
    // long it takes.
    if (nucleos_rapidos_rodando())
      return falha("O Turbo está medindo os núcleos rápidos (cerca de 1 minuto): espere terminar para desligar.");
    if (dona == mudancas::OperacaoLonga::Prova) return falha(std::string(JA_HA_PROVA));
    return falha(mudancas::recusa_da_operacao_longa(dona));
  }
  if (auto d = desligar_turbo_no_jogo(a); !d) return std::unexpected(std::move(d.error()));
  devolver_segundo_plano(a);
  // The record is cleared only after the release worked, so a later switch-off can try again. A
  // failure here is logged and does not fail the command.
  if (const auto id = id_da_base_do_turbo()) {
    auto solta = a.soltar_base(*id);
    if (!solta)
      aviso("turbo: não soltei o FPS base: " + solta.error());
    else
      gravar_base_do_turbo(std::nullopt);
  }
  return painel_do_turbo(a);
}

Resultado<json::JsonOrdenado> turbo_esquecer(const AmbienteDoTurbo& a) {
  // The proof stores its verdict into the recipe at its end: forgetting it under the proof would not stick.
  if (prova_do_turbo_rodando() || prova_automatica_pendente()) return falha(std::string(PROVA_DO_TURBO_RODANDO_TEXTO));
  const auto jogo = a.jogo_aberto();
  if (!jogo) return falha("Abra o jogo primeiro.");
  const std::string chave = chave_do_turbo(jogo->executavel);
  // Erases only the recipe; the lower-delay choice for the game stays.
  if (auto r = mudar_arquivo_turbo([&](Perfis& p) { return p.jogos.erase(chave) > 0; }); !r)
    return std::unexpected(std::move(r.error()));
  return painel_do_turbo(a);
}

// A recipe decided under the other delay choice no longer fits and is erased. One with the verdict
// Piorou stays, so the same bad recipe is still refused later. The comparison must come before the
// new choice is stored.
void definir_menor_atraso(Perfis& p, const std::string& chave, bool menor) {
  if (menor != menor_atraso_em(p, chave))
    if (auto i = p.jogos.find(chave); i != p.jogos.end() && i->second.prova != DesfechoDaProva::Piorou) p.jogos.erase(i);
  p.menor_atraso[chave] = menor;
}

Resultado<json::JsonOrdenado> turbo_atraso(const AmbienteDoTurbo& a, bool menor) {
  // Another choice forgets the recipe the running proof is measuring and will write its verdict into.
  if (prova_do_turbo_rodando() || prova_automatica_pendente()) return falha(std::string(PROVA_DO_TURBO_RODANDO_TEXTO));
  const auto jogo = a.jogo_aberto();
  if (!jogo) return falha("Abra o jogo primeiro.");
  const std::string chave = chave_do_turbo(jogo->executavel);
  if (auto r = mudar_arquivo_turbo([&](Perfis& p) {
        definir_menor_atraso(p, chave, menor);
        return true;
      });
      !r)
    return std::unexpected(std::move(r.error()));
  return painel_do_turbo(a);
}

// Outside the catalogue the key itself serves as the name, with every trailing ".exe" removed:
// "jogo.exe.exe" becomes "jogo".
std::string nome_do_jogo_pela_chave(std::string_view chave) {
  for (const auto& j : jogos::CATALOGO_DE_JOGOS)
    if (j.id == chave) return std::string(j.nome);
  std::string_view k = chave;
  while (k.ends_with(".exe")) k.remove_suffix(4);
  return std::string(k);
}

// Keeps only a-z and 0-9 after lower-casing, so "Meu Jogo: 2" and "meujogo2" compare equal.
std::string normalizar_nome_de_jogo(std::string_view nome) {
  std::string r;
  for (char c : base::minusculas(nome))
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) r += c;
  return r;
}

// Looks through the stored recipes first, then the catalogue, and accepts either the shown name or
// the key in both. The result is the key, not the name.
std::optional<std::string> resolver_jogo_do_turbo(const Perfis& p, std::string_view nome) {
  const std::string n = normalizar_nome_de_jogo(nome);
  for (const auto& [k, v] : p.jogos)
    if (normalizar_nome_de_jogo(nome_do_jogo_pela_chave(k)) == n || normalizar_nome_de_jogo(k) == n) return k;
  for (const auto& j : jogos::CATALOGO_DE_JOGOS)
    if (normalizar_nome_de_jogo(j.nome) == n || normalizar_nome_de_jogo(j.id) == n) return std::string(j.id);
  return std::nullopt;
}

namespace {
JsonOrdenado receita_do_jogo_para_json(const Perfis& p, const std::string& k, const Perfil& v) {
  JsonOrdenado j = JsonOrdenado::object();
  j["id"] = k;
  j["nome"] = nome_do_jogo_pela_chave(k);
  j["perfil"] = json::escrever(v);
  j["menor_atraso"] = menor_atraso_em(p, k);
  j["competitivo"] = acesso::e_jogo_competitivo(k);
  return j;
}
}  // namespace

json::JsonOrdenado turbo_receitas() {
  const Perfis p = ler_arquivo_turbo();
  JsonOrdenado lista = JsonOrdenado::array();
  for (const auto& [k, v] : p.jogos) lista.push_back(receita_do_jogo_para_json(p, k, v));
  return lista;
}

// An empty menor only reads. With a value, the choice is stored first and the file read again, so
// the answer shows what was saved. No game has to be open.
Resultado<json::JsonOrdenado> turbo_do_jogo(std::string_view nome, std::optional<bool> menor) {
  constexpr std::string_view DESCONHECIDO =
      "Este jogo ainda não é conhecido pelo Turbo: abra ele uma vez com o QUELMO aberto.";
  if (menor) {
    // The callback can only return a bool, so the unknown-game text leaves through this variable
    // and is checked before the file result.
    std::optional<std::string> recusa;
    auto r = mudar_arquivo_turbo([&](Perfis& p) {
      const auto chave = resolver_jogo_do_turbo(p, nome);
      if (!chave) {
        recusa = std::string(DESCONHECIDO);
        return false;
      }
      definir_menor_atraso(p, *chave, *menor);
      return true;
    });
    if (recusa) return falha(*recusa);
    if (!r) return std::unexpected(std::move(r.error()));
  }
  const Perfis p = ler_arquivo_turbo();
  JsonOrdenado j = JsonOrdenado::object();
  const auto chave = resolver_jogo_do_turbo(p, nome);
  // When only reading, an unknown name is no error: id and receita are null and both flags false.
  j["id"] = chave ? JsonOrdenado(*chave) : JsonOrdenado(nullptr);
  JsonOrdenado receita = nullptr;
  if (chave)
    if (auto i = p.jogos.find(*chave); i != p.jogos.end()) receita = receita_do_jogo_para_json(p, *chave, i->second);
  j["receita"] = std::move(receita);
  j["menor_atraso"] = chave ? menor_atraso_em(p, *chave) : false;
  j["competitivo"] = chave ? acesso::e_jogo_competitivo(*chave) : false;
  return j;
}

// Cleans up after a run that ended with Turbo's power still on, as told by the mark. If the power
// is already off, only the mark is cleared. If switching off fails, the mark stays for the next
// start.
std::optional<std::string> devolver_energia_do_turbo_na_abertura(const AmbienteDoTurbo& a) {
  if (!turbo_ligou_a_energia()) return std::nullopt;
  if (a.energia_ligada()) {
    if (auto e = a.definir_energia(false); !e) {
      aviso("turbo: a energia de jogo ligada pelo Turbo não desligou na abertura: " + e.error());
      return std::nullopt;
    }
  }
  marcar_energia_do_turbo(false);
  info("turbo: energia de jogo que o Turbo tinha ligado desligada na abertura");
  return std::string("energia de jogo desligada");
}

}  // namespace quelmo::turbo
