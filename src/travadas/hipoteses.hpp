#pragma once
// The investigation's findings: headline statistics of the frames, the stutter episodes, and each
// possible cause weighed by how often its signal was on during the episodes against chance (a
// Poisson-binomial tail, Bonferroni-corrected), graded and given a next step. Pure computation.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "medicao/contadores_ao_vivo.hpp"
#include "medicao/resumo_de_captura.hpp"
#include "travadas/episodios.hpp"

namespace quelmo::travadas {

struct AmostraNoInstante {
  std::int64_t qpc = 0;  // read right after the sample
  medicao::AmostraDeContadores amostra;
};

// Declaration order ranks equal entries.
enum class TipoDeHipotese : std::uint8_t { Processo = 0, Disco, Paginacao, Vram, NucleoSaturado, ProcessadorCheio };

struct HipoteseDeTravada {
  TipoDeHipotese tipo = TipoDeHipotese::Disco;
  std::string nome;  // Processo
  bool operator==(const HipoteseDeTravada&) const = default;
};

// Weakest to strongest.
enum class ConfiancaDaHipotese : std::uint8_t { NaoMedido = 0, Inconclusiva, SemEvidencia, Moderada, Forte };

struct TesteProposto {
  enum class Tipo : std::uint8_t { AcalmarProcesso, Recomendacao, Nenhum };
  Tipo tipo = Tipo::Nenhum;
  std::string texto;  // the process (AcalmarProcesso) or the recommendation
  bool operator==(const TesteProposto&) const = default;
};

struct AvaliacaoDeHipotese {
  HipoteseDeTravada hipotese;
  ConfiancaDaHipotese confianca = ConfiancaDaHipotese::NaoMedido;
  std::uint64_t episodios_com_sinal = 0;  // k
  std::uint64_t episodios_cobertos = 0;   // j
  double taxa_de_base = 0;
  std::optional<double> lift;
  std::optional<double> p_corrigido;
  std::vector<std::string> a_favor;
  std::vector<std::string> contra;
  TesteProposto teste;
  std::optional<std::string> ja_testado;
};

struct InvestigacaoDeTravadas {
  double segundos = 0;
  std::uint64_t quadros = 0;
  std::optional<double> fps_mediano;
  std::vector<EpisodioDeTravada> episodios;
  double por_minuto = 0;
  std::uint64_t severidades[4] = {0, 0, 0, 0};
  std::optional<double> p99_ms;
  std::optional<double> p999_ms;
  std::uint64_t lado_processador = 0;
  std::uint64_t lado_placa = 0;
  std::vector<AvaliacaoDeHipotese> avaliacoes;
  std::uint64_t sem_causa = 0;
  std::optional<std::string> abstencao;
  std::string conclusao;
};

std::string frase_da_hipotese(const HipoteseDeTravada& h);
std::string_view nome_da_confianca(ConfiancaDaHipotese c);

InvestigacaoDeTravadas avaliar_hipoteses(std::span<const medicao::QuadroDoJogo> quadros,
                                         std::span<const AmostraNoInstante> amostras, std::int64_t frequencia,
                                         bool achou_placa, double vram_dedicada_mb);

json::JsonOrdenado serializar_avaliacoes(const std::vector<AvaliacaoDeHipotese>& avaliacoes);
json::JsonOrdenado investigacao_para_json(const InvestigacaoDeTravadas& i);

// The Poisson-binomial P(X >= k) over trials with chances `p`, clamped to [0, 1].
double cauda_binomial_de_poisson(std::span<const double> p, std::uint64_t k);

}  // namespace quelmo::travadas
