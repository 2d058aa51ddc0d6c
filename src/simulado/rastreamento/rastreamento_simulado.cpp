/*
 * Simulates event tracing sessions whose events come from models of network traffic, driver calls
 * and game frames. A session is started, given providers, opened by consumers and stopped; while
 * it is active, each consumer's processing loop runs the models up to the machine's present time.
 * New events are sorted and copied to the queue of every open consumer, then handed to the
 * callback outside the lock. One process-wide mutex guards the sessions and their queues, and a
 * condition variable in each session signals new events, new consumers and the stop.
 */
#include "simulado/rastreamento/rastreamento_simulado.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>

#include "base/textos.hpp"
#include "simulado/maquina/contexto.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "so/tempo.hpp"

namespace quelmo::so::simulado {
namespace {

using namespace std::chrono_literals;

// Owns its payload, because the event is copied once per consumer. A pointer stored in `registro`
// at creation would still refer to the buffer of the event it was copied from.
struct EventoNaFila {
  RegistroDeEvento registro;  // `dados` is set when it is handed over
  std::vector<std::uint8_t> dados;
  // False hands over a null pointer and size zero, which a callback can tell apart from a payload
  // that is present.
  bool com_dados = true;
};

struct Consumidor {
  std::deque<EventoNaFila> fila;
};

struct ModuloDoKernel {
  std::string caminho;
  std::uint64_t base;
  std::uint64_t tamanho;
  double dpc_por_ms;  // calls of its DPC routines per millisecond
  double isr_por_ms;  // interrupts it serves per millisecond
  double duracao_us;  // typical duration of one call
  bool graficos = false;  // makes a long call now and then (the built-in table only)
  bool carregado = true;
};

// Held by the table of sessions and by each open trace, so a stopped session that has left the
// table lives until its last trace is destroyed.
struct SessaoSimulada {
  std::string nome;
  PropriedadesDaSessao propriedades;
  std::vector<Guid> provedores;
  bool ativa = true;
  // Points into the open traces without owning them; a trace removes its pointer under the lock
  // before its queue dies.
  std::vector<Consumidor*> consumidores;
  std::deque<EventoNaFila> pendentes;         // injected before anyone opened the session
  std::optional<std::int64_t> gerado_ate_ns;  // machine monotonic time the models have reached
  // The fixed seed gives each session the same random sequence; the events still depend on how the
  // rounds divide the time.
  std::mt19937_64 aleatorio{0x51A7E};
  std::uint32_t sequencia = 0;
  std::shared_ptr<const std::vector<ModuloDoKernel>> modulos;  // fixed once a consumer opened it
  std::vector<ChamadaRoteirizada> chamadas;                    // taken with the modules
  std::optional<std::int64_t> aberta_em_ns;                    // the first open, machine monotonic time
  std::condition_variable cv;

  bool tem(const Guid& g) const { return std::find(provedores.begin(), provedores.end(), g) != provedores.end(); }
};

struct Sessoes {
  std::mutex m;
  // Keyed by machine folder, then by session name with its case folded, so lookups must fold the
  // name as well.
  std::map<std::string, std::map<std::string, std::shared_ptr<SessaoSimulada>>> por_maquina;
};

Sessoes& sessoes() {
  static auto* s = new Sessoes;  // consumer threads may outlive static destruction
  return *s;
}

// Call with the sessions' lock held. Uses find at both levels so that asking for an unknown folder
// or name adds no empty entry.
std::shared_ptr<SessaoSimulada> achar(Maquina& m, std::string_view nome) {
  auto& s = sessoes();
  auto it = s.por_maquina.find(m.pasta());
  if (it == s.por_maquina.end()) return nullptr;
  auto jt = it->second.find(dobrar_caixa(nome));
  return jt == it->second.end() ? nullptr : jt->second;
}

// These three write the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void por_u16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void por_u32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void por_u64(std::vector<std::uint8_t>& b, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// `carimbo` must already be in ticks of the session's clock; conversion to system time happens
// only at delivery.
EventoNaFila evento(const Guid& provedor, std::uint16_t id, std::uint8_t versao, std::uint8_t opcode, std::uint32_t pid,
                    std::int64_t carimbo, std::vector<std::uint8_t> dados) {
  EventoNaFila e;
  e.registro.provedor = provedor;
  e.registro.id = id;
  e.registro.versao = versao;
  e.registro.opcode = opcode;
  e.registro.flags = 0x40;  // EVENT_HEADER_FLAG_64_BIT_HEADER
  e.registro.pid = pid;
  e.registro.carimbo = carimbo;
  e.dados = std::move(dados);
  return e;
}

// ---- The kernel's modules and their routines ----

std::vector<ModuloDoKernel> tabela_embutida(const std::string& placa) {
  const std::string p = base::minusculas_ascii(placa);
  // Stays in use when the card's name matches neither test below, as an empty name does.
  std::string_view video = R"(\SystemRoot\System32\DriverStore\FileRepository\nv_dispi.inf_amd64\nvlddmkm.sys)";
  if (p.find("amd") != std::string::npos || p.find("radeon") != std::string::npos)
    video = R"(\SystemRoot\System32\DriverStore\FileRepository\u0401234.inf_amd64\B401234\amdkmdag.sys)";
  else if (p.find("intel") != std::string::npos)
    video = R"(\SystemRoot\System32\DriverStore\FileRepository\iigd_dch.inf_amd64\igdkmdn64.sys)";
  // Rates are means per millisecond: the 0.9 of the first row makes about 45 DPCs in a 50 ms
  // round. Only the last row sets `graficos`.
  return {
      {R"(\SystemRoot\system32\ntoskrnl.exe)", 0xFFFFF8034B200000ull, 0x1047000, 0.9, 0.0, 3.0},
      {R"(\SystemRoot\system32\hal.dll)", 0xFFFFF8034A400000ull, 0xA6000, 0.0, 0.2, 1.5},
      {R"(\SystemRoot\System32\drivers\ACPI.sys)", 0xFFFFF8034D600000ull, 0xC5000, 0.02, 0.02, 6.0},
      {R"(\SystemRoot\System32\drivers\Wdf01000.sys)", 0xFFFFF8034D100000ull, 0xF1000, 0.2, 0.0, 2.0},
      {R"(\SystemRoot\System32\drivers\storport.sys)", 0xFFFFF8034E100000ull, 0xAB000, 0.15, 0.0, 4.0},
      {R"(\SystemRoot\System32\drivers\stornvme.sys)", 0xFFFFF8034E200000ull, 0x35000, 0.0, 0.15, 2.5},
      {R"(\SystemRoot\System32\drivers\ndis.sys)", 0xFFFFF8034E800000ull, 0x14C000, 0.3, 0.0, 5.0},
      {R"(\SystemRoot\System32\drivers\tcpip.sys)", 0xFFFFF8034EA00000ull, 0x308000, 0.2, 0.0, 7.0},
      {R"(\SystemRoot\System32\drivers\rt640x64.sys)", 0xFFFFF8034F300000ull, 0x106000, 0.0, 0.25, 3.5},
      {R"(\SystemRoot\System32\drivers\USBXHCI.SYS)", 0xFFFFF8034F600000ull, 0xAE000, 0.25, 0.25, 3.0},
      {R"(\SystemRoot\System32\drivers\HDAudBus.sys)", 0xFFFFF8034F800000ull, 0x2B000, 0.05, 0.05, 8.0},
      {R"(\SystemRoot\System32\drivers\dxgkrnl.sys)", 0xFFFFF80350000000ull, 0x4B6000, 0.15, 0.0, 6.0},
      {std::string(video), 0xFFFFF80352000000ull, 0x3A7F000, 0.3, 0.12, 12.0, true},
  };
}

// Prefers the card behind the main screen. The index comes from the state and may be out of range,
// in which case the first card serves, or an empty name when there are no cards.
std::string placa_que_mostra(Maquina& m) {
  const HardwareSimulado h = ler_hardware(m);
  for (const auto& t : h.telas)
    if ((t.estado & TELA_PRINCIPAL) && t.placa < h.placas.size()) return h.placas[t.placa].nome;
  return h.placas.empty() ? std::string() : h.placas.front().nome;
}

// The machine's own drivers model when it states one, else the built-in table.
std::vector<ModuloDoKernel> modulos_do_kernel(Maquina& m) {
  // The query returns a copy, so moving the paths out of it below leaves the machine's state
  // intact.
  auto drivers = m.consultar([](const EstadoDaMaquina& e) { return e.latencia.drivers; });
  if (drivers.empty()) return tabela_embutida(placa_que_mostra(m));
  std::vector<ModuloDoKernel> r;
  for (auto& d : drivers)
    r.push_back({std::move(d.caminho), d.base, d.tamanho, d.dpc_por_ms, d.isr_por_ms, d.duracao_us, false, d.carregado});
  return r;
}

// Returns a view into the argument, which must outlive it. `\SystemRoot\system32\hal.dll` gives
// `hal.dll`; a name with no separator comes back whole.
std::string_view arquivo_de(std::string_view caminho) {
  const auto barra = caminho.find_last_of("\\/");
  return barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
}

// True for a session with the system flag and for the kernel logger by name. It decides who gets
// driver calls, the image rundown and the loss counters.
bool de_kernel(const SessaoSimulada& s) {
  return s.propriedades.sessao_do_sistema || dobrar_caixa(s.nome) == dobrar_caixa(LOGGER_DO_KERNEL);
}

// The fixed part takes 56 bytes and the path follows as UTF-16 with a zero terminator. The fields
// carry no tags, so a reader finds them by position and their order and widths must not change.
std::vector<std::uint8_t> carga_de_imagem(const ModuloDoKernel& mod) {
  std::vector<std::uint8_t> b;
  por_u64(b, mod.base);                                         // ImageBase
  por_u64(b, mod.tamanho);                                      // ImageSize
  por_u32(b, 0);                                                // ProcessId
  // Derived from the size, so the same driver shows the same checksum in each run.
  por_u32(b, static_cast<std::uint32_t>(mod.tamanho * 7 + 3));  // ImageCheckSum
  por_u32(b, 0x5F3C2A10);                                       // TimeDateStamp
  por_u32(b, 0);                                                // Reserved0
  por_u64(b, 0);                                                // DefaultBase
  for (int i = 0; i < 4; ++i) por_u32(b, 0);                    // Reserved1-4
  for (char16_t c : base::para_utf16(mod.caminho)) por_u16(b, static_cast<std::uint16_t>(c));
  por_u16(b, 0);
  return b;
}

// ---- Clocks ----

struct RelogioDaSessao {
  // Both values belong to the same clock; `agora` is in ticks and `frequencia` in ticks per
  // second.
  std::int64_t agora;
  std::int64_t frequencia;
};

RelogioDaSessao relogio_da_sessao(Maquina& m, std::uint32_t tipo) {
  Relogio& r = m.relogio();
  switch (tipo) {
    case RELOGIO_HORA_DO_SISTEMA:
      // Turns nanoseconds since 1970 into 100 ns units since 1601, the scale of FILETIME, hence
      // ten million ticks per second.
      return {r.utc_ns() / 100 + base::DE_1601_A_1970_100NS, 10'000'000};
    case RELOGIO_CICLO_DA_CPU:
      // The cycle counter is modelled as three ticks per monotonic nanosecond, which matches the
      // frequency returned with it.
      return {r.monotonico().count() * 3, 3'000'000'000ll};
    default:
      return {r.qpc(), r.qpc_frequencia()};
  }
}

// ---- Models ----

// Every running process a traffic row names, with its share of the row's rates (bytes per second).
struct FluxoDeProcesso {
  std::uint32_t pid;
  double envio_bps;
  double recebe_bps;
};

std::vector<FluxoDeProcesso> fluxos_da_rede(const EstadoDaMaquina& e) {
  std::vector<FluxoDeProcesso> r;
  for (const auto& t : e.rede.trafego) {
    std::vector<std::uint32_t> pids;
    // A pid in the row wins over the program name. By name, every running process that matches
    // takes an equal share.
    if (t.pid) pids.push_back(t.pid);
    else
      for (const auto& p : e.processos)
        if (mesmo_nome(p.nome, t.programa)) pids.push_back(p.pid);
    // With no match this is zero, but the loop below then has no pids and the division never runs.
    const double n = static_cast<double>(pids.size());
    // One megabit per second is 125,000 bytes per second, so 8 Mbit/s over two processes gives
    // each 500,000.
    for (auto pid : pids) r.push_back({pid, t.envio_mbps * 125'000 / n, t.recebe_mbps * 125'000 / n});
  }
  return r;
}

void gerar_rede(SessaoSimulada& s, Maquina& m, std::int64_t de_ns, std::int64_t ate_ns,
                std::vector<EventoNaFila>& saida) {
  const auto fluxos = m.consultar(fluxos_da_rede);
  const auto rel = relogio_da_sessao(m, s.propriedades.relogio);
  constexpr std::int64_t PASSO = 100'000'000;  // traffic in rounds of at most 100 ms, none of the time lost
  // The last step is cut at the end of the window: 250 ms becomes steps of 100, 100 and 50 ms.
  for (std::int64_t t0 = de_ns, t = std::min(de_ns + PASSO, ate_ns); t0 < ate_ns; t0 = t, t = std::min(t + PASSO, ate_ns)) {
    // Stamps the step's end by counting back from now: 50 ms before the end of the window is
    // 500,000 ticks at 10 MHz.
    const std::int64_t carimbo = rel.agora - (ate_ns - t) * rel.frequencia / 1'000'000'000;
    const double segundos = static_cast<double>(t - t0) / 1e9;
    for (const auto& f : fluxos) {
      for (bool envio : {true, false}) {
        const double taxa = envio ? f.envio_bps : f.recebe_bps;
        if (taxa <= 0) continue;
        // One event carries the whole step's bytes: 1,000,000 bytes per second over 100 ms makes a
        // single event of 100,000.
        const auto tamanho = static_cast<std::uint32_t>(std::llround(taxa * segundos));
        if (tamanho == 0) continue;
        std::vector<std::uint8_t> b;
        por_u32(b, f.pid);
        por_u32(b, tamanho);
        por_u32(b, 0x0A00A8C0 + (f.pid & 0xFF));  // daddr
        por_u32(b, 0x6400A8C0);                   // saddr
        por_u16(b, 443);
        // The remainder keeps the port between 49152 and 65151, so it fits 16 bits and a process
        // keeps the same port.
        por_u16(b, static_cast<std::uint16_t>(49152 + (f.pid % 16000)));
        por_u32(b, f.pid);          // connid
        por_u32(b, s.sequencia++);  // seqnum
        saida.push_back(evento(PROVEDOR_KERNEL_NETWORK, envio ? 10 : 11, 0, 0, f.pid, carimbo, std::move(b)));
      }
    }
  }
}

void gerar_roteirizadas(SessaoSimulada& s, Maquina& m, std::int64_t de_ns, std::int64_t ate_ns,
                        std::vector<EventoNaFila>& saida) {
  // Scripted moments count from the first open, so before it there is nothing to place.
  if (!s.modulos || !s.aberta_em_ns) return;
  const auto rel = relogio_da_sessao(m, s.propriedades.relogio);
  const bool dpc = s.propriedades.flags_do_sistema & RASTREAR_DPC;
  const bool isr = s.propriedades.flags_do_sistema & RASTREAR_INTERRUPCAO;
  for (const auto& c : s.chamadas) {
    // A call at 1.5 s in a session first opened at 10 s falls at 11.5 s of the machine's monotonic
    // time.
    const auto t = *s.aberta_em_ns + static_cast<std::int64_t>(c.momento_s * 1e9);
    // The window excludes its start and includes its end, so successive rounds emit a call once.
    // Calls of a kind the session's flags did not ask for are dropped.
    if (t <= de_ns || t > ate_ns || (c.isr ? !isr : !dpc)) continue;
    std::uint64_t rotina = c.rotina;
    // Zero asks for an address inside the named module. File names are compared without case, and
    // the last match wins if several modules share the name.
    if (rotina == 0) {
      for (const auto& mod : *s.modulos)
        if (dobrar_caixa(arquivo_de(mod.caminho)) == dobrar_caixa(c.modulo)) rotina = mod.base + 0x1000;
      if (rotina == 0) continue;
    }
    // An event is stamped at the end of its call and the payload carries the start: 50 us at 10
    // MHz puts the start 500 ticks earlier.
    const std::int64_t fim = rel.agora - (ate_ns - t) * rel.frequencia / 1'000'000'000;
    const auto duracao = static_cast<std::int64_t>(std::llround(c.duracao_us * static_cast<double>(rel.frequencia) / 1e6));
    std::vector<std::uint8_t> b;
    por_u64(b, static_cast<std::uint64_t>(fim - duracao));
    por_u64(b, rotina);
    saida.push_back(evento(PROVEDOR_PERFINFO, 0, 2, c.isr ? 67 : 66, 0, fim, std::move(b)));
  }
}

// Draws a random number of calls for each module and kind, then a length and an end time for each
// call. The draws share the session's generator, so adding or reordering one changes all later
// events.
void gerar_dpc(SessaoSimulada& s, Maquina& m, std::int64_t de_ns, std::int64_t ate_ns,
               std::vector<EventoNaFila>& saida) {
  const auto rel = relogio_da_sessao(m, s.propriedades.relogio);
  const bool dpc = s.propriedades.flags_do_sistema & RASTREAR_DPC;
  const bool isr = s.propriedades.flags_do_sistema & RASTREAR_INTERRUPCAO;
  const double janela_ms = static_cast<double>(ate_ns - de_ns) / 1e6;
  std::lognormal_distribution<double> ruido(0.0, 0.5);
  std::uniform_real_distribution<double> onde(0.0, 1.0);
  // Maps 0 to the start of the window and 1 to now, in ticks of the session's clock.
  const auto fim_ticks = [&](double fracao) {
    const auto ns = static_cast<std::int64_t>((1.0 - fracao) * static_cast<double>(ate_ns - de_ns));
    return rel.agora - ns * rel.frequencia / 1'000'000'000;
  };
  // The module list is fixed by the first open; until then there are no addresses to report.
  if (!s.modulos) return;
  for (const auto& mod : *s.modulos) {
    for (int tipo = 0; tipo < 2; ++tipo) {
      const bool e_isr = tipo == 1;
      if ((e_isr && !isr) || (!e_isr && !dpc)) continue;
      const double taxa = e_isr ? mod.isr_por_ms : mod.dpc_por_ms;
      std::poisson_distribution<int> quantos(taxa * janela_ms);
      const int n = taxa > 0 ? quantos(s.aleatorio) : 0;
      for (int i = 0; i < n; ++i) {
        // The noise has a median of 1, so `duracao_us` is the median length of a DPC; interrupts
        // get half of it.
        double us = mod.duracao_us * ruido(s.aleatorio) * (e_isr ? 0.5 : 1.0);
        // About 3 DPCs in 1000 of the graphics module last between 300 and 1500 us, whatever its
        // usual length.
        if (mod.graficos && !e_isr && onde(s.aleatorio) < 0.003) us = 300.0 + onde(s.aleatorio) * 1200.0;
        const std::int64_t fim = fim_ticks(onde(s.aleatorio));
        const auto duracao = static_cast<std::int64_t>(us * static_cast<double>(rel.frequencia) / 1e6);
        // Each kind uses three addresses per module. For i = 4 an interrupt gets base + 0x1000 +
        // 0x2340 + 0x800, that is base + 0x3B40. The largest offset is 0x5E80, so a module must be
        // bigger than that to contain them all.
        const std::uint64_t rotina =
            mod.base + 0x1000 + (static_cast<std::uint64_t>(i % 3) * 0x2340) + (e_isr ? 0x800 : 0);
        std::vector<std::uint8_t> b;
        por_u64(b, static_cast<std::uint64_t>(fim - duracao));  // InitialTime
        por_u64(b, rotina);                                     // Routine
        if (e_isr) {
          b.push_back(1);                                                        // ReturnValue
          // The shift binds before the mask, so the vector lies between 0x60 and 0x7F and stays
          // the same for a given module.
          por_u16(b, 0x60 + static_cast<std::uint16_t>(mod.base >> 20 & 0x1F));  // Vector
          b.push_back(0);                                                        // Reserved
        }
        saida.push_back(evento(PROVEDOR_PERFINFO, 0, 2, e_isr ? 67 : 66, 0, fim, std::move(b)));
      }
    }
  }
}

// Present start of the games' frames, on the same counter clock as the capture sidecar's rows.
void gerar_apresentacoes(SessaoSimulada& s, Maquina& m, std::int64_t de_ns, std::int64_t ate_ns,
                         std::vector<EventoNaFila>& saida) {
  const auto jogos = jogos_em_execucao(m);
  if (jogos.empty()) return;
  Relogio& r = m.relogio();
  const auto rel = relogio_da_sessao(m, s.propriedades.relogio);
  // Any clock value other than these two counts as the counter, as in the default case of
  // relogio_da_sessao.
  const bool no_qpc = s.propriedades.relogio != RELOGIO_HORA_DO_SISTEMA && s.propriedades.relogio != RELOGIO_CICLO_DA_CPU;
  const std::int64_t frequencia = r.qpc_frequencia();
  if (frequencia <= 0) return;
  // The machine's counter is its monotonic time at its own frequency. The window comes from the round's
  // instants, not from a counter read later: a later read would overlap the next round's window, and
  // the frames in the overlap would arrive twice and out of order.
  const auto em_qpc = [&](std::int64_t ns) {
    // The product needs 128 bits: at 10 MHz, 64 bits would overflow after about 15 minutes of
    // machine time.
    return static_cast<std::int64_t>(static_cast<__int128>(ns) * frequencia / 1'000'000'000);
  };
  const std::int64_t qpc_agora = em_qpc(ate_ns);
  for (const auto& j : jogos) {
    // The start is converted by the same function as the previous round's end, so successive
    // windows meet at the same tick.
    for (const auto& q : quadros_do_jogo(j, em_qpc(de_ns), qpc_agora, frequencia)) {
      if (q.tipo != TipoDoQuadroSimulado::Aplicacao) continue;  // a generator's frames call no Present
      // On a counter-clock session the stamp is the very tick the capture sidecar reports.
      const std::int64_t carimbo =
          no_qpc ? q.apresentacao_qpc
                 : rel.agora - static_cast<std::int64_t>(static_cast<__int128>(qpc_agora - q.apresentacao_qpc) *
                                                         rel.frequencia / frequencia);
      std::vector<std::uint8_t> b;
      por_u64(b, q.cadeia);                       // pIDXGISwapChain
      por_u32(b, 0);                              // Flags
      por_u32(b, j.modelo.vsync ? 1u : 0u);       // SyncInterval
      saida.push_back(evento(PROVEDOR_DXGI, 42, 0, 1, j.pid, carimbo, std::move(b)));
    }
  }
}

// Runs the models up to now; called with the sessions' lock held.
// `ate_o_fim`: the session stops, so even a sliver of time since the last round is owed.
void gerar(SessaoSimulada& s, Maquina& m, bool ate_o_fim = false) {
  // Each round covers the time from the session's mark to this instant and then moves the mark, so
  // a stretch of time is modelled once however many consumers call in.
  const std::int64_t agora = m.relogio().monotonico().count();
  // The first call only sets the starting point; nothing is made up for the time before it.
  if (!s.gerado_ate_ns) {
    s.gerado_ate_ns = agora;
    return;
  }
  // Returning without moving the mark lets short intervals add up until 50 ms are due.
  if (agora - *s.gerado_ate_ns < (ate_o_fim ? 1 : 50'000'000)) return;
  // A consumer that fell far behind gets the last two seconds, as ETW drops what its buffers cannot hold.
  const std::int64_t de = std::max(*s.gerado_ate_ns, agora - 2'000'000'000);
  std::vector<EventoNaFila> novos;
  if (s.tem(PROVEDOR_KERNEL_NETWORK)) gerar_rede(s, m, de, agora, novos);
  if (de_kernel(s)) {
    gerar_dpc(s, m, de, agora, novos);
    // Takes the uncut start instead of `de`, so a scripted call is not lost when the round is
    // limited to two seconds.
    gerar_roteirizadas(s, m, *s.gerado_ate_ns, agora, novos);
  }
  if (s.tem(PROVEDOR_DXGI)) gerar_apresentacoes(s, m, de, agora, novos);
  // Moves only after the models have run, because the scripted calls above still need the old
  // mark.
  s.gerado_ate_ns = agora;
  // Each model appends its own run of events; sorting gives consumers one stream in time order
  // within the round.
  std::stable_sort(novos.begin(), novos.end(), [](const EventoNaFila& a, const EventoNaFila& b) {
    return a.registro.carimbo < b.registro.carimbo;
  });
  // Without consumers the round's events are discarded, though the mark has moved on.
  for (auto* c : s.consumidores)
    for (const auto& e : novos) c->fila.push_back(e);
}

class TraceSimulado : public TraceAberto {
 public:
  TraceSimulado(std::shared_ptr<ContextoDaPlataforma> c, std::shared_ptr<SessaoSimulada> s, PedidoDeConsumo pedido,
                CabecalhoDoRastreamento cabecalho)
      : c_(std::move(c)), s_(std::move(s)), pedido_(std::move(pedido)), cabecalho_(cabecalho) {}

  // Takes the sessions' lock, so a trace must not be destroyed by a thread that already holds it.
  // Once the pointer is gone no round can write to this queue.
  ~TraceSimulado() override {
    std::lock_guard g(sessoes().m);
    std::erase(s_->consumidores, &consumidor_);
  }

  Consumidor& consumidor() { return consumidor_; }

  CabecalhoDoRastreamento cabecalho() const override { return cabecalho_; }

  // Blocks its thread until the session is stopped and the queue is drained, calling the callback
  // on that same thread.
  ResultadoDoSo<void> processar() override {
    Maquina& m = *c_->maquina;
    for (;;) {
      std::deque<EventoNaFila> lote;
      {
        std::unique_lock trava(sessoes().m);
        if (s_->ativa) gerar(*s_, m);
        if (consumidor_.fila.empty()) {
          // Checked only once the queue is empty, so the events flushed by the stop are delivered
          // before the loop ends.
          if (!s_->ativa) return {};
          // Events are made as the machine's time passes: look again 100 ms of it later.
          m.relogio().esperar(s_->cv, trava, 100ms, [&] { return !consumidor_.fila.empty() || !s_->ativa; });
          continue;
        }
        // Takes the whole queue at once so that callbacks run unlocked and may themselves stop the
        // session or inject events.
        lote.swap(consumidor_.fila);
      }
      // Both clocks are read once per batch, so all its events are converted with the same offset
      // and keep their order.
      const std::int64_t qpc_agora = m.relogio().qpc();
      const RelogioDaSessao hora_do_sistema = relogio_da_sessao(m, RELOGIO_HORA_DO_SISTEMA);
      for (auto& e : lote) {
        RegistroDeEvento r = e.registro;
        // Points into the batch, so the callback must copy what it wants to keep.
        r.dados = e.com_dados ? e.dados.data() : nullptr;
        // The size field has 16 bits; a longer payload is reported as 65,535 bytes instead of
        // wrapping round.
        r.tamanho = e.com_dados ? static_cast<std::uint16_t>(std::min<std::size_t>(e.dados.size(), 0xFFFF)) : 0;
        r.contexto = pedido_.contexto;
        // Only counter sessions are converted. At 1 MHz, an event 2,000 ticks old is placed 20,000
        // units of 100 ns, or 2 ms, before now.
        if (!(pedido_.modo & MODO_CARIMBO_CRU) && cabecalho_.relogio == RELOGIO_QPC && cabecalho_.frequencia > 0) {
          // Without raw timestamps ETW hands out system time (FILETIME) instead of counter ticks.
          const std::int64_t atras = static_cast<std::int64_t>(static_cast<__int128>(qpc_agora - r.carimbo) *
                                                               hora_do_sistema.frequencia / cabecalho_.frequencia);
          r.carimbo = hora_do_sistema.agora - atras;
        }
        if (pedido_.retorno) pedido_.retorno(r);
      }
    }
  }

 private:
  std::shared_ptr<ContextoDaPlataforma> c_;
  std::shared_ptr<SessaoSimulada> s_;
  PedidoDeConsumo pedido_;
  CabecalhoDoRastreamento cabecalho_;
  Consumidor consumidor_;
};

class RastreamentoSimulado : public Rastreamento {
 public:
  explicit RastreamentoSimulado(std::shared_ptr<ContextoDaPlataforma> c) : c_(std::move(c)) {}

  // Refusals come before any change, so a failed start leaves neither a session nor a note in the
  // state.
  ResultadoDoSo<void> iniciar_sessao(std::string_view nome, const PropriedadesDaSessao& propriedades) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "rastreamento.iniciar", nome)) return std::unexpected(*f);
    if (!c_->elevado()) return std::unexpected(ERRO_ACESSO_NEGADO);
    const bool do_kernel = dobrar_caixa(nome) == dobrar_caixa(LOGGER_DO_KERNEL);
    const auto lat = c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.latencia; });
    if (do_kernel && lat.logger_do_kernel_ocupado) return std::unexpected(ERRO_JA_EXISTE);
    // The kernel logger itself is exempt; only a system session under a name of its own is refused
    // here.
    if (!do_kernel && propriedades.sessao_do_sistema && lat.logger_proprio_sem_suporte)
      return std::unexpected(ERRO_NAO_SUPORTADO);
    std::lock_guard g(sessoes().m);
    auto& daqui = sessoes().por_maquina[c_->maquina->pasta()];
    const std::string chave = dobrar_caixa(nome);
    if (daqui.contains(chave)) return std::unexpected(ERRO_JA_EXISTE);
    // A session left by a program that died still runs.
    for (const auto& n : lat.sessoes_abertas)
      if (dobrar_caixa(n) == chave) return std::unexpected(ERRO_JA_EXISTE);
    auto s = std::make_shared<SessaoSimulada>();
    s->nome = std::string(nome);
    s->propriedades = propriedades;
    // Written through, so a session a killed program left behind is still there for the next one.
    (void)c_->maquina->anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      e.latencia.sessoes_abertas.push_back(std::string(nome));
      return {};
    });
    // The result of the note above is dropped, so the session starts whatever it returned.
    daqui.emplace(chave, std::move(s));
    return {};
  }

  ResultadoDoSo<void> habilitar_provedor(std::string_view sessao, const Guid& provedor, std::uint8_t,
                                         std::uint64_t) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "rastreamento.habilitar", sessao)) return std::unexpected(*f);
    std::lock_guard g(sessoes().m);
    auto s = achar(*c_->maquina, sessao);
    if (!s) return std::unexpected(ERRO_INSTANCIA_WMI_NAO_ENCONTRADA);
    // Enabling a provider again changes nothing. The two unnamed arguments are ignored, so events
    // are not filtered by them.
    if (!s->tem(provedor)) s->provedores.push_back(provedor);
    // The network provider's events start when it is enabled, whether or not anyone reads them yet.
    if (provedor == PROVEDOR_KERNEL_NETWORK && !s->gerado_ate_ns)
      s->gerado_ate_ns = c_->maquina->relogio().monotonico().count();
    return {};
  }

  ResultadoDoSo<void> parar_sessao(std::string_view nome) override {
    auto r = parar_sessao_com_perdas(nome);
    if (!r) return std::unexpected(r.error());
    return {};
  }

  // Stops a live session, or one known only from the machine's state, and reports the losses. The
  // two flags record what the state says before the lock is taken, so that it can be tidied up
  // afterwards.
  ResultadoDoSo<PerdasDaSessao> parar_sessao_com_perdas(std::string_view nome) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "rastreamento.parar", nome)) return std::unexpected(*f);
    const std::string chave = dobrar_caixa(nome);
    bool estava_anotada = false, era_de_outro = false;
    const auto lat = c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.latencia; });
    PerdasDaSessao perdas{lat.eventos_perdidos, lat.buffers_perdidos};
    for (const auto& n : lat.sessoes_abertas) estava_anotada = estava_anotada || dobrar_caixa(n) == chave;
    // Stopping the kernel logger another tool holds ends that tool's trace.
    era_de_outro = chave == dobrar_caixa(LOGGER_DO_KERNEL) && lat.logger_do_kernel_ocupado;
    std::shared_ptr<SessaoSimulada> s;
    {
      std::lock_guard g(sessoes().m);
      s = achar(*c_->maquina, nome);
      if (s) {
        // The loss counters in the state apply to kernel sessions; others report none.
        if (!de_kernel(*s)) perdas = {};
        // What the models owe up to this instant is flushed to the consumers before they end; the
        // state file is written after, so its time is not traffic.
        gerar(*s, *c_->maquina, true);
        // Set after the flush and under the same lock, so a consumer that sees the session
        // inactive already has its last events.
        s->ativa = false;
        // Frees the name for a new session at once; `s` and the open traces keep the old one
        // alive.
        sessoes().por_maquina[c_->maquina->pasta()].erase(dobrar_caixa(nome));
        s->cv.notify_all();
      }
    }
    if (estava_anotada || era_de_outro)
      (void)c_->maquina->anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
        std::erase_if(e.latencia.sessoes_abertas, [&](const std::string& n) { return dobrar_caixa(n) == chave; });
        if (era_de_outro) e.latencia.logger_do_kernel_ocupado = false;
        return {};
      });
    if (!s) {
      // Nothing was running in this process, but clearing the note or the busy flag counts as a
      // successful stop.
      if (estava_anotada || era_de_outro) return PerdasDaSessao{};
      return std::unexpected(ERRO_INSTANCIA_WMI_NAO_ENCONTRADA);
    }
    return perdas;
  }

  ResultadoDoSo<std::unique_ptr<TraceAberto>> abrir(const PedidoDeConsumo& pedido) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "rastreamento.abrir", pedido.sessao)) return std::unexpected(*f);
    if (!(pedido.modo & MODO_TEMPO_REAL)) return std::unexpected(ERRO_ARQUIVO_NAO_ENCONTRADO);  // no log files here
    if (!c_->elevado()) return std::unexpected(ERRO_ACESSO_NEGADO);
    // Built before the sessions' lock is taken, and discarded if an earlier open has already fixed
    // the list.
    auto modulos = std::make_shared<const std::vector<ModuloDoKernel>>(modulos_do_kernel(*c_->maquina));
    const auto lat = c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.latencia; });
    std::lock_guard g(sessoes().m);
    auto s = achar(*c_->maquina, pedido.sessao);
    if (!s) return std::unexpected(ERRO_INSTANCIA_WMI_NAO_ENCONTRADA);
    // The first open fixes modules, script and clock for the session's life, so later consumers
    // see the same addresses even if the state changes.
    if (!s->modulos) {
      s->modulos = std::move(modulos);
      s->chamadas = lat.chamadas;
      // Changes the session's own clock, so the header and the stamps of generated events agree.
      if (lat.relogio_do_cabecalho != 0) s->propriedades.relogio = lat.relogio_do_cabecalho;
    }
    if (!s->aberta_em_ns) s->aberta_em_ns = c_->maquina->relogio().monotonico().count();
    CabecalhoDoRastreamento cab;
    cab.frequencia = c_->maquina->relogio().qpc_frequencia();
    cab.relogio = s->propriedades.relogio;
    cab.tamanho_do_ponteiro = 8;
    auto t = std::make_unique<TraceSimulado>(c_, s, pedido, cab);
    auto& fila = t->consumidor().fila;
    // Only the first consumer receives the events injected before it; they are moved to its queue
    // and not repeated for others.
    if (s->consumidores.empty()) {
      fila.insert(fila.end(), s->pendentes.begin(), s->pendentes.end());
      s->pendentes.clear();
    }
    // The list of loaded images goes to this trace alone, ahead of any generated event, so
    // addresses can be matched to modules from the start.
    if (de_kernel(*s) && !lat.sem_rundown && (s->propriedades.flags_do_sistema & RASTREAR_CARGA_DE_IMAGEM)) {
      const auto agora = relogio_da_sessao(*c_->maquina, s->propriedades.relogio).agora;
      for (const auto& mod : *s->modulos)
        fila.push_back(evento(PROVEDOR_CARGA_DE_IMAGEM, 0, 3, 3, 0, agora, carga_de_imagem(mod)));
    }
    // Joins last, once its queue holds the earlier events. The trace is on the heap, so this
    // address stays valid when the pointer is moved to the caller.
    s->consumidores.push_back(&t->consumidor());
    s->cv.notify_all();
    return std::unique_ptr<TraceAberto>(std::move(t));
  }

 private:
  std::shared_ptr<ContextoDaPlataforma> c_;
};

}  // namespace

// Leaves out drivers marked as not loaded, although the session's module list keeps them and they
// still produce calls and image events. The file name is copied because the view would die with
// the list.
std::vector<DriverCarregado> drivers_carregados_simulados(Maquina& m) {
  std::vector<DriverCarregado> r;
  for (const auto& mod : modulos_do_kernel(m))
    if (mod.carregado) r.push_back({mod.base, std::string(arquivo_de(mod.caminho))});
  return r;
}

std::shared_ptr<Rastreamento> criar_rastreamento_simulado(std::shared_ptr<ContextoDaPlataforma> c) {
  return std::make_shared<RastreamentoSimulado>(std::move(c));
}

// Queues events as given: provider, stamp and order are not checked against the session, and
// nothing is sorted.
ResultadoDoSo<void> injetar_eventos(Maquina& maquina, std::string_view sessao, std::vector<EventoInjetado> eventos) {
  std::lock_guard g(sessoes().m);
  auto s = achar(maquina, sessao);
  if (!s) return std::unexpected(ERRO_INSTANCIA_WMI_NAO_ENCONTRADA);
  std::vector<EventoNaFila> fila;
  for (auto& i : eventos) {
    EventoNaFila e;
    e.registro.provedor = i.provedor;
    e.registro.id = i.id;
    e.registro.versao = i.versao;
    e.registro.opcode = i.opcode;
    e.registro.flags = i.flags;
    e.registro.pid = i.pid;
    e.registro.carimbo = i.carimbo;
    // Keeps an absent payload distinct from an empty one.
    e.com_dados = i.dados.has_value();
    if (i.dados) e.dados = std::move(*i.dados);
    fila.push_back(std::move(e));
  }
  // With nobody reading, events wait in the session for the next consumer; otherwise each consumer
  // gets its own copy.
  if (s->consumidores.empty()) {
    s->pendentes.insert(s->pendentes.end(), fila.begin(), fila.end());
  } else {
    for (auto* c : s->consumidores) c->fila.insert(c->fila.end(), fila.begin(), fila.end());
  }
  s->cv.notify_all();
  return {};
}

// Lets a caller wait until at least `n` traces are open; `abrir` wakes it. An unknown session
// returns false at once instead of waiting for it to start. The limit is measured by the machine's
// clock.
bool esperar_consumidores(Maquina& maquina, std::string_view sessao, std::size_t n, Duracao limite) {
  std::unique_lock trava(sessoes().m);
  auto s = achar(maquina, sessao);
  if (!s) return false;
  return maquina.relogio().esperar(s->cv, trava, limite, [&] { return s->consumidores.size() >= n; });
}

}  // namespace quelmo::so::simulado
