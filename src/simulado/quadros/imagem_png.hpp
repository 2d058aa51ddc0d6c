#pragma once
// PNG files of the simulated PC's pictures: 8-bit RGB, no filter, deflate in stored blocks. Large
// files, but no compressor to carry; any PNG reader takes them.
#include <cstdint>
#include <span>
#include <string>

namespace quelmo::so::simulado {

// From BGRA8 rows of `largura` pixels (alpha dropped). Empty when the bytes do not make the picture.
std::string png_de_bgra8(std::uint32_t largura, std::uint32_t altura, std::span<const std::uint8_t> bgra);
// From RGBA16F scRGB rows: linear values clamped to 0..1 and brought to gamma 2.2.
std::string png_de_rgba16f(std::uint32_t largura, std::uint32_t altura, std::span<const std::uint8_t> rgba16f);

}  // namespace quelmo::so::simulado
