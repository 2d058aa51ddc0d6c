#pragma once
// What a child started by fork and exec gets back: default dispositions and nothing blocked, so it
// runs as if a user had started it (the program itself ignores SIGPIPE). Between fork and exec only:
// async-signal-safe calls.
#include <signal.h>

namespace quelmo::so::posix {

inline void sinais_padrao_no_filho() {
  for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
  sigset_t nenhum;
  sigemptyset(&nenhum);
  ::sigprocmask(SIG_SETMASK, &nenhum, nullptr);
}

}  // namespace quelmo::so::posix
