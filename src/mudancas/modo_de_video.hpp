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
template <>
struct quelmo::json::Descricao<quelmo::mudancas::ModoDeVideo> {
  using M = mudancas::ModoDeVideo;
  static constexpr std::string_view nome = "struct ModoDeVideo";
  static inline const auto campos = std::tuple{
      campo("largura", &M::largura), campo("altura", &M::altura), campo("bits", &M::bits),
      campo("hz", &M::hz),           campo("flags", &M::flags),   campo("orientacao", &M::orientacao),
      campo("x", &M::x),             campo("y", &M::y),
  };
};
