/*
 * Starts host programs with posix_spawn and follows them through pipes and a pidfd. iniciar()
 * turns the requested paths into host paths, checks them, opens the pipes, spawns the child in its
 * own process group and hands the pid and pipe ends to a FilhoPosix, which owns them from then on.
 * Waiting only looks at the child and leaves it a zombie. Reaping falls to the FilhoPosix
 * destructor or, for a child that outlives it, to the Pendentes list shared with ProcessosPosix.
 */
#include "so/posix/processos_posix.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "so/posix/ambiente.hpp"
#include "so/posix/erros_posix.hpp"
#include "so/posix/relogio_posix.hpp"

extern char** environ;

namespace quelmo::so::posix {
namespace {


// A pipe end that landed on 0, 1 or 2 (the parent had closed those) would be clobbered by the
// child's own dup2 onto them.
int acima_de_2(int fd) {
  if (fd > 2) return fd;
  // Takes the lowest free number from 3 up and keeps the close-on-exec mark. The old descriptor is
  // closed even when this fails and gives -1.
  const int novo = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return novo;
}

// Has no destructor: whoever opens it must call fechar() or pass the ends on.
struct Cano {
  int ler = -1;
  int escrever = -1;
  // After false one end may still be open, so the caller has to run fechar() all the same.
  bool abrir() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    ler = acima_de_2(fds[0]);
    escrever = acima_de_2(fds[1]);
    return ler >= 0 && escrever >= 0;
  }
  void fechar() {
    if (ler >= 0) ::close(ler);
    if (escrever >= 0) ::close(escrever);
    ler = escrever = -1;
  }
};

}  // namespace

// Children whose handle went while they still ran: reaped without waiting whenever a child starts or
// a handle goes, so no thread is left waiting on one. One still running when the last of these goes
// stays a zombie until the process ends.
struct ProcessosPosix::Pendentes {
  std::mutex m;
  std::vector<pid_t> pids;
  void colher() {
    std::lock_guard g(m);
    // waitpid gives 0 while the child runs, and only then does the pid stay listed. A pid means it
    // was reaped now, and -1 that there is nothing left to reap; both drop the entry.
    std::erase_if(pids, [](pid_t p) { return ::waitpid(p, nullptr, WNOHANG) != 0; });
  }
  void deixar(pid_t p) {
    std::lock_guard g(m);
    pids.push_back(p);
  }
};

namespace {

// Owns the child's pid and the parent's ends of its pipes; entrada is -1 when no input was asked
// for. Each pipe has its own lock, so one thread can block reading the output while another reads
// the errors or writes the input.
class FilhoPosix : public Filho {
 public:
  FilhoPosix(pid_t pid, int saida, int erro, int entrada, std::shared_ptr<Relogio> relogio,
             std::shared_ptr<ProcessosPosix::Pendentes> pendentes)
      : pid_(pid), saida_(saida), erro_(erro), entrada_(entrada), relogio_(std::move(relogio)),
        pendentes_(std::move(pendentes)) {
    // Gives -1 where the kernel cannot open one, and esperar() then falls back to short sleeps.
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  }

  ~FilhoPosix() override {
    fechar_entrada();
    {
      std::lock_guard g(trava_saida_);
      fechar(saida_);
    }
    {
      std::lock_guard g(trava_erro_);
      fechar(erro_);
    }
    if (pidfd_ >= 0) ::close(pidfd_);
    // The exited child was kept as a zombie so its group id could not be reused; let it go now.
    // A child still running goes on, as on Windows, and is reaped once it has ended.
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) pendentes_->deixar(pid_);
    pendentes_->colher();
  }

  std::uint32_t pid() const override { return static_cast<std::uint32_t>(pid_); }

  std::string ler_saida() override { return ler(trava_saida_, saida_); }
  std::string ler_erro() override { return ler(trava_erro_, erro_); }

  ResultadoDoSo<void> escrever_entrada(std::string_view bytes) override {
    std::lock_guard g(trava_entrada_);
    if (entrada_ < 0) return erro(ERRO_HANDLE_INVALIDO);
    // A child that closed its input must give an error here, not a SIGPIPE that ends the program.
    sigset_t cano, anterior, pendentes;
    sigemptyset(&cano);
    sigaddset(&cano, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &cano, &anterior);
    sigpending(&pendentes);
    // A SIGPIPE that was already waiting belongs to someone else and must not be swallowed below.
    const bool ja_pendente = sigismember(&pendentes, SIGPIPE);
    int e = 0;
    while (!bytes.empty()) {
      const auto n = ::write(entrada_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        e = errno;
        break;
      }
      // A pipe may take only part of the bytes; the loop goes on with the rest, blocking while the
      // child does not read. The lock is held meanwhile, so fechar_entrada() from another thread
      // waits.
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // Only EPIPE comes with a signal. It is consumed while still blocked, since restoring the mask
    // first would deliver it.
    if (e == EPIPE && !ja_pendente) {
      const timespec zero{0, 0};
      while (sigtimedwait(&cano, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
    if (e != 0) return erro(codigo_de_errno(e));
    return {};
  }

  void fechar_entrada() override {
    std::lock_guard g(trava_entrada_);
    fechar(entrada_);
  }

  std::optional<std::uint32_t> esperar(Duracao limite) override {
    const auto fim = relogio_->monotonico() + limite;
    while (true) {
      // Looked at before the limit, so a zero limit still reports a child that has ended.
      if (auto c = ver_se_terminou()) return c;
      const auto agora = relogio_->monotonico();
      if (agora >= fim) return std::nullopt;
      // Short real slices: the clock's speed may change while we wait.
      const auto real = std::min<std::chrono::nanoseconds>(relogio_->em_tempo_real(fim - agora),
                                                            std::chrono::milliseconds(pidfd_ >= 0 ? 100 : 5));
      if (pidfd_ >= 0) {
        // A pidfd turns readable when the process ends, so the wait stops early. With 250 ms left
        // and a clock at real speed the slices are 100, 100 and 50 ms; an interrupted one just
        // leads to another look.
        pollfd p{pidfd_, POLLIN, 0};
        const timespec t{static_cast<time_t>(real.count() / 1'000'000'000),
                         static_cast<long>(real.count() % 1'000'000'000)};
        ::ppoll(&p, 1, &t, nullptr);
      } else {
        std::this_thread::sleep_for(real);
      }
    }
  }

  void matar_arvore() override {
    // iniciar() makes the child leader of its own group, so the group id equals pid_ and the
    // negative pid reaches the whole group. The lock keeps terminou_ steady between the two kills.
    std::lock_guard g(trava_estado_);
    // While the leader is not reaped its id cannot go to another group, so this reaches only ours,
    // grandchildren included, even after the leader itself has ended.
    if (::kill(-pid_, SIGKILL) != 0 && !terminou_) ::kill(pid_, SIGKILL);
  }

 private:
  static void fechar(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // Blocks until something arrives and returns up to 64 KiB of it. An empty string means the
  // stream is over, by end of file or by a read error; the descriptor is closed then, so later
  // calls return empty at once.
  std::string ler(std::mutex& trava, int& fd) {
    std::lock_guard g(trava);
    if (fd < 0) return {};
    std::string buf(65536, '\0');
    while (true) {
      const auto n = ::read(fd, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fechar(fd);
        return {};
      }
      buf.resize(static_cast<std::size_t>(n));
      return buf;
    }
  }

  // Looks without reaping (WNOWAIT): the zombie keeps the process group id ours.
  std::optional<std::uint32_t> ver_se_terminou() {
    std::lock_guard g(trava_estado_);
    if (terminou_) return codigo_;
    // Zeroed because with WNOHANG a child that is still running gives success and si_pid 0, which
    // is the test made below.
    siginfo_t info{};
    int r;
    do r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    while (r < 0 && errno == EINTR);
    if (r < 0) {
      // Someone else in the process reaped it (waitpid(-1)); its code is lost.
      if (errno == ECHILD) {
        terminou_ = true;
        codigo_ = 0xFFFFFFFFu;
        return codigo_;
      }
      // Other failures count as still running, so esperar() tries again until its limit.
      return std::nullopt;
    }
    if (info.si_pid == 0) return std::nullopt;
    terminou_ = true;
    codigo_ = codigo_de_saida(info.si_code, info.si_status);
    return codigo_;
  }

  const pid_t pid_;
  int pidfd_ = -1;
  // trava_estado_ guards terminou_ and codigo_; the other three guard one descriptor each.
  std::mutex trava_saida_, trava_erro_, trava_entrada_, trava_estado_;
  int saida_, erro_, entrada_;
  bool terminou_ = false;
  std::uint32_t codigo_ = 0;
  std::shared_ptr<Relogio> relogio_;
  std::shared_ptr<ProcessosPosix::Pendentes> pendentes_;
};

// Ties destroy to the scope, so that each return of iniciar() after this point frees the list.
struct AcoesDeArquivo {
  posix_spawn_file_actions_t a;
  AcoesDeArquivo() { posix_spawn_file_actions_init(&a); }
  ~AcoesDeArquivo() { posix_spawn_file_actions_destroy(&a); }
};

struct Atributos {
  posix_spawnattr_t a;
  Atributos() { posix_spawnattr_init(&a); }
  ~Atributos() { posix_spawnattr_destroy(&a); }
};

// Copies the environment under its lock, because another thread may change it, then lets extra
// replace entries. The "=" in the prefix matters: a new PATH removes "PATH=/bin" but not
// "PATHEXT=.EXE". If extra repeats a name, the last value wins.
std::vector<std::string> ambiente_do_filho(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> amb;
  {
    std::lock_guard g(trava_do_ambiente());
    for (char** e = environ; e && *e; ++e) amb.emplace_back(*e);
  }
  for (const auto& [nome, valor] : extra) {
    const std::string prefixo = nome + "=";
    std::erase_if(amb, [&](const std::string& s) { return s.starts_with(prefixo); });
    amb.push_back(prefixo + valor);
  }
  return amb;
}

}  // namespace

// valor is an exit status when como is CLD_EXITED and a signal number otherwise. exit(5) gives 5,
// SIGKILL gives 1 and SIGHUP, signal 1 with no case here, gives 129. The codes can coincide:
// exit(3) and SIGABRT both give 3.
std::uint32_t codigo_de_saida(int como, int valor) {
  if (como == CLD_EXITED) return static_cast<std::uint32_t>(valor);
  switch (valor) {
    case SIGKILL:
    case SIGTERM: return 1;
    case SIGSEGV:
    case SIGBUS: return 0xC0000005u;
    case SIGILL: return 0xC000001Du;
    case SIGFPE: return 0xC0000094u;
    case SIGABRT: return 3;
    default: return 128u + static_cast<std::uint32_t>(valor);
  }
}

// A null clock or map is replaced by a default one, and the default map accepts only absolute host
// paths. Pendentes is shared with the children, since a FilhoPosix may outlive this object.
ProcessosPosix::ProcessosPosix(std::shared_ptr<Relogio> relogio, std::shared_ptr<const MapaDeCaminhos> mapa)
    : relogio_(relogio ? std::move(relogio) : std::make_shared<RelogioPosix>()),
      mapa_(mapa ? std::move(mapa) : std::make_shared<MapaDeCaminhos>()),
      pendentes_(std::make_shared<Pendentes>()) {}

ProcessosPosix::~ProcessosPosix() { pendentes_->colher(); }

ResultadoDoSo<std::string> ProcessosPosix::no_host(const std::string& caminho) const {
  // A host path skips the map even when there is a root.
  if (caminho.starts_with('/')) return caminho;
  return mapa_->mapear(caminho);
}

ResultadoDoSo<std::unique_ptr<Filho>> ProcessosPosix::iniciar(const PedidoDeProcesso& pedido) {
  pendentes_->colher();
  auto programa = no_host(pedido.programa);
  if (!programa) return erro(programa.error());
  struct stat st;
  if (::stat(programa->c_str(), &st) != 0) {
    if (errno != ENOENT) return erro(codigo_de_errno(errno));
    const auto barra = programa->rfind('/');
    // For "/opt/x/prog" the folder is "/opt/x". For "/prog" the slash is at 0 and substr would
    // give an empty string, hence the "/".
    const std::string pasta = barra == 0 ? "/" : programa->substr(0, barra);
    struct stat sp;
    const bool pasta_existe = ::stat(pasta.c_str(), &sp) == 0 && S_ISDIR(sp.st_mode);
    return erro(pasta_existe ? ERRO_ARQUIVO_NAO_ENCONTRADO : ERRO_CAMINHO_NAO_ENCONTRADO);
  }
  if (S_ISDIR(st.st_mode) || ::access(programa->c_str(), X_OK) != 0) return erro(ERRO_ACESSO_NEGADO);

  std::optional<std::string> pasta;
  if (pedido.pasta) {
    auto p = no_host(*pedido.pasta);
    if (!p) return erro(ERRO_NOME_DE_PASTA_INVALIDO);
    struct stat sp;
    // CreateProcess answers ERROR_DIRECTORY for a working folder it cannot use.
    if (::stat(p->c_str(), &sp) != 0 || !S_ISDIR(sp.st_mode)) return erro(ERRO_NOME_DE_PASTA_INVALIDO);
    pasta = std::move(*p);
  }

  // From here on the pipe named erro hides the function, which is why the calls below say
  // so::erro.
  Cano saida, erro, entrada;
  const auto fechar_tudo = [&] {
    saida.fechar();
    erro.fechar();
    entrada.fechar();
  };
  if (!saida.abrir() || !erro.abrir() || (pedido.com_entrada && !entrada.abrir())) {
    // Saved first, because the closes may overwrite errno.
    const int e = errno;
    fechar_tudo();
    return so::erro(codigo_de_errno(e));
  }

  // The child runs these actions in the order added. The dup2 calls must come before the
  // closefrom, which would otherwise close the pipe ends they copy; the copies on 0, 1 and 2
  // survive exec because dup2 drops the close-on-exec mark.
  AcoesDeArquivo acoes;
  if (pedido.com_entrada) posix_spawn_file_actions_adddup2(&acoes.a, entrada.ler, 0);
  else posix_spawn_file_actions_addopen(&acoes.a, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&acoes.a, saida.escrever, 1);
  posix_spawn_file_actions_adddup2(&acoes.a, erro.escrever, 2);
  if (pasta) posix_spawn_file_actions_addchdir_np(&acoes.a, pasta->c_str());
  // Descriptors other code opened without O_CLOEXEC would otherwise keep our pipes or files alive.
  posix_spawn_file_actions_addclosefrom_np(&acoes.a, 3);

  Atributos atributos;
  sigset_t vazio, todos;
  sigemptyset(&vazio);
  sigfillset(&todos);
  // Blocked and ignored signals would pass through exec to the child, so the mask is emptied and
  // the handlers go back to default. Group 0 means a new group named after the child, on which
  // matar_arvore() depends.
  posix_spawnattr_setflags(&atributos.a, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&atributos.a, 0);
  posix_spawnattr_setsigmask(&atributos.a, &vazio);
  posix_spawnattr_setsigdefault(&atributos.a, &todos);

  std::vector<std::string> args;
  args.reserve(pedido.argumentos.size() + 1);
  args.push_back(*programa);
  for (const auto& a : pedido.argumentos) args.push_back(a);
  // argv and envp point into args and amb, so neither vector may change until posix_spawn returns.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto amb = ambiente_do_filho(pedido.ambiente_extra);
  std::vector<char*> envp;
  for (auto& e : amb) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  // The error comes as the return value, not in errno.
  const int e = ::posix_spawn(&pid, programa->c_str(), &acoes.a, &atributos.a, argv.data(), envp.data());
  ::close(saida.escrever);
  ::close(erro.escrever);
  if (entrada.ler >= 0) ::close(entrada.ler);
  // The child's ends are closed here because a write end left open in the parent would keep ler()
  // from ever seeing end of file. The -1 stops fechar_tudo() from closing them twice.
  saida.escrever = erro.escrever = entrada.ler = -1;
  if (e != 0) {
    fechar_tudo();
    return so::erro(codigo_de_errno(e));
  }
  return std::make_unique<FilhoPosix>(pid, saida.ler, erro.ler, entrada.escrever, relogio_, pendentes_);
}

ResultadoDoSo<void> ProcessosPosix::iniciar_proprio_elevado(const std::vector<std::string>&) {
  return erro(ERRO_NAO_SUPORTADO);
}

ResultadoDoSo<void> ProcessosPosix::iniciar_proprio(const std::vector<std::string>&) {
  return erro(ERRO_NAO_SUPORTADO);
}

// A Windows path: iniciar() finds it as R/C/Windows/System32 under a root, and with an empty root
// the map refuses it.
std::string ProcessosPosix::pasta_do_sistema() { return "C:\\Windows\\System32"; }

std::string ProcessosPosix::pasta_do_windows() { return "C:\\Windows"; }

std::string ProcessosPosix::executavel_proprio() {
  std::string buf(4096, '\0');
  // readlink adds no terminator and cuts what does not fit, so a path longer than 4096 bytes comes
  // back shortened. The result is a host path, which no_host() passes unchanged.
  const auto n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0) return {};
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

std::uint32_t ProcessosPosix::pid_proprio() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace quelmo::so::posix
