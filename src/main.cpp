// The program: the simulated PC as the platform, then the process entry.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/inicio.hpp"
#include "so/fim_do_processo.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"

int main(int argc, char** argv) {
  // A write to a peer that went away (a server cut at its deadline, a reader that closed its pipe)
  // must fail that write, not end the program. Children get the default back where they start.
  struct sigaction ignorar {};
  ignorar.sa_handler = SIG_IGN;
  sigemptyset(&ignorar.sa_mask);
  ::sigaction(SIGPIPE, &ignorar, nullptr);
  auto plataforma = quelmo::so::simulado::plataforma_padrao();
  if (!plataforma) {
    std::fprintf(stderr, "quelmo: não consegui abrir o PC simulado: %s\n", plataforma.error().c_str());
    return 101;
  }
  quelmo::so::instalar_plataforma(*plataforma);
  const int codigo = quelmo::app::run(std::vector<std::string>(argv, argv + argc));
  // Background tasks run until the very end; leaving without static destruction keeps them from
  // meeting objects already gone. A write or a change they began finishes first.
  quelmo::so::terminar_o_processo(codigo);
}
