#pragma once
#include <memory>

#include "so/plataforma.hpp"

namespace quelmo::so::win32 {

// The real Windows machine this program runs on.
std::shared_ptr<Plataforma> plataforma_win32();

}  // namespace quelmo::so::win32
