#pragma once
// Where Microsoft Edge is installed, the program that prints the machine report to PDF. The simulated
// PC puts its stand-in there.
#include <string_view>

namespace quelmo::relatorios {

inline constexpr std::string_view EDGE_X86 = R"(C:\Program Files (x86)\Microsoft\Edge\Application\msedge.exe)";
inline constexpr std::string_view EDGE_X64 = R"(C:\Program Files\Microsoft\Edge\Application\msedge.exe)";

}  // namespace quelmo::relatorios
