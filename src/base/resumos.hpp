#pragma once
// SHA-256 and HMAC-SHA-256 of bytes, FNV-1a (a cheap fingerprint, not a guard), and bytes as
// lower-case hex.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quelmo::base {

using Resumo = std::array<std::uint8_t, 32>;

Resumo sha256(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);
Resumo hmac_sha256(std::string_view chave, std::string_view mensagem);
std::string hex(std::span<const std::uint8_t> bytes);
std::uint32_t fnv1a_32(std::string_view bytes);
// The CRC-32 of zlib, PNG and the GNU debug link (reflected 0xEDB88320).
std::uint32_t crc32(std::span<const std::uint8_t> bytes);
inline std::uint32_t crc32(std::string_view bytes) {
  return crc32({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}
std::uint64_t fnv1a_64(std::string_view bytes);

}  // namespace quelmo::base
