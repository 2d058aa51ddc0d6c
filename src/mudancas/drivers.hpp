#pragma once
// Putting back the graphics-driver changes: the NVIDIA global profile and per-game profiles, the AMD
// and Intel driver options. Each answers success or the record's error text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "mudancas/registros.hpp"

namespace quelmo::mudancas {

Resultado<void> reverter_driver_nvidia(const DriverNvidia& r);
Resultado<void> reverter_perfil_nvidia(const PerfilNvidia& r);
Resultado<void> reverter_limite_nvidia(const LimiteNvidia& r);
Resultado<void> reverter_smooth_motion_nvidia(const SmoothMotionNvidia& r);
Resultado<void> reverter_driver_amd(const DriverAmd& r);
Resultado<void> reverter_driver_intel(const DriverIntel& r);

// ---- What the driver code of the GPU settings offers (only what undo needs) ----

struct OpcaoDoDriver {
  std::optional<std::uint32_t> id;  // the driver setting id; none: no way back to the default
  std::string_view chave;
  std::string_view titulo;
  std::string_view palavra;  // expected inside the driver's name for the setting
};
// "energia", "latencia", ..., and "limitador" (the FPS limiter's own descriptor).
const OpcaoDoDriver* achar_opcao_do_driver(std::string_view chave);
// The panel note for an NVIDIA load outcome (0 loaded, 1 no driver, 2 did not answer).
std::string nota_do_driver_nvidia(std::uint32_t motivo);
// Refuses unless the driver's name for `id` holds the option's word.
Resultado<void> conferir_nome_do_ajuste_nvidia(const OpcaoDoDriver& opcao, std::uint32_t id);
// A bare executable name ending in .exe, at most 260 characters, none of \ / : " ? < > |.
Resultado<void> conferir_nome_do_executavel(std::string_view nome);

struct ValorAnteriorAmd {
  bool ligado = false;
  std::optional<std::int32_t> numero;
  bool operator==(const ValorAnteriorAmd&) const = default;
};
// "0", "1", "0:<n>", "1:<n>" (trimmed); none when unreadable.
std::optional<ValorAnteriorAmd> ler_valor_anterior_amd(std::string_view texto);

// "0x" and eight upper-case hexadecimal digits.
std::string id_do_ajuste(std::uint32_t id);

}  // namespace quelmo::mudancas
