#include "simulado/maquina/processo_parado.hpp"

#include <dirent.h>
#include <fcntl.h>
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

// Reads a small /proc file whole into `buf`; the length, or -1.
ssize_t ler_pequeno(const char* caminho, char* buf, std::size_t cap) {
  const int fd = ::open(caminho, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t n = ::read(fd, buf, cap - 1);
  ::close(fd);
  if (n >= 0) buf[n] = '\0';
  return n;
}

// One reading of every thread; false when a thread went away mid-reading (the next call will do).
bool ler(std::vector<Leitura>& saida, const std::vector<pid_t>& ignorar) {
  saida.clear();
  DIR* d = ::opendir("/proc/self/task");
  if (!d) return false;
  bool ok = true;
  char caminho[64];
  char buf[1024];
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const pid_t tid = static_cast<pid_t>(std::atoi(e->d_name));
    if (std::find(ignorar.begin(), ignorar.end(), tid) != ignorar.end()) continue;
    Leitura l{tid, false, 0};
    std::snprintf(caminho, sizeof caminho, "/proc/self/task/%d/stat", tid);
    if (ler_pequeno(caminho, buf, sizeof buf) <= 0) { ok = false; break; }
    // The state follows the command name, which may itself hold ')' and spaces.
    const char* fecha = std::strrchr(buf, ')');
    if (!fecha || fecha[1] != ' ') { ok = false; break; }
    l.ocupada = fecha[2] == 'R' || fecha[2] == 'D';
    std::snprintf(caminho, sizeof caminho, "/proc/self/task/%d/schedstat", tid);
    if (ler_pequeno(caminho, buf, sizeof buf) <= 0) { ok = false; break; }
    l.rodou_ns = std::strtoull(buf, nullptr, 10);
    saida.push_back(l);
  }
  ::closedir(d);
  std::sort(saida.begin(), saida.end(), [](const Leitura& a, const Leitura& b) { return a.tid < b.tid; });
  return ok;
}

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
  std::vector<Leitura> a, b;
  if (!ler(a, ignorar) || !ler(b, ignorar) || a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].tid != b[i].tid || a[i].ocupada || b[i].ocupada || a[i].rodou_ns != b[i].rodou_ns) return false;
  return true;
}

}  // namespace quelmo::so::simulado
