#pragma once
// Linux has no event tracing of Windows: every call answers ERRO_NAO_SUPORTADO.
#include <memory>

#include "so/rastreamento.hpp"

namespace quelmo::so::posix {

std::shared_ptr<Rastreamento> criar_rastreamento_posix();

}  // namespace quelmo::so::posix
