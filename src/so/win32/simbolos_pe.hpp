#pragma once
// The names a crash stack gives the program's own frames, read from a PE file's COFF symbol table:
// the program's own when it has one, else the debug file its .gnu_debuglink section names (a shipped
// quelmo.exe is stripped; objcopy keeps the table in quelmo.exe.debug beside the build). Windows'
// symbol handler reads neither that table nor DWARF. Bytes only, no Windows header: every read is
// bounded by the file, which may be anything.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quelmo::so::win32 {

// The file name the .gnu_debuglink section holds and the CRC-32 the debug file must have.
struct EloDeDepuracao {
  std::string arquivo;
  std::uint32_t crc = 0;
};
std::optional<EloDeDepuracao> elo_de_depuracao(std::span<const std::uint8_t> pe);


// The functions of the symbol table (the symbols of executable sections), by their offset from the
// image base, in order. Empty for a stripped file or anything that is not a PE image.
struct SimboloPe {
  std::uint32_t rva = 0;
  std::string nome;  // as the table has it (mangled)
};
std::vector<SimboloPe> simbolos_de_funcao(std::span<const std::uint8_t> pe);

// The function an offset falls in: the last symbol at or before it. Null before the first.
const SimboloPe* simbolo_em(const std::vector<SimboloPe>& simbolos, std::uint32_t rva);

}  // namespace quelmo::so::win32
