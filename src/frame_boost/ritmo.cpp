#include "frame_boost/ritmo.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quelmo::frame_boost {
namespace {

double percentil_por_posto(const std::vector<double>& ordenados, double p) {
  const std::size_t n = ordenados.size();
  const auto k = static_cast<std::size_t>(std::ceil(p * static_cast<double>(n)));
  const std::size_t i = k == 0 ? 0 : std::min(k, n) - 1;
  return ordenados[i];
}

double media_dos_maiores(const std::vector<double>& ordenados, std::size_t k) {
  double soma = 0;
  for (std::size_t i = ordenados.size() - k; i < ordenados.size(); ++i) soma += ordenados[i];
  return soma / static_cast<double>(k);
}

double quadros_por_segundo_de(double media_ms) { return media_ms > 0 ? 1000.0 / media_ms : 0; }

}  // namespace

Ritmo calcular_ritmo(std::span<const double> tempos_ms) {
  std::vector<double> mantidos;
  mantidos.reserve(tempos_ms.size());
  for (double x : tempos_ms)
    if (std::isfinite(x) && x > 0) mantidos.push_back(x);
  Ritmo r;
  const std::size_t n = mantidos.size();
  if (n == 0) return r;

  double soma = 0;
  for (double x : mantidos) soma += x;
  const double media = soma / static_cast<double>(n);

  double oscilacao = 0;
  if (n > 1) {
    double diferencas = 0;
    for (std::size_t i = 1; i < n; ++i) diferencas += std::abs(mantidos[i] - mantidos[i - 1]);
    oscilacao = diferencas / static_cast<double>(n - 1);
  }

  // The kept list is not needed in its order any more: it becomes the sorted copy.
  std::vector<double>& ordenados = mantidos;
  std::sort(ordenados.begin(), ordenados.end());

  const double mediana = ordenados[n / 2];
  const double limiar = std::max(2 * mediana, mediana + 4);
  const auto primeiro_pico = std::upper_bound(ordenados.begin(), ordenados.end(), limiar);
  const auto picos = static_cast<double>(ordenados.end() - primeiro_pico);
  const double minutos = soma / 60000.0;

  r.amostras = n;
  r.media_ms = arredondar_casas(media, 2);
  r.p95_ms = arredondar_casas(percentil_por_posto(ordenados, 0.95), 2);
  r.p99_ms = arredondar_casas(percentil_por_posto(ordenados, 0.99), 2);
  r.low_1pct_fps = arredondar_casas(quadros_por_segundo_de(media_dos_maiores(ordenados, std::max<std::size_t>(n / 100, 1))), 1);
  r.low_01pct_fps = arredondar_casas(quadros_por_segundo_de(media_dos_maiores(ordenados, std::max<std::size_t>(n / 1000, 1))), 1);
  r.oscilacao_ms = arredondar_casas(oscilacao, 2);
  r.picos_por_minuto = minutos > 0 ? arredondar_casas(picos / minutos, 1) : 0;
  r.consistencia = media > 0 ? std::round(std::max(0.0, (1 - std::min(oscilacao / media, 1.0)) * 100)) : 0;
  r.confiavel = n >= INTERVALOS_PARA_CONFIAR;
  return r;
}

}  // namespace quelmo::frame_boost
