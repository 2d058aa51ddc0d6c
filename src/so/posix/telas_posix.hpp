#pragma once
// Displays of Windows are not read on Linux: no devices, no modes, EDID ERRO_NAO_SUPORTADO.
#include <memory>

#include "so/telas.hpp"

namespace quelmo::so::posix {

std::shared_ptr<Telas> criar_telas_posix();

}  // namespace quelmo::so::posix
