#pragma once
// The richer counter sampler for watching a running game second by second: processor utility in
// total and per logical processor, the real clock, the graphics card the game uses (named by its
// adapter LUID) with its busiest engine, its 3D engine and its memory, system memory, paging, the
// disk, the firmware's limit flags and the three busiest programs other than the game.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "medicao/amostrador_cpu.hpp"
#include "medicao/estatistica.hpp"

namespace quelmo::medicao {

inline constexpr std::string_view CONTADORES_NAO_ABRIRAM =
    "Os contadores de desempenho do Windows não abriram nesta máquina.";

struct PlacaMonitorada {
  std::string nome;
  std::string luid;  // "0x00000000_0x0000c5f1"
  double vram_total_mb = 0;
  bool operator==(const PlacaMonitorada&) const = default;
};

struct ProcessoPesado {
  std::string nome;
  double cpu = 0;  // share of the whole machine, 0..1
  bool operator==(const ProcessoPesado&) const = default;
};

struct UsoDeProcesso {
  std::uint32_t pid = 0;
  std::string nome;
  double cpu_pct = 0;  // percent of one logical processor
};

// The running programs with their processor use, refreshed by the sampler at every sample. The
// caller attaches one after opening.
class FonteDeProcessos {
 public:
  virtual ~FonteDeProcessos() = default;
  virtual void atualizar() = 0;
  virtual const std::vector<UsoDeProcesso>& processos() const = 0;
};

struct AmostraDeContadores {
  std::uint64_t instante_ms = 0;
  std::optional<double> cpu_total_pct;
  std::optional<double> cpu_nucleo_max_pct;
  std::optional<std::uint32_t> nucleos;
  std::optional<double> clock_efetivo_mhz;
  std::optional<double> clock_nominal_mhz;
  std::optional<double> gpu_pct;
  std::optional<double> gpu_3d_pct;
  std::optional<double> vram_usada_mb;
  std::optional<double> vram_compartilhada_mb;
  std::optional<double> ram_disponivel_mb;
  std::optional<double> commit_pct;
  std::optional<double> paginas_lidas_s;
  std::optional<double> disco_latencia_ms;
  std::optional<double> disco_fila;
  std::optional<double> disco_ocupado_pct;
  std::vector<ProcessoPesado> processos;
  std::optional<std::uint64_t> limite_flags;
  std::vector<double> uso_por_nucleo;  // in memory only
};

// The open sampler; one caller, one thread at a time. Closed when it goes.
struct Contadores {
  std::optional<PlacaMonitorada> placa;
  std::unique_ptr<FonteDeProcessos> tabela;
  std::optional<std::uint32_t> pid_deixado_de_fora;
  so::Duracao aberto_em{0};
  ConsultaPdh<14> consulta;
};

Resultado<Contadores> abrir_contadores();
AmostraDeContadores amostrar_contadores(Contadores& c);
void fechar_contadores(Contadores& c);
// The sample's JSON (without `uso_por_nucleo`).

// The adapter key of a GPU counter instance ("…luid_0x00000000_0x0000C5F1_phys_0…" →
// "0x00000000_0x0000c5f1"); an engine instance also needs both parts to begin with "0x".
std::optional<std::string> chave_luid(std::u16string_view instancia, bool de_motor);
// "0x" + eight lower-case hex digits of the high part, "_", the same for the low part.
std::string luid_em_texto(std::int32_t alto, std::uint32_t baixo);
// The adapters DXGI lists (software ones left out), the one with the most dedicated memory first.
std::optional<PlacaMonitorada> escolher_placa_monitorada();

// The median of one reading, `campo(amostra)`, over the samples that have it; none when none has.
template <class F>
std::optional<double> mediana_do_campo(std::span<const AmostraDeContadores> amostras, F campo) {
  std::vector<double> v;
  v.reserve(amostras.size());
  for (const auto& a : amostras)
    if (const std::optional<double> x = campo(a)) v.push_back(*x);
  return calcular_mediana(v);
}

}  // namespace quelmo::medicao

QUELMO_DESCRICAO(quelmo::medicao::ProcessoPesado) {
  static inline const auto campos =
      std::tuple{campo("nome", &medicao::ProcessoPesado::nome), campo("cpu", &medicao::ProcessoPesado::cpu)};
};
// The per-core use stays in memory.
QUELMO_DESCRICAO(quelmo::medicao::AmostraDeContadores) {
  static inline const auto campos = std::tuple{
      campo("instante_ms", &R::instante_ms),
      campo("cpu_total_pct", &R::cpu_total_pct),
      campo("cpu_nucleo_max_pct", &R::cpu_nucleo_max_pct),
      campo("nucleos", &R::nucleos),
      campo("clock_efetivo_mhz", &R::clock_efetivo_mhz),
      campo("clock_nominal_mhz", &R::clock_nominal_mhz),
      campo("gpu_pct", &R::gpu_pct),
      campo("gpu_3d_pct", &R::gpu_3d_pct),
      campo("vram_usada_mb", &R::vram_usada_mb),
      campo("vram_compartilhada_mb", &R::vram_compartilhada_mb),
      campo("ram_disponivel_mb", &R::ram_disponivel_mb),
      campo("commit_pct", &R::commit_pct),
      campo("paginas_lidas_s", &R::paginas_lidas_s),
      campo("disco_latencia_ms", &R::disco_latencia_ms),
      campo("disco_fila", &R::disco_fila),
      campo("disco_ocupado_pct", &R::disco_ocupado_pct),
      campo("processos", &R::processos),
      campo("limite_flags", &R::limite_flags),
  };
};
