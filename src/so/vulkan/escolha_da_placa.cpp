/*
 * Chooses a device from those seen by trying the requested LUID, then the UUID, then falling back
 * to the first entry. The answer carries the index into `vistos`, whether an identity matched, and
 * a log sentence with the reason. Only an empty list gives no choice.
 */
#include "so/vulkan/escolha_da_placa.hpp"

#include <fmt/format.h>

namespace quelmo::so::vulkan {

namespace {

std::string luid_em_texto(const LuidDaPlaca& l) {
  return fmt::format("0x{:08X}_0x{:08X}", static_cast<std::uint32_t>(l.alto), l.baixo);
}

}  // namespace

// Low half first, each half least significant byte first whatever the host's order: a `baixo` of
// 0x00012345 starts 45 23 01 00.
std::array<std::uint8_t, 8> bytes_do_luid(const LuidDaPlaca& luid) {
  std::array<std::uint8_t, 8> b{};
  const auto alto = static_cast<std::uint32_t>(luid.alto);
  for (int i = 0; i < 4; ++i) {
    b[i] = static_cast<std::uint8_t>(luid.baixo >> (8 * i));
    b[4 + i] = static_cast<std::uint8_t>(alto >> (8 * i));
  }
  return b;
}

std::optional<EscolhaDaPlaca> escolher_dispositivo(std::span<const DispositivoVisto> vistos,
                                                   const IdentidadeDaPlaca& pedida) {
  if (vistos.empty()) return std::nullopt;
  if (pedida.luid) {
    const auto procurado = bytes_do_luid(*pedida.luid);
    for (std::size_t i = 0; i < vistos.size(); ++i) {
      // The bytes count only when the device marks its LUID as valid.
      if (vistos[i].luid_valido && vistos[i].luid == procurado) {
        return EscolhaDaPlaca{i, true,
                              fmt::format("gerador: placa Vulkan {} pelo LUID {}", vistos[i].nome,
                                          luid_em_texto(*pedida.luid))};
      }
    }
  }
  if (pedida.uuid) {
    for (std::size_t i = 0; i < vistos.size(); ++i) {
      if (vistos[i].uuid == *pedida.uuid) {
        return EscolhaDaPlaca{i, true, fmt::format("gerador: placa Vulkan {} pela UUID, nenhuma com o LUID pedido",
                                                   vistos[i].nome)};
      }
    }
  }
  if (!pedida.luid && !pedida.uuid) {
    return EscolhaDaPlaca{0, false, fmt::format("gerador: placa Vulkan {}, a primeira (nenhuma pedida)", vistos[0].nome)};
  }
  // Reached when an identity was asked for and none matched; if both were given, the text names
  // only the LUID.
  const std::string pedido = pedida.luid ? "o LUID " + luid_em_texto(*pedida.luid) : std::string("a UUID pedida");
  return EscolhaDaPlaca{0, false,
                        fmt::format("gerador: nenhuma placa Vulkan com {}; vai na primeira, {}", pedido, vistos[0].nome)};
}

}  // namespace quelmo::so::vulkan
