#pragma once
// Frame caps the player may have forgotten: the NVIDIA global profile, a running RivaTuner, an Unreal
// game's GameUserSettings.ini and Roblox's global settings. Read only; a source that cannot be read is
// skipped (the driver's with a line in `lacunas`), the others still answer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace quelmo::jogos {

struct LimiteGlobalNvidia {
  std::uint32_t fps = 0;
  bool operator==(const LimiteGlobalNvidia&) const = default;
};
struct VsyncForcadoNvidia {
  bool operator==(const VsyncForcadoNvidia&) const = default;
};
struct Rtss {
  bool operator==(const Rtss&) const = default;
};
struct LimiteNoJogo {
  std::string jogo;
  std::uint32_t fps = 0;
  std::string arquivo;
  bool operator==(const LimiteNoJogo&) const = default;
};
struct VsyncNoJogo {
  std::string jogo;
  std::string arquivo;
  bool operator==(const VsyncNoJogo&) const = default;
};
struct RobloxLimitado {
  std::optional<std::uint32_t> fps;  // none: the file asks for Roblox's own default cap
  std::string arquivo;
  bool operator==(const RobloxLimitado&) const = default;
};
using TetoEscondido = std::variant<LimiteGlobalNvidia, VsyncForcadoNvidia, Rtss, LimiteNoJogo, VsyncNoJogo, RobloxLimitado>;

struct TetosEscondidos {
  std::optional<std::uint32_t> monitor_hz;
  std::vector<TetoEscondido> tetos;
  std::vector<std::string> lacunas;
};
nlohmann::ordered_json tetos_para_json(const TetosEscondidos& t);

// What the driver's global profile said. `sem_placa`: no library, or no NVIDIA card (nothing to say).
struct LeituraDaNvidia {
  bool sem_placa = true;
  std::optional<std::string> lacuna;  // the line for `lacunas`
  std::uint32_t limite = 0;           // 0: no limiter
  bool vsync_forcado = false;
};
inline constexpr std::uint32_t AJUSTE_LIMITADOR_NVIDIA = 0x10835002;
inline constexpr std::uint32_t AJUSTE_VSYNC_NVIDIA = 0x00A879CF;
// Forced on, and forced on at every second, third and fourth refresh.
bool vsync_nvidia_forcado(std::uint32_t valor);

// The driver is read by the driver area (under a deadline); the search takes it as a function so
// that the game library does not sit above the driver code.
TetosEscondidos procurar_tetos_escondidos(const std::function<LeituraDaNvidia()>& ler_nvidia);

// ---- Pieces, for the match diagnosis and the tests ----

// A cap of `fps` counts when the monitor is unknown or fps + 1 < H.
bool teto_abaixo_do_monitor(std::uint64_t fps, std::optional<std::uint32_t> monitor_hz);

struct IniDaUnreal {
  std::optional<std::uint32_t> limite;
  bool vsync = false;
  bool operator==(const IniDaUnreal&) const = default;
};
IniDaUnreal ler_ini_da_unreal(std::string_view texto);
// The trimmed text after name="FramerateCap" as a signed 64-bit number; none when absent or not whole.
std::optional<std::int64_t> ler_teto_do_roblox(std::string_view texto);
// The entry a Roblox file gives, if any.
std::optional<RobloxLimitado> teto_do_roblox(std::int64_t valor, std::optional<std::uint32_t> monitor_hz,
                                             std::string arquivo);
// Folder names under %LOCALAPPDATA% where an Unreal game keeps Saved\Config, in look-up order.
std::vector<std::string> pastas_candidatas_da_unreal(std::string_view executavel);

void procurar_configs_da_unreal(const std::string& pasta, unsigned profundidade, std::vector<std::string>& achados);
bool e_config_da_unreal(const std::string& caminho);

}  // namespace quelmo::jogos
