#pragma once
// What the program calls of nvapi64.dll, declared here from NVIDIA's published nvapi.h (the open
// NvAPI SDK's header dated Dec 4, 2025): the one export, the interface ids it answers, the
// records handed over and their versions. Only what is called; no Windows header needed, so the
// tests' stand-in library shares it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "so/driver_nvidia.hpp"

namespace quelmo::so::win32::nvapi {

// NvAPI_Status and its codes are the seam's (so/driver_nvidia.hpp).
using Status = StatusNvapi;

// MAKE_NVAPI_VERSION(type, v): the record's size in the low 16 bits, its version above.
constexpr std::uint32_t versao_de(std::size_t tamanho, std::uint32_t v) {
  return static_cast<std::uint32_t>(tamanho) | (v << 16);
}

// NvAPI_UnicodeString: NVAPI_UNICODE_STRING_MAX (2048) UTF-16 code units.
inline constexpr std::size_t UNIDADES_DO_TEXTO = 2048;
using TextoUnicode = char16_t[UNIDADES_DO_TEXTO];
static_assert(sizeof(TextoUnicode) == 4096);

// NVDRS_BINARY_SETTING: valueLength and NVAPI_BINARY_DATA_MAX (4096) bytes.
struct BinarioNvdrs {
  std::uint32_t tamanho;  // valueLength
  std::uint8_t dados[4096];
};
static_assert(sizeof(BinarioNvdrs) == 4100);

// NVDRS_SETTING_V1 (nvapi.h packs it at 4; its unions also hold a 64-bit value, which the program
// never reads). Only DWORD settings are written: settingType 0 (NVDRS_DWORD_TYPE).
#pragma pack(push, 4)
struct AjusteNvdrs {
  std::uint32_t versao;                  // version
  TextoUnicode nome;                     // settingName
  std::uint32_t id;                      // settingId
  std::uint32_t tipo;                    // settingType
  std::uint32_t origem;                  // settingLocation
  std::uint32_t atual_e_predefinido;     // isCurrentPredefined
  std::uint32_t predefinido_valido;      // isPredefinedValid
  union {
    std::uint32_t u32;                   // u32PredefinedValue
    BinarioNvdrs binario;
    TextoUnicode texto;
  } predefinido;
  union {
    std::uint32_t u32;                   // u32CurrentValue
    BinarioNvdrs binario;
    TextoUnicode texto;
  } atual;
};
#pragma pack(pop)
static_assert(sizeof(AjusteNvdrs) == 12320);
static_assert(offsetof(AjusteNvdrs, versao) == 0);
static_assert(offsetof(AjusteNvdrs, id) == 4100);
static_assert(offsetof(AjusteNvdrs, tipo) == 4104);
static_assert(offsetof(AjusteNvdrs, atual_e_predefinido) == 4112);
static_assert(offsetof(AjusteNvdrs, atual) == 8220);
inline constexpr std::uint32_t VERSAO_DO_AJUSTE = versao_de(sizeof(AjusteNvdrs), 1);  // NVDRS_SETTING_VER1
static_assert(VERSAO_DO_AJUSTE == 0x13020);
inline constexpr std::uint32_t TIPO_DWORD = 0;  // NVDRS_DWORD_TYPE

// NVDRS_PROFILE_V1.
struct PerfilNvdrs {
  std::uint32_t versao;              // version
  TextoUnicode nome;                 // profileName
  std::uint32_t placas;              // gpuSupport (a bit field in one NvU32)
  std::uint32_t predefinido;         // isPredefined
  std::uint32_t aplicacoes;          // numOfApps
  std::uint32_t ajustes;             // numOfSettings
};
static_assert(sizeof(PerfilNvdrs) == 4116);
static_assert(offsetof(PerfilNvdrs, nome) == 4);
static_assert(offsetof(PerfilNvdrs, placas) == 4100);
inline constexpr std::uint32_t VERSAO_DO_PERFIL = versao_de(sizeof(PerfilNvdrs), 1);  // NVDRS_PROFILE_VER1
static_assert(VERSAO_DO_PERFIL == 0x11014);

// NVDRS_APPLICATION_V3.
struct AplicacaoNvdrs {
  std::uint32_t versao;              // version
  std::uint32_t predefinida;         // isPredefined
  TextoUnicode nome;                 // appName
  TextoUnicode nome_amigavel;        // userFriendlyName
  TextoUnicode lancador;             // launcher
  TextoUnicode arquivo_na_pasta;     // fileInFolder
  std::uint32_t marcas;              // isMetro:1 and the reserved bits
};
static_assert(sizeof(AplicacaoNvdrs) == 16396);
static_assert(offsetof(AplicacaoNvdrs, nome) == 8);
inline constexpr std::uint32_t VERSAO_DA_APLICACAO = versao_de(sizeof(AplicacaoNvdrs), 3);  // NVDRS_APPLICATION_VER_V3
static_assert(VERSAO_DA_APLICACAO == 0x3400C);

// NV_DISPLAY_DVC_INFO_EX.
struct VibracaoDigital {
  std::uint32_t versao;   // version
  std::int32_t atual;     // currentLevel
  std::int32_t minimo;    // minLevel
  std::int32_t maximo;    // maxLevel
  std::int32_t padrao;    // defaultLevel
};
static_assert(sizeof(VibracaoDigital) == 20);
static_assert(offsetof(VibracaoDigital, atual) == 4);
static_assert(offsetof(VibracaoDigital, padrao) == 16);
inline constexpr std::uint32_t VERSAO_DA_VIBRACAO = versao_de(sizeof(VibracaoDigital), 1);  // NV_DISPLAY_DVC_INFO_EX_VER
static_assert(VERSAO_DA_VIBRACAO == 0x10014);

inline constexpr std::size_t MAXIMO_DE_PLACAS = 64;  // NVAPI_MAX_PHYSICAL_GPUS

// Opaque handles: NvDRSSessionHandle, NvDRSProfileHandle, NvDisplayHandle, NvPhysicalGpuHandle.
using Handle = void*;

// The entry points, as nvapi_QueryInterface hands them out (__cdecl, which x64 has as its one convention).
extern "C" {
using ConsultarInterface = void* (*)(std::uint32_t id);  // nvapi_QueryInterface
using Inicializar = Status (*)();
using EnumerarPlacas = Status (*)(Handle placas[MAXIMO_DE_PLACAS], std::uint32_t* quantas);
using CriarSessao = Status (*)(Handle* sessao);
using SoSessao = Status (*)(Handle sessao);  // DestroySession, LoadSettings, SaveSettings
using PerfilBase = Status (*)(Handle sessao, Handle* perfil);
using LerAjuste = Status (*)(Handle sessao, Handle perfil, std::uint32_t id, AjusteNvdrs* ajuste);
using GravarAjuste = Status (*)(Handle sessao, Handle perfil, AjusteNvdrs* ajuste);
using RestaurarPadrao = Status (*)(Handle sessao, Handle perfil, std::uint32_t id);
using NomeDoAjuste = Status (*)(std::uint32_t id, char16_t* nome);
using AcharAplicacao = Status (*)(Handle sessao, const char16_t* aplicacao, Handle* perfil, AplicacaoNvdrs* dados);
using AcharPerfil = Status (*)(Handle sessao, const char16_t* nome, Handle* perfil);
using CriarPerfil = Status (*)(Handle sessao, PerfilNvdrs* dados, Handle* perfil);
using CriarAplicacao = Status (*)(Handle sessao, Handle perfil, AplicacaoNvdrs* dados);
using ApagarPerfil = Status (*)(Handle sessao, Handle perfil);
using EnumerarTelas = Status (*)(std::uint32_t indice, Handle* tela);
using Vibracao = Status (*)(Handle tela, std::uint32_t saida, VibracaoDigital* info);  // GetDVCInfoEx, SetDVCLevelEx
}

// The interface ids are the seam's (so/driver_nvidia.hpp), which the simulated driver loads by too.
using Papel = so::PapelNvapi;
inline constexpr const auto& INTERFACES = so::INTERFACES_NVAPI;
constexpr std::uint32_t id_de(std::string_view nome) { return so::id_nvapi(nome); }

}  // namespace quelmo::so::win32::nvapi
