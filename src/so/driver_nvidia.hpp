#pragma once
// The NVIDIA driver-settings library (nvapi64.dll, its DRS functions), as the driver hands it out:
// sessions over the stored settings, profiles, applications and 32-bit settings. Status codes are
// the library's own, raw.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quelmo::so {

using StatusNvapi = std::int32_t;
inline constexpr StatusNvapi NVAPI_OK = 0;
inline constexpr StatusNvapi NVAPI_ERROR = -1;
inline constexpr StatusNvapi NVAPI_LIBRARY_NOT_FOUND = -2;
inline constexpr StatusNvapi NVAPI_NO_IMPLEMENTATION = -3;
inline constexpr StatusNvapi NVAPI_API_NOT_INITIALIZED = -4;
inline constexpr StatusNvapi NVAPI_INVALID_ARGUMENT = -5;
inline constexpr StatusNvapi NVAPI_NVIDIA_DEVICE_NOT_FOUND = -6;
inline constexpr StatusNvapi NVAPI_END_ENUMERATION = -7;
inline constexpr StatusNvapi NVAPI_INVALID_HANDLE = -8;
inline constexpr StatusNvapi NVAPI_INCOMPATIBLE_STRUCT_VERSION = -9;
inline constexpr StatusNvapi NVAPI_INVALID_USER_PRIVILEGE = -137;
inline constexpr StatusNvapi NVAPI_SETTING_NOT_FOUND = -160;
inline constexpr StatusNvapi NVAPI_PROFILE_NOT_FOUND = -163;
inline constexpr StatusNvapi NVAPI_PROFILE_NAME_IN_USE = -164;
inline constexpr StatusNvapi NVAPI_EXECUTABLE_NOT_FOUND = -166;
inline constexpr StatusNvapi NVAPI_EXECUTABLE_ALREADY_IN_USE = -167;

// NvAPI's entry points as nvapi_QueryInterface hands them out, by 32-bit interface id, and how the
// settings access counts each: Initialize starts it; every required one must be there; the optional
// ones may be missing; the per-game group counts only whole. The vibrance functions come from a load
// of their own, which starts NvAPI again.
enum class PapelNvapi : std::uint8_t { Inicio, Obrigatoria, Opcional, PorJogo, Vibracao };
struct InterfaceNvapi {
  std::uint32_t id;
  std::string_view nome;
  PapelNvapi papel;
};
// In the order the access resolves them.
inline constexpr std::array<InterfaceNvapi, 20> INTERFACES_NVAPI = {{
    {0x0150E828, "NvAPI_Initialize", PapelNvapi::Inicio},
    {0xE5AC921F, "NvAPI_EnumPhysicalGPUs", PapelNvapi::Obrigatoria},
    {0x0694D52E, "NvAPI_DRS_CreateSession", PapelNvapi::Obrigatoria},
    {0xDAD9CFF8, "NvAPI_DRS_DestroySession", PapelNvapi::Obrigatoria},
    {0x375DBD6B, "NvAPI_DRS_LoadSettings", PapelNvapi::Obrigatoria},
    {0xFCBC7E14, "NvAPI_DRS_SaveSettings", PapelNvapi::Obrigatoria},
    {0xDA8466A0, "NvAPI_DRS_GetBaseProfile", PapelNvapi::Obrigatoria},
    {0x73BF8338, "NvAPI_DRS_GetSetting", PapelNvapi::Obrigatoria},
    {0x577DD202, "NvAPI_DRS_SetSetting", PapelNvapi::Obrigatoria},
    {0x53F0381E, "NvAPI_DRS_RestoreProfileDefaultSetting", PapelNvapi::Obrigatoria},
    {0xD61CBE6E, "NvAPI_DRS_GetSettingNameFromId", PapelNvapi::Opcional},
    {0x61CD6FD6, "NvAPI_DRS_GetProfileInfo", PapelNvapi::Opcional},
    {0xEEE566B2, "NvAPI_DRS_FindApplicationByName", PapelNvapi::PorJogo},
    {0x7E4A9A0B, "NvAPI_DRS_FindProfileByName", PapelNvapi::PorJogo},
    {0xCC176068, "NvAPI_DRS_CreateProfile", PapelNvapi::PorJogo},
    {0x4347A9DE, "NvAPI_DRS_CreateApplication", PapelNvapi::PorJogo},
    {0x17093206, "NvAPI_DRS_DeleteProfile", PapelNvapi::PorJogo},
    {0x9ABDD40D, "NvAPI_EnumNvidiaDisplayHandle", PapelNvapi::Vibracao},
    {0x0E45002D, "NvAPI_GetDVCInfoEx", PapelNvapi::Vibracao},
    {0x4A82C2B1, "NvAPI_SetDVCLevelEx", PapelNvapi::Vibracao},
}};
// The id of an entry point by its name; 0 for a name not in the table.
constexpr std::uint32_t id_nvapi(std::string_view nome) {
  for (const auto& i : INTERFACES_NVAPI)
    if (i.nome == nome) return i.id;
  return 0;
}

// Opaque handles (NvDRSSessionHandle, NvDRSProfileHandle; NvDisplayHandle).
using SessaoNvidia = std::uint64_t;
using PerfilNvidiaDoDriver = std::uint64_t;

// One setting as NVDRS_SETTING (version 0x13020) gives it: the current value and isCurrentPredefined.
struct AjusteLidoNvidia {
  std::uint32_t valor = 0;
  bool predefinido = false;
  bool operator==(const AjusteLidoNvidia&) const = default;
};

// NV_DISPLAY_DVC_INFO_EX: one output's digital vibrance levels.
inline constexpr std::uint32_t VERSAO_DA_VIBRACAO_NVIDIA = 0x10014;  // 20 bytes, structure version 1
struct VibracaoNvidia {
  std::uint32_t versao = VERSAO_DA_VIBRACAO_NVIDIA;
  std::int32_t atual = 0;   // currentLevel
  std::int32_t minimo = 0;  // minLevel
  std::int32_t maximo = 0;  // maxLevel
  std::int32_t padrao = 0;  // defaultLevel
  bool operator==(const VibracaoNvidia&) const = default;
};
using TelaNvidia = std::uint64_t;

class DriverNvidia {
 public:
  virtual ~DriverNvidia() = default;
  // Loads the library once: 0 loaded, 1 nvapi64.dll missing (no NVIDIA driver), 2 the library did
  // not answer (QueryInterface or initialise failed, a required function missing).
  virtual std::uint32_t carregar() = 0;
  // The five per-game functions (find application, find profile by name, create profile, create
  // application, delete profile) were all resolved.
  virtual bool tem_perfis_por_jogo() = 0;

  virtual StatusNvapi criar_sessao(SessaoNvidia& sessao) = 0;           // NvAPI_DRS_CreateSession
  virtual StatusNvapi destruir_sessao(SessaoNvidia sessao) = 0;         // NvAPI_DRS_DestroySession
  virtual StatusNvapi carregar_ajustes(SessaoNvidia sessao) = 0;        // NvAPI_DRS_LoadSettings
  virtual StatusNvapi salvar_ajustes(SessaoNvidia sessao) = 0;          // NvAPI_DRS_SaveSettings
  virtual StatusNvapi perfil_base(SessaoNvidia sessao, PerfilNvidiaDoDriver& perfil) = 0;  // GetBaseProfile
  // NvAPI_DRS_GetSetting / SetSetting (DWORD settings) / RestoreProfileDefaultSetting.
  virtual StatusNvapi ler_ajuste(SessaoNvidia sessao, PerfilNvidiaDoDriver perfil, std::uint32_t id,
                                 std::uint32_t& valor) = 0;
  virtual StatusNvapi gravar_ajuste(SessaoNvidia sessao, PerfilNvidiaDoDriver perfil, std::uint32_t id,
                                    std::uint32_t valor) = 0;
  virtual StatusNvapi restaurar_padrao(SessaoNvidia sessao, PerfilNvidiaDoDriver perfil, std::uint32_t id) = 0;
  // NvAPI_DRS_GetSettingNameFromId; NVAPI_NO_IMPLEMENTATION when the driver lacks the function.
  virtual StatusNvapi nome_do_ajuste(std::uint32_t id, std::string& nome) = 0;
  // NvAPI_DRS_FindApplicationByName (the application's profile), FindProfileByName, CreateProfile,
  // CreateApplication, DeleteProfile. Names are UTF-8 here; the driver takes UTF-16 up to 2047 units.
  virtual StatusNvapi achar_aplicacao(SessaoNvidia sessao, std::string_view aplicacao,
                                      PerfilNvidiaDoDriver& perfil) = 0;
  virtual StatusNvapi achar_perfil(SessaoNvidia sessao, std::string_view nome, PerfilNvidiaDoDriver& perfil) = 0;
  virtual StatusNvapi criar_perfil(SessaoNvidia sessao, std::string_view nome, PerfilNvidiaDoDriver& perfil) = 0;
  virtual StatusNvapi criar_aplicacao(SessaoNvidia sessao, PerfilNvidiaDoDriver perfil,
                                      std::string_view aplicacao) = 0;
  virtual StatusNvapi apagar_perfil(SessaoNvidia sessao, PerfilNvidiaDoDriver perfil) = 0;
  // NvAPI_EnumPhysicalGPUs (up to 64 handles): how many physical GPUs the driver sees.
  virtual StatusNvapi enumerar_gpus(std::uint32_t& quantas) {
    quantas = 0;
    return NVAPI_NO_IMPLEMENTATION;
  }
  // The digital vibrance functions, from a load of their own (nvapi64.dll, nvapi_QueryInterface,
  // NvAPI_Initialize, then the three of PapelNvapi::Vibracao): true when all three are there. The
  // library is never unloaded.
  virtual bool carregar_vibracao() { return false; }
  // NvAPI_EnumNvidiaDisplayHandle(indice, &tela).
  virtual StatusNvapi tela_nvidia(std::uint32_t /*indice*/, TelaNvidia& tela) {
    tela = 0;
    return NVAPI_LIBRARY_NOT_FOUND;
  }
  // NvAPI_GetDVCInfoEx / NvAPI_SetDVCLevelEx(tela, saida, &info).
  virtual StatusNvapi ler_vibracao(TelaNvidia, std::uint32_t /*saida*/, VibracaoNvidia&) {
    return NVAPI_LIBRARY_NOT_FOUND;
  }
  virtual StatusNvapi definir_vibracao(TelaNvidia, std::uint32_t /*saida*/, const VibracaoNvidia&) {
    return NVAPI_LIBRARY_NOT_FOUND;
  }
  // NvAPI_DRS_GetSetting with the whole setting record (version 0x13020).
  virtual StatusNvapi ler_ajuste_com_origem(SessaoNvidia, PerfilNvidiaDoDriver, std::uint32_t, AjusteLidoNvidia&) {
    return NVAPI_NO_IMPLEMENTATION;
  }
};

}  // namespace quelmo::so
