#pragma once
// The one place a command line is built for CreateProcessW and ShellExecuteExW.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::so::win32 {

// One argument as the C runtime's and CommandLineToArgvW's parsing reads it back unchanged: left bare
// when it has nothing to protect, else in double quotes, with each quote escaped and the backslashes
// before a quote (or before the closing quote) doubled. Blanks and the characters cmd.exe treats
// specially (% ^ & | < > ( ) ! , ; =) are always quoted, though no shell ever sees them here.
std::string citar_argumento(std::string_view argumento);

// The program (quoted as the first word) followed by each argument quoted; nothing when the program
// is not an absolute path to an executable that Windows starts without cmd.exe (a .bat or .cmd
// would have its line read by cmd.exe's rules), or holds a quote or a control character, or when an
// argument holds a NUL.
std::optional<std::string> linha_de_comando(std::string_view programa, const std::vector<std::string>& argumentos);

}  // namespace quelmo::so::win32
