#pragma once
// The posix platform: real Linux children, files and clock. With a root, Windows paths live under
// it (R/C/..., R/UNC/...); without one, files and programs are absolute host paths.
#include <memory>
#include <string>

#include "so/plataforma.hpp"

namespace quelmo::so::posix {

std::shared_ptr<Plataforma> plataforma_posix(std::string raiz = "", bool sem_caixa = false);

}  // namespace quelmo::so::posix
