/*
 * Fixes the run's opening time at the page's first report, and brings what the page sends (a
 * duration, an error text) into a form fit for the log. The free functions work on one shared cell
 * in the platform's store, whose mutex guards the value.
 */
#include "app/pagina.hpp"

#include <cmath>
#include <limits>

#include <fmt/core.h>

#include "app/inicio.hpp"
#include "base/textos.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {

std::optional<std::uint64_t> AberturaDaPagina::abertura_pronta(std::optional<so::Duracao> inicio,
                                                               std::optional<double> pagina_ms) {
  if (!inicio) return std::nullopt;
  std::uint64_t ms;
  {
    // Racing first calls wait here and all get the one value.
    std::lock_guard t(trava_);
    if (!abertura_) abertura_ = ms_reais_desde(*inicio);
    ms = *abertura_;
  }
  // Logged after the lock is released. A repeated call writes another line, with the same opening
  // time but its own page figure.
  if (pagina_ms)
    base::anotar_no_log(base::NivelDoLog::Info,
                        fmt::format("abertura: {} ms (página: {} ms da navegação ao primeiro desenho)", ms,
                                    milissegundos_saturados(*pagina_ms)));
  else
    base::anotar_no_log(base::NivelDoLog::Info, fmt::format("abertura: {} ms", ms));
  return ms;
}

std::optional<std::uint64_t> AberturaDaPagina::tempo_de_abertura() const {
  std::lock_guard t(trava_);
  return abertura_;
}

AberturaDaPagina& abertura_da_pagina() {
  return so::plataforma().pertences.obter<AberturaDaPagina>([] { return std::make_shared<AberturaDaPagina>(); });
}

std::optional<std::uint64_t> abertura_pronta(std::optional<double> pagina_ms) {
  return abertura_da_pagina().abertura_pronta(instante_de_abertura(), pagina_ms);
}

std::uint64_t milissegundos_saturados(double ms) {
  // NaN compares false with both bounds below and would reach the cast.
  if (std::isnan(ms)) return 0;
  const double r = std::round(ms);
  if (r <= 0) return 0;
  // The bound is 2^64, since 2^64-1 has no exact double; casting a value this large would be
  // undefined. For scale, 0.4 gives 0, 2.5 gives 3 and 1e20 gives the maximum.
  if (r >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(r);
}

void anotar_erro_da_tela(std::string_view texto) {
  // The page's text may hold line breaks or terminal escapes: escaped, it stays one honest line.
  base::anotar_no_log(base::NivelDoLog::Warn,
                      "tela: " + base::escapar_controles(base::cortar_em_pontos_de_codigo(texto, CORTE_DO_ERRO_DA_TELA)));
}

}  // namespace quelmo::app
