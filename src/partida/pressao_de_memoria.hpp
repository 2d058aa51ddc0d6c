#pragma once
// The hour-by-hour memory-pressure window: one sample per pass of the game-mode task, kept in memory
// and saved to pressao.json at most once a minute.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "diagnostico/pressao.hpp"

namespace quelmo::partida {

// Memory is tight below this many GiB available (exactly 0.7 is not tight).
inline constexpr double LIMIAR_DE_MEMORIA_APERTADA_GB = 0.7;

struct AmostraDeMemoria {
  double disponivel = 0;  // GiB
  double em_uso = 0;      // GiB
  bool apertado = false;
  std::vector<std::pair<std::string, double>> maiores;  // tight samples only: top 3 names by memory, GiB
};

// "2025-03-01T21" for an instant in that UTC hour.
std::string hora_utc(std::uint64_t unix_s);

// Folds one sample taken at `unix_s` into the window (a new hour, or the last one updated).
void acrescentar_amostra(diagnostico::Janela& janela, const AmostraDeMemoria& a, std::uint64_t unix_s);

// The top 3 programs by memory in use, same names added up, rounded to one decimal.
std::vector<std::pair<std::string, double>> maiores_pela_memoria();

// One pass: sample, fold into the cached window (loaded on the first pass), save when a minute has
// passed since the last save. Failures are silent.
void registrar_amostra_de_memoria();

}  // namespace quelmo::partida
