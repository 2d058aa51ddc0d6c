#pragma once
// Whole reads and writes on an open descriptor, retried across signals.
#include <string>
#include <string_view>

namespace quelmo::so::posix {

// 0 or errno.
int escrever_tudo(int fd, std::string_view bytes);

// Appends everything up to the end of the file; 0 or errno.
int ler_tudo(int fd, std::string& dados);

}  // namespace quelmo::so::posix
