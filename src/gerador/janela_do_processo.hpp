#pragma once
// A process's main window: visible, the largest client area, the first one seen among equals.
#include <cstdint>
#include <optional>

namespace quelmo::gerador {

struct BuscaDeJanela {
  std::uint32_t pid = 0;
  bool achou = false;
  std::uint64_t janela = 0;
  std::int64_t area = 0;
};

// One step of an enumeration of the top-level windows; always answers true (go on).
bool achar_janela_do_processo(std::uint64_t janela, BuscaDeJanela& busca);

// The whole enumeration over the seam's windows.
BuscaDeJanela janela_do_processo(std::uint32_t pid);

// The generator treats a window of this many client pixels or fewer as no window at all.
inline constexpr std::int64_t AREA_MINIMA_DA_JANELA = 64'000;

}  // namespace quelmo::gerador
