#pragma once
// Intel's graphics control library (ControlLib.dll): ctlGetSet3DFeature on the first device found.
// Results are ctl_result_t codes, raw.
#include <cstdint>
#include <string>
#include <vector>

namespace quelmo::so {

using ResultadoIgcl = std::uint32_t;
inline constexpr ResultadoIgcl CTL_RESULT_SUCCESS = 0;
inline constexpr ResultadoIgcl CTL_RESULT_ERROR_NOT_INITIALIZED = 0x40000001;
inline constexpr ResultadoIgcl CTL_RESULT_ERROR_UNSUPPORTED_FEATURE = 0x4000000A;
inline constexpr ResultadoIgcl CTL_RESULT_ERROR_INVALID_ARGUMENT = 0x4000000B;
inline constexpr ResultadoIgcl CTL_RESULT_ERROR_INVALID_SIZE = 0x4000000F;
inline constexpr ResultadoIgcl CTL_RESULT_ERROR_UNKNOWN = 0x4000FFFF;

inline constexpr std::uint32_t CTL_3D_FEATURE_FRAME_LIMIT = 2;
inline constexpr std::uint32_t CTL_3D_FEATURE_LOW_LATENCY = 16;
inline constexpr std::uint32_t CTL_PROPERTY_VALUE_TYPE_INT32 = 2;
inline constexpr std::uint32_t CTL_PROPERTY_VALUE_TYPE_ENUM = 4;

// ctl_3d_feature_getset_t's size on x64 (size, version, feature type, application name pointer and its
// length, the set flag, value type, an 8-byte value, custom data size and pointer).
inline constexpr std::uint32_t TAMANHO_DO_PEDIDO_3D_INTEL = 56;
struct Pedido3dIntel {
  std::uint32_t tamanho = TAMANHO_DO_PEDIDO_3D_INTEL;
  std::uint8_t versao = 0;
  std::uint32_t recurso = 0;
  std::string aplicacao;  // empty: all applications
  bool definir = false;
  std::uint32_t tipo_de_valor = 0;
  // The value's 8 bytes as the driver lays them out: the integer form is Enable in the low byte and
  // Value in the high 32 bits; the enum form is EnableType in the low 32 bits.
  std::uint64_t valor = 0;
  std::uint32_t tamanho_dos_dados = 0;
  bool operator==(const Pedido3dIntel&) const = default;
};

// A ctl_device_adapter_handle_t; 0 is a null handle (no adapter behind it).
using AdaptadorIntel = std::uint64_t;

class DriverIntel {
 public:
  virtual ~DriverIntel() = default;
  // ControlLib.dll from System32 and its ctlInit, ctlEnumerateDevices and ctlGetSet3DFeature:
  // 0 all there, 1 no library, 2 an entry point is missing.
  virtual std::uint32_t carregar() = 0;
  // ctlInit; a null API handle is a failure.
  virtual ResultadoIgcl iniciar() { return CTL_RESULT_ERROR_NOT_INITIALIZED; }
  // ctlEnumerateDevices with no array: the adapter count.
  virtual ResultadoIgcl contar_adaptadores(std::uint32_t& quantos) {
    quantos = 0;
    return CTL_RESULT_ERROR_NOT_INITIALIZED;
  }
  // ctlEnumerateDevices again into `quantos` handles (null ones too).
  virtual ResultadoIgcl listar_adaptadores(std::uint32_t /*quantos*/, std::vector<AdaptadorIntel>& adaptadores) {
    adaptadores.clear();
    return CTL_RESULT_ERROR_NOT_INITIALIZED;
  }
  // The adapter the feature calls below go to, from then on.
  virtual void usar_adaptador(AdaptadorIntel) {}
  // ctlGetSet3DFeature on the kept adapter; a "get" writes the value back into the request.
  virtual ResultadoIgcl get_set_3d(Pedido3dIntel& pedido) = 0;
};

}  // namespace quelmo::so
