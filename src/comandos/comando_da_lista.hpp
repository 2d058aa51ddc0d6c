#pragma once
// One row of the page commands' list as the build reads it from src/comandos/lista_de_comandos.json
// (the generated comandos/lista_de_comandos.hpp holds them all).
#include <cstdint>
#include <span>
#include <string_view>

namespace quelmo::app {

enum class Forma : std::uint8_t {
  SincronoValor,
  SincronoValorOuErro,
  AssincronoValor,
  AssincronoValorOuErro,
};

struct ComandoDaLista {
  std::string_view nome;
  int subsistema;
  Forma forma;
  std::span<const std::string_view> entradas;  // "AppState", "application handle", then argument keys, in order
};

}  // namespace quelmo::app
