#pragma once
// A program a test starts gets the signals a user's start gives it: default dispositions and nothing
// blocked. The test process itself may ignore SIGPIPE (its stand-in servers do), and a child would
// otherwise inherit that and hide a write that ends the program.
#include <signal.h>
#include <spawn.h>

namespace quelmo::teste {

// Between fork and exec: async-signal-safe calls only.
inline void sinais_do_usuario_no_filho() {
  for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
  sigset_t nenhum;
  sigemptyset(&nenhum);
  ::sigprocmask(SIG_SETMASK, &nenhum, nullptr);
}

// For posix_spawn.
struct AtributosDoUsuario {
  posix_spawnattr_t a;
  AtributosDoUsuario() {
    posix_spawnattr_init(&a);
    sigset_t todos, nenhum;
    sigfillset(&todos);
    sigemptyset(&nenhum);
    posix_spawnattr_setsigdefault(&a, &todos);
    posix_spawnattr_setsigmask(&a, &nenhum);
    posix_spawnattr_setflags(&a, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~AtributosDoUsuario() { posix_spawnattr_destroy(&a); }
  AtributosDoUsuario(const AtributosDoUsuario&) = delete;
  AtributosDoUsuario& operator=(const AtributosDoUsuario&) = delete;
};

}  // namespace quelmo::teste
