#pragma once
// The executable file name of a running process, for features that hold only a pid.
#include <cstdint>
#include <optional>
#include <string>

namespace quelmo::gerador {

// The file name of its image path, else its process name; none when no such process runs (or the
// process table cannot be read).
std::optional<std::string> nome_do_executavel_do_pid(std::uint32_t pid);

}  // namespace quelmo::gerador
