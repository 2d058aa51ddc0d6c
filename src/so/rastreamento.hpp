#pragma once
// Event Tracing for Windows: sessions (StartTraceW, EnableTraceEx2, ControlTraceW) and real-time
// consumers (OpenTraceW, ProcessTrace, CloseTrace) that hand each raw event record to a callback.
// Payloads stay bytes; feature code reads them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "so/erros.hpp"

namespace quelmo::so {

// A GUID in its Windows layout (Data1-3 as numbers, Data4 as bytes).
struct Guid {
  std::uint32_t d1 = 0;
  std::uint16_t d2 = 0;
  std::uint16_t d3 = 0;
  std::array<std::uint8_t, 8> d4{};
  bool operator==(const Guid&) const = default;
};

// "2cb15d1d-5fc1-11d2-abe1-00a0c911f518", with or without braces, any case; nothing when malformed.
constexpr std::optional<Guid> guid_de(std::string_view t) {
  if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
  if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return std::nullopt;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::array<std::uint8_t, 16> b{};
  std::size_t k = 0;
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] == '-') {
      ++i;
      continue;
    }
    const int a = hex(t[i]), c = hex(t[i + 1]);
    if (a < 0 || c < 0) return std::nullopt;
    b[k++] = static_cast<std::uint8_t>(a * 16 + c);
    i += 2;
  }
  Guid g;
  g.d1 = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
  g.d2 = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
  g.d3 = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
  for (std::size_t i = 0; i < 8; ++i) g.d4[i] = b[8 + i];
  return g;
}

// EVENT_RECORD as the callback sees it. `dados` is valid only during the call.
struct RegistroDeEvento {
  Guid provedor;                        // EventHeader.ProviderId
  std::uint16_t id = 0;                 // EventDescriptor.Id
  std::uint8_t versao = 0;              // EventDescriptor.Version
  std::uint8_t opcode = 0;              // EventDescriptor.Opcode
  std::uint16_t flags = 0;              // EventHeader.Flags
  std::uint32_t pid = 0;                // EventHeader.ProcessId
  std::uint32_t tid = 0;                // EventHeader.ThreadId
  std::int64_t carimbo = 0;             // EventHeader.TimeStamp (raw with MODO_CARIMBO_CRU)
  const std::uint8_t* dados = nullptr;  // UserData; may be null
  std::uint16_t tamanho = 0;            // UserDataLength
  void* contexto = nullptr;             // UserContext: the Context given at open
};

inline constexpr std::uint16_t EVENTO_CABECALHO_32_BITS = 0x20;  // EVENT_HEADER_FLAG_32_BIT_HEADER

// ProcessTraceMode bits.
inline constexpr std::uint32_t MODO_TEMPO_REAL = 0x100;               // PROCESS_TRACE_MODE_REAL_TIME
inline constexpr std::uint32_t MODO_CARIMBO_CRU = 0x1000;             // PROCESS_TRACE_MODE_RAW_TIMESTAMP
inline constexpr std::uint32_t MODO_REGISTRO_DE_EVENTO = 0x10000000;  // PROCESS_TRACE_MODE_EVENT_RECORD

// The session clock (WNODE_HEADER.ClientContext at start; ReservedFlags of the log file header).
inline constexpr std::uint32_t RELOGIO_QPC = 1;
inline constexpr std::uint32_t RELOGIO_HORA_DO_SISTEMA = 2;
inline constexpr std::uint32_t RELOGIO_CICLO_DA_CPU = 3;

// EnableFlags of a system (kernel) session.
inline constexpr std::uint32_t RASTREAR_CARGA_DE_IMAGEM = 0x4;  // EVENT_TRACE_FLAG_IMAGE_LOAD
inline constexpr std::uint32_t RASTREAR_DPC = 0x20;             // EVENT_TRACE_FLAG_DPC
inline constexpr std::uint32_t RASTREAR_INTERRUPCAO = 0x40;     // EVENT_TRACE_FLAG_INTERRUPT

inline constexpr CodigoDoSo ERRO_INSTANCIA_WMI_NAO_ENCONTRADA = 4201;  // ERROR_WMI_INSTANCE_NOT_FOUND

using RetornoDeEvento = void (*)(const RegistroDeEvento&);

// EVENT_TRACE_LOGFILEW as a real-time consumer fills it.
struct PedidoDeConsumo {
  std::string sessao;                                              // LoggerName
  std::uint32_t modo = MODO_TEMPO_REAL | MODO_REGISTRO_DE_EVENTO;  // ProcessTraceMode
  RetornoDeEvento retorno = nullptr;                               // EventRecordCallback
  void* contexto = nullptr;                                        // Context
};

// TRACE_LOGFILE_HEADER, the fields consumers read.
struct CabecalhoDoRastreamento {
  std::int64_t frequencia = 0;            // PerfFreq
  std::uint32_t relogio = 0;              // ReservedFlags
  std::uint32_t tamanho_do_ponteiro = 8;  // PointerSize
};

// OpenTraceW's handle; CloseTrace when it goes.
class TraceAberto {
 public:
  virtual ~TraceAberto() = default;
  virtual CabecalhoDoRastreamento cabecalho() const = 0;
  // ProcessTrace: calls the callback on this thread for every record until the session stops.
  virtual ResultadoDoSo<void> processar() = 0;
};

// EVENT_TRACE_PROPERTIES, the parts the features set.
struct PropriedadesDaSessao {
  std::uint32_t relogio = RELOGIO_QPC;
  std::uint32_t flags_do_sistema = 0;  // EnableFlags (a system session)
  bool sessao_do_sistema = false;      // EVENT_TRACE_SYSTEM_LOGGER_MODE
  // Wnode.Guid; none leaves it zero. The kernel logger takes SystemTraceControlGuid.
  std::optional<Guid> guid;
  std::uint32_t tamanho_do_buffer_kb = 0;  // BufferSize; 0: Windows' default
  std::uint32_t buffers_minimos = 0;       // MinimumBuffers
  std::uint32_t buffers_maximos = 0;       // MaximumBuffers
  std::uint32_t descarga_s = 0;            // FlushTimer
};

inline constexpr std::string_view LOGGER_DO_KERNEL = "NT Kernel Logger";  // KERNEL_LOGGER_NAMEW
inline constexpr Guid GUID_DO_LOGGER_DO_KERNEL = *guid_de("9e814aad-3204-11d2-9a82-006008a86939");

// What the properties block says after EVENT_TRACE_CONTROL_STOP.
struct PerdasDaSessao {
  std::uint32_t eventos_perdidos = 0;       // EventsLost
  std::uint32_t buffers_perdidos = 0;       // RealTimeBuffersLost
  bool operator==(const PerdasDaSessao&) const = default;
};

class Rastreamento {
 public:
  virtual ~Rastreamento() = default;
  // StartTraceW in real-time mode; ERRO_JA_EXISTE when a session of that name runs.
  virtual ResultadoDoSo<void> iniciar_sessao(std::string_view nome, const PropriedadesDaSessao& propriedades) = 0;
  // EnableTraceEx2 with EVENT_CONTROL_CODE_ENABLE_PROVIDER.
  virtual ResultadoDoSo<void> habilitar_provedor(std::string_view sessao, const Guid& provedor, std::uint8_t nivel,
                                                 std::uint64_t palavras_chave) = 0;
  // ControlTraceW with EVENT_TRACE_CONTROL_STOP; ERRO_INSTANCIA_WMI_NAO_ENCONTRADA when none runs.
  // Consumers get what was buffered, then their ProcessTrace returns.
  virtual ResultadoDoSo<void> parar_sessao(std::string_view nome) = 0;
  // The same stop, with the losses the session reports (none where the back end keeps no count).
  virtual ResultadoDoSo<PerdasDaSessao> parar_sessao_com_perdas(std::string_view nome) {
    auto r = parar_sessao(nome);
    if (!r) return std::unexpected(r.error());
    return PerdasDaSessao{};
  }
  // OpenTraceW (ERRO_INSTANCIA_WMI_NAO_ENCONTRADA for a session that does not run).
  virtual ResultadoDoSo<std::unique_ptr<TraceAberto>> abrir(const PedidoDeConsumo& pedido) = 0;
};

}  // namespace quelmo::so
