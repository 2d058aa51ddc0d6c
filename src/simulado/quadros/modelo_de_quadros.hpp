#pragma once
// The simulated games' frames on the machine's counter clock. Time is cut in blocks of one second of
// counter ticks; each block's frames follow from the game's model, its pid and the block's number
// alone, so any reader asking for any stretch of time gets the same frames (the sidecar's rows and
// the event-tracing session's Present events agree frame for frame). Each block holds a whole
// number of frames that fill it exactly, so frames never overlap across blocks.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulado/quadros/estado_quadros.hpp"

namespace quelmo::so::simulado {

class Maquina;
class RitmoDoProcessador;

// Gerado: the game's own generator presents it; DoDriver: the graphics driver shows it, and no Present.
enum class TipoDoQuadroSimulado : std::uint8_t { Aplicacao, Gerado, DoDriver };

struct QuadroSimulado {
  std::uint32_t pid = 0;
  std::uint64_t cadeia = 0;  // swap chain address
  bool cadeia_principal = true;
  TipoDoQuadroSimulado tipo = TipoDoQuadroSimulado::Aplicacao;
  std::int64_t inicio_qpc = 0;        // CPUStartQPC
  std::int64_t apresentacao_qpc = 0;  // when the game called Present (the DXGI event)
  double tempo_ms = 0;                // to the next frame's start
  double cpu_ocupada_ms = 0;
  double cpu_espera_ms = 0;
  double gpu_latencia_ms = 0;
  double gpu_tempo_ms = 0;
  double gpu_ocupada_ms = 0;
  bool gpu_ocupada_perdida = false;  // PresentMon gives none (the model's PerdaDoGpuBusy)
  double gpu_espera_ms = 0;
  std::optional<double> ate_a_tela_ms;  // none: the frame was dropped
  std::optional<double> exibido_ms;
  std::optional<double> clique_ms;
};

// A running process with a model, and what the machine adds to it.
struct JogoEmExecucao {
  std::uint32_t pid = 0;
  std::string nome;  // the process's name as the process table has it
  ModeloDeQuadros modelo;
  double periodo_da_tela_ms = 1000.0 / 60;  // the refresh of the display its window is on
  double fator_de_cpu = 1;                  // background load slows the game's processor work
  // Hitch incidents for this game: (nanoseconds since boot, the frame's milliseconds), in time order.
  std::vector<std::pair<std::int64_t, double>> engasgos_marcados;
  // The frame-rate factor of the power scheme in force from each instant on (nanoseconds since boot,
  // noise included), in time order; empty: 1 throughout.
  std::vector<std::pair<std::int64_t, double>> fatores_do_plano;
  // The processor's clock ceiling under each activated scheme, as a share of Windows' Balanced one
  // (same instants); it slows only the processor's part of a frame. Empty: 1 throughout.
  std::vector<std::pair<std::int64_t, double>> tetos_do_processador;
  // The share of its rate the game keeps from each instant on while the frame generator's window
  // shows (nanoseconds since boot); empty: 1 throughout.
  std::vector<std::pair<std::int64_t, double>> fatores_do_gerador;
  // On a machine with a heat model: the processor's clock and parking from instant to instant, in
  // place of the ceilings above.
  std::shared_ptr<const RitmoDoProcessador> ritmo;
  // The performance-core factors in force now (1 while the game may use every core).
  double fator_dos_nucleos = 1;
  double fator_do_low_dos_nucleos = 1;
  // The program the model's linked hitches follow (0: not running), whether it was calmed before the
  // first change recorded, and its changes (nanoseconds since boot, calmed), in time order.
  std::uint32_t pid_do_suspeito = 0;
  bool suspeito_acalmado_antes = false;
  std::vector<std::pair<std::int64_t, bool>> calma_do_suspeito;
  // The graphics driver's frame generation: Smooth Motion from the game's profile at its start, AFMF from
  // each instant on (nanoseconds since boot, the first at the earliest instant).
  bool smooth_motion = false;
  std::vector<std::pair<std::int64_t, bool>> afmf;
  // The recipe effect's stretches (nanoseconds since boot, the first at the earliest instant): the
  // frame-rate factor (noise included) and the 1% low factor from each on. Empty: no effect.
  struct TrechoDaReceita {
    std::int64_t desde = 0;
    double fps = 1, low = 1;
  };
  std::vector<TrechoDaReceita> trechos_da_receita;
};

// One desktop display as the frame model needs it: where it is and its refresh.
struct TelaDoModelo {
  std::int32_t esquerda = 0, topo = 0, direita = 0, baixo = 0;
  double hz = 60;
};

struct ProcessoSimulado;

// Below normal, idle, or held back by EcoQoS.
bool processo_acalmado(const ProcessoSimulado& p);
// Records the process's calm state at `utc_ns` when it differs from the last one recorded for it.
void anotar_calma(EstadoDaMaquina& e, const ProcessoSimulado& p, std::int64_t utc_ns);
bool suspeito_acalmado_em(const JogoEmExecucao& jogo, std::int64_t ns_desde_o_boot);

// The instants (nanoseconds since boot) of the game's linked hitches in the one-second block
// `bloco`, as the suspect's state then makes them; a pure function of the game and the block.
std::vector<std::int64_t> travadas_ligadas_do_bloco(const JogoEmExecucao& jogo, std::int64_t bloco);
// Whether the game presents nothing in block `bloco` (its paused phases).
bool bloco_em_pausa(const ModeloDeQuadros& m, std::int64_t bloco);

// What the resource-tied hitches of the running games put on the counters at `utc_ns`: the disk
// latency (ms), the pages read a second and the shared video memory added (MiB) they stand at then;
// nothing where no such hitch is near.
struct SinaisDasTravadas {
  std::optional<double> latencia_do_disco_ms;
  std::optional<double> paginas_lidas_s;
  std::optional<double> vram_compartilhada_mb;
};
SinaisDasTravadas sinais_das_travadas_ligadas(const EstadoDaMaquina& e, std::int64_t utc_ns);

// The processor time (100 ns units) the running games' linked hitches give `p` within the span.
double cpu_das_travadas_ligadas_100ns(const EstadoDaMaquina& e, const ProcessoSimulado& p, std::int64_t de_utc_ns,
                                      std::int64_t ate_utc_ns);

// The factor in force at `ns_desde_o_boot`.
double fator_do_plano_em(const JogoEmExecucao& jogo, std::int64_t ns_desde_o_boot);
double teto_do_processador_em(const JogoEmExecucao& jogo, std::int64_t ns_desde_o_boot);

// The running games with a model, or the one with that pid.
std::vector<JogoEmExecucao> jogos_em_execucao(Maquina& m, std::optional<std::uint32_t> pid = std::nullopt);
// `hz_da_tela` is the primary display's refresh; a game whose window lies on one of `telas` (most of its
// area) takes that display's.
std::vector<JogoEmExecucao> jogos_em_execucao(const EstadoDaMaquina& e, double hz_da_tela,
                                              std::optional<std::uint32_t> pid = std::nullopt,
                                              const std::vector<TelaDoModelo>& telas = {});
// Whether the driver adds a frame after each of the game's at that instant: not while the game is windowed
// (composed), has its own generator or is one.
bool driver_gera_em(const JogoEmExecucao& jogo, std::int64_t ns_desde_o_boot);

// The frames of one game whose Present falls in (de_qpc, ate_qpc], in Present order (both chains).
std::vector<QuadroSimulado> quadros_do_jogo(const JogoEmExecucao& jogo, std::int64_t de_qpc, std::int64_t ate_qpc,
                                            std::int64_t frequencia);

// The load of one game as the counters see it.
CargaDoJogo carga_do_jogo(const JogoEmExecucao& jogo, std::uint32_t processadores_logicos);
std::vector<CargaDoJogo> carga_dos_jogos(Maquina& m);

nlohmann::ordered_json quadros_para_json(const EstadoDosQuadros& q);
// Throws std::runtime_error naming the field (`onde` is its path) when the value does not fit.
EstadoDosQuadros quadros_de_json(const nlohmann::ordered_json& j, const std::string& onde);

}  // namespace quelmo::so::simulado
