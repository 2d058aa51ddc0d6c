#pragma once
// The tray face: the page picks a mood, the tray icon's picture and tooltip follow it.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"

namespace quelmo::casca {
class Aplicacao;
}

namespace quelmo::app {

inline constexpr std::string_view ID_DA_BANDEJA = "quelmo";
inline constexpr std::uint32_t LADO_DA_FIGURA = 64;

// 64 × 64, 8-bit RGBA, rows top to bottom. Drawn in code: there is no PNG to decode.
struct FiguraDaBandeja {
  std::vector<std::uint8_t> rgba;
  std::uint32_t largura = LADO_DA_FIGURA;
  std::uint32_t altura = LADO_DA_FIGURA;
};

// Exact, case-sensitive mood texts; anything else is the neutral face with the tooltip "QUELMO".
std::string_view dica_do_humor(std::string_view humor);
const FiguraDaBandeja& figura_do_humor(std::string_view humor);

// The last mood accepted, so a repeat leaves the tray alone.
class MemoriaDoHumor {
 public:
  Resultado<void> aplicar(casca::Aplicacao& app, std::string_view humor);

 private:
  std::mutex trava_;
  std::string ultimo_;
};

// The command: the run's memory over the application handle of `app_global`.
Resultado<void> bandeja_humor(std::string_view humor);

}  // namespace quelmo::app
