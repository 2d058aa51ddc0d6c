#pragma once
// Which Vulkan device stands for the adapter the capture reports: the one whose LUID is that adapter's,
// else the one with its UUID, else the first, with a line that says which and why. No API header here,
// so a table of devices tests the choice.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "so/gpu.hpp"

namespace quelmo::so::vulkan {

// What the loader tells of one device (VkPhysicalDeviceIDProperties and the device name).
struct DispositivoVisto {
  std::string nome;
  bool luid_valido = false;
  std::array<std::uint8_t, 8> luid{};
  std::array<std::uint8_t, 16> uuid{};
};

struct EscolhaDaPlaca {
  std::size_t indice = 0;
  bool casou = false;  // found by LUID or UUID, not taken as the first
  std::string linha;   // for the log
};

// The 8 bytes of a LUID as Vulkan keeps them: LowPart then HighPart, little-endian.
std::array<std::uint8_t, 8> bytes_do_luid(const LuidDaPlaca& luid);

// None when there is no device at all.
std::optional<EscolhaDaPlaca> escolher_dispositivo(std::span<const DispositivoVisto> vistos,
                                                   const IdentidadeDaPlaca& pedida);

}  // namespace quelmo::so::vulkan
