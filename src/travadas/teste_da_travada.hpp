#pragma once
// What the stutter-cause test leaves for others: whether it runs now, and where its note of the
// programs it calmed lives (a list in governador.json's form), so no one else touches them meanwhile.
#include <optional>
#include <string>

namespace quelmo::travadas {

// True while a stutter-cause test holds the long-operation guard (TRAVADA_RODANDO).
bool teste_da_travada_em_andamento();

// %APPDATA%\brevane\teste_da_travada.json; none when APPDATA is unset (no HOME fallback).
std::optional<std::string> caminho_do_teste_da_travada();

}  // namespace quelmo::travadas
