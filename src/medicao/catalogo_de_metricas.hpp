#pragma once
// The vocabulary of a metric snapshot: the 51 catalogue keys with their units, seeding a snapshot
// with all of them unknown, storing a metric under a catalogue key with its unit checked, and the two
// judgements made over a finished snapshot (graphics-memory overflow and bottleneck classes).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/json_opcional.hpp"
#include "medicao/telemetria.hpp"

namespace quelmo::medicao {

struct EntradaDoCatalogo {
  std::string_view chave;
  MetricUnit unidade;
  std::string_view nome;  // what a player reads, in Portuguese, lower case as in mid-sentence
};

// The 51 entries, in their fixed order.
std::span<const EntradaDoCatalogo> catalogo_de_metricas();

// The Portuguese name of a metric key ("frametime.stutters_per_minute" → "trancos por minuto"), the
// per-core keys included; a key outside the catalogue comes back as it is.
std::string nome_da_metrica(std::string_view chave);

inline constexpr std::string_view SEM_PROVEDOR = "sem provedor de medição nesta versão";

// A snapshot with every catalogue key UNKNOWN SEM_PROVEDOR, schema 1, duration 0, counts 0.
Telemetry nova_telemetria(std::uint64_t collected_at, std::optional<std::uint64_t> since_previous_ms);
// The metric stored under exactly `chave`, or null.
const Metric* buscar_metrica(const Telemetry& t, std::string_view chave);

Metric metrica_desconhecida(MetricUnit unidade, std::string_view motivo);

// Stores `m` under a catalogue key: a key not in the map drops it; another unit turns the stored
// entry UNKNOWN "unidade divergente do catálogo em <key>" (keeping the catalogue unit).
void conferir_unidade_da_metrica(std::map<std::string, Metric>& metrics, std::string_view chave, Metric m);

// "cpu.core.<i>.usage": not in the catalogue, so stored directly, without the unit check.
std::string chave_do_nucleo(std::size_t indice);
void gravar_uso_do_nucleo(std::map<std::string, Metric>& metrics, std::size_t indice, Metric m);

// Over the samples that carry the limit-flags word: 1.0 when more than half have a bit of `mascara`
// set, else 0.0; nothing when none carries it.
std::optional<double> maioria_das_amostras_com_flag(std::span<const std::optional<std::uint64_t>> flags,
                                                    std::uint64_t mascara);

// ---- Graphics-memory overflow ----

enum class EstadoDaVram : std::uint8_t { NaoAvaliado, PlacaIntegrada, Folgada, CacheCheio, Transbordando, DerramaSemPressao };

struct ConselhoDeVram {
  double liberar_gb = 0;
  std::string texto;
  bool operator==(const ConselhoDeVram&) const = default;
};

struct AvaliacaoDeVram {
  EstadoDaVram estado = EstadoDaVram::NaoAvaliado;
  std::optional<double> dedicada_pct;
  std::optional<double> folga_gb;
  std::optional<double> derramado_gb;
  std::optional<double> piso_gb;
  std::vector<std::string> falta;
  std::string explicacao;
  std::optional<ConselhoDeVram> conselho;
  bool operator==(const AvaliacaoDeVram&) const = default;
};

// The machine's shared graphics memory at rest: usable once learned from 5 readings.
struct PisoCompartilhado {
  std::optional<double> piso_gb;
  std::uint64_t leituras = 0;
  bool operator==(const PisoCompartilhado&) const = default;
};

AvaliacaoDeVram avaliar_transbordo_de_vram(const std::map<std::string, Metric>& metrics, const PisoCompartilhado& piso);

// ---- Bottleneck classes ----

enum class ClasseDeGargalo : std::uint8_t {
  CpuTodosNucleos,
  CpuUmNucleo,
  Gpu,
  MemoriaRam,
  MemoriaVideo,
  Disco,
  LimiteTermico,
  LimiteEletrico,
  TetoDeQuadros,
  Engasgo,
  ForaDoHardware,
  StreamingDeAssets,
  Rede,
};
enum class Forca : std::uint8_t { Causa, Hipotese };
enum class ConclusaoDoGargalo : std::uint8_t { SemEvidencia, SemCarga, NadaNoLimite, Encontrado };

struct AchadoDeGargalo {
  ClasseDeGargalo classe = ClasseDeGargalo::Gpu;
  Forca forca = Forca::Hipotese;
  std::string evidencia;
  std::optional<std::uint64_t> idade_ms;
  bool operator==(const AchadoDeGargalo&) const = default;
};

struct ClasseNaoVerificada {
  std::string classe;
  std::string falta;
  bool operator==(const ClasseNaoVerificada&) const = default;
};

}  // namespace quelmo::medicao

// The bottleneck verdict is the performance monitor's; the capture summary has a `Gargalo` of its own.
namespace quelmo::monitor {

struct Gargalo {
  medicao::ConclusaoDoGargalo conclusao = medicao::ConclusaoDoGargalo::SemEvidencia;
  std::vector<medicao::AchadoDeGargalo> achados;
  std::vector<medicao::ClasseNaoVerificada> nao_verificado;
  std::uint64_t classes_avaliadas = 0;
  std::uint64_t classes_totais = 14;
  bool operator==(const Gargalo&) const = default;
};

}  // namespace quelmo::monitor

namespace quelmo::medicao {

monitor::Gargalo avaliar_gargalos(const Telemetry& t, const AvaliacaoDeVram& vram);
std::string_view nome_da_classe(ClasseDeGargalo c);

}  // namespace quelmo::medicao

QUELMO_VARIANTES(quelmo::medicao::EstadoDaVram,
    "NaoAvaliado", "PlacaIntegrada", "Folgada", "CacheCheio", "Transbordando", "DerramaSemPressao");
QUELMO_DESCRICAO(quelmo::medicao::ConselhoDeVram) {
  static inline const auto campos = std::tuple{
      campo("liberar_gb", &R::liberar_gb).com(nullptr, json::finito_ou_nulo),
      campo("texto", &R::texto),
  };
};
QUELMO_DESCRICAO(quelmo::medicao::AvaliacaoDeVram) {
  static inline const auto campos = std::tuple{
      campo("estado", &R::estado),
      campo("dedicada_pct", &R::dedicada_pct).com(nullptr, json::finito_ou_nulo),
      campo("folga_gb", &R::folga_gb).com(nullptr, json::finito_ou_nulo),
      campo("derramado_gb", &R::derramado_gb).com(nullptr, json::finito_ou_nulo),
      campo("piso_gb", &R::piso_gb).com(nullptr, json::finito_ou_nulo),
      campo("falta", &R::falta),
      campo("explicacao", &R::explicacao),
      campo("conselho", &R::conselho),
  };
};

QUELMO_VARIANTES(quelmo::medicao::ClasseDeGargalo,
    "CpuTodosNucleos", "CpuUmNucleo", "Gpu", "MemoriaRam", "MemoriaVideo", "Disco", "LimiteTermico", "LimiteEletrico",
    "TetoDeQuadros", "Engasgo", "ForaDoHardware", "StreamingDeAssets", "Rede");
QUELMO_VARIANTES(quelmo::medicao::Forca, "Causa", "Hipotese");
QUELMO_VARIANTES(quelmo::medicao::ConclusaoDoGargalo, "SemEvidencia", "SemCarga", "NadaNoLimite", "Encontrado");
QUELMO_DESCRICAO(quelmo::medicao::AchadoDeGargalo) {
  static inline const auto campos = std::tuple{
      campo("classe", &R::classe),
      campo("forca", &R::forca),
      campo("evidencia", &R::evidencia),
      campo("idade_ms", &R::idade_ms),
  };
};
QUELMO_DESCRICAO(quelmo::medicao::ClasseNaoVerificada) {
  static inline const auto campos = std::tuple{
      campo("classe", &R::classe),
      campo("falta", &R::falta),
  };
};
QUELMO_DESCRICAO(quelmo::monitor::Gargalo) {
  static inline const auto campos = std::tuple{
      campo("conclusao", &R::conclusao),
      campo("achados", &R::achados),
      campo("nao_verificado", &R::nao_verificado),
      campo("classes_avaliadas", &R::classes_avaliadas),
      campo("classes_totais", &R::classes_totais),
  };
};

namespace quelmo::medicao {
// The live diagnosis writes the verdict inside its own answer.
inline json::JsonOrdenado gargalo_para_json(const monitor::Gargalo& g) { return json::escrever(g); }
}  // namespace quelmo::medicao
