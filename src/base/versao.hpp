#pragma once
// The program's version, as the build gives it: the CMake project's version, which the Windows
// resources and the zip's LEIA-ME take as well.
#include <string_view>

#ifndef QUELMO_VERSAO
#error "QUELMO_VERSAO vem da construção (project() em CMakeLists.txt)"
#endif

namespace quelmo::base {

inline constexpr std::string_view VERSAO_DO_QUELMO = QUELMO_VERSAO;

}  // namespace quelmo::base
