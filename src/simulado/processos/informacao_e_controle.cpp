// InformacaoDoSistema and ControleDeProcessos over the machine's process table, plus the stand-in
// children this program has running. Rights follow Windows: another account's processes need an
// elevated program, protected ones refuse everybody.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "simulado/hardware/contadores_simulados.hpp"
#include "simulado/maquina/contexto.hpp"
#include "simulado/rastreamento/rastreamento_simulado.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/processos/hospedeiro.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/maquina/relogio_da_maquina.hpp"

namespace quelmo::so::simulado {

std::uint64_t tempo_de_cpu_simulado(const EstadoDaMaquina& e, const ProcessoSimulado& p, std::int64_t agora_utc_ns) {
  // The percentage load counts from this moment on. CPU used earlier has to be in
  // cpu_acumulado_100ns already, because the return line adds that sum untouched. With no such
  // moment noted (0), the start of the process is taken.
  const std::int64_t desde = p.cpu_desde_utc_ns > 0 ? p.cpu_desde_utc_ns : p.inicio_utc_ns;
  // A clock standing before `desde` gives 0 seconds. A negative product would be undefined once
  // converted to the unsigned result.
  const double segundos = std::max<double>(0, static_cast<double>(agora_utc_ns - desde) / 1e9);
  const double logicos = std::max<std::uint32_t>(1, e.processador.logicos);
  // The result is in units of 100 ns, summed over processors, so a percentage means a share of the
  // whole machine: 25 % on 8 logical processors for 10 s is 0.25 · 8 · 10 · 1e7 = 200,000,000
  // units, or 20 s of CPU.
  double cem_ns = std::max(0.0, p.cpu_pct) / 100.0 * logicos * segundos * 1e7;
  // A load incident adds its share for the part of its span that has passed.
  for (const auto& i : e.incidentes) {
    // The match is by program name, not pid: several processes of one name each get the full share
    // of the incident.
    if (i.tipo != TipoDeIncidente::CargaDoProcesso || !mesmo_nome(i.alvo, p.nome)) continue;
    // The overlap of the incident with the counted span. An incident from second 5 to 15, seen at
    // second 8 with `desde` at 0, counts 3 s; one still to come gives `ate` before `de` and adds
    // nothing.
    const std::int64_t de = std::max(i.inicio_utc_ns, desde), ate = std::min(i.inicio_utc_ns + i.duracao_ns, agora_utc_ns);
    // The last division turns nanoseconds into 100 ns units: 50 % on 4 processors for 3 s is 0.5 ·
    // 4 · 3e9 / 100 = 60,000,000 units, or 6 s of CPU.
    if (ate > de) cem_ns += std::max(0.0, i.valor) / 100.0 * logicos * static_cast<double>(ate - de) / 100.0;
  }
  cem_ns += cpu_das_travadas_ligadas_100ns(e, p, desde, agora_utc_ns);
  return p.cpu_acumulado_100ns + static_cast<std::uint64_t>(cem_ns);
}

namespace {

// One bit per logical processor, from bit 0 up: 8 processors give 0xFF. Shifting a 64-bit value by
// 64 is undefined, so from 64 processors on the mask is written out as all ones.
std::uint64_t mascara_do_sistema(const EstadoDaMaquina& e) {
  const auto n = std::max<std::uint32_t>(e.processador.logicos, 1);
  return n >= 64 ? ~0ull : (1ull << n) - 1;
}

// The reading side: the answers are worked out from the state and the machine's clock at the
// moment of the call. What the object itself remembers between calls is one CPU sample of this
// process, guarded by trava_da_carga_.
class InformacaoSimulada : public InformacaoDoSistema {
 public:
  explicit InformacaoSimulada(std::shared_ptr<ContextoDaPlataforma> c) : c_(std::move(c)) {}

  ResultadoDoSo<std::vector<DriverCarregado>> drivers_carregados() override {
    // A code from efeito_em_codigo ends the call before the state is consulted, so a forced
    // failure wins over whatever the machine holds. The other calls that use it follow the same
    // order.
    if (auto f = efeito_em_codigo(*c_->maquina, "informacao.drivers", "*")) return erro(*f);
    return drivers_carregados_simulados(*c_->maquina);
  }

  ResultadoDoSo<std::vector<InformacaoDeProcesso>> processos() override {
    if (auto f = efeito_em_codigo(*c_->maquina, "informacao.processos", "*")) return erro(*f);
    const bool elevado = c_->elevado();
    // Read once for the whole list, so the CPU times of the machine's processes refer to one
    // instant and can be compared with each other.
    const auto agora = c_->maquina->agora_utc_ns();
    auto lista = c_->maquina->consultar([&](const EstadoDaMaquina& e) {
      std::vector<InformacaoDeProcesso> r;
      for (const auto& p : e.processos) {
        InformacaoDeProcesso i;
        i.pid = p.pid;
        i.pai = p.pai;
        i.nome = p.nome;
        // An unelevated program cannot open other accounts' processes to read their path and owner.
        const bool alheio = !mesmo_nome(p.usuario, e.usuario);
        // Protection hides the path even from an elevated program, but not the owner. An elevated
        // caller therefore sees a protected process of another account with its user name and an
        // empty path.
        i.caminho = (p.protegido || (alheio && !elevado)) ? std::string() : p.caminho;
        i.usuario = (alheio && !elevado) ? std::string() : p.usuario;
        i.inicio_unix = p.inicio_utc_ns > 0 ? static_cast<std::uint64_t>(p.inicio_utc_ns / 1'000'000'000) : 0;
        i.threads = static_cast<std::uint32_t>(p.threads.size());
        i.memoria_bytes = p.memoria_bytes;
        i.sessao = p.sessao;
        i.tempo_de_cpu_100ns = tempo_de_cpu_simulado(e, p, agora);
        i.protegido = p.protegido;
        r.push_back(std::move(i));
      }
      return r;
    });
    const std::string usuario = c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.usuario; });
    // Children live outside the machine's table and come after its entries. They run under the
    // session's user, and fields not set here, such as the CPU time, keep their defaults.
    for (const auto& n : c_->filhos->listar()) {
      InformacaoDeProcesso i;
      i.pid = n->pid;
      i.pai = n->pai;
      i.nome = n->nome;
      i.caminho = n->caminho;
      i.usuario = usuario;
      i.inicio_unix = static_cast<std::uint64_t>(std::max<std::int64_t>(0, n->inicio_utc_ns / 1'000'000'000));
      // Must agree with threads(), which reports exactly one thread for a child.
      i.threads = 1;
      i.memoria_bytes = 8u << 20;
      lista.push_back(std::move(i));
    }
    return lista;
  }

  // Usage: the machine's base load, what its programs take, and what this program's own threads
  // really burn on the host since the previous call (on a clock that waits for the program, the
  // threads it keeps busy in the model). The clock climbs with this program's own load
  // towards what the plan and the firmware let the processor reach.
  std::vector<CargaDeCpu> carga_por_cpu() override {
    const auto agora = c_->maquina->agora_utc_ns();
    // Whole seconds seed the noise on the clock speed: two calls within the same second get the
    // same ripple for a given processor.
    const auto segundo = static_cast<std::uint64_t>(agora / 1'000'000'000);
    // Asked once per call, since on the wall clock asking moves the stored sample forward; a
    // second request right after would measure a tiny span instead of the time since the previous
    // call.
    const double proprio_nucleos = nucleos_proprios();
    const HardwareSimulado h = ler_hardware(*c_->maquina);
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) {
      // The model's busy threads are the machine's processors' share; the host's, the host's.
      const double processadores = relogio_virtual() ? e.processador.logicos : std::thread::hardware_concurrency();
      // This program's load is spread evenly: 2 busy processors out of 8 add 25 points to each
      // one. The lower bound of 1 matters because hardware_concurrency() may return 0 when the
      // count is unknown.
      const double proprio = proprio_nucleos / std::max(1.0, processadores) * 100.0;
      const CargaDaMaquina m = carga_da_maquina(e, h, agora);
      // A limit below 100 % (a power-saving plan, the battery, the firmware) caps the boost.
      const double teto = m.limite_pct < 100 ? m.limite_pct : e.contadores.desempenho_em_carga_pct;
      // The cap as a factor of the base clock. With a limit of 80 % and 140 % under load it is
      // 0.8; with the limit at 100 % it is 1.4.
      const double em_carga = std::min(teto, e.contadores.desempenho_em_carga_pct) / 100.0;
      // Half a processor's worth kept busy is load enough to boost, however busy the host itself is.
      const double subida = std::min(1.0, proprio_nucleos * 2);
      std::vector<CargaDeCpu> r;
      for (std::uint32_t i = 0; i < e.processador.logicos; ++i) {
        CargaDeCpu c;
        // The load model may list fewer processors than the machine has; the rest take the base
        // load.
        const double maquina = i < m.cpu_por_nucleo.size() ? m.cpu_por_nucleo[i] : e.carga_base_pct;
        c.uso_pct = std::clamp(maquina + proprio, 0.0, 100.0);
        // Moves from the base clock towards `em_carga` by `subida`. With a factor of 1.4 and a
        // quarter of a processor busy, `subida` is 0.5 and the speed is 1.2 times the base, 3600
        // MHz from 3000, before the noise. A factor below 1 makes the clock fall under load.
        const double fator = (1.0 + (em_carga - 1.0) * subida) * (1.0 + 0.02 * ruido_da_semente(segundo * 7919 + i));
        c.mhz = static_cast<std::uint32_t>(std::max(0.0, e.mhz_base * fator));
        r.push_back(c);
      }
      return r;
    });
  }

  std::vector<Volume> volumes() override {
    const auto agora = c_->maquina->agora_utc_ns();
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) {
      // A copy: the transfer counters are filled in for this answer and the stored volumes stay as
      // they are.
      auto v = e.volumes;
      preencher_es_dos_volumes(e, agora, v);
      return v;
    });
  }

  std::vector<ContadoresDeInterface> interfaces() override {
    const auto agora = c_->maquina->agora_utc_ns();
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) {
      // Totals are worked out from the rates, not accumulated: 1000 bytes/s is reported as 60,000
      // a minute after boot. A clock before the boot time gives zeros.
      const double segundos = std::max<double>(0, static_cast<double>(agora - e.inicializado_utc_ns) / 1e9);
      std::vector<ContadoresDeInterface> r;
      for (const auto& i : e.interfaces)
        r.push_back({i.nome, static_cast<std::uint64_t>(static_cast<double>(i.recebidos_por_s) * segundos),
                     static_cast<std::uint64_t>(static_cast<double>(i.enviados_por_s) * segundos)});
      return r;
    });
  }

 private:
  // This process's processor time on the host over real time since the previous call, in processors'
  // worth (0 on the first call). Nothing on a clock that waits for the program: there the host's work
  // takes none of the machine's time, so no share of it can be told.
  bool relogio_virtual() {
    // A clock of another type fails the cast and is treated as a wall clock.
    const auto* r = dynamic_cast<const RelogioDaMaquina*>(&c_->maquina->relogio());
    return r && r->virtual_();
  }

  double nucleos_proprios() {
    // The model's count of busy threads is already in processors' worth, so it needs no previous
    // sample and leaves the stored one alone.
    if (relogio_virtual()) return c_->maquina->threads_ocupadas();
    // On the wall clock the host's CPU time over the host's time is this process's real use.
    timespec cpu{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const auto cpu_ns = static_cast<std::int64_t>(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec;
    const auto real_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch()).count();
    // The two stored readings form one sample and must change together; callers on different
    // threads share it.
    std::lock_guard g(trava_da_carga_);
    double n = 0;
    // Without an earlier sample, or with no real time gone by, the answer stays 0 and the division
    // is skipped. Otherwise 1.5 s of CPU over 1 s of real time is 1.5 processors.
    if (real_anterior_ns_ > 0 && real_ns > real_anterior_ns_)
      n = static_cast<double>(cpu_ns - cpu_anterior_ns_) / static_cast<double>(real_ns - real_anterior_ns_);
    cpu_anterior_ns_ = cpu_ns;
    real_anterior_ns_ = real_ns;
    // The two clocks are read one after the other, so a short span can yield slightly more than
    // the host could deliver.
    return std::clamp(n, 0.0, static_cast<double>(std::max(1u, std::thread::hardware_concurrency())));
  }

  std::shared_ptr<ContextoDaPlataforma> c_;
  std::mutex trava_da_carga_;
  std::int64_t cpu_anterior_ns_ = 0;
  std::int64_t real_anterior_ns_ = 0;
};

// The changing side. Apart from the thread calls, requests about a pid pass through acesso(),
// which yields either the live child or a copy of the table entry. Reads answer from that; changes
// go to the child under its own lock, or back into the table by pid through no_processo().
class ControleSimulado : public ControleDeProcessos {
 public:
  explicit ControleSimulado(std::shared_ptr<ContextoDaPlataforma> c) : c_(std::move(c)) {}

  ResultadoDoSo<void> abrir(std::uint32_t pid) override {
    // A successful open leaves nothing behind: there is no handle, and later calls on the pid
    // check access again.
    if (auto a = acesso("controle.abrir", pid); !a) return erro(a.error());
    return {};
  }

  ResultadoDoSo<std::uint32_t> prioridade(std::uint32_t pid) override {
    auto a = acesso("controle.prioridade", pid);
    if (!a) return erro(a.error());
    // The child is shared with other threads and is read under its lock. The table entry is a
    // private copy and needs none.
    if (a->filho) {
      std::lock_guard g(a->filho->m);
      return a->filho->prioridade;
    }
    return a->processo.prioridade;
  }

  ResultadoDoSo<void> definir_prioridade(std::uint32_t pid, std::uint32_t classe) override {
    auto a = acesso("controle.definir_prioridade", pid);
    if (!a) return erro(a.error());
    // The class has to equal one of these exactly. The check comes before the change from
    // "realtime" to "high", so an unelevated caller asking for realtime gets success and later
    // reads back "high".
    constexpr std::uint32_t CLASSES[] = {PRIORIDADE_OCIOSA, PRIORIDADE_ABAIXO_DO_NORMAL, PRIORIDADE_NORMAL,
                                         PRIORIDADE_ACIMA_DO_NORMAL, PRIORIDADE_ALTA, PRIORIDADE_TEMPO_REAL};
    if (std::find(std::begin(CLASSES), std::end(CLASSES), classe) == std::end(CLASSES))
      return erro(ERRO_PARAMETRO_INVALIDO);
    // Without SeIncreaseBasePriorityPrivilege, Windows quietly gives "high" instead of "realtime".
    if (classe == PRIORIDADE_TEMPO_REAL && !c_->elevado()) classe = PRIORIDADE_ALTA;
    if (a->filho) {
      std::lock_guard g(a->filho->m);
      a->filho->prioridade = classe;
      return {};
    }
    // The entry is looked up again by pid, because a change to the copy in `a` would be lost.
    return no_processo(pid, [&](ProcessoSimulado& p) { p.prioridade = classe; });
  }

  ResultadoDoSo<EstadoEcoQos> ecoqos(std::uint32_t pid) override {
    auto a = acesso("controle.ecoqos", pid);
    if (!a) return erro(a.error());
    // Whether the state can be read at all depends on the Windows build. An older one answers with
    // an invalid parameter, but only after access was granted, so a denied process still reports
    // denial.
    const bool consultavel = c_->maquina->consultar(
        [](const EstadoDaMaquina& e) { return e.windows.build >= e.build_da_consulta_de_throttling; });
    if (!consultavel) return erro(ERRO_PARAMETRO_INVALIDO);
    if (a->filho) {
      std::lock_guard g(a->filho->m);
      return a->filho->ecoqos;
    }
    return a->processo.ecoqos;
  }

  ResultadoDoSo<void> definir_ecoqos(std::uint32_t pid, EstadoEcoQos estado) override {
    auto a = acesso("controle.definir_ecoqos", pid);
    if (!a) return erro(a.error());
    // PROCESS_POWER_THROTTLING_EXECUTION_SPEED | _IGNORE_TIMER_RESOLUTION; the state within the mask.
    constexpr std::uint32_t VALIDOS = 0x1 | 0x4;
    // Bits outside 0x5 are refused, and so is a state bit whose control bit is clear: control 0x1
    // with state 0x4 fails. Control 0x4 with state 0 passes and says "off" explicitly, while 0
    // with 0 leaves both choices to the system.
    if ((estado.controle & ~VALIDOS) || (estado.estado & ~estado.controle)) return erro(ERRO_PARAMETRO_INVALIDO);
    if (a->filho) {
      std::lock_guard g(a->filho->m);
      a->filho->ecoqos = estado;
      return {};
    }
    return no_processo(pid, [&](ProcessoSimulado& p) { p.ecoqos = estado; });
  }

  ResultadoDoSo<std::uint64_t> afinidade(std::uint32_t pid) override {
    auto a = acesso("controle.afinidade", pid);
    if (!a) return erro(a.error());
    return afinidade_de(*a);
  }

  ResultadoDoSo<void> definir_afinidade(std::uint32_t pid, std::uint64_t mascara) override {
    auto a = acesso("controle.definir_afinidade", pid);
    if (!a) return erro(a.error());
    // Zero has to be refused because a stored 0 means "never set" to afinidade_de() and would read
    // back as every processor. With 4 processors the system mask is 0xF, so 0x3 is accepted and
    // 0x10 is not.
    if (mascara == 0 || (mascara & ~a->mascara_do_sistema)) return erro(ERRO_PARAMETRO_INVALIDO);
    if (a->filho) {
      std::lock_guard g(a->filho->m);
      a->filho->afinidade = mascara;
      return {};
    }
    return no_processo(pid, [&](ProcessoSimulado& p) { p.afinidade = mascara; });
  }

  ResultadoDoSo<void> abrir_com(std::uint32_t pid, std::uint32_t direitos) override {
    // Goes by the same operation name as abrir(), so an effect set for opening hits both ways of
    // doing it.
    auto a = acesso("controle.abrir", pid, so_consulta_limitada(direitos));
    if (!a) return erro(a.error());
    return {};
  }

  ResultadoDoSo<AfinidadesDoProcesso> afinidades(std::uint32_t pid) override {
    // Asks with the limited right, so protected processes answer here although afinidade() is
    // denied on them.
    auto a = acesso("controle.afinidade", pid, true);
    if (!a) return erro(a.error());
    return AfinidadesDoProcesso{afinidade_de(*a), a->mascara_do_sistema};
  }

  ResultadoDoSo<std::vector<InformacaoDeThread>> threads(std::uint32_t pid) override {
    // Listing threads needs no rights over the process, so acesso() is not used. An effect is
    // matched here by the pid as text, not by the program's name.
    if (auto f = efeito_em_codigo(*c_->maquina, "controle.threads", std::to_string(pid))) return erro(*f);
    if (auto n = c_->filhos->achar(pid)) {
      std::lock_guard g(n->m);
      return std::vector<InformacaoDeThread>{{n->tid, n->pid, n->suspensoes}};
    }
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) -> ResultadoDoSo<std::vector<InformacaoDeThread>> {
      for (const auto& p : e.processos) {
        if (p.pid != pid) continue;
        std::vector<InformacaoDeThread> r;
        for (const auto& t : p.threads) r.push_back({t.tid, p.pid, t.suspensoes});
        return r;
      }
      return erro(ERRO_PARAMETRO_INVALIDO);
    });
  }

  ResultadoDoSo<std::uint32_t> retomar_thread(std::uint32_t tid) override {
    // Returns the count from before the call, as ResumeThread does: from 2 it returns 2 and leaves
    // 1. At 0 it returns 0 and stays there, which keeps the unsigned count from wrapping.
    return na_thread("controle.retomar_thread", tid, [](std::uint32_t& s) {
      const auto antes = s;
      if (s > 0) --s;
      return antes;
    });
  }

  ResultadoDoSo<std::uint32_t> suspender_thread(std::uint32_t tid) override {
    return na_thread("controle.suspender_thread", tid, [](std::uint32_t& s) { return s++; });
  }

  ResultadoDoSo<void> encerrar(std::uint32_t pid, std::uint32_t codigo) override {
    auto a = acesso("controle.encerrar", pid);
    if (!a) return erro(a.error());
    if (a->filho) {
      a->filho->encerrar(codigo, false);
      return {};
    }
    if (pid == c_->pid_proprio) {
      // _Exit() skips the flushing of stdio buffers, so pending output would be lost without this.
      // Control does not come back, and no destructors run.
      std::fflush(nullptr);
      std::_Exit(static_cast<int>(codigo));  // TerminateProcess on itself
    }
    const auto hospedeiro = a->processo.pid_hospedeiro;
    // Kept together with the pid so that the kill below hits the very process meant: a host pid
    // reused since then has another start time and is spared. A start of 0 accepts whatever runs
    // under that pid.
    const auto inicio = a->processo.inicio_hospedeiro;
    auto r = c_->maquina->mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      // Nothing erased means the process ended after acesso() saw it. The call then fails, and the
      // host process is left alone.
      const auto n = std::erase_if(e.processos, [&](const ProcessoSimulado& p) { return p.pid == pid; });
      if (n == 0) return erro(ERRO_PARAMETRO_INVALIDO);
      return {};
    });
    // Another program on this machine is a real host process: it ends for real.
    if (r && hospedeiro && processo_do_host_vivo(hospedeiro, inicio)) ::kill(static_cast<pid_t>(hospedeiro), SIGKILL);
    return r;
  }

  TemposDoProcesso tempos_proprios() override {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    // Real usage of the host process, kernel time first and user time second. Seconds and
    // microseconds join into 100 ns units: 1 s and 500,000 µs are 15,000,000.
    auto cem_ns = [](const timeval& t) {
      return static_cast<std::uint64_t>(t.tv_sec) * 10'000'000 + static_cast<std::uint64_t>(t.tv_usec) * 10;
    };
    return {cem_ns(u.ru_stime), cem_ns(u.ru_utime)};
  }

 private:
  // Either `filho` is set, or `processo` holds a snapshot of the table entry. The mask is filled
  // in for both.
  struct Alvo {
    std::shared_ptr<NucleoDoFilho> filho;
    ProcessoSimulado processo;
    std::uint64_t mascara_do_sistema = 1;
  };

  static bool so_consulta_limitada(std::uint32_t direitos) {
    // Zero is not a limited request, and one extra right turns the request into a full one.
    return direitos != 0 && (direitos & ~DIREITO_DE_CONSULTA_LIMITADA) == 0;
  }

  // A process that never set its own runs on every processor of the system.
  static std::uint64_t afinidade_de(const Alvo& a) {
    std::uint64_t m;
    if (a.filho) {
      std::lock_guard g(a.filho->m);
      m = a.filho->afinidade;
    } else {
      m = a.processo.afinidade;
    }
    return m ? m : a.mascara_do_sistema;
  }

  // OpenProcess with the rights these calls need. The limited query right alone opens protected
  // processes and, elevated, other accounts' ones, as on Windows.
  ResultadoDoSo<Alvo> acesso(std::string_view operacao, std::uint32_t pid, bool limitado = false) {
    Alvo a;
    // Children come first: a child's pid is not searched for in the table, though the state is
    // still read for the system's mask.
    a.filho = c_->filhos->achar(pid);
    std::string usuario;
    bool achado = false;
    c_->maquina->ler([&](const EstadoDaMaquina& e) {
      a.mascara_do_sistema = mascara_do_sistema(e);
      usuario = e.usuario;
      if (a.filho) return;
      for (const auto& p : e.processos) {
        if (p.pid == pid) {
          a.processo = p;
          achado = true;
          break;
        }
      }
    });
    const std::string nome = a.filho ? a.filho->nome : a.processo.nome;
    // The effect is matched by name, or by the pid's text when nothing was found, and comes before
    // the checks of existence and rights. A forced failure therefore also applies to a pid that
    // does not exist.
    if (auto f = efeito_em_codigo(*c_->maquina, operacao, nome.empty() ? std::to_string(pid) : nome,
                                  std::to_string(pid)))
      return erro(*f);
    if (a.filho) return a;
    // Pid 0 cannot be opened even when the table lists it.
    if (!achado || pid == 0) return erro(ERRO_PARAMETRO_INVALIDO);
    // Protection is tested before ownership and ignores elevation. The limited right gets past
    // this line only; another account's process still needs an elevated program on the next one.
    if (a.processo.protegido && !limitado) return erro(ERRO_ACESSO_NEGADO);
    if (!mesmo_nome(a.processo.usuario, usuario) && !c_->elevado()) return erro(ERRO_ACESSO_NEGADO);
    return a;
  }

  ResultadoDoSo<void> no_processo(std::uint32_t pid, const std::function<void(ProcessoSimulado&)>& f) {
    return c_->maquina->mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      for (auto& p : e.processos) {
        if (p.pid == pid) {
          f(p);
          // Runs after `f`, so it sees the process with its new values.
          anotar_calma(e, p, c_->maquina->agora_utc_ns());
          return {};
        }
      }
      return erro(ERRO_PARAMETRO_INVALIDO);  // it ended meanwhile
    });
  }

  // `f` gets the suspend count by reference, changes it and returns what the caller will see. It
  // runs while the child's lock is held or inside the state change, so reading and changing the
  // count are one step.
  ResultadoDoSo<std::uint32_t> na_thread(std::string_view operacao, std::uint32_t tid,
                                         const std::function<std::uint32_t(std::uint32_t&)>& f) {
    if (auto x = efeito_em_codigo(*c_->maquina, operacao, std::to_string(tid))) return erro(*x);
    for (const auto& n : c_->filhos->listar()) {
      std::lock_guard g(n->m);
      // A child's thread needs no rights check, as its process needs none in acesso().
      if (n->tid == tid) return f(n->suspensoes);
    }
    // OpenThread: the owner's rights apply as for its process.
    std::optional<std::uint32_t> dono;
    c_->maquina->ler([&](const EstadoDaMaquina& e) {
      for (const auto& p : e.processos)
        for (const auto& t : p.threads)
          if (t.tid == tid) dono = p.pid;
    });
    if (!dono) return erro(ERRO_PARAMETRO_INVALIDO);
    // The rights check reads the state by itself, so it sits between finding the owner and
    // changing the thread. An effect on opening the owner also stops the thread calls.
    if (auto a = acesso("controle.abrir", *dono); !a) return erro(a.error());
    std::uint32_t antes = 0;
    // The thread is searched for again, since it may have ended after the first look; that gives
    // an invalid parameter.
    auto r = c_->maquina->mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      for (auto& p : e.processos)
        for (auto& t : p.threads)
          if (t.tid == tid) {
            antes = f(t.suspensoes);
            return {};
          }
      return erro(ERRO_PARAMETRO_INVALIDO);
    });
    if (!r) return erro(r.error());
    return antes;
  }

  std::shared_ptr<ContextoDaPlataforma> c_;
};

}  // namespace

std::shared_ptr<InformacaoDoSistema> criar_informacao_simulada(std::shared_ptr<ContextoDaPlataforma> c) {
  return std::make_shared<InformacaoSimulada>(std::move(c));
}

std::shared_ptr<ControleDeProcessos> criar_controle_simulado(std::shared_ptr<ContextoDaPlataforma> c) {
  return std::make_shared<ControleSimulado>(std::move(c));
}

}  // namespace quelmo::so::simulado
