#pragma once
// The console page reporting on itself: its first paint (the opening time) and its own errors.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include "so/relogio.hpp"

namespace quelmo::app {

inline constexpr std::size_t CORTE_DO_ERRO_DA_TELA = 2000;  // code points

// The opening time of one run: fixed by the first call that has a start-up instant, the same value
// afterwards.
class AberturaDaPagina {
 public:
  // The opening time in whole real milliseconds since `inicio`, an instant of the seam's real clock
  // (fixed now when it is not yet), and its log line; nothing, and no line, without a start-up instant.
  std::optional<std::uint64_t> abertura_pronta(std::optional<so::Duracao> inicio, std::optional<double> pagina_ms);
  // Once fixed; nothing before.
  std::optional<std::uint64_t> tempo_de_abertura() const;

 private:
  mutable std::mutex trava_;
  std::optional<std::uint64_t> abertura_;
};

// The run's one cell, over the start-up instant of `instante_de_abertura`.
AberturaDaPagina& abertura_da_pagina();
std::optional<std::uint64_t> abertura_pronta(std::optional<double> pagina_ms);

// Milliseconds from the page, rounded half away from zero and saturated into 0 .. 2^64-1 (NaN is 0).
std::uint64_t milissegundos_saturados(double ms);

// The page's error in the log, at most 2000 code points, control characters escaped.
void anotar_erro_da_tela(std::string_view texto);

}  // namespace quelmo::app
