#pragma once
// The faults the system ends a process for (signals on Linux, structured exceptions on Windows) and
// the stack of the calling thread. The crash texts and files stay above, in base.
#include <cstdint>
#include <string>

namespace quelmo::so {

struct FalhaFatal {
  enum class Tipo : std::uint8_t { Sinal, Excecao };
  Tipo tipo = Tipo::Sinal;
  std::uint32_t codigo = 0;  // the signal's number, or the exception's code (EXCEPTION_ACCESS_VIOLATION...)
};

// Called on the faulting thread, once per fault, before the process ends as the system ends it.
using AoFalharFatalmente = void (*)(const FalhaFatal&);

class FalhasFatais {
 public:
  virtual ~FalhasFatais() = default;
  // Process-wide and for good; a stack overflow still reaches `ao_falhar`. Installing again replaces it.
  virtual void instalar(AoFalharFatalmente ao_falhar) = 0;
  // The calling thread's return addresses, one per line, with module and symbol where known; empty
  // when they cannot be read.
  virtual std::string pilha() = 0;
};

}  // namespace quelmo::so
