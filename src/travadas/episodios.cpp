#include "travadas/episodios.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quelmo::travadas {
namespace {

constexpr std::size_t RAIO_DA_MEDIANA = 30;
constexpr double FATOR_DO_ENGASGO = 2.0;
constexpr double EXCESSO_MINIMO_MS = 8.0;
constexpr double LIMIAR_DO_LADO = 1.5;
constexpr double PISO_DA_REFERENCIA_MS = 0.01;

bool menor_total(double a, double b) {
  // IEEE 754 total order: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
  auto chave = [](double x) {
    std::int64_t i;
    static_assert(sizeof i == sizeof x);
    std::memcpy(&i, &x, sizeof i);
    return i < 0 ? std::numeric_limits<std::int64_t>::min() - i - 1 : i;
  };
  return chave(a) < chave(b);
}

double mediana_da_janela(const std::vector<double>& j) {
  const std::size_t n = j.size();
  if (n == 0) return std::numeric_limits<double>::quiet_NaN();
  if (n % 2 == 1) return j[n / 2];
  return (j[n / 2 - 1] + j[n / 2]) / 2.0;
}

SeveridadeDoEpisodio severidade_do_excesso(double excesso) {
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
  if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

std::vector<double> mediana_movel(std::span<const double> valores) {
  const std::size_t n = valores.size();
  std::vector<double> saida(n);
  std::vector<double> janela;
  janela.reserve(2 * RAIO_DA_MEDIANA + 2);
  const std::size_t primeiros = std::min<std::size_t>(n, RAIO_DA_MEDIANA + 1);
  for (std::size_t i = 0; i < primeiros; ++i)
    janela.insert(std::upper_bound(janela.begin(), janela.end(), valores[i], menor_total), valores[i]);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && i + RAIO_DA_MEDIANA < n) {
      const double v = valores[i + RAIO_DA_MEDIANA];
      janela.insert(std::upper_bound(janela.begin(), janela.end(), v, menor_total), v);
    }
    if (i > RAIO_DA_MEDIANA) {
      const double v = valores[i - RAIO_DA_MEDIANA - 1];
      auto it = std::lower_bound(janela.begin(), janela.end(), v, menor_total);
      if (it != janela.end()) janela.erase(it);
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

  const bool com_lados = std::all_of(quadros.begin(), quadros.end(), [](const medicao::QuadroDoJogo& q) {
    return q.cpu_ocupada_ms.has_value() && q.gpu_ocupada_ms.has_value();
  });
  std::vector<double> ref_cpu, ref_gpu;
  if (com_lados) {
    std::vector<double> cpu(n), gpu(n);
    for (std::size_t i = 0; i < n; ++i) {
      cpu[i] = *quadros[i].cpu_ocupada_ms;
      gpu[i] = *quadros[i].gpu_ocupada_ms;
    }
    ref_cpu = mediana_movel(cpu);
    ref_gpu = mediana_movel(gpu);
  }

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
      auto piso = [](double x) { return std::isnan(x) ? PISO_DA_REFERENCIA_MS : std::max(x, PISO_DA_REFERENCIA_MS); };
      const double rc = *quadros[i].cpu_ocupada_ms / piso(ref_cpu[i]);
      const double rg = *quadros[i].gpu_ocupada_ms / piso(ref_gpu[i]);
      if (rc >= LIMIAR_DO_LADO && rg < LIMIAR_DO_LADO) lado = LadoDoEpisodio::Processador;
      else if (rc < LIMIAR_DO_LADO && rg >= LIMIAR_DO_LADO) lado = LadoDoEpisodio::Placa;
    }
    const std::int64_t inicio = quadros[i].inicio_qpc;
    const std::int64_t duracao = para_ticks(t / 1000.0 * f);
    const std::int64_t fim =
        duracao > 0 && inicio > std::numeric_limits<std::int64_t>::max() - duracao ? std::numeric_limits<std::int64_t>::max()
                                                                                  : inicio + duracao;
    const bool novo = !aberto || static_cast<__int128>(inicio) - inicio_anterior > cola;
    if (novo) {
      episodios.push_back({inicio, inicio, fim, t, excesso, severidade_do_excesso(excesso), 1, lado});
      aberto = true;
    } else {
      auto& e = episodios.back();
      ++e.quadros;
      e.fim_qpc = std::max(e.fim_qpc, fim);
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

json::JsonOrdenado numero_ou_nulo(double x) { return std::isfinite(x) ? json::JsonOrdenado(x) : json::JsonOrdenado(nullptr); }

json::JsonOrdenado episodio_para_json(const EpisodioDeTravada& e) {
  json::JsonOrdenado j;
  j["qpc"] = e.qpc;
  j["inicio_qpc"] = e.inicio_qpc;
  j["fim_qpc"] = e.fim_qpc;
  j["pior_ms"] = numero_ou_nulo(e.pior_ms);
  j["excesso_ms"] = numero_ou_nulo(e.excesso_ms);
  j["severidade"] = nome_da_severidade(e.severidade);
  j["quadros"] = e.quadros;
  j["lado"] = nome_do_lado(e.lado);
  return j;
}

}  // namespace quelmo::travadas
