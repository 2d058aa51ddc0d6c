#pragma once
// Event tracing over ETW: sessions by name (StartTraceW, EnableTraceEx2, ControlTraceW) and
// real-time consumers (OpenTraceW, ProcessTrace, CloseTrace). Windows decides who may trace: its
// refusal (ERROR_ACCESS_DENIED without administrator rights) comes back as it is.
#include "so/win32/windows.hpp"

#include <evntrace.h>
#include <evntcons.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "so/rastreamento.hpp"

namespace quelmo::so::win32 {

// The calls, as Windows declares them; a test puts its own in their place.
struct ApiDoEtw {
  std::function<ULONG(TRACEHANDLE*, const wchar_t*, EVENT_TRACE_PROPERTIES*)> iniciar = StartTraceW;
  std::function<ULONG(TRACEHANDLE, const wchar_t*, EVENT_TRACE_PROPERTIES*, ULONG)> controlar = ControlTraceW;
  std::function<ULONG(TRACEHANDLE, const GUID*, ULONG, UCHAR, ULONGLONG, ULONGLONG, ULONG, ENABLE_TRACE_PARAMETERS*)>
      habilitar = EnableTraceEx2;
  std::function<TRACEHANDLE(EVENT_TRACE_LOGFILEW*)> abrir = OpenTraceW;
  std::function<ULONG(TRACEHANDLE*, ULONG, FILETIME*, FILETIME*)> processar = ProcessTrace;
  std::function<ULONG(TRACEHANDLE)> fechar = CloseTrace;
};

class RastreamentoWin32 : public Rastreamento {
 public:
  explicit RastreamentoWin32(ApiDoEtw api = {}) : api_(std::make_shared<ApiDoEtw>(std::move(api))) {}
  ResultadoDoSo<void> iniciar_sessao(std::string_view nome, const PropriedadesDaSessao& propriedades) override;
  ResultadoDoSo<void> habilitar_provedor(std::string_view sessao, const Guid& provedor, std::uint8_t nivel,
                                         std::uint64_t palavras_chave) override;
  ResultadoDoSo<void> parar_sessao(std::string_view nome) override;
  ResultadoDoSo<PerdasDaSessao> parar_sessao_com_perdas(std::string_view nome) override;
  ResultadoDoSo<std::unique_ptr<TraceAberto>> abrir(const PedidoDeConsumo& pedido) override;

 private:
  std::shared_ptr<ApiDoEtw> api_;
  std::mutex trava_;
  std::map<std::wstring, TRACEHANDLE> sessoes_;  // by upper-case name: the ones this object started
};

}  // namespace quelmo::so::win32
