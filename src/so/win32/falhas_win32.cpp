#include "so/win32/falhas_win32.hpp"

#include "so/win32/windows.hpp"

#include <atomic>
#include <fmt/core.h>

namespace quelmo::so::win32 {
namespace {

std::atomic<AoFalharFatalmente> ao_falhar_instalado{nullptr};

// Then Windows' own handling: the process ends.
LONG WINAPI ao_excecao(EXCEPTION_POINTERS* e) {
  const DWORD codigo = e && e->ExceptionRecord ? e->ExceptionRecord->ExceptionCode : 0;
  if (auto f = ao_falhar_instalado.load()) f(FalhaFatal{FalhaFatal::Tipo::Excecao, codigo});
  return EXCEPTION_CONTINUE_SEARCH;
}

class FalhasFataisWin32 : public FalhasFatais {
 public:
  void instalar(AoFalharFatalmente ao_falhar) override {
    ao_falhar_instalado.store(ao_falhar);
    // Room for the filter to run after a stack overflow.
    ULONG reserva = 256 * 1024;
    SetThreadStackGuarantee(&reserva);
    SetUnhandledExceptionFilter(ao_excecao);
  }

  std::string pilha() override {
    try {
      void* quadros[64];
      const USHORT n = RtlCaptureStackBackTrace(1, 64, quadros, nullptr);
      const HANDLE eu = GetCurrentProcess();
      static const bool simbolos = SymInitialize(eu, nullptr, TRUE) != FALSE;
      std::string r;
      for (USHORT i = 0; i < n; ++i) {
        const auto endereco = reinterpret_cast<DWORD64>(quadros[i]);
        r += fmt::format("#{} 0x{:016x}", i, endereco);
        HMODULE modulo = nullptr;
        char nome[MAX_PATH];
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCSTR>(quadros[i]), &modulo) &&
            GetModuleFileNameA(modulo, nome, MAX_PATH))
          r += fmt::format(" em {}", nome);
        alignas(SYMBOL_INFO) char espaco[sizeof(SYMBOL_INFO) + 256];
        auto* simbolo = reinterpret_cast<SYMBOL_INFO*>(espaco);
        simbolo->SizeOfStruct = sizeof(SYMBOL_INFO);
        simbolo->MaxNameLen = 255;
        DWORD64 deslocamento = 0;
        if (simbolos && SymFromAddr(eu, endereco, &deslocamento, simbolo))
          r += fmt::format(" ({}+0x{:x})", simbolo->Name, deslocamento);
        r += '\n';
      }
      return r;
    } catch (...) {
      return {};
    }
  }
};

}  // namespace

std::shared_ptr<FalhasFatais> falhas_fatais_win32() { return std::make_shared<FalhasFataisWin32>(); }

}  // namespace quelmo::so::win32
