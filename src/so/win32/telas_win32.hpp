#pragma once
#include "so/telas.hpp"

namespace quelmo::so::win32 {

// user32's display devices and modes, gdi32's gamma ramps, and the monitors' EDID from the registry.
class TelasWin32 : public Telas {
 public:
  std::optional<DispositivoDeTela> dispositivo(std::optional<std::string_view> pai, std::uint32_t indice,
                                               std::uint32_t flags) override;
  std::optional<ModoDeTela> modo(std::string_view dispositivo, std::int32_t numero) override;
  ResultadoDoSo<std::vector<std::uint8_t>> edid(std::string_view instancia) override;
  std::int32_t mudar_modo(std::string_view dispositivo, const PedidoDeModo* modo, std::uint32_t flags) override;
  ResultadoDoSo<std::vector<std::uint16_t>> ler_rampa(std::string_view dispositivo) override;
  bool definir_rampa(std::string_view dispositivo, std::span<const std::uint16_t> rampa) override;
  ResultadoDoSo<std::uint32_t> estado_de_notificacao() override;
};

}  // namespace quelmo::so::win32
