/*
 * Runs two long measurements of a running game: an investigation that captures frames while
 * sampling system counters and rates the suspects, and a test that alternates windows with one
 * suspect process normal and calmed to see whether the stutters follow. The investigation leaves
 * its result in a store behind a lock, and the test starts only for a process that this result
 * points to, for the same game and while it is recent. Both claim the same flag, so one excludes
 * the other. Frames are captured on a background thread and read only after it is joined. Calmed
 * processes are noted on disk before the change and given back at the end unless the verdict keeps
 * them.
 */
#include "comandos/execucao.hpp"
#include "travadas/rodadas.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <thread>

#include <fmt/format.h>

#include "base/json_opcional.hpp"
#include "base/numeros.hpp"
#include "base/textos.hpp"
#include "comandos/tarefas.hpp"
#include "jogos/catalogo.hpp"
#include "medicao/presentmon.hpp"
#include "mudancas/pendencia.hpp"
#include "rede/intocaveis.hpp"
#include "so/controle.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "travadas/episodios.hpp"
#include "travadas/memoria.hpp"
#include "travadas/teste_da_travada.hpp"

namespace quelmo::travadas {
namespace {

using namespace std::chrono_literals;
using json::JsonOrdenado;
using partida::Acalmado;

// Applied twice through recusa_por_poucas_travadas: when the investigation decides whether to
// offer a test, and again when the test starts.
constexpr double TRAVADAS_POR_MINUTO_MINIMAS = 6.0;
// How long sampling may go on beyond the requested capture time before the loop gives up waiting
// for the capture to finish.
constexpr std::chrono::seconds FOLGA_DA_AMOSTRAGEM{25};
constexpr so::Duracao PASSO_DA_AMOSTRAGEM = 500ms;
constexpr int JANELAS_POR_ETAPA = 8;
constexpr unsigned ETAPAS = 3;
// Four windows of each side, placed so that a steady drift weighs on both alike: the normal ones
// are numbers 1, 4, 6 and 7 and the calmed ones 2, 3, 5 and 8, and both sets add up to 18.
// Reordering them would lose that balance.
constexpr LadoDaJanela LADOS[JANELAS_POR_ETAPA] = {LadoDaJanela::Normal,   LadoDaJanela::Acalmado, LadoDaJanela::Acalmado,
                                                   LadoDaJanela::Normal,   LadoDaJanela::Acalmado, LadoDaJanela::Normal,
                                                   LadoDaJanela::Normal,   LadoDaJanela::Acalmado};
// Three stages of eight windows make 24 × 30 s, the 12 minutes quoted in the refusal text.
// Changing the length also affects CAPTURA_DA_ETAPA_S, which must still cover the whole stage.
constexpr so::Duracao JANELA = 30s;
constexpr so::Duracao ESPERA_ANTES_DA_PRIMEIRA = 3s;
// 3 s + 8 × 30 s and the stage's own work: window 8 must end inside the capture, or it is cut.
constexpr std::uint32_t CAPTURA_DA_ETAPA_S = 255;
// The same 30 minutes that the refusal message in rodar_teste_da_travada names.
constexpr std::chrono::seconds IDADE_MAXIMA_DA_INVESTIGACAO{1800};
constexpr std::string_view RELOGIO_NAO_RESPONDEU = "o relógio de alta precisão do Windows não respondeu";

// The run's: held by the investigation or the test.
struct VezDaTravada {
  std::atomic<bool> em_andamento{false};
};
std::atomic<bool>& em_andamento_da_execucao() {
  return so::plataforma().pertences.obter<VezDaTravada>([] { return std::make_shared<VezDaTravada>(); }).em_andamento;
}

// Releases a flag on every way out.
struct Soltar {
  // To be created only after winning the flag: its destructor lowers it without asking who raised
  // it, so an earlier guard would end another run's claim on a refusal.
  std::atomic<bool>& flag;
  ~Soltar() { flag.store(false); }
};

// Owns the open counters and closes them when destroyed, which is why the investigation resets its
// source as soon as it has read the card's data. Without a graphics card the memory size is 0.
class FonteDoSistema final : public FonteDeAmostras {
 public:
  explicit FonteDoSistema(medicao::Contadores c) : c_(std::move(c)) {}
  ~FonteDoSistema() override { medicao::fechar_contadores(c_); }
  medicao::AmostraDeContadores amostrar() override { return medicao::amostrar_contadores(c_); }
  bool achou_placa() const override { return c_.placa.has_value(); }
  double vram_dedicada_mb() const override { return c_.placa ? c_.placa->vram_total_mb : 0; }

 private:
  medicao::Contadores c_;
};

// The behaviour used for each hook that the caller left empty. Driver and Windows are then
// unknown, safe mode is off and progress goes nowhere; the game lookup, the frame capture and the
// watch over the game do real work.
AmbienteDaTravada padrao() {
  AmbienteDaTravada a;
  a.achar_jogo_rodando = jogos::achar_jogo_rodando;
  a.capturar = [](std::uint32_t pid, std::uint32_t s) -> Resultado<std::vector<medicao::QuadroDoJogo>> {
    // The raw capture can hold several chains of frames; the analysis gets just the main one. A
    // capture error passes through with its text.
    auto c = medicao::capturar_presentmon_sem_esperar(pid, s);
    if (!c) return std::unexpected(c.error());
    return medicao::quadros_da_cadeia_principal(*c);
  };
  a.ler_driver_e_windows = [] { return std::pair<std::optional<std::string>, std::optional<std::string>>(); };
  a.modo_seguro = [] { return false; };
  a.emitir = [](std::string_view, const JsonOrdenado&) {};
  // The watch runs on a thread of its own, so the test can return its answer while the game is
  // still open.
  a.vigiar_jogo = [](std::uint32_t pid) {
    app::lancar_thread([pid] { vigiar_jogo_e_devolver_travada(pid); });
  };
  return a;
}

// Returns a function that opens a new set of counters at each call. The process-table supplier is
// moved into it and may be empty, in which case the counters keep the table they opened with. The
// game's own pid is left out, as the game is not a suspect in its own stutters.
std::function<Resultado<std::unique_ptr<FonteDeAmostras>>(std::uint32_t)> contadores_do_sistema(
    std::function<std::unique_ptr<medicao::FonteDeProcessos>()> tabela_de_processos) {
  return [tabela_de_processos = std::move(tabela_de_processos)](
             std::uint32_t pid_do_jogo) -> Resultado<std::unique_ptr<FonteDeAmostras>> {
    auto c = medicao::abrir_contadores();
    if (!c) return std::unexpected(c.error());
    if (tabela_de_processos) c->tabela = tabela_de_processos();
    c->pid_deixado_de_fora = pid_do_jogo;
    return std::unique_ptr<FonteDeAmostras>(new FonteDoSistema(std::move(*c)));
  };
}

// One capture on a plain thread of its own; joined on every way out, whatever ended the run.
class CapturaEmFundo {
 public:
  CapturaEmFundo(const AmbienteDaTravada& a, std::uint32_t pid, std::uint32_t segundos)
      : estado_(std::make_shared<Estado>()) {
    // The thread gets copies of the state pointer, the function and the numbers, and nothing of
    // this object. That is what allows soltar() to let it outlive the run.
    thread_ = std::thread([estado = estado_, capturar = a.capturar, pid, segundos] {
      try {
        estado->resultado = capturar(pid, segundos);
      } catch (...) {
        // An exception that left the thread function would terminate the whole process, so it
        // becomes a flag that the run reads after joining.
        estado->quebrou = true;
      }
      // Set last, on both the normal and the failed way, so a raised flag means the result is
      // already written.
      estado->pronta.store(true);
    });
  }
  ~CapturaEmFundo() { juntar(); }
  CapturaEmFundo(const CapturaEmFundo&) = delete;
  CapturaEmFundo& operator=(const CapturaEmFundo&) = delete;

  bool pronta() const { return estado_->pronta.load(); }
  // Can be called repeatedly: after an explicit join or a soltar() the thread is no longer
  // joinable, and the destructor's call does nothing.
  void juntar() {
    if (thread_.joinable()) thread_.join();
  }
  // Left to end by itself: the thread owns its state, and its result is never read; the run joins it.
  void soltar() {
    if (thread_.joinable()) app::adotar_thread(std::move(thread_));
  }
  // After `juntar`: the frames, or the failure text; `quebrou` when the thread ended abnormally.
  bool quebrou() const { return estado_->quebrou; }
  Resultado<std::vector<medicao::QuadroDoJogo>>& resultado() { return estado_->resultado; }

 private:
  struct Estado {
    std::atomic<bool> pronta{false};
    bool quebrou = false;
    Resultado<std::vector<medicao::QuadroDoJogo>> resultado{std::unexpected(std::string())};
  };
  std::shared_ptr<Estado> estado_;
  std::thread thread_;
};

double segundos_de(so::Duracao d) { return std::chrono::duration<double>(d).count(); }

// Sampling waits for the capture's end, which comes a moment after its last frame; how many samples
// fall in that moment hangs on the host. The frames don't: past the first sample that covers the
// last frame, samples go.
void descartar_amostras_depois_dos_quadros(std::vector<AmostraNoInstante>& amostras,
                                           std::span<const medicao::QuadroDoJogo> quadros, std::int64_t frequencia) {
  // Works on samples in the order they were taken. With the last frame ending at 1000 and samples
  // at 900, 1100 and 1600, the first two stay and 1600 goes. If no sample reaches the end, all of
  // them stay.
  if (quadros.empty()) return;
  std::int64_t fim = 0;
  for (const auto& q : quadros) fim = std::max(fim, fim_do_quadro(q, static_cast<double>(frequencia)));
  const auto cobre = std::find_if(amostras.begin(), amostras.end(), [fim](const auto& a) { return a.qpc >= fim; });
  if (cobre != amostras.end()) amostras.erase(std::next(cobre), amostras.end());
}

// Rounds halves away from zero: 12.25 gives 12.3.
double arredondar_1(double x) { return std::round(x * 10) / 10; }

std::string custo_no_log(const std::optional<double>& x) {
  return x ? fmt::format("{:.1f}", arredondar_1(*x)) : std::string("(não medido)");
}

// Compares the start of the name in lower case, so differing capitals and suffixes after the name
// still match.
bool comeca_com_presentmon(std::string_view nome) { return base::minusculas_ascii(nome).starts_with("presentmon"); }

}  // namespace

// The sample's time comes from the same high-precision counter as the frames, which is what lets
// the two be lined up. Nothing is returned when the counter cannot be read, and the investigation
// then drops that sample.
std::optional<std::int64_t> FonteDeAmostras::instante_da_amostra() { return so::relogio().ler_qpc(); }

// Fills only the empty hooks; one that is set stays as given. Both runs call it first, so
// afterwards they can call these hooks without checking them.
AmbienteDaTravada com_os_padroes(AmbienteDaTravada a) {
  const auto p = padrao();
  if (!a.achar_jogo_rodando) a.achar_jogo_rodando = p.achar_jogo_rodando;
  if (!a.capturar) a.capturar = p.capturar;
  if (!a.abrir_contadores) a.abrir_contadores = contadores_do_sistema(a.tabela_de_processos);
  if (!a.ler_driver_e_windows) a.ler_driver_e_windows = p.ler_driver_e_windows;
  if (!a.modo_seguro) a.modo_seguro = p.modo_seguro;
  if (!a.emitir) a.emitir = p.emitir;
  if (!a.vigiar_jogo) a.vigiar_jogo = p.vigiar_jogo;
  return a;
}

// A snapshot that may be out of date as soon as it returns. A run does not rely on it to start: it
// claims the flag with a compare-and-exchange.
bool investigacao_ou_teste_em_andamento() { return em_andamento_da_execucao().load(); }

namespace {
// The run's: a new run has investigated nothing yet.
struct UltimaDaExecucao {
  std::mutex trava;
  std::optional<UltimaInvestigacao> ultima;
};
UltimaDaExecucao& ultima_da_execucao() {
  return so::plataforma().pertences.obter<UltimaDaExecucao>([] { return std::make_shared<UltimaDaExecucao>(); });
}
}  // namespace

// Hold this for as long as the value behind ultima_investigacao() is read or replaced. That
// function returns a reference into the shared store and takes no lock itself.
std::mutex& trava_da_ultima_investigacao() { return ultima_da_execucao().trava; }
std::optional<UltimaInvestigacao>& ultima_investigacao() { return ultima_da_execucao().ultima; }

std::optional<std::string> recusa_por_poucas_travadas(double por_minuto) {
  if (por_minuto >= TRAVADAS_POR_MINUTO_MINIMAS) return std::nullopt;
  return fmt::format(
      "{} travadas por minuto é pouco para um teste de até 12 minutos separar a causa do acaso (precisa de {} ou "
      "mais). Investigue num lugar do jogo onde ele trava mais.",
      base::decimal_br(por_minuto), 6);
}

// ---------------------------------------------------------------------------------------------
// The investigation.

Resultado<JsonOrdenado> investigar_travadas_do_jogo(const AmbienteDaTravada& ambiente, std::uint32_t segundos) {
  // Goes from claiming the flag to capturing and sampling side by side, then trims the samples,
  // rates the suspects, adds the notes of earlier tests, picks a test to offer and stores the
  // result for rodar_teste_da_travada.
  const auto a = com_os_padroes(ambiente);
  auto& relogio = so::relogio();
  const auto jogo = a.achar_jogo_rodando();
  if (!jogo) return falha("Abra o jogo e entre numa partida (fora do menu) antes de investigar.");
  bool livre = false;
  auto& em_andamento = em_andamento_da_execucao();
  // Claims the flag in one step, so of two calls at the same moment one is refused. The guard on
  // the next line lowers it on every later return.
  if (!em_andamento.compare_exchange_strong(livre, true)) return falha(std::string(UM_DE_CADA_VEZ));
  Soltar soltar{em_andamento};
  if (mudancas::PROVA_RODANDO.load()) return falha("A prova do Vazezevr está rodando: investigue depois que ela terminar.");
  // Checked before the capture starts: the tick values of frames and samples mean nothing without
  // a positive frequency.
  const auto frequencia_lida = relogio.ler_qpc_frequencia();
  if (!frequencia_lida || *frequencia_lida <= 0) return falha(std::string(RELOGIO_NAO_RESPONDEU));
  const std::int64_t frequencia = *frequencia_lida;
  auto fonte = a.abrir_contadores(jogo->pid);
  if (!fonte) return falha(std::string(medicao::CONTADORES_NAO_ABRIRAM));

  // CPU time this process has used so far, kernel plus user. The counts are in units of 100 ns, so
  // 10,000,000 of them make one second.
  auto tempo_proprio = [] {
    const auto t = so::controle().tempos_proprios();
    return static_cast<double>(t.kernel_100ns + t.usuario_100ns) / 10'000'000.0;
  };
  // Read after the counters are open, so the reported cost covers the measurement and not its
  // preparation.
  const double proprio_antes = tempo_proprio();
  const auto custo_desde = relogio.monotonico();

  std::vector<AmostraNoInstante> amostras;
  std::optional<double> custo_proprio, custo_do_presentmon;
  std::optional<std::string> falha_dos_quadros;
  std::vector<medicao::QuadroDoJogo> quadros;
  {
    // The inner block ends the capture's lifetime before the analysis. If anything in it throws,
    // the destructor still joins the thread.
    CapturaEmFundo captura(a, jogo->pid, segundos);
    // Bounds the sampling, not the capture: for 60 s the loop stops after 85 s at the latest, and
    // the join below still waits for the thread to end.
    const auto prazo = relogio.monotonico() + std::chrono::seconds(segundos) + FOLGA_DA_AMOSTRAGEM;
    std::vector<std::uint32_t> pids_do_presentmon;
    std::map<std::uint32_t, std::uint64_t> cpu_anterior;
    so::Duracao lido_em{0};
    bool primado = false;
    double soma = 0;
    std::uint64_t voltas = 0;
    while (!captura.pronta() && relogio.monotonico() < prazo) {
      // Sleeping comes first, so the first sample is taken half a second into the capture and each
      // one has an interval behind it.
      relogio.dormir(PASSO_DA_AMOSTRAGEM);
      auto amostra = (*fonte)->amostrar();
      if (const auto qpc = (*fonte)->instante_da_amostra()) amostras.push_back({*qpc, std::move(amostra)});
      auto tabela = so::informacao().processos();
      // Without the process table this round gives no cost figure, but the counter sample above
      // has already been kept.
      if (!tabela) continue;
      // The lookup repeats until a round finds a match, because the capture program may not be up
      // yet. After that the list of pids is fixed.
      if (pids_do_presentmon.empty())
        for (const auto& p : *tabela)
          if (comeca_com_presentmon(p.nome)) pids_do_presentmon.push_back(p.pid);
      if (pids_do_presentmon.empty()) continue;
      const auto agora = relogio.monotonico();
      double uso = 0;
      std::map<std::uint32_t, std::uint64_t> cpu_agora;
      for (const auto& p : *tabela)
        if (std::find(pids_do_presentmon.begin(), pids_do_presentmon.end(), p.pid) != pids_do_presentmon.end()) {
          cpu_agora[p.pid] = p.tempo_de_cpu_100ns;
          // Usage needs two readings, so the first round only fills `cpu_anterior`. The minimum
          // keeps the unsigned subtraction from wrapping if a pid's counter went down. For
          // example, 500,000 units in 0.5 s are 0.05 s of CPU, or 10% of one core.
          if (auto it = cpu_anterior.find(p.pid); primado && it != cpu_anterior.end() && agora > lido_em)
            uso += static_cast<double>(p.tempo_de_cpu_100ns - std::min(p.tempo_de_cpu_100ns, it->second)) / 1e7 /
                   segundos_de(agora - lido_em) * 100;
        }
      // The priming round is not counted, so the average is divided by the rounds that actually
      // compared two readings.
      if (primado) {
        soma += uso;
        ++voltas;
      }
      primado = true;
      cpu_anterior = std::move(cpu_agora);
      lido_em = agora;
    }
    const double decorrido = segundos_de(relogio.monotonico() - custo_desde);
    // A percentage of a single core: 0.3 s of CPU in 60 s is 0.5%. Work on several threads at once
    // can take it above 100.
    if (decorrido > 0) custo_proprio = (tempo_proprio() - proprio_antes) / decorrido * 100;
    if (voltas > 0) custo_do_presentmon = soma / static_cast<double>(voltas);
    // The loop may have ended by its deadline with the capture still running. Only after this join
    // may `quebrou` and `resultado` be read, since the thread writes them.
    captura.juntar();
    // The broken case comes first: an exception leaves the result at its initial error, whose text
    // is empty, and the message would then give no reason.
    if (captura.quebrou())
      falha_dos_quadros = "a medição de quadros parou no meio";
    else if (!captura.resultado())
      falha_dos_quadros = captura.resultado().error();
    else if (captura.resultado()->empty())
      falha_dos_quadros = "o PresentMon não viu nenhum quadro do jogo";
    else
      quadros = std::move(*captura.resultado());
  }
  descartar_amostras_depois_dos_quadros(amostras, quadros, frequencia);
  // Both values come from the source, so they are read before the reset that closes the counters.
  // The reset in turn comes before the failure return, so both ways out have closed them at this
  // point.
  const bool achou_placa = (*fonte)->achou_placa();
  const double vram = (*fonte)->vram_dedicada_mb();
  fonte->reset();
  if (falha_dos_quadros)
    return falha(fmt::format("Não deu para medir os quadros do jogo pelo PresentMon ({}). A investigação não usa o medidor "
                             "antigo: no FiveM ele conta o dobro dos quadros.",
                             *falha_dos_quadros));

  const auto analise_desde = relogio.monotonico();
  auto investigacao = avaliar_hipoteses(quadros, amostras, frequencia, achou_placa, vram);
  const std::string chave = jogos::obter_chave_do_jogo(jogo->nome);
  const auto [driver, windows] = a.ler_driver_e_windows();
  // A memory that cannot be read does not spoil the investigation. The suspects are still
  // reported; just the active test is withheld, with the reason in `motivo`.
  auto memoria = ler_testes_de_travada();
  if (memoria) resumir_testes_anteriores(investigacao.avaliacoes, chave, memoria->testes, driver, windows);
  const double analise_ms = segundos_de(relogio.monotonico() - analise_desde) * 1000;

  JsonOrdenado teste_possivel(nullptr), motivo(nullptr);
  // Stops at the first suspect with at least moderate confidence and a calming test, and fills
  // either the test or the reason against it. When no suspect qualifies, both go out as null.
  for (const auto& av : investigacao.avaliacoes) {
    const bool forte = av.confianca == ConfiancaDaHipotese::Moderada || av.confianca == ConfiancaDaHipotese::Forte;
    if (!forte || av.teste.tipo != TesteProposto::Tipo::AcalmarProcesso) continue;
    if (!memoria)
      motivo = fmt::format("Sem teste ativo agora: {}. Sem ela o QUELMO poderia repetir um teste que já não funcionou "
                           "nesta máquina.",
                           memoria.error());
    else if (auto recusa = recusa_por_poucas_travadas(investigacao.por_minuto))
      motivo = *recusa;
    else
      teste_possivel = av.teste.texto;
    break;
  }

  base::anotar_no_log(base::NivelDoLog::Info,
                      fmt::format("investigação de travadas em {}: {} quadros, {} travadas ({}/min), custo QUELMO {}% "
                                  "PresentMon {}% de um núcleo",
                                  jogo->nome, investigacao.quadros, investigacao.episodios.size(),
                                  fmt::format("{:.1f}", investigacao.por_minuto), custo_no_log(custo_proprio),
                                  custo_no_log(custo_do_presentmon)));

  JsonOrdenado custo;
  custo["quelmo_pct_de_um_nucleo"] = json::finito_ou_nulo(custo_proprio);
  custo["presentmon_pct_de_um_nucleo"] = json::finito_ou_nulo(custo_do_presentmon);
  custo["amostras"] = amostras.size();
  custo["analise_ms"] = json::finito_ou_nulo(analise_ms);
  JsonOrdenado r;
  r["jogo"] = jogo->nome;
  r["investigacao"] = investigacao_para_json(investigacao);
  r["custo"] = std::move(custo);
  r["teste_possivel"] = std::move(teste_possivel);
  r["motivo_sem_teste"] = std::move(motivo);
  {
    // Comes last because the investigation is moved into the store, after the log line and the
    // JSON have used it. The age that the test checks is counted from this moment.
    std::lock_guard l(trava_da_ultima_investigacao());
    ultima_investigacao() = UltimaInvestigacao{chave, relogio.monotonico(), std::move(investigacao)};
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// The stutter-cause test.

namespace {

// One process chosen for calming, as the table showed it at the choice.
struct Escolhido {
  // `inicio` tells the chosen process from a later one that got the same pid after the first had
  // closed.
  std::uint32_t pid = 0;
  std::string nome;
  std::uint64_t inicio = 0;
};

// The calming of one test: what it has calmed and not given back, written to the note after each
// change. Given back when it ends, unless kept.
class CalmaDoTeste {
 public:
  // Takes over the governor and the path of the note, and starts with nothing calmed.
  CalmaDoTeste(GovernadorDaTravada g, std::string anotacao) : g_(std::move(g)), anotacao_(std::move(anotacao)) {}
  // Covers early returns and exceptions between calming and giving back. After manter() it does
  // nothing, so the processes stay calmed and the note keeps their previous state.
  ~CalmaDoTeste() {
    if (manter_) return;
    if (auto w = devolver())
      base::anotar_no_log(base::NivelDoLog::Warn, "teste da travada: " + *w);
  }
  CalmaDoTeste(const CalmaDoTeste&) = delete;
  CalmaDoTeste& operator=(const CalmaDoTeste&) = delete;

  bool vazia() const { return acalmados_.empty(); }
  void manter() { manter_ = true; }

  // The previous state is read and written to the note before the change, so a crash in between
  // leaves nothing calmed unrecorded; a change that fails is taken out of the note again.
  Resultado<void> acalmar(const std::vector<Escolhido>& escolhidos, const std::string& processo) {
    // Takes the processes one by one, and one that cannot be calmed does not stop the others. The
    // codes collected on the way serve just to choose the message when none was calmed.
    std::vector<so::CodigoDoSo> codigos;
    for (const auto& e : escolhidos) {
      const auto visto = ainda_o_mesmo(e, processo);
      if (!visto) {
        // Code 0 marks a process that is gone or replaced, so it is not confused with a refusal by
        // Windows.
        codigos.push_back(0);
        continue;
      }
      auto& c = so::controle();
      // Access and the current priority are checked before anything is noted. A process that fails
      // here is skipped without having been in the note.
      if (auto ab = c.abrir(e.pid); !ab) {
        codigos.push_back(ab.error());
        continue;
      }
      auto classe = c.prioridade(e.pid);
      if (!classe) {
        codigos.push_back(classe.error());
        continue;
      }
      Acalmado a{e.pid, visto->nome, visto->inicio_unix, *classe, partida::Eco{}};
      // The previous EcoQoS state is kept when it can be read; otherwise the entry carries the
      // default Eco and the calming goes on.
      if (auto eco = c.ecoqos(e.pid)) a.ecoqos = partida::Eco{partida::Eco::Tipo::Anterior, eco->controle, eco->estado};
      acalmados_.push_back(a);
      // If the note cannot be written, the process is not touched and the error ends the call.
      if (auto w = gravar(); !w) return w;
      const auto r = g_.acalmar_processo(e.pid);
      if (r.tipo != partida::ResultadoDeAcalmar::Tipo::Acalmado) {
        // The entry that failed is the last one added, so removing the last one leaves the
        // processes calmed before it in the list and in the note.
        acalmados_.pop_back();
        (void)gravar();
        codigos.push_back(r.tipo == partida::ResultadoDeAcalmar::Tipo::Falhou ? r.codigo : 0);
      }
    }
    // One calmed process is enough for success, even if others of the same name could not be
    // changed.
    if (!acalmados_.empty()) return {};
    // A single denied access decides the message, even when other processes had simply closed,
    // because it is the reason the user can act on.
    if (std::find(codigos.begin(), codigos.end(), so::ERRO_ACESSO_NEGADO) != codigos.end())
      return falha("O Windows recusou mexer nesse programa (acesso negado): ele roda como administrador e o QUELMO não.");
    return falha("O programa fechou antes de ser acalmado.");
  }

  // Returns a warning, or nothing when all went back or there was nothing to give back. The list
  // shrinks to the processes that did not go back and the note is rewritten to match, so a later
  // call retries just those.
  std::optional<std::string> devolver() {
    if (acalmados_.empty()) return std::nullopt;
    const auto d = g_.devolver_acalmados(acalmados_);
    acalmados_ = d.nao_devolvidos;
    auto w = gravar();
    if (!acalmados_.empty())
      return fmt::format("Não consegui devolver {} processo(s) agora; fica anotado e o QUELMO tenta de novo na próxima "
                         "abertura.",
                         acalmados_.size());
    if (!w) return fmt::format("Tudo voltou, mas não consegui apagar a anotação do teste ({}).", w.error());
    return std::nullopt;
  }

 private:
  // The pid still names the process chosen: same name (ASCII case aside) and same start time.
  std::optional<so::InformacaoDeProcesso> ainda_o_mesmo(const Escolhido& e, const std::string& processo) {
    // Reads a new table each time, since the choice may be minutes old. A matching pid with
    // another name or start time counts as gone.
    auto tabela = so::informacao().processos();
    if (!tabela) return std::nullopt;
    for (const auto& p : *tabela)
      if (p.pid == e.pid)
        return base::iguais_sem_caixa_ascii(p.nome, processo) && p.inicio_unix == e.inicio ? std::optional(p)
                                                                                             : std::nullopt;
    return std::nullopt;
  }
  Resultado<void> gravar() {
    // Held for one write at a time. rodar_teste_da_travada takes the same lock when it checks the
    // note, and releases it before this object exists.
    std::lock_guard trava(trava_da_anotacao());
    return g_.gravar_acalmados_em(anotacao_, acalmados_);
  }

  GovernadorDaTravada g_;
  std::string anotacao_;
  std::vector<Acalmado> acalmados_;
  bool manter_ = false;
};

// Collects the running processes with the suspect's name and lets the governor's rule choose among
// them. An empty result means that none qualified or that the table could not be read.
std::vector<Escolhido> escolher_pids_do_suspeito(const GovernadorDaTravada& g, const std::string& processo,
                                                 std::uint32_t pid_do_jogo) {
  std::vector<Escolhido> r;
  auto tabela = so::informacao().processos();
  if (!tabela) return r;
  std::optional<std::string> caminho_do_jogo;
  std::vector<partida::AmostraDeProcesso> candidatos;
  for (const auto& p : *tabela) {
    // The game's path is picked up in the same pass, so it describes the same moment as the
    // candidates. If it is empty, the rule gets no path at all.
    if (p.pid == pid_do_jogo && !p.caminho.empty()) caminho_do_jogo = p.caminho;
    if (base::iguais_sem_caixa_ascii(p.nome, processo))
      candidatos.push_back({p.nome, p.caminho.empty() ? std::nullopt : std::optional(p.caminho), false, 1.0, p.pid, p.pai});
  }
  const auto pids = g.escolher_processos_para_acalmar(candidatos, pid_do_jogo, caminho_do_jogo, so::processos().pid_proprio());
  // Name and start time come from the same table the choice was made on. ainda_o_mesmo later
  // compares them with a new one.
  for (auto pid : pids)
    for (const auto& p : *tabela)
      if (p.pid == pid) r.push_back({pid, p.nome, p.inicio_unix});
  return r;
}

// The name must match exactly as the investigation wrote it. A suspect whose test
// resumir_testes_anteriores turned into a recommendation fails the last condition, so a test that
// already failed cannot be started by asking for it directly.
bool investigacao_apontou_o_processo(const std::vector<AvaliacaoDeHipotese>& avaliacoes, const std::string& processo) {
  return std::any_of(avaliacoes.begin(), avaliacoes.end(), [&](const AvaliacaoDeHipotese& a) {
    return (a.confianca == ConfiancaDaHipotese::Moderada || a.confianca == ConfiancaDaHipotese::Forte) &&
           a.hipotese.tipo == TipoDeHipotese::Processo && a.hipotese.nome == processo &&
           a.teste.tipo == TesteProposto::Tipo::AcalmarProcesso;
  });
}

// Puts the earlier warning first, with a space between; a missing or empty one leaves the new text
// alone.
std::string juntar_aviso(std::optional<std::string> aviso, const std::string& mais) {
  return aviso && !aviso->empty() ? *aviso + " " + mais : mais;
}

}  // namespace

json::JsonOrdenado resposta_do_teste_para_json(const RespostaDoTesteDaTravada& r) {
  JsonOrdenado o;
  o["processo"] = r.processo;
  o["julgamento"] = json::escrever(r.julgamento);
  o["mantido"] = r.mantido;
  o["aviso"] = r.aviso ? JsonOrdenado(*r.aviso) : JsonOrdenado(nullptr);
  return o;
}

Resultado<RespostaDoTesteDaTravada> rodar_teste_da_travada(const AmbienteDaTravada& ambiente,
                                                          const std::string& processo) {
  // Checks everything first, then runs up to three stages of eight windows and stops as soon as
  // the verdict is clear. At the end it gives the processes back, calms them again if the verdict
  // is Manter, and records the result. Being unable to record it adds a log line and does not fail
  // the test.
  const auto a = com_os_padroes(ambiente);
  const auto g = governador_da_travada();
  auto& relogio = so::relogio();
  // 1. Checks; nothing changes before all pass.
  const auto jogo = a.achar_jogo_rodando();
  if (!jogo) return falha("O jogo fechou. Abra o jogo e investigue de novo antes de testar.");
  bool livre = false;
  auto& em_andamento = em_andamento_da_execucao();
  if (!em_andamento.compare_exchange_strong(livre, true)) return falha(std::string(UM_DE_CADA_VEZ));
  Soltar soltar{em_andamento};
  const auto anotacao = mudancas::caminho_do_teste_da_travada();
  if (!anotacao) return falha(std::string(SEM_PASTA_DE_DADOS));
  const std::string chave = jogos::obter_chave_do_jogo(jogo->nome);
  {
    // The lock lasts for these checks, during which `u` refers into the shared store, and is
    // released before the long part.
    std::lock_guard l(trava_da_ultima_investigacao());
    const auto& u = ultima_investigacao();
    if (!u) return falha("Investigue as travadas antes: o teste só existe para uma suspeita medida.");
    // The age is taken from the monotonic clock, so changing the date of the machine does not
    // affect it. Exactly 30 minutes is still accepted.
    if (u->jogo != chave || relogio.monotonico() - u->terminou > IDADE_MAXIMA_DA_INVESTIGACAO)
      return falha("A investigação é de outro jogo ou tem mais de 30 minutos: investigue de novo.");
    if (!investigacao_apontou_o_processo(u->investigacao.avaliacoes, processo))
      return falha(fmt::format("A última investigação não apontou o {} como suspeito.", processo));
    // Asked again here because the investigation states this refusal only as text in its answer,
    // which does not stop a caller from requesting the test.
    if (auto recusa = recusa_por_poucas_travadas(u->investigacao.por_minuto)) return falha(*recusa);
  }
  mudancas::GuardaDeOperacaoLonga guarda(mudancas::OperacaoLonga::Travada);
  if (!guarda.tomada()) {
    if (guarda.dona() == mudancas::OperacaoLonga::Prova || mudancas::PROVA_RODANDO.load())
      return falha("A prova do Vazezevr está rodando: teste depois que ela terminar.");
    return falha(guarda.recusa());
  }
  // Read before the stages so that an unreadable memory stops the test now and not after 12
  // minutes. A set-aside warning is kept and joined to the final answer.
  auto memoria = ler_testes_de_travada();
  if (!memoria) return falha(memoria.error());
  std::optional<std::string> aviso_da_memoria = memoria->aviso;
  if (a.modo_seguro()) return falha("O QUELMO está em modo seguro: nenhum teste que mexe no Windows roda até ele sair.");
  if (rede::e_programa_intocavel(processo)) return falha(fmt::format("O {} é um programa que o QUELMO não mexe.", processo));
  if (const auto gov = g.montar_caminho_do_governador()) {
    auto lista = g.ler_acalmados_de(*gov);
    if (!lista) return falha(lista.error());
    for (const auto& x : *lista)
      if (base::iguais_sem_caixa_ascii(x.nome, processo))
        return falha(fmt::format("O modo jogo já está acalmando o {}: o lado \"normal\" do teste não existiria. "
                                 "Desligue o modo jogo para testar.",
                                 processo));
  }
  {
    // The note must be empty: this test rewrites it with its own list, and an entry left from an
    // earlier one would lose the previous state needed to give that process back.
    std::lock_guard trava(trava_da_anotacao());
    auto nota = g.ler_acalmados_de(*anotacao);
    if (!nota) return falha(nota.error());
    if (!nota->empty())
      return falha("Há um programa acalmado por um teste anterior. Use \"Devolver agora\" antes de testar de novo.");
  }
  // Chosen once for all the stages. If the program restarts under a new pid, ainda_o_mesmo no
  // longer matches it and the next calming reports it as closed.
  const auto escolhidos = escolher_pids_do_suspeito(g, processo, jogo->pid);
  if (escolhidos.empty()) return falha(fmt::format("O {} não está aberto agora (ou é da pasta do jogo).", processo));
  const auto frequencia_lida = relogio.ler_qpc_frequencia();
  if (!frequencia_lida || *frequencia_lida <= 0) return falha(std::string(RELOGIO_NAO_RESPONDEU));
  const std::int64_t frequencia = *frequencia_lida;
  base::anotar_no_log(base::NivelDoLog::Info, fmt::format("teste da travada: {} ({} processo(s)) em {}", processo,
                                                          escolhidos.size(), jogo->nome));

  // Declared after the flag's guard and the long-operation guard, so it is destroyed before them:
  // the processes are given back while no other run can start yet.
  CalmaDoTeste calma(g, *anotacao);
  std::vector<JanelaPlanejada> planejadas;
  std::vector<medicao::QuadroDoJogo> quadros;
  std::optional<JulgamentoDoTeste> julgamento;

  // 2. Stages.
  bool relogio_falhou = false;
  for (unsigned etapa = 1; etapa <= ETAPAS && !relogio_falhou; ++etapa) {
    // Each stage has its own capture, which starts before the first window and has to outlast the
    // eighth.
    CapturaEmFundo captura(a, jogo->pid, CAPTURA_DA_ETAPA_S);
    relogio.dormir(ESPERA_ANTES_DA_PRIMEIRA);
    // Marks where this stage's windows begin, to drop them if the clock fails and to ask later
    // whether any of them was valid.
    const std::size_t antes = planejadas.size();
    for (int i = 0; i < JANELAS_POR_ETAPA; ++i) {
      const LadoDaJanela lado = LADOS[i];
      if (lado == LadoDaJanela::Acalmado) {
        // Two calmed windows in a row share one calming, so nothing changes between windows 2 and
        // 3.
        if (calma.vazia())
          if (auto c = calma.acalmar(escolhidos, processo); !c) {
            // Giving back comes before the join: the capture may still run for minutes, and the
            // processes would stay calmed all that time.
            auto devolucao = calma.devolver();
            captura.juntar();
            return falha(devolucao ? fmt::format("O teste parou: {} {}", c.error(), *devolucao)
                                   : fmt::format("O teste parou: {} Nada ficou mudado.", c.error()));
          }
      } else {
        (void)calma.devolver();
      }
      // Read after the side was changed, so the time spent calming or giving back falls outside
      // the window. Without a start time the 30 s sleep is skipped.
      const auto inicio = relogio.ler_qpc();
      if (inicio) relogio.dormir(JANELA);
      const auto fim = inicio ? relogio.ler_qpc() : std::nullopt;
      if (!fim) {
        relogio_falhou = true;
        break;
      }
      planejadas.push_back({*inicio, *fim, lado});
      // Counts across stages: the first window of stage 2 is (2 - 1) × 8 + 0 + 1 = 9 of 24.
      const unsigned numero = (etapa - 1) * JANELAS_POR_ETAPA + static_cast<unsigned>(i) + 1;
      a.emitir("travada:progresso",
               JsonOrdenado(fmt::format("Janela {} de até {}: {}.", numero, ETAPAS * JANELAS_POR_ETAPA,
                                        lado == LadoDaJanela::Normal ? std::string("tudo normal")
                                                                     : fmt::format("{} acalmado", processo))));
      // The capture has already ended, so further windows would contain no frames.
      if (captura.pronta()) break;
    }
    (void)calma.devolver();
    if (relogio_falhou) {
      // The stage is not measured: its windows go, and its capture ends by itself.
      planejadas.resize(antes);
      captura.soltar();
      base::anotar_no_log(base::NivelDoLog::Warn,
                          "teste da travada: o relógio de alta precisão falhou; o teste para nesta olhada");
      break;
    }
    // The processes have been given back just above, so the wait for the rest of the capture
    // leaves nothing calmed. A failed capture is logged and adds no frames; its windows stay in
    // the plan and are judged by whether they are valid.
    captura.juntar();
    if (captura.quebrou())
      base::anotar_no_log(base::NivelDoLog::Warn, "teste da travada: a medição parou no meio");
    else if (!captura.resultado())
      base::anotar_no_log(base::NivelDoLog::Warn, fmt::format("teste da travada: PresentMon falhou na olhada {}: {}",
                                                              etapa, captura.resultado().error()));
    else
      quadros.insert(quadros.end(), captura.resultado()->begin(), captura.resultado()->end());
    // Frames of all stages share one list, which is put in order of start time before being cut
    // into windows.
    std::stable_sort(quadros.begin(), quadros.end(), [](const medicao::QuadroDoJogo& x, const medicao::QuadroDoJogo& y) {
      return x.inicio_qpc < y.inicio_qpc;
    });
    // Measures and judges all windows since the first stage, not just the new ones, so the
    // evidence grows with each stage.
    const auto medidas = medir_janela_do_teste(quadros, planejadas, frequencia);
    julgamento = julgar_teste_da_travada(medidas, processo, etapa);
    // Looks at this stage's windows alone, from `antes` on; this relies on the measured list
    // having the same order as the planned one. A stage without one valid window ends the test, as
    // another would probably fare no better.
    const bool alguma_valida =
        std::any_of(medidas.begin() + static_cast<std::ptrdiff_t>(antes), medidas.end(), [](const JanelaMedida& m) { return m.valida; });
    if (julgamento->decisao != DecisaoDoTeste::Continuar || !alguma_valida) break;
  }

  // 3. The end.
  const auto aviso_da_devolucao = calma.devolver();
  // Empty when the clock failed during the first stage, so no stage was judged. Nothing is
  // recorded in that case.
  if (!julgamento) return falha("O teste não chegou a medir nenhuma janela.");
  // The stages ended without a decision, for instance because the clock failed later on. The
  // windows already measured are judged once more with the number of the last stage.
  if (julgamento->decisao == DecisaoDoTeste::Continuar)
    julgamento = julgar_teste_da_travada(medir_janela_do_teste(quadros, planejadas, frequencia), processo, 3);
  RespostaDoTesteDaTravada resposta{processo, *julgamento, false, aviso_da_devolucao};
  if (julgamento->decisao == DecisaoDoTeste::Manter) {
    // Something is still calmed, which means a process could not be given back. Calming on top of
    // that would save the calmed state as the previous one, so the verdict stands but is not
    // applied.
    if (!calma.vazia()) {
      base::anotar_no_log(base::NivelDoLog::Warn,
                          "teste da travada: causa demonstrada, mas não mantido porque a devolução falhou");
    } else if (auto c = calma.acalmar(escolher_pids_do_suspeito(g, processo, jogo->pid), processo); !c) {
      resposta.aviso = "A causa foi demonstrada, mas não consegui deixar o programa acalmado: " + c.error();
    } else {
      // Only after the calming worked: from here the destructor gives nothing back, and the watch
      // started below takes over when the default hook is in use.
      calma.manter();
      resposta.mantido = true;
      a.vigiar_jogo(jogo->pid);
    }
  }
  // Stored with the record, so that a later investigation can tell whether a failed test still
  // applies.
  const auto [driver, windows] = a.ler_driver_e_windows();
  if (const auto caminho = caminho_dos_testes_de_travada(); !caminho) {
    base::anotar_no_log(base::NivelDoLog::Warn, std::string(SEM_PASTA_DE_DADOS));
  } else {
    auto anotado = anotar_teste_de_travada(*julgamento, chave, processo, driver, windows, *caminho);
    if (!anotado) {
      base::anotar_no_log(base::NivelDoLog::Warn, anotado.error());
    } else if (*anotado) {
      base::anotar_no_log(base::NivelDoLog::Warn, **anotado);
      // A second set-aside warning is added to the one found at the start and does not replace it.
      aviso_da_memoria = aviso_da_memoria ? *aviso_da_memoria + " " + **anotado : **anotado;
    }
  }
  // The warning about giving back or keeping the process comes first, the one about the memory
  // after it.
  if (aviso_da_memoria) resposta.aviso = juntar_aviso(resposta.aviso, *aviso_da_memoria);
  base::anotar_no_log(base::NivelDoLog::Info, fmt::format("teste da travada: {} · {}",
                                                          nome_da_decisao(julgamento->decisao), julgamento->frase));
  return resposta;
}

}  // namespace quelmo::travadas
