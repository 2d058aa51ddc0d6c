/*
 * Measures, over a bounded window, how long the drivers' DPC and ISR routines hold the processor,
 * and turns the events into a report with a verdict. A request passes the elevation check and the
 * one-at-a-time flag; then a trace session is started and a detached thread reads its events until
 * the session is stopped. The order matters: the reader's result is collected after the stop, and
 * routine addresses become driver names after that. The flags are atomics kept with the platform
 * object. Outcomes travel as one result type, which is finally written as JSON.
 */
#include "travadas/captura_de_dpc.hpp"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <chrono>
#include <future>
#include <limits>
#include <map>
#include <thread>

#include "base/numeros.hpp"
#include "base/registro.hpp"
#include "base/textos.hpp"
#include "comandos/tarefas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::travadas {

namespace {
// Atomics, because a capture polls the cancel flag while another thread may set it.
struct MarcasDaExecucao {
  std::atomic<bool> capturando_dpc{false};
  std::atomic<bool> cancelar_dpc{false};
  std::atomic<bool> medindo_o_mouse{false};
};
}  // namespace

// Finds the flag in the storage of the current platform object, with the lambda supplying a fresh
// set, all false. The flags therefore belong to that platform and not to a global of this code.
std::atomic<bool>& MarcaDaExecucao::celula() const {
  auto& m = so::plataforma().pertences.obter<MarcasDaExecucao>([] { return std::make_shared<MarcasDaExecucao>(); });
  switch (qual_) {
    case Qual::CapturandoDpc: return m.capturando_dpc;
    case Qual::CancelarDpc: return m.cancelar_dpc;
    // Leaves the switch for the final return, so the function returns a cell on every path.
    case Qual::MedindoOMouse: break;
  }
  return m.medindo_o_mouse;
}

namespace {

using namespace std::chrono_literals;
using Estado = ResultadoDaCapturaDpc::Estado;

// Start of the upper half of the x64 address space. A routine below it cannot belong to a kernel
// driver, so it is not matched against the driver list.
constexpr std::uint64_t INICIO_DO_ESPACO_DO_KERNEL = 0xFFFF800000000000ull;
// A fixed identity for the program's own session, parsed at compile time.
constexpr so::Guid GUID_DA_SESSAO_PROPRIA = *so::guid_de("4f1c2a7e-3b6d-4e8a-9c51-0d7e2b6a9f13");
constexpr std::size_t MAXIMO_DE_DRIVERS_LISTADOS = 1024;

constexpr std::string_view TEXTO_SEM_ADMINISTRADOR =
    "O Caçador de DPC precisa do QUELMO aberto como administrador: o Windows só abre o rastreamento do kernel com "
    "essa permissão. Nada foi medido.";
constexpr std::string_view TEXTO_SESSOES_ESGOTADAS =
    "O Windows já tem o máximo de sessões de rastreamento do sistema abertas (LatencyMon, WPR, Process Monitor). "
    "Feche-as e tente de novo.";
constexpr std::string_view TEXTO_KERNEL_OCUPADO =
    "Outra ferramenta está usando o rastreamento do kernel agora (LatencyMon, WPR ou xperf, por exemplo). Feche e "
    "tente de novo; se nada estiver aberto, reiniciar o PC libera.";

ResultadoDaCapturaDpc com_texto(Estado e, std::string_view texto) {
  ResultadoDaCapturaDpc r;
  r.estado = e;
  r.texto = std::string(texto);
  return r;
}

// etapa says which step failed. codigo is Windows' code, or 0 when the failure was the reader's
// silence or its missing result.
ResultadoDaCapturaDpc falhou(std::string etapa, std::uint32_t codigo, std::string texto) {
  ResultadoDaCapturaDpc r;
  r.estado = Estado::Falhou;
  r.etapa = std::move(etapa);
  r.codigo = codigo;
  r.texto = std::move(texto);
  return r;
}

// Saturates instead of wrapping: 4294967296 becomes 4294967295, where a plain cast would give 0.
std::uint32_t cortar(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// At least 1, because the count sizes the buffers and later divides the total load.
std::uint32_t nucleos_do_sistema() { return std::max<std::uint32_t>(1, so::sistema().processador().logicos); }

so::PropriedadesDaSessao propriedades_da_sessao(bool do_kernel) {
  so::PropriedadesDaSessao p;
  p.guid = do_kernel ? so::GUID_DO_LOGGER_DO_KERNEL : GUID_DA_SESSAO_PROPRIA;
  p.relogio = so::RELOGIO_QPC;
  p.tamanho_do_buffer_kb = 128;
  // Two buffers per logical processor, with a floor of 16: 4 processors give 16 to 80 buffers, 12
  // give 24 to 88. At 128 KB each, 24 buffers take 3 MB.
  p.buffers_minimos = std::max<std::uint32_t>(16, 2 * nucleos_do_sistema());
  p.buffers_maximos = p.buffers_minimos + 64;
  // Set for the program's own session only; the kernel logger is chosen by its GUID instead.
  p.sessao_do_sistema = !do_kernel;
  p.descarga_s = 1;
  // Image-load events are asked for along with DPCs and interrupts because they carry the modules'
  // address ranges. Without them a routine can be named only approximately, from the driver list.
  p.flags_do_sistema = so::RASTREAR_DPC | so::RASTREAR_INTERRUPCAO | so::RASTREAR_CARGA_DE_IMAGEM;
  return p;
}

so::CodigoDoSo iniciar_sessao_dpc(std::string_view nome, bool do_kernel) {
  auto r = so::rastreamento().iniciar_sessao(nome, propriedades_da_sessao(do_kernel));
  return r ? so::ERRO_OK : r.error();
}

// A stop that fails, as when no session has that name, comes back as zero losses. That lets
// capturar_dpc call it before the start without knowing whether an old session exists.
so::PerdasDaSessao parar_sessao_dpc(std::string_view nome) {
  auto r = so::rastreamento().parar_sessao_com_perdas(nome);
  return r ? *r : so::PerdasDaSessao{};
}

std::string_view nome_do_relogio(acesso::Relogio r) {
  switch (r) {
    case acesso::Relogio::Qpc:
      return "Qpc";
    case acesso::Relogio::HoraDoSistema:
      return "Sistema";
    case acesso::Relogio::CicloDaCpu:
      return "Ciclos";
    case acesso::Relogio::Desconhecido:
      break;
  }
  return "Desconhecido";
}

// Adds one routine's statistics to its driver's total. Several routines may share a name, so the
// entry is created by the first and grows with the rest.
void somar_no_driver(std::map<std::string, SomaDoDriver>& somas, const std::string& nome, AtribuicaoDpc atribuicao,
                     const acesso::EstatisticaDeRotina& e) {
  auto [it, nova] = somas.try_emplace(nome);
  SomaDoDriver& s = it->second;
  // One exact match is enough to mark the whole driver exact: an approximate routine followed by
  // an exact one gives Exata, and a later approximate one does not lower it.
  if (nova)
    s.atribuicao = atribuicao;
  else if (atribuicao == AtribuicaoDpc::Exata)
    s.atribuicao = AtribuicaoDpc::Exata;
  s.somar(e);
  s.abaixo_da_resolucao += e.duracao_zero;
  (e.e_isr ? s.contagem_isr : s.contagem_dpc) += e.contagem;
  for (std::size_t k = 0; k < BALDES_DA_SOMA; ++k)
    s.histograma[k] = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{s.histograma[k]} + e.histograma[k], std::numeric_limits<std::uint32_t>::max()));
}

// The reader runs on a detached thread that owns both promises: after a reader that never answers is
// let go, nothing it touches belongs to the capture any more.
struct Leitor {
  // Answers first: the monotonic instant at which reading began, or the error that prevented it.
  std::future<so::ResultadoDoSo<so::Duracao>> aberta;
  // Answers last, when the reader ends; an empty optional means it ended without a result.
  std::future<std::optional<acesso::ResultadoDaColetaDeDpc>> resultado;
};

Leitor iniciar_leitor(std::string sessao) {
  std::promise<so::ResultadoDoSo<so::Duracao>> aberta;
  std::promise<std::optional<acesso::ResultadoDaColetaDeDpc>> resultado;
  // The futures are taken before the promises move into the lambda; afterwards the local promises
  // are empty.
  Leitor l{aberta.get_future(), resultado.get_future()};
  auto trabalho = [sessao = std::move(sessao), aberta = std::move(aberta), resultado = std::move(resultado)]() mutable {
    try {
      resultado.set_value(acesso::consumir_sessao_de_dpc(sessao, std::move(aberta)));
    } catch (...) {
      // An exception must not leave the thread's function, as that would end the process. It
      // travels through the promise and is thrown again by get() in capturar_dpc.
      resultado.set_exception(std::current_exception());
    }
  };
  // Its promises cannot be copied; the run's thread holds them through one shared handle.
  app::lancar_thread([t = std::make_shared<decltype(trabalho)>(std::move(trabalho))] { (*t)(); });
  return l;
}

}  // namespace

// Both lists must be sorted by base address, which montar_relatorio_dpc does. Modules come first
// because they have a size and can prove that the address is inside; the driver list gives only
// bases.
AtribuicaoDaRotina atribuir_rotina(std::uint64_t a, const std::vector<acesso::Modulo>& modulos,
                                   const std::vector<so::DriverCarregado>& drivers) {
  // Finds the first module that starts after the address, so the one before it is the only
  // candidate. With base B and size 0x5000, B+0x4FFF is inside and B+0x5000 is not.
  auto m = std::upper_bound(modulos.begin(), modulos.end(), a,
                            [](std::uint64_t x, const acesso::Modulo& y) { return x < y.base; });
  if (m != modulos.begin()) {
    const auto& mod = *std::prev(m);
    if (a < base::somar_no_teto(mod.base, mod.tamanho)) return {mod.nome, AtribuicaoDpc::Exata};
  }
  if (a < INICIO_DO_ESPACO_DO_KERNEL) return {"", AtribuicaoDpc::SemModulo};
  auto d = std::upper_bound(drivers.begin(), drivers.end(), a,
                            [](std::uint64_t x, const so::DriverCarregado& y) { return x < y.base; });
  // No driver starts at or below the address, so there is none to name. Otherwise the nearest
  // lower base is taken, and marked approximate since nothing shows where that driver ends.
  if (d == drivers.begin()) return {"", AtribuicaoDpc::SemModulo};
  return {std::prev(d)->nome, AtribuicaoDpc::Aproximada};
}

// Works on copies, since both lists are sorted here. Routines are named and summed by driver, then
// peaks are named, warnings gathered, and the verdict given from the finished driver rows.
RelatorioDpc montar_relatorio_dpc(const acesso::ColetaDeDpc& coleta, const FimDaSessao& fim,
                                  std::vector<so::DriverCarregado> drivers) {
  // Totals are keyed by name, so the letter case Windows uses must not split one driver into two
  // rows.
  for (auto& d : drivers) d.nome = base::minusculas(d.nome);
  std::stable_sort(drivers.begin(), drivers.end(), [](const auto& a, const auto& b) { return a.base < b.base; });
  auto modulos = coleta.modulos;
  std::stable_sort(modulos.begin(), modulos.end(), [](const auto& a, const auto& b) { return a.base < b.base; });

  std::map<std::string, SomaDoDriver> somas;
  std::map<std::uint64_t, std::string> nome_da_rotina;
  for (const auto& [chave, e] : coleta.por_rotina) {
    auto at = atribuir_rotina(chave.first, modulos, drivers);
    // Remembered so that a peak shows the same name as its routine's row without a second search.
    nome_da_rotina[chave.first] = at.arquivo;
    somar_no_driver(somas, at.arquivo, at.atribuicao, e);
  }
  // These statistics carry no routine address, so they join the nameless entry, where routines
  // without a module also go. Their time still counts in the totals.
  for (const auto& [e_isr, e] : coleta.por_tipo) somar_no_driver(somas, "", AtribuicaoDpc::SemModulo, e);

  // The window is a divisor below, so a duration of zero is replaced by the smallest positive
  // double.
  const double janela_ms = std::max(fim.duracao_s * 1000.0, std::numeric_limits<double>::min());
  RelatorioDpc r;
  double soma_ms = 0;
  for (const auto& [nome, s] : somas) {
    r.drivers.push_back(montar_driver_dpc(nome, s, janela_ms));
    soma_ms += r.drivers.back().tempo_total_ms;
  }
  ordenar_drivers_dpc(r.drivers);

  for (const auto& p : coleta.picos) {
    PicoDpc x;
    x.inicio_qpc = p.inicio;
    x.fim_qpc = p.fim;
    const auto it = nome_da_rotina.find(p.rotina);
    // A peak's routine may be absent from the table; it is then looked up with the same rules.
    x.arquivo = it != nome_da_rotina.end() ? it->second : atribuir_rotina(p.rotina, modulos, drivers).arquivo;
    x.tipo = p.e_isr ? TipoDeRotina::Isr : TipoDeRotina::Dpc;
    // Nanoseconds to microseconds with one decimal: 123456 ns becomes 123.5.
    x.duracao_us = arredondar_casas(static_cast<double>(p.duracao_ns) / 1000.0, 1);
    r.picos.push_back(std::move(x));
  }
  ordenar_picos_dpc(r.picos);

  // A frequency of 0 or 1 is treated as one tick per second, which avoids dividing by zero. A
  // counter of 10,000,000 ticks per second gives a resolution of 100 ns.
  const double f = coleta.frequencia >= 2 ? static_cast<double>(coleta.frequencia) : 1.0;
  const double resolucao = 1e9 / f;

  if (fim.relogio != acesso::Relogio::Qpc)
    r.avisos.push_back("A sessão não usou o contador de alta resolução (" + std::string(nome_do_relogio(fim.relogio)) +
                       "): durações curtas ficam imprecisas.");
  if (fim.eventos_perdidos != 0 || fim.buffers_perdidos != 0)
    r.avisos.push_back("O Windows perdeu " + std::to_string(fim.eventos_perdidos) + " eventos (" +
                       std::to_string(fim.buffers_perdidos) + " buffers) durante a captura: as contagens são um piso.");
  if (coleta.modulos.empty() && !coleta.por_rotina.empty())
    r.avisos.push_back("Nenhum evento de módulo chegou: os nomes vieram da lista de drivers do Windows (aproximados).");
  if (coleta.sem_tempo != 0)
    r.avisos.push_back(std::to_string(coleta.sem_tempo) + " eventos com carimbo inconsistente ficaram fora da conta.");

  r.duracao_s = arredondar_casas(fim.duracao_s, 2);
  // Judged on the events that entered the tables: a session whose every event was discarded measured nothing.
  // The sentence's seconds come from the duration the report shows, so the two never disagree.
  r.veredito = julgar_captura_dpc(coleta.eventos - std::min(coleta.eventos, coleta.sem_tempo), r.drivers,
                                  r.duracao_s, resolucao);

  r.nucleos = std::max<std::uint32_t>(1, fim.nucleos);
  r.relogio = fim.relogio;
  r.resolucao_ns = arredondar_casas(resolucao, 1);
  r.eventos = cortar(coleta.eventos);
  r.descartados = cortar(coleta.sem_tempo);
  r.eventos_perdidos = fim.eventos_perdidos;
  r.buffers_perdidos = fim.buffers_perdidos;
  r.modulos_vistos = cortar(coleta.modulos.size());
  r.sessao = fim.sessao;
  // Share of a single core's time: 60 ms of routines in a 10 s window is 0.6%. Divided by 8 cores,
  // that is 0.075% of the whole processor. Both are rounded from the unrounded value.
  const double pct = soma_ms / janela_ms * 100.0;
  r.pct_total_de_um_nucleo = arredondar_casas(pct, 3);
  r.pct_total_do_processador = arredondar_casas(pct / r.nucleos, 3);
  r.picos_sem_carimbo = cortar(coleta.picos_sem_carimbo);
  return r;
}

// Blocks for the whole window and reports failures as results. Once a session has started, each
// return below comes after a stop, because a trace session otherwise stays open in Windows after
// its starter has gone.
ResultadoDaCapturaDpc capturar_dpc(std::uint32_t segundos) {
  // 1. The program's own session; one left by an earlier run is removed first.
  (void)parar_sessao_dpc(SESSAO_DE_DPC);
  so::CodigoDoSo c = iniciar_sessao_dpc(SESSAO_DE_DPC, false);
  if (c == so::ERRO_JA_EXISTE) {
    (void)parar_sessao_dpc(SESSAO_DE_DPC);
    // The name was still taken despite the first removal, so it is removed and tried once more; a
    // second refusal is reported as a busy session.
    c = iniciar_sessao_dpc(SESSAO_DE_DPC, false);
  }
  std::string_view sessao = SESSAO_DE_DPC;
  bool do_kernel = false;
  // These two codes mean Windows does not accept this kind of session, so the shared kernel logger
  // is tried. Other errors skip the fallback, which would not cure them.
  if (c == so::ERRO_NAO_SUPORTADO || c == so::ERRO_PARAMETRO_INVALIDO) {
    // 2. The kernel logger may be another tool's: it is never stopped before this start.
    do_kernel = true;
    sessao = so::LOGGER_DO_KERNEL;
    c = iniciar_sessao_dpc(sessao, true);
    if (c == so::ERRO_JA_EXISTE || c == 1450) return com_texto(Estado::SessaoOcupada, TEXTO_KERNEL_OCUPADO);
  } else if (c == so::ERRO_JA_EXISTE || c == 1450) {
    return com_texto(Estado::SessaoOcupada, TEXTO_SESSOES_ESGOTADAS);
  }
  // Reached by either route, so a denial from the program's own session and one from the kernel
  // logger give the same message.
  if (c == so::ERRO_ACESSO_NEGADO) return com_texto(Estado::PrecisaDeAdministrador, TEXTO_SEM_ADMINISTRADOR);
  if (c != so::ERRO_OK)
    return falhou("iniciar a sessão", c,
                  "O Windows recusou abrir a sessão de rastreamento (código " + std::to_string(c) + ").");

  // 3. The reader, with a bounded wait for its first word.
  Leitor leitor = iniciar_leitor(std::string(sessao));
  so::ResultadoDoSo<so::Duracao> aberta;
  // Looked at on the seam's clock, so a clock that waits for the program lets the reader start first.
  auto& relogio = so::relogio();
  const auto prazo_do_leitor = relogio.monotonico() + 5s;
  bool respondeu = false;
  // A wait of zero only looks at the future; the pause is made by the seam's clock below.
  while (!(respondeu = leitor.aberta.wait_for(std::chrono::seconds(0)) == std::future_status::ready) &&
         relogio.monotonico() < prazo_do_leitor)
    relogio.dormir(10ms);
  if (respondeu) {
    try {
      // Throws if the reader dropped its promise without answering or stored an exception in it.
      aberta = leitor.aberta.get();
    } catch (...) {
      respondeu = false;  // it ended without a word
    }
  }
  if (!respondeu) {
    (void)parar_sessao_dpc(sessao);
    // The result is not waited for here: a silent reader might never finish, and its detached
    // thread owns what it uses.
    return falhou("ler a sessão", 0, "O leitor de eventos não respondeu em 5 segundos.");
  }
  if (!aberta) {
    (void)parar_sessao_dpc(sessao);
    // This reader did answer, so its end is awaited before returning. wait() is used instead of
    // get() because neither its result nor an exception would change the failure reported.
    leitor.resultado.wait();
    return falhou("ler a sessão", aberta.error(),
                  "A sessão abriu, mas não deu para ler os eventos (código " + std::to_string(aberta.error()) + ").");
  }

  // 4. The window runs from the instant the reader began reading, as its events do, not from when this
  //    thread saw it answer (the scheduler's choice); polled every 100 ms for its end and for a cancel.
  const so::Duracao t0 = *aberta;
  const so::Duracao fim_da_janela = t0 + std::chrono::seconds(segundos);
  so::Duracao agora = relogio.monotonico();
  while (agora < fim_da_janela && !cancelar_dpc.load()) {
    // Sleeps the shorter of 100 ms and the time left: with 30 ms to go it sleeps 30, so the window
    // is not stretched by a whole step.
    relogio.dormir(std::min<so::Duracao>(100ms, fim_da_janela - agora));
    agora = relogio.monotonico();
  }
  FimDaSessao fim;
  // The time actually elapsed, not the time asked for. A cancelled capture still yields a report,
  // with its percentages taken over the shorter window.
  fim.duracao_s = std::chrono::duration<double>(agora - t0).count();

  // 5. The stop ends the reader.
  const so::PerdasDaSessao perdas = parar_sessao_dpc(sessao);
  std::optional<acesso::ResultadoDaColetaDeDpc> lido;
  try {
    // Blocks until the reader has drained the session, which is why the stop has to come first. A
    // thrown exception is handled like an empty result.
    lido = leitor.resultado.get();
  } catch (...) {
    lido.reset();
  }
  if (!lido) return falhou("ler a sessão", 0, "O leitor de eventos terminou sem resultado.");

  fim.relogio = lido->relogio;
  fim.nucleos = nucleos_do_sistema();
  fim.eventos_perdidos = perdas.eventos_perdidos;
  fim.buffers_perdidos = perdas.buffers_perdidos;
  fim.sessao = do_kernel ? std::string(so::LOGGER_DO_KERNEL) : "logger de sistema próprio";

  std::vector<so::DriverCarregado> drivers;
  // Failing to get the list does not fail the capture; routines outside the known modules then
  // stay unnamed.
  if (auto d = so::informacao().drivers_carregados()) {
    for (auto& x : *d) {
      if (drivers.size() >= MAXIMO_DE_DRIVERS_LISTADOS) break;
      // An entry with base zero would sort first and claim every kernel address below the first
      // real driver, and a nameless one could label nothing.
      if (x.base != 0 && !x.nome.empty()) drivers.push_back(std::move(x));
    }
  }
  ResultadoDaCapturaDpc r;
  r.estado = Estado::Medido;
  r.relatorio = montar_relatorio_dpc(lido->coleta, fim, std::move(drivers));
  return r;
}

// The entry point that guards capturar_dpc: elevation first, then the single-capture flag, then
// the limits on the window.
ResultadoDaCapturaDpc executar_captura_dpc(std::uint64_t segundos) {
  const auto elevado = so::sistema().elevado();
  // Not being able to tell whether the program is elevated counts as not elevated.
  if (!elevado || !*elevado) return com_texto(Estado::PrecisaDeAdministrador, TEXTO_SEM_ADMINISTRADOR);
  // Tests and sets in one atomic step, so of two simultaneous calls only one goes on.
  if (capturando_dpc.exchange(true))
    return com_texto(Estado::JaEmAndamento, "Já há uma captura de DPC em andamento.");
  // Cleared however the capture ends, an exception included.
  struct Soltar {
    // Declared after the exchange succeeded, so a refused call does not clear the flag of the
    // capture that is running.
    ~Soltar() { capturando_dpc.store(false); }
  } soltar;
  // Drops a cancel left from before. Done only once the flag is won, so a refused call cannot
  // erase a cancel meant for the running capture.
  cancelar_dpc.store(false);
  // Limits the window to 5 to 60 seconds: 3 becomes 5 and 600 becomes 60. Clamping comes before
  // narrowing, so a huge 64-bit value ends at 60 instead of wrapping to something small.
  const auto s = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(segundos, 5, 60));
  return capturar_dpc(s);
}

}  // namespace quelmo::travadas

QUELMO_VARIANTES(quelmo::travadas::ResultadoDaCapturaDpc::Estado, "Medido", "PrecisaDeAdministrador", "SessaoOcupada",
                 "JaEmAndamento", "Falhou");
// Fields of the report's JSON. origem has no member behind it and is written as a constant;
// relogio and veredito go through their own writing functions.
QUELMO_DESCRICAO(quelmo::travadas::RelatorioDpc) {
  static inline const auto campos = std::tuple{
      escrito<R>("origem", [](const R&) { return JsonOrdenado("MEDIDO"); }),
      campo("duracao_s", &R::duracao_s),
      campo("nucleos", &R::nucleos),
      campo("relogio", &R::relogio).com(nullptr, [](const quelmo::acesso::Relogio& r) {
        return JsonOrdenado(std::string(quelmo::travadas::nome_do_relogio(r)));
      }),
      campo("resolucao_ns", &R::resolucao_ns),
      campo("eventos", &R::eventos),
      campo("descartados", &R::descartados),
      campo("eventos_perdidos", &R::eventos_perdidos),
      campo("buffers_perdidos", &R::buffers_perdidos),
      campo("modulos_vistos", &R::modulos_vistos),
      campo("sessao", &R::sessao),
      campo("pct_total_de_um_nucleo", &R::pct_total_de_um_nucleo),
      campo("pct_total_do_processador", &R::pct_total_do_processador),
      campo("drivers", &R::drivers),
      campo("picos", &R::picos),
      campo("picos_sem_carimbo", &R::picos_sem_carimbo),
      campo("veredito", &R::veredito).com(nullptr, quelmo::travadas::veredito_dpc_para_json),
      campo("avisos", &R::avisos),
  };
};

namespace quelmo::travadas {

// A measured result must carry its report, since it is dereferenced without a check; capturar_dpc
// sets both together. The other states carry a text, and only Falhou adds the step and the code.
json::JsonOrdenado resultado_dpc_para_json(const ResultadoDaCapturaDpc& r) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["estado"] = json::escrever(r.estado);
  if (r.estado == Estado::Medido) {
    j["relatorio"] = json::escrever(*r.relatorio);
    return j;
  }
  if (r.estado == Estado::Falhou) {
    j["etapa"] = r.etapa;
    j["codigo"] = r.codigo;
  }
  j["texto"] = r.texto;
  return j;
}

}  // namespace quelmo::travadas
