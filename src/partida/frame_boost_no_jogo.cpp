/*
 * Builds the Frame Boost panel for the open game and switches frame generation on and off, through
 * the video driver or through the program's own generator. The open game, the generator's state
 * and the change history are the inputs: the history tells which driver modes and FPS caps this
 * program turned on, and the generator's state wins over them when it is running. Functions that
 * change driver settings take the loaded history by reference and pass it on to the calls that
 * apply or undo. The base FPS lock works only while the generator runs, so it comes after
 * switching on, and it leaves its result as a message that the panel shows later. The last
 * measurement and a summary of past matches are kept in objects owned by the platform.
 */
#include "partida/frame_boost_no_jogo.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <variant>

#include <fmt/format.h>

#include "acesso/jogos_e_anticheats.hpp"
#include "acesso/sondas.hpp"
#include "base/numeros.hpp"
#include "base/textos.hpp"
#include "base/vaga.hpp"
#include "driver/ajustes_amd_intel.hpp"
#include "driver/ajustes_nvidia.hpp"
#include "driver/placas_nvidia.hpp"
#include "frame_boost/biblioteca.hpp"
#include "frame_boost/escolhas.hpp"
#include "frame_boost/regras_do_boost.hpp"
#include "gerador/ciclo_de_vida.hpp"
#include "gerador/estado_do_gerador.hpp"
#include "gerador/janela_do_processo.hpp"
#include "hardware/jogo_aberto.hpp"
#include "jogos/catalogo.hpp"
#include "medicao/amostrador_gpu.hpp"
#include "mudancas/desfazer.hpp"
#include "overlay/cartao_de_fps.hpp"
#include "partida/medicoes.hpp"
#include "rede/prioridade_na_rede.hpp"
#include "so/arquivos.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"
#include "turbo/receita.hpp"

namespace quelmo::partida {

namespace {

using json::JsonOrdenado;
using gerador::SituacaoDoGerador;
using hardware::Recurso;

// Serves both as the driver option's name when applying it and as the history id when looking it
// up or undoing it. It carries no executable, so one entry covers every game.
constexpr std::string_view ID_DO_AFMF = "amd-afmf";
// 0.7 GiB in bytes, a double so that it compares directly with the free memory in aviso_do_painel.
constexpr double MEMORIA_NO_LIMITE = 0.7 * 1024.0 * 1024.0 * 1024.0;

struct MedicaoDoBoostDoPc {
  base::Vaga<MedicaoDoFrameBoost> vaga;
};
// The slot is created on first use and belongs to the platform object, so writer and reader share
// one instance without a global variable here.
base::Vaga<MedicaoDoFrameBoost>& slot_da_medicao_do_boost() {
  return so::plataforma().pertences.obter<MedicaoDoBoostDoPc>([] { return std::make_shared<MedicaoDoBoostDoPc>(); }).vaga;
}

// Waiting for the window and having no frames both count as running: the generator is still on
// then, and the panel must show it as active instead of offering the last session.
bool gerador_rodando(const gerador::EstadoDoGerador& e) {
  return e.situacao == SituacaoDoGerador::ProcurandoJanela || e.situacao == SituacaoDoGerador::Gerando ||
         e.situacao == SituacaoDoGerador::SemQuadros;
}

// Maps the detected feature to the kind that the multiplier rules understand; a feature outside
// the four falls to Outro instead of failing.
frame_boost::GeradorDoBoost tipo_do_boost(Recurso r) {
  switch (r) {
    case Recurso::FrameBoostDoJogo: return frame_boost::GeradorDoBoost::DoJogo;
    case Recurso::FrameBoostSmoothMotion: return frame_boost::GeradorDoBoost::SmoothMotion;
    case Recurso::FrameBoostAfmf: return frame_boost::GeradorDoBoost::Afmf;
    case Recurso::FrameBoostQuelmo: return frame_boost::GeradorDoBoost::Quelmo;
    default: return frame_boost::GeradorDoBoost::Outro;
  }
}

bool e_recurso_do_boost(Recurso r) {
  return r == Recurso::FrameBoostDoJogo || r == Recurso::FrameBoostSmoothMotion || r == Recurso::FrameBoostAfmf ||
         r == Recurso::FrameBoostQuelmo;
}

bool tem_entrada(const std::vector<mudancas::AppliedOptimization>& entradas, std::string_view id) {
  return std::any_of(entradas.begin(), entradas.end(), [&](const auto& e) { return e.optimization_id == id; });
}

// Pairs a number with where it came from. A missing, infinite or NaN value becomes null with the
// origin "Desconhecido", whatever origin the caller gave, so a label such as "Medido" never stands
// beside an absent number.
JsonOrdenado valor_com_origem(std::optional<double> valor, std::string_view origem) {
  if (!valor || !std::isfinite(*valor)) return {{"valor", nullptr}, {"origem", "Desconhecido"}};
  return {{"valor", *valor}, {"origem", origem}};
}

// Width comes first, then height; null when the area is not known.
JsonOrdenado par_ou_nulo(const std::optional<gerador::AreaDoGerador>& a) {
  if (!a) return nullptr;
  return JsonOrdenado::array({a->largura, a->altura});
}

// The share of real FPS the game kept, in percent with one decimal: a ratio of 0.9342 gives 934
// after rounding and then 93.4. Without a single comparison there is no result, even if a ratio is
// present.
std::optional<double> manteve_pct(const gerador::EstadoDoGerador& e) {
  if (e.comparacoes == 0 || !e.razao_fps) return std::nullopt;
  return std::round(*e.razao_fps * 1000) / 10;
}

// The game's largest visible window of more than 64000 client pixels.
std::optional<std::uint64_t> janela_do_jogo(std::uint32_t pid) {
  const gerador::BuscaDeJanela b = gerador::janela_do_processo(pid);
  if (!b.achou || b.area <= gerador::AREA_MINIMA_DA_JANELA) return std::nullopt;
  return b.janela;
}

// The catalogue id, not the executable name, is the key for the match summary, the remembered
// choices and the competitive check. Saving and reading must both go through here or they will
// miss each other.
std::string chave_do_boost(std::string_view executavel) {
  return jogos::identificar_jogo_do_executavel(executavel).id;
}

// A change can fail in two ways: the call returns an error, or it returns a result whose success
// is false. Both become an error text here, so callers have one test to make.
Resultado<void> sucesso_ou_texto(const Resultado<mudancas::OptimizationResult>& r) {
  if (!r) return falha(r.error());
  if (!r->success) return falha(r->message);
  return {};
}

// Decides from the history, not from the driver, so a mode the user turned on elsewhere is not
// reported. The first id is per executable, the second is general; with both present the per-game
// one wins.
std::optional<Recurso> geracao_pelo_driver(const std::vector<mudancas::AppliedOptimization>& entradas,
                                           std::string_view executavel) {
  if (tem_entrada(entradas, driver::id_do_smooth_motion_nvidia(executavel))) return Recurso::FrameBoostSmoothMotion;
  if (tem_entrada(entradas, ID_DO_AFMF)) return Recurso::FrameBoostAfmf;
  return std::nullopt;
}

}  // namespace

// ---- The measurement slot ----

void guardar_medicao_do_frame_boost(std::optional<MedicaoDoFrameBoost> medicao) {
  slot_da_medicao_do_boost().guardar(std::move(medicao));
}

std::optional<MedicaoDoFrameBoost> ler_medicao_do_frame_boost() { return slot_da_medicao_do_boost().ler(); }

// ---- Shared readings ----

std::optional<std::uint32_t> hz_do_monitor_do_jogo(std::uint32_t pid) {
  const auto monitores = acesso::listar_monitores(false);
  // Device names are compared without regard to ASCII case. With no window yet, no window service
  // or no matching monitor, control falls through to the main monitor's rate, which can differ
  // from the one the game is on.
  if (const auto w = janela_do_jogo(pid)) {
    if (so::Janelas* j = so::janelas()) {
      if (const auto nome = j->dispositivo_do_monitor(*w)) {
        for (const auto& m : monitores)
          if (base::minusculas_ascii(m.dispositivo) == base::minusculas_ascii(*nome)) return m.hz_atual;
      }
    }
  }
  for (const auto& m : monitores)
    if (m.principal) return m.hz_atual;
  return std::nullopt;
}

namespace {

// The summary of medicoes.json, kept while the file stays the same size and age: the panel asks every
// 1.5 s and a long history takes far longer to read than that answer may.
struct ResumoDasPartidas {
  // Guards both fields below, which must change together: the summary is valid only for the file
  // identity stored beside it.
  std::mutex trava;
  // Size and modification time of the file the summary was made from; empty until a summary is
  // stored, or when the file's metadata could not be read.
  std::optional<std::pair<std::uint64_t, std::int64_t>> arquivo;
  std::vector<frame_boost::JogoNaBiblioteca> jogos;
};
ResumoDasPartidas& resumo_das_partidas() {
  return so::plataforma().pertences.obter<ResumoDasPartidas>([] { return std::make_shared<ResumoDasPartidas>(); });
}

// Empty optional means the measurements could not be loaded; an empty list means they loaded and
// held no game. The caller caches the second but not the first.
std::optional<std::vector<frame_boost::JogoNaBiblioteca>> resumir_partidas() {
  auto medicoes = carregar_medicoes_comparaveis();
  if (!medicoes) return std::nullopt;
  std::vector<frame_boost::PartidaDaBiblioteca> partidas;
  partidas.reserve(medicoes->size());
  for (const auto& m : *medicoes) partidas.push_back(partida_da_biblioteca(m));
  return frame_boost::resumir_medicoes_por_jogo(partidas);
}

}  // namespace

// Returns whether a native FPS is known and its value; the value is 0 and meaningless when the
// flag is false. Unreadable measurements, an unlisted game and a game without a last match all
// give {false, 0}.
std::pair<bool, double> fps_nativo_do_historico(std::string_view executavel) {
  // The file's identity is taken before its content is read. If the file changes in between, the
  // stored identity no longer matches and the next call reads again; taken afterwards, it could
  // mark an old summary as current.
  const auto meta = so::arquivos().metadados(montar_caminho_das_medicoes());
  std::optional<std::pair<std::uint64_t, std::int64_t>> arquivo;
  if (meta && !meta->pasta) arquivo = std::make_pair(meta->tamanho, meta->modificado_utc_ns);
  auto& cache = resumo_das_partidas();
  std::vector<frame_boost::JogoNaBiblioteca> jogos;
  {
    // The lock covers only the copy, not the slow read below, so a caller with a cached answer
    // does not wait for one that is reading. Two callers may then both read the file, and the
    // later one simply overwrites the cache.
    std::lock_guard g(cache.trava);
    if (arquivo && cache.arquivo == arquivo) jogos = cache.jogos;
  }
  // A file without metadata is not taken from the cache, and an empty summary is read anew each
  // time, which costs little because there is nothing in it.
  if (!arquivo || jogos.empty()) {
    auto novos = resumir_partidas();
    if (!novos) return {false, 0};
    jogos = std::move(*novos);
    std::lock_guard g(cache.trava);
    cache.arquivo = arquivo;
    cache.jogos = jogos;
  }
  const std::string chave = chave_do_boost(executavel);
  for (const auto& j : jogos)
    if (j.id == chave) return {j.ultima.has_value(), j.ultima ? j.ultima->fps_nativo : 0};
  return {false, 0};
}

// Returns the cap and the time its entry was written. The time matters as much as the cap: it
// tells whether the running game started after it and whether a measurement was made before it.
// The first matching entry that holds a cap wins.
std::optional<std::pair<std::uint32_t, std::uint64_t>> limite_gravado_no_historico(
    const std::vector<mudancas::AppliedOptimization>& entradas, std::string_view executavel) {
  const std::string id = driver::id_do_limite_nvidia(executavel);
  for (const auto& e : entradas) {
    if (e.optimization_id != id) continue;
    for (const auto& m : e.changes)
      if (const auto* l = std::get_if<mudancas::LimiteNvidia>(&m)) return std::make_pair(l->fps, e.timestamp);
  }
  return std::nullopt;
}

// For callers that hold no loaded history: it reads one itself. Code that already has the history
// should use limite_gravado_no_historico, so that changes not yet written are seen.
std::optional<std::uint32_t> teto_gravado_do_jogo(std::string_view executavel) {
  const auto h = mudancas::ler_historico_de_mudancas();
  const auto l = limite_gravado_no_historico(h.entradas, executavel);
  if (!l) return std::nullopt;
  return l->first;
}

// ---- The panel ----

namespace {

// What the panel says of a generation the video driver does on its own.
struct GeracaoPeloDriver {
  // Empty when the history shows no driver generation for the open game; the other fields then
  // keep their null or unknown defaults and are not used.
  std::optional<Recurso> recurso;
  JsonOrdenado nota = nullptr, fps = valor_com_origem(std::nullopt, ""), vista = nullptr;
};

// The open game's offer: the recommended mode, the options, multipliers and estimates; and the
// generation by the driver, when the history turned it on for this game.
GeracaoPeloDriver descrever_o_jogo(JsonOrdenado& p, const std::optional<hardware::JogoAberto>& jogo,
                                   const std::vector<mudancas::AppliedOptimization>& entradas,
                                   std::optional<std::uint32_t> hz) {
  GeracaoPeloDriver d;
  // These start as arrays, so with no game open the panel still receives empty lists and not
  // nulls.
  JsonOrdenado opcoes = JsonOrdenado::array(), multiplicadores = JsonOrdenado::array(),
               estimativas = JsonOrdenado::array();
  p["jogo"] = nullptr;
  p["recomendado"] = nullptr;
  if (jogo) {
    const auto [conhecido, fps] = fps_nativo_do_historico(jogo->executavel);
    d.recurso = geracao_pelo_driver(entradas, jogo->executavel);
    if (d.recurso) {
      const auto m = ler_medicao_do_frame_boost();
      // The measurement counts only for the same process. A game closed and reopened has another
      // pid, so the panel asks for a new measurement instead of showing the old numbers.
      if (m && m->pid == jogo->pid) {
        // Any one of three signs is enough: generated frames counted, a generator named, or a
        // displayed rate more than 1.3 times the game's own. For a game at 60 fps the last needs
        // more than 78 on screen; 120 passes, 70 does not.
        const bool viu = m->quadros_gerados != 0 || !m->geradores.empty() || m->fps_exibido > 1.3 * m->fps_do_jogo;
        d.nota = viu ? "Medido pelo PresentMon com o jogo aberto."
                     : "Na medição o driver não gerou quadros: o jogo precisa estar em tela cheia ou sem "
                       "bordas, e às vezes precisa ser fechado e aberto de novo.";
        // Three states reach the panel: null for not measured, true for generation seen, false for
        // measured without it. The displayed FPS is reported as measured in both of the latter.
        d.vista = viu;
        d.fps = valor_com_origem(m->fps_exibido, "Medido");
      } else {
        d.nota = "Ligado no driver. Toque em “Medir agora” com o jogo em movimento para ver o FPS na tela.";
      }
    }
    p["jogo"] = jogo->nome;
    if (jogo->frame_boost_auto) p["recomendado"] = hardware::item_para_json(*jogo->frame_boost_auto);
    for (const auto& r : jogo->recursos)
      if (e_recurso_do_boost(r.recurso)) opcoes.push_back(hardware::item_para_json(r));
    std::vector<std::uint8_t> ms;
    // Without a recommended generator the list stays empty, and the multipliers and the estimates
    // come out empty too. Both are built from this same list, so each estimate belongs to an
    // offered multiplier.
    if (jogo->frame_boost_auto)
      ms = frame_boost::multiplicadores_permitidos(tipo_do_boost(jogo->frame_boost_auto->recurso), conhecido, fps, hz);
    for (auto m : ms) multiplicadores.push_back(m);
    for (const auto& e : frame_boost::estimar_fps(ms, conhecido, fps, hz))
      estimativas.push_back({{"multiplicador", e.multiplicador},
                             {"faixa", {{"minimo", e.minimo}, {"maximo", e.maximo}, {"origem", "Estimado"}}}});
  }
  p["opcoes"] = std::move(opcoes);
  p["multiplicadores"] = std::move(multiplicadores);
  p["hz"] = hz ? JsonOrdenado(*hz) : JsonOrdenado(nullptr);
  p["estimativas"] = std::move(estimativas);
  return d;
}

JsonOrdenado ativo_pelo_gerador(const gerador::EstadoDoGerador& g) {
  // The displayed rate is preferred and labelled as measured; the presented rate is the fallback,
  // labelled as an estimate. Outside the generating state both are ignored and the value stays
  // unknown, so leftover numbers are not shown.
  JsonOrdenado fps_na_tela = valor_com_origem(std::nullopt, "");
  if (g.situacao == SituacaoDoGerador::Gerando && g.fps_exibidos && *g.fps_exibidos > 0)
    fps_na_tela = valor_com_origem(g.fps_exibidos, "Medido");
  else if (g.situacao == SituacaoDoGerador::Gerando && g.fps_apresentados > 0)
    fps_na_tela = valor_com_origem(g.fps_apresentados, "Estimado");
  const auto mp = manteve_pct(g);
  // The keys match those of ativo_pelo_driver, so a new key belongs in both. placa_pct turns
  // milliseconds of work per second into percent with one decimal: 123.4 ms rounds to 123 and
  // gives 12.3. The game's size is sent only when a scale is in use.
  return {{"recurso", hardware::nome_de(Recurso::FrameBoostQuelmo)},
          {"multiplicador", g.multiplicador},
          {"automatico", g.automatico},
          {"sem_limite", g.sem_limite},
          {"fps_na_tela", fps_na_tela},
          {"situacao", gerador::nome_da_situacao(g.situacao)},
          {"hz", g.hz},
          {"hdr", g.hdr},
          {"integrada", g.integrada},
          {"refeitas", g.refeitas},
          {"atraso_ms", g.atraso_ms ? valor_com_origem(g.atraso_ms, "Estimado") : valor_com_origem(std::nullopt, "")},
          {"pelo_driver", false},
          {"geracao_vista", nullptr},
          {"nota", nullptr},
          {"placa_pct", g.placa_ms_por_s ? JsonOrdenado(std::round(*g.placa_ms_por_s / 10 * 10) / 10)
                                         : JsonOrdenado(nullptr)},
          {"leve", g.leve},
          {"fps_do_jogo", g.situacao == SituacaoDoGerador::Gerando && g.fps_reais > 0
                              ? JsonOrdenado(std::round(g.fps_reais))
                              : JsonOrdenado(nullptr)},
          {"manteve_pct", mp ? JsonOrdenado(*mp) : JsonOrdenado(nullptr)},
          {"comparacoes", g.comparacoes},
          {"escala", g.escala ? JsonOrdenado(frame_boost::nome_do_nivel_de_escala(*g.escala)) : JsonOrdenado(nullptr)},
          {"jogo_px", g.escala ? par_ou_nulo(g.area) : JsonOrdenado(nullptr)},
          {"tela_px", par_ou_nulo(g.ampliada)}};
}

// Requires d.recurso to be set; the caller tests it first. The driver reports no live state here,
// so fields that only the program's own generator knows are fixed or null, and an unknown refresh
// rate becomes 0.
JsonOrdenado ativo_pelo_driver(const GeracaoPeloDriver& d, std::optional<std::uint32_t> hz) {
  return {{"recurso", hardware::nome_de(*d.recurso)},
          {"multiplicador", 2},
          {"automatico", false},
          {"sem_limite", false},
          {"fps_na_tela", d.fps},
          {"situacao", "Gerando"},
          {"hz", hz.value_or(0)},
          {"hdr", false},
          {"integrada", false},
          {"refeitas", 0},
          {"atraso_ms", valor_com_origem(std::nullopt, "")},
          {"pelo_driver", true},
          {"geracao_vista", d.vista},
          {"nota", d.nota},
          {"placa_pct", nullptr},
          {"leve", false},
          {"fps_do_jogo", nullptr},
          {"manteve_pct", nullptr},
          {"comparacoes", 0},
          {"escala", nullptr},
          {"jogo_px", nullptr},
          {"tela_px", nullptr}};
}

// Why the generator stopped or failed; else, with a game open, a machine with no room for it.
JsonOrdenado aviso_do_painel(const gerador::EstadoDoGerador& g, bool rodando, bool com_jogo) {
  // The order is the priority, since only one notice is returned: a stop caused by FPS loss, then
  // an error, then a scale notice from a running generator. These do not need an open game; the
  // machine checks below do.
  if (g.situacao == SituacaoDoGerador::DesligadoPorPerdaDeFps)
    return "O Frame Boost desligou sozinho: o jogo perdeu FPS de verdade com ele ligado. Nesta placa, neste jogo, "
           "jogar sem ele rende mais.";
  if (g.situacao == SituacaoDoGerador::Erro && g.erro) return *g.erro;
  if (rodando && g.aviso_da_escala) return *g.aviso_da_escala;
  if (!com_jogo) return nullptr;
  const double livre = static_cast<double>(so::sistema().memoria().disponivel_bytes);
  // A reading of 0 gives no warning, as it says nothing useful about a running PC. Memory is
  // tested before the video card, so with both short of room only the memory text appears.
  if (livre > 0 && livre < MEMORIA_NO_LIMITE)
    return fmt::format("A memória do PC está no limite agora ({} GB livres): o jogo já trava buscando memória "
                       "no disco, e o Frame Boost ocupa mais. Feche o que estiver aberto além do jogo (navegador, "
                       "Discord) antes de ligar.",
                       base::decimal_br(livre / (1024.0 * 1024.0 * 1024.0)));
  if (const auto nvml = medicao::read_nvml_sensors(false); nvml && nvml->uso_pct && *nvml->uso_pct >= 90)
    return fmt::format("A placa de vídeo está {}% ocupada pelo jogo: sem folga, o Frame Boost atrasa os quadros e "
                       "dá tranco. Baixe a qualidade ou a resolução do jogo antes de ligar.",
                       *nvml->uso_pct);
  return nullptr;
}

// The FPS cap this program wrote for the game, and whether the running game started after it.
JsonOrdenado base_do_painel(const std::vector<mudancas::AppliedOptimization>& entradas,
                            const hardware::JogoAberto& jogo, std::uint32_t hz) {
  const auto l = limite_gravado_no_historico(entradas, jogo.executavel);
  if (!l) return nullptr;
  const auto [teto, quando] = *l;
  bool valendo = false;
  // The cap counts as in force only if the driver still reports the same value and the game's
  // process started after the entry was written. Written at 1000, a process started at 900 gives
  // false and one started at 1200 gives true. An unreadable process list leaves it false.
  if (const auto no_driver = driver::ler_limite_de_fps_nvidia(jogo.executavel); no_driver && *no_driver == teto) {
    if (auto ps = so::informacao().processos())
      for (const auto& pr : *ps)
        if (pr.pid == jogo.pid) valendo = pr.inicio_unix > quando;
  }
  return {{"fps", teto}, {"multiplicador", frame_boost::fator_do_teto(teto, hz)}, {"valendo", valendo}};
}

JsonOrdenado ultima_sessao(const gerador::EstadoDoGerador& g) {
  // The caller must ensure a session of at least 30 seconds, since s is a divisor. d is used as a
  // divisor only when it covers at least 90% of s, so it is not zero either.
  const double s = g.sessao.segundos, d = g.sessao.segundos_exibidos;
  const auto mp = manteve_pct(g);
  // With s = 100, d = 80 gives the presented sum over 100 as an estimate, while d = 95 gives the
  // displayed sum over 95 as measured. Minutes keep one decimal: 200 s becomes 33 after rounding,
  // then 3.3.
  return {{"jogo", g.processo},
          {"minutos", std::round(s / 6) / 10},
          {"fps_do_jogo", std::round(g.sessao.soma_do_jogo / s)},
          {"fps_na_tela", d < 0.9 * s ? valor_com_origem(std::round(g.sessao.soma_apresentados / s), "Estimado")
                                      : valor_com_origem(std::round(g.sessao.soma_exibidos / d), "Medido")},
          {"manteve_pct", mp ? JsonOrdenado(*mp) : JsonOrdenado(nullptr)},
          {"comparacoes", g.comparacoes},
          {"desligou_por_perda", g.situacao == SituacaoDoGerador::DesligadoPorPerdaDeFps}};
}

// The size of the game's monitor and the scales it offers.
void monitor_e_escalas(JsonOrdenado& p, const std::optional<hardware::JogoAberto>& jogo) {
  JsonOrdenado monitor = nullptr, escalas = JsonOrdenado::array();
  if (jogo)
    if (const auto w = janela_do_jogo(jogo->pid))
      if (so::Janelas* j = so::janelas())
        if (const auto r = j->monitor_da_janela(*w)) {
          // Widened to double before subtracting, so extreme coordinates cannot overflow an
          // integer. Coordinates may be negative for a monitor left of or above the main one.
          const double largura = static_cast<double>(r->direita) - r->esquerda;
          const double altura = static_cast<double>(r->baixo) - r->topo;
          // Clamped at 0 because converting a negative double to an unsigned integer is undefined
          // behaviour.
          monitor = JsonOrdenado::array({static_cast<std::uint32_t>(std::max(0.0, largura)),
                                         static_cast<std::uint32_t>(std::max(0.0, altura))});
          for (const auto& e : frame_boost::escalas_do_monitor(largura, altura))
            escalas.push_back({{"nivel", frame_boost::nome_do_nivel_de_escala(e.nivel)},
                               {"largura", e.largura},
                               {"altura", e.altura}});
        }
  p["monitor"] = std::move(monitor);
  p["escalas"] = std::move(escalas);
}

}  // namespace

// A caller that already holds the history passes it in; otherwise it is read here, and only when a
// game is open.
JsonOrdenado montar_painel_do_frame_boost(const std::optional<std::vector<mudancas::AppliedOptimization>>& historico) {
  const auto jogo = hardware::ler_jogo_aberto();
  const gerador::EstadoDoGerador g = gerador::estado_do_gerador();
  const bool rodando = gerador_rodando(g);

  std::optional<std::uint32_t> hz;
  // While running, the generator's own rate is used and the monitors are not queried. A rate of 0
  // means it has none yet, and the game's monitor is asked instead.
  if (g.hz != 0 && rodando)
    hz = g.hz;
  else if (jogo)
    hz = hz_do_monitor_do_jogo(jogo->pid);

  std::vector<mudancas::AppliedOptimization> entradas;
  if (jogo) entradas = historico ? *historico : mudancas::ler_historico_de_mudancas().entradas;

  JsonOrdenado p = JsonOrdenado::object();
  const GeracaoPeloDriver pelo_driver = descrever_o_jogo(p, jogo, entradas, hz);

  JsonOrdenado ativo = nullptr;
  // The program's own generator takes precedence: a driver mode left in the history is not shown
  // as active while it runs.
  if (rodando)
    ativo = ativo_pelo_gerador(g);
  else if (pelo_driver.recurso)
    ativo = ativo_pelo_driver(pelo_driver, hz);
  // Must be taken before the move on the next line, after which ativo no longer holds a dependable
  // value.
  const bool ha_ativo = !ativo.is_null();
  p["ativo"] = std::move(ativo);
  p["aviso"] = aviso_do_painel(g, rodando, jogo.has_value());

  p["base"] = jogo && hz ? base_do_painel(entradas, *jogo, *hz) : JsonOrdenado(nullptr);
  p["nota_da_base"] = nullptr;
  // The stored lock message is shown only while something is active, so text from an earlier
  // session does not linger in the panel.
  if (ha_ativo)
    if (auto m = frame_boost::ler_mensagem_da_base()) p["nota_da_base"] = *m;
  p["base_solta"] = jogo ? frame_boost::esta_com_base_solta(jogo->executavel) : false;

  // The 30 second minimum leaves out sessions too short for a fair average and keeps the divisions
  // in ultima_sessao away from zero.
  const bool sessao_encerrada = !rodando && !g.processo.empty() && g.sessao.segundos >= 30;
  p["ultima_sessao"] = sessao_encerrada ? ultima_sessao(g) : JsonOrdenado(nullptr);
  monitor_e_escalas(p, jogo);

  p["lembrada"] = nullptr;
  p["lembrada_texto"] = nullptr;
  p["auto_competitivo"] = false;
  if (jogo) {
    const std::string chave = chave_do_boost(jogo->executavel);
    if (const auto e = frame_boost::ler_escolhas_do_frame_boost(chave)) {
      p["lembrada"] = json::escrever(*e);
      p["lembrada_texto"] = frame_boost::descrever_escolha_do_frame_boost(*e);
    }
    p["auto_competitivo"] = acesso::e_jogo_competitivo(chave);
  }
  return p;
}

// ---- Switching on and off ----

std::optional<std::string> recusa_do_anticheat() {
  for (const auto& a : acesso::detectar_anticheats()) {
    // Only an anti-cheat found as a running process leads to a refusal; one detected by other
    // means does not block.
    if (!std::holds_alternative<acesso::AntiCheatDetectado::Processo>(a.origem)) continue;
    if (a.tipo == acesso::AntiCheat::Vanguard || a.tipo == acesso::AntiCheat::Faceit)
      return "Não abri a janela por cima do jogo: o " + std::string(acesso::nome_do_anticheat(a.tipo)) +
             " está aberto e trata sobreposições como                  suspeitas. Feche-o ou use a mira e a geração "
             "de quadros do próprio jogo.";
  }
  return std::nullopt;
}

// Checks run from cheap refusals to real changes. The driver modes return from the switch, so the
// multiplier, the scale and the target have effect only for the program's own generator. An error
// is returned as text for the user.
Resultado<void> ligar_frame_boost(const OpcoesDoFrameBoost& opcoes, std::uint8_t multiplicador, bool sem_limite,
                                  std::optional<frame_boost::NivelDeEscala> escala, std::optional<std::uint32_t> alvo,
                                  mudancas::HistoricoCarregado& historico) {
  std::optional<frame_boost::NivelDeEscala> efetiva = escala;
  if (!opcoes.escala_permitida) {
    // A multiplier of 1 with a scale asks for the scale alone, so nothing would be left to do
    // without it: that is refused. With any other multiplier the scale is dropped and frame
    // generation goes on.
    if (multiplicador == 1 && escala)
      return falha("A escala está desligada nos Ajustes: o QUELMO não muda a resolução do jogo. Para usar, ligue "
                   "\"Permitir a escala\" em Ajustes.");
    efetiva.reset();
  }
  const auto jogo = hardware::ler_jogo_aberto();
  if (!jogo) return falha("Abra o jogo primeiro: o Frame Boost liga no jogo aberto.");
  // 0 asks for the automatic multiplier. In a competitive game it is replaced by a fixed 2, so the
  // request below is no longer automatic unless the chooser makes it so.
  if (multiplicador == 0 && acesso::e_jogo_competitivo(chave_do_boost(jogo->executavel))) multiplicador = 2;
  if (!jogo->frame_boost_auto) return falha("Nenhum gerador de quadros funciona neste jogo com esta placa.");
  const auto& recurso = *jogo->frame_boost_auto;
  using Estado = hardware::Suporte::Estado;
  if (recurso.suporte.estado == Estado::NaoSuportado || recurso.suporte.estado == Estado::PrecisaAtualizar)
    return falha(recurso.suporte.motivo);

  switch (recurso.recurso) {
    case Recurso::FrameBoostDoJogo:
      return falha(recurso.nome +
                   ": ligue a geração de quadros no menu de vídeo do jogo. É a melhor, porque usa o movimento do "
                   "próprio jogo.");
    case Recurso::FrameBoostSmoothMotion:
      if (!opcoes.smooth_motion_drs)
        return falha(recurso.nome + ": ligue no app da NVIDIA, em Gráficos, no perfil do jogo. O QUELMO mede o resultado.");
      return sucesso_ou_texto(driver::ligar_smooth_motion_nvidia(jogo->executavel, historico));
    case Recurso::FrameBoostAfmf:
      // Already in the history means this program already turned it on, so the call succeeds
      // without applying it again or adding a second entry.
      if (tem_entrada(historico.entradas, ID_DO_AFMF)) return {};
      return sucesso_ou_texto(driver::aplicar_opcao_amd(ID_DO_AFMF, historico));
    case Recurso::FrameBoostQuelmo: break;
    default: return falha("Este gerador não liga pelo QUELMO.");
  }

  const auto hz = hz_do_monitor_do_jogo(jogo->pid);
  std::vector<std::uint8_t> permitidos;
  // Without the limit, 2 to 6 are offered regardless of the game's known FPS and the monitor;
  // otherwise both narrow the list.
  if (sem_limite) {
    permitidos = {2, 3, 4, 5, 6};
  } else {
    const auto [conhecido, fps] = fps_nativo_do_historico(jogo->executavel);
    permitidos = frame_boost::multiplicadores_permitidos(frame_boost::GeradorDoBoost::Quelmo, conhecido, fps, hz);
  }
  const auto escolhido = frame_boost::escolher_multiplicador(multiplicador, efetiva.has_value(), permitidos);
  // Tested after the driver modes have returned: the refusal concerns the window drawn over the
  // game, which those modes do not open.
  if (const auto recusa = recusa_do_anticheat()) return falha(*recusa);
  const auto nvml = medicao::read_nvml_sensors(false);

  gerador::PedidoDoGerador pedido;
  pedido.jogo = jogo->executavel;
  if (escolhido.automatico && alvo) pedido.fps_alvo = alvo;
  pedido.mostrar_na_captura = false;
  pedido.automatico = escolhido.automatico;
  pedido.sem_limite = sem_limite;
  // At 85% use or more the lighter mode is requested. With no reading it stays off.
  pedido.leve = nvml && nvml->uso_pct && *nvml->uso_pct >= 85;
  pedido.escala = efetiva;
  pedido.multiplicador = escolhido.multiplicador;
  if (auto r = gerador::ligar_o_gerador(std::move(pedido)); !r) return falha(r.error());
  // Stored only after the generator has started, so a failed start leaves the earlier target
  // alone. The base lock and the remembered choice read it back later.
  frame_boost::guardar_alvo_do_frame_boost(escolhido.automatico && alvo.has_value(), alvo.value_or(0));
  // The FPS overlay is an extra: if it fails to open, only a log line is written and switching on
  // still counts as a success.
  if (auto r = overlay::abrir_overlay_do_frame_boost(overlay::alca_global().value_or(nullptr), jogo->pid, jogo->nome); !r)
    base::anotar_no_log(base::NivelDoLog::Info, base::escapar_controles("FPS na tela com o Frame Boost: " + r.error()));
  return {};
}

void parar_geracao_do_frame_boost() {
  gerador::parar_o_gerador();
  // The message describes the base of the generation that has just stopped, so it goes with it.
  frame_boost::guardar_mensagem_da_base(std::nullopt);
}

// Works from the history, so only modes this program turned on are undone. The first failure
// returns at once, leaving later entries and the stored measurement in place. With no game open
// nothing is undone and only the measurement is cleared.
Resultado<void> desfazer_geracao_pelo_driver(mudancas::HistoricoCarregado& historico) {
  if (const auto jogo = hardware::ler_jogo_aberto()) {
    for (const std::string& id : {driver::id_do_smooth_motion_nvidia(jogo->executavel), std::string(ID_DO_AFMF)}) {
      if (!tem_entrada(historico.entradas, id)) continue;
      if (auto r = sucesso_ou_texto(mudancas::desfazer_do_historico(id, historico)); !r) return r;
    }
  }
  guardar_medicao_do_frame_boost(std::nullopt);
  return {};
}

// ---- The base FPS lock ----

namespace {

struct BaseAchada {
  double mediana = 0;
  // Unix seconds, compared with the current time and with the time a cap was written.
  std::uint64_t quando = 0;
};

// Looks in two places, the stored base measurements and the match history, and returns the newer;
// on a tie the stored one wins. Empty when neither has anything for this executable.
std::optional<BaseAchada> base_mais_nova(std::string_view executavel) {
  std::optional<BaseAchada> a;
  const auto bases = frame_boost::ler_bases_medidas();
  if (const auto it = bases.find(base::minusculas(executavel)); it != bases.end())
    a = BaseAchada{it->second.mediana, it->second.quando};
  std::optional<BaseAchada> b;
  if (auto medicoes = ler_historico_de_medicoes(montar_caminho_das_medicoes())) {
    const std::string exe = base::minusculas_ascii(executavel);
    // Walks from the end and stops at the first usable entry. Usable means at least 10 seconds
    // long, with PresentMon data and a positive median; the negated comparison rejects NaN as
    // well.
    for (auto it = medicoes->rbegin(); it != medicoes->rend(); ++it) {
      if (base::minusculas_ascii(it->jogo) != exe || it->segundos < 10.0 || !it->presentmon ||
          !(it->presentmon->fps_do_jogo_mediana > 0))
        continue;
      b = BaseAchada{it->presentmon->fps_do_jogo_mediana, it->quando};
      break;
    }
  }
  if (a && b) return b->quando > a->quando ? b : a;
  return a ? a : b;
}

// Needs the full path, because the history id is built from it in lower case. With no path or no
// entry there is nothing to undo, and a failure is logged without stopping the caller.
void desfazer_janela_do_jogo(const hardware::JogoAberto& jogo, mudancas::HistoricoCarregado& historico) {
  const auto caminho = acesso::caminho_do_processo(jogo.executavel);
  if (!caminho) return;
  const std::string id = "janela:" + base::minusculas(*caminho);
  if (!tem_entrada(historico.entradas, id)) return;
  if (auto r = sucesso_ou_texto(mudancas::desfazer_do_historico(id, historico)); r)
    base::anotar_no_log(base::NivelDoLog::Info,
                        "frame boost: vazezevção de janela de " + jogo.executavel + " desfeita (medida sem efeito)");
  else
    base::anotar_no_log(base::NivelDoLog::Warn, "frame boost: desfazer a vazezevção de janela: " + r.error());
}

// Does the locking and returns the sentence for the panel, on success and on failure alike. It may
// undo one cap and write another, so the order matters: the old cap is judged first, and only then
// is a measurement looked for.
std::string mensagem_da_trava(const hardware::JogoAberto& jogo, mudancas::HistoricoCarregado& historico) {
  const auto hz_lido = hz_do_monitor_do_jogo(jogo.pid);
  if (!hz_lido) return "Não consegui ler os Hz do monitor do jogo para travar o FPS base.";
  std::uint32_t r = *hz_lido;
  // From here on r is the rate to fill, which a stored target can change from the monitor's own
  // Hz. All limits and texts below use it.
  if (const auto alvo = frame_boost::ler_alvo_do_frame_boost()) r = frame_boost::taxa_a_preencher(r, true, *alvo);
  if (!driver::ha_placa_nvidia()) return "O FPS base só trava pelo driver da NVIDIA.";
  if (frame_boost::esta_com_base_solta(jogo.executavel))
    return "FPS base solto: você destravou. Para o Frame Boost voltar a travar, toque em Travar de novo.";
  const auto no_driver = driver::ler_limite_de_fps_nvidia(jogo.executavel);
  std::string prefixo;
  std::optional<std::uint64_t> so_antes_de;
  if (const auto gravado = limite_gravado_no_historico(historico.entradas, jogo.executavel)) {
    const auto [teto, quando] = *gravado;
    // A cap under a quarter of the rate is too low to fill it. The 0.5 allows for rounding: at 240
    // Hz the limit is 59.5, so 59 is undone and 60 stays.
    if (teto < r * 0.25 - 0.5) {
      if (auto d = sucesso_ou_texto(mudancas::desfazer_do_historico(driver::id_do_limite_nvidia(jogo.executavel), historico));
          !d)
        return "Não consegui travar o FPS base: " + d.error();
      base::anotar_no_log(base::NivelDoLog::Info, fmt::format("frame boost: teto de {} fps de {} desfeito (abaixo de {} Hz ÷ {})",
                                                               teto, jogo.executavel, r, frame_boost::FATOR_MAXIMO_DA_BASE));
      prefixo = fmt::format("O teto de {} fps de antes foi desfeito (baixo demais para o Frame Boost). ", teto);
      so_antes_de = quando;
    } else if (no_driver && *no_driver == teto) {
      // Nothing is rewritten when the driver already uses the recorded cap. If the driver reports
      // another value, control goes on and the cap is worked out again.
      return fmt::format("FPS base travado em {} (já estava).", teto);
    }
  }
  const std::string medir = prefixo +
                            "Para travar o FPS base, meça o jogo no Jogo liso (20 s) com o jogo reaberto: o QUELMO "
                            "escolhe o teto pela medição.";
  const auto b = base_mais_nova(jogo.executavel);
  if (!b) return medir;
  // 604800 s is 7 days; an older measurement is not used and the user is asked to measure again.
  if (base::agora_unix() > b->quando + 604800) return medir;
  // A measurement made at or after the moment the undone cap was written may show the cap and not
  // what the game can reach, so only an earlier one is accepted.
  if (so_antes_de && b->quando >= *so_antes_de) return medir;
  const double m = b->mediana;
  if (m > 0 && r != 0 && r > m) {
    // Only 85% of the median is offered as the base, so a median of 100 passes 85: the game should
    // hold the cap in heavier scenes too. The result must also pass the same quarter-of-the-rate
    // limit as above, or the new cap would be undone on the next run.
    const auto teto = frame_boost::calcular_teto_da_base(r, m * 0.85);
    if (teto && *teto >= r * 0.25 - 0.5) {
      const auto caminho = acesso::caminho_do_processo(jogo.executavel);
      auto feito = sucesso_ou_texto(driver::aplicar_limite_de_fps_nvidia(jogo.executavel, *teto, caminho, historico));
      if (!feito) return "Não consegui travar o FPS base: " + feito.error();
      base::anotar_no_log(base::NivelDoLog::Info, fmt::format("frame boost: FPS base de {} travado em {} (mediana medida {}, {} Hz)",
                                                               jogo.executavel, *teto, frame_boost::inteiro(m), r));
      return prefixo + fmt::format("FPS base travado em {} ({}× fecham os {} Hz). Vale quando você reabrir o jogo.",
                                   *teto, frame_boost::fator_do_teto(*teto, r), r);
    }
  }
  // Reached when no cap was written. A game at or above the rate has nothing to fill; the
  // remaining case is a base too low to lock.
  if (m >= r)
    return prefixo + fmt::format("O jogo entrega {} fps num monitor de {} Hz: já passa do monitor, não há o que gerar.",
                                 frame_boost::inteiro(m), r);
  return prefixo + fmt::format("FPS base não travado: o jogo entrega {} fps, e para fechar os {} Hz sem tranco ele "
                               "precisa segurar pelo menos {} (no máximo {}× por quadro real). Com a base abaixo "
                               "disso, o Frame Boost oscila.",
                               frame_boost::inteiro(m), r, frame_boost::inteiro(r * 0.25),
                               frame_boost::FATOR_MAXIMO_DA_BASE);
}

}  // namespace

void travar_fps_base(mudancas::HistoricoCarregado& historico) {
  const gerador::EstadoDoGerador g = gerador::estado_do_gerador();
  // Scaling alone, with a fixed multiplier below 2, does not count as generating, since no frames
  // are added and a locked base would only cost FPS.
  const bool gerando = gerador_rodando(g) && (g.automatico || !g.escala || g.multiplicador >= 2);
  const auto jogo = hardware::ler_jogo_aberto();
  if (!jogo || !gerando) return;
  std::string mensagem = mensagem_da_trava(*jogo, historico);
  desfazer_janela_do_jogo(*jogo, historico);
  frame_boost::guardar_mensagem_da_base(std::move(mensagem));
}

// ---- The session watcher's calls ----

void conferir_teto_do_driver(std::string_view executavel) {
  // Only compares and logs the recorded cap with the one the driver reports; neither is changed.
  // Without a recorded cap nothing is logged.
  const auto gravado = teto_gravado_do_jogo(executavel);
  if (!gravado) return;
  const auto no_driver = driver::ler_limite_de_fps_nvidia(executavel);
  base::anotar_no_log(base::NivelDoLog::Info,
                      fmt::format("teto do driver em {}: {} gravado, {} no perfil que o driver usa",
                                  base::escapar_controles(executavel), *gravado,
                                  no_driver ? fmt::format("Some({})", *no_driver) : std::string("None")));
}

void lembrar_escolha_do_frame_boost(std::string_view executavel) {
  const gerador::EstadoDoGerador g = gerador::estado_do_gerador();
  // The last session must belong to this executable, since the generator may have served another
  // game; an empty name matches nothing.
  const bool do_jogo = !g.processo.empty() && g.processo.size() == executavel.size() &&
                       base::minusculas_ascii(g.processo) == base::minusculas_ascii(executavel);
  // A game with a Turbo recipe takes its multiplier from it.
  const std::string chave = chave_do_boost(executavel);
  if (do_jogo && !turbo::ler_perfil_turbo_do_jogo(chave) && g.sessao.segundos >= 300 &&
      g.situacao != SituacaoDoGerador::DesligadoPorPerdaDeFps) {
    const bool medido = g.comparacoes > 0 && g.razao_fps.has_value();
    // Without a measurement 100 is stored, which can happen only for scaling alone, as the other
    // path below demands a measured ratio.
    const double pct = medido ? *g.razao_fps * 100 : 100;
    const bool so_escala = g.escala.has_value() && !g.automatico && g.multiplicador < 2;
    // Scaling alone is remembered without proof. Generation must have kept at least 90% of the
    // real FPS: a ratio of 0.93 is remembered, 0.88 is not.
    if (so_escala || (medido && pct >= 90)) {
      frame_boost::Escolha e;
      // 0 stores "automatic" in the same form ligar_frame_boost receives it, so the multiplier
      // that happened to be in use is not frozen.
      e.multiplicador = g.automatico ? 0 : g.multiplicador;
      e.escala = g.escala;
      e.alvo_fps = frame_boost::ler_alvo_do_frame_boost();
      e.manteve_pct = pct;
      e.quando = base::agora_unix();
      if (auto r = frame_boost::guardar_escolha_do_frame_boost(chave, e))
        base::anotar_no_log(base::NivelDoLog::Info, "frame boost: " + frame_boost::descrever_escolha_do_frame_boost(e) +
                                                        " lembrado para " + chave);
      else
        base::anotar_no_log(base::NivelDoLog::Warn, "frame boost: não guardei a escolha de " + chave + ": " + r.error());
    }
  }
  // Runs whether or not a choice was remembered, so it must stay outside the conditions above.
  rede::remover_prioridade_na_rede();
}

}  // namespace quelmo::partida
