#pragma once
// One display mode of one monitor, as Windows reports and accepts it (DEVMODE's fields that matter
// for putting a monitor back). Stored in change records, the journal and the display listing.
#include <cstdint>

#include "base/json.hpp"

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

// The eight keys in field order, every one always written.
json::JsonOrdenado modo_de_video_para_json(const ModoDeVideo& modo);

}  // namespace quelmo::mudancas

namespace quelmo::json {

// Object (keys in any order, unknown keys skipped, all eight required) or an array of exactly eight.
template <>
struct Leitura<mudancas::ModoDeVideo> {
  static Resultado<mudancas::ModoDeVideo> ler(const Valor& v);
};

}  // namespace quelmo::json
