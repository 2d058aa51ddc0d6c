// PresentMon.exe on the simulated PC: the capture sidecar beside the program. It takes exactly the
// three argument vectors the program uses (a timed capture, a live stream, the end of a session) and
// fails loudly on any other. Rows come from the watched process's frame model (modelo_de_quadros.hpp)
// and the presents of its own windows that the machine saw (the generator's output window), written
// as PresentMon 2.x writes them with --v2_metrics --track_frame_type --qpc_time, CRLF-ended.
//
// Its trace sessions are kept in the machine's state, as Windows keeps them: a PresentMon that is
// killed leaves its session behind; --stop_existing_session at a start takes a session of that name
// over (its older consumer then ends), and --terminate_existing_session removes it.
//
// Fault rules, operation "presentmon.capturar", target the session name or the pid:
//   a code      the trace session does not start: PresentMon's error text on standard error, exit 6
//               (5 is "access denied", as for a program that runs without administrator rights);
//   other output  written instead of the capture ("{{cabecalho}}" stands for the header line,
//               "{{csv}}" for the header and the rows the capture would have written), with its exit code;
//   travar      hangs until it is ended.
// A pid that names no running process is what PresentMon meets for a game that already closed:
// a timed capture writes only the header, a live stream ends at once.
//
// Like the real one it takes a moment to start its trace session (the machine's
// quadros.partida_do_presentmon_ms): no frame comes before, and a timed capture's seconds run from
// then on. A frame model that loses GPUBusy writes "NA" or 0 in the cell, or leaves the column out.
#include <fmt/format.h>

#include <charconv>
#include <chrono>

#include "simulado/maquina/maquina.hpp"
#include "base/textos.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/substitutos/substituto_comum.hpp"

namespace quelmo::so::simulado {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view CABECALHO =
    "Application,ProcessID,SwapChainAddress,PresentRuntime,SyncInterval,PresentFlags,AllowsTearing,PresentMode,"
    "FrameType,CPUStartQPC,FrameTime,CPUBusy,CPUWait,GPULatency,GPUTime,GPUBusy,GPUWait,VideoBusy,DisplayLatency,"
    "DisplayedTime,AnimationError,AnimationTime,AllInputToPhotonLatency,ClickToPhotonLatency,InstrumentedLatency";

enum class Modo { Cronometrado, AoVivo, EncerrarSessao };

struct Pedido {
  Modo modo = Modo::Cronometrado;
  std::uint32_t pid = 0;
  std::uint32_t segundos = 0;
  std::string sessao;
};

std::optional<std::uint32_t> decimal(std::string_view t) {
  std::uint32_t v = 0;
  if (t.empty() || t.size() > 10) return std::nullopt;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return v;
}

// The vectors, with their variable slots.
std::optional<Pedido> ler_argumentos(const std::vector<std::string>& a) {
  auto igual = [&](std::initializer_list<std::string_view> forma) {
    if (a.size() != forma.size()) return false;
    std::size_t i = 0;
    for (auto f : forma) {
      if (f != "*" && a[i] != f) return false;
      ++i;
    }
    return true;
  };
  Pedido p;
  if (igual({"--process_id", "*", "--timed", "*", "--terminate_after_timed", "--output_stdout", "--no_console_stats",
             "--v2_metrics", "--track_frame_type", "--qpc_time", "--session_name", "*", "--stop_existing_session"})) {
    auto pid = decimal(a[1]);
    auto s = decimal(a[3]);
    if (!pid || !s || *s == 0 || a[11].empty()) return std::nullopt;
    p.modo = Modo::Cronometrado;
    p.pid = *pid;
    p.segundos = *s;
    p.sessao = a[11];
    return p;
  }
  if (igual({"--process_id", "*", "--output_stdout", "--no_console_stats", "--v2_metrics", "--track_frame_type",
             "--qpc_time", "--terminate_on_proc_exit", "--session_name", "*", "--stop_existing_session"})) {
    auto pid = decimal(a[1]);
    if (!pid || a[9].empty()) return std::nullopt;
    p.modo = Modo::AoVivo;
    p.pid = *pid;
    p.sessao = a[9];
    return p;
  }
  if (igual({"--session_name", "*", "--terminate_existing_session"}) && !a[1].empty()) {
    p.modo = Modo::EncerrarSessao;
    p.sessao = a[1];
    return p;
  }
  return std::nullopt;
}

// ---- Sessions ----

bool e_desta_inicializacao(const EstadoDaMaquina& e, const SessaoDoPresentMon& s) {
  return s.inicializacao == e.inicializacoes;
}

void tomar_sessao(Maquina& m, const std::string& nome, std::uint32_t pid) {
  (void)m.anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    auto& l = e.quadros.sessoes_do_presentmon;
    std::erase_if(l, [&](const SessaoDoPresentMon& s) { return mesmo_nome(s.nome, nome) || !e_desta_inicializacao(e, s); });
    l.push_back({nome, pid, e.inicializacoes});
    return {};
  });
}

// Whether this process still consumes its session (another PresentMon may have stopped it).
bool ainda_e_dono(Maquina& m, const std::string& nome, std::uint32_t pid) {
  return m.consultar([&](const EstadoDaMaquina& e) {
    for (const auto& s : e.quadros.sessoes_do_presentmon)
      if (mesmo_nome(s.nome, nome) && e_desta_inicializacao(e, s)) return s.pid == pid;
    return false;
  });
}

// A clean end stops the session it consumes; one stopped by someone else is left alone.
void soltar_sessao(Maquina& m, const std::string& nome, std::optional<std::uint32_t> so_de) {
  (void)m.anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    auto& l = e.quadros.sessoes_do_presentmon;
    const auto antes = l.size();
    std::erase_if(l, [&](const SessaoDoPresentMon& s) {
      return mesmo_nome(s.nome, nome) && (!so_de || s.pid == *so_de);
    });
    if (l.size() == antes) return std::unexpected(ERRO_ARQUIVO_NAO_ENCONTRADO);  // nothing to write
    return {};
  });
}

bool processo_existe(Maquina& m, std::uint32_t pid) {
  return m.consultar([&](const EstadoDaMaquina& e) {
    return std::any_of(e.processos.begin(), e.processos.end(), [&](const ProcessoSimulado& p) { return p.pid == pid; });
  });
}

// ---- Rows ----

void numero(std::string& r, double v) { fmt::format_to(std::back_inserter(r), ",{:.4f}", v); }
void talvez(std::string& r, const std::optional<double>& v) {
  if (v) numero(r, *v);
  else r += ",NA";
}

void escrever_linha(std::string& r, const JogoEmExecucao& j, const QuadroSimulado& q, std::int64_t frequencia) {
  const auto& m = j.modelo;
  const bool principal = q.cadeia_principal;
  const std::string_view modo = principal ? std::string_view(m.modo) : std::string_view("Composed: Flip");
  const bool tearing = principal && !m.vsync && modo.starts_with("Hardware: Independent Flip");
  fmt::format_to(std::back_inserter(r), "{},{},0x{:X},{},{},0,{},{},{},{}", j.nome, j.pid, q.cadeia, m.api,
                 principal && m.vsync ? 1 : 0, tearing ? 1 : 0, modo,
                 q.tipo == TipoDoQuadroSimulado::Aplicacao ? std::string_view("Application")
                 : q.tipo == TipoDoQuadroSimulado::DoDriver ? std::string_view(m.quadros_do_driver)
                                                             : std::string_view(m.gerador),
                 q.inicio_qpc);
  numero(r, q.tempo_ms);
  numero(r, q.cpu_ocupada_ms);
  numero(r, q.cpu_espera_ms);
  numero(r, q.gpu_latencia_ms);
  numero(r, q.gpu_tempo_ms);
  if (!q.gpu_ocupada_perdida) numero(r, q.gpu_ocupada_ms);
  else if (m.gpubusy_perdido == PerdaDoGpuBusy::Zero) numero(r, 0.0);
  else if (m.gpubusy_perdido == PerdaDoGpuBusy::Na) r += ",NA";
  numero(r, q.gpu_espera_ms);
  numero(r, 0.0);  // VideoBusy
  talvez(r, q.ate_a_tela_ms);
  talvez(r, q.exibido_ms);
  if (q.exibido_ms) numero(r, 0.0);  // AnimationError
  else r += ",NA";
  numero(r, static_cast<double>(q.inicio_qpc) * 1000.0 / static_cast<double>(frequencia));  // AnimationTime
  talvez(r, q.clique_ms);  // AllInputToPhotonLatency
  talvez(r, q.clique_ms);
  r += ",NA\r\n";  // InstrumentedLatency
}

// The presents of the process's own windows (the generator's output window): each reaches the
// screen and stays there until the next one.
void linhas_proprias(std::string& r, Maquina& m, std::uint32_t pid, std::int64_t de, std::int64_t ate,
                     std::int64_t frequencia) {
  const auto qpc = m.apresentacoes(pid, de, ate);
  if (qpc.empty()) return;
  JogoEmExecucao j;
  j.pid = pid;
  j.nome = m.consultar([&](const EstadoDaMaquina& e) {
    for (const auto& p : e.processos)
      if (p.pid == pid) return p.nome;
    return std::string();
  });
  j.modelo.modo = "Hardware Composed: Independent Flip";
  j.modelo.descartados_pct = 0;
  const double por_ms = static_cast<double>(frequencia) / 1000.0;
  for (std::size_t i = 0; i < qpc.size(); ++i) {
    QuadroSimulado q;
    q.pid = pid;
    q.cadeia = 0x1E0000 + pid;
    q.inicio_qpc = q.apresentacao_qpc = qpc[i];
    q.tempo_ms = i > 0 ? static_cast<double>(qpc[i] - qpc[i - 1]) / por_ms : 0.0;
    q.gpu_latencia_ms = q.gpu_tempo_ms = q.gpu_ocupada_ms = 0.1;
    q.ate_a_tela_ms = 0.5;
    q.exibido_ms = i + 1 < qpc.size() ? static_cast<double>(qpc[i + 1] - qpc[i]) / por_ms : std::max(q.tempo_ms, 0.1);
    escrever_linha(r, j, q, frequencia);
  }
}

// The rows of the watched process whose Present falls in (de, ate].
std::string linhas(Maquina& m, std::uint32_t pid, std::int64_t de, std::int64_t ate, std::int64_t frequencia) {
  std::string r;
  for (const auto& j : jogos_em_execucao(m, pid))
    for (const auto& q : quadros_do_jogo(j, de, ate, frequencia)) escrever_linha(r, j, q, frequencia);
  linhas_proprias(r, m, pid, de, ate, frequencia);
  return r;
}

std::uint32_t sessao_nao_abriu(SaidaDoSubstituto& s, CodigoDoSo codigo) {
  std::string texto = "error: failed to start trace session: ";
  switch (codigo) {
    case ERRO_ACESSO_NEGADO:
      texto +=
          "access denied.\n"
          "       PresentMon requires either administrative privileges or to be run by a user in the\n"
          "       \"Performance Log Users\" user group.  View the readme for more details.\n";
      break;
    case ERRO_ARQUIVO_NAO_ENCONTRADO: texto += "file not found.\n"; break;
    case ERRO_CAMINHO_NAO_ENCONTRADO: texto += "path not found.\n"; break;
    default: texto += fmt::format("error code {}.\n", codigo); break;
  }
  std::string crlf;
  for (char c : texto) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  s.escrever_erro(crlf);
  return 6;
}

std::string trocar(std::string texto, std::string_view marca, std::string_view por) {
  for (auto i = texto.find(marca); i != std::string::npos; i = texto.find(marca, i + por.size()))
    texto.replace(i, marca.size(), por);
  return texto;
}

// Without the GPUBusy column when the watched game's model leaves it out.
std::string cabecalho(bool sem_gpubusy = false) {
  std::string r(CABECALHO);
  if (sem_gpubusy) r = trocar(std::move(r), ",GPUBusy,", ",");
  r += "\r\n";
  return r;
}

bool sem_coluna_de_gpubusy(Maquina& m, std::uint32_t pid) {
  for (const auto& j : jogos_em_execucao(m, pid))
    if (j.modelo.gpubusy_perdido == PerdaDoGpuBusy::SemColuna) return true;
  return false;
}

// Runs the capture; with `guardar` the output is kept and handed back instead of written as it goes.
// Nothing when the process was ended.
std::optional<std::string> capturar(const Pedido& p, Maquina& m, SaidaDoSubstituto& s, bool guardar) {
  Relogio& relogio = m.relogio();
  const std::int64_t frequencia = relogio.qpc_frequencia();
  std::string guardado;
  auto escrever = [&](std::string t) {
    if (guardar) guardado += t;
    else if (!t.empty()) s.escrever(t);
  };
  escrever(cabecalho(sem_coluna_de_gpubusy(m, p.pid)));
  const double partida_ms = m.consultar([](const EstadoDaMaquina& e) { return e.quadros.partida_do_presentmon_ms; });
  if (partida_ms > 0 &&
      !s.dormir(std::chrono::duration_cast<Duracao>(std::chrono::duration<double, std::milli>(partida_ms))))
    return std::nullopt;
  std::int64_t desde = relogio.qpc();
  if (p.modo == Modo::Cronometrado) {
    const std::int64_t fim = desde + static_cast<std::int64_t>(p.segundos) * frequencia;
    while (desde < fim) {
      const auto falta = std::chrono::nanoseconds(
          static_cast<std::int64_t>(static_cast<long double>(fim - desde) * 1e9L / static_cast<long double>(frequencia)));
      if (!s.dormir(std::min<Duracao>(falta, 1s))) return std::nullopt;
      const std::int64_t ate = std::min(relogio.qpc(), fim);
      escrever(linhas(m, p.pid, desde, ate, frequencia));
      desde = ate;
      if (!ainda_e_dono(m, p.sessao, s.pid())) return guardado;
    }
    soltar_sessao(m, p.sessao, s.pid());
    return guardado;
  }
  // Live: until the watched process exits, the session is taken over, or it is ended.
  for (;;) {
    const bool vivo = processo_existe(m, p.pid);
    if (vivo && !s.dormir(100ms)) return std::nullopt;
    const std::int64_t ate = relogio.qpc();
    escrever(linhas(m, p.pid, desde, ate, frequencia));
    desde = ate;
    if (!vivo) {
      soltar_sessao(m, p.sessao, s.pid());
      return guardado;
    }
    if (!ainda_e_dono(m, p.sessao, s.pid())) return guardado;
  }
}

std::uint32_t presentmon(const PedidoDeProcesso& pedido, Maquina& m, SaidaDoSubstituto& s) {
  const auto p = ler_argumentos(pedido.argumentos);
  if (!p) return recusar(s, "PresentMon com argumentos que o QUELMO não usa: " + base::juntar(pedido.argumentos, " "));
  if (p->modo == Modo::EncerrarSessao) {
    soltar_sessao(m, p->sessao, std::nullopt);
    return 0;
  }
  const auto efeito = m.falha_para("presentmon.capturar", p->sessao, std::to_string(p->pid));
  if (efeito && efeito->tipo == EfeitoDeFalha::Tipo::Travar) {
    s.travar();
    return 1;
  }
  if (efeito && efeito->tipo == EfeitoDeFalha::Tipo::Codigo) return sessao_nao_abriu(s, efeito->codigo);
  if (!substituto_elevado(m)) return sessao_nao_abriu(s, ERRO_ACESSO_NEGADO);
  tomar_sessao(m, p->sessao, s.pid());
  if (efeito && efeito->tipo == EfeitoDeFalha::Tipo::Saida) {
    std::string texto = efeito->saida;
    if (texto.find("{{csv}}") != std::string::npos) {
      auto csv = p->modo == Modo::Cronometrado ? capturar(*p, m, s, true) : std::optional(cabecalho());
      if (!csv) return 1;
      texto = trocar(std::move(texto), "{{csv}}", *csv);
    }
    texto = trocar(std::move(texto), "{{cabecalho}}", cabecalho());
    soltar_sessao(m, p->sessao, s.pid());
    s.escrever(texto);
    return efeito->codigo_de_saida;
  }
  if (!capturar(*p, m, s, false)) return 1;  // ended: what it held stays behind
  return 0;
}

}  // namespace

void registrar_substituto_presentmon() { registrar_ferramenta("PresentMon.exe", presentmon); }

}  // namespace quelmo::so::simulado
