#include "frame_boost/ritmo.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quelmo::frame_boost {
namespace {

// The index of the p-th value by rank in an ordered list of n.
std::size_t posto(std::size_t n, double p) {
  const auto k = static_cast<std::size_t>(std::ceil(p * static_cast<double>(n)));
  return k == 0 ? 0 : std::min(k, n) - 1;
}

// The mean of the last k, once the values from n - k on are the k largest.
double media_dos_maiores(const std::vector<double>& v, std::size_t k) {
  double soma = 0;
  for (std::size_t i = v.size() - k; i < v.size(); ++i) soma += v[i];
  return soma / static_cast<double>(k);
}

double quadros_por_segundo_de(double media_ms) { return media_ms > 0 ? 1000.0 / media_ms : 0; }

}  // namespace

Ritmo calcular_ritmo(std::span<const double> tempos_ms) {
  std::vector<double> v;
  v.reserve(tempos_ms.size());
  double soma = 0, diferencas = 0;
  for (double x : tempos_ms) {
    if (!std::isfinite(x) || x <= 0) continue;
    if (!v.empty()) diferencas += std::abs(x - v.back());
    soma += x;
    v.push_back(x);
  }
  Ritmo r;
  const std::size_t n = v.size();
  if (n == 0) return r;
  const double media = soma / static_cast<double>(n);
  const double oscilacao = n > 1 ? diferencas / static_cast<double>(n - 1) : 0;

  // Only a few ranks are read: each is put in place in turn over what lies above the one before, which
  // costs a fraction of a full sort of a long list.
  const std::size_t k1 = std::max<std::size_t>(n / 100, 1), k01 = std::max<std::size_t>(n / 1000, 1);
  const std::size_t i95 = posto(n, 0.95), i99 = posto(n, 0.99);
  std::array<std::size_t, 5> postos{n / 2, i95, i99, n - k1, n - k01};
  std::sort(postos.begin(), postos.end());
  auto desde = v.begin();
  for (std::size_t i = 0; i < postos.size(); ++i) {
    if (i > 0 && postos[i] == postos[i - 1]) continue;
    std::nth_element(desde, v.begin() + static_cast<std::ptrdiff_t>(postos[i]), v.end());
    desde = v.begin() + static_cast<std::ptrdiff_t>(postos[i]) + 1;
  }

  const double mediana = v[n / 2];
  const double limiar = std::max(2 * mediana, mediana + 4);
  // Above the median threshold means above the median: only the upper part is counted.
  const auto picos = static_cast<double>(
      std::count_if(v.begin() + static_cast<std::ptrdiff_t>(n / 2), v.end(), [&](double x) { return x > limiar; }));
  const double minutos = soma / 60000.0;

  r.amostras = n;
  r.media_ms = arredondar_casas(media, 2);
  r.p95_ms = arredondar_casas(v[i95], 2);
  r.p99_ms = arredondar_casas(v[i99], 2);
  r.low_1pct_fps = arredondar_casas(quadros_por_segundo_de(media_dos_maiores(v, k1)), 1);
  r.low_01pct_fps = arredondar_casas(quadros_por_segundo_de(media_dos_maiores(v, k01)), 1);
  r.oscilacao_ms = arredondar_casas(oscilacao, 2);
  r.picos_por_minuto = minutos > 0 ? arredondar_casas(picos / minutos, 1) : 0;
  r.consistencia = media > 0 ? std::round(std::max(0.0, (1 - std::min(oscilacao / media, 1.0)) * 100)) : 0;
  r.confiavel = n >= INTERVALOS_PARA_CONFIAR;
  return r;
}

}  // namespace quelmo::frame_boost
