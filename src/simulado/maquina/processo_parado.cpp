#include "simulado/maquina/processo_parado.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace quelmo::so::simulado {
namespace {

struct Leitura {
  pid_t tid;
  bool ocupada;
  std::uint64_t rodou_ns;
};

std::mutex trava_dos_relogios;
std::vector<pid_t>& threads_dos_relogios() {
  static auto* v = new std::vector<pid_t>;  // kept: a mover may still leave while static objects are destroyed
  return *v;
}

// A thread's /proc files, kept open between readings: opening one walks procfs, most of what a
// reading costs, and the mover reads every thread twice a millisecond while the program works.
struct Abertos {
  pid_t tid;
  int stat = -1;
  int schedstat = -1;
  int chamada = -1;
};

// A thread asleep in one of these waits for its output to be taken (a pipe or socket whose reader is
// slow): the program is still at work, however long the reader, outside it, takes.
bool escreve(long chamada) {
  switch (chamada) {
    case SYS_write:
    case SYS_writev:
    case SYS_pwrite64:
    case SYS_pwritev:
    case SYS_pwritev2:
    case SYS_sendto:
    case SYS_sendmsg:
    case SYS_sendmmsg:
      return true;
    default:
      return false;
  }
}

// Past this many threads the rest are opened at each reading, so the descriptors kept stay well
// below the process's limit.
constexpr std::size_t MAXIMO_DE_ABERTOS = 128;

class Threads {
 public:
  enum class Vista { falhou, ocupada, lida };

  Threads() = default;
  Threads(const Threads&) = delete;
  Threads& operator=(const Threads&) = delete;
  ~Threads() {
    for (Abertos& a : abertos_) fechar(a);
    fechar(avulso_);
    if (pasta_) ::closedir(pasta_);
  }

  // Two readings in a row; see processo_parado.
  bool parado(const std::vector<pid_t>& ignorar) {
    // A busy thread in the first reading already answers; the second only looks for one woken meanwhile.
    if (ler(a_, ignorar, true) != Vista::lida) return false;
    if (ler(b_, ignorar, false) != Vista::lida || a_.size() != b_.size()) return false;
    for (std::size_t i = 0; i < a_.size(); ++i)
      if (a_[i].tid != b_[i].tid || b_[i].ocupada || a_[i].rodou_ns != b_[i].rodou_ns) return false;
    return true;
  }

 private:

  // One reading of every thread but `ignorar`'s, sorted by tid. `falhou`: a thread went away
  // mid-reading (the next call will do). `ocupada`: `ate_ocupada` and a thread was runnable or in an
  // uninterruptible wait; the reading stops there.
  Vista ler(std::vector<Leitura>& saida, const std::vector<pid_t>& ignorar, bool ate_ocupada) {
    saida.clear();
    if (!pasta_) pasta_ = ::opendir("/proc/self/task");
    if (!pasta_) return Vista::falhou;
    ::rewinddir(pasta_);
    vistos_.clear();
    while (dirent* e = ::readdir(pasta_)) {
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      const pid_t tid = static_cast<pid_t>(std::atoi(e->d_name));
      if (std::find(ignorar.begin(), ignorar.end(), tid) == ignorar.end()) vistos_.push_back(tid);
    }
    std::sort(vistos_.begin(), vistos_.end());
    esquecer_os_que_sairam();
    for (const pid_t tid : vistos_) {
      Leitura l{tid, false, 0};
      Abertos& a = abertos_de(tid);
      // The state follows the command name, which may itself hold ')' and spaces.
      if (ler_arquivo(a, a.stat, "stat") <= 0) return Vista::falhou;
      const char* fecha = std::strrchr(buf_, ')');
      if (!fecha || fecha[1] != ' ') return Vista::falhou;
      l.ocupada = fecha[2] == 'R' || fecha[2] == 'D';
      // In the first reading only: one that went into such a write since then has run, as the second sees.
      if (!l.ocupada && ate_ocupada && fecha[2] == 'S' && ler_arquivo(a, a.chamada, "syscall") > 0)
        l.ocupada = escreve(std::strtol(buf_, nullptr, 10));
      if (l.ocupada && ate_ocupada) return Vista::ocupada;
      if (ler_arquivo(a, a.schedstat, "schedstat") <= 0) return Vista::falhou;
      l.rodou_ns = std::strtoull(buf_, nullptr, 10);
      saida.push_back(l);
      if (&a == &avulso_) fechar(a);  // beyond the kept ones
    }
    return Vista::lida;
  }

  static void fechar(Abertos& a) {
    for (int* fd : {&a.stat, &a.schedstat, &a.chamada}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  void esquecer_os_que_sairam() {
    std::erase_if(abertos_, [&](Abertos& a) {
      if (std::binary_search(vistos_.begin(), vistos_.end(), a.tid)) return false;
      fechar(a);
      return true;
    });
  }

  // The kept entry of `tid` (sorted by tid), or the spare one when too many are kept.
  Abertos& abertos_de(pid_t tid) {
    auto it = std::lower_bound(abertos_.begin(), abertos_.end(), tid, [](const Abertos& a, pid_t t) { return a.tid < t; });
    if (it != abertos_.end() && it->tid == tid) return *it;
    if (abertos_.size() >= MAXIMO_DE_ABERTOS) {
      fechar(avulso_);
      avulso_.tid = tid;
      return avulso_;
    }
    return *abertos_.insert(it, Abertos{tid});
  }

  // The file whole into buf_, from a kept descriptor when there is one; a descriptor that no longer
  // reads (its thread ended and the tid came back as another) is opened again, once.
  ssize_t ler_arquivo(Abertos& a, int& fd, const char* nome) {
    for (int vez = 0; vez < 2; ++vez) {
      if (fd < 0) {
        char caminho[64];
        std::snprintf(caminho, sizeof caminho, "/proc/self/task/%d/%s", a.tid, nome);
        fd = ::open(caminho, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return -1;
      }
      const ssize_t n = ::pread(fd, buf_, sizeof buf_ - 1, 0);
      if (n > 0) {
        buf_[n] = '\0';
        return n;
      }
      ::close(fd);
      fd = -1;
    }
    return -1;
  }

  DIR* pasta_ = nullptr;
  std::vector<Leitura> a_, b_;
  std::vector<pid_t> vistos_;
  std::vector<Abertos> abertos_;
  Abertos avulso_{0};
  char buf_[1024];
};

// Each mover keeps its own, so no lock is held across a look, and a forked child's mover, a new thread,
// reads its own process rather than descriptors of its parent's threads.
thread_local Threads threads;

}  // namespace

void contar_como_relogio(pid_t tid, bool sim) {
  std::lock_guard g(trava_dos_relogios);
  auto& v = threads_dos_relogios();
  if (sim) v.push_back(tid);
  else v.erase(std::remove(v.begin(), v.end(), tid), v.end());
}

bool processo_parado() {
  std::vector<pid_t> ignorar;
  {
    std::lock_guard g(trava_dos_relogios);
    ignorar = threads_dos_relogios();
  }
  return threads.parado(ignorar);
}

}  // namespace quelmo::so::simulado
