#pragma once
// Structured exceptions no handler took (SetUnhandledExceptionFilter, with room kept on the stack for
// an overflow), and the stack read with RtlCaptureStackBackTrace: the program's own frames named from its
// symbol table or its debug file (simbolos_pe.hpp), the other modules' by the symbol handler.
#include <memory>

#include "so/falhas_fatais.hpp"

namespace quelmo::so::win32 {

std::shared_ptr<FalhasFatais> falhas_fatais_win32();

}  // namespace quelmo::so::win32
