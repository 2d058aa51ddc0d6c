#pragma once
// Windows performance counters (pdh.dll) as the library hands them out: queries, counters added by
// their English paths, collections, single values and the instance arrays of wildcard counters, each
// item with its own status. Also the DXGI adapter list (LUID, name, memory), which names the
// adapters that the GPU counters' instance names point at. Statuses are PDH's and DXGI's own, raw.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::so {

using StatusPdh = std::uint32_t;  // PDH_STATUS
inline constexpr StatusPdh PDH_OK = 0;                         // ERROR_SUCCESS
inline constexpr StatusPdh PDH_CSTATUS_VALID_DATA = 0x00000000;
inline constexpr StatusPdh PDH_CSTATUS_NEW_DATA = 0x00000001;
inline constexpr StatusPdh PDH_MORE_DATA = 0x800007D2;
inline constexpr StatusPdh PDH_NO_DATA = 0x800007D5;
inline constexpr StatusPdh PDH_CSTATUS_NO_OBJECT = 0xC0000BB8;
inline constexpr StatusPdh PDH_CSTATUS_NO_COUNTER = 0xC0000BB9;
inline constexpr StatusPdh PDH_CSTATUS_INVALID_DATA = 0xC0000BBA;
inline constexpr StatusPdh PDH_INVALID_HANDLE = 0xC0000BBC;
inline constexpr StatusPdh PDH_INVALID_ARGUMENT = 0xC0000BBD;
inline constexpr StatusPdh PDH_CSTATUS_BAD_COUNTERNAME = 0xC0000BC0;
inline constexpr StatusPdh PDH_INVALID_DATA = 0xC0000BC6;
inline constexpr StatusPdh PDH_CALC_NEGATIVE_VALUE = 0x800007D8;

// Formats of PdhGetFormattedCounterValue / PdhGetFormattedCounterArrayW.
inline constexpr std::uint32_t PDH_FMT_DOUBLE = 0x00000200;
// Percent counters above 100 are not capped (several engines, a boosting processor).
inline constexpr std::uint32_t PDH_FMT_NOCAP100 = 0x00008000;

// Opaque handles (PDH_HQUERY, PDH_HCOUNTER); 0 is never a valid one.
using ConsultaPdh = std::uint64_t;
using ContadorPdh = std::uint64_t;

// PDH_FMT_COUNTERVALUE with a double.
struct ValorPdh {
  StatusPdh status = PDH_CSTATUS_INVALID_DATA;  // CStatus
  double valor = 0;
};

// One PDH_FMT_COUNTERVALUE_ITEM_W. The name is the raw UTF-16 the library wrote (it may hold an
// unpaired surrogate); `sem_nome` is a null szName.
struct ItemDoContador {
  std::u16string nome;
  bool sem_nome = false;
  StatusPdh status = PDH_CSTATUS_INVALID_DATA;  // FmtValue.CStatus
  double valor = 0;
};

// DXGI_ADAPTER_DESC1 of one adapter. `descricao` is the raw WCHAR[128], NULs included.
struct AdaptadorDxgi {
  std::int32_t hr_da_descricao = 0;  // HRESULT of GetDesc1; the fields below mean nothing when it failed
  std::u16string descricao;
  std::uint32_t id_do_fabricante = 0;  // VendorId (0x10DE NVIDIA, 0x1002 AMD, 0x8086 Intel)
  std::uint32_t id_do_dispositivo = 0;
  std::uint64_t memoria_de_video = 0;       // DedicatedVideoMemory
  std::uint64_t memoria_de_sistema = 0;     // DedicatedSystemMemory
  std::uint64_t memoria_compartilhada = 0;  // SharedSystemMemory
  std::int32_t luid_alto = 0;   // AdapterLuid.HighPart
  std::uint32_t luid_baixo = 0; // AdapterLuid.LowPart
  std::uint32_t flags = 0;      // DXGI_ADAPTER_FLAG_*
  // CheckInterfaceSupport(__uuidof(IDXGIDevice)): its HRESULT, and the user-mode driver version it
  // yields, four 16-bit parts most significant first (32.0.15.6094).
  std::int32_t hr_da_versao = 0;
  std::uint64_t versao_do_driver = 0;
};
inline constexpr std::uint32_t DXGI_ADAPTER_FLAG_SOFTWARE = 2;
inline constexpr std::int32_t DXGI_ERROR_NOT_FOUND = static_cast<std::int32_t>(0x887A0002);
inline constexpr std::int32_t DXGI_ERROR_UNSUPPORTED = static_cast<std::int32_t>(0x887A0004);

class Contadores {
 public:
  virtual ~Contadores() = default;

  // PdhOpenQueryW on live data (no log file).
  virtual StatusPdh abrir_consulta(ConsultaPdh& consulta) = 0;
  // PdhAddEnglishCounterW; the path is UTF-8 here and goes to the library as UTF-16.
  virtual StatusPdh adicionar_contador(ConsultaPdh consulta, std::string_view caminho_em_ingles,
                                       ContadorPdh& contador) = 0;
  // PdhCollectQueryData: one collection of every counter of the query (rates need two).
  virtual StatusPdh coletar(ConsultaPdh consulta) = 0;
  // PdhGetFormattedCounterValue with `formato` (PDH_FMT_DOUBLE, optionally | PDH_FMT_NOCAP100).
  virtual StatusPdh valor(ContadorPdh contador, std::uint32_t formato, ValorPdh& saida) = 0;
  // PdhGetFormattedCounterArrayW, the size question and the second call together: the status of
  // the call that failed, or PDH_OK with every item in `itens`. `itens` is resized and its strings
  // are reused, so a caller that keeps the vector between calls allocates nothing once it has grown.
  virtual StatusPdh valores(ContadorPdh contador, std::uint32_t formato, std::vector<ItemDoContador>& itens) = 0;
  // PdhCloseQuery (its counters go with it).
  virtual StatusPdh fechar_consulta(ConsultaPdh consulta) = 0;

  // CreateDXGIFactory1, then EnumAdapters1 from index 0 until it fails (DXGI_ERROR_NOT_FOUND at the
  // end), GetDesc1 and CheckInterfaceSupport of each: the HRESULT of creating the factory (the list is
  // then empty), else 0.
  virtual std::int32_t adaptadores_dxgi(std::vector<AdaptadorDxgi>& saida) = 0;
};

}  // namespace quelmo::so
