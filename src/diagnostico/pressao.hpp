#pragma once
// pressao.json: how tight the machine's memory was, hour by hour (UTC), the newest 336 hours. The
// game-mode task writes it; the machine diagnosis reads it to tell a recurring shortage from a
// one-off.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/registro.hpp"

namespace quelmo::diagnostico {

struct Hora {
  std::string quando;  // "2025-03-01T21": the UTC hour
  double commit_max_gb = 0;      // most physical memory in use seen in the hour
  double disponivel_min_gb = 0;  // least available
  std::uint32_t amostras_apertadas = 0;  // samples under 0.7 GiB available
  std::uint32_t amostras = 0;
  std::vector<std::pair<std::string, double>> piores;  // at the peak, when it was tight: top 3, GiB
  bool operator==(const Hora&) const = default;
};

struct Janela {
  std::vector<Hora> horas;  // oldest first
  bool operator==(const Janela&) const = default;
};

inline constexpr std::size_t MAXIMO_DE_HORAS = 336;
// Large enough for 336 hours with long program names; a bigger file is not ours.
inline constexpr std::uint64_t LIMITE_DA_PRESSAO = 2u * 1024 * 1024;

// %APPDATA%\brevane\pressao.json, else %HOME%\brevane\pressao.json (else under the working folder).
std::string obter_arquivo_de_pressao();

// Compact: {"horas":[{"quando":..,"commit_max_gb":..,..,"piores":[["chrome.exe",1.2]]}]}.
std::string texto_da_janela(const Janela& j);
// False when the text is not such a window.
bool ler_texto_da_janela(std::string_view texto, Janela& saida);

// The stored window; empty when the file is missing, unreadable or not a window.
Janela ler_janela_de_pressao();

}  // namespace quelmo::diagnostico

QUELMO_DESCRICAO(quelmo::diagnostico::Hora) {
  static inline const auto campos = std::tuple{
      campo("quando", &R::quando),
      campo("commit_max_gb", &R::commit_max_gb),
      campo("disponivel_min_gb", &R::disponivel_min_gb),
      campo("amostras_apertadas", &R::amostras_apertadas),
      campo("amostras", &R::amostras),
      campo("piores", &R::piores),
  };
};
QUELMO_DESCRICAO(quelmo::diagnostico::Janela) {
  static inline const auto campos = std::tuple{campo("horas", &diagnostico::Janela::horas)};
};
