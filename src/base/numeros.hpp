#pragma once
// Numbers read from texts.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quelmo::base {

// An unsigned 32-bit decimal number, a leading "+" allowed; none for anything else (no blanks).
std::optional<std::uint32_t> numero_u32(std::string_view t);

}  // namespace quelmo::base
