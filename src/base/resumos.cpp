/*
 * Hashes whole in-memory byte strings in one call and turns digests into lower-case hex. SHA-256
 * is the base: sha256 cuts its input into 64-byte blocks, comprimir folds each into an eight-word
 * state, and HMAC is two nested calls of sha256. FNV-1a and CRC-32 stand apart from it. Nothing is
 * kept between calls.
 */
#include "base/resumos.hpp"

#include <array>
#include <cstring>

namespace quelmo::base {
namespace {

// SHA-256 as FIPS 180-4 states it.

constexpr std::array<std::uint32_t, 64> K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must be 1 to 31, because n = 0 would shift by 32, which is undefined for a 32-bit value; the
// calls here use 2 to 25.
constexpr std::uint32_t rodar(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Folds one block into h in place; bloco must point at 64 readable bytes.
void comprimir(std::array<std::uint32_t, 8>& h, const unsigned char* bloco) {
  std::array<std::uint32_t, 64> w{};
  for (int i = 0; i < 16; ++i)
    w[i] = (std::uint32_t{bloco[4 * i]} << 24) | (std::uint32_t{bloco[4 * i + 1]} << 16) |
           (std::uint32_t{bloco[4 * i + 2]} << 8) | std::uint32_t{bloco[4 * i + 3]};
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = rodar(w[i - 15], 7) ^ rodar(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = rodar(w[i - 2], 17) ^ rodar(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  // auto copies h, so the rounds work on the copy and the old state is still there for the
  // additions at the end.
  auto [a, b, c, d, e, f, g, hh] = h;
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 = hh + (rodar(e, 6) ^ rodar(e, 11) ^ rodar(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
    const std::uint32_t t2 = (rodar(a, 2) ^ rodar(a, 13) ^ rodar(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    hh = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += hh;
}

}  // namespace

Resumo sha256(std::string_view bytes) {
  std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) comprimir(h, p + i);
  std::array<unsigned char, 128> fim{};
  const std::size_t resto = n - i;
  if (resto) std::memcpy(fim.data(), p + i, resto);
  fim[resto] = 0x80;
  // The tail needs one byte for 0x80 and eight for the length: 55 leftover bytes give 64 and fit
  // one block, 56 give 65 and need two.
  const std::size_t total = resto + 9 <= 64 ? 64 : 128;
  const std::uint64_t bits = static_cast<std::uint64_t>(n) * 8;
  // The length in bits goes big-endian into the last eight bytes; for "abc" that is 24 in the very
  // last one.
  for (int k = 0; k < 8; ++k) fim[total - 1 - k] = static_cast<unsigned char>(bits >> (8 * k));
  comprimir(h, fim.data());
  if (total == 128) comprimir(h, fim.data() + 64);
  Resumo r{};
  for (std::size_t j = 0; j < 8; ++j)
    for (std::size_t k = 0; k < 4; ++k) r[4 * j + k] = static_cast<std::uint8_t>(h[j] >> (24 - 8 * k));
  return r;
}


std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char D[] = "0123456789abcdef";
  std::string r;
  r.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    r.push_back(D[b >> 4]);
    r.push_back(D[b & 15]);
  }
  return r;
}

std::string sha256_hex(std::string_view bytes) { return hex(sha256(bytes)); }

Resumo hmac_sha256(std::string_view chave, std::string_view mensagem) {
  constexpr std::size_t BLOCO = 64;
  std::array<std::uint8_t, BLOCO> k{};
  // A key over 64 bytes is replaced by its 32-byte digest, one of exactly 64 is used as it is, and
  // shorter ones keep zeros up to the block size.
  if (chave.size() > BLOCO) {
    const auto d = sha256(chave);
    std::memcpy(k.data(), d.data(), d.size());
  } else {
    std::memcpy(k.data(), chave.data(), chave.size());
  }
  std::string dentro(BLOCO, '\0'), fora(BLOCO, '\0');
  for (std::size_t i = 0; i < BLOCO; ++i) {
    dentro[i] = static_cast<char>(k[i] ^ 0x36);
    fora[i] = static_cast<char>(k[i] ^ 0x5c);
  }
  const auto d = sha256(dentro + std::string(mensagem));
  return sha256(fora + std::string(reinterpret_cast<const char*>(d.data()), d.size()));
}

namespace {
template <class H>
H fnv1a(std::string_view bytes, H base, H primo) {
  H h = base;
  // unsigned char keeps bytes from 0x80 up from being sign-extended into the high bits of h. The
  // multiplication wraps at the width of H, and empty input returns base.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= primo;
  }
  return h;
}
}  // namespace

std::uint32_t fnv1a_32(std::string_view bytes) { return fnv1a<std::uint32_t>(bytes, 0x811c9dc5u, 16777619u); }
std::uint64_t fnv1a_64(std::string_view bytes) {
  return fnv1a<std::uint64_t>(bytes, 0xcbf29ce484222325ull, 0x100000001b3ull);
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::uint32_t, 256> TABELA = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  // The low byte picks the table entry that stands for eight single-bit steps. With empty input c
  // stays all ones and the final XOR gives 0.
  for (const std::uint8_t b : bytes) c = TABELA[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace quelmo::base
