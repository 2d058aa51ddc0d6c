/*
 * Checks how trace records turn into durations per DPC or ISR routine, a list of kernel modules
 * and byte counts per process. The first tests hand built payloads directly to the functions that
 * parse and count them; the later ones run the blocking consumers, usually on a thread of their
 * own, over a simulated PC. There the session must start before the consumer opens it, and
 * stopping it is what lets the consumer return. The byte table is shared state: it has to be armed
 * before records count and can be taken once. The DPC consumer keeps its own collection and
 * reports the opening through a promise.
 */
#include "acesso/consumidores_de_rastreamento.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <thread>

#include "base/textos.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/rastreamento/rastreamento_simulado.hpp"

namespace quelmo::acesso {
namespace {

using namespace std::chrono_literals;
using so::simulado::EventoInjetado;
using so::simulado::MaquinaDeTeste;

constexpr so::Guid IMAGEM = so::simulado::PROVEDOR_CARGA_DE_IMAGEM;
constexpr so::Guid PERFINFO = so::simulado::PROVEDOR_PERFINFO;
constexpr so::Guid REDE = so::simulado::PROVEDOR_KERNEL_NETWORK;

// Appends v as n bytes, lowest first, the order in which the payloads hold their numbers: por(b,
// 1500, 4) adds DC 05 00 00.
void por(std::vector<std::uint8_t>& b, std::uint64_t v, std::size_t n) {
  // Bytes past the eighth are zero: shifting a 64-bit value by 64 or more is undefined.
  for (std::size_t i = 0; i < n; ++i) b.push_back(i < 8 ? static_cast<std::uint8_t>(v >> (8 * i)) : 0);
}

// Process id at offset 0 and byte count at offset 4, the two fields the counter needs; the padding
// brings the payload to 28 bytes.
std::vector<std::uint8_t> rede(std::uint32_t pid, std::uint32_t tamanho) {
  std::vector<std::uint8_t> b;
  por(b, pid, 4);
  por(b, tamanho, 4);
  por(b, 0, 20);  // addresses and ports, as the real events carry them
  return b;
}

// An image-load payload (version 2+): base, size, then the fixed fields up to the file name.
std::vector<std::uint8_t> imagem(std::uint64_t base, std::uint64_t tamanho, std::u16string nome,
                                 std::size_t ponteiro = 8, bool com_nul = true) {
  std::vector<std::uint8_t> b;
  por(b, base, ponteiro);
  por(b, tamanho, ponteiro);
  // The name starts at a fixed offset that depends on the pointer size: 56 for 8-byte pointers, of
  // which base and size fill 16, and 44 for 4-byte ones, of which they fill 8.
  b.resize(ponteiro == 8 ? 56 : 44, 0);
  for (char16_t c : nome) por(b, c, 2);
  // Without the terminator the name runs to the very end of the payload, which the reader must
  // accept too.
  if (com_nul) por(b, 0, 2);
  return b;
}

// Start time, always 8 bytes, then the routine's address in the pointer size: 16 bytes in all, or
// 12 with a 4-byte pointer. The end of the call is not in the payload; it is the record's own time
// stamp.
std::vector<std::uint8_t> chamada(std::uint64_t inicio, std::uint64_t rotina, std::size_t ponteiro = 8) {
  std::vector<std::uint8_t> b;
  por(b, inicio, 8);
  por(b, rotina, ponteiro);
  return b;
}

// A collection whose ticks are nanoseconds.
ColetaDeDpc coleta_em_ns() {
  ColetaDeDpc c;
  // At this frequency one tick is one nanosecond, so the tests can write durations directly. The
  // clock type keeps its default, which must be the one that allows timing.
  c.frequencia = 1'000'000'000;
  return c;
}

so::RegistroDeEvento registro(const so::Guid& provedor, std::uint8_t opcode, const std::vector<std::uint8_t>& dados,
                              void* contexto, std::int64_t carimbo = 0, std::uint16_t flags = 0) {
  so::RegistroDeEvento r;
  r.provedor = provedor;
  r.opcode = opcode;
  r.versao = 3;
  r.flags = flags;
  r.carimbo = carimbo;
  // The record only borrows the bytes, so the vector must outlive the callback. A temporary passed
  // in the same statement as the callback does, because it lives until that statement ends.
  r.dados = dados.data();
  r.tamanho = static_cast<std::uint16_t>(dados.size());
  r.contexto = contexto;
  return r;
}

// ---- Histogram and durations ----

TEST(HistogramaDeDpc, BaldesPorDuracao) {
  // Bucket 0 holds what is under 1 µs; from there each doubling takes eight buckets, so the index
  // is 1 + floor(8 × log2(ns / 1000)). For 4000 ns that is 1 + 8 × 2 = 17, and for 500,000 it is 1
  // + floor(71.7) = 72. Bucket 160 is the last and takes whatever is longer.
  const struct {
    std::uint64_t ns;
    std::size_t balde;
  } casos[] = {
      {0, 0},
      {999, 0},
      {1000, 1},
      {1090, 1},
      {1091, 2},  // 1000 × 2^(1/8) ≈ 1090.5
      {1999, 8},
      {2000, 9},
      {4000, 17},
      {500'000, 72},
      {1'000'000, 80},
      {1'000'000'000, 160},
      {std::numeric_limits<std::uint64_t>::max(), 160},
  };
  for (const auto& c : casos) EXPECT_EQ(balde_do_histograma(c.ns), c.balde) << c.ns << " ns";
}

TEST(RegistrarDpcIsr, LimitesDasChamadasLongas) {
  // The thresholds are strict: exactly 500,000 ns counts as short and 500,001 as long. The first
  // of them also decides whether the call is listed, and a call above 2 ms counts in all three
  // columns. One second exactly is still a usable duration.
  const struct {
    std::uint64_t ns;
    std::uint64_t acima_500us, acima_1ms, acima_2ms;
    bool listada;
  } casos[] = {
      {500'000, 0, 0, 0, false},  {500'001, 1, 0, 0, true},   {1'000'000, 1, 0, 0, true},
      {1'000'001, 1, 1, 0, true}, {2'000'001, 1, 1, 1, true},   {1'000'000'000, 1, 1, 1, true},
  };
  for (const auto& c : casos) {
    ColetaDeDpc coleta = coleta_em_ns();
    // The call starts at 100 rather than zero, so a mistake that took the end stamp for the
    // duration would show.
    registrar_dpc_isr(coleta, false, 0xFFFFF80000001000, 100, 100 + static_cast<std::int64_t>(c.ns));
    ASSERT_EQ(coleta.por_rotina.size(), 1u);
    const auto& e = coleta.por_rotina.begin()->second;
    EXPECT_EQ(e.contagem, 1u);
    EXPECT_EQ(e.maximo_ns, c.ns);
    EXPECT_EQ(e.acima_500us, c.acima_500us) << c.ns;
    EXPECT_EQ(e.acima_1ms, c.acima_1ms) << c.ns;
    EXPECT_EQ(e.acima_2ms, c.acima_2ms) << c.ns;
    EXPECT_EQ(coleta.picos.size(), c.listada ? 1u : 0u) << c.ns;
    if (c.listada) {
      EXPECT_EQ(coleta.picos[0],
                (ChamadaLonga{100, 100 + static_cast<std::int64_t>(c.ns), 0xFFFFF80000001000, c.ns, false}));
    }
  }
}

TEST(RegistrarDpcIsr, ChamadasSemTempoUtil) {
  // Each of these is still counted as an event, so the losses stay visible, but adds nothing to
  // any routine. The case over 1 s exceeds the limit by a single tick; the last three have a sound
  // frequency and order and are turned down for the clock alone.
  const struct {
    const char* caso;
    std::int64_t frequencia;
    Relogio relogio;
    std::int64_t inicio, fim;
  } casos[] = {
      {"sem frequência", 0, Relogio::Qpc, 10, 20},
      {"fim antes do início", 1'000'000'000, Relogio::Qpc, 20, 10},
      {"mais de 1 s", 1'000'000'000, Relogio::Qpc, 0, 1'000'000'001},
      {"hora do sistema", 10'000'000, Relogio::HoraDoSistema, 10, 20},
      {"ciclos da CPU", 10'000'000, Relogio::CicloDaCpu, 10, 20},
      {"relógio desconhecido", 10'000'000, Relogio::Desconhecido, 10, 20},
  };
  for (const auto& c : casos) {
    ColetaDeDpc coleta;
    coleta.frequencia = c.frequencia;
    coleta.relogio = c.relogio;
    registrar_dpc_isr(coleta, true, 1, c.inicio, c.fim);
    EXPECT_EQ(coleta.eventos, 1u) << c.caso;
    EXPECT_EQ(coleta.sem_tempo, 1u) << c.caso;
    EXPECT_TRUE(coleta.por_rotina.empty()) << c.caso;
  }
}

TEST(RegistrarDpcIsr, DuracaoEmTicksDoContador) {
  ColetaDeDpc coleta;
  coleta.frequencia = 10'000'000;
  // 10 ticks × 1,000,000,000 / 10,000,000 = 1000 ns, which is bucket 1. The second call lasts
  // zero: it is valid, goes to bucket 0 and raises duracao_zero, so the total stays at 1000 with
  // two calls counted.
  registrar_dpc_isr(coleta, false, 7, 1000, 1010);  // 10 ticks at 10 MHz
  registrar_dpc_isr(coleta, false, 7, 5000, 5000);  // start equals end
  const auto& e = coleta.por_rotina.at({7, false});
  EXPECT_EQ(e.contagem, 2u);
  EXPECT_EQ(e.total_ns, 1000u);
  EXPECT_EQ(e.duracao_zero, 1u);
  EXPECT_EQ(e.histograma[1], 1u);
  EXPECT_EQ(e.histograma[0], 1u);
  EXPECT_EQ(coleta.sem_tempo, 0u);
}

TEST(RegistrarDpcIsr, RotinasAlemDoLimiteVaoParaOTipo) {
  ColetaDeDpc coleta = coleta_em_ns();
  // Fills the table exactly to its limit, with a different address each time; even ones are
  // registered as ISR and odd ones as DPC.
  for (std::uint64_t r = 0; r < MAXIMO_DE_ROTINAS; ++r) registrar_dpc_isr(coleta, r % 2 == 0, 0x1000 + r, 0, 5000);
  ASSERT_EQ(coleta.por_rotina.size(), MAXIMO_DE_ROTINAS);

  // With the table full, a new pair goes into the sum of its kind, keyed by whether it is an ISR,
  // so its time is kept although the routine is lost.
  registrar_dpc_isr(coleta, true, 0xDEAD, 0, 3000);  // the 4097th pair
  registrar_dpc_isr(coleta, false, 0xBEEF, 0, 4000);
  registrar_dpc_isr(coleta, true, 0x1000, 0, 9000);  // already listed (ISR, even)
  EXPECT_EQ(coleta.por_rotina.size(), MAXIMO_DE_ROTINAS);
  ASSERT_EQ(coleta.por_tipo.size(), 2u);
  EXPECT_EQ(coleta.por_tipo.at(true).contagem, 1u);
  EXPECT_TRUE(coleta.por_tipo.at(true).e_isr);
  EXPECT_EQ(coleta.por_tipo.at(true).total_ns, 3000u);
  EXPECT_EQ(coleta.por_tipo.at(false).total_ns, 4000u);
  // A pair already in the table goes on growing after the limit: its 5000 ns call and the later
  // one of 9000 are both here.
  EXPECT_EQ(coleta.por_rotina.at({0x1000, true}).contagem, 2u);
  EXPECT_EQ(coleta.por_rotina.at({0x1000, true}).maximo_ns, 9000u);
}

TEST(RegistrarDpcIsr, ContadoresParamNoMaximo) {
  ColetaDeDpc coleta = coleta_em_ns();
  registrar_dpc_isr(coleta, false, 1, 0, 1000);
  // The reference is used across the next call, which is fine because that call finds the same key
  // and inserts nothing.
  auto& e = coleta.por_rotina.at({1, false});
  // Both counters are set at the edge. Adding 1 would wrap the bucket to 0, and adding 1000 to a
  // total 10 below the maximum would leave 989; they must stop at the maximum instead, while
  // contagem goes on.
  e.histograma[1] = std::numeric_limits<std::uint32_t>::max();
  e.total_ns = std::numeric_limits<std::uint64_t>::max() - 10;
  registrar_dpc_isr(coleta, false, 1, 0, 1000);
  EXPECT_EQ(e.histograma[1], std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(e.total_ns, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(e.contagem, 2u);
}

TEST(RegistrarDpcIsr, PicosAlemDoLimiteSoSaoContados) {
  ColetaDeDpc coleta = coleta_em_ns();
  // Each call of 600 µs is long enough to be listed. The list stops at its limit and the three
  // beyond it are only counted, whereas the routine's own counters include them all.
  for (std::size_t i = 0; i < MAXIMO_DE_PICOS + 3; ++i) registrar_dpc_isr(coleta, false, 1, 0, 600'000);
  EXPECT_EQ(coleta.picos.size(), MAXIMO_DE_PICOS);
  EXPECT_EQ(coleta.picos_sem_carimbo, 3u);
  EXPECT_EQ(coleta.por_rotina.at({1, false}).acima_500us, MAXIMO_DE_PICOS + 3);
}

// ---- Image loads and modules ----

TEST(CargaDeImagem, LeituraDoPayload) {
  const std::u16string caminho = u"\\SystemRoot\\System32\\drivers\\Foo.SYS";
  auto curta = imagem(0xFFFFF80011000000, 0x5000, u"");
  // 50 bytes hold base and size but end before offset 56, where the name would begin.
  curta.resize(50);
  auto sem_nul = imagem(0xFFFFF80011000000, 0x5000, u"a.sys", 8, false);
  sem_nul.push_back('x');  // a last odd byte is no whole unit
  // A high surrogate followed by an ordinary letter is not valid UTF-16, and the whole record is
  // refused rather than kept with a damaged name.
  auto surrogate = imagem(0xFFFFF80011000000, 0x5000, std::u16string(u"a") + char16_t(0xD800) + u"b");

  // A record gives a module only when its version is at least 2, the fixed fields are complete and
  // the name is not empty. The 15-byte case is one short of two 8-byte pointers, and the 4-byte
  // case also covers the lowest accepted version.
  const struct {
    const char* caso;
    std::vector<std::uint8_t> dados;
    std::size_t ponteiro;
    std::uint8_t versao;
    std::optional<CargaDeImagem> esperado;
  } casos[] = {
      {"8 bytes", imagem(0xFFFFF80011000000, 0x5000, caminho), 8, 3,
       CargaDeImagem{0xFFFFF80011000000, 0x5000, "\\SystemRoot\\System32\\drivers\\Foo.SYS"}},
      {"4 bytes", imagem(0x80001000, 0x2000, u"x.sys", 4), 4, 2, CargaDeImagem{0x80001000, 0x2000, "x.sys"}},
      {"versão 1", imagem(0xFFFFF80011000000, 0x5000, caminho), 8, 1, std::nullopt},
      {"menos que dois ponteiros", std::vector<std::uint8_t>(15, 1), 8, 3, std::nullopt},
      {"termina antes do nome", curta, 8, 3, std::nullopt},
      {"nome vazio", imagem(0xFFFFF80011000000, 0x5000, u""), 8, 3, std::nullopt},
      {"nome até o fim", sem_nul, 8, 3, CargaDeImagem{0xFFFFF80011000000, 0x5000, "a.sys"}},
      {"UTF-16 inválido", surrogate, 8, 3, std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(ler_carga_de_imagem(c.dados, c.ponteiro, c.versao), c.esperado) << c.caso;
}

TEST(AnotarModulo, FiltrosENome) {
  ColetaDeDpc c;
  // The first module noted for a base wins: the next call repeats the base with another size and
  // name, and the entry must keep 0x5000 and foo.sys.
  anotar_modulo(c, 0xFFFFF80011000000, 0x5000, "\\SystemRoot\\System32\\drivers\\Foo.SYS");
  anotar_modulo(c, 0xFFFFF80011000000, 0x9000, "\\SystemRoot\\System32\\drivers\\outro.sys");  // same base
  anotar_modulo(c, 0x00007FF600000000, 0x5000, "C:\\Windows\\System32\\ntdll.dll");            // user mode
  anotar_modulo(c, 0xFFFFF80012000000, 0, "\\SystemRoot\\vazio.sys");                          // no size
  // The pieces are joined as std::string because a plain literal would end at the first NUL. The
  // name is what follows the last separator, a forward slash counting as one, stripped of NULs and
  // blanks and put in lower case, accents included.
  anotar_modulo(c, 0xFFFFF80013000000, 0x1000, std::string("C:/drivers/") + '\0' + "  ÁUDIO.SYS \t" + '\0');
  anotar_modulo(c, 0xFFFFF80014000000, 0x1000, "\\SystemRoot\\drivers\\");  // no file name
  ASSERT_EQ(c.modulos.size(), 2u);
  EXPECT_EQ(c.modulos[0], (Modulo{"foo.sys", 0xFFFFF80011000000, 0x5000}));
  EXPECT_EQ(c.modulos[1].nome, "áudio.sys");
}

TEST(AnotarModulo, ParaNoLimite) {
  ColetaDeDpc c;
  // One more round than the limit allows. The bases lie 0x10000 apart, so it is the limit that
  // stops the list and not the check for repeated bases.
  for (std::uint64_t i = 0; i <= MAXIMO_DE_MODULOS; ++i)
    anotar_modulo(c, 0xFFFFF80000000000 + i * 0x10000, 0x1000, "m.sys");
  EXPECT_EQ(c.modulos.size(), MAXIMO_DE_MODULOS);
}

// ---- The DPC/ISR callback ----

TEST(TratarEventoDeDpc, EscolhePorProvedorOpcodeETamanho) {
  ColetaDeDpc c = coleta_em_ns();
  const auto carga = imagem(0xFFFFF80011000000, 0x5000, u"\\SystemRoot\\a.sys");
  const auto carga2 = imagem(0xFFFFF80022000000, 0x5000, u"\\SystemRoot\\b.sys");
  const auto carga3 = imagem(0xFFFFF80033000000, 0x5000, u"\\SystemRoot\\c.sys");
  // Opcodes 10 and 3 both add a module; the payloads have different bases, so neither can be
  // dropped as a repetition.
  tratar_evento_de_dpc(registro(IMAGEM, 10, carga, &c));
  tratar_evento_de_dpc(registro(IMAGEM, 3, carga2, &c));
  tratar_evento_de_dpc(registro(IMAGEM, 2, carga3, &c));  // unload: ignored
  ASSERT_EQ(c.modulos.size(), 2u);

  // The opcode alone decides the kind: 50 and 67 are ISR, the others DPC. Each call uses the
  // routine 0x40 + opcode, for example 0x82 for 66, so every row ends in an entry of its own,
  // lasting 3000 − 1000 = 2000 ns.
  const struct {
    std::uint8_t opcode;
    bool e_isr;
  } contados[] = {{50, true}, {66, false}, {67, true}, {68, false}, {69, false}};
  for (const auto& k : contados)
    tratar_evento_de_dpc(registro(PERFINFO, k.opcode, chamada(1000, 0x40 + k.opcode), &c, 3000));
  tratar_evento_de_dpc(registro(PERFINFO, 46, chamada(1000, 0x99), &c, 3000));  // another PerfInfo opcode
  tratar_evento_de_dpc(registro(IMAGEM, 66, chamada(1000, 0x98), &c, 3000));    // another provider
  auto curto = chamada(1000, 0x97);
  curto.resize(15);
  tratar_evento_de_dpc(registro(PERFINFO, 66, curto, &c, 3000));  // 8-byte pointer cut short
  // The header flag says the pointers have 4 bytes, so 12 bytes are a complete payload here, while
  // the same length without the flag would be too short.
  tratar_evento_de_dpc(registro(PERFINFO, 66, chamada(1000, 0x96, 4), &c, 3000, so::EVENTO_CABECALHO_32_BITS));
  tratar_evento_de_dpc(registro(PERFINFO, 66, chamada(1000, 0x95), nullptr, 3000));  // no context

  // The five rows of the table plus the 32-bit record. The rejected ones do not even count as
  // events, unlike calls without a usable time.
  EXPECT_EQ(c.eventos, 6u);
  for (const auto& k : contados) {
    const auto it = c.por_rotina.find({0x40u + k.opcode, k.e_isr});
    ASSERT_NE(it, c.por_rotina.end()) << int(k.opcode);
    EXPECT_EQ(it->second.total_ns, 2000u);
  }
  EXPECT_TRUE(c.por_rotina.contains({0x96, false}));
}

// ---- The network callback ----

TEST(ContarBytesDeRede, SomaPorProcessoEDirecao) {
  auto pc = MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  armar_bytes_por_processo();
  const auto curto = std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7};
  // Ids 10, 26 and 58 add to the first number of a process and 11, 27, 43 and 59 to the second; 12
  // and 13 add nothing. For 4321 that gives 1500 + 10 = 1510 and 7 + 20 = 27. Seven bytes cannot
  // hold both the pid and the size, so that record is skipped.
  const struct {
    std::uint16_t id;
    std::vector<std::uint8_t> dados;
  } eventos[] = {
      {10, rede(4321, 1500)}, {11, rede(4321, 7)}, {26, rede(4321, 10)},   {43, rede(99, 100)},    {58, rede(99, 1)},
      {59, rede(99, 2)},      {11, curto},         {12, rede(4321, 5000)}, {13, rede(4321, 5000)}, {27, rede(4321, 20)},
  };
  for (const auto& e : eventos) {
    so::RegistroDeEvento r;
    r.id = e.id;
    r.dados = e.dados.data();
    r.tamanho = static_cast<std::uint16_t>(e.dados.size());
    contar_bytes_de_rede(r);
  }
  // The size claims 8 bytes but the data pointer was never set, so the callback has to check the
  // pointer as well as the length.
  so::RegistroDeEvento sem_dados;
  sem_dados.id = 10;
  sem_dados.tamanho = 8;
  contar_bytes_de_rede(sem_dados);

  const auto tabela = tirar_bytes_por_processo();
  ASSERT_TRUE(tabela);
  EXPECT_EQ(*tabela, (BytesPorProcesso{{99, {1, 102}}, {4321, {1510, 27}}}));
  EXPECT_FALSE(tirar_bytes_por_processo()) << "taken tables stay absent";

  const auto dados = rede(1, 1);
  so::RegistroDeEvento r;
  r.id = 10;
  r.dados = dados.data();
  // Eight bytes, pid and size, would be enough to count, so only the absent table can be the
  // reason the record is lost. The table armed next must start empty.
  r.tamanho = 8;
  contar_bytes_de_rede(r);  // no table: lost
  armar_bytes_por_processo();
  EXPECT_EQ(tirar_bytes_por_processo(), BytesPorProcesso{});
}

// ---- Consumers over the simulated PC ----

class ConsumidoresNoPcSimulado : public ::testing::Test {
 protected:
  void SetUp() override { usar(MaquinaDeTeste().criar()); }
  void usar(so::simulado::MaquinaPronta pc) {
    // The guard is dropped before the PC it was installed for is replaced. The same order holds at
    // destruction, since guarda_ is declared after pc_ and therefore goes first.
    guarda_.reset();
    pc_ = std::move(pc);
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
  }
  so::simulado::Maquina& maquina() { return *pc_.maquina; }

  so::simulado::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

TEST_F(ConsumidoresNoPcSimulado, RedeContaOsEventosDaSessaoAteElaParar) {
  ASSERT_TRUE(so::rastreamento().iniciar_sessao(SESSAO_DE_REDE, {}));
  // Armed before the consumer starts, because records that arrive while there is no table are
  // lost.
  armar_bytes_por_processo();
  std::promise<so::ResultadoDoSo<void>> fim;
  auto resultado = fim.get_future();
  std::thread consumidor([&] { fim.set_value(consumir_sessao_de_rede()); });
  // The records are injected only once the consumer is attached, so they have a reader. The third
  // one carries no payload and must change no sum.
  ASSERT_TRUE(so::simulado::esperar_consumidores(maquina(), SESSAO_DE_REDE, 1, 60s));
  ASSERT_TRUE(so::simulado::injetar_eventos(maquina(), SESSAO_DE_REDE,
                                            {EventoInjetado{REDE, 10, 0, 0, 0, 4321, 0, rede(4321, 1500)},
                                             EventoInjetado{REDE, 11, 0, 0, 0, 4321, 0, rede(4321, 300)},
                                             EventoInjetado{REDE, 11, 0, 0, 0, 4321, 0, std::nullopt}}));
  // The consumer blocks until its session stops, so this has to come before the join, which would
  // otherwise wait forever.
  ASSERT_TRUE(so::rastreamento().parar_sessao(SESSAO_DE_REDE));
  consumidor.join();
  EXPECT_TRUE(resultado.get());
  EXPECT_EQ(tirar_bytes_por_processo(), (BytesPorProcesso{{4321, {1500, 300}}}));
}

TEST_F(ConsumidoresNoPcSimulado, RedeComOProvedorLigadoMedeOsProgramas) {
  ASSERT_TRUE(so::rastreamento().iniciar_sessao(SESSAO_DE_REDE, {}));
  ASSERT_TRUE(so::rastreamento().habilitar_provedor(SESSAO_DE_REDE, REDE, 4, 0x30));
  armar_bytes_por_processo();
  std::thread consumidor([] { (void)consumir_sessao_de_rede(); });
  ASSERT_TRUE(so::simulado::esperar_consumidores(maquina(), SESSAO_DE_REDE, 1, 60s));
  // Sleeps on the platform's clock while the simulated PC produces traffic of its own for the
  // enabled provider; nothing is injected in this test.
  so::relogio().dormir(3s);
  ASSERT_TRUE(so::rastreamento().parar_sessao(SESSAO_DE_REDE));
  consumidor.join();
  const auto tabela = tirar_bytes_por_processo();
  ASSERT_TRUE(tabela);
  const auto processos = so::informacao().processos();
  ASSERT_TRUE(processos);
  std::uint32_t discord = 0;
  for (const auto& p : *processos)
    if (p.nome == "Discord.exe") discord = p.pid;
  ASSERT_TRUE(tabela->contains(discord));
  EXPECT_GT(tabela->at(discord).recebidos, tabela->at(discord).enviados);
}

TEST_F(ConsumidoresNoPcSimulado, RedeDevolveOCodigoQuandoNaoAbre) {
  // No session was started on this PC, so there is nothing to open. The second PC has the session
  // but fails the opening, and in both cases the code of the system must come back unchanged.
  EXPECT_EQ(consumir_sessao_de_rede().error(), so::ERRO_INSTANCIA_WMI_NAO_ENCONTRADA);
  usar(MaquinaDeTeste().falha("rastreamento.abrir", std::string(SESSAO_DE_REDE), so::ERRO_ACESSO_NEGADO).criar());
  ASSERT_TRUE(so::rastreamento().iniciar_sessao(SESSAO_DE_REDE, {}));
  EXPECT_EQ(consumir_sessao_de_rede().error(), so::ERRO_ACESSO_NEGADO);
}

// Runs one whole DPC session: start, consume on a thread, wait for the opening, inject, let time
// pass, stop, join. Returns nullopt, with *aberta untouched, if the session does not start. The
// result is read only after the join, when the thread has finished writing it.
std::optional<ResultadoDaColetaDeDpc> capturar_dpc(so::simulado::Maquina& m, std::uint32_t relogio,
                                                   so::ResultadoDoSo<so::Duracao>* aberta, so::Duracao quanto = 2s) {
  so::PropriedadesDaSessao p;
  p.relogio = relogio;
  p.sessao_do_sistema = true;
  p.flags_do_sistema = so::RASTREAR_CARGA_DE_IMAGEM | so::RASTREAR_DPC | so::RASTREAR_INTERRUPCAO;
  if (!so::rastreamento().iniciar_sessao("QUELMO-DPC", p)) return std::nullopt;
  std::promise<so::ResultadoDoSo<so::Duracao>> sinal;
  // The future is taken before the promise is moved into the consumer, since a moved-from promise
  // has no state left to give.
  auto futuro = sinal.get_future();
  std::optional<ResultadoDaColetaDeDpc> r;
  std::thread consumidor([&] { r = consumir_sessao_de_dpc("QUELMO-DPC", std::move(sinal)); });
  *aberta = futuro.get();
  // A long call of the test's own, so the list of long calls is never left to chance.
  const std::int64_t agora = so::relogio().qpc();
  // Ticks in a millisecond. The injected call starts one and a half of these before its stamp; at
  // 10 MHz, for example, that would be 15,000 ticks, or 1,500,000 ns, above the 500 µs needed to
  // be listed.
  const std::int64_t um_ms = so::relogio().qpc_frequencia() / 1000;
  (void)so::simulado::injetar_eventos(
      m, "QUELMO-DPC",
      {EventoInjetado{PERFINFO, 0, 2, 66, 0x40, 0, agora,
                      chamada(static_cast<std::uint64_t>(agora - 3 * um_ms / 2), 0xFFFFF80352001000)}});
  so::relogio().dormir(quanto);
  (void)so::rastreamento().parar_sessao("QUELMO-DPC");
  consumidor.join();
  return r;
}

TEST_F(ConsumidoresNoPcSimulado, DpcColheModulosERotinasComRelogioQpc) {
  // Begins as an error, so a capture that never reached the opening fails the ASSERT below instead
  // of passing for an opened one.
  so::ResultadoDoSo<so::Duracao> aberta = std::unexpected(so::ERRO_OK);
  const auto r = capturar_dpc(maquina(), so::RELOGIO_QPC, &aberta);
  ASSERT_TRUE(aberta);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->relogio, Relogio::Qpc);
  EXPECT_EQ(r->coleta.frequencia, so::relogio().qpc_frequencia());
  std::vector<std::string> nomes;
  for (const auto& m : r->coleta.modulos) nomes.push_back(m.nome);
  EXPECT_NE(std::find(nomes.begin(), nomes.end(), "ntoskrnl.exe"), nomes.end());
  EXPECT_NE(std::find(nomes.begin(), nomes.end(), "nvlddmkm.sys"), nomes.end());
  EXPECT_GT(r->coleta.eventos, 100u);
  EXPECT_EQ(r->coleta.sem_tempo, 0u);
  ASSERT_FALSE(r->coleta.picos.empty());
  bool achou = false;
  // The simulated PC may add long calls of its own, so the injected one is searched for by address
  // and exact duration rather than expected at a position.
  for (const auto& p : r->coleta.picos) achou |= p.rotina == 0xFFFFF80352001000 && p.duracao_ns == 1'500'000;
  EXPECT_TRUE(achou);
  bool tem_isr = false;
  // The second part of the key tells ISR from DPC.
  for (const auto& [chave, e] : r->coleta.por_rotina) tem_isr |= chave.second;
  EXPECT_TRUE(tem_isr);
}

TEST_F(ConsumidoresNoPcSimulado, DpcSemRelogioQpcNaoMedeDuracoes) {
  so::ResultadoDoSo<so::Duracao> aberta = std::unexpected(so::ERRO_OK);
  // With stamps in system time no duration can be worked out, so every event ends up in sem_tempo
  // and no routine is listed. Modules are still gathered, as an image load needs no duration.
  const auto r = capturar_dpc(maquina(), so::RELOGIO_HORA_DO_SISTEMA, &aberta, 1s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->relogio, Relogio::HoraDoSistema);
  EXPECT_GT(r->coleta.eventos, 0u);
  EXPECT_EQ(r->coleta.sem_tempo, r->coleta.eventos);
  EXPECT_TRUE(r->coleta.por_rotina.empty());
  EXPECT_FALSE(r->coleta.modulos.empty());
}

TEST_F(ConsumidoresNoPcSimulado, DpcAvisaOCodigoQuandoNaoAbre) {
  usar(MaquinaDeTeste().elevado(false).criar());
  std::promise<so::ResultadoDoSo<so::Duracao>> sinal;
  auto futuro = sinal.get_future();
  // Called on the test's own thread because a failed opening returns at once. The result is empty
  // and the reason travels only through the promise, which must be fulfilled on this path too or
  // the wait on the future would not end with a code.
  EXPECT_FALSE(consumir_sessao_de_dpc("QUELMO-DPC", std::move(sinal)));
  EXPECT_EQ(futuro.get().error(), so::ERRO_ACESSO_NEGADO);
}

// A trace whose header has no frequency: the counter's own frequency is taken, and the opening is
// signalled before the first record arrives.
class TraceSemFrequencia : public so::TraceAberto {
 public:
  TraceSemFrequencia(so::PedidoDeConsumo p, std::shared_future<so::ResultadoDoSo<so::Duracao>> sinal)
      : p_(std::move(p)), sinal_(std::move(sinal)) {}
  so::CabecalhoDoRastreamento cabecalho() const override { return {0, so::RELOGIO_QPC, 8}; }
  so::ResultadoDoSo<void> processar() override {
    // A wait of zero only looks at the future. Blocking here would hang the test if the consumer
    // signalled after processar, the very mistake this is meant to reveal.
    sinal_visto_antes = sinal_.wait_for(0s) == std::future_status::ready;
    // Start 100 and stamp 110 make a call of 10 ticks, the figure the test converts with the
    // counter's frequency.
    const auto dados = chamada(100, 0xFFFFF80000002000);
    so::RegistroDeEvento r;
    r.provedor = PERFINFO;
    r.opcode = 66;
    r.carimbo = 110;
    r.dados = dados.data();
    r.tamanho = static_cast<std::uint16_t>(dados.size());
    r.contexto = p_.contexto;
    p_.retorno(r);
    return {};
  }
  // Static because the trace is handed over in a unique_ptr, and the test has no object left to
  // ask once the consumer returns.
  inline static bool sinal_visto_antes = false;

 private:
  so::PedidoDeConsumo p_;
  std::shared_future<so::ResultadoDoSo<so::Duracao>> sinal_;
};

class RastreamentoSemFrequencia : public so::Rastreamento {
 public:
  explicit RastreamentoSemFrequencia(std::shared_future<so::ResultadoDoSo<so::Duracao>> s) : s_(std::move(s)) {}
  so::ResultadoDoSo<void> iniciar_sessao(std::string_view, const so::PropriedadesDaSessao&) override { return {}; }
  so::ResultadoDoSo<void> habilitar_provedor(std::string_view, const so::Guid&, std::uint8_t, std::uint64_t) override {
    return {};
  }
  so::ResultadoDoSo<void> parar_sessao(std::string_view) override { return {}; }
  so::ResultadoDoSo<std::unique_ptr<so::TraceAberto>> abrir(const so::PedidoDeConsumo& p) override {
    // Kept in the fake, which the test still holds, so the mode the consumer asked for can be
    // checked afterwards.
    modo = p.modo;
    return std::make_unique<TraceSemFrequencia>(p, s_);
  }
  std::uint32_t modo = 0;

 private:
  std::shared_future<so::ResultadoDoSo<so::Duracao>> s_;
};

TEST_F(ConsumidoresNoPcSimulado, DpcUsaAFrequenciaDoContadorQuandoOCabecalhoNaoTem) {
  std::promise<so::ResultadoDoSo<so::Duracao>> sinal;
  // Shared because the fake tracing keeps one copy and gives another to the trace it opens, while
  // the consumer owns the promise.
  std::shared_future<so::ResultadoDoSo<so::Duracao>> futuro = sinal.get_future().share();
  // A copy of the platform in which only the tracing is replaced, so the clock stays the simulated
  // one and the fixture's own platform is not altered. The guard below is nested in the fixture's
  // and ends before it.
  auto p = std::make_shared<so::Plataforma>(*pc_.plataforma);
  auto falso = std::make_shared<RastreamentoSemFrequencia>(futuro);
  p->rastreamento = falso;
  so::GuardaDePlataforma g(p);
  const auto r = consumir_sessao_de_dpc("QUELMO-DPC", std::move(sinal));
  ASSERT_TRUE(r);
  EXPECT_TRUE(TraceSemFrequencia::sinal_visto_antes);
  EXPECT_EQ(falso->modo, 0x10001100u);
  EXPECT_EQ(r->coleta.frequencia, so::relogio().qpc_frequencia());
  ASSERT_EQ(r->coleta.por_rotina.size(), 1u);
  // 10 ticks of the simulated counter.
  EXPECT_EQ(r->coleta.por_rotina.begin()->second.total_ns,
            10ull * 1'000'000'000ull / static_cast<std::uint64_t>(so::relogio().qpc_frequencia()));
}

}  // namespace
}  // namespace quelmo::acesso
