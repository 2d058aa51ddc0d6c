#pragma once
// The measured round: a few seconds of a running game's presents (and of the generator that shows
// its frames, when one must be watched) with the machine's load over the same seconds, turned into
// the round's record and three verdicts: whether the base is worth generating from, what held the
// game back, and how the shown rate meets the monitor.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "frame_boost/rodada_de_geracao.hpp"
#include "medicao/sessao_de_quadros.hpp"

namespace quelmo::frame_boost {

inline constexpr std::string_view GERADOR_DO_QUELMO_DESLIGADO =
    "O gerador do QUELMO não está ligado. Ligue no painel acima e meça de novo.";
inline constexpr std::string_view LOSSLESS_FECHADO =
    "O Lossless Scaling não está aberto. Abra, ligue a geração na janela do jogo e meça de novo.";
inline constexpr std::string_view FALHA_AO_MEDIR_A_RODADA = "Falha ao medir a rodada: ";
inline constexpr std::uint64_t MENOS_SEGUNDOS_DA_RODADA = 5;
inline constexpr std::uint64_t MAIS_SEGUNDOS_DA_RODADA = 60;
inline constexpr std::size_t AMOSTRA_DA_RODADA = 240;

enum class NivelDeProntidao : std::uint8_t { NaoRecomendada, Marginal, Boa, Excelente, Desnecessaria };
enum class MotivoDeProntidao : std::uint8_t {
  BaseMuitoBaixa,
  BaseBaixa,
  BaseAceitavel,
  BaseIdeal,
  RitmoIrregular,
  JaNoLimiteDoMonitor,
  LimitadoPeloProcessador,
  AmostraCurta
};
// The load sampler's classes, in its order.
enum class LimiteDeDesempenho : std::uint8_t {
  CpuUmNucleo,
  CpuTodos,
  Gpu,
  MemoriaVideo,
  MemoriaRam,
  Disco,
  NaoIdentificado,
  SemCarga
};
enum class CasamentoComOMonitor : std::uint8_t { AcimaDoMonitor, NoLimite, AbaixoDoMonitor, MonitorDesconhecido };

struct ProntidaoDaGeracao {
  NivelDeProntidao nivel = NivelDeProntidao::NaoRecomendada;
  std::vector<MotivoDeProntidao> motivos;
  bool operator==(const ProntidaoDaGeracao&) const = default;
};

struct GargaloDaRodada {
  LimiteDeDesempenho limite = LimiteDeDesempenho::SemCarga;
  double cpu_total = 0;
  double cpu_max_core = 0;
  double gpu_percent = 0;
  double vram_used_mb = 0;
  std::optional<double> vram_total_mb;
  bool cpu_limitada = false;  // set by the round from `limite`
  bool operator==(const GargaloDaRodada&) const = default;
};

struct TelaDaRodada {
  CasamentoComOMonitor casamento = CasamentoComOMonitor::MonitorDesconhecido;
  std::optional<std::uint32_t> limite_sugerido;
  bool operator==(const TelaDaRodada&) const = default;
};

struct MedicaoDeGeracao {
  RodadaDeGeracao rodada;
  std::optional<ProntidaoDaGeracao> prontidao;  // base rounds only
  std::optional<GargaloDaRodada> gargalo;       // none when the load reading failed
  TelaDaRodada tela;
};

struct PedidoDeRodada {
  std::string processo;
  std::uint64_t segundos = 0;
  std::uint32_t hz = 0;  // 0: unknown
  std::optional<TecnologiaDeGeracao> tecnologia;
  std::uint8_t multiplicador = 0;
};

// What the frame capture gave, before it becomes the round's numbers.
struct QuadrosDoProcesso {
  double fps = 0;  // presents counted over the capture's seconds
  double segundos = 0;
  std::vector<double> tempos_ms;
};
struct QuadrosDaRodada {
  QuadrosDoProcesso jogo;
  std::optional<QuadrosDoProcesso> gerador;  // the watched generator presented at least one frame
};

struct ProcessoDaRodada {
  std::uint32_t pid = 0;
  std::string nome;
};

// What the round reads of the machine. The app wires them: the program-wide process lookup, the
// own generator's status, the load sampler; the frame capture defaults to the event-tracing one.
struct FontesDaRodada {
  std::function<std::optional<ProcessoDaRodada>(std::string_view)> achar_processo;
  // The generator's process id while its status says it is generating; none otherwise.
  std::function<std::optional<std::uint32_t>()> pid_do_gerador_gerando;
  // Runs for the given seconds on a thread of its own; none when the reading failed.
  std::function<std::optional<GargaloDaRodada>(std::uint64_t)> amostrar_carga;
  std::function<Resultado<medicao::QuadrosDetalhados>(std::uint32_t, std::string, std::optional<medicao::SegundoProcesso>,
                                                      std::uint64_t)>
      medir_quadros = medicao::medir_quadros_etw_detalhado;
};

std::uint8_t multiplicador_da_rodada(std::optional<TecnologiaDeGeracao> tecnologia, std::uint8_t pedido);
RodadaDeGeracao montar_rodada(std::optional<TecnologiaDeGeracao> tecnologia, std::uint8_t pedido, const QuadrosDaRodada& q);
// None for a round with generation.
std::optional<ProntidaoDaGeracao> avaliar_prontidao(const RodadaDeGeracao& r, std::uint32_t hz,
                                                    const std::optional<GargaloDaRodada>& gargalo);
TelaDaRodada casar_com_a_tela(const RodadaDeGeracao& r, std::uint32_t hz);
bool limitado_pelo_processador(LimiteDeDesempenho l);
std::string_view nome_do_limite(LimiteDeDesempenho l);

// Blocking for about the round's seconds.
Resultado<MedicaoDeGeracao> medir_rodada_de_geracao(const PedidoDeRodada& pedido, const FontesDaRodada& fontes);

// Load samplers a failed capture left running on their own. Whoever takes the machine away under
// them (a test's simulated PC) waits here first; false when some still run after `limite`.
bool esperar_amostradores_soltos(std::chrono::milliseconds limite);

}  // namespace quelmo::frame_boost

QUELMO_VARIANTES(quelmo::frame_boost::NivelDeProntidao,
    "NaoRecomendada", "Marginal", "Boa", "Excelente", "Desnecessaria");
QUELMO_VARIANTES(quelmo::frame_boost::MotivoDeProntidao,
    "BaseMuitoBaixa", "BaseBaixa", "BaseAceitavel", "BaseIdeal", "RitmoIrregular", "JaNoLimiteDoMonitor",
    "LimitadoPeloProcessador", "AmostraCurta");
QUELMO_VARIANTES(quelmo::frame_boost::LimiteDeDesempenho,
    "CpuUmNucleo", "CpuTodos", "Gpu", "MemoriaVideo", "MemoriaRam", "Disco", "NaoIdentificado", "SemCarga");
QUELMO_VARIANTES(quelmo::frame_boost::CasamentoComOMonitor,
    "AcimaDoMonitor", "NoLimite", "AbaixoDoMonitor", "MonitorDesconhecido");
QUELMO_DESCRICAO(quelmo::frame_boost::ProntidaoDaGeracao) {
  static inline const auto campos = std::tuple{campo("nivel", &R::nivel), campo("motivos", &R::motivos)};
};
QUELMO_DESCRICAO(quelmo::frame_boost::GargaloDaRodada) {
  static inline const auto campos = std::tuple{
      campo("limite", &R::limite),
      campo("cpu_total", &R::cpu_total),
      campo("cpu_max_core", &R::cpu_max_core),
      campo("gpu_percent", &R::gpu_percent),
      campo("vram_used_mb", &R::vram_used_mb),
      campo("vram_total_mb", &R::vram_total_mb),
      campo("cpu_limitada", &R::cpu_limitada),
  };
};
QUELMO_DESCRICAO(quelmo::frame_boost::TelaDaRodada) {
  static inline const auto campos = std::tuple{campo("casamento", &R::casamento), campo("limite_sugerido", &R::limite_sugerido)};
};
QUELMO_DESCRICAO(quelmo::frame_boost::MedicaoDeGeracao) {
  static inline const auto campos = std::tuple{
      campo("rodada", &R::rodada),
      campo("prontidao", &R::prontidao),
      campo("gargalo", &R::gargalo),
      campo("tela", &R::tela),
  };
};
