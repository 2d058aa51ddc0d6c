#pragma once
// AMD's ADLX library (amdadlx64.dll): the 3D settings services of the first GPU and the display
// services' custom colour. Results are ADLX_RESULT codes, raw.
#include <cstdint>
#include <optional>
#include <string>

namespace quelmo::so {

using ResultadoAdlx = std::int32_t;
inline constexpr ResultadoAdlx ADLX_OK = 0;
inline constexpr ResultadoAdlx ADLX_ALREADY_ENABLED = 1;
inline constexpr ResultadoAdlx ADLX_ALREADY_INITIALIZED = 2;
inline constexpr ResultadoAdlx ADLX_FAIL = 3;
inline constexpr ResultadoAdlx ADLX_INVALID_ARGS = 4;
inline constexpr ResultadoAdlx ADLX_NOT_FOUND = 9;
inline constexpr ResultadoAdlx ADLX_NOT_SUPPORTED = 12;

// The 3D features undo reaches: IADLX3DAntiLag, IADLX3DAMDFluidMotionFrames,
// IADLX3DFrameRateTargetControl, IADLX3DRadeonSuperResolution.
enum class Recurso3dAmd : std::uint32_t { AntiLag = 0, FluidMotionFrames = 1, FrameRateTargetControl = 2,
                                          RadeonSuperResolution = 3 };

// The IADLXDisplayCustomColor properties, each with its Is…Supported, Get…Range, Get… and Set….
enum class CorAmd : std::uint32_t { Saturacao = 0, Matiz = 1, Brilho = 2, Contraste = 3, Temperatura = 4 };
// ADLX_IntRange.
struct FaixaAdlx {
  std::int32_t minimo = 0;
  std::int32_t maximo = 0;
  std::int32_t passo = 0;
  bool operator==(const FaixaAdlx&) const = default;
};

// The version asked of ADLXInitialize (2.0.0.125 in ADLX's packing), unless the runtime's is lower.
inline constexpr std::uint64_t VERSAO_DA_ADLX = 0x000200000000007DULL;
// IADLXGPU::Type.
inline constexpr std::uint32_t GPUTYPE_UNDEFINED = 0;
inline constexpr std::uint32_t GPUTYPE_INTEGRATED = 1;
inline constexpr std::uint32_t GPUTYPE_DISCRETE = 2;

// The IADLXGPUMetrics values the panel reads: GPUUsage, GPUTemperature, GPUHotspotTemperature,
// GPUClockSpeed (32-bit), GPUPower, GPUVRAM (32-bit); all handed over as 64-bit floating point.
enum class MetricaAmd : std::uint32_t { Uso = 0, Temperatura = 1, PontoQuente = 2, Clock = 3, Potencia = 4, Vram = 5 };

// Each interface an ADLX call hands out belongs to the caller until its `soltar_…` (Release); the
// kept GPU and the 3D settings services are held for the life of the process.
class DriverAmd {
 public:
  virtual ~DriverAmd() = default;
  // amdadlx64.dll from System32 and its ADLXInitialize: 0 both there, 1 no library (no AMD card),
  // 2 the entry point is missing.
  virtual std::uint32_t carregar() = 0;
  // ADLXQueryFullVersion; ADLX_NOT_SUPPORTED when the runtime lacks it.
  virtual ResultadoAdlx versao_completa(std::uint64_t& versao) {
    versao = 0;
    return ADLX_NOT_SUPPORTED;
  }
  // ADLXInitialize with that version; a null system is a failure.
  virtual ResultadoAdlx inicializar(std::uint64_t /*versao*/) { return ADLX_FAIL; }
  // GetGPUs and the list's Size; the list is held until soltar_lista_de_gpus.
  virtual ResultadoAdlx listar_gpus(std::uint32_t& quantas) {
    quantas = 0;
    return ADLX_FAIL;
  }
  // The list's At(indice), a null GPU being a failure; then that GPU's Type.
  virtual ResultadoAdlx obter_gpu(std::uint32_t /*indice*/) { return ADLX_FAIL; }
  virtual ResultadoAdlx tipo_da_gpu(std::uint32_t /*indice*/, std::uint32_t& tipo) {
    tipo = GPUTYPE_UNDEFINED;
    return ADLX_FAIL;
  }
  virtual void soltar_gpu(std::uint32_t /*indice*/) {}
  virtual void soltar_lista_de_gpus() {}
  // Get3DSettingsServices; a null one is a failure. The GPU at `gpu` is kept: the per-GPU features and
  // the metrics below use it.
  virtual ResultadoAdlx servicos_3d(std::uint32_t /*gpu*/) { return ADLX_FAIL; }
  // Get3DSettingsServices + Get<Feature>(gpu): the feature's interface for the calls below.
  virtual ResultadoAdlx obter_recurso(Recurso3dAmd recurso) = 0;
  virtual ResultadoAdlx ligar(Recurso3dAmd recurso, bool ligado) = 0;  // SetEnabled
  // SetLevel (Anti-Lag), SetFPS (FRTC), SetSharpness (RSR); Fluid Motion Frames has no number.
  virtual ResultadoAdlx definir_numero(Recurso3dAmd recurso, std::int32_t numero) = 0;
  virtual void soltar_recurso(Recurso3dAmd recurso) = 0;  // Release
  // IsSupported / IsEnabled on the feature's interface; GetFPS / GetFPSRange on Frame Rate Target Control.
  virtual ResultadoAdlx suportado(Recurso3dAmd, bool& sim) {
    sim = false;
    return ADLX_NOT_SUPPORTED;
  }
  virtual ResultadoAdlx esta_ligado(Recurso3dAmd, bool& ligado) {
    ligado = false;
    return ADLX_NOT_SUPPORTED;
  }
  virtual ResultadoAdlx ler_fps(std::int32_t& fps) {
    fps = 0;
    return ADLX_NOT_SUPPORTED;
  }
  virtual ResultadoAdlx faixa_de_fps(std::int32_t& minimo, std::int32_t& maximo) {
    minimo = maximo = 0;
    return ADLX_NOT_SUPPORTED;
  }
  // GetPerformanceMonitoringServices, then GetCurrentGPUMetrics of the kept GPU, each held until its
  // release; a metric's value is read off that sample.
  virtual ResultadoAdlx servicos_de_desempenho() { return ADLX_NOT_SUPPORTED; }
  virtual ResultadoAdlx metricas_atuais() { return ADLX_NOT_SUPPORTED; }
  virtual ResultadoAdlx ler_metrica(MetricaAmd, double& valor) {
    valor = 0;
    return ADLX_NOT_SUPPORTED;
  }
  virtual void soltar_metricas() {}
  virtual void soltar_servicos_de_desempenho() {}
  // GetDisplaysServices, GetDisplays and the list's Size. The back end keeps the list (and releases
  // it with the services) until the next call of this; the calls below address its items by index.
  virtual ResultadoAdlx telas_amd(std::uint32_t& quantas) {
    quantas = 0;
    return ADLX_NOT_SUPPORTED;
  }
  // At(indice) and the display's Name (none when the driver gives none).
  virtual ResultadoAdlx tela_amd(std::uint32_t /*indice*/, std::optional<std::string>& nome) {
    nome.reset();
    return ADLX_NOT_SUPPORTED;
  }
  // GetCustomColor for that display: whether it has the colour interface the calls below use.
  virtual ResultadoAdlx cor_da_tela_amd(std::uint32_t /*indice*/) { return ADLX_NOT_SUPPORTED; }
  virtual ResultadoAdlx cor_suportada(std::uint32_t /*indice*/, CorAmd, bool& sim) {
    sim = false;
    return ADLX_NOT_SUPPORTED;
  }
  virtual ResultadoAdlx faixa_de_cor(std::uint32_t /*indice*/, CorAmd, FaixaAdlx&) { return ADLX_NOT_SUPPORTED; }
  virtual ResultadoAdlx ler_cor(std::uint32_t /*indice*/, CorAmd, std::int32_t&) { return ADLX_NOT_SUPPORTED; }
  virtual ResultadoAdlx definir_cor(std::uint32_t /*indice*/, CorAmd, std::int32_t) { return ADLX_NOT_SUPPORTED; }
  // Gives back what telas_amd and the calls after it hold (colours, displays, list, services) now,
  // without waiting for the next telas_amd.
  virtual void soltar_telas_amd() {}
};

}  // namespace quelmo::so
