#pragma once
// HKLM/HKCU read-write, HKCR read, with exact value types and raw bytes (strings as UTF-16LE with
// their terminating NUL, as RegQueryValueExW gives them).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "so/erros.hpp"

namespace quelmo::so {

enum class Raiz : std::uint8_t { HKLM, HKCU, HKCR, HKU };

// The display adapters' device class in HKLM; each adapter is a subkey of four digits.
inline constexpr std::string_view CHAVE_DA_CLASSE_DE_VIDEO =
    R"(SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318})";

inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_DWORD_BIG_ENDIAN = 5;
inline constexpr std::uint32_t REG_LINK = 6;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;

struct ValorDoRegistro {
  std::uint32_t tipo = REG_NONE;
  std::vector<std::uint8_t> dados;
  bool operator==(const ValorDoRegistro&) const = default;
};

class Registro {
 public:
  virtual ~Registro() = default;
  // ERRO_ARQUIVO_NAO_ENCONTRADO when the key or the value is missing.
  virtual ResultadoDoSo<ValorDoRegistro> ler(Raiz raiz, std::string_view chave, std::string_view nome) = 0;
  virtual ResultadoDoSo<bool> existe_chave(Raiz raiz, std::string_view chave) = 0;
  // Creates the key and its missing parents; answers whether the key itself was new.
  virtual ResultadoDoSo<bool> criar_chave(Raiz raiz, std::string_view chave) = 0;
  // The key must exist (RegSetValueExW on an opened key).
  virtual ResultadoDoSo<void> gravar(Raiz raiz, std::string_view chave, std::string_view nome,
                                     const ValorDoRegistro& valor) = 0;
  virtual ResultadoDoSo<void> apagar_valor(Raiz raiz, std::string_view chave, std::string_view nome) = 0;
  // Deletes the key with everything below it (RegDeleteTreeW + RegDeleteKeyW).
  virtual ResultadoDoSo<void> apagar_chave(Raiz raiz, std::string_view chave) = 0;
  // Names with their stored case.
  virtual ResultadoDoSo<std::vector<std::string>> subchaves(Raiz raiz, std::string_view chave) = 0;
  virtual ResultadoDoSo<std::vector<std::string>> valores(Raiz raiz, std::string_view chave) = 0;
};

}  // namespace quelmo::so
