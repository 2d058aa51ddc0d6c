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
#include "medicao/coletor.hpp"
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
std::string_view nome_do_veredito(VereditoDoStreaming v);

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
json::JsonOrdenado analise_de_streaming_para_json(const AnaliseDeStreaming& a);

struct LaboratorioDeStreaming {
  AnaliseDeStreaming analise;
  std::optional<prova::MidiaDoJogo> jogo;  // the first game on a spinning disk
  std::vector<std::string> lacunas;
};

LaboratorioDeStreaming montar_laboratorio_de_streaming(const medicao::PerformanceMetrics& p,
                                                       const prova::MidiasDosJogos& discos);
json::JsonOrdenado laboratorio_de_streaming_para_json(const LaboratorioDeStreaming& l);

// The disk media the analysis is given: spinning when some installed game sits on such a disk.
std::optional<prova::TipoDeMidia> midia_para_a_analise(const prova::MidiasDosJogos& discos);

}  // namespace quelmo::monitor
