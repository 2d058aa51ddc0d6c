#pragma once
// Fatal signals (SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL) on an alternate stack, and the stack read
// with its symbols.
#include <memory>

#include "so/falhas_fatais.hpp"

namespace quelmo::so::posix {

std::shared_ptr<FalhasFatais> falhas_fatais_posix();

}  // namespace quelmo::so::posix
