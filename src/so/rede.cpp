/*
 * Converts IP addresses between text and network-order bytes, in both directions. Reading picks
 * the family by the presence of a colon, and each parser takes the whole text or gives nothing,
 * never a partial address. Writing gives IPv6 in lowercase hex without leading zeros, a form the
 * reader accepts back.
 */
#include "so/rede.hpp"

#include <cstdio>

namespace quelmo::so {

bool EnderecoIp::zerado() const {
  const std::size_t n = v6 ? 16 : 4;
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i]) return false;
  return true;
}

std::string EnderecoIp::texto() const {
  char buf[48];
  if (!v6) {
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return buf;
  }
  std::uint16_t g[8];
  for (int i = 0; i < 8; ++i) g[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  // RFC 5952: the longest run of two or more zero groups (the first on a tie) becomes "::".
  int melhor = -1, melhor_n = 1;
  for (int i = 0; i < 8;) {
    if (g[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && g[j] == 0) ++j;
    // Starting from 1 with a strict comparison leaves a lone zero group written as "0" and keeps
    // the first of equal runs.
    if (j - i > melhor_n) melhor = i, melhor_n = j - i;
    i = j;
  }
  std::string r;
  for (int i = 0; i < 8; ++i) {
    if (i == melhor) {
      r += "::";
      // Stops on the run's last group, since the loop adds one more: 2606:4700::1111 has its run
      // at 2 to 6, so i goes to 6, then 7.
      i += melhor_n - 1;
      continue;
    }
    if (!r.empty() && r.back() != ':') r += ':';
    std::snprintf(buf, sizeof buf, "%x", g[i]);
    r += buf;
  }
  return r;
}

namespace {

std::optional<EnderecoIp> ler_ipv4(std::string_view t) {
  EnderecoIp e;
  std::size_t parte = 0, i = 0;
  while (parte < 4) {
    const std::size_t inicio = i;
    unsigned v = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - inicio < 3) v = v * 10 + static_cast<unsigned>(t[i++] - '0');
    const std::size_t n = i - inicio;
    // Three digits at most keep v below 1000; a fourth digit fails the dot or end check that
    // follows.
    if (n == 0 || v > 255 || (n > 1 && t[inicio] == '0')) return std::nullopt;
    e.bytes[parte++] = static_cast<std::uint8_t>(v);
    if (parte < 4) {
      if (i >= t.size() || t[i] != '.') return std::nullopt;
      ++i;
    }
  }
  if (i != t.size()) return std::nullopt;
  return e;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Groups of one side of "::"; false when a group is malformed.
bool grupos(std::string_view t, std::vector<std::uint16_t>& saida) {
  if (t.empty()) return true;
  std::size_t i = 0;
  while (true) {
    unsigned v = 0;
    std::size_t n = 0;
    while (i < t.size() && hex(t[i]) >= 0 && n < 4) v = v * 16 + static_cast<unsigned>(hex(t[i++])), ++n;
    // Also refuses a trailing or doubled colon, which leaves a group without digits.
    if (n == 0) return false;
    saida.push_back(static_cast<std::uint16_t>(v));
    if (i == t.size()) return true;
    if (t[i] != ':') return false;
    ++i;
  }
}

std::optional<EnderecoIp> ler_ipv6(std::string_view t) {
  std::vector<std::uint16_t> antes, depois;
  const auto duplo = t.find("::");
  if (duplo == std::string_view::npos) {
    if (!grupos(t, antes) || antes.size() != 8) return std::nullopt;
  } else {
    // Searching from one character further also catches ":::".
    if (t.find("::", duplo + 1) != std::string_view::npos) return std::nullopt;
    if (!grupos(t.substr(0, duplo), antes) || !grupos(t.substr(duplo + 2), depois)) return std::nullopt;
    // "::" must stand for at least one group.
    if (antes.size() + depois.size() > 7) return std::nullopt;
  }
  EnderecoIp e;
  e.v6 = true;
  std::size_t k = 0;
  auto por = [&](std::uint16_t g) {
    e.bytes[2 * k] = static_cast<std::uint8_t>(g >> 8);
    e.bytes[2 * k + 1] = static_cast<std::uint8_t>(g);
    ++k;
  };
  for (auto g : antes) por(g);
  // Right-aligns the groups after "::"; for 2606:4700::1111 k jumps from 2 to 7, and the skipped
  // bytes stay zero from initialization.
  k = 8 - depois.size();
  for (auto g : depois) por(g);
  return e;
}

}  // namespace

std::optional<EnderecoIp> ler_endereco_ip(std::string_view texto) {
  if (texto.find(':') != std::string_view::npos) return ler_ipv6(texto);
  return ler_ipv4(texto);
}

}  // namespace quelmo::so
