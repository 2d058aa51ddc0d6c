// The runner of external programs: real Linux children through so/posix (limits, trees, pipes,
// floods, exit codes) and stand-ins of the simulated PC (OEM output, the tool table).
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "so/posix/plataforma_posix.hpp"
#include "so/posix/processos_posix.hpp"
#include "so/posix/relogio_escalado.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "comum/erro_de.hpp"

namespace quelmo::testes {
namespace {

namespace fs = std::filesystem;
namespace sim = so::simulado;
using acesso::rodar_comando;
using acesso::rodar_programa;
using acesso::SaidaDoComando;

// Opened in binary so a fixture's line endings arrive untouched. A file that does not open is
// reported as a failure but does not stop the test; the caller then gets an empty string.
std::string ler_fixture(const std::string& nome) {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/" + nome, std::ios::binary);
  EXPECT_TRUE(f) << nome;
  return {std::istreambuf_iterator<char>(f), {}};
}

// A posix platform over a fresh root whose clock runs 20× faster, so a limit of ten seconds passes
// in half of one (still room for a shell to start under load); children are shell scripts placed at Windows paths under the root.
class PcPosix {
 public:
  // The scaled clock goes both into the platform and into a process runner rebuilt around it, so
  // limits and the rest of the platform count the same time; the runner shares the path map of the
  // files object, so both agree on where a Windows path lies. The guard comes last because it must
  // install a finished platform.
  PcPosix() {
    char modelo[] = "/tmp/quelmo-programas-XXXXXX";
    raiz_ = ::mkdtemp(modelo);
    plataforma_ = so::posix::plataforma_posix(raiz_, /*sem_caixa=*/true);
    relogio_ = std::make_shared<so::posix::RelogioEscalado>(20.0);
    plataforma_->relogio = relogio_;
    auto* arquivos = dynamic_cast<so::posix::ArquivosPosix*>(plataforma_->arquivos.get());
    plataforma_->processos = std::make_shared<so::posix::ProcessosPosix>(relogio_, arquivos->mapa_compartilhado());
    guarda_ = std::make_unique<so::GuardaDePlataforma>(plataforma_);
  }
  ~PcPosix() {
    // The guard goes first, so the platform is no longer the current one when its root disappears.
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    guarda_.reset();
    std::error_code e;
    fs::remove_all(raiz_, e);
  }

  // "C:\testes\x.exe" → its file under the root.
  std::string no_host(std::string_view windows) const {
    auto* arquivos = dynamic_cast<so::posix::ArquivosPosix*>(plataforma_->arquivos.get());
    // value() throws for a path that has no place under the root, which ends the test there
    // instead of working on an empty path.
    return arquivos->caminho_no_host(windows).value();
  }

  // A program at `windows` that runs `corpo` with /bin/sh.
  std::string programa(const std::string& windows, const std::string& corpo) {
    const std::string h = no_host(windows);
    fs::create_directories(fs::path(h).parent_path());
    // The stream is a temporary, closed at the end of this statement. That matters because Linux
    // refuses to execute a file that is still open for writing.
    std::ofstream(h) << "#!/bin/sh\n" << corpo << "\n";
    ::chmod(h.c_str(), 0755);
    return windows;
  }

  std::string arquivo_temporario(const std::string& nome) const { return raiz_ + "/" + nome; }

 private:
  std::string raiz_;
  std::shared_ptr<so::Plataforma> plataforma_;
  std::shared_ptr<so::posix::RelogioEscalado> relogio_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

using quelmo::teste::erro_de;

// True while the pid names a process that still runs. Signal 0 sends nothing and only asks whether
// the pid exists; a zombie still answers it, so the state, third field of /proc/<pid>/stat, has to
// be read as well. If the process goes between the two steps the state stays empty and it counts
// as alive, which some_logo settles on its next turn.
bool processo_vivo(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_lido, nome, estado;
  stat >> pid_lido >> nome >> estado;
  return estado != "Z";
}

// Killed real processes are reaped by someone else; give them a moment of the host's to go.
bool some_logo(pid_t pid) {
  // Up to 500 waits of 10 ms, about five seconds of real time and not of the scaled clock. The
  // check is made again after the loop, so a process that goes during the last wait still counts
  // as gone.
  for (int i = 0; i < 500 && processo_vivo(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !processo_vivo(pid);
}

// The file a real child process writes.
pid_t ler_pid(const std::string& arquivo) {
  // Polls because the child may not have written the file yet; an absent file, an unreadable
  // number and a pid of zero all mean another try. After the last one the failure is recorded and
  // 0 returned, so callers must check for 0 before using the pid.
  for (int i = 0; i < 500; ++i) {
    std::ifstream f(arquivo);
    pid_t pid = 0;
    if (f >> pid && pid > 0) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "sem pid em " << arquivo;
  return 0;
}

TEST(Programas, LimiteVencidoEncerraOFilhoENetoEAvisaNoLog) {
  PcPosix pc;
  // The script writes to a .tmp name and renames it, so the file is either absent or complete,
  // never half written. In it $$ is the shell, the child, and $! the background sleep, the
  // grandchild.
  const std::string pids = pc.arquivo_temporario("pids");
  // The child starts a grandchild, notes both pids, and both sleep far past the limit.
  pc.programa(R"(C:\testes\dorme.exe)",
              "sleep 600 & echo $$ $! > " + pids + ".tmp; mv " + pids + ".tmp " + pids + "; wait");
  testing::internal::CaptureStdout();
  auto r = rodar_programa(R"(C:\testes\dorme.exe)", {"--por", "muito", "tempo"}, 10);
  const std::string log = testing::internal::GetCapturedStdout();

  ASSERT_FALSE(r);
  // The message joins program and arguments with single spaces and gives the limit in the caller's
  // seconds, although only about half a real second passes. The log line must carry the same text
  // after its level.
  const std::string texto = "C:\\testes\\dorme.exe --por muito tempo não terminou em 10 s e foi encerrado";
  EXPECT_EQ(r.error(), texto);
  EXPECT_NE(log.find("[WARN] " + texto), std::string::npos) << log;

  std::ifstream f(pids);
  pid_t filho = 0, neto = 0;
  // The pids are read only after the run has ended, so both processes were certainly started
  // before the limit struck.
  ASSERT_TRUE(f >> filho >> neto);
  EXPECT_TRUE(some_logo(filho));
  EXPECT_TRUE(some_logo(neto));
}

TEST(Programas, NetoQueSeguraASaidaEEsperadoAteFecharOuAteOLimite) {
  PcPosix pc;
  // The child ends at once; its grandchild holds the pipes a little, then lets go.
  pc.programa(R"(C:\testes\solta.exe)", "echo antes; (sleep 0.3; echo do-neto) & exit 0");
  // The 0.3 s of the grandchild are real time, about 6 s on the scaled clock, well below 120. Its
  // line can only be in the output if the runner waits for the pipes to close and not just for the
  // child to exit.
  auto r = rodar_programa(R"(C:\testes\solta.exe)", {}, 120);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->saida_padrao, "antes\ndo-neto\n");
  EXPECT_TRUE(r->sucesso);

  // This one never lets go: the limit decides, and the grandchild goes with the tree.
  const std::string pid = pc.arquivo_temporario("neto");
  // The inner shell notes its own pid and then becomes the sleep through exec, so the pid in the
  // file is that of the very process holding the pipes.
  pc.programa(R"(C:\testes\segura.exe)", "sh -c 'echo $$ > " + pid + ".tmp; mv " + pid + ".tmp " + pid +
                                             "; exec sleep 600' & exit 0");
  testing::internal::CaptureStdout();
  auto t = rodar_programa(R"(C:\testes\segura.exe)", {}, 10);
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error(), "C:\\testes\\segura.exe não terminou em 10 s e foi encerrado");
  const pid_t neto = ler_pid(pid);
  ASSERT_NE(neto, 0);
  EXPECT_TRUE(some_logo(neto));
}

TEST(Programas, SaidaEnormeNosDoisCanaisChegaInteira) {
  PcPosix pc;
  // Each of the 64 rounds writes 65536 bytes to one channel and 16384 to the other: 4 MiB and 1
  // MiB in total. Both are far more than a pipe holds, so a runner that emptied one channel before
  // touching the other would leave the child blocked on the second until the limit.
  pc.programa(R"(C:\testes\inunda.exe)",
              "o=$(head -c 65536 /dev/zero | tr '\\0' o); e=$(head -c 16384 /dev/zero | tr '\\0' e); i=0; "
              "while [ $i -lt 64 ]; do printf %s \"$o\"; printf %s \"$e\" >&2; i=$((i+1)); done");
  auto r = rodar_programa(R"(C:\testes\inunda.exe)", {}, 600);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->saida_padrao, std::string(4 << 20, 'o'));
  EXPECT_EQ(r->saida_de_erro, std::string(1 << 20, 'e'));
  EXPECT_EQ(r->codigo, 0);
}

TEST(Programas, CodigoDeSaidaEMensagensDeFalha) {
  PcPosix pc;
  // The arguments are used as printf formats. A backslash and an n travel as two characters and
  // only become a line break in the script, which is why the messages below show them literally in
  // the command and as real breaks in the output.
  pc.programa(R"(C:\testes\falha.exe)", R"(printf "$1"; printf "$2" >&2; exit 1)");
  pc.programa(R"(C:\testes\falha_sem_args.exe)", "echo quebrou >&2; exit 2");

  auto r = rodar_programa(R"(C:\testes\falha.exe)", {"", "deu errado\\n"}, 60);
  ASSERT_TRUE(r) << r.error();
  // For rodar_programa an exit code of 1 is still a completed run: the result holds a value and
  // only sucesso turns false. It is rodar_comando that makes an error of it.
  EXPECT_EQ(*r, (SaidaDoComando{"", "deu errado\n", 1, false}));

  // Error output wins over standard output, and whichever is used gets trimmed. Empty arguments
  // keep their separating space: with two of them the name is followed by one space for each and
  // one more before "failed", three in all.
  const struct {
    const char* nome;
    std::vector<std::string> argumentos;
    std::string erro;
  } casos[] = {
      {"o erro sem a quebra de linha", {"", "deu errado\\n"}, "C:\\testes\\falha.exe  deu errado\\n failed: deu errado"},
      {"sem erro, a saída aparada", {" \\n palavra \\n", ""}, "C:\\testes\\falha.exe  \\n palavra \\n  failed: palavra"},
      {"nada nos dois canais", {"", ""}, "C:\\testes\\falha.exe   failed: "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto t = rodar_comando(R"(C:\testes\falha.exe)", c.argumentos, 60);
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error(), c.erro);
  }
  auto sem = rodar_comando(R"(C:\testes\falha_sem_args.exe)", {}, 60);
  // With no arguments the separator after the program name remains, hence the two spaces before
  // "failed".
  EXPECT_EQ(erro_de(sem), "C:\\testes\\falha_sem_args.exe  failed: quebrou");

  // A crash reads as Windows reports an access violation.
  pc.programa(R"(C:\testes\quebra.exe)", "kill -SEGV $$");
  auto q = rodar_programa(R"(C:\testes\quebra.exe)", {}, 60);
  ASSERT_TRUE(q) << q.error();
  // 0xC0000005 read as a signed 32-bit number: 3221225477 − 4294967296 = −1073741819.
  EXPECT_EQ(q->codigo, -1073741819);
  EXPECT_FALSE(q->sucesso);

  // Success hands back the output exactly as it came.
  pc.programa(R"(C:\testes\ok.exe)", R"(printf '  linha 1\r\nlinha 2\r\n\r\n')");
  // An error would turn into "?" here and fail the comparison, so the check covers both success
  // and the untouched text.
  EXPECT_EQ(rodar_comando(R"(C:\testes\ok.exe)", {}, 60).value_or("?"), "  linha 1\r\nlinha 2\r\n\r\n");
}

TEST(Programas, ArgumentosChegamUmAUmSemInterpretador) {
  PcPosix pc;
  // Each argument is printed in its own brackets, so one that was split, joined or dropped would
  // show. An empty one must appear as [], and $(id) must come out as typed because no shell
  // expands it on the way.
  pc.programa(R"(C:\testes\args.exe)", R"(for a in "$@"; do printf '[%s]' "$a"; done)");
  auto r = rodar_comando(R"(C:\testes\args.exe)", {"a b", "$(id)", "\"q\"", "", ";|&"}, 60);
  EXPECT_EQ(r.value_or("?"), "[a b][$(id)][\"q\"][][;|&]");
}

TEST(Programas, ProgramaQueNaoIniciaNaoDeixaNadaNoLog) {
  PcPosix pc;
  // The folder exists, so the only thing missing is the file itself, and the expected error is 2,
  // file not found, rather than 3, path not found.
  ASSERT_TRUE(so::arquivos().criar_pastas(R"(C:\testes)"));
  testing::internal::CaptureStdout();
  auto r = rodar_programa(R"(C:\testes\nada.exe)", {"/x"}, 60);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(erro_de(r),
            "Failed to run C:\\testes\\nada.exe: O sistema não pode encontrar o arquivo especificado. (os error 2)");
}

TEST(Programas, LimiteZeroEncerraQuemAindaRoda) {
  PcPosix pc;
  pc.programa(R"(C:\testes\dorme.exe)", "exec sleep 600");
  testing::internal::CaptureStdout();
  // Zero is a limit that has already passed, not the absence of one: the program is ended at once
  // and the message says 0 s.
  auto r = rodar_programa(R"(C:\testes\dorme.exe)", {}, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(erro_de(r), "C:\\testes\\dorme.exe não terminou em 0 s e foi encerrado");
}

TEST(Programas, SaidaQueNaoEUtf8VemDaPaginaOemDoConsole) {
  PcPosix pc;
  const char* lang = std::getenv("LANG");
  // Copied because the text getenv points to may change once setenv runs.
  const std::string lang_antes = lang ? lang : "";
  ::setenv("LANG", "pt_BR.UTF-8", 1);
  const std::string texto = ler_fixture("windows/taskkill/im-not-found.pt-BR.txt");
  const std::string arquivo = pc.arquivo_temporario("oem.bin");
  // The fixture is UTF-8; it is stored here in code page 850 so the script can emit the bytes a
  // Brazilian console would.
  std::ofstream(arquivo, std::ios::binary) << base::para_cp850(texto);
  pc.programa(R"(C:\Windows\System32\taskkill.exe)", "cat " + arquivo + "; cat " + arquivo + " >&2; exit 128");
  auto r = rodar_programa("taskkill", {"/F", "/IM", "com.docker.service.exe"}, 60);
  // The variable is put back before the first ASSERT, which returns from the test on failure and
  // would otherwise leave the changed language to the tests that follow.
  if (lang) ::setenv("LANG", lang_antes.c_str(), 1);
  else ::unsetenv("LANG");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->saida_padrao, texto);
  EXPECT_EQ(r->saida_de_erro, texto);
  EXPECT_FALSE(r->sucesso);
}

TEST(Programas, DecodificacaoPelaPaginaDoIdiomaDaMaquina) {
  // The same byte reads differently by language: 0xC6 is ã in code page 850 and ╞ in 437, while
  // 0x82 is é in both. Bytes that already form valid UTF-8 pass unchanged whatever the language.
  const struct {
    const char* idioma;
    std::string bytes;
    std::string texto;
  } casos[] = {
      {"pt-BR", "n\xC6o", "não"},
      {"en-US", "n\xC6o", "n╞o"},
      {"en-US", "caf\x82", "café"},
      {"pt-BR", "já é UTF-8", "já é UTF-8"},
      {"en-US", "já é UTF-8", "já é UTF-8"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.idioma + std::string(" ") + c.texto);
    auto pc = sim::MaquinaDeTeste().idioma(c.idioma).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    EXPECT_EQ(acesso::decodificar_saida(c.bytes), c.texto);
  }
}

TEST(Programas, FerramentaSimuladaEscreveNaPaginaOemEVoltaComoTexto) {
  const std::string texto = ler_fixture("windows/taskkill/im-not-found.pt-BR.txt");
  // The text is captured by copy, so the substitute stays valid for as long as the registration
  // keeps it.
  sim::registrar_ferramenta("quelmo-teste-oem.exe", [texto](const so::PedidoDeProcesso&, sim::Maquina&,
                                                             sim::SaidaDoSubstituto& s) -> std::uint32_t {
    s.escrever_texto(texto);
    return 128;
  });
  auto pc = sim::MaquinaDeTeste().idioma("pt-BR").criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto r = rodar_programa(R"(C:\Ferramentas\quelmo-teste-oem.exe)", {}, 60);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->saida_padrao, texto);
  EXPECT_EQ(r->codigo, 128);
}

TEST(Programas, RotuloDoComando) {
  const std::string cem_e_sessenta(160, 'x');
  const std::string acentos(160, 'a');
  std::string cedilhas;
  // 161 letters of two bytes each, 322 bytes. Against the cut at byte 320 below they show that the
  // limit is 160 characters and not 160 bytes, and that no letter is split.
  for (int i = 0; i < 161; ++i) cedilhas += "ç";
  // Runs of white space, including the no-break and the ideographic space, become one plain space,
  // and the ends are trimmed before counting: 160 letters with three spaces on each side fit whole
  // and get no ellipsis.
  const struct {
    std::string comando;
    std::string rotulo;
  } casos[] = {
      {"  powercfg   /list ", "powercfg /list"},
      {"a\u00A0b\u3000\tc\r\nd", "a b c d"},
      {"", ""},
      {cem_e_sessenta, cem_e_sessenta},
      {cem_e_sessenta + "y", cem_e_sessenta + "…"},
      {cedilhas.substr(0, 320), cedilhas.substr(0, 320)},
      {cedilhas, cedilhas.substr(0, 320) + "…"},
      {"   " + cem_e_sessenta + "   ", cem_e_sessenta},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.comando);
    EXPECT_EQ(acesso::resumir_comando(c.comando), c.rotulo);
  }
}

TEST(Programas, SoFerramentasDaTabelaPartemDeUmNome) {
  auto pc = sim::MaquinaDeTeste()
                .com([](sim::EstadoDaMaquina& e) {
                  // The folder of this path is where PresentMon.exe is found below, as it ships
                  // beside the program and not in System32.
                  e.executavel_proprio = R"(C:\Program Files\QUELMO\quelmo.exe)";
                  e.placa_e_memoria.nvidia_smi = false;  // the card's tools are not installed here
                })
                .criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto& arq = so::arquivos();
  ASSERT_TRUE(arq.escrever(R"(C:\Windows\System32\notepad.exe)", "MZ"));
  ASSERT_TRUE(arq.escrever(R"(C:\Windows\explorer.exe)", "MZ"));
  ASSERT_TRUE(arq.escrever(R"(C:\Program Files\QUELMO\PresentMon.exe)", "MZ"));
  ASSERT_TRUE(arq.criar_pastas(R"(C:\Windows\System32\ping.exe)"));  // a folder in a tool's place

  const std::string ps = R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)";
  // Names match in any letter case, with or without .exe. A name with a separator or a drive
  // prefix is refused, since C:sc.exe would depend on the current folder of that drive.
  const struct {
    const char* nome;
    std::optional<std::string> caminho;
  } casos[] = {
      {"powershell", ps},
      {"PowerShell.exe", ps},
      {"POWERSHELL", ps},
      {"PowerCfg.EXE", R"(C:\Windows\System32\powercfg.exe)"},
      {"explorer", R"(C:\Windows\explorer.exe)"},
      {"PresentMon.exe", R"(C:\Program Files\QUELMO\PresentMon.exe)"},
      {"ping.exe.exe", std::nullopt},
      {"ping", std::nullopt},           // a folder is not a program
      {"notepad", std::nullopt},        // on disk, but not a tool of the table
      {"nvidia-smi", std::nullopt},     // in the table, but not on this machine
      {"tools\\x.exe", std::nullopt},
      {"./sc", std::nullopt},
      {"C:sc.exe", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(acesso::caminho_no_system32(c.nome), c.caminho);
  }

  // A full path is handed back as it is, even though this test never created the file; whether it
  // exists only matters when it is started.
  EXPECT_EQ(acesso::resolver_programa(R"(C:\Tools\x.exe)").value_or(""), R"(C:\Tools\x.exe)");
  // A refused name gives the same message as a missing program, so the caller has a single error
  // to handle.
  for (const char* recusado : {"notepad", "tools\\x.exe", "C:sc.exe", "ping"}) {
    SCOPED_TRACE(recusado);
    auto r = rodar_programa(recusado, {}, 60);
    EXPECT_EQ(erro_de(r), fmt::format("Failed to run {}: O sistema não pode encontrar o arquivo especificado. "
                                          "(os error 2)",
                                          recusado));
  }
}

}  // namespace
}  // namespace quelmo::testes
