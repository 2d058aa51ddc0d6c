// The boot queries over the machine's event logs (the Diagnostics-Performance log readable only when
// elevated, no event 100 failing the query as -ErrorAction Stop does) and msedge.exe: in "real" mode
// it has Debian's chromium print the page itself, headless, with a fresh profile and no network.
#include "simulado/substitutos/substituto_relatorio.hpp"

#include <fmt/format.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "scripts/boot_ps.hpp"
#include "scripts/edge.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "so/posix/sinais.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/registro_de_eventos.hpp"

namespace quelmo::so::simulado {
namespace {

// Answers four requests in place of Windows: three PowerShell queries over the stored event log
// and one run of msedge.exe. Each query handler filters events with do_log, turns them into one
// line of JSON with campos and returns the exit code. The Edge handler reads its mode afresh from
// a small text file on each run, so a mode set by definir_modo_do_edge takes effect at the next
// launch. That function also places or deletes the executable and adds or drops a start failure
// rule. Nothing answers until registrar_substitutos_do_relatorio has run.
constexpr std::string_view CHROMIUM = "/usr/lib/chromium/chromium";
// Chromium's own deadline, under the program's limit, so a stuck run never outlives the test.
constexpr int PRAZO_DO_CHROMIUM_S = 110;

// An empty provedor matches any provider, which the performance log queries use; registro and id
// must match exactly.
std::vector<EventoDoSistema> do_log(Maquina& m, std::string_view registro, std::string_view provedor,
                                    std::uint32_t id, std::size_t maximo) {
  auto r = ler_eventos_do_sistema(m);
  std::erase_if(r, [&](const EventoDoSistema& e) {
    return e.registro != registro || e.id != id || (!provedor.empty() && e.provedor != provedor);
  });
  mais_novos_primeiro(r, maximo);
  return r;
}

// One object per event, with "when" first because ordered_json keeps insertion order. The stored
// instant is shifted to the machine's local time: with an offset of -10800 s, an event at 12:00
// UTC is formatted as 09:00. No events give "[]", not an empty output.
std::string campos(Maquina& m, const std::vector<EventoDoSistema>& eventos) {
  const auto deslocamento = m.consultar([](const EstadoDaMaquina& e) { return e.deslocamento_utc_s; });
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  for (const auto& e : eventos) {
    nlohmann::ordered_json o;
    o["when"] = em_formato_s(e.instante + deslocamento);
    for (const auto& [k, v] : e.dados) o[k] = v;
    lista.push_back(std::move(o));
  }
  return lista.dump() + "\r\n";
}

bool elevado(Maquina& m) {
  return m.consultar([](const EstadoDaMaquina& e) { return e.elevado; });
}

// Needs no elevation, and a log without matching events still prints "[]" with exit code 0, unlike
// medicoes_de_boot.
std::uint32_t tipos_de_boot(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  saida.escrever_texto(campos(m, do_log(m, "System", "Microsoft-Windows-Kernel-Boot", 27, 10)));
  return 0;
}

// Returns the exit code along with writing the text, so a handler can end with a single return
// statement.
std::uint32_t negado(SaidaDoSubstituto& saida) {
  saida.escrever_erro_texto(
      "Get-WinEvent : Attempted to perform an unauthorized operation.\r\n    + FullyQualifiedErrorId : "
      "System.UnauthorizedAccessException,Microsoft.PowerShell.Commands.GetWinEventCommand\r\n");
  return 1;
}

// Elevation is tested before the log is read, so a run without it gets the access error even when
// there are no events.
std::uint32_t medicoes_de_boot(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  if (!elevado(m)) return negado(saida);
  const auto eventos = do_log(m, relatorios::scripts::LOG_DE_DESEMPENHO, "", 100, 12);
  if (eventos.empty()) {
    saida.escrever_erro_texto(
        "Get-WinEvent : No events were found that match the specified selection criteria.\r\n    + "
        "FullyQualifiedErrorId : NoMatchingEventsFound,Microsoft.PowerShell.Commands.GetWinEventCommand\r\n");
    return 1;
  }
  saida.escrever_texto(campos(m, eventos));
  return 0;
}

// An empty result is a success here and prints "[]": a machine may have boot measurements and no
// event 101.
std::uint32_t programas_lentos(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  if (!elevado(m)) return negado(saida);
  saida.escrever_texto(campos(m, do_log(m, relatorios::scripts::LOG_DE_DESEMPENHO, "", 101, 40)));
  return 0;
}

std::string caminho_do_modo(Maquina& m) { return m.pasta() + "/edge.txt"; }

// A missing file or an empty first line means "real". The name is not checked here; one that
// edge() has no branch for ends up printing with chromium.
std::string modo_atual(Maquina& m) {
  std::ifstream f(caminho_do_modo(m));
  std::string modo;
  if (f) std::getline(f, modo);
  return modo.empty() ? "real" : modo;
}

// The first argument with the prefix wins. nullopt means that no argument has it, while a prefix
// with nothing after it gives an empty string.
std::optional<std::string> argumento(const PedidoDeProcesso& p, std::string_view prefixo) {
  for (const auto& a : p.argumentos)
    if (a.starts_with(prefixo)) return a.substr(prefixo.size());
  return std::nullopt;
}

// chromium in its own process group, polled so that ending the simulated child ends it too.
std::uint32_t imprimir_com_chromium(const std::string& html, const std::string& pdf, SaidaDoSubstituto& saida) {
  std::error_code erro;
  // The host's pid and the one from saida together keep runs in parallel from sharing a profile.
  const auto perfil = std::filesystem::temp_directory_path(erro) / fmt::format("quelmo-edge-{}-{}", ::getpid(), saida.pid());
  std::filesystem::create_directories(perfil, erro);
  std::vector<std::string> args{std::string(CHROMIUM),
                                "--headless",
                                "--no-sandbox",
                                "--disable-gpu",
                                "--no-pdf-header-footer",
                                "--no-first-run",
                                "--disable-extensions",
                                "--disable-background-networking",
                                "--host-resolver-rules=MAP * ~NOTFOUND",
                                "--proxy-server=127.0.0.1:9",
                                "--user-data-dir=" + perfil.string(),
                                "--print-to-pdf=" + pdf,
                                "file://" + html};
  // These pointers lead into args, which must stay alive and unchanged until execv. The array is
  // built before fork so that the child has no allocation to do, and execv needs the closing null.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t p = ::fork();
  if (p < 0) return recusar(saida, "não foi possível iniciar o chromium");
  // Parent and child both call setpgid, so the group exists whichever of them runs first; kill(-p)
  // below depends on it. If execv fails, _exit ends the child without running the parent's exit
  // handlers, and 127 comes back as the result.
  if (p == 0) {
    posix::sinais_padrao_no_filho();
    ::setpgid(0, 0);
    // Keeps chromium's own messages out of the host program's streams.
    const int nulo = ::open("/dev/null", O_RDWR);
    if (nulo >= 0) {
      ::dup2(nulo, 0);
      ::dup2(nulo, 1);
      ::dup2(nulo, 2);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::setpgid(p, p);
  int status = 0;
  // A real browser process: its deadline is the host's.
  const auto inicio = std::chrono::steady_clock::now();
  while (true) {
    if (::waitpid(p, &status, WNOHANG) == p) break;
    // The negative pid kills the whole group, browser helper processes included. The blocking
    // waitpid after it reaps the leader, so no zombie stays behind and status records the signal.
    if (saida.encerrado() || std::chrono::steady_clock::now() - inicio > std::chrono::seconds(PRAZO_DO_CHROMIUM_S)) {
      ::kill(-p, SIGKILL);
      ::waitpid(p, &status, 0);
      break;
    }
    ::usleep(20'000);
  }
  // Comes after the wait, when the main browser process no longer uses the profile.
  std::filesystem::remove_all(perfil, erro);
  // A run ended by a signal, as on the deadline, has no exit code and is reported as 1.
  return WIFEXITED(status) ? static_cast<std::uint32_t>(WEXITSTATUS(status)) : 1;
}

// Has a PDF's header, catalog and end mark but no pages; it only needs to be a file that is not
// empty.
constexpr std::string_view PDF_MINIMO = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";

// Both arguments are required before the mode is looked at, so a malformed call is refused in
// every mode that reaches this handler. "ausente" and "nao-inicia" have no branch here, as
// definir_modo_do_edge applies them through the disk and the failure rules.
std::uint32_t edge(const PedidoDeProcesso& pedido, Maquina& m, SaidaDoSubstituto& saida) {
  const std::string modo = modo_atual(m);
  posix::ArquivosPosix disco(m.pasta_do_disco(), posix::OpcoesDeArquivos{.sem_caixa = true});
  const auto pdf = argumento(pedido, "--print-to-pdf=");
  const auto endereco = argumento(pedido, "file:///");
  if (!pdf || !endereco) return recusar(saida, "msedge.exe sem --print-to-pdf= ou endereço file:///");
  std::string html = *endereco;
  std::replace(html.begin(), html.end(), '/', '\\');
  if (modo == "trava") {
    saida.travar();
    return 1;
  }
  // Exit code 0 with an error text and no PDF: the caller can't rely on the code alone.
  if (modo == "sem-pdf-crlf") {
    saida.escrever_erro("[0101/000000.000:ERROR:print_to_pdf] Falha ao imprimir a página\r\nsegunda linha\r\n");
    return 0;
  }
  // Neither mode touches the PDF's path, so a file left there by an earlier run stays as it was.
  if (modo == "sem-pdf-mudo" || modo == "pdf-antigo") return 0;
  if (modo == "pdf-vazio") return disco.escrever(*pdf, "") ? 0 : 1;
  // 1 is the result this mode is meant to give; 2 tells apart the case where the PDF could not be
  // written.
  if (modo == "saida-1-com-pdf") return disco.escrever(*pdf, PDF_MINIMO) ? 1 : 2;
  const auto html_no_host = disco.caminho_no_host(html);
  const auto pdf_no_host = disco.caminho_no_host(*pdf);
  if (!html_no_host || !pdf_no_host) return recusar(saida, "caminho fora do disco da máquina");
  return imprimir_com_chromium(*html_no_host, *pdf_no_host, saida);
}

}  // namespace

const std::vector<std::string_view>& modos_do_edge() {
  static const std::vector<std::string_view> modos{"real",       "ausente", "sem-pdf-crlf", "sem-pdf-mudo", "saida-1-com-pdf",
                                                   "nao-inicia", "trava",   "pdf-vazio",    "pdf-antigo"};
  return modos;
}

bool modo_do_edge_valido(std::string_view modo) {
  const auto& m = modos_do_edge();
  return std::find(m.begin(), m.end(), modo) != m.end();
}

// An unknown mode is refused before anything changes. The steps then run in order, disk, mode file
// and machine state, and the first failure returned ends the call with the earlier steps kept.
ResultadoDoSo<void> definir_modo_do_edge(Maquina& maquina, std::string_view modo) {
  if (!modo_do_edge_valido(modo)) return std::unexpected(ERRO_PARAMETRO_INVALIDO);
  posix::ArquivosPosix disco(maquina.pasta_do_disco(), posix::OpcoesDeArquivos{.sem_caixa = true});
  const std::string exe(relatorios::EDGE_X64);
  if (modo == "ausente") {
    (void)disco.apagar(exe);
    (void)disco.apagar(relatorios::EDGE_X86);
  } else {
    if (auto r = disco.criar_pastas(R"(C:\Program Files\Microsoft\Edge\Application)"); !r) return r;
    // Two bytes are enough for the file to exist; the behaviour comes from the handler registered
    // under the name msedge.exe.
    if (auto r = disco.escrever(exe, "MZ"); !r) return r;
  }
  {
    std::ofstream f(caminho_do_modo(maquina), std::ios::trunc);
    if (!(f << modo << '\n')) return std::unexpected(ERRO_ACESSO_NEGADO);
  }
  return maquina.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // Old rules go first, so setting "nao-inicia" twice leaves one rule, and any other mode lets
    // the process start again.
    std::erase_if(e.falhas, [](const RegraDeFalha& r) { return r.operacao == "processo.iniciar" && r.alvo == "msedge.exe"; });
    if (modo == "nao-inicia") {
      RegraDeFalha regra;
      regra.operacao = "processo.iniciar";
      regra.alvo = "msedge.exe";
      regra.efeito.tipo = EfeitoDeFalha::Tipo::Codigo;
      regra.efeito.codigo = ERRO_ACESSO_NEGADO;
      e.falhas.push_back(regra);
    }
    return {};
  });
}

// Each query is registered with the full text script_de_boot builds from it, so a changed query
// constant changes the registered text too.
void registrar_substitutos_do_relatorio() {
  namespace s = relatorios::scripts;
  registrar_script(std::string(s::ID_TIPOS_DE_BOOT), s::script_de_boot(s::CONSULTA_DOS_TIPOS_DE_BOOT), tipos_de_boot);
  registrar_script(std::string(s::ID_MEDICOES_DE_BOOT), s::script_de_boot(s::CONSULTA_DAS_MEDICOES_DE_BOOT),
                   medicoes_de_boot);
  registrar_script(std::string(s::ID_PROGRAMAS_LENTOS_NO_BOOT), s::script_de_boot(s::CONSULTA_DOS_PROGRAMAS_LENTOS),
                   programas_lentos);
  registrar_ferramenta("msedge.exe", edge);
}

}  // namespace quelmo::so::simulado
