#include "so/win32/rastreamento_win32.hpp"

#include <cstddef>

#include "so/win32/comum_win32.hpp"
#include "so/win32/etw_em_bytes.hpp"

namespace quelmo::so::win32 {
namespace {

namespace p = etw::propriedades;
namespace r = etw::registro;
static_assert(sizeof(EVENT_TRACE_PROPERTIES) == etw::TAMANHO_DAS_PROPRIEDADES);
static_assert(offsetof(EVENT_TRACE_PROPERTIES, Wnode.BufferSize) == p::BUFFER_SIZE_DO_WNODE);
static_assert(offsetof(EVENT_TRACE_PROPERTIES, Wnode.HistoricalContext) == p::CONTEXTO_HISTORICO);
static_assert(offsetof(EVENT_TRACE_PROPERTIES, Wnode.Guid) == p::GUID);
static_assert(offsetof(EVENT_TRACE_PROPERTIES, Wnode.ClientContext) == p::CLIENT_CONTEXT);
static_assert(offsetof(EVENT_TRACE_PROPERTIES, Wnode.Flags) == p::FLAGS_DO_WNODE);
static_assert(offsetof(EVENT_TRACE_PROPERTIES, BufferSize) == p::BUFFER_SIZE);
static_assert(offsetof(EVENT_TRACE_PROPERTIES, MinimumBuffers) == p::MINIMUM_BUFFERS);
static_assert(offsetof(EVENT_TRACE_PROPERTIES, MaximumBuffers) == p::MAXIMUM_BUFFERS);
static_assert(offsetof(EVENT_TRACE_PROPERTIES, LogFileMode) == p::LOG_FILE_MODE);
static_assert(offsetof(EVENT_TRACE_PROPERTIES, FlushTimer) == p::FLUSH_TIMER);
static_assert(offsetof(EVENT_TRACE_PROPERTIES, EnableFlags) == p::ENABLE_FLAGS);
static_assert(offsetof(EVENT_TRACE_PROPERTIES, EventsLost) == p::EVENTS_LOST);
static_assert(offsetof(EVENT_TRACE_PROPERTIES, RealTimeBuffersLost) == p::REAL_TIME_BUFFERS_LOST);
static_assert(offsetof(EVENT_TRACE_PROPERTIES, LoggerNameOffset) == p::LOGGER_NAME_OFFSET);
static_assert(sizeof(EVENT_RECORD) == etw::TAMANHO_DO_REGISTRO);
static_assert(offsetof(EVENT_RECORD, EventHeader.Flags) == r::FLAGS);
static_assert(offsetof(EVENT_RECORD, EventHeader.ThreadId) == r::THREAD_ID);
static_assert(offsetof(EVENT_RECORD, EventHeader.ProcessId) == r::PROCESS_ID);
static_assert(offsetof(EVENT_RECORD, EventHeader.TimeStamp) == r::TIME_STAMP);
static_assert(offsetof(EVENT_RECORD, EventHeader.ProviderId) == r::PROVIDER_ID);
static_assert(offsetof(EVENT_RECORD, EventHeader.EventDescriptor.Id) == r::ID);
static_assert(offsetof(EVENT_RECORD, EventHeader.EventDescriptor.Version) == r::VERSION);
static_assert(offsetof(EVENT_RECORD, EventHeader.EventDescriptor.Opcode) == r::OPCODE);
static_assert(offsetof(EVENT_RECORD, UserDataLength) == r::USER_DATA_LENGTH);
static_assert(offsetof(EVENT_RECORD, UserData) == r::USER_DATA);
static_assert(RELOGIO_QPC == 1 && MODO_TEMPO_REAL == PROCESS_TRACE_MODE_REAL_TIME &&
              MODO_REGISTRO_DE_EVENTO == PROCESS_TRACE_MODE_EVENT_RECORD &&
              MODO_CARIMBO_CRU == PROCESS_TRACE_MODE_RAW_TIMESTAMP);
static_assert(RASTREAR_DPC == EVENT_TRACE_FLAG_DPC && RASTREAR_INTERRUPCAO == EVENT_TRACE_FLAG_INTERRUPT &&
              RASTREAR_CARGA_DE_IMAGEM == EVENT_TRACE_FLAG_IMAGE_LOAD);
static_assert(ERRO_INSTANCIA_WMI_NAO_ENCONTRADA == ERROR_WMI_INSTANCE_NOT_FOUND);

// The name as Windows takes it: not empty, no NUL, within the room the block keeps for it.
std::optional<std::wstring> nome_valido(std::string_view nome) {
  if (nome.empty() || nome.find('\0') != std::string_view::npos) return std::nullopt;
  std::wstring w = largo(nome);
  if (w.empty() || w.size() > etw::MAIOR_NOME) return std::nullopt;
  return w;
}

std::wstring chave_de(std::wstring w) {
  CharUpperBuffW(w.data(), static_cast<DWORD>(w.size()));
  return w;
}

std::u16string u16(const std::wstring& w) { return std::u16string(w.begin(), w.end()); }

EVENT_TRACE_PROPERTIES* como_propriedades(std::vector<std::uint8_t>& b) {
  return reinterpret_cast<EVENT_TRACE_PROPERTIES*>(b.data());
}

class TraceWin32 : public TraceAberto {
 public:
  TraceWin32(std::shared_ptr<ApiDoEtw> api, std::wstring nome, const PedidoDeConsumo& pedido)
      : api_(std::move(api)), nome_(std::move(nome)), retorno_(pedido.retorno), contexto_(pedido.contexto) {}
  ~TraceWin32() override {
    if (aberto_) api_->fechar(handle_);
  }

  ResultadoDoSo<void> abrir(std::uint32_t modo) {
    EVENT_TRACE_LOGFILEW l{};
    l.LoggerName = nome_.data();
    l.ProcessTraceMode = modo;
    l.EventRecordCallback = &ao_evento;
    l.Context = this;
    SetLastError(ERROR_SUCCESS);
    handle_ = api_->abrir(&l);
    if (handle_ == INVALID_PROCESSTRACE_HANDLE) {
      const DWORD c = GetLastError();
      return erro(c ? c : ERRO_HANDLE_INVALIDO);
    }
    aberto_ = true;
    cabecalho_.frequencia = l.LogfileHeader.PerfFreq.QuadPart;
    cabecalho_.relogio = l.LogfileHeader.ReservedFlags;
    cabecalho_.tamanho_do_ponteiro = l.LogfileHeader.PointerSize;
    return {};
  }

  CabecalhoDoRastreamento cabecalho() const override { return cabecalho_; }

  ResultadoDoSo<void> processar() override {
    const ULONG c = api_->processar(&handle_, 1, nullptr, nullptr);
    if (c != ERROR_SUCCESS) return erro(c);
    return {};
  }

 private:
  static void WINAPI ao_evento(EVENT_RECORD* e) {
    if (!e) return;
    auto* t = static_cast<TraceWin32*>(e->UserContext);
    if (!t || !t->retorno_) return;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(e), sizeof *e);
    auto registro = etw::ler_registro_de_evento(bytes, static_cast<const std::uint8_t*>(e->UserData));
    if (!registro) return;
    registro->contexto = t->contexto_;
    t->retorno_(*registro);
  }

  std::shared_ptr<ApiDoEtw> api_;
  std::wstring nome_;
  RetornoDeEvento retorno_;
  void* contexto_;
  TRACEHANDLE handle_ = INVALID_PROCESSTRACE_HANDLE;
  bool aberto_ = false;
  CabecalhoDoRastreamento cabecalho_;
};

}  // namespace

ResultadoDoSo<void> RastreamentoWin32::iniciar_sessao(std::string_view nome, const PropriedadesDaSessao& propriedades) {
  const auto w = nome_valido(nome);
  if (!w) return erro(ERRO_PARAMETRO_INVALIDO);
  auto bloco = etw::bloco_de_propriedades(propriedades, u16(*w));
  TRACEHANDLE h = 0;
  if (const ULONG c = api_->iniciar(&h, w->c_str(), como_propriedades(bloco)); c != ERROR_SUCCESS) return erro(c);
  std::lock_guard g(trava_);
  sessoes_[chave_de(*w)] = h;
  return {};
}

ResultadoDoSo<void> RastreamentoWin32::habilitar_provedor(std::string_view sessao, const Guid& provedor,
                                                          std::uint8_t nivel, std::uint64_t palavras_chave) {
  const auto w = nome_valido(sessao);
  if (!w) return erro(ERRO_PARAMETRO_INVALIDO);
  std::optional<TRACEHANDLE> h;
  {
    std::lock_guard g(trava_);
    if (auto it = sessoes_.find(chave_de(*w)); it != sessoes_.end()) h = it->second;
  }
  if (!h) {
    // Started elsewhere (another object, a run before this one): Windows says its handle.
    auto bloco = etw::bloco_de_propriedades({}, u16(*w));
    if (const ULONG c = api_->controlar(0, w->c_str(), como_propriedades(bloco), EVENT_TRACE_CONTROL_QUERY);
        c != ERROR_SUCCESS)
      return erro(c);
    h = etw::sessao_do_bloco(bloco);
  }
  GUID g{provedor.d1, provedor.d2, provedor.d3, {}};
  std::copy(provedor.d4.begin(), provedor.d4.end(), g.Data4);
  if (const ULONG c = api_->habilitar(*h, &g, EVENT_CONTROL_CODE_ENABLE_PROVIDER, nivel, palavras_chave, 0, 0, nullptr);
      c != ERROR_SUCCESS)
    return erro(c);
  return {};
}

ResultadoDoSo<void> RastreamentoWin32::parar_sessao(std::string_view nome) {
  auto r = parar_sessao_com_perdas(nome);
  if (!r) return std::unexpected(r.error());
  return {};
}

ResultadoDoSo<PerdasDaSessao> RastreamentoWin32::parar_sessao_com_perdas(std::string_view nome) {
  const auto w = nome_valido(nome);
  if (!w) return erro(ERRO_PARAMETRO_INVALIDO);
  // By name with no handle: a session a run that died left behind stops as well as one of ours.
  auto bloco = etw::bloco_de_propriedades({}, u16(*w));
  const ULONG c = api_->controlar(0, w->c_str(), como_propriedades(bloco), EVENT_TRACE_CONTROL_STOP);
  if (c == ERROR_SUCCESS || c == ERROR_WMI_INSTANCE_NOT_FOUND) {
    std::lock_guard g(trava_);
    sessoes_.erase(chave_de(*w));
  }
  if (c != ERROR_SUCCESS) return erro(c);
  return etw::perdas_do_bloco(bloco);
}

ResultadoDoSo<std::unique_ptr<TraceAberto>> RastreamentoWin32::abrir(const PedidoDeConsumo& pedido) {
  const auto w = nome_valido(pedido.sessao);
  if (!w) return erro(ERRO_PARAMETRO_INVALIDO);
  // Only live sessions, and only the callback that takes whole records: the seam names no log file.
  if (!(pedido.modo & MODO_TEMPO_REAL)) return erro(ERRO_ARQUIVO_NAO_ENCONTRADO);
  if (!(pedido.modo & MODO_REGISTRO_DE_EVENTO)) return erro(ERRO_PARAMETRO_INVALIDO);
  auto t = std::make_unique<TraceWin32>(api_, *w, pedido);
  if (auto r = t->abrir(pedido.modo); !r) return std::unexpected(r.error());
  return std::unique_ptr<TraceAberto>(std::move(t));
}

}  // namespace quelmo::so::win32
