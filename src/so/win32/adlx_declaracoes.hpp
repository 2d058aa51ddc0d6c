#pragma once
// The part of AMD's ADLX (amdadlx64.dll) that the program calls: two entry points, one record and the
// COM-style interfaces below, written from AMD's published ADLX SDK headers (GPUOpen's ADLX SDK,
// ADLXVersion.h 1.1.0.56 and later: ADLXDefines.h, ADLXStructures.h, ISystem.h, ICollections.h,
// I3DSettings.h, I3DSettings1.h, IPerformanceMonitoring.h, IDisplays.h, IDisplaySettings.h). ADLX never
// reorders a published interface: newer methods come in derived ones (…1, …2), so these slots hold for
// the 2.0 runtime the program asks for.
//
// An interface is a pointer to its table of methods; each method takes the object first. Slots are
// counted from the header's C table: IADLXInterface's Acquire, Release and QueryInterface (0, 1, 2),
// then each derived interface's own methods in declaration order, inherited ones first. A slot the
// program never calls is a placeholder (`Vago`). IADLXSystem is not reference-counted and has no
// IADLXInterface part: its slot 0 is its own first method.
#include <cstddef>
#include <cstdint>

namespace quelmo::so::win32::adlx {

using Resultado = std::int32_t;  // ADLX_RESULT
using Bool = bool;               // adlx_bool in C++ (adlx_uint8 in C: the same byte)
using Vago = const void*;        // a slot the program never calls

#define QUELMO_ADLX __stdcall  // ADLX_STD_CALL; the one x64 convention

// ADLX_IntRange (ADLXStructures.h).
struct IntRange {
  std::int32_t minValue;
  std::int32_t maxValue;
  std::int32_t step;
};
static_assert(sizeof(IntRange) == 12);
static_assert(offsetof(IntRange, minValue) == 0 && offsetof(IntRange, maxValue) == 4 && offsetof(IntRange, step) == 8);

// IADLXInterface: every interface but IADLXSystem begins with these three.
template <class Objeto>
struct Base {
  long(QUELMO_ADLX* Acquire)(Objeto*);
  long(QUELMO_ADLX* Release)(Objeto*);
  Resultado(QUELMO_ADLX* QueryInterface)(Objeto*, const wchar_t* id, void** saida);
};

struct ListaDeGpus;
struct Gpu;
struct Servicos3d;
struct Servicos3d1;
struct AntiLag;
struct AntiLag1;
struct FluidMotionFrames;
struct FrameRateTargetControl;
struct SuperResolution;
struct ServicosDeDesempenho;
struct MetricasDaGpu;
struct ServicosDeTelas;
struct ListaDeTelas;
struct Tela;
struct CorDaTela;

// IADLXSystem (ISystem.h).
struct Sistema {
  struct Metodos {
    Vago GetHybridGraphicsType;
    Resultado(QUELMO_ADLX* GetGPUs)(Sistema*, ListaDeGpus**);
    Vago QueryInterface;
    Resultado(QUELMO_ADLX* GetDisplaysServices)(Sistema*, ServicosDeTelas**);
    Vago GetDesktopsServices, GetGPUsChangedHandling, EnableLog;
    Resultado(QUELMO_ADLX* Get3DSettingsServices)(Sistema*, Servicos3d**);
    Vago GetGPUTuningServices;
    Resultado(QUELMO_ADLX* GetPerformanceMonitoringServices)(Sistema*, ServicosDeDesempenho**);
  };
  const Metodos* metodos;
};

// IADLXGPUList : IADLXList (ICollections.h, ISystem.h).
struct ListaDeGpus {
  struct Metodos {
    Base<ListaDeGpus> base;
    std::uint32_t(QUELMO_ADLX* Size)(ListaDeGpus*);
    Vago Empty, Begin, End, At, Clear, Remove_Back, Add_Back;
    Resultado(QUELMO_ADLX* At_GPUList)(ListaDeGpus*, std::uint32_t posicao, Gpu**);
  };
  const Metodos* metodos;
};

// IADLXGPU (ISystem.h). Type answers an ADLX_GPU_TYPE, a 4-byte enum.
struct Gpu {
  struct Metodos {
    Base<Gpu> base;
    Vago VendorId, ASICFamilyType;
    Resultado(QUELMO_ADLX* Type)(Gpu*, std::int32_t*);
  };
  const Metodos* metodos;
};

// IADLX3DSettingsServices (I3DSettings.h).
struct Servicos3d {
  struct Metodos {
    Base<Servicos3d> base;
    Resultado(QUELMO_ADLX* GetAntiLag)(Servicos3d*, Gpu*, AntiLag**);
    Vago GetChill, GetBoost, GetImageSharpening, GetEnhancedSync, GetWaitForVerticalRefresh;
    Resultado(QUELMO_ADLX* GetFrameRateTargetControl)(Servicos3d*, Gpu*, FrameRateTargetControl**);
    Vago GetAntiAliasing, GetMorphologicalAntiAliasing, GetAnisotropicFiltering, GetTessellation;
    Resultado(QUELMO_ADLX* GetRadeonSuperResolution)(Servicos3d*, SuperResolution**);
  };
  const Metodos* metodos;
};

// IADLX3DSettingsServices1 : IADLX3DSettingsServices (I3DSettings1.h), asked of the services by id.
inline constexpr const wchar_t* IID_SERVICOS_3D_1 = L"IADLX3DSettingsServices1";
struct Servicos3d1 {
  struct Metodos {
    Base<Servicos3d1> base;
    Vago de_IADLX3DSettingsServices[14];  // GetAntiLag … Get3DSettingsChangedHandling
    Resultado(QUELMO_ADLX* GetAMDFluidMotionFrames)(Servicos3d1*, FluidMotionFrames**);
  };
  const Metodos* metodos;
};

// IADLX3DAntiLag (I3DSettings.h).
struct AntiLag {
  struct Metodos {
    Base<AntiLag> base;
    Resultado(QUELMO_ADLX* IsSupported)(AntiLag*, Bool*);
    Resultado(QUELMO_ADLX* IsEnabled)(AntiLag*, Bool*);
    Resultado(QUELMO_ADLX* SetEnabled)(AntiLag*, Bool);
  };
  const Metodos* metodos;
};

// IADLX3DAntiLag1 : IADLX3DAntiLag (I3DSettings.h), asked of Anti-Lag by id. SetLevel takes an
// ADLX_ANTILAG_STATE, a 4-byte enum.
inline constexpr const wchar_t* IID_ANTI_LAG_1 = L"IADLX3DAntiLag1";
struct AntiLag1 {
  struct Metodos {
    Base<AntiLag1> base;
    Vago IsSupported, IsEnabled, SetEnabled, GetLevel;
    Resultado(QUELMO_ADLX* SetLevel)(AntiLag1*, std::int32_t);
  };
  const Metodos* metodos;
};

// IADLX3DAMDFluidMotionFrames (I3DSettings1.h).
struct FluidMotionFrames {
  struct Metodos {
    Base<FluidMotionFrames> base;
    Resultado(QUELMO_ADLX* IsSupported)(FluidMotionFrames*, Bool*);
    Resultado(QUELMO_ADLX* IsEnabled)(FluidMotionFrames*, Bool*);
    Resultado(QUELMO_ADLX* SetEnabled)(FluidMotionFrames*, Bool);
  };
  const Metodos* metodos;
};

// IADLX3DFrameRateTargetControl (I3DSettings.h).
struct FrameRateTargetControl {
  struct Metodos {
    Base<FrameRateTargetControl> base;
    Resultado(QUELMO_ADLX* IsSupported)(FrameRateTargetControl*, Bool*);
    Resultado(QUELMO_ADLX* IsEnabled)(FrameRateTargetControl*, Bool*);
    Resultado(QUELMO_ADLX* GetFPSRange)(FrameRateTargetControl*, IntRange*);
    Resultado(QUELMO_ADLX* GetFPS)(FrameRateTargetControl*, std::int32_t*);
    Resultado(QUELMO_ADLX* SetEnabled)(FrameRateTargetControl*, Bool);
    Resultado(QUELMO_ADLX* SetFPS)(FrameRateTargetControl*, std::int32_t);
  };
  const Metodos* metodos;
};

// IADLX3DRadeonSuperResolution (I3DSettings.h).
struct SuperResolution {
  struct Metodos {
    Base<SuperResolution> base;
    Resultado(QUELMO_ADLX* IsSupported)(SuperResolution*, Bool*);
    Resultado(QUELMO_ADLX* IsEnabled)(SuperResolution*, Bool*);
    Resultado(QUELMO_ADLX* SetEnabled)(SuperResolution*, Bool);
    Vago GetSharpnessRange, GetSharpness;
    Resultado(QUELMO_ADLX* SetSharpness)(SuperResolution*, std::int32_t);
  };
  const Metodos* metodos;
};

// IADLXPerformanceMonitoringServices (IPerformanceMonitoring.h).
struct ServicosDeDesempenho {
  struct Metodos {
    Base<ServicosDeDesempenho> base;
    Vago antes[15];  // GetSamplingIntervalRange … GetCurrentAllMetrics
    Resultado(QUELMO_ADLX* GetCurrentGPUMetrics)(ServicosDeDesempenho*, Gpu*, MetricasDaGpu**);
  };
  const Metodos* metodos;
};

// IADLXGPUMetrics (IPerformanceMonitoring.h).
struct MetricasDaGpu {
  struct Metodos {
    Base<MetricasDaGpu> base;
    Vago TimeStamp;
    Resultado(QUELMO_ADLX* GPUUsage)(MetricasDaGpu*, double*);
    Resultado(QUELMO_ADLX* GPUClockSpeed)(MetricasDaGpu*, std::int32_t*);
    Vago GPUVRAMClockSpeed;
    Resultado(QUELMO_ADLX* GPUTemperature)(MetricasDaGpu*, double*);
    Resultado(QUELMO_ADLX* GPUHotspotTemperature)(MetricasDaGpu*, double*);
    Resultado(QUELMO_ADLX* GPUPower)(MetricasDaGpu*, double*);
    Vago GPUTotalBoardPower, GPUFanSpeed;
    Resultado(QUELMO_ADLX* GPUVRAM)(MetricasDaGpu*, std::int32_t*);
  };
  const Metodos* metodos;
};

// IADLXDisplayServices (IDisplays.h).
struct ServicosDeTelas {
  struct Metodos {
    Base<ServicosDeTelas> base;
    Vago GetNumberOfDisplays;
    Resultado(QUELMO_ADLX* GetDisplays)(ServicosDeTelas*, ListaDeTelas**);
    Vago antes[11];  // Get3DLUT … GetPixelFormat
    Resultado(QUELMO_ADLX* GetCustomColor)(ServicosDeTelas*, Tela*, CorDaTela**);
  };
  const Metodos* metodos;
};

// IADLXDisplayList : IADLXList (IDisplays.h).
struct ListaDeTelas {
  struct Metodos {
    Base<ListaDeTelas> base;
    std::uint32_t(QUELMO_ADLX* Size)(ListaDeTelas*);
    Vago Empty, Begin, End, At, Clear, Remove_Back, Add_Back;
    Resultado(QUELMO_ADLX* At_DisplayList)(ListaDeTelas*, std::uint32_t posicao, Tela**);
  };
  const Metodos* metodos;
};

// IADLXDisplay (IDisplays.h). Name's text lives as long as the display.
struct Tela {
  struct Metodos {
    Base<Tela> base;
    Vago ManufacturerID, DisplayType, ConnectorType;
    Resultado(QUELMO_ADLX* Name)(Tela*, const char**);
  };
  const Metodos* metodos;
};

// IADLXDisplayCustomColor (IDisplaySettings.h): five groups of four, in the header's order hue,
// saturation, brightness, contrast, temperature, each Is…Supported, Get…Range, Get…, Set….
struct CorDaTela {
  struct Grupo {
    Resultado(QUELMO_ADLX* suportado)(CorDaTela*, Bool*);
    Resultado(QUELMO_ADLX* faixa)(CorDaTela*, IntRange*);
    Resultado(QUELMO_ADLX* ler)(CorDaTela*, std::int32_t*);
    Resultado(QUELMO_ADLX* definir)(CorDaTela*, std::int32_t);
  };
  struct Metodos {
    Base<CorDaTela> base;
    Grupo grupos[5];
  };
  const Metodos* metodos;
};
inline constexpr std::size_t GRUPO_HUE = 0, GRUPO_SATURATION = 1, GRUPO_BRIGHTNESS = 2, GRUPO_CONTRAST = 3,
                             GRUPO_TEMPERATURE = 4;

// ADLXQueryFullVersion and ADLXInitialize (ADLXDefines.h; ADLX_CDECL_CALL, the one x64 convention).
using QueryFullVersion = Resultado (*)(std::uint64_t* versao);
using Initialize = Resultado (*)(std::uint64_t versao, Sistema** sistema);

// Each slot where the published header has it.
#define QUELMO_SLOT_ADLX(tipo, metodo, n) \
  static_assert(offsetof(tipo::Metodos, metodo) == (n) * sizeof(void*), #tipo "::" #metodo " fora do slot " #n)
QUELMO_SLOT_ADLX(Sistema, GetGPUs, 1);
QUELMO_SLOT_ADLX(Sistema, GetDisplaysServices, 3);
QUELMO_SLOT_ADLX(Sistema, Get3DSettingsServices, 7);
QUELMO_SLOT_ADLX(Sistema, GetPerformanceMonitoringServices, 9);
QUELMO_SLOT_ADLX(ListaDeGpus, base.Release, 1);
QUELMO_SLOT_ADLX(ListaDeGpus, base.QueryInterface, 2);
QUELMO_SLOT_ADLX(ListaDeGpus, Size, 3);
QUELMO_SLOT_ADLX(ListaDeGpus, At_GPUList, 11);
QUELMO_SLOT_ADLX(Gpu, Type, 5);
QUELMO_SLOT_ADLX(Servicos3d, GetAntiLag, 3);
QUELMO_SLOT_ADLX(Servicos3d, GetFrameRateTargetControl, 9);
QUELMO_SLOT_ADLX(Servicos3d, GetRadeonSuperResolution, 14);
QUELMO_SLOT_ADLX(Servicos3d1, GetAMDFluidMotionFrames, 17);
QUELMO_SLOT_ADLX(AntiLag, IsSupported, 3);
QUELMO_SLOT_ADLX(AntiLag, IsEnabled, 4);
QUELMO_SLOT_ADLX(AntiLag, SetEnabled, 5);
QUELMO_SLOT_ADLX(AntiLag1, SetLevel, 7);
QUELMO_SLOT_ADLX(FluidMotionFrames, IsSupported, 3);
QUELMO_SLOT_ADLX(FluidMotionFrames, IsEnabled, 4);
QUELMO_SLOT_ADLX(FluidMotionFrames, SetEnabled, 5);
QUELMO_SLOT_ADLX(FrameRateTargetControl, IsSupported, 3);
QUELMO_SLOT_ADLX(FrameRateTargetControl, IsEnabled, 4);
QUELMO_SLOT_ADLX(FrameRateTargetControl, GetFPSRange, 5);
QUELMO_SLOT_ADLX(FrameRateTargetControl, GetFPS, 6);
QUELMO_SLOT_ADLX(FrameRateTargetControl, SetEnabled, 7);
QUELMO_SLOT_ADLX(FrameRateTargetControl, SetFPS, 8);
QUELMO_SLOT_ADLX(SuperResolution, IsSupported, 3);
QUELMO_SLOT_ADLX(SuperResolution, IsEnabled, 4);
QUELMO_SLOT_ADLX(SuperResolution, SetEnabled, 5);
QUELMO_SLOT_ADLX(SuperResolution, SetSharpness, 8);
QUELMO_SLOT_ADLX(ServicosDeDesempenho, GetCurrentGPUMetrics, 18);
QUELMO_SLOT_ADLX(MetricasDaGpu, GPUUsage, 4);
QUELMO_SLOT_ADLX(MetricasDaGpu, GPUClockSpeed, 5);
QUELMO_SLOT_ADLX(MetricasDaGpu, GPUTemperature, 7);
QUELMO_SLOT_ADLX(MetricasDaGpu, GPUHotspotTemperature, 8);
QUELMO_SLOT_ADLX(MetricasDaGpu, GPUPower, 9);
QUELMO_SLOT_ADLX(MetricasDaGpu, GPUVRAM, 12);
QUELMO_SLOT_ADLX(ServicosDeTelas, GetDisplays, 4);
QUELMO_SLOT_ADLX(ServicosDeTelas, GetCustomColor, 16);
QUELMO_SLOT_ADLX(ListaDeTelas, Size, 3);
QUELMO_SLOT_ADLX(ListaDeTelas, At_DisplayList, 11);
QUELMO_SLOT_ADLX(Tela, Name, 6);
QUELMO_SLOT_ADLX(CorDaTela, grupos[GRUPO_HUE].suportado, 3);       // IsHueSupported
QUELMO_SLOT_ADLX(CorDaTela, grupos[GRUPO_SATURATION].suportado, 7);  // IsSaturationSupported
QUELMO_SLOT_ADLX(CorDaTela, grupos[GRUPO_SATURATION].definir, 10);   // SetSaturation
QUELMO_SLOT_ADLX(CorDaTela, grupos[GRUPO_BRIGHTNESS].suportado, 11); // IsBrightnessSupported
QUELMO_SLOT_ADLX(CorDaTela, grupos[GRUPO_CONTRAST].suportado, 15);   // IsContrastSupported
QUELMO_SLOT_ADLX(CorDaTela, grupos[GRUPO_TEMPERATURE].suportado, 19); // IsTemperatureSupported
QUELMO_SLOT_ADLX(CorDaTela, grupos[GRUPO_TEMPERATURE].definir, 22);   // SetTemperature
#undef QUELMO_SLOT_ADLX

}  // namespace quelmo::so::win32::adlx
