#pragma once
// Our own declarations of the little of Intel's graphics control library (ControlLib.dll) that the
// program calls: three entry points and the two records they take. Layouts as Intel's published
// igcl_api.h gives them (drivers.gpu.control-library, include/igcl_api.h, @version v1-r1; v0-r7 has
// the same records), for x64, checked below field by field. Values and results are the seam's
// (so/driver_intel.hpp).
#include <cstddef>
#include <cstdint>

#include "so/driver_intel.hpp"

namespace quelmo::so::win32::igcl {

// CTL_MAKE_VERSION(1, 1): the major in the high 16 bits, the minor in the low ones.
inline constexpr std::uint32_t VERSAO_DO_APLICATIVO = (1u << 16) | 1u;

// Opaque handles of the library.
using ctl_api_handle_t = struct _ctl_api_handle_t*;
using ctl_device_adapter_handle_t = struct _ctl_device_adapter_handle_t*;

// A GUID's layout; all zero is the default id.
struct ctl_application_id_t {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};

struct ctl_init_args_t {
  std::uint32_t Size;
  std::uint8_t Version;
  std::uint32_t AppVersion;        // ctl_version_info_t
  std::uint32_t flags;             // ctl_init_flags_t
  std::uint32_t SupportedVersion;  // filled by the library
  ctl_application_id_t ApplicationUID;
};

// ctl_property_t, of which two members are used: the integer form (ctl_property_int_t) and the enum
// form (ctl_property_enum_t). `Enable` is a C++ bool: one byte, three of padding before `Value`.
union ctl_property_t {
  struct {
    bool Enable;
    std::int32_t Value;
  } IntType;
  struct {
    std::uint32_t EnableType;
  } EnumType;
};

struct ctl_3d_feature_getset_t {
  std::uint32_t Size;
  std::uint8_t Version;
  std::uint32_t FeatureType;  // ctl_3d_feature_t
  char* ApplicationName;      // empty: the adapter's global settings
  std::int8_t ApplicationNameLength;
  bool bSet;
  std::uint32_t ValueType;  // ctl_property_value_type_t
  ctl_property_t Value;
  std::int32_t CustomValueSize;
  void* pCustomValue;
};

static_assert(sizeof(ctl_application_id_t) == 16);
static_assert(sizeof(ctl_init_args_t) == 36);
static_assert(offsetof(ctl_init_args_t, Size) == 0);
static_assert(offsetof(ctl_init_args_t, Version) == 4);
static_assert(offsetof(ctl_init_args_t, AppVersion) == 8);
static_assert(offsetof(ctl_init_args_t, flags) == 12);
static_assert(offsetof(ctl_init_args_t, SupportedVersion) == 16);
static_assert(offsetof(ctl_init_args_t, ApplicationUID) == 20);

static_assert(sizeof(ctl_property_t) == 8);
static_assert(offsetof(ctl_property_t, IntType.Enable) == 0);
static_assert(offsetof(ctl_property_t, IntType.Value) == 4);
static_assert(offsetof(ctl_property_t, EnumType.EnableType) == 0);

static_assert(sizeof(ctl_3d_feature_getset_t) == 56 && TAMANHO_DO_PEDIDO_3D_INTEL == 56);
static_assert(offsetof(ctl_3d_feature_getset_t, Size) == 0);
static_assert(offsetof(ctl_3d_feature_getset_t, Version) == 4);
static_assert(offsetof(ctl_3d_feature_getset_t, FeatureType) == 8);
static_assert(offsetof(ctl_3d_feature_getset_t, ApplicationName) == 16);
static_assert(offsetof(ctl_3d_feature_getset_t, ApplicationNameLength) == 24);
static_assert(offsetof(ctl_3d_feature_getset_t, bSet) == 25);
static_assert(offsetof(ctl_3d_feature_getset_t, ValueType) == 28);
static_assert(offsetof(ctl_3d_feature_getset_t, Value) == 32);
static_assert(offsetof(ctl_3d_feature_getset_t, CustomValueSize) == 40);
static_assert(offsetof(ctl_3d_feature_getset_t, pCustomValue) == 48);

// CTL_APICALL is __cdecl (the only convention on x64); results are ctl_result_t.
using ctlInit_t = std::uint32_t (*)(ctl_init_args_t* pInitDesc, ctl_api_handle_t* phAPIHandle);
using ctlEnumerateDevices_t = std::uint32_t (*)(ctl_api_handle_t hAPIHandle, std::uint32_t* pCount,
                                                ctl_device_adapter_handle_t* phDevices);
using ctlGetSet3DFeature_t = std::uint32_t (*)(ctl_device_adapter_handle_t hDAhandle, ctl_3d_feature_getset_t* pFeature);

}  // namespace quelmo::so::win32::igcl
