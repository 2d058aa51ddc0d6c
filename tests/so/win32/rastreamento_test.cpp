// Event tracing over ETW. Wine has none (its calls are stubs), so the sessions run here against a
// stand-in of the calls that keeps sessions as Windows does; what is real: the blocks Windows reads,
// the records it hands over (a recorded kernel session), the argument checks and Wine's answers.
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "so/contrato.hpp"
#include "so/win32/apoio.hpp"
#include "so/win32/etw_em_bytes.hpp"
#include "so/win32/rastreamento_win32.hpp"

namespace quelmo::testes {
namespace {

namespace w32 = so::win32;
namespace etw = so::win32::etw;

// Dereferencing the parse result inside a constexpr makes a mistyped GUID stop the build instead
// of failing a test at run time.
constexpr so::Guid GUID_DA_SESSAO_DPC = *so::guid_de("4f1c2a7e-3b6d-4e8a-9c51-0d7e2b6a9f13");
constexpr so::Guid PROVEDOR_DE_REDE = *so::guid_de("7dd42a49-5329-4832-8dfd-43d979153a88");
constexpr so::Guid PROVEDOR_CARGA_DE_IMAGEM = *so::guid_de("2cb15d1d-5fc1-11d2-abe1-00a0c911f518");
constexpr so::Guid PROVEDOR_PERFINFO = *so::guid_de("ce1dbfb4-137e-4da6-87b0-3f59aa102cbc");

// Reads the name by its offset from the start of the block, up to its terminator. The reference
// must therefore be the head of the whole block: a copied structure alone has no name behind it.
std::wstring nome_no_bloco(const EVENT_TRACE_PROPERTIES& p) {
  return reinterpret_cast<const wchar_t*>(reinterpret_cast<const std::uint8_t*>(&p) + p.LoggerNameOffset);
}

// Sessions as Windows keeps them, by name without case, each with its handle.
struct WindowsDeMentira {
  // Keyed by what chave returns, so a test that seeds a session directly must write its name in
  // capitals.
  std::map<std::wstring, TRACEHANDLE> sessoes;
  // The first session started gets 100, which the expected call texts below rely on.
  TRACEHANDLE proximo = 100;
  // Calls in the order they arrive, with the name as the caller spelled it; refused calls are
  // logged too.
  std::vector<std::string> chamadas;
  std::vector<std::vector<std::uint8_t>> blocos_iniciados;
  ULONG recusa_ao_iniciar = ERROR_SUCCESS;

  // Takes a copy because CharUpperBuffW changes the text in place: "quelmo-dpc" and "QUELMO-DPC"
  // both become the second.
  static std::wstring chave(std::wstring w) {
    CharUpperBuffW(w.data(), static_cast<DWORD>(w.size()));
    return w;
  }

  // The calls capture this object, so it must outlive every RastreamentoWin32 built from them.
  // Objects built from the same one share its sessions, as processes do on Windows.
  w32::ApiDoEtw api() {
    w32::ApiDoEtw a;
    a.iniciar = [this](TRACEHANDLE* h, const wchar_t* nome, EVENT_TRACE_PROPERTIES* p) -> ULONG {
      chamadas.push_back("iniciar " + w32::estreito(nome));
      blocos_iniciados.emplace_back(reinterpret_cast<std::uint8_t*>(p), reinterpret_cast<std::uint8_t*>(p) + p->Wnode.BufferSize);
      if (recusa_ao_iniciar) return recusa_ao_iniciar;
      // Tested before the assignment below, which would otherwise replace the running session's
      // handle.
      if (sessoes.contains(chave(nome))) return ERROR_ALREADY_EXISTS;
      *h = sessoes[chave(nome)] = proximo++;
      return ERROR_SUCCESS;
    };
    // The session is found by name alone; the handle is just logged, so a caller that passes 0
    // still reaches it.
    a.controlar = [this](TRACEHANDLE h, const wchar_t* nome, EVENT_TRACE_PROPERTIES* p, ULONG codigo) -> ULONG {
      chamadas.push_back((codigo == EVENT_TRACE_CONTROL_STOP ? "parar " : "consultar ") + w32::estreito(nome) +
                         " handle " + std::to_string(h));
      auto it = sessoes.find(chave(nome));
      if (it == sessoes.end()) return ERROR_WMI_INSTANCE_NOT_FOUND;
      // Hands back the session's handle in the block, which is how an object that did not start
      // the session learns it from a query.
      p->Wnode.HistoricalContext = it->second;
      if (codigo == EVENT_TRACE_CONTROL_STOP) {
        // Fixed losses, to be recognised when they come back through parar_sessao_com_perdas.
        p->EventsLost = 7;
        p->RealTimeBuffersLost = 2;
        sessoes.erase(it);
      }
      return ERROR_SUCCESS;
    };
    a.habilitar = [this](TRACEHANDLE h, const GUID* g, ULONG codigo, UCHAR nivel, ULONGLONG qualquer, ULONGLONG todas,
                         ULONG, ENABLE_TRACE_PARAMETERS*) -> ULONG {
      // The longest text is 119 characters with every number at its widest, so it fits with its
      // terminator.
      char t[128];
      std::snprintf(t, sizeof t, "habilitar handle %llu %08lx codigo %lu nivel %u chaves 0x%llx/0x%llx",
                    static_cast<unsigned long long>(h), static_cast<unsigned long>(g->Data1),
                    static_cast<unsigned long>(codigo), nivel, qualquer, todas);
      chamadas.push_back(t);
      // The map is keyed by name, so a live handle has to be looked for among the values.
      for (const auto& [n, handle] : sessoes)
        if (handle == h) return ERROR_SUCCESS;
      return ERROR_INVALID_HANDLE;
    };
    return a;
  }
};

// The block is the 120-byte structure followed by room for 1024 UTF-16 units, the terminator
// included: 120 + 1024 * 2 = 2168. That is why the name's offset is 120 and the longest accepted
// name has 1023 characters.
TEST(EtwEmBytes, BlocoDePropriedadesComoOWindowsOLe) {
  so::PropriedadesDaSessao dpc;
  dpc.guid = GUID_DA_SESSAO_DPC;
  dpc.tamanho_do_buffer_kb = 128;
  dpc.buffers_minimos = 16;
  dpc.buffers_maximos = 80;
  dpc.sessao_do_sistema = true;
  dpc.descarga_s = 1;
  dpc.flags_do_sistema = so::RASTREAR_DPC | so::RASTREAR_INTERRUPCAO | so::RASTREAR_CARGA_DE_IMAGEM;
  so::PropriedadesDaSessao kernel = dpc;
  kernel.guid = so::GUID_DO_LOGGER_DO_KERNEL;
  kernel.sessao_do_sistema = false;
  struct Caso {
    std::wstring nome;
    so::PropriedadesDaSessao p;
    // 0x100 asks for real-time delivery and is in each case; sessao_do_sistema adds 0x2000000.
    ULONG modo;
    // Empty for the kernel logger, though its block still has the name's room and offset.
    std::wstring nome_copiado;
    GUID guid;
  };
  const std::vector<Caso> casos = {
      {L"QUELMO-DPC", dpc, 0x2000100, L"QUELMO-DPC", {0x4f1c2a7e, 0x3b6d, 0x4e8a, {0x9c, 0x51, 0x0d, 0x7e, 0x2b, 0x6a, 0x9f, 0x13}}},
      {L"NT Kernel Logger", kernel, 0x100, L"", {0x9e814aad, 0x3204, 0x11d2, {0x9a, 0x82, 0x00, 0x60, 0x08, 0xa8, 0x69, 0x39}}},
      {L"QUELMO-Rede", {}, 0x100, L"QUELMO-Rede", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(w32::estreito(c.nome));
    auto b = etw::bloco_de_propriedades(c.p, std::u16string(c.nome.begin(), c.nome.end()));
    ASSERT_EQ(b.size(), 2168u);
    const auto& e = *reinterpret_cast<const EVENT_TRACE_PROPERTIES*>(b.data());
    EXPECT_EQ(e.Wnode.BufferSize, 2168u);
    EXPECT_TRUE(IsEqualGUID(e.Wnode.Guid, c.guid));
    EXPECT_EQ(e.Wnode.ClientContext, 1u);
    EXPECT_EQ(e.Wnode.Flags, static_cast<ULONG>(WNODE_FLAG_TRACED_GUID));
    EXPECT_EQ(e.BufferSize, c.p.tamanho_do_buffer_kb);
    EXPECT_EQ(e.MinimumBuffers, c.p.buffers_minimos);
    EXPECT_EQ(e.MaximumBuffers, c.p.buffers_maximos);
    EXPECT_EQ(e.LogFileMode, c.modo);
    EXPECT_EQ(e.FlushTimer, c.p.descarga_s);
    EXPECT_EQ(e.EnableFlags, c.p.flags_do_sistema);
    EXPECT_EQ(e.LogFileNameOffset, 0u);
    EXPECT_EQ(e.LoggerNameOffset, 120u);
    EXPECT_EQ(nome_no_bloco(e), c.nome_copiado);
  }
}

// ---- The recorded kernel session ----

struct EventoGravado {
  std::string descricao;
  std::vector<std::uint8_t> bytes;  // the EVENT_RECORD, then its payload
};

// A line starting with "# " opens an event and the hex lines after it add to its bytes, so the
// recording must begin with such a line. A file that cannot be opened gives an empty list, which
// the test's count then catches.
std::vector<EventoGravado> eventos_gravados() {
  std::ifstream f(QUELMO_FIXTURES "/etw/eventos_do_kernel.hex");
  std::vector<EventoGravado> r;
  for (std::string linha; std::getline(f, linha);) {
    if (linha.starts_with("# ")) {
      r.push_back({linha.substr(2), {}});
      continue;
    }
    std::istringstream in(linha);
    for (std::string h; in >> h;) r.back().bytes.push_back(static_cast<std::uint8_t>(std::stoul(h, nullptr, 16)));
  }
  // Drops headings with no bytes under them, so plain remarks in the recording do not count as
  // events.
  std::erase_if(r, [](const EventoGravado& e) { return e.bytes.empty(); });
  return r;
}

// What a consumer keeps of a record, its payload copied.
struct Visto {
  so::RegistroDeEvento registro;
  // A copy, because registro.dados points into a buffer that lasts just for the callback;
  // afterwards that pointer may be compared with null but not followed.
  std::vector<std::uint8_t> dados;
  void* contexto;
};

// Where guardar puts what it sees. The record's contexto is itself under test, so the destination
// travels here instead; it must point to a live vector before processar runs.
std::vector<Visto>* vistos = nullptr;
void guardar(const so::RegistroDeEvento& r) {
  vistos->push_back({r, r.dados ? std::vector<std::uint8_t>(r.dados, r.dados + r.tamanho) : std::vector<std::uint8_t>{},
                     r.contexto});
}

// Little-endian read of up to 8 bytes: E1 10 00 00 gives 0x10E1, which is 4321. A read past the
// payload throws from at() and fails the test.
std::uint64_t le(const std::vector<std::uint8_t>& d, std::size_t de, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{d.at(de + i)} << (8 * i);
  return v;
}

// ProcessTrace over the recording: each EVENT_RECORD handed to the callback as Windows hands it, its
// UserData at the payload and its UserContext the Context given at open.
TEST(EtwEmBytes, SessaoGravadaChegaAoConsumidorComoOKernelAGravou) {
  const auto gravados = eventos_gravados();
  ASSERT_EQ(gravados.size(), 6u) << "a gravação em fixtures/etw";
  EVENT_TRACE_LOGFILEW aberto{};
  w32::ApiDoEtw api;
  api.abrir = [&](EVENT_TRACE_LOGFILEW* l) -> TRACEHANDLE {
    // Copied before the header is filled in, so it holds what the caller asked for: name, mode,
    // callback and context.
    aberto = *l;
    l->LogfileHeader.PerfFreq.QuadPart = 10'000'000;
    // Clock type 1 is the performance counter, expected below as RELOGIO_QPC.
    l->LogfileHeader.ReservedFlags = 1;
    l->LogfileHeader.PointerSize = 8;
    return 42;
  };
  api.processar = [&](TRACEHANDLE* h, ULONG n, FILETIME*, FILETIME*) -> ULONG {
    if (n != 1 || *h != 42) return ERROR_INVALID_PARAMETER;
    // By value: UserData needs a writable pointer, and the payload then dies with each turn of the
    // loop, as a real buffer may after the callback.
    for (auto g : gravados) {
      EVENT_RECORD e;
      // Each recorded event must hold at least a whole EVENT_RECORD. Pointers saved in a recording
      // mean nothing in this process, so the two the consumer uses are replaced next.
      std::memcpy(&e, g.bytes.data(), sizeof e);
      e.UserData = g.bytes.size() > sizeof e ? g.bytes.data() + sizeof e : nullptr;
      e.UserContext = aberto.Context;
      aberto.EventRecordCallback(&e);
    }
    return ERROR_SUCCESS;
  };
  bool fechado = false;
  api.fechar = [&](TRACEHANDLE h) -> ULONG {
    fechado = h == 42;
    return ERROR_SUCCESS;
  };
  w32::RastreamentoWin32 r(api);
  std::vector<Visto> v;
  vistos = &v;
  int coleta = 0;
  so::PedidoDeConsumo pedido{.sessao = "QUELMO-DPC",
                             .modo = so::MODO_TEMPO_REAL | so::MODO_REGISTRO_DE_EVENTO | so::MODO_CARIMBO_CRU,
                             .retorno = &guardar,
                             .contexto = &coleta};
  {
    // Nothing here closes the trace by hand: t goes out of scope at the end of this block, and
    // fechado is checked right after it.
    auto t = r.abrir(pedido);
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(std::wstring(aberto.LoggerName), L"QUELMO-DPC");
    // 0x100 real time, 0x1000 raw timestamps and 0x10000000 event records, added together.
    EXPECT_EQ(aberto.ProcessTraceMode, 0x10001100u);
    EXPECT_EQ((*t)->cabecalho().frequencia, 10'000'000);
    EXPECT_EQ((*t)->cabecalho().relogio, so::RELOGIO_QPC);
    ASSERT_TRUE((*t)->processar());
  }
  EXPECT_TRUE(fechado);
  vistos = nullptr;
  ASSERT_EQ(v.size(), gravados.size());
  for (const auto& x : v) EXPECT_EQ(x.contexto, &coleta);

  // Each as the kernel's layouts give it: what the DPC/ISR and network consumers read from it.
  struct Esperado {
    so::Guid provedor;
    std::uint16_t id;
    std::uint8_t versao, opcode;
    // 0x40 marks a 64-bit header and 0x20 a 32-bit one. The width shows in the sizes: a start of 8
    // bytes plus a routine of 8 makes 16, and with a routine of 4 it makes 12.
    std::uint16_t flags;
    std::uint32_t pid, tid;
    std::int64_t carimbo;
    std::uint16_t tamanho;
  };
  const std::vector<Esperado> esperados = {
      {PROVEDOR_CARGA_DE_IMAGEM, 0, 3, 3, 0x40, 0, 0, 1'000'000, 140},
      {PROVEDOR_PERFINFO, 0, 2, 66, 0x40, 0, 0, 2'006'000, 16},
      {PROVEDOR_PERFINFO, 0, 2, 67, 0x40, 0, 0, 3'000'025, 20},
      {PROVEDOR_PERFINFO, 0, 2, 68, 0x20, 0, 0, 4'000'100, 12},
      {PROVEDOR_DE_REDE, 10, 0, 0, 0x40, 4321, 5555, 5'000'000, 28},
      {PROVEDOR_PERFINFO, 0, 2, 66, 0x40, 0, 0, 6'000'000, 0},
  };
  for (std::size_t i = 0; i < v.size(); ++i) {
    SCOPED_TRACE(gravados[i].descricao);
    const auto& g = v[i].registro;
    const auto& e = esperados[i];
    EXPECT_EQ(g.provedor, e.provedor);
    EXPECT_EQ(g.id, e.id);
    EXPECT_EQ(g.versao, e.versao);
    EXPECT_EQ(g.opcode, e.opcode);
    EXPECT_EQ(g.flags, e.flags);
    EXPECT_EQ(g.pid, e.pid);
    EXPECT_EQ(g.tid, e.tid);
    EXPECT_EQ(g.carimbo, e.carimbo);
    EXPECT_EQ(g.tamanho, e.tamanho);
    // A record without payload, the sixth here, must arrive with a null pointer, not one past its
    // header.
    EXPECT_EQ(g.dados == nullptr, e.tamanho == 0);
  }
  // Image load: base, size, then the path at byte 56.
  EXPECT_EQ(le(v[0].dados, 0, 8), 0xFFFFF80352000000ull);
  EXPECT_EQ(le(v[0].dados, 8, 8), 0x3A7F000ull);
  std::wstring caminho;
  // The path runs to a 16-bit zero: 41 characters and the terminator take 84 bytes, which with the
  // 56 before them make the payload's 140.
  for (std::size_t i = 56; le(v[0].dados, i, 2) != 0; i += 2) caminho.push_back(static_cast<wchar_t>(le(v[0].dados, i, 2)));
  EXPECT_EQ(caminho, LR"(\SystemRoot\System32\drivers\nvlddmkm.sys)");
  // DPC and ISR: the start at byte 0, the routine at byte 8 (4 bytes wide with the 32-bit header flag).
  EXPECT_EQ(v[1].registro.carimbo - static_cast<std::int64_t>(le(v[1].dados, 0, 8)), 6000) << "600 µs a 10 MHz";
  // This address is 0x1000 past the base of the image loaded above and within its size, so a
  // consumer can attribute the routine to that driver.
  EXPECT_EQ(le(v[1].dados, 8, 8), 0xFFFFF80352001000ull);
  EXPECT_EQ(le(v[2].dados, 8, 8), 0xFFFFF80352001800ull);
  EXPECT_EQ(le(v[3].dados, 8, 4), 0x80401000ull);
  // Network: the pid and the size.
  EXPECT_EQ(le(v[4].dados, 0, 4), 4321u);
  EXPECT_EQ(le(v[4].dados, 4, 4), 1500u);
}

// ---- Sessions ----

TEST(RastreamentoWin32, SessaoDeixadaPorUmaExecucaoQueCaiuParaPorNomeEVoltaAIniciar) {
  WindowsDeMentira w;
  w.sessoes[L"QUELMO-DPC"] = 77;  // the run that died
  w32::RastreamentoWin32 r(w.api());
  so::PropriedadesDaSessao p;
  EXPECT_EQ(codigo(r.iniciar_sessao("QUELMO-DPC", p)), so::ERRO_JA_EXISTE);
  // The object has not started this session, so it can stop it by name alone; the lower case shows
  // that case does not matter.
  auto perdas = r.parar_sessao_com_perdas("quelmo-dpc");
  ASSERT_TRUE(perdas) << perdas.error();
  EXPECT_EQ(*perdas, (so::PerdasDaSessao{7, 2}));
  EXPECT_EQ(codigo(r.iniciar_sessao("QUELMO-DPC", p)), so::ERRO_OK);
  EXPECT_EQ(codigo(r.parar_sessao("QUELMO-DPC")), so::ERRO_OK);
  // A second stop reports the missing session instead of passing for a success.
  EXPECT_EQ(codigo(r.parar_sessao("QUELMO-DPC")), so::ERRO_INSTANCIA_WMI_NAO_ENCONTRADA);
  // Stops go out with handle 0 even for the session this object started itself.
  EXPECT_EQ(w.chamadas, (std::vector<std::string>{"iniciar QUELMO-DPC", "parar quelmo-dpc handle 0", "iniciar QUELMO-DPC",
                                                   "parar QUELMO-DPC handle 0", "parar QUELMO-DPC handle 0"}));
}

TEST(RastreamentoWin32, ProvedorHabilitadoNoHandleDaSessao) {
  struct Caso {
    std::string descricao;
    bool desta_instancia;  // started by the object that enables, or found by a query
    bool existe;
    so::CodigoDoSo resultado;
    std::vector<std::string> chamadas;
  };
  // 100 is the first handle given out, code 1 enables the provider, and 0x30 goes in the match-any
  // mask while match-all stays 0.
  const std::string habilitar = "habilitar handle 100 7dd42a49 codigo 1 nivel 4 chaves 0x30/0x0";
  const std::vector<Caso> casos = {
      {"iniciada aqui", true, true, so::ERRO_OK, {"iniciar QUELMO-Rede", habilitar}},
      {"iniciada por outro objeto", false, true, so::ERRO_OK, {"iniciar QUELMO-Rede", "consultar QUELMO-Rede handle 0", habilitar}},
      {"que não existe", false, false, so::ERRO_INSTANCIA_WMI_NAO_ENCONTRADA, {"consultar QUELMO-Rede handle 0"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.descricao);
    WindowsDeMentira w;
    w32::RastreamentoWin32 r(w.api());
    if (c.existe) {
      // This object is gone before the provider is enabled, yet the session remains: the expected
      // calls contain no stop.
      w32::RastreamentoWin32 outro(w.api());
      ASSERT_TRUE((c.desta_instancia ? r : outro).iniciar_sessao("QUELMO-Rede", {}));
    }
    EXPECT_EQ(codigo(r.habilitar_provedor("QUELMO-Rede", PROVEDOR_DE_REDE, 4, 0x30)), c.resultado);
    EXPECT_EQ(w.chamadas, c.chamadas);
  }
}

// Windows' refusals come back as they are: the features make their texts of them.
TEST(RastreamentoWin32, RecusaDoWindowsAoIniciarVoltaComoVeio) {
  for (ULONG recusa : {ULONG{ERROR_ACCESS_DENIED}, ULONG{ERROR_ALREADY_EXISTS}, ULONG{ERROR_NO_SYSTEM_RESOURCES},
                       ULONG{ERROR_NOT_SUPPORTED}}) {
    WindowsDeMentira w;
    w.recusa_ao_iniciar = recusa;
    w32::RastreamentoWin32 r(w.api());
    EXPECT_EQ(codigo(r.iniciar_sessao("QUELMO-DPC", {})), recusa);
  }
}

TEST(RastreamentoWin32, ArgumentosRecusadosSemChamarOWindows) {
  w32::ApiDoEtw nenhuma;
  bool chamou = false;
  // The comma notes the call and then answers success, so a call that slipped through would show
  // in the flag as well as in the result.
  nenhuma.iniciar = [&](auto...) -> ULONG { return chamou = true, 0; };
  nenhuma.controlar = [&](auto...) -> ULONG { return chamou = true, 0; };
  nenhuma.habilitar = [&](auto...) -> ULONG { return chamou = true, 0; };
  nenhuma.abrir = [&](auto...) -> TRACEHANDLE { return chamou = true, 1; };
  w32::RastreamentoWin32 r(nenhuma);
  // The explicit length keeps the NUL and what follows it; without it the string would end at
  // "QUELMO", a valid name.
  const std::string com_nul("QUELMO\0DPC", 10);
  for (const std::string& nome : {std::string(), com_nul, std::string(1024, 'q')}) {
    SCOPED_TRACE(nome.size());
    EXPECT_EQ(codigo(r.iniciar_sessao(nome, {})), so::ERRO_PARAMETRO_INVALIDO);
    EXPECT_EQ(codigo(r.habilitar_provedor(nome, PROVEDOR_DE_REDE, 4, 0)), so::ERRO_PARAMETRO_INVALIDO);
    EXPECT_EQ(codigo(r.parar_sessao_com_perdas(nome)), so::ERRO_PARAMETRO_INVALIDO);
    EXPECT_EQ(codigo(r.abrir({.sessao = nome})), so::ERRO_PARAMETRO_INVALIDO);
  }
  // Neither this request nor the next names a retorno. Without real-time mode the answer is a
  // missing file; with it, but without event-record mode, an invalid parameter.
  EXPECT_EQ(codigo(r.abrir({.sessao = "QUELMO-Rede", .modo = so::MODO_REGISTRO_DE_EVENTO})), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  EXPECT_EQ(codigo(r.abrir({.sessao = "QUELMO-Rede", .modo = so::MODO_TEMPO_REAL})), so::ERRO_PARAMETRO_INVALIDO);
  EXPECT_FALSE(chamou);
  // The longest name the block holds is taken.
  EXPECT_EQ(codigo(r.iniciar_sessao(std::string(1023, 'q'), {})), so::ERRO_OK);
  // Shows that the flag does rise when a call gets through, which gives the earlier check its
  // meaning.
  EXPECT_TRUE(chamou);
}

// The real calls: what this Windows (Wine, here) answers.
class RastreamentoReal : public NaPlataformaWin32 {};

TEST_F(RastreamentoReal, SessaoQueNaoExisteNaoAbre) {
  so::PedidoDeConsumo pedido{.sessao = "QUELMO-Teste-Inexistente", .retorno = &guardar};
  auto t = so::rastreamento().abrir(pedido);
  ASSERT_FALSE(t);
  EXPECT_NE(t.error(), so::ERRO_OK);
  // Under Wine just the failure is required, since its stubs choose their own code; on Windows the
  // exact code is.
  if (!sob_o_wine()) {
    EXPECT_EQ(t.error(), so::ERRO_INSTANCIA_WMI_NAO_ENCONTRADA);
    EXPECT_EQ(codigo(so::rastreamento().parar_sessao("QUELMO-Teste-Inexistente")), so::ERRO_INSTANCIA_WMI_NAO_ENCONTRADA);
  }
}

}  // namespace
}  // namespace quelmo::testes
