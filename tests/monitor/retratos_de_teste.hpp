#pragma once
// Scripted snapshots for the baseline and history cases: metrics built by hand, a snapshot function
// that hands them out in order, and the pauses it was asked for.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/resultado.hpp"
#include "medicao/coletor.hpp"
#include "monitor/servicos_do_retrato.hpp"
#include "so/plataforma.hpp"

namespace quelmo::teste {

inline medicao::Metric metrica(std::optional<double> valor, medicao::MetricUnit unidade = medicao::MetricUnit::percent,
                               medicao::MetricQuality q = medicao::MetricQuality::MEASURED,
                               std::optional<std::uint64_t> idade = std::nullopt) {
  medicao::Metric m;
  m.value = valor;
  m.unit = unidade;
  m.quality = valor ? q : medicao::MetricQuality::UNKNOWN;
  m.source = "teste";
  m.age_ms = idade;
  return m;
}

inline medicao::PerformanceMetrics retrato(std::map<std::string, medicao::Metric> metrics) {
  medicao::PerformanceMetrics p;
  p.telemetry.metrics = std::move(metrics);
  p.telemetry.summary = medicao::contar_por_qualidade(p.telemetry.metrics);
  return p;
}

// Hands out the scripted snapshots in order; an entry holding an error text fails that run.
struct Roteiro {
  std::vector<Resultado<medicao::PerformanceMetrics>> retratos;
  std::size_t tirados = 0;
  std::vector<std::uint64_t> pausas;
  std::uint64_t mudancas = 0;

  monitor::ServicosDoRetrato servicos() {
    monitor::ServicosDoRetrato s;
    s.contar_mudancas = [this] { return mudancas; };
    s.tirar_retrato = [this]() -> Resultado<medicao::PerformanceMetrics> {
      if (tirados >= retratos.size()) return std::unexpected(std::string("roteiro acabou"));
      return retratos[tirados++];
    };
    // The machine's clock really sleeps, so that the pauses show on it.
    s.pausar = [this](std::uint64_t segundos) {
      pausas.push_back(segundos);
      so::relogio().dormir(std::chrono::seconds(segundos));
    };
    return s;
  }
};

}  // namespace quelmo::teste
