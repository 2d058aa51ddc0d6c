#pragma once
// Recording fakes of the vendor driver libraries on the simulated PC. What a driver stores lives in
// the machine (HKLM\SIMULADO\Drivers, one JSON text per vendor), so a killed program leaves it behind;
// the calls of this process are recorded on the fake for tests. A machine that never set a vendor's
// state has the library its graphics cards imply (an NVIDIA card: the NVIDIA library loads).
// Faults: rules "nvidia.<call>" (criar_sessao, carregar_ajustes, perfil_base, enumerar_gpus also "travar"), "amd.<call>"
// (also suportado, esta_ligado, ler_fps, faixa_de_fps), "intel.get_set_3d" answer their code as the status
// (targets: the setting id as 0x%08X, the AMD feature number, or "*"); "travar" hangs the call and
// "lancar" throws inside it; a hung "nvidia.salvar_ajustes" is a slow save that lands once let go, a hung
// "nvidia.carregar" (only "travar") a slow load that does. The colour calls: "nvidia.tela_nvidia",
// "nvidia.ler_vibracao", "nvidia.definir_vibracao" (target the output index) and "amd.telas_amd",
// "amd.tela_amd", "amd.cor_da_tela", "amd.cor_suportada", "amd.faixa_de_cor", "amd.ler_cor",
// "amd.definir_cor" (target the display index; the property calls also "<index> <Propriedade>").
// The AMD open and metrics: "amd.listar_gpus", "amd.obter_gpu", "amd.tipo_da_gpu" (target the GPU
// index), "amd.servicos_3d", "amd.metricas_atuais", "amd.ler_metrica" (target "uso", "temperatura",
// "ponto_quente", "clock", "potencia", "vram"). The Intel open: "intel.iniciar", "intel.contar_adaptadores",
// "intel.listar_adaptadores".
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "so/driver_amd.hpp"
#include "so/driver_intel.hpp"
#include "so/driver_nvidia.hpp"

namespace quelmo::so::simulado {

class Maquina;

struct PerfilSimuladoNvidia {
  std::string nome;
  std::vector<std::string> aplicacoes;
  std::map<std::uint32_t, std::uint32_t> ajustes;  // settings the profile sets; the rest are defaults
  // The driver's predefined values (read with their flag set); a set value equal to one is predefined too.
  std::map<std::uint32_t, std::uint32_t> predefinidos;
  bool operator==(const PerfilSimuladoNvidia&) const = default;
};

// One output's digital vibrance, as NV_DISPLAY_DVC_INFO_EX holds it.
struct SaidaSimuladaNvidia {
  std::int32_t atual = 0;
  std::int32_t minimo = 0;
  std::int32_t maximo = 63;
  std::int32_t padrao = 0;
  bool operator==(const SaidaSimuladaNvidia&) const = default;
};

struct NvidiaSimulada {
  std::uint32_t carga = 0;  // what loading answers: 0 loaded, 1 no driver, 2 no answer
  bool perfis_por_jogo = true;
  // The load as the library does it: interface ids the driver lacks, and what NvAPI_Initialize answers.
  // Loading stops at Initialize or the first missing required entry point; the per-game group counts
  // only whole.
  std::vector<std::uint32_t> ausentes;
  std::int32_t inicializa = 0;
  std::map<std::uint32_t, std::string> nomes;  // setting names the driver gives, over the usual ones
  PerfilSimuladoNvidia base{"Base Profile", {}, {}, {}};
  std::vector<PerfilSimuladoNvidia> perfis;
  // By NvAPI_EnumNvidiaDisplayHandle index. Not set: one per desktop display of an NVIDIA card, at
  // 0 on 0..63. A level outside min(minimo, padrao)..max(maximo, padrao) is refused.
  std::vector<SaidaSimuladaNvidia> saidas;
  bool operator==(const NvidiaSimulada&) const = default;
};

struct Recurso3dSimuladoAmd {
  bool presente = true;  // the driver hands out the feature's interface
  bool ligado = false;
  std::int32_t numero = 0;
  bool suportado = true;  // IsSupported
  bool operator==(const Recurso3dSimuladoAmd&) const = default;
};
// One custom colour property of an AMD display: support, range (ADLX_IntRange) and current value.
struct FaixaSimuladaAmd {
  bool suportado = true;
  std::int32_t atual = 0;
  std::int32_t minimo = 0;
  std::int32_t maximo = 0;
  std::int32_t passo = 1;
  bool operator==(const FaixaSimuladaAmd&) const = default;
};
// One display of the AMD display list. `cor` false: GetCustomColor fails for it.
struct TelaSimuladaAmd {
  std::string nome;  // empty: the driver gives no name
  bool cor = true;
  std::map<std::uint32_t, FaixaSimuladaAmd> faixas;  // by CorAmd; a missing property is not supported
  bool operator==(const TelaSimuladaAmd&) const = default;
};
// The ranges a Radeon driver gives a desktop monitor.
std::map<std::uint32_t, FaixaSimuladaAmd> faixas_usuais_amd();

// One sample of the kept GPU's metrics; none: that read fails. Not a number is kept as such.
struct SensoresSimuladosAmd {
  std::optional<double> uso = 97.0;
  std::optional<double> temperatura = 68.0;
  std::optional<double> ponto_quente = 84.5;
  std::optional<double> clock = 2480.0;
  std::optional<double> potencia = 231.5;
  std::optional<double> vram = 7340.0;
  bool operator==(const SensoresSimuladosAmd&) const;
};

struct AmdSimulada {
  // 0 the runtime starts, 1 no library, 2 ADLXInitialize fails.
  std::uint32_t carga = 0;
  // ADLXQueryFullVersion's answer; none: the runtime lacks it.
  std::optional<std::uint64_t> versao = VERSAO_DA_ADLX;
  std::vector<std::uint32_t> gpus{GPUTYPE_DISCRETE};  // the GPU list, by IADLXGPU::Type
  bool desempenho = true;  // GetPerformanceMonitoringServices answers
  SensoresSimuladosAmd sensores;
  std::int32_t faixa_minima = 30;  // Frame Rate Target Control's GetFPSRange
  std::int32_t faixa_maxima = 300;
  std::map<std::uint32_t, Recurso3dSimuladoAmd> recursos;  // by Recurso3dAmd
  // Not set: one per display of an AMD card, in the machine's order; those not on the desktop
  // without custom colour. A value off the range or off its step grid is refused.
  std::vector<TelaSimuladaAmd> telas;
  bool operator==(const AmdSimulada&) const = default;
};

struct IntelSimulada {
  std::uint32_t carga = 0;
  std::vector<AdaptadorIntel> adaptadores{1};  // what ctlEnumerateDevices lists; 0 a null handle
  std::map<std::uint32_t, std::uint64_t> recursos;  // feature type → its 8-byte value
  bool operator==(const IntelSimulada&) const = default;
};

NvidiaSimulada ler_nvidia_simulada(Maquina& m);
void definir_nvidia_simulada(Maquina& m, const NvidiaSimulada& n);
AmdSimulada ler_amd_simulada(Maquina& m);
void definir_amd_simulada(Maquina& m, const AmdSimulada& a);
IntelSimulada ler_intel_simulada(Maquina& m);
void definir_intel_simulada(Maquina& m, const IntelSimulada& i);

// "Saturacao", "Matiz", "Brilho", "Contraste", "Temperatura".
std::string_view nome_da_cor_amd(std::uint32_t cor);

struct EstadoDaMaquina;
struct ProcessoSimulado;

// What the NVIDIA driver does to one game's frames: its profile's frame cap (0: none) and Smooth Motion as
// they stood when the game started; a profile changed while it runs counts at its next start.
struct DriverNoJogo {
  double limite_fps = 0;
  bool smooth_motion = false;
};
DriverNoJogo driver_no_jogo(const EstadoDaMaquina& e, const ProcessoSimulado& p);
// AMD Fluid Motion Frames from each instant on (UTC nanoseconds, the first at the earliest instant), in
// time order: it acts on the running games' frames at once.
std::vector<std::pair<std::int64_t, bool>> afmf_no_tempo(const EstadoDaMaquina& e);

std::shared_ptr<DriverNvidia> criar_driver_nvidia_simulado(std::shared_ptr<Maquina> m);
std::shared_ptr<DriverAmd> criar_driver_amd_simulado(std::shared_ptr<Maquina> m);
std::shared_ptr<DriverIntel> criar_driver_intel_simulado(std::shared_ptr<Maquina> m);
// The calls a fake made so far, as "criar_sessao", "gravar_ajuste 1 0x10835002 60", ... (empty for anything that is not one of these fakes).
std::vector<std::string> chamadas_do_driver(const DriverNvidia* driver);
std::vector<std::string> chamadas_do_driver(const DriverAmd* driver);
std::vector<std::string> chamadas_do_driver(const DriverIntel* driver);
// The AMD fake's ledger: interfaces handed out and not released yet ("gpu 1", "lista_de_gpus",
// "recurso 2", "desempenho", "metricas"), the kept GPU and 3D services left out.
std::vector<std::string> interfaces_em_aberto(const DriverAmd* driver);

}  // namespace quelmo::so::simulado
