#pragma once
// Whether a game's stutters come from waiting on a slow disk for assets, or from paging, another
// program on the disk, or something that is not the disk at all: four metrics of one snapshot and the
// media of the game's disk.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/json_opcional.hpp"
#include "base/registro.hpp"
#include "medicao/coletor.hpp"
#include "medicao/telemetria.hpp"
#include "prova/midia_dos_discos.hpp"

namespace quelmo::monitor {

enum class VereditoDoStreaming : std::uint8_t {
  SemMedicao,
  SemEngasgos,
  NaoEODisco,
  TrocaDeMemoria,
  AssetsDeMidiaLenta,
  OutraCoisaNoDisco,
};

struct AnaliseDeStreaming {
  VereditoDoStreaming veredito = VereditoDoStreaming::SemMedicao;
  std::optional<double> engasgos_por_minuto;
  std::optional<double> coincidencia_pct;
  std::optional<double> latencia_ms;
  std::optional<double> memoria_pct;
  std::optional<prova::TipoDeMidia> midia;
  std::vector<std::string> falta;
  std::string explicacao;
  std::optional<std::string> proximo_passo;
  bool operator==(const AnaliseDeStreaming&) const = default;
};

// Pure; only each metric's value is looked at.
AnaliseDeStreaming analisar_streaming(const std::map<std::string, medicao::Metric>& metrics,
                                      std::optional<prova::TipoDeMidia> midia);

struct LaboratorioDeStreaming {
  AnaliseDeStreaming analise;
  std::optional<prova::MidiaDoJogo> jogo;  // the first game on a spinning disk
  std::vector<std::string> lacunas;
};

// The frame keys are those of `ultima`, the newest measured window, aged from `agora` (Unix seconds).
LaboratorioDeStreaming montar_laboratorio_de_streaming(const medicao::PerformanceMetrics& p,
                                                       const prova::MidiasDosJogos& discos,
                                                       const std::optional<medicao::UltimaMedicao>& ultima,
                                                       std::uint64_t agora);

// The disk media the analysis is given: spinning when some installed game sits on such a disk.
std::optional<prova::TipoDeMidia> midia_para_a_analise(const prova::MidiasDosJogos& discos);

}  // namespace quelmo::monitor

QUELMO_VARIANTES(quelmo::monitor::VereditoDoStreaming, "SemMedicao", "SemEngasgos", "NaoEODisco", "TrocaDeMemoria",
                 "AssetsDeMidiaLenta", "OutraCoisaNoDisco");
// Written only; a metric that came out non-finite is unknown.
QUELMO_DESCRICAO(quelmo::monitor::AnaliseDeStreaming) {
  static inline const auto campos = std::tuple{
      campo("veredito", &R::veredito),
      campo("engasgos_por_minuto", &R::engasgos_por_minuto).com(nullptr, json::finito_ou_nulo),
      campo("coincidencia_pct", &R::coincidencia_pct).com(nullptr, json::finito_ou_nulo),
      campo("latencia_ms", &R::latencia_ms).com(nullptr, json::finito_ou_nulo),
      campo("memoria_pct", &R::memoria_pct).com(nullptr, json::finito_ou_nulo),
      campo("midia", &R::midia),
      campo("falta", &R::falta),
      campo("explicacao", &R::explicacao),
      campo("proximo_passo", &R::proximo_passo),
  };
};
// Written only; the game in the disk reading's own form.
QUELMO_DESCRICAO(quelmo::monitor::LaboratorioDeStreaming) {
  static inline const auto campos = std::tuple{
      campo("analise", &R::analise),
      campo("jogo", &R::jogo),
      campo("lacunas", &R::lacunas),
  };
};
