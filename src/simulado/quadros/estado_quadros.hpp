#pragma once
// The frames of the simulated PC's games: for each game (matched by its executable name, without
// case, against the running processes) what one frame costs and what shapes it, and the PresentMon
// trace sessions Windows holds. The frames themselves come from modelo_de_quadros.hpp, a pure function
// of this state and the machine's counter clock, so the capture sidecar and the event-tracing session
// see the same frames.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quelmo::so::simulado {

struct EstadoDaMaquina;

// One processor setting's pull on the frame rate: while the scheme last activated holds `valor` (AC)
// for the setting Windows names `alias`, the game's frames come `fator` times as fast.
struct EfeitoDeAjuste {
  std::string alias;
  std::uint32_t valor = 0;
  double fator = 1;
  bool operator==(const EfeitoDeAjuste&) const = default;
};

// What the linked hitches follow: a background program, or a resource whose counter rises around
// each one (from 1 s before to 0.6 s after), whatever runs.
enum class CausaDasTravadas : std::uint8_t { Processo, Disco, Paginacao, Vram };

// Hitches tied to one cause. With a program, they come at `por_minuto` (Poisson) while it runs at
// normal priority without EcoQoS and `fator_acalmado` times as often while it is calmed (below normal,
// idle or EcoQoS); around each one the program takes `cpu_do_processo_pct` of one core, and calming it
// costs the game `custo_de_fps_acalmado` of its frame rate. With a resource, its counter reads `sinal`
// around each hitch (disk latency in ms, pages read a second, shared video memory added in MiB; 0:
// the cause's usual figure) and nothing can be calmed. Each draw is a burst of `rajada` hitches 0.2 s
// apart.
struct TravadasLigadas {
  std::string processo;  // "updater.exe"; only for the program cause
  double por_minuto = 0;
  double ms = 40;
  bool lado_da_placa = false;  // the hitch waits on the graphics card, not the processor
  double fator_acalmado = 1;
  double custo_de_fps_acalmado = 0;
  double cpu_do_processo_pct = 40;
  CausaDasTravadas causa = CausaDasTravadas::Processo;
  std::uint32_t rajada = 1;
  double sinal = 0;
  bool operator==(const TravadasLigadas&) const = default;
};

// Stretches in which the game presents nothing (paused in a menu that stops rendering, alt-tabbed):
// the last `duracao_s` whole seconds of every `a_cada_s` seconds since the boot. The frame before
// one lasts until the first frame after it, as PresentMon reports it.
struct PausasDoJogo {
  std::uint32_t a_cada_s = 0;  // 0: no pauses
  std::uint32_t duracao_s = 0;
  bool operator==(const PausasDoJogo&) const = default;
};

// What a game's Turbo recipe does to it while the machine shows the recipe in force: the scheme last
// activated holds the processor up (energy preference 0, or minimum state 100 %, as game power leaves
// it), or the frame generator's window shows (the scale and the generation through Frame Boost). The
// frame rate changes by `fps_pct`, and the 1% low by `low_pct` on top of that (only the slow frames).
// Each stretch between two changes of that state, in force or not, draws its own frame-rate noise
// (normal, `ruido_pct`), so alternating rounds spread like real ones.
struct EfeitoDaReceita {
  double fps_pct = 0;
  double low_pct = 0;
  double ruido_pct = 1;
  bool operator==(const EfeitoDaReceita&) const = default;
};

// Frames whose graphics busy time PresentMon does not give: "NA" in the cell, 0 in it, or no
// GPUBusy column at all (every frame).
enum class PerdaDoGpuBusy : std::uint8_t { Nenhuma, Na, Zero, SemColuna };

struct ModeloDeQuadros {
  std::string processo;                                  // "cs2.exe"
  std::string api = "DXGI";                              // PresentRuntime: "DXGI", "D3D9", "Other"
  std::string modo = "Hardware: Independent Flip";       // PresentMode as PresentMon names it
  double cpu_ms = 4.0;                                   // processor time of one frame
  double gpu_ms = 5.0;                                   // graphics time of one frame at 1920 x 1080
  std::uint32_t largura = 1920;                          // render resolution
  std::uint32_t altura = 1080;
  double limite_fps = 0;                                 // the game's or the driver's cap; 0: none
  bool vsync = false;                                    // waits for the monitor's refresh
  double ruido = 0.06;                                   // spread of both costs (log-normal sigma)
  double engasgos_por_minuto = 3;                        // hitch frames
  double engasgo_ms = 70;                                // typical length of one
  double descartados_pct = 0.5;                          // frames that never reach the screen
  std::string gerador;                                   // FrameType of generated frames; "": no generator
  std::uint32_t gerados_por_quadro = 1;                  // generated frames after each real one
  double fps_da_segunda_cadeia = 0;                      // a second swap chain (launcher overlay); 0: none
  double cliques_por_segundo = 0;                        // frames that carry a click-to-photon latency
  bool minimizado = false;                               // presents nothing
  std::string cena;                                      // the picture a capture sees (cena.hpp); "": none
  // An external frame generator: it presents `fator_externo` frames per frame of the running game
  // named here, capped at the display's refresh rate ("": an ordinary program).
  std::string multiplica;
  std::uint32_t fator_externo = 2;
  // A borderless game renders at its window's client size: a window shrunk for the scale renders fewer
  // pixels. False: always at largura x altura.
  bool resolucao_da_janela = false;
  // How the capture shows the frames the graphics driver adds (Smooth Motion, AFMF): "Repeated" rows
  // (displayed, not rendered by the game) or generated rows of this FrameType.
  std::string quadros_do_driver = "Repeated";
  // Share of the processor cost added per percent of the machine that uncalmed background programs
  // load (normal priority or above); negative when the game runs better beside them.
  double custo_da_disputa = 0.004;
  std::uint64_t semente = 1;
  // How the power scheme in force changes the frame rate: (GUID in lower case, factor), 1 for a scheme
  // not listed; each activation draws its own noise around the factor (normal, this sigma), so
  // rounds on one plan spread like real ones. An empty list: the plan changes nothing.
  std::vector<std::pair<std::string, double>> fator_por_plano;
  double ruido_do_plano = 0;
  // Effects of the processor settings of each activated scheme, multiplied with its plan factor.
  std::vector<EfeitoDeAjuste> efeito_por_ajuste;
  // While the game's affinity lies within the performance cores of a hybrid processor: its frame
  // rate and its 1% low (the spread of its frame costs shrinks by this factor) change by these.
  double fps_nos_nucleos_de_desempenho = 1;
  double low_nos_nucleos_de_desempenho = 1;
  std::optional<TravadasLigadas> ligadas;
  std::optional<EfeitoDaReceita> efeito_da_receita;
  PausasDoJogo pausas;
  PerdaDoGpuBusy gpubusy_perdido = PerdaDoGpuBusy::Nenhuma;
  double gpubusy_perdido_pct = 0;  // share of frames that lose it (Na, Zero)
  bool operator==(const ModeloDeQuadros&) const = default;
};

// A PresentMon event-tracing session as Windows keeps it: it outlives the process that started it
// when that process is killed, and goes at the next boot.
struct SessaoDoPresentMon {
  std::string nome;
  std::uint32_t pid = 0;            // the PresentMon process that consumes it
  std::uint32_t inicializacao = 0;  // the boot it was started in
  bool operator==(const SessaoDoPresentMon&) const = default;
};

// One `powercfg /setactive` as the machine took it; one not kept left the old scheme active.
struct AtivacaoDePlano {
  std::string guid;  // lower case
  std::int64_t utc_ns = 0;
  bool mantida = true;
  // The scheme's processor settings then, (alias, AC value): what the settings' effects look at.
  std::vector<std::pair<std::string, std::uint32_t>> ajustes;
  bool operator==(const AtivacaoDePlano&) const = default;
};

// A process calmed or given back, as the frame model needs it later: its hitches of any past stretch
// follow the state it was in then.
struct MudancaDeCalma {
  std::uint32_t pid = 0;
  std::int64_t utc_ns = 0;
  bool acalmado = false;
  bool operator==(const MudancaDeCalma&) const = default;
};

// The frame generator's output window shown or hidden (the program's own window, by its pid), or the
// share of their rate the games lose while it shows changed (`custo_pct` from then on).
struct MudancaDaJanelaDoGerador {
  std::uint32_t pid = 0;
  std::int64_t utc_ns = 0;
  bool mostrada = false;
  double custo_pct = 0;
  bool operator==(const MudancaDaJanelaDoGerador&) const = default;
};

// The drivers' stored state (the stand-ins' JSON texts, "" when never set) from an instant on: a game
// takes its NVIDIA profile (frame cap, Smooth Motion) as it stood when the game started.
struct DriversNoTempo {
  std::int64_t utc_ns = 0;
  std::string nvidia;
  std::string amd;
  bool operator==(const DriversNoTempo&) const = default;
};

struct EstadoDosQuadros {
  std::vector<ModeloDeQuadros> jogos;
  std::vector<DriversNoTempo> drivers;  // in time order; the first is what stood before any change
  std::vector<MudancaDeCalma> calmarias;  // in time order, the latest few hundred
  std::vector<SessaoDoPresentMon> sessoes_do_presentmon;
  std::vector<AtivacaoDePlano> ativacoes_de_plano;  // in time order
  // How long PresentMon takes from its start to the trace session's first frame (a timed capture
  // runs its seconds from then on).
  double partida_do_presentmon_ms = 0;
  // While the generator's window shows, every game loses this share of its frame rate (0 to 90);
  // each change is also recorded in `janela_do_gerador`.
  double custo_do_gerador_pct = 0;
  std::vector<MudancaDaJanelaDoGerador> janela_do_gerador;  // in time order, the latest few hundred
  // The generator's window keeps the pictures of this many of its next presents (PNG files and an
  // index in the machine folder's "quadros"), counting down.
  std::uint32_t quadros_a_gravar = 0;
  bool operator==(const EstadoDosQuadros&) const = default;
};

// What a running game asks of the machine, for the counters and sensors.
struct CargaDoJogo {
  std::uint32_t pid = 0;
  std::string processo;
  double fps = 0;                       // the game's own frames per second
  double cpu_pct = 0;                   // share of the whole processor
  double cpu_thread_principal_pct = 0;  // how busy its render thread is
  double gpu_pct = 0;                   // how busy the graphics card is
  bool operator==(const CargaDoJogo&) const = default;
};

// One entry per running process that has a model (a minimised game asks next to nothing).
std::vector<CargaDoJogo> carga_dos_jogos(const EstadoDaMaquina& e);

}  // namespace quelmo::so::simulado
