// so::Processos on the simulated PC: children are stand-ins (ferramentas.hpp); restarts of the
// program itself are recorded in the state and, when asked for, really start the host executable.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "base/textos.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "so/posix/sinais.hpp"
#include "simulado/maquina/contexto.hpp"
#include "simulado/registro/registro_guardado.hpp"

// POSIX leaves this declaration to the program.
extern char** environ;

namespace quelmo::so::simulado {
namespace {


// Double fork: the new program belongs to no one here and leaves no zombie.
void iniciar_no_host(const std::vector<std::string>& argumentos, const std::string& pasta, bool elevado) {
  char exe[4096];
  const auto n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  // readlink() writes no terminator, hence the byte kept free for it. On failure nothing starts,
  // and the caller is not told.
  if (n <= 0) return;
  exe[n] = '\0';
  std::vector<std::string> ambiente;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    // Old values are dropped before new ones are added: with a name present twice, getenv()
    // usually finds the first. QUELMO_PC_QUEDA is not passed on at all.
    if (v.starts_with("QUELMO_PC=") || v.starts_with("QUELMO_PC_ELEVADO=") || v.starts_with("QUELMO_PC_QUEDA="))
      continue;
    ambiente.emplace_back(v);
  }
  ambiente.push_back("QUELMO_PC=" + pasta);
  ambiente.push_back(std::string("QUELMO_PC_ELEVADO=") + (elevado ? "1" : "0"));
  // The pointer lists are complete before the fork because allocating memory in the child of a
  // threaded program may deadlock. They point into `exe`, `argumentos` and `ambiente`, which must
  // not change from here on.
  std::vector<char*> argv{exe};
  for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& a : ambiente) envp.push_back(a.data());
  envp.push_back(nullptr);
  const pid_t p = ::fork();
  if (p < 0) return;
  if (p == 0) {
    ::setsid();
    if (::fork() == 0) {
      posix::sinais_padrao_no_filho();
      ::execve(exe, argv.data(), envp.data());
      ::_exit(127);
    }
    ::_exit(0);
  }
  // Reaps the middle process, which exits at once; the wait does not last as long as the new
  // program.
  int status = 0;
  ::waitpid(p, &status, 0);
}

class ProcessosSimulados : public Processos {
 public:
  explicit ProcessosSimulados(std::shared_ptr<ContextoDaPlataforma> c) : c_(std::move(c)) {}

  ResultadoDoSo<std::unique_ptr<Filho>> iniciar(const PedidoDeProcesso& pedido) override {
    return iniciar_filho(c_->filhos, pedido, nullptr, false);
  }

  ResultadoDoSo<void> iniciar_proprio_elevado(const std::vector<std::string>& argumentos) override {
    return iniciar_de_novo(argumentos, true);
  }

  ResultadoDoSo<void> iniciar_proprio(const std::vector<std::string>& argumentos) override {
    return iniciar_de_novo(argumentos, false);
  }

  std::string pasta_do_sistema() override { return pasta_do_windows() + "\\System32"; }

  // GetWindowsDirectory: where Windows is installed, never the process's SystemRoot variable.
  std::string pasta_do_windows() override {
    return c_->maquina->consultar([](const EstadoDaMaquina& e) {
      const ValorDoRegistro* v =
          ler_valor(e.registro, Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)", "SystemRoot");
      // A missing, unreadable or empty value falls back to C:\Windows.
      auto t = v ? texto_do_valor(*v) : std::nullopt;
      return t && !t->empty() ? *t : std::string(R"(C:\Windows)");
    });
  }

  std::string executavel_proprio() override {
    return c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.executavel_proprio; });
  }

  std::uint32_t pid_proprio() override { return c_->pid_proprio; }

 private:
  // Both kinds of restart go through here in a fixed order: forced failure, record, refusal, real
  // start. The real start comes last, so a refused or unrecorded one launches nothing.
  ResultadoDoSo<void> iniciar_de_novo(const std::vector<std::string>& argumentos, bool elevado) {
    const char* operacao = elevado ? "processo.iniciar_proprio_elevado" : "processo.iniciar_proprio";
    if (auto f = efeito_em_codigo(*c_->maquina, operacao, executavel_proprio())) return erro(*f);
    bool aceito = true;
    const auto agora = c_->maquina->agora_utc_ns();
    auto r = c_->maquina->anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      aceito = true;
      if (elevado && !e.respostas_uac.empty()) {
        // Queued answers are used up one per elevated request, oldest first. With the queue empty
        // the request counts as accepted.
        aceito = e.respostas_uac.front();
        e.respostas_uac.pop_front();
      }
      // Refused requests are recorded too, with `aceito` false, before the caller gets the
      // cancellation.
      e.inicios_proprios.push_back({argumentos, elevado, aceito, agora});
      return {};
    });
    if (!r) return r;
    if (!aceito) return erro(ERRO_CANCELADO);
    if (c_->opcoes.iniciar_de_verdade) iniciar_no_host(argumentos, c_->maquina->pasta(), elevado);
    return {};
  }

  std::shared_ptr<ContextoDaPlataforma> c_;
};

}  // namespace

std::shared_ptr<Processos> criar_processos_simulados(std::shared_ptr<ContextoDaPlataforma> c) {
  // CreateProcess tells a missing file (its folder exists) from a missing folder.
  auto disco = std::make_shared<posix::ArquivosPosix>(c->maquina->pasta_do_disco(),
                                                      posix::OpcoesDeArquivos{.sem_caixa = true});
  // The hook holds its own share of `disco`, which keeps the disk view alive after this function
  // returns.
  c->filhos->codigo_de_ausente = [disco](const std::string& programa) -> CodigoDoSo {
    const auto pasta = base::pasta_de(programa);
    // Without an absolute Windows path there is no folder to judge, so the file is what is
    // missing.
    if (!pasta || !base::e_absoluto_windows(programa)) return ERRO_ARQUIVO_NAO_ENCONTRADO;
    auto m = disco->metadados(*pasta);
    // For C:\Jogos\a.exe, an existing C:\Jogos gives "file not found"; if it is absent or is not a
    // folder, "path not found".
    return m && m->pasta ? ERRO_ARQUIVO_NAO_ENCONTRADO : ERRO_CAMINHO_NAO_ENCONTRADO;
  };
  // The context is moved last, since the lines above still use it.
  return std::make_shared<ProcessosSimulados>(std::move(c));
}

}  // namespace quelmo::so::simulado
