#include "so/posix/falhas_posix.hpp"

#define BACKWARD_HAS_DW 1
#include <backward.hpp>
#include <sys/mman.h>

#include <atomic>
#include <csignal>
#include <sstream>

namespace quelmo::so::posix {
namespace {

std::atomic<AoFalharFatalmente> ao_falhar_instalado{nullptr};

void ao_receber_sinal(int s) {
  // Best effort: the process is ending anyway, and the crash file is worth the risk of calling
  // functions that are not async-signal-safe.
  if (auto f = ao_falhar_instalado.load()) f(FalhaFatal{FalhaFatal::Tipo::Sinal, static_cast<std::uint32_t>(s)});
  std::signal(s, SIG_DFL);
  std::raise(s);
}

class FalhasFataisPosix : public FalhasFatais {
 public:
  void instalar(AoFalharFatalmente ao_falhar) override {
    ao_falhar_instalado.store(ao_falhar);
    // An alternate stack so that a stack overflow can still be recorded. Large: symbolising the
    // stack needs room, and this is the stack the handler runs on. Mapped, not filled: its pages cost
    // nothing until a handler touches them, where zeroing 8 MiB up front delayed every start.
    constexpr std::size_t TAMANHO_DA_PILHA = 8u << 20;
    static void* const pilha_alternativa = mmap(nullptr, TAMANHO_DA_PILHA, PROT_READ | PROT_WRITE,
                                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (pilha_alternativa != MAP_FAILED) {
      stack_t ss{};
      ss.ss_sp = pilha_alternativa;
      ss.ss_size = TAMANHO_DA_PILHA;
      sigaltstack(&ss, nullptr);
    }
    for (int s : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) {
      struct sigaction sa {};
      sa.sa_handler = ao_receber_sinal;
      sa.sa_flags = SA_ONSTACK;
      sigemptyset(&sa.sa_mask);
      sigaction(s, &sa, nullptr);
    }
  }

  std::string pilha() override {
    try {
      backward::StackTrace st;
      st.load_here(64);
      backward::Printer impressora;
      impressora.color_mode = backward::ColorMode::never;
      impressora.address = true;
      impressora.snippet = false;
      std::ostringstream saida;
      impressora.print(st, saida);
      return saida.str();
    } catch (...) {
      return {};
    }
  }
};

}  // namespace

std::shared_ptr<FalhasFatais> falhas_fatais_posix() { return std::make_shared<FalhasFataisPosix>(); }

}  // namespace quelmo::so::posix
