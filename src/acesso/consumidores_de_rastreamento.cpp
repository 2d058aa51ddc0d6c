/*
 * Turns trace events into bytes sent and received per process, and into durations of DPC and
 * interrupt calls per routine. Each session consumer opens its trace with a handler as callback,
 * then `processar()` feeds events to it. The network handler adds to a table shared through the
 * platform, which exists only between arming and taking and is guarded by a mutex. The DPC handler
 * fills a collection local to its consumer, reached through the event's context pointer; its clock
 * and frequency must be set before processing starts, because durations are worked out as events
 * arrive.
 */
#include "acesso/consumidores_de_rastreamento.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "base/numeros.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::acesso {
namespace {

constexpr so::Guid PROVEDOR_CARGA_DE_IMAGEM = *so::guid_de("2cb15d1d-5fc1-11d2-abe1-00a0c911f518");
constexpr so::Guid PROVEDOR_PERFINFO = *so::guid_de("ce1dbfb4-137e-4da6-87b0-3f59aa102cbc");

// Start of the upper half of the x64 address space; `anotar_modulo` drops modules based below it.
constexpr std::uint64_t INICIO_DO_KERNEL = 0xFFFF800000000000ull;
constexpr std::uint64_t NS_POR_S = 1'000'000'000ull;

// ---- Network table ----

// The run's table of bytes per process while a network measurement is armed.
struct BytesDaRede {
  std::mutex trava;
  // Empty means disarmed, and events are then dropped.
  std::optional<BytesPorProcesso> tabela;
};

BytesDaRede& bytes_da_rede() {
  return so::plataforma().pertences.obter<BytesDaRede>([] { return std::make_shared<BytesDaRede>(); });
}

// Each receive id is a send id plus one; events with other ids are ignored.
bool e_envio(std::uint16_t id) { return id == 10 || id == 26 || id == 42 || id == 58; }
bool e_recebimento(std::uint16_t id) { return id == 11 || id == 27 || id == 43 || id == 59; }

// Reads `n` little-endian bytes: 78 05 00 00 gives 0x578, or 1400. Nothing is checked here, so
// callers must ensure that `de + n` fits in the span and that `n` is at most 8.
std::uint64_t ler_le(std::span<const std::uint8_t> d, std::size_t de, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{d[de + i]} << (8 * i);
  return v;
}

// ---- Text ----

bool e_branco(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Joins surrogate pairs into one code point: D83D DE00 becomes 0x1F600. An unpaired half passes
// through unchanged.
std::u32string para_u32(std::u16string_view u) {
  std::u32string r;
  for (std::size_t i = 0; i < u.size(); ++i) {
    const char16_t a = u[i];
    if (a >= 0xD800 && a < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
      r.push_back(0x10000 + ((static_cast<char32_t>(a) - 0xD800) << 10) + (u[i + 1] - 0xDC00));
      ++i;
    } else {
      r.push_back(a);
    }
  }
  return r;
}

bool utf16_valido(std::u16string_view u) {
  for (std::size_t i = 0; i < u.size(); ++i) {
    const char16_t a = u[i];
    if (a >= 0xD800 && a < 0xDC00) {
      if (i + 1 >= u.size() || u[i + 1] < 0xDC00 || u[i + 1] >= 0xE000) return false;
      ++i;
    } else if (a >= 0xDC00 && a < 0xE000) {
      return false;
    }
  }
  return true;
}

// The module's name: the last path component without NULs, then blanks, at its ends.
std::string nome_do_modulo(std::string_view caminho) {
  // Either slash ends a directory, so `C:\Drivers\Ndis.sys` gives `ndis.sys`. A path that ends in
  // a slash gives an empty name, which `anotar_modulo` refuses.
  const auto barra = caminho.find_last_of("\\/");
  const std::string_view ultimo = barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
  std::u32string u = para_u32(base::para_utf16(ultimo));
  auto aparar = [&u](auto tirar) {
    std::size_t a = 0, b = u.size();
    while (a < b && tirar(u[a])) ++a;
    while (b > a && tirar(u[b - 1])) --b;
    u = u.substr(a, b - a);
  };
  // NULs go first: in a name that ends with a space and then a NUL, the space is at the end only
  // once the NUL is gone.
  aparar([](char32_t c) { return c == 0; });
  aparar(e_branco);
  std::u16string v;
  for (char32_t c : u) {
    if (c >= 0x10000) {
      v.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      v.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      v.push_back(static_cast<char16_t>(c));
    }
  }
  return base::minusculas(base::de_utf16(v));
}

// Lower bounds of buckets 1 to 160: the smallest whole number of ns at 1000 × 2^((k − 1) / 8).
const std::array<std::uint64_t, 160>& limites_dos_baldes() {
  static const std::array<std::uint64_t, 160> limites = [] {
    std::array<std::uint64_t, 160> l{};
    for (std::size_t k = 0; k < l.size(); ++k) {
      // Exact at whole doublings; between them the value is irrational, so rounding up is safe.
      const long double v = 1000.0L * std::pow(2.0L, static_cast<long double>(k) / 8.0L);
      // Index `k` holds the bound of bucket `k + 1`: 1000 at 0, 1091 at 1 (from 1090.5) and 2000
      // at 8.
      l[k] = k % 8 == 0 ? 1000ull << (k / 8) : static_cast<std::uint64_t>(std::ceil(v));
    }
    return l;
  }();
  return limites;
}

}  // namespace

// The three thresholds overlap and are strict: a 1.5 ms call adds to both `acima_500us` and
// `acima_1ms`, while one of exactly 500,000 ns adds to neither.
void DuracoesDasChamadas::contar(std::uint64_t ns) {
  ++contagem;
  total_ns = base::somar_no_teto(total_ns, ns);
  maximo_ns = std::max(maximo_ns, ns);
  if (ns > 500'000) ++acima_500us;
  if (ns > 1'000'000) ++acima_1ms;
  if (ns > 2'000'000) ++acima_2ms;
}

void DuracoesDasChamadas::somar(const DuracoesDasChamadas& outras) {
  contagem += outras.contagem;
  total_ns = base::somar_no_teto(total_ns, outras.total_ns);
  maximo_ns = std::max(maximo_ns, outras.maximo_ns);
  acima_500us += outras.acima_500us;
  acima_1ms += outras.acima_1ms;
  acima_2ms += outras.acima_2ms;
}

// ---- Network ----

void armar_bytes_por_processo() {
  auto& b = bytes_da_rede();
  std::lock_guard g(b.trava);
  // Replaces a table left by an earlier measurement, so counting starts from zero.
  b.tabela.emplace();
  b.tabela->reserve(512);
}

std::optional<BytesPorProcesso> tirar_bytes_por_processo() {
  auto& b = bytes_da_rede();
  std::lock_guard g(b.trava);
  std::optional<BytesPorProcesso> r = std::move(b.tabela);
  // Moving out of an optional leaves it engaged; this reset is what disarms the counting.
  b.tabela.reset();
  return r;
}

void contar_bytes_de_rede(const so::RegistroDeEvento& r) {
  const bool envio = e_envio(r.id);
  if (!envio && !e_recebimento(r.id)) return;
  // The payload starts with the pid and the byte count, 4 bytes each.
  if (!r.dados || r.tamanho < 8) return;
  const std::span<const std::uint8_t> d(r.dados, r.tamanho);
  const auto pid = static_cast<std::uint32_t>(ler_le(d, 0, 4));
  const auto tamanho = ler_le(d, 4, 4);
  // The owner may be reading the table: losing an event beats holding up the trace.
  auto& b = bytes_da_rede();
  std::unique_lock trava(b.trava, std::try_to_lock);
  if (!trava.owns_lock() || !b.tabela) return;
  auto& entrada = (*b.tabela)[pid];
  (envio ? entrada.enviados : entrada.recebidos) += tamanho;
}

// An error comes back only when the trace fails to open; the outcome of the processing is
// discarded.
so::ResultadoDoSo<void> consumir_sessao_de_rede() {
  so::PedidoDeConsumo pedido;
  pedido.sessao = std::string(SESSAO_DE_REDE);
  pedido.modo = so::MODO_TEMPO_REAL | so::MODO_REGISTRO_DE_EVENTO;
  pedido.retorno = &contar_bytes_de_rede;
  auto trace = so::rastreamento().abrir(pedido);
  if (!trace) return std::unexpected(trace.error());
  (void)(*trace)->processar();
  return {};
}

// ---- DPC and ISR ----

Relogio relogio_do_cabecalho(std::uint32_t reservado) {
  switch (reservado) {
    case so::RELOGIO_QPC:
      return Relogio::Qpc;
    case so::RELOGIO_HORA_DO_SISTEMA:
      return Relogio::HoraDoSistema;
    case so::RELOGIO_CICLO_DA_CPU:
      return Relogio::CicloDaCpu;
    // With an unknown clock, `registrar_dpc_isr` counts events as untimed.
    default:
      return Relogio::Desconhecido;
  }
}

std::size_t balde_do_histograma(std::uint64_t duracao_ns) {
  const auto& l = limites_dos_baldes();
  // The count of bounds not above the duration is the bucket: 999 ns gives 0, 1000 gives 1, and
  // anything past the last bound gives 160. The histogram therefore needs 161 places.
  return static_cast<std::size_t>(std::upper_bound(l.begin(), l.end(), duracao_ns) - l.begin());
}

// `aberta` is fulfilled exactly once on either path, with the opening time or the error, so
// whoever waits on it learns the outcome.
std::optional<ResultadoDaColetaDeDpc> consumir_sessao_de_dpc(std::string_view sessao,
                                                             std::promise<so::ResultadoDoSo<so::Duracao>> aberta) {
  ColetaDeDpc coleta;
  coleta.por_rotina.reserve(MAXIMO_DE_ROTINAS);  // the table never rehashes while events arrive
  so::PedidoDeConsumo pedido;
  pedido.sessao = std::string(sessao);
  // Raw stamps stay in the session clock's ticks, the unit of the start time in the payload;
  // converted ones could not be subtracted from it.
  pedido.modo = so::MODO_TEMPO_REAL | so::MODO_REGISTRO_DE_EVENTO | so::MODO_CARIMBO_CRU;
  pedido.retorno = &tratar_evento_de_dpc;
  pedido.contexto = &coleta;
  auto trace = so::rastreamento().abrir(pedido);
  if (!trace) {
    aberta.set_value(std::unexpected(trace.error()));
    return std::nullopt;
  }
  const so::CabecalhoDoRastreamento cabecalho = (*trace)->cabecalho();
  if (cabecalho.frequencia > 0) {
    coleta.frequencia = cabecalho.frequencia;
  } else {
    const std::int64_t f = so::relogio().qpc_frequencia();
    // A frequency of 0 makes every event count as untimed instead of dividing by zero.
    coleta.frequencia = f > 0 ? f : 0;
  }
  const Relogio relogio = relogio_do_cabecalho(cabecalho.relogio);
  coleta.relogio = relogio;
  // Set before `processar()`, so the waiting side does not have to wait for the session to end.
  aberta.set_value(so::relogio().monotonico());
  (void)(*trace)->processar();
  // The trace is released before the collection is moved away, since its context points at that
  // collection.
  trace->reset();
  return ResultadoDaColetaDeDpc{std::move(coleta), relogio};
}

void tratar_evento_de_dpc(const so::RegistroDeEvento& r) {
  auto* coleta = static_cast<ColetaDeDpc*>(r.contexto);
  if (!coleta || !r.dados || r.tamanho == 0) return;
  const std::span<const std::uint8_t> d(r.dados, r.tamanho);
  // The event's own header decides the pointer width, which shifts the offsets in both payload
  // kinds.
  const std::size_t ponteiro = (r.flags & so::EVENTO_CABECALHO_32_BITS) ? 4 : 8;
  if (r.provedor == PROVEDOR_CARGA_DE_IMAGEM) {
    if (r.opcode != 10 && r.opcode != 3) return;
    if (auto carga = ler_carga_de_imagem(d, ponteiro, r.versao))
      anotar_modulo(*coleta, carga->base, carga->tamanho, carga->caminho);
    return;
  }
  if (r.provedor == PROVEDOR_PERFINFO) {
    const std::uint8_t op = r.opcode;
    if (op != 50 && op != 66 && op != 67 && op != 68 && op != 69) return;
    if (d.size() < 8 + ponteiro) return;
    const auto inicio = static_cast<std::int64_t>(ler_le(d, 0, 8));
    const std::uint64_t rotina = ler_le(d, 8, ponteiro);
    // Opcodes 50 and 67 count as interrupts, the other three as DPCs. The payload holds the call's
    // start; the event's stamp is its end.
    registrar_dpc_isr(*coleta, op == 50 || op == 67, rotina, inicio, r.carimbo);
  }
}

std::optional<CargaDeImagem> ler_carga_de_imagem(std::span<const std::uint8_t> dados, std::size_t ponteiro,
                                                 std::uint8_t versao) {
  if (versao < 2 || dados.size() < 2 * ponteiro) return std::nullopt;
  CargaDeImagem c;
  c.base = ler_le(dados, 0, ponteiro);
  c.tamanho = ler_le(dados, ponteiro, ponteiro);
  // Offset of the name after the fixed fields, which are shorter with 4-byte pointers.
  const std::size_t nome = ponteiro == 8 ? 56 : 44;
  if (dados.size() < nome) return std::nullopt;
  std::u16string u;
  // Stops at a NUL or at the end of the data, so an unterminated name is still read and an odd
  // last byte is ignored.
  for (std::size_t i = nome; i + 1 < dados.size(); i += 2) {
    const auto unidade = static_cast<char16_t>(dados[i] | (dados[i + 1] << 8));
    if (unidade == 0) break;
    u.push_back(unidade);
  }
  if (u.empty() || !utf16_valido(u)) return std::nullopt;
  c.caminho = base::de_utf16(u);
  return c;
}

void anotar_modulo(ColetaDeDpc& coleta, std::uint64_t base, std::uint64_t tamanho, std::string_view caminho) {
  if (base < INICIO_DO_KERNEL || tamanho == 0 || coleta.modulos.size() >= MAXIMO_DE_MODULOS) return;
  std::string nome = nome_do_modulo(caminho);
  if (nome.empty()) return;
  // The first module noted at a base wins; later loads at the same base are ignored.
  for (const auto& m : coleta.modulos)
    if (m.base == base) return;
  coleta.modulos.push_back(Modulo{std::move(nome), base, tamanho});
}

void registrar_dpc_isr(ColetaDeDpc& coleta, bool e_isr, std::uint64_t rotina, std::int64_t inicio, std::int64_t fim) {
  // Counted before any check, so `eventos` includes the events that end up in `sem_tempo`.
  ++coleta.eventos;
  if (coleta.relogio != Relogio::Qpc || coleta.frequencia <= 0 || fim < inicio) {
    ++coleta.sem_tempo;
    return;
  }
  const auto ticks =
      static_cast<unsigned __int128>(static_cast<std::uint64_t>(fim) - static_cast<std::uint64_t>(inicio));
  // 50 ticks at 10 MHz give 5,000 ns. The product needs 128 bits, as it passes 64 bits from about
  // 18.4 billion ticks.
  const unsigned __int128 q = ticks * NS_POR_S / static_cast<unsigned __int128>(coleta.frequencia);
  const std::uint64_t ns = q > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                                         : static_cast<std::uint64_t>(q);
  // Over one second is treated as untimed and stays out of the statistics; exactly one second is
  // kept.
  if (ns > NS_POR_S) {
    ++coleta.sem_tempo;
    return;
  }

  EstatisticaDeRotina* e = nullptr;
  const auto chave = std::make_pair(rotina, e_isr);
  if (auto it = coleta.por_rotina.find(chave); it != coleta.por_rotina.end()) {
    e = &it->second;
  } else if (coleta.por_rotina.size() >= MAXIMO_DE_ROTINAS) {
    // With the table full, a new routine's calls are pooled by type, while routines already in the
    // table keep their own entries.
    auto [jt, novo] = coleta.por_tipo.try_emplace(e_isr);
    if (novo) jt->second.e_isr = e_isr;
    e = &jt->second;
  } else {
    auto& nova = coleta.por_rotina[chave];
    nova.rotina = rotina;
    nova.e_isr = e_isr;
    e = &nova;
  }

  e->contar(ns);
  if (inicio == fim) ++e->duracao_zero;
  auto& balde = e->histograma[balde_do_histograma(ns)];
  // Holds at the maximum instead of wrapping to zero.
  if (balde < std::numeric_limits<std::uint32_t>::max()) ++balde;

  // Same threshold as `acima_500us`. Once the list is full, further long calls are only counted.
  if (ns > 500'000) {
    if (coleta.picos.size() < MAXIMO_DE_PICOS)
      coleta.picos.push_back(ChamadaLonga{inicio, fim, rotina, ns, e_isr});
    else
      ++coleta.picos_sem_carimbo;
  }
}

}  // namespace quelmo::acesso
