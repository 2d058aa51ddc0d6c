#pragma once
// One display mode of one monitor, as Windows reports and accepts it (DEVMODE's fields that matter
// for putting a monitor back). Stored in change records, the journal and the display listing.
#include <cstdint>

#include "base/json.hpp"
#include "base/registro.hpp"

namespace quelmo::mudancas {

struct ModoDeVideo {
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;
  std::uint32_t bits = 0;
  std::uint32_t hz = 0;
  std::uint32_t flags = 0;
  std::uint32_t orientacao = 0;
  std::int32_t x = 0;  // desktop position; negative left of / above the primary monitor
  std::int32_t y = 0;

  bool operator==(const ModoDeVideo&) const = default;
};

}  // namespace quelmo::mudancas

// Object (keys in any order, unknown keys skipped, all eight required) or an array of exactly eight;
// written with every key, in field order.
QUELMO_DESCRICAO(quelmo::mudancas::ModoDeVideo) {
  static inline const auto campos = std::tuple{
      campo("largura", &R::largura), campo("altura", &R::altura), campo("bits", &R::bits),
      campo("hz", &R::hz),           campo("flags", &R::flags),   campo("orientacao", &R::orientacao),
      campo("x", &R::x),             campo("y", &R::y),
  };
};
