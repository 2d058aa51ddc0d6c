/*
 * Works out what the simulated machine is doing at a given instant and publishes it as performance
 * counters, disk totals and a list of graphics adapters. carga_da_maquina is the centre: it adds
 * up what the programs take, then applies power, heat, memory pressure and incidents.
 * ContadoresSimulados::coletar freezes one such result in a Foto, and valor and valores read
 * instances out of it, so a query must be opened, given counters and collected, twice for rates,
 * before it yields values. The last part reads and writes the counters' state as JSON.
 */
#include "simulado/hardware/contadores_simulados.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

#include "base/textos.hpp"
#include "simulado/hardware/carga_simulada.hpp"
#include "simulado/maquina/campos_do_estado.hpp"
#include "simulado/maquina/contexto.hpp"
#include "simulado/hardware/estado_hardware.hpp"
#include "simulado/quadros/estado_quadros.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

using Json = nlohmann::ordered_json;

// "32.0.15.6094" as the 64-bit LARGE_INTEGER of CheckInterfaceSupport.
std::optional<std::uint64_t> versao_de_quatro_partes(std::string_view t) {
  // Filled from the top part down, 16 bits per part.
  std::uint64_t v = 0;
  int partes = 0;
  std::size_t i = 0;
  while (partes < 4) {
    std::uint64_t n = 0;
    const std::size_t inicio = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && n <= 0xFFFF) n = n * 10 + static_cast<std::uint64_t>(t[i++] - '0');
    // The digit loop stops once n passes 65535, so a long run of digits cannot overflow it. That
    // case and a part without digits are both refused here.
    if (i == inicio || n > 0xFFFF) return std::nullopt;
    // "32.0.15.6094" ends as 32 << 48 | 0 << 32 | 15 << 16 | 6094.
    v = v << 16 | n;
    if (++partes < 4) {
      if (i >= t.size() || t[i] != '.') return std::nullopt;
      ++i;
    }
  }
  // A fifth part or trailing text makes the whole version invalid instead of being ignored.
  if (i != t.size()) return std::nullopt;
  return v;
}

// What the known programs put on a machine when the state says nothing of them.
const std::vector<CargaSimulada>& cargas_conhecidas() {
  // After the name come processor %, 3D %, video memory in MB and disk MB/s. The table is static,
  // so pointers into it stay valid.
  static const std::vector<CargaSimulada> t = {
      {"cs2.exe", 28, 85, 5200, 2},
      {"FiveM.exe", 6, 4, 300, 1},
      {"FiveM_GTAProcess.exe", 35, 90, 6800, 6},
      {"FiveM_b3095_GTAProcess.exe", 35, 90, 6800, 6},
      {"GTA5.exe", 33, 88, 6400, 5},
      {"FortniteClient-Win64-Shipping.exe", 32, 94, 7000, 4},
      {"r5apex.exe", 30, 92, 6000, 3},
      {"r5apex_dx12.exe", 30, 92, 6000, 3},
      {"RobloxPlayerBeta.exe", 18, 55, 2500, 1},
      {"VALORANT-Win64-Shipping.exe", 25, 70, 3500, 1},
      {"Cyberpunk2077.exe", 40, 98, 9000, 8},
      {"dwm.exe", 0.6, 2, 250, 0},
      {"chrome.exe", 2.5, 1.5, 300, 0.3},
      {"msedge.exe", 2, 1, 250, 0.2},
      {"Discord.exe", 0.8, 0.6, 120, 0.05},
      {"obs64.exe", 3, 8, 400, 1.5},
      {"Steam.exe", 0.4, 0, 0, 0.1},
      {"steamwebhelper.exe", 0.8, 0.4, 80, 0},
      {"MsMpEng.exe", 1.5, 0, 0, 2},
      {"SearchIndexer.exe", 0.5, 0, 0, 0.8},
      {"OneDrive.exe", 0.4, 0, 0, 0.4},
  };
  return t;
}

// The state's own list is searched first and so overrides the built-in table. The pointer may lead
// into e, so it must not outlive that list; null means neither source knows the program.
const CargaSimulada* carga_do_processo(const EstadoDaMaquina& e, std::string_view nome) {
  for (const auto& c : e.contadores.cargas)
    if (mesmo_nome(c.processo, nome)) return &c;
  for (const auto& c : cargas_conhecidas())
    if (mesmo_nome(c.processo, nome)) return &c;
  return nullptr;
}

// A process is suspended when all its threads are. The empty check is needed because all_of is
// true for an empty range, which would freeze processes listed without threads.
bool suspenso(const ProcessoSimulado& p) {
  if (p.threads.empty()) return false;
  return std::all_of(p.threads.begin(), p.threads.end(), [](const ThreadSimulada& t) { return t.suspensoes > 0; });
}

constexpr std::string_view ESQUEMAS = R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes)";
constexpr std::string_view PLANO_ECONOMIA = "a1841308-3541-4fab-bc81-f71556f20b4a";
constexpr std::string_view PLANO_EQUILIBRADO = "381b4222-f694-41f0-9685-ff5bb260df2e";

// Reads the four characters after the key as hexadecimal, so "VEN_1234" with key "VEN_" gives
// 0x1234. A missing key or a text that ends too soon gives 0.
std::uint32_t id_hex(const std::string& pnp, std::string_view chave) {
  const auto i = pnp.find(chave);
  if (i == std::string::npos || i + chave.size() + 4 > pnp.size()) return 0;
  return static_cast<std::uint32_t>(std::strtoul(pnp.substr(i + chave.size(), 4).c_str(), nullptr, 16));
}

}  // namespace

// Scrambles the seed and maps it to -1..1 in steps of 0.0001. It keeps no state: the same seed
// gives the same noise, which makes readings repeatable, and nearby seeds give unrelated values.
double ruido_da_semente(std::uint64_t semente) {
  semente ^= semente >> 33;
  semente *= 0xff51afd7ed558ccdull;
  semente ^= semente >> 33;
  semente *= 0xc4ceb9fe1a85ec53ull;
  semente ^= semente >> 33;
  return static_cast<double>(semente % 20001) / 10000.0 - 1.0;
}

// Lowercased because callers compare the result directly with lowercase constants. A registry
// without the value counts as Balanced.
std::string plano_ativo_simulado(const EstadoDaMaquina& e) {
  const ValorDoRegistro* v = ler_valor(e.registro, Raiz::HKLM, ESQUEMAS, "ActivePowerScheme");
  if (!v) return std::string(PLANO_EQUILIBRADO);
  return base::minusculas_ascii(texto_do_valor(*v).value_or(""));
}

// Derived from the card's index alone: card 0 is 0xC5F1, card 1 is 0xC891. Counter instance names
// and the adapter list both take it from here, which lets a reader match one with the other.
std::uint32_t luid_baixo_da_placa(std::size_t indice) {
  return 0x0000C5F1u + static_cast<std::uint32_t>(indice) * 0x2A0u;
}

// Depends on nothing but its arguments, since the noise is seeded from utc_ns: two readers at the
// same instant see the same figures. The order matters. Programs are summed first, processor and
// heat follow, then graphics, disk and memory, and the incidents come last so that they override
// what was computed.
CargaDaMaquina carga_da_maquina(const EstadoDaMaquina& e, const HardwareSimulado& h, std::int64_t utc_ns) {
  CargaDaMaquina c;
  // Negative time is raised to 0 before the cast, which would otherwise wrap to a huge number.
  // Most of the noise is seeded with this whole second and so holds still within it.
  const auto s = static_cast<std::uint64_t>(std::max<std::int64_t>(0, utc_ns) / 1'000'000'000);
  const std::uint32_t n = std::max<std::uint32_t>(e.processador.logicos, 1);
  const auto& k = e.contadores;

  c.placas.resize(h.placas.size());
  // Strictly greater, so between cards with equal memory the earlier one stays the main card.
  for (std::size_t i = 1; i < h.placas.size(); ++i)
    if (h.placas[i].memoria_bytes > h.placas[c.placa_principal].memoria_bytes) c.placa_principal = i;

  // A game with a frame model asks what its frames cost; the other programs what the table says. A
  // load the machine's own state lists for a program is what it takes, frame model or not.
  const std::vector<CargaDoJogo> jogos = carga_dos_jogos(e);
  // The disk starts at 0.2 MB/s of background traffic even when no program adds any.
  double cpu_extra = 0, gpu = 0, vram = 0, disco = 0.2;
  for (const auto& p : e.processos) {
    const CargaSimulada* tabela = carga_do_processo(e, p.nome);
    // Tells a load listed in the state from one in the built-in table, because only the latter
    // gives way to the frame model below.
    const bool da_maquina = std::any_of(k.cargas.begin(), k.cargas.end(),
                                        [&](const CargaSimulada& c) { return mesmo_nome(c.processo, p.nome); });
    const auto jogo = std::find_if(jogos.begin(), jogos.end(), [&](const CargaDoJogo& j) { return j.pid == p.pid; });
    // Programs that neither source knows add nothing, and neither do suspended ones.
    if ((!tabela && jogo == jogos.end()) || suspenso(p)) continue;
    // A game known only to the frame model gets 4000 MB of video memory and 3 MB/s of disk; the
    // two zeros are replaced just below.
    CargaSimulada carga = tabela ? *tabela : CargaSimulada{p.nome, 0, 0, 4000, 3};
    if (jogo != jogos.end() && !da_maquina) {
      carga.cpu_pct = jogo->cpu_pct;
      carga.gpu_3d_pct = jogo->gpu_pct;
    }
    // EcoQoS (execution speed throttled) halves what a calmed program takes.
    const double fator = (p.ecoqos.controle & p.ecoqos.estado & 1u) ? 0.5 : 1.0;
    // The halving reaches processor and disk, while 3D load and video memory count in full. It
    // applies only if bit 0 is set in both controle and estado.
    cpu_extra += carga.cpu_pct * fator;
    gpu += carga.gpu_3d_pct;
    vram += carga.vram_mb;
    disco += carga.disco_mb_s * fator;
    // A program that draws shows up on two engines of the main card: 3D, with up to 2 % of noise
    // either way, and Copy at a twentieth of its load.
    if (carga.gpu_3d_pct > 0 && !h.placas.empty()) {
      c.motores.push_back(
          {p.pid, c.placa_principal, 0, "3D", carga.gpu_3d_pct * (1 + 0.02 * ruido_da_semente(s * 17 + p.pid))});
      c.motores.push_back({p.pid, c.placa_principal, 1, "Copy", carga.gpu_3d_pct * 0.05});
    }
  }

  // Processor: the base load of the machine plus what the programs take.
  c.cpu_pct = std::clamp(e.carga_base_pct + cpu_extra + 3.0 * ruido_da_semente(s * 131), 0.0, 100.0);
  c.cpu_por_nucleo.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    // The first half of the logical processors takes three times the share of the second. With 8
    // of them and programs taking 20 %, four get 30 and four get 10 on top of the base load, which
    // still averages 20.
    const double peso = (n > 1 && i < n / 2) ? 1.5 : (n > 1 ? 0.5 : 1.0);
    c.cpu_por_nucleo[i] =
        std::clamp(e.carga_base_pct + cpu_extra * peso + 3.0 * ruido_da_semente(s * 131 + i + 1), 0.0, 100.0);
  }
  const std::string plano = plano_ativo_simulado(e);
  // High enough to mean no ceiling; the power saver scheme and battery power lower it.
  double teto = 1000;
  if (plano == PLANO_ECONOMIA) teto = 70;
  c.limite_pct = k.limite_pct;
  c.flags_de_limite = k.flags_de_limite;
  // A sequence value replaces the configured flags, while the battery and heat bits further down
  // are added to whichever is in force.
  if (const auto v = valor_da_sequencia(k.flags_do_processador, utc_ns)) c.flags_de_limite = static_cast<std::uint32_t>(*v);
  // On battery the ceiling is at most 85 %, and a load above 40 % also raises bit 1, the power
  // limit.
  if (!e.energia.na_tomada) {
    teto = std::min(teto, 85.0);
    if (c.cpu_pct > 40) c.flags_de_limite |= 2u;
  }
  c.limite_pct = std::min(c.limite_pct, teto);
  // Performance climbs from 70 % at no load to its loaded figure at 25 % use. With a loaded figure
  // of 130, a use of 12.5 % gives 100. The noise is added after the ceiling, so a reading may pass
  // it by up to 1.5.
  const double subida = std::min(1.0, c.cpu_pct / 25.0);
  c.desempenho_pct = std::min(teto, 70 + (k.desempenho_em_carga_pct - 70) * subida) + 1.5 * ruido_da_semente(s * 29);
  c.frequencia_mhz = e.mhz_base;
  // Outside the heat model, half of the processors park in Balanced while the load is light.
  if (plano == PLANO_EQUILIBRADO && c.cpu_pct < 25) c.estacionados = n / 2;

  std::optional<ProcessadorSobCalor> sob_calor;
  // With a heat model, its flags are added and its parking count replaces the estimate above.
  // Performance is replaced too, but only while a game runs.
  if (k.calor) {
    std::optional<std::int64_t> jogo_desde;
    for (const auto& j : jogos)
      for (const auto& p : e.processos)
        if (p.pid == j.pid && !suspenso(p)) {
          const std::int64_t desde = p.inicio_utc_ns - e.inicializado_utc_ns;
          // With several games running, the earliest start is when the load on the package began.
          jogo_desde = jogo_desde ? std::min(*jogo_desde, desde) : desde;
        }
    // Never null here: ritmo_do_processador returns null only without calor, which the enclosing
    // test rules out.
    sob_calor = ritmo_do_processador(e, jogo_desde)->em(utc_ns - e.inicializado_utc_ns);
    c.flags_de_limite |= sob_calor->flags;
    // The limit is the clock granted over the clock requested: 0.90 of 0.96 reads 93.75 %. It is
    // left alone when neither heat nor power is holding the processor back.
    if (sob_calor->flags && sob_calor->pedido > 0)
      c.limite_pct = std::min(c.limite_pct, 100.0 * sob_calor->clock / sob_calor->pedido);
    if (jogo_desde)
      c.desempenho_pct = std::min(teto, k.desempenho_em_carga_pct * sob_calor->clock) + 1.5 * ruido_da_semente(s * 29);
    // The inner min keeps the unsigned subtraction from wrapping.
    c.estacionados = n - std::min(n, sob_calor->acordados);
  }
  for (std::size_t i = 0; i < k.zonas_termicas_k.size(); ++i) {
    double z = k.zonas_termicas_k[i];
    // A zone that follows the load also wanders a little from one tenth of a second to the next.
    const auto decimo = static_cast<std::uint64_t>(std::max<std::int64_t>(0, utc_ns) / 100'000'000);
    // Zones are in kelvin, so a package at 60 °C reads about 333.15. With sensor_preso set the
    // zone keeps its configured value, unless zonas_seguem_a_carga makes it follow the processor
    // load instead.
    if (sob_calor && !k.calor->sensor_preso)
      z = sob_calor->temperatura_c + 273.15 + 0.8 * ruido_da_semente(decimo * 53 + i);
    else if (k.zonas_seguem_a_carga)
      z += 0.3 * c.cpu_pct + 0.8 * ruido_da_semente(decimo * 53 + i);
    c.zonas_k.push_back(z);
  }

  // Graphics: the games draw on the card with the most memory; the others only hold the desktop.
  for (std::size_t i = 0; i < h.placas.size(); ++i) {
    auto& p = c.placas[i];
    const double capacidade = static_cast<double>(h.placas[i].memoria_bytes) / 1048576.0;
    if (i == c.placa_principal) {
      p.uso_3d_pct = std::clamp(gpu + 2.0 * ruido_da_semente(s * 71), 0.0, 100.0);
      // The desktop's own 350 MB plus what the programs hold.
      const double pedido = 350 + vram;
      // At most 97 % of the card is filled and the rest spills into shared memory. On an 8192 MB
      // card a request of 9350 MB leaves about 7946 MB dedicated, and 120 + 1404 MB shared.
      p.vram_usada_mb = capacidade > 0 ? std::min(pedido, capacidade * 0.97) : 0;
      p.vram_compartilhada_mb = 120 + std::max(0.0, pedido - p.vram_usada_mb);
    } else {
      p.vram_usada_mb = std::min(80.0, capacidade);
      p.vram_compartilhada_mb = 20;
    }
    const double limite_w = k.nvml_limite_mw / 1000.0;
    p.temperatura_c = 32 + 0.45 * p.uso_3d_pct + 0.8 * ruido_da_semente(s * 89 + i);
    // A configured sequence replaces the computed temperature, on every card.
    if (const auto v = valor_da_sequencia(e.contadores.temperatura_da_placa, utc_ns)) p.temperatura_c = *v;
    // From 15 W at rest up to the limit at full use: a limit of 320 W at 50 % use gives 167.5 W.
    p.potencia_w = 15 + (limite_w - 15) * p.uso_3d_pct / 100.0;
    // Below 3 % use the card idles at 210 MHz; at full use it reaches 2500.
    p.clock_mhz = p.uso_3d_pct < 3 ? 210 : 1800 + 7 * p.uso_3d_pct;
  }

  // Disk and memory.
  c.disco_bytes_s = disco * 1048576.0;
  // Traffic adds 0.8 points of busy time per MB/s, and the next line adds 0.03 ms of latency per
  // MB/s. Busy time has no upper bound here; formatar caps it when it is read as a percentage.
  c.disco_ocupado_pct = std::max(0.0, k.disco_ocupado_pct + disco * 0.8 + 0.5 * ruido_da_semente(s * 97));
  c.latencia_do_disco_ms = std::max(0.05, k.latencia_do_disco_ms + disco * 0.03);
  c.fila_do_disco = c.disco_ocupado_pct / 100.0 * 1.2;
  // The min keeps a state that claims more available than installed memory from showing it.
  c.disponivel_mb = static_cast<double>(std::min(e.memoria_disponivel_bytes, e.memoria_total_bytes)) / 1048576.0;
  c.commit_pct = k.commit_pct;
  // With less than 1 GB available the machine pages: 600 more reads per second.
  c.paginas_lidas_s = k.paginas_lidas_s + (c.disponivel_mb < 1024 ? 600 : 0);
  // A game's hitches tied to a resource raise its counter around each one.
  const SinaisDasTravadas sinais = sinais_das_travadas_ligadas(e, utc_ns);
  // These signals add to the figures so far. They go in before the incidents, which replace
  // latency and page reads outright.
  if (sinais.latencia_do_disco_ms) c.latencia_do_disco_ms += *sinais.latencia_do_disco_ms;
  if (sinais.paginas_lidas_s) c.paginas_lidas_s += *sinais.paginas_lidas_s;
  if (sinais.vram_compartilhada_mb && !c.placas.empty())
    c.placas[c.placa_principal].vram_compartilhada_mb += *sinais.vram_compartilhada_mb;

  // The incidents placed on the machine's clock for this instant.
  for (const auto& i : e.incidentes) {
    // Incidents apply in list order. For kinds that assign a value the last active one wins, while
    // shared memory and process load accumulate.
    if (!incidente_ativo(i, utc_ns)) continue;
    switch (i.tipo) {
      case TipoDeIncidente::LatenciaDoDisco: c.latencia_do_disco_ms = std::max(0.0, i.valor); break;
      case TipoDeIncidente::PaginasLidas: c.paginas_lidas_s = std::max(0.0, i.valor); break;
      case TipoDeIncidente::MemoriaCompartilhada:
        if (!c.placas.empty()) c.placas[c.placa_principal].vram_compartilhada_mb += std::max(0.0, i.valor);
        break;
      case TipoDeIncidente::CargaDoNucleo: {
        char* fim = nullptr;
        // The target has to be a number from start to end: "3" selects index 3, while "3x", an
        // empty text or an index past the last processor changes nothing.
        const unsigned long indice = std::strtoul(i.alvo.c_str(), &fim, 10);
        // Sets this one processor; the machine's total is left as computed.
        if (!i.alvo.empty() && fim && *fim == '\0' && indice < c.cpu_por_nucleo.size())
          c.cpu_por_nucleo[indice] = std::clamp(i.valor, 0.0, 100.0);
        break;
      }
      // Raises the total but not the figures per processor.
      case TipoDeIncidente::CargaDoProcesso: c.cpu_pct = std::clamp(c.cpu_pct + i.valor, 0.0, 100.0); break;
      case TipoDeIncidente::Engasgo: break;  // the frame model's
    }
  }
  return c;
}

// Derives totals since boot by taking the current disk rate as constant over the whole uptime,
// split 70/30 between reads and writes.
void preencher_es_dos_volumes(const EstadoDaMaquina& e, std::int64_t utc_ns, std::vector<Volume>& volumes) {
  if (volumes.empty()) return;
  const HardwareSimulado h = hardware_padrao(e);
  const CargaDaMaquina c = carga_da_maquina(e, h, utc_ns);
  // An instant before the boot counts as zero uptime, so the totals cannot go negative.
  const double segundos = std::max<double>(0, static_cast<double>(utc_ns - e.inicializado_utc_ns) / 1e9);
  // The system volume takes most of the traffic; reads outweigh writes during play.
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    // With a system volume and two others the shares are 0.7, 0.15 and 0.15. The max avoids
    // dividing by zero when the sole volume is not the system one.
    const double parte = volumes[i].sistema ? 0.7 : 0.3 / static_cast<double>(std::max<std::size_t>(volumes.size() - 1, 1));
    const double bytes = c.disco_bytes_s * parte * segundos;
    volumes[i].bytes_lidos = static_cast<std::uint64_t>(bytes * 0.7);
    volumes[i].bytes_escritos = static_cast<std::uint64_t>(bytes * 0.3);
  }
}

// ---- Performance counters ----

namespace {

constexpr StatusPdh PDH_CSTATUS_NO_INSTANCE = 0x800007D1;
constexpr StatusPdh PDH_MEMORY_ALLOCATION_FAILURE = 0xC0000BBB;

enum class Objeto : std::uint8_t { Processador, ZonaTermica, MotorGpu, MemoriaGpu, Disco, Memoria };

// One counter the simulation knows. Its two flags drive behaviour elsewhere: taxa decides how many
// collections valor wants, percentual whether formatar caps the figure.
struct Definicao {
  Objeto objeto;
  std::string_view nome_do_objeto;
  std::string_view contador;
  bool taxa;        // needs two collections
  bool percentual;  // capped at 100 without PDH_FMT_NOCAP100
};

// Registered counters keep pointers to these rows. instancias compares contador with the same
// literals, so changing a spelling here means changing it there too, or the reading falls into
// that object's last branch.
constexpr Definicao DEFINICOES[] = {
    {Objeto::Processador, "Processor Information", "% Processor Performance", true, true},
    {Objeto::Processador, "Processor Information", "Processor Frequency", false, false},
    {Objeto::Processador, "Processor Information", "% Processor Time", true, true},
    {Objeto::Processador, "Processor Information", "% Processor Utility", true, true},
    {Objeto::Processador, "Processor Information", "% Performance Limit", false, true},
    {Objeto::Processador, "Processor Information", "Performance Limit Flags", false, false},
    {Objeto::Processador, "Processor Information", "Parking Status", false, false},
    {Objeto::ZonaTermica, "Thermal Zone Information", "Temperature", false, false},
    {Objeto::MotorGpu, "GPU Engine", "Utilization Percentage", true, true},
    {Objeto::MemoriaGpu, "GPU Adapter Memory", "Dedicated Usage", false, false},
    {Objeto::MemoriaGpu, "GPU Adapter Memory", "Shared Usage", false, false},
    {Objeto::Disco, "PhysicalDisk", "% Disk Time", true, true},
    {Objeto::Disco, "PhysicalDisk", "Avg. Disk sec/Transfer", true, false},
    {Objeto::Disco, "PhysicalDisk", "Current Disk Queue Length", false, false},
    {Objeto::Disco, "PhysicalDisk", "% Idle Time", true, true},
    {Objeto::Memoria, "Memory", "Available MBytes", false, false},
    {Objeto::Memoria, "Memory", "% Committed Bytes In Use", false, true},
    {Objeto::Memoria, "Memory", "Pages Input/sec", true, false},
};

// An absent instancia means the path had no parentheses, which differs from empty ones.
struct CaminhoLido {
  std::string objeto;
  std::optional<std::string> instancia;
  std::string contador;
};

// "\Object(instance)\Counter" or "\Object\Counter"; the instance may itself hold backslashes.
std::optional<CaminhoLido> ler_caminho(std::string_view p) {
  if (p.size() < 4 || p[0] != '\\') return std::nullopt;
  p.remove_prefix(1);
  CaminhoLido r;
  const auto par = p.find('(');
  const auto barra = p.find('\\');
  // Parentheses mark an instance only before the first backslash; later ones belong to the
  // counter's name.
  if (par != std::string_view::npos && (barra == std::string_view::npos || par < barra)) {
    // Searched from the end because an instance may hold backslashes: in \Thermal Zone
    // Information(\_TZ.TZ00)\Temperature the instance is \_TZ.TZ00.
    const auto fim = p.rfind(")\\");
    if (fim == std::string_view::npos || fim < par) return std::nullopt;
    r.objeto = std::string(p.substr(0, par));
    r.instancia = std::string(p.substr(par + 1, fim - par - 1));
    r.contador = std::string(p.substr(fim + 2));
  } else {
    if (barra == std::string_view::npos) return std::nullopt;
    r.objeto = std::string(p.substr(0, barra));
    r.contador = std::string(p.substr(barra + 1));
  }
  if (r.objeto.empty() || r.contador.empty()) return std::nullopt;
  return r;
}

struct Instancia {
  std::string nome;
  double valor = 0;
};

// What one collection saw. Once stored it is shared as const, so a reader may keep using it while
// newer collections replace it.
struct Foto {
  CargaDaMaquina carga;
  std::vector<std::string> discos;  // "0 C:", "1 D:"
  std::uint32_t id_alto = 0;
};

// For process 100 on card 0, engine 0, this gives
// pid_100_luid_0x00000000_0x0000C5F1_phys_0_eng_0_engtype_3D. The middle part matches the
// adapter's luid_baixo.
std::string nome_do_motor(const MotorSimulado& m) {
  return fmt::format("pid_{}_luid_0x00000000_0x{:08X}_phys_0_eng_{}_engtype_{}", m.pid, luid_baixo_da_placa(m.placa),
                     m.motor, m.tipo);
}

// Every instance of a counter in one snapshot, with its value in the counter's own unit.
std::vector<Instancia> instancias(const Definicao& d, const Foto& f) {
  const auto& c = f.carga;
  std::vector<Instancia> r;
  switch (d.objeto) {
    case Objeto::Processador: {
      const auto n = c.cpu_por_nucleo.size();
      // Without an index this answers for the totals. Use, utility and parking differ by
      // processor; the other counters give one machine-wide figure to every instance.
      auto valor = [&](std::optional<std::size_t> nucleo) -> double {
        const double uso = nucleo ? c.cpu_por_nucleo[*nucleo] : c.cpu_pct;
        if (d.contador == "% Processor Performance") return c.desempenho_pct;
        if (d.contador == "Processor Frequency") return c.frequencia_mhz;
        if (d.contador == "% Processor Time") return uso;
        if (d.contador == "% Processor Utility") return uso * c.desempenho_pct / 100.0;
        if (d.contador == "% Performance Limit") return c.limite_pct;
        if (d.contador == "Performance Limit Flags") return static_cast<double>(c.flags_de_limite);
        // Parking Status: the last logical processors are the parked ones; totals read 0.
        if (!nucleo) return 0;
        // With 8 processors and 4 parked, indices 4 to 7 read 1. The subtraction cannot wrap
        // because estacionados never exceeds n.
        return *nucleo >= n - c.estacionados ? 1.0 : 0.0;
      };
      // Both the machine's total and the total of group 0 are listed, with the same value.
      r.push_back({"_Total", valor(std::nullopt)});
      r.push_back({"0,_Total", valor(std::nullopt)});
      for (std::size_t i = 0; i < n; ++i) r.push_back({fmt::format("0,{}", i), valor(i)});
      break;
    }
    case Objeto::ZonaTermica:
      for (std::size_t i = 0; i < c.zonas_k.size(); ++i) r.push_back({fmt::format("\\_TZ.TZ{:02}", i), c.zonas_k[i]});
      break;
    case Objeto::MotorGpu:
      for (const auto& m : c.motores) r.push_back({nome_do_motor(m), m.pct});
      break;
    case Objeto::MemoriaGpu:
      for (std::size_t i = 0; i < c.placas.size(); ++i) {
        const double mb = d.contador == "Dedicated Usage" ? c.placas[i].vram_usada_mb : c.placas[i].vram_compartilhada_mb;
        // The load is kept in MB and this counter is in bytes, hence the 1048576.
        r.push_back({fmt::format("luid_0x00000000_0x{:08X}_phys_0", luid_baixo_da_placa(i)), mb * 1048576.0});
      }
      break;
    case Objeto::Disco: {
      // The load describes the disks as one, so the total and each disk carry the same figure.
      // Latency goes out in seconds: 5 ms reads 0.005.
      double v = 0;
      if (d.contador == "% Disk Time") v = c.disco_ocupado_pct;
      else if (d.contador == "Avg. Disk sec/Transfer") v = c.latencia_do_disco_ms / 1000.0;
      else if (d.contador == "Current Disk Queue Length") v = c.fila_do_disco;
      else v = 100.0 - c.disco_ocupado_pct;
      r.push_back({"_Total", v});
      for (const auto& n : f.discos) r.push_back({n, v});
      break;
    }
    case Objeto::Memoria: {
      double v = c.disponivel_mb;
      if (d.contador == "% Committed Bytes In Use") v = c.commit_pct;
      else if (d.contador == "Pages Input/sec") v = c.paginas_lidas_s;
      // Memory has one unnamed instance, which casa_instancia matches when the path gave none.
      r.push_back({"", v});
      break;
    }
  }
  return r;
}

// A path without an instance matches only the unnamed one; otherwise the instance is a pattern,
// wildcards included.
bool casa_instancia(const std::optional<std::string>& padrao, std::string_view nome) {
  if (!padrao) return nome.empty();
  return casa_glob(*padrao, nome);
}

// Lets valor refuse paths that could match several instances, which valores can list.
bool tem_curinga(const std::optional<std::string>& padrao) {
  return padrao && padrao->find_first_of("*?") != std::string::npos;
}

// Keeps queries and counters in maps under one mutex. Calls into the machine are made with the
// mutex released, so methods that need both check the handle, let go, ask the machine and lock
// again.
class ContadoresSimulados : public Contadores {
 public:
  explicit ContadoresSimulados(std::shared_ptr<Maquina> m) : m_(std::move(m)) {}

  StatusPdh abrir_consulta(ConsultaPdh& consulta) override {
    // Cleared first, so a failed call leaves a zero handle.
    consulta = 0;
    if (auto f = efeito_em_codigo(*m_, "contadores.abrir", "*")) return *f;
    if (!m_->consultar([](const EstadoDaMaquina& e) { return e.contadores.pdh; })) return PDH_MEMORY_ALLOCATION_FAILURE;
    std::lock_guard g(trava_);
    // Queries and counters draw from the same sequence, so a query handle never equals a counter
    // handle. The line after creates the empty query through operator[].
    consulta = ++proximo_;
    consultas_[consulta];
    return PDH_OK;
  }

  // Checks run from the handle to the path, the names, the instance and finally what this machine
  // publishes. The first to fail decides the status, and nothing is registered before all pass.
  StatusPdh adicionar_contador(ConsultaPdh consulta, std::string_view caminho, ContadorPdh& contador) override {
    contador = 0;
    {
      std::lock_guard g(trava_);
      if (!consultas_.count(consulta)) return PDH_INVALID_HANDLE;
    }
    if (auto f = efeito_em_codigo(*m_, "contadores.adicionar", caminho)) return *f;
    auto lido = ler_caminho(caminho);
    if (!lido) return PDH_CSTATUS_BAD_COUNTERNAME;
    const Definicao* def = nullptr;
    // Kept apart from def so that an unknown object and an unknown counter of a known object give
    // different statuses.
    bool objeto_existe = false;
    for (const auto& d : DEFINICOES) {
      if (!mesmo_nome(d.nome_do_objeto, lido->objeto)) continue;
      objeto_existe = true;
      if (mesmo_nome(d.contador, lido->contador)) def = &d;
    }
    if (!objeto_existe) return PDH_CSTATUS_NO_OBJECT;
    if (!def) return PDH_CSTATUS_NO_COUNTER;
    const bool tem_instancias = def->objeto != Objeto::Memoria;
    // Memory must come without an instance and the other objects with one; either mismatch is a
    // malformed path.
    if (tem_instancias != lido->instancia.has_value()) return PDH_CSTATUS_BAD_COUNTERNAME;
    // A counter hidden by a pattern in ausentes is reported as a missing object, as are thermal
    // zones on a machine that has none.
    const bool publicado = m_->consultar([&](const EstadoDaMaquina& e) {
      for (const auto& a : e.contadores.ausentes)
        if (casa_glob(a, caminho)) return false;
      if (def->objeto == Objeto::ZonaTermica && e.contadores.zonas_termicas_k.empty()) return false;
      return true;
    });
    if (!publicado) return PDH_CSTATUS_NO_OBJECT;
    if ((def->objeto == Objeto::MotorGpu || def->objeto == Objeto::MemoriaGpu) && ler_hardware(*m_).placas.empty())
      return PDH_CSTATUS_NO_OBJECT;
    std::lock_guard g(trava_);
    contador = ++proximo_;
    // The full path is stored as well, because later reads look up effects by it.
    contadores_[contador] = {consulta, def, lido->instancia, std::string(caminho)};
    consultas_[consulta].contadores.push_back(contador);
    return PDH_OK;
  }

  StatusPdh coletar(ConsultaPdh consulta) override {
    {
      std::lock_guard g(trava_);
      if (!consultas_.count(consulta)) return PDH_INVALID_HANDLE;
    }
    if (auto f = efeito_em_codigo(*m_, "contadores.coletar", "*")) return *f;
    // Taken once, so every figure in the snapshot belongs to the same instant.
    const auto agora = m_->agora_utc_ns();
    const HardwareSimulado h = ler_hardware(*m_);
    auto foto = std::make_shared<Foto>();
    m_->ler([&](const EstadoDaMaquina& e) {
      foto->carga = carga_da_maquina(e, h, agora);
      for (std::size_t i = 0; i < e.volumes.size(); ++i)
        foto->discos.push_back(fmt::format("{} {}", i, e.volumes[i].raiz.substr(0, 2)));
    });
    std::lock_guard g(trava_);
    // Looked up again because the query may have been closed while the snapshot was being built
    // without the lock.
    auto it = consultas_.find(consulta);
    if (it == consultas_.end()) return PDH_INVALID_HANDLE;
    // The current snapshot has to move to anterior before the new one takes its place; valores
    // compares the two.
    it->second.anterior = std::move(it->second.atual);
    it->second.atual = std::move(foto);
    ++it->second.coletas;
    return PDH_OK;
  }

  // Reads a single instance from the latest snapshot, for paths without wildcards.
  StatusPdh valor(ContadorPdh contador, std::uint32_t formato, ValorPdh& saida) override {
    saida = {};
    Leitura l;
    if (auto s = ler(contador, "contadores.valor", l); s != PDH_OK) return s;
    if (tem_curinga(l.c.instancia)) return PDH_INVALID_ARGUMENT;
    // A rate needs two collections before it counts as valid, although the value returned comes
    // from the latest one alone.
    if (l.coletas == 0 || (l.c.def->taxa && l.coletas < 2)) return PDH_INVALID_DATA;
    for (const auto& i : instancias(*l.c.def, *l.atual)) {
      if (!casa_instancia(l.c.instancia, i.nome)) continue;
      saida.status = PDH_CSTATUS_VALID_DATA;
      saida.valor = formatar(*l.c.def, formato, i.valor);
      return PDH_OK;
    }
    // The item's status names the missing instance while the call itself reports invalid data.
    saida.status = PDH_CSTATUS_NO_INSTANCE;
    return PDH_INVALID_DATA;
  }

  // Lists every instance that matches the path. Unlike valor it succeeds after a single collection
  // even for rates, whose items then come back marked invalid.
  StatusPdh valores(ContadorPdh contador, std::uint32_t formato, std::vector<ItemDoContador>& itens) override {
    Leitura l;
    if (auto s = ler(contador, "contadores.valores", l); s != PDH_OK) {
      itens.clear();
      return s;
    }
    if (l.coletas == 0) {
      itens.clear();
      return PDH_INVALID_DATA;
    }
    const auto agora = instancias(*l.c.def, *l.atual);
    std::vector<Instancia> antes;
    // After the first collection there is no earlier snapshot, so antes stays empty and every
    // instance of a rate counts as new.
    if (l.c.def->taxa && l.anterior) antes = instancias(*l.c.def, *l.anterior);
    // Counting first sizes the output exactly. resize keeps items the caller already had, so the
    // loop below must write every field of each one.
    std::size_t n = 0;
    for (const auto& i : agora)
      if (casa_instancia(l.c.instancia, i.nome)) ++n;
    itens.resize(n);
    std::size_t k = 0;
    for (const auto& i : agora) {
      if (!casa_instancia(l.c.instancia, i.nome)) continue;
      auto& item = itens[k++];
      item.nome = base::para_utf16(i.nome);
      item.sem_nome = false;
      // A rate needs the instance in the previous collection too: a new instance has no value yet.
      const bool nova = l.c.def->taxa && std::none_of(antes.begin(), antes.end(), [&](const Instancia& a) {
                          return a.nome == i.nome;
                        });
      // A new instance spoils only its own item; the others still carry their values.
      if (nova) {
        item.status = PDH_CSTATUS_INVALID_DATA;
        item.valor = 0;
      } else {
        item.status = PDH_CSTATUS_VALID_DATA;
        item.valor = formatar(*l.c.def, formato, i.valor);
      }
    }
    return PDH_OK;
  }

  StatusPdh fechar_consulta(ConsultaPdh consulta) override {
    std::lock_guard g(trava_);
    auto it = consultas_.find(consulta);
    if (it == consultas_.end()) return PDH_INVALID_HANDLE;
    // Counters go together with their query. ler depends on this, since it looks up a counter's
    // query without checking that it exists.
    for (auto c : it->second.contadores) contadores_.erase(c);
    consultas_.erase(it);
    return PDH_OK;
  }

  std::int32_t adaptadores_dxgi(std::vector<AdaptadorDxgi>& saida) override {
    saida.clear();
    if (auto f = efeito_em_codigo(*m_, "dxgi.fabrica", "*")) return static_cast<std::int32_t>(*f);
    const HardwareSimulado h = ler_hardware(*m_);
    // Names are padded with zeros, or cut, to exactly 128 UTF-16 units, the fixed size of a DXGI
    // description.
    auto descricao = [](std::string_view nome) {
      std::u16string d = base::para_utf16(nome);
      d.resize(128, u'\0');
      return d;
    };
    std::vector<std::string> versoes;
    std::string versao_do_windows;
    // Versions are gathered in the order of h.placas, so versoes[i] belongs to card i in the loop
    // below.
    m_->ler([&](const EstadoDaMaquina& e) {
      for (const auto& p : h.placas) versoes.push_back(versao_do_driver_instalado(e.registro, p));
      versao_do_windows = fmt::format("10.0.{}.{}", e.windows.build, e.windows.revisao);
    });
    // The user-mode driver's version is the installed DriverVersion; one that is not four numbers
    // leaves the adapter without a driver to ask.
    auto versao = [&](AdaptadorDxgi& a, const std::string& nome, const std::string& texto) {
      // An effect for this adapter's name sets its version error alone; the adapter is still
      // listed.
      if (auto f = efeito_em_codigo(*m_, "dxgi.versao", nome)) {
        a.hr_da_versao = static_cast<std::int32_t>(*f);
        return;
      }
      // A version that does not parse becomes an error code on the adapter, not a failure of the
      // whole listing.
      if (auto v = versao_de_quatro_partes(texto)) a.versao_do_driver = *v;
      else a.hr_da_versao = DXGI_ERROR_UNSUPPORTED;
    };
    for (std::size_t i = 0; i < h.placas.size(); ++i) {
      AdaptadorDxgi a;
      a.descricao = descricao(h.placas[i].nome);
      a.id_do_fabricante = id_hex(h.placas[i].id_pnp, "VEN_");
      a.id_do_dispositivo = id_hex(h.placas[i].id_pnp, "DEV_");
      a.memoria_de_video = h.placas[i].memoria_bytes;
      a.memoria_compartilhada = 16ull << 30;
      // The index passed here has to be the card's place in h.placas, as in the counters, or their
      // names would point to another adapter.
      a.luid_baixo = luid_baixo_da_placa(i);
      versao(a, h.placas[i].nome, versoes[i]);
      saida.push_back(std::move(a));
    }
    // Windows always lists its software renderer last.
    AdaptadorDxgi basico;
    basico.descricao = descricao("Microsoft Basic Render Driver");
    basico.id_do_fabricante = 0x1414;
    basico.id_do_dispositivo = 0x8C;
    basico.memoria_compartilhada = 16ull << 30;
    basico.luid_baixo = 0x0000D2A4;
    basico.flags = DXGI_ADAPTER_FLAG_SOFTWARE;
    // The software renderer comes with the system, so its driver version is built from the Windows
    // build and revision.
    versao(basico, "Microsoft Basic Render Driver", versao_do_windows);
    saida.push_back(std::move(basico));
    return 0;
  }

 private:
  // def points into the static table of definitions, so a copied Contador stays usable.
  struct Contador {
    ConsultaPdh consulta = 0;
    const Definicao* def = nullptr;
    std::optional<std::string> instancia;
    std::string caminho;
  };
  // Both snapshots are null until the first collection, and anterior until the second.
  struct Consulta {
    std::vector<ContadorPdh> contadores;
    std::shared_ptr<const Foto> atual, anterior;
    std::uint64_t coletas = 0;
  };
  // A private copy of what one read needs. Holding the snapshots here lets the values be worked
  // out without the lock, even if the query is closed meanwhile.
  struct Leitura {
    Contador c;
    std::shared_ptr<const Foto> atual, anterior;
    std::uint64_t coletas = 0;
  };

  // Shared first step of valor and valores: copies the counter and its query's snapshots under the
  // lock, then releases it before asking about effects. An unknown handle is reported before any
  // effect applies.
  StatusPdh ler(ContadorPdh contador, std::string_view operacao, Leitura& l) {
    {
      std::lock_guard g(trava_);
      auto it = contadores_.find(contador);
      if (it == contadores_.end()) return PDH_INVALID_HANDLE;
      l.c = it->second;
      const auto& q = consultas_.at(l.c.consulta);
      l.atual = q.atual;
      l.anterior = q.anterior;
      l.coletas = q.coletas;
    }
    if (auto f = efeito_em_codigo(*m_, operacao, l.c.caminho)) return *f;
    return PDH_OK;
  }

  static double formatar(const Definicao& d, std::uint32_t formato, double v) {
    // Without the no-cap flag, a processor running at 130 % performance reads 100. Counters that
    // are not percentages pass unchanged.
    if (d.percentual && !(formato & PDH_FMT_NOCAP100)) v = std::min(v, 100.0);
    return v;
  }

  std::shared_ptr<Maquina> m_;
  // Guards the handle sequence and both maps.
  std::mutex trava_;
  std::uint64_t proximo_ = 0x1000;
  std::map<ConsultaPdh, Consulta> consultas_;
  std::map<ContadorPdh, Contador> contadores_;
};

}  // namespace

std::shared_ptr<Contadores> criar_contadores_simulados(std::shared_ptr<Maquina> maquina) {
  return std::make_shared<ContadoresSimulados>(std::move(maquina));
}

// ---- maquina.json ----

namespace {

// An absent or null field leaves the destination as it was, and a wrong type throws with the
// field's path. bool is tested first because C++ counts it among the integral types. A floating
// destination accepts whole numbers, but an integer one refuses 2.0.
template <class T>
void campo(const Json& j, const char* nome, T& destino) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return;
  const bool certo = [&] {
    if constexpr (std::is_same_v<T, bool>) return it->is_boolean();
    else if constexpr (std::is_integral_v<T>) return it->is_number_integer();
    else if constexpr (std::is_floating_point_v<T>) return it->is_number();
    else return it->is_string();
  }();
  if (!certo) throw std::runtime_error(fmt::format("campo $.contadores.{} tem o tipo errado", nome));
  destino = it->get<T>();
}

// An empty sequence is written as null, which sequencia_de_json skips when reading.
Json sequencia_para_json(const EstadoDosContadores::Sequencia& s) {
  if (s.valores.empty()) return nullptr;
  return Json{{"inicio_utc_ns", s.inicio_utc_ns}, {"valores", s.valores}};
}

void sequencia_de_json(const Json& j, const char* nome, EstadoDosContadores::Sequencia& destino) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return;
  if (!it->is_object()) throw std::runtime_error(fmt::format("campo $.contadores.{} tem o tipo errado", nome));
  // Built aside and moved in at the end, so an error halfway leaves the destination untouched.
  EstadoDosContadores::Sequencia s;
  campo(*it, "inicio_utc_ns", s.inicio_utc_ns);
  auto v = it->find("valores");
  // Once the object is present its valores array is mandatory, though it may be empty;
  // inicio_utc_ns may be left out.
  if (v == it->end() || !v->is_array()) throw std::runtime_error(fmt::format("campo $.contadores.{}.valores falta", nome));
  for (const auto& x : *v) {
    if (!x.is_number()) throw std::runtime_error(fmt::format("campo $.contadores.{}.valores tem o tipo errado", nome));
    s.valores.push_back(x.get<double>());
  }
  destino = std::move(s);
}

}  // namespace

namespace {

// The list serves both writing and reading, so a field added here goes in both directions at once.
const auto CAMPOS_DA_CARGA = std::tuple{
    Campo{"processo", &CargaSimulada::processo},
    Campo{"cpu_pct", &CargaSimulada::cpu_pct},
    Campo{"gpu_3d_pct", &CargaSimulada::gpu_3d_pct},
    Campo{"vram_mb", &CargaSimulada::vram_mb},
    Campo{"disco_mb_s", &CargaSimulada::disco_mb_s},
};
// Also used both ways. On reading, a field left out keeps the value the structure already had.
const auto CAMPOS_DO_CALOR = std::tuple{
    Campo{"potencia_limite_w", &CalorDoProcessador::potencia_limite_w},
    Campo{"potencia_do_jogo_w", &CalorDoProcessador::potencia_do_jogo_w},
    Campo{"potencia_ociosa_w", &CalorDoProcessador::potencia_ociosa_w},
    Campo{"potencia_por_acordado_w", &CalorDoProcessador::potencia_por_acordado_w},
    Campo{"ambiente_c", &CalorDoProcessador::ambiente_c},
    Campo{"graus_por_watt", &CalorDoProcessador::graus_por_watt},
    Campo{"constante_s", &CalorDoProcessador::constante_s},
    Campo{"limite_c", &CalorDoProcessador::limite_c},
    Campo{"sensor_preso", &CalorDoProcessador::sensor_preso},
};

template <class R, class Campos>
void campos(const Json& j, R& registro, const Campos& lista) {
  para_cada_campo(registro, lista, [&j](const char* nome, auto& v) { campo(j, nome, v); });
}

}  // namespace

// Writes every field, whether or not it differs from its default. Only calor is left out when the
// machine has none.
nlohmann::ordered_json contadores_para_json(const EstadoDosContadores& c) {
  Json cargas = lista_para_json<Json>(c.cargas, CAMPOS_DA_CARGA);
  Json j{{"pdh", c.pdh},
              {"ausentes", c.ausentes},
              {"zonas_termicas_k", c.zonas_termicas_k},
              {"zonas_seguem_a_carga", c.zonas_seguem_a_carga},
              {"desempenho_em_carga_pct", c.desempenho_em_carga_pct},
              {"flags_de_limite", c.flags_de_limite},
              {"limite_pct", c.limite_pct},
              {"frequencia_maxima_pct", c.frequencia_maxima_pct},
              {"eventos_termicos", c.eventos_termicos},
              {"disco_ocupado_pct", c.disco_ocupado_pct},
              {"latencia_do_disco_ms", c.latencia_do_disco_ms},
              {"paginas_lidas_s", c.paginas_lidas_s},
              {"commit_pct", c.commit_pct},
              {"cargas", std::move(cargas)},
              {"nvml", c.nvml ? Json(*c.nvml) : Json(nullptr)},
              {"nvml_motivos_antigos", c.nvml_motivos_antigos},
              {"nvml_motivos_novos", c.nvml_motivos_novos},
              {"nvml_motivos", c.nvml_motivos},
              {"nvml_limite_mw", c.nvml_limite_mw},
              {"temperatura_da_placa", sequencia_para_json(c.temperatura_da_placa)},
              {"motivos_da_placa", sequencia_para_json(c.motivos_da_placa)},
              {"flags_do_processador", sequencia_para_json(c.flags_do_processador)}};
  if (c.calor) j["calor"] = campos_para_json<Json>(*c.calor, CAMPOS_DO_CALOR);
  return j;
}

// Works as an update: what the JSON does not mention stays as it is in c.
void contadores_de_json(const nlohmann::ordered_json& j, EstadoDosContadores& c) {
  campo(j, "pdh", c.pdh);
  // Lists are replaced whole, never merged with the ones already there.
  if (auto it = j.find("ausentes"); it != j.end() && !it->is_null()) c.ausentes = it->get<std::vector<std::string>>();
  if (auto it = j.find("zonas_termicas_k"); it != j.end() && !it->is_null())
    c.zonas_termicas_k = it->get<std::vector<double>>();
  campo(j, "zonas_seguem_a_carga", c.zonas_seguem_a_carga);
  campo(j, "desempenho_em_carga_pct", c.desempenho_em_carga_pct);
  campo(j, "flags_de_limite", c.flags_de_limite);
  campo(j, "limite_pct", c.limite_pct);
  campo(j, "frequencia_maxima_pct", c.frequencia_maxima_pct);
  if (auto it = j.find("eventos_termicos"); it != j.end() && !it->is_null())
    c.eventos_termicos = it->get<std::vector<std::string>>();
  campo(j, "disco_ocupado_pct", c.disco_ocupado_pct);
  campo(j, "latencia_do_disco_ms", c.latencia_do_disco_ms);
  campo(j, "paginas_lidas_s", c.paginas_lidas_s);
  campo(j, "commit_pct", c.commit_pct);
  // An empty array clears the loads, while an absent or null field keeps them. Each entry starts
  // from the defaults of CargaSimulada, not from an earlier load for the same program.
  if (auto it = j.find("cargas"); it != j.end() && it->is_array()) {
    c.cargas.clear();
    for (const auto& x : *it) {
      CargaSimulada s;
      campos(x, s, CAMPOS_DA_CARGA);
      c.cargas.push_back(std::move(s));
    }
  }
  // Handled apart from campo because null has a meaning here: it clears the value, whereas an
  // absent field keeps it.
  if (auto it = j.find("nvml"); it != j.end()) {
    if (it->is_null()) c.nvml.reset();
    else if (it->is_string()) c.nvml = it->get<std::string>();
    else throw std::runtime_error("campo $.contadores.nvml tem o tipo errado");
  }
  campo(j, "nvml_motivos_antigos", c.nvml_motivos_antigos);
  campo(j, "nvml_motivos_novos", c.nvml_motivos_novos);
  campo(j, "nvml_motivos", c.nvml_motivos);
  campo(j, "nvml_limite_mw", c.nvml_limite_mw);
  sequencia_de_json(j, "temperatura_da_placa", c.temperatura_da_placa);
  sequencia_de_json(j, "motivos_da_placa", c.motivos_da_placa);
  sequencia_de_json(j, "flags_do_processador", c.flags_do_processador);
  // Null removes the heat model; an absent field keeps the present one.
  if (auto it = j.find("calor"); it != j.end()) {
    if (it->is_null()) {
      c.calor.reset();
    } else {
      if (!it->is_object()) throw std::runtime_error("campo $.contadores.calor: esperado um objeto");
      // Starts from the present model, so an object naming one field changes just that one.
      // Changes are made on a copy that replaces the original only after the check below.
      CalorDoProcessador k = c.calor.value_or(CalorDoProcessador{});
      campos(*it, k, CAMPOS_DO_CALOR);
      // Written as negations so that NaN is refused as well. The time constant must be positive
      // because em() divides by it; zero degrees per watt passes, and em() has a branch for it.
      if (!(k.constante_s > 0) || !(k.potencia_limite_w > 0) || !(k.graus_por_watt >= 0))
        throw std::runtime_error("campo $.contadores.calor: constante, limite e graus por watt maiores que zero");
      c.calor = k;
    }
  }
}

}  // namespace quelmo::so::simulado
