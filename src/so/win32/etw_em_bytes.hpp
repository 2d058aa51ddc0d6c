#pragma once
// The records event tracing trades in, read and written as bytes in their x64 layout, so the same
// code runs on what Windows hands over and on recorded buffers: EVENT_TRACE_PROPERTIES with the
// session's name after it, and EVENT_RECORD (its EVENT_HEADER and the payload it points at).
// No Windows header here; rastreamento_win32.cpp checks every offset against evntrace.h.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "so/rastreamento.hpp"

namespace quelmo::so::win32::etw {

// EVENT_TRACE_PROPERTIES and, after it, room for a name of up to 1023 UTF-16 units and its NUL.
inline constexpr std::size_t TAMANHO_DAS_PROPRIEDADES = 120;
inline constexpr std::size_t ESPACO_DO_NOME = 2048;
inline constexpr std::size_t TAMANHO_DO_BLOCO = TAMANHO_DAS_PROPRIEDADES + ESPACO_DO_NOME;
inline constexpr std::size_t MAIOR_NOME = ESPACO_DO_NOME / 2 - 1;

namespace propriedades {
inline constexpr std::size_t BUFFER_SIZE_DO_WNODE = 0;
inline constexpr std::size_t CONTEXTO_HISTORICO = 8;  // Wnode.HistoricalContext: the session's handle after a query
inline constexpr std::size_t GUID = 24;
inline constexpr std::size_t CLIENT_CONTEXT = 40;
inline constexpr std::size_t FLAGS_DO_WNODE = 44;
inline constexpr std::size_t BUFFER_SIZE = 48;
inline constexpr std::size_t MINIMUM_BUFFERS = 52;
inline constexpr std::size_t MAXIMUM_BUFFERS = 56;
inline constexpr std::size_t LOG_FILE_MODE = 64;
inline constexpr std::size_t FLUSH_TIMER = 68;
inline constexpr std::size_t ENABLE_FLAGS = 72;
inline constexpr std::size_t EVENTS_LOST = 88;
inline constexpr std::size_t REAL_TIME_BUFFERS_LOST = 100;
inline constexpr std::size_t LOGGER_NAME_OFFSET = 116;
}  // namespace propriedades

inline constexpr std::uint32_t FLAG_DO_GUID_RASTREADO = 0x20000;  // WNODE_FLAG_TRACED_GUID, a macro of evntrace.h
inline constexpr std::uint32_t MODO_TEMPO_REAL_DA_SESSAO = 0x100;  // EVENT_TRACE_REAL_TIME_MODE
inline constexpr std::uint32_t MODO_LOGGER_DO_SISTEMA = 0x2000000;  // EVENT_TRACE_SYSTEM_LOGGER_MODE

// The block for StartTraceW and ControlTraceW, zero-filled but for what `p` sets; the name is copied
// after the record unless it is the kernel logger's, which Windows names itself.
std::vector<std::uint8_t> bloco_de_propriedades(const PropriedadesDaSessao& p, std::u16string_view nome);
PerdasDaSessao perdas_do_bloco(std::span<const std::uint8_t> bloco);
std::uint64_t sessao_do_bloco(std::span<const std::uint8_t> bloco);

// EVENT_RECORD: its EVENT_HEADER (80 bytes), ETW_BUFFER_CONTEXT, then the payload's length and
// pointers.
inline constexpr std::size_t TAMANHO_DO_REGISTRO = 112;
namespace registro {
inline constexpr std::size_t FLAGS = 4;
inline constexpr std::size_t THREAD_ID = 8;
inline constexpr std::size_t PROCESS_ID = 12;
inline constexpr std::size_t TIME_STAMP = 16;
inline constexpr std::size_t PROVIDER_ID = 24;
inline constexpr std::size_t ID = 40;
inline constexpr std::size_t VERSION = 42;
inline constexpr std::size_t OPCODE = 45;
inline constexpr std::size_t USER_DATA_LENGTH = 86;
inline constexpr std::size_t USER_DATA = 96;
}  // namespace registro

// The record as the seam gives it, its payload at `dados` (the record's UserData); nothing for fewer
// than TAMANHO_DO_REGISTRO bytes. A payload of length 0 is no payload.
std::optional<RegistroDeEvento> ler_registro_de_evento(std::span<const std::uint8_t> bytes, const std::uint8_t* dados);

Guid ler_guid(std::span<const std::uint8_t> bytes, std::size_t de);

}  // namespace quelmo::so::win32::etw
