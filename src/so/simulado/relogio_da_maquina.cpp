#include "so/simulado/relogio_da_maquina.hpp"

#include <algorithm>
#include <chrono>

namespace quelmo::so::simulado {
namespace {

std::uint64_t misturar(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

double uniforme(std::uint64_t semente) { return static_cast<double>(misturar(semente) >> 11) * 0x1.0p-53; }


}  // namespace

void RelogioDaMaquina::definir_agendador(const AgendadorSimulado& a) {
  std::lock_guard g(trava_do_agendador_);
  agendador_ = a;
}

Duracao RelogioDaMaquina::sortear_atraso() {
  AgendadorSimulado a;
  {
    std::lock_guard g(trava_do_agendador_);
    a = agendador_;
  }
  const std::uint64_t n = sorteios_.fetch_add(1);
  double ms;
  if (uniforme(2 * n) < a.parcela_de_engasgos) {
    ms = 16.7 + 3.0 * uniforme(2 * n + 1);
  } else {
    // Uniform up to the bound whose 99th percentile is the model's.
    ms = std::max(0.0, a.atraso_p99_ms) / 0.99 * uniforme(2 * n + 1);
  }
  return std::chrono::duration_cast<Duracao>(std::chrono::duration<double, std::milli>(ms));
}

void RelogioDaMaquina::definir_falha_de_leitura(std::function<bool(std::string_view)> f) {
  std::lock_guard g(trava_do_agendador_);
  falha_de_leitura_ = std::move(f);
}

std::optional<std::int64_t> RelogioDaMaquina::ler_qpc() {
  std::function<bool(std::string_view)> f;
  {
    std::lock_guard g(trava_do_agendador_);
    f = falha_de_leitura_;
  }
  if (f && f("contador")) return std::nullopt;
  return qpc();
}

std::optional<std::int64_t> RelogioDaMaquina::ler_qpc_frequencia() {
  std::function<bool(std::string_view)> f;
  {
    std::lock_guard g(trava_do_agendador_);
    f = falha_de_leitura_;
  }
  if (f && f("frequencia")) return std::nullopt;
  const std::int64_t q = qpc_frequencia();
  return q > 0 ? std::optional(q) : std::nullopt;
}

void RelogioDaMaquina::dormir_em_alta_resolucao(Duracao d) {
  // The machine's time moves on by the sleep and its lateness at once: a real sleep this short,
  // multiplied by a fast clock, would measure the host's scheduler instead of the model.
  avancar_ate(monotonico() + std::max(d, Duracao::zero()) + sortear_atraso());
}

}  // namespace quelmo::so::simulado
