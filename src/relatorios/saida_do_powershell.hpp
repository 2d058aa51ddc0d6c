#pragma once
// A PowerShell answer that counts only when the run ended, succeeded and printed something.
#include <optional>
#include <string>
#include <string_view>

namespace quelmo::relatorios {

// 120 s; the output with surrounding white space trimmed, or nothing (the error text is dropped).
std::optional<std::string> ler_saida_aparada_do_powershell(std::string_view script);

}  // namespace quelmo::relatorios
