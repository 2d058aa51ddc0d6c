#include "so/win32/etw_em_bytes.hpp"

#include <algorithm>

namespace quelmo::so::win32::etw {
namespace {

void por(std::vector<std::uint8_t>& b, std::size_t em, std::uint64_t v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) b[em + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t ler(std::span<const std::uint8_t> b, std::size_t de, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{b[de + i]} << (8 * i);
  return v;
}

bool e_o_logger_do_kernel(std::u16string_view nome) {
  if (nome.size() != LOGGER_DO_KERNEL.size()) return false;
  for (std::size_t i = 0; i < nome.size(); ++i) {
    const char16_t a = nome[i];
    const char b = LOGGER_DO_KERNEL[i];
    const auto baixa = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (baixa(a) != baixa(static_cast<char16_t>(b))) return false;
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> bloco_de_propriedades(const PropriedadesDaSessao& p, std::u16string_view nome) {
  namespace c = propriedades;
  std::vector<std::uint8_t> b(TAMANHO_DO_BLOCO, 0);
  por(b, c::BUFFER_SIZE_DO_WNODE, TAMANHO_DO_BLOCO, 4);
  if (p.guid) {
    por(b, c::GUID, p.guid->d1, 4);
    por(b, c::GUID + 4, p.guid->d2, 2);
    por(b, c::GUID + 6, p.guid->d3, 2);
    std::copy(p.guid->d4.begin(), p.guid->d4.end(), b.begin() + c::GUID + 8);
  }
  por(b, c::CLIENT_CONTEXT, p.relogio, 4);
  por(b, c::FLAGS_DO_WNODE, FLAG_DO_GUID_RASTREADO, 4);
  por(b, c::BUFFER_SIZE, p.tamanho_do_buffer_kb, 4);
  por(b, c::MINIMUM_BUFFERS, p.buffers_minimos, 4);
  por(b, c::MAXIMUM_BUFFERS, p.buffers_maximos, 4);
  por(b, c::LOG_FILE_MODE, MODO_TEMPO_REAL_DA_SESSAO | (p.sessao_do_sistema ? MODO_LOGGER_DO_SISTEMA : 0), 4);
  por(b, c::FLUSH_TIMER, p.descarga_s, 4);
  por(b, c::ENABLE_FLAGS, p.flags_do_sistema, 4);
  por(b, c::LOGGER_NAME_OFFSET, TAMANHO_DAS_PROPRIEDADES, 4);
  if (!e_o_logger_do_kernel(nome))
    for (std::size_t i = 0; i < std::min(nome.size(), MAIOR_NOME); ++i)
      por(b, TAMANHO_DAS_PROPRIEDADES + 2 * i, nome[i], 2);
  return b;
}

PerdasDaSessao perdas_do_bloco(std::span<const std::uint8_t> b) {
  if (b.size() < TAMANHO_DAS_PROPRIEDADES) return {};
  return {static_cast<std::uint32_t>(ler(b, propriedades::EVENTS_LOST, 4)),
          static_cast<std::uint32_t>(ler(b, propriedades::REAL_TIME_BUFFERS_LOST, 4))};
}

std::uint64_t sessao_do_bloco(std::span<const std::uint8_t> b) {
  return b.size() < TAMANHO_DAS_PROPRIEDADES ? 0 : ler(b, propriedades::CONTEXTO_HISTORICO, 8);
}

Guid ler_guid(std::span<const std::uint8_t> b, std::size_t de) {
  Guid g;
  g.d1 = static_cast<std::uint32_t>(ler(b, de, 4));
  g.d2 = static_cast<std::uint16_t>(ler(b, de + 4, 2));
  g.d3 = static_cast<std::uint16_t>(ler(b, de + 6, 2));
  std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(de + 8), 8, g.d4.begin());
  return g;
}

std::optional<RegistroDeEvento> ler_registro_de_evento(std::span<const std::uint8_t> b, const std::uint8_t* dados) {
  namespace c = registro;
  if (b.size() < TAMANHO_DO_REGISTRO) return std::nullopt;
  RegistroDeEvento r;
  r.provedor = ler_guid(b, c::PROVIDER_ID);
  r.id = static_cast<std::uint16_t>(ler(b, c::ID, 2));
  r.versao = b[c::VERSION];
  r.opcode = b[c::OPCODE];
  r.flags = static_cast<std::uint16_t>(ler(b, c::FLAGS, 2));
  r.pid = static_cast<std::uint32_t>(ler(b, c::PROCESS_ID, 4));
  r.tid = static_cast<std::uint32_t>(ler(b, c::THREAD_ID, 4));
  r.carimbo = static_cast<std::int64_t>(ler(b, c::TIME_STAMP, 8));
  r.tamanho = static_cast<std::uint16_t>(ler(b, c::USER_DATA_LENGTH, 2));
  r.dados = r.tamanho ? dados : nullptr;
  if (!r.dados) r.tamanho = 0;
  return r;
}

}  // namespace quelmo::so::win32::etw
