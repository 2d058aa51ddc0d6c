/*
 * Cuts a frame-time series into stutter episodes. The frame times first go through a rolling
 * median, which gives each frame a reference from its neighbours; a frame far enough above that
 * reference is a hitch, and hitches that start close together merge into one episode that keeps
 * the figures of its worst one. Medians are taken over doubles mapped to integer keys, so NaN and
 * signed zero have a fixed place in the order. Frames must arrive in time order, with start times
 * in ticks of the given frequency.
 */
#include "travadas/episodios.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/json_opcional.hpp"

namespace quelmo::travadas {
namespace {

constexpr std::size_t RAIO_DA_MEDIANA = 30;
// A hitch must pass both this factor and the excess below, and the two meet at a reference of 8
// ms. At 5 ms the excess decides, so a frame needs 13 ms and not 10; at 20 ms the factor decides,
// so it needs 40 ms and not 28.
constexpr double FATOR_DO_ENGASGO = 2.0;
constexpr double EXCESSO_MINIMO_MS = 8.0;
constexpr double LIMIAR_DO_LADO = 1.5;
constexpr double PISO_DA_REFERENCIA_MS = 0.01;

// IEEE 754 total order as a signed integer order: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
std::int64_t chave_total(double x) {
  std::int64_t i;
  static_assert(sizeof i == sizeof x);
  std::memcpy(&i, &x, sizeof i);
  // Raw negative doubles grow as integers when their magnitude grows, so their lower 63 bits are
  // flipped to reverse them. The sign bit stays, which is why the same flip undoes the mapping in
  // de_chave_total.
  return i < 0 ? i ^ std::numeric_limits<std::int64_t>::max() : i;
}

double de_chave_total(std::int64_t k) {
  const std::int64_t i = k < 0 ? k ^ std::numeric_limits<std::int64_t>::max() : k;
  double x;
  std::memcpy(&x, &i, sizeof x);
  return x;
}

// Places by counting, without branches: the window is at most 61 values, and a binary search over it
// loses more to mispredicted branches than a straight pass costs.
std::size_t quantos_menores(const std::vector<std::int64_t>& j, std::int64_t k) {
  std::size_t c = 0;
  for (std::int64_t v : j) c += v < k;
  return c;
}
std::size_t quantos_ate(const std::vector<std::int64_t>& j, std::int64_t k) {
  std::size_t c = 0;
  for (std::int64_t v : j) c += v <= k;
  return c;
}

double mediana_da_janela(const std::vector<std::int64_t>& j) {
  const std::size_t n = j.size();
  if (n == 0) return std::numeric_limits<double>::quiet_NaN();
  if (n % 2 == 1) return de_chave_total(j[n / 2]);
  return (de_chave_total(j[n / 2 - 1]) + de_chave_total(j[n / 2])) / 2.0;
}

SeveridadeDoEpisodio severidade_do_excesso(double excesso) {
  // The limits are exclusive: an excess of exactly 33 ms is still Moderada, and one of 16 ms Leve.
  if (excesso > 100.0) return SeveridadeDoEpisodio::Extrema;
  if (excesso > 33.0) return SeveridadeDoEpisodio::Severa;
  if (excesso > 16.0) return SeveridadeDoEpisodio::Moderada;
  return SeveridadeDoEpisodio::Leve;
}

}  // namespace

std::string_view nome_da_severidade(SeveridadeDoEpisodio s) {
  switch (s) {
    case SeveridadeDoEpisodio::Leve: return "Leve";
    case SeveridadeDoEpisodio::Moderada: return "Moderada";
    case SeveridadeDoEpisodio::Severa: return "Severa";
    case SeveridadeDoEpisodio::Extrema: return "Extrema";
  }
  return "Leve";
}

std::string_view nome_do_lado(LadoDoEpisodio l) {
  switch (l) {
    case LadoDoEpisodio::Processador: return "Processador";
    case LadoDoEpisodio::Placa: return "Placa";
    case LadoDoEpisodio::Indefinido: return "Indefinido";
  }
  return "Indefinido";
}

std::int64_t para_ticks(double x) {
  if (std::isnan(x)) return 0;
  // The literal is 2^63, which a double holds exactly. Casting a value at or beyond it to a signed
  // 64-bit integer would be undefined behaviour, so the range is tested before the cast.
  if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

std::int64_t fim_do_quadro(const medicao::QuadroDoJogo& q, double frequencia) {
  const std::int64_t duracao = para_ticks(q.tempo_ms / 1000.0 * frequencia);
  // The test subtracts from the maximum instead of adding first, because signed overflow is
  // undefined.
  return duracao > 0 && q.inicio_qpc > std::numeric_limits<std::int64_t>::max() - duracao
             ? std::numeric_limits<std::int64_t>::max()
             : q.inicio_qpc + duracao;
}

std::vector<double> mediana_movel(std::span<const double> valores) {
  const std::size_t n = valores.size();
  std::vector<double> saida(n);
  std::vector<std::int64_t> chaves(n);
  for (std::size_t i = 0; i < n; ++i) chaves[i] = chave_total(valores[i]);
  // The window stays sorted; a step that both takes one value out and puts one in shifts only the
  // elements between the two places.
  std::vector<std::int64_t> janela;
  janela.reserve(2 * RAIO_DA_MEDIANA + 2);
  // The window for frame 0 is values 0 to 30. Each later step i adds value i+30 while there is one
  // and drops value i-31 once there is one.
  const std::size_t primeiros = std::min<std::size_t>(n, RAIO_DA_MEDIANA + 1);
  for (std::size_t i = 0; i < primeiros; ++i)
    janela.insert(std::upper_bound(janela.begin(), janela.end(), chaves[i]), chaves[i]);
  for (std::size_t i = 0; i < n; ++i) {
    const bool entra = i > 0 && i + RAIO_DA_MEDIANA < n;
    const bool sai = i > RAIO_DA_MEDIANA;
    if (entra && sai) {
      const std::int64_t novo = chaves[i + RAIO_DA_MEDIANA];
      const auto velho = janela.begin() + static_cast<std::ptrdiff_t>(quantos_menores(janela, chaves[i - RAIO_DA_MEDIANA - 1]));
      auto lugar = janela.begin() + static_cast<std::ptrdiff_t>(quantos_ate(janela, novo));
      // When the new value belongs after the old one, the elements between them move one place
      // left and the new one lands at lugar - 1, since the removal shifted its place. Otherwise
      // they move right, copied from the back so none is overwritten before it is read.
      if (lugar > velho) {
        std::move(velho + 1, lugar, velho);
        *(lugar - 1) = novo;
      } else {
        std::move_backward(lugar, velho, velho + 1);
        *lugar = novo;
      }
    } else if (entra) {
      const std::int64_t novo = chaves[i + RAIO_DA_MEDIANA];
      janela.insert(std::upper_bound(janela.begin(), janela.end(), novo), novo);
    } else if (sai) {
      janela.erase(std::lower_bound(janela.begin(), janela.end(), chaves[i - RAIO_DA_MEDIANA - 1]));
    }
    saida[i] = mediana_da_janela(janela);
  }
  return saida;
}

std::vector<EpisodioDeTravada> cortar_em_episodios(std::span<const medicao::QuadroDoJogo> quadros,
                                                   std::int64_t frequencia) {
  std::vector<EpisodioDeTravada> episodios;
  if (quadros.empty() || frequencia <= 0) return episodios;
  const std::size_t n = quadros.size();
  std::vector<double> tempos(n);
  for (std::size_t i = 0; i < n; ++i) tempos[i] = quadros[i].tempo_ms;
  const auto referencia = mediana_movel(tempos);

  // One frame without either busy time turns sides off for the whole capture, because mediana_em
  // reads the fields of each neighbour without checking them.
  const bool com_lados = std::all_of(quadros.begin(), quadros.end(), [](const medicao::QuadroDoJogo& q) {
    return q.cpu_ocupada_ms.has_value() && q.gpu_ocupada_ms.has_value();
  });
  // The busy-time references are read only at hitches, which are rare: each is worked out there, over
  // the same window the rolling median would use.
  auto mediana_em = [&](std::size_t i, std::optional<double> medicao::QuadroDoJogo::*campo) {
    const std::size_t de = i > RAIO_DA_MEDIANA ? i - RAIO_DA_MEDIANA : 0;
    const std::size_t ate = std::min(n - 1, i + RAIO_DA_MEDIANA);
    std::vector<std::int64_t> j;
    j.reserve(ate - de + 1);
    for (std::size_t k = de; k <= ate; ++k) j.push_back(chave_total(*(quadros[k].*campo)));
    std::sort(j.begin(), j.end());
    return mediana_da_janela(j);
  };

  const double f = static_cast<double>(frequencia);
  const std::int64_t cola = para_ticks(0.25 * f);
  std::int64_t inicio_anterior = 0;
  bool aberto = false;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = tempos[i];
    const double r = referencia[i];
    // NaN fails both comparisons, so it never makes a hitch.
    if (!(t >= FATOR_DO_ENGASGO * r) || !(t - r >= EXCESSO_MINIMO_MS)) continue;
    const double excesso = t - r;
    LadoDoEpisodio lado = LadoDoEpisodio::Indefinido;
    if (com_lados) {
      // The floor keeps a zero or NaN reference from spoiling the ratio.
      auto piso = [](double x) { return std::isnan(x) ? PISO_DA_REFERENCIA_MS : std::max(x, PISO_DA_REFERENCIA_MS); };
      const double rc = *quadros[i].cpu_ocupada_ms / piso(mediana_em(i, &medicao::QuadroDoJogo::cpu_ocupada_ms));
      const double rg = *quadros[i].gpu_ocupada_ms / piso(mediana_em(i, &medicao::QuadroDoJogo::gpu_ocupada_ms));
      // Exactly one side must reach 1.5 times its usual busy time. If both or neither do, the side
      // stays Indefinido.
      if (rc >= LIMIAR_DO_LADO && rg < LIMIAR_DO_LADO) lado = LadoDoEpisodio::Processador;
      else if (rc < LIMIAR_DO_LADO && rg >= LIMIAR_DO_LADO) lado = LadoDoEpisodio::Placa;
    }
    const std::int64_t inicio = quadros[i].inicio_qpc;
    const std::int64_t fim = fim_do_quadro(quadros[i], f);
    // The gap runs from the start of the previous hitch, not of the episode, so a chain of hitches
    // can last far longer than 0.25 s. At 10,000,000 ticks per second, a gap of 2,500,000 still
    // joins. The 128-bit subtraction cannot overflow.
    const bool novo = !aberto || static_cast<__int128>(inicio) - inicio_anterior > cola;
    if (novo) {
      episodios.push_back({inicio, inicio, fim, t, excesso, severidade_do_excesso(excesso), 1, lado});
      aberto = true;
    } else {
      auto& e = episodios.back();
      ++e.quadros;
      e.fim_qpc = std::max(e.fim_qpc, fim);
      // On equal excess the earlier hitch stays the worst one.
      if (excesso > e.excesso_ms) {
        e.qpc = inicio;
        e.pior_ms = t;
        e.excesso_ms = excesso;
        e.severidade = severidade_do_excesso(excesso);
        e.lado = lado;
      }
    }
    inicio_anterior = inicio;
  }
  return episodios;
}

json::JsonOrdenado episodio_para_json(const EpisodioDeTravada& e) {
  json::JsonOrdenado j;
  j["qpc"] = e.qpc;
  j["inicio_qpc"] = e.inicio_qpc;
  j["fim_qpc"] = e.fim_qpc;
  j["pior_ms"] = json::finito_ou_nulo(e.pior_ms);
  j["excesso_ms"] = json::finito_ou_nulo(e.excesso_ms);
  j["severidade"] = nome_da_severidade(e.severidade);
  j["quadros"] = e.quadros;
  j["lado"] = nome_do_lado(e.lado);
  return j;
}

}  // namespace quelmo::travadas
