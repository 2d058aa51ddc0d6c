#pragma once
// Tests that open real windows need an X display. With DISPLAY set they use it; without, they start
// an Xvfb of their own (and xcompmgr, so transparent windows are composited as on a desktop), which
// ends with the test process. Xvfb picks a free display number itself (-displayfd), so test
// executables running side by side never meet. The process's own DISPLAY is left alone: other tests
// in the same executable pick their host from it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace quelmo::teste {

struct TelaDeTeste {
  std::string display;  // ":N"; empty when none could be had
  std::string erro;
};

inline pid_t iniciar_programa(const std::vector<std::string>& argv, int fd_extra = -1) {
  std::vector<char*> a;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  const int nulo = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nulo >= 0) {
    posix_spawn_file_actions_adddup2(&acoes, nulo, 0);
    posix_spawn_file_actions_adddup2(&acoes, nulo, 1);
    posix_spawn_file_actions_adddup2(&acoes, nulo, 2);
  }
  if (fd_extra >= 0) posix_spawn_file_actions_adddup2(&acoes, fd_extra, 3);
  pid_t pid = -1;
  if (posix_spawnp(&pid, a[0], &acoes, nullptr, a.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&acoes);
  if (nulo >= 0) close(nulo);
  return pid;
}

namespace detalhe {
inline std::vector<pid_t>& programas_da_tela() {
  static std::vector<pid_t> p;
  return p;
}
inline void parar_programas_da_tela() {
  for (pid_t p : programas_da_tela()) {
    kill(p, SIGTERM);
    waitpid(p, nullptr, 0);
  }
  programas_da_tela().clear();
}
}  // namespace detalhe

inline const TelaDeTeste& garantir_tela() {
  static const TelaDeTeste tela = [] {
    TelaDeTeste t;
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
      t.display = d;
      return t;
    }
    int canos[2];
    if (pipe2(canos, O_CLOEXEC) != 0) {
      t.erro = "pipe falhou";
      return t;
    }
    const pid_t xvfb = iniciar_programa(
        {"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"}, canos[1]);
    close(canos[1]);
    if (xvfb <= 0) {
      close(canos[0]);
      t.erro = "Xvfb não encontrado: rode scripts/dependencias.sh (pacote xvfb)";
      return t;
    }
    detalhe::programas_da_tela().push_back(xvfb);
    std::atexit(detalhe::parar_programas_da_tela);
    std::string numero;
    char c;
    while (read(canos[0], &c, 1) == 1 && c != '\n') numero += c;
    close(canos[0]);
    if (numero.empty()) {
      t.erro = "Xvfb não disse qual tela abriu";
      return t;
    }
    t.display = ":" + numero;
    // Without a compositor the windows still open; only transparency shows black.
    if (const pid_t comp = iniciar_programa({"env", "DISPLAY=" + t.display, "xcompmgr"}); comp > 0)
      detalhe::programas_da_tela().push_back(comp);
    return t;
  }();
  return tela;
}

}  // namespace quelmo::teste
