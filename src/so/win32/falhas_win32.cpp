#include "so/win32/falhas_win32.hpp"

#include "so/win32/windows.hpp"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <fmt/core.h>
#include <vector>

#include "so/win32/comum_win32.hpp"
#include "base/resumos.hpp"
#include "so/win32/simbolos_pe.hpp"

namespace quelmo::so::win32 {
namespace {

std::atomic<AoFalharFatalmente> ao_falhar_instalado{nullptr};

std::vector<std::uint8_t> ler_arquivo(const std::wstring& caminho) {
  std::vector<std::uint8_t> r;
  const HANDLE h = CreateFileW(caminho.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return r;
  LARGE_INTEGER tamanho{};
  if (GetFileSizeEx(h, &tamanho) && tamanho.QuadPart > 0 && tamanho.QuadPart < (LONGLONG{1} << 31)) {
    r.resize(static_cast<std::size_t>(tamanho.QuadPart));
    DWORD lido = 0;
    if (!ReadFile(h, r.data(), static_cast<DWORD>(r.size()), &lido, nullptr) || lido != r.size()) r.clear();
  }
  CloseHandle(h);
  return r;
}

// The program's functions: its own symbol table, else the one of the debug file its debug link names
// beside it, when that file is the one the program was built with (its CRC). Read once, at the first
// stack.
const std::vector<SimboloPe>& funcoes_do_programa() {
  static const std::vector<SimboloPe> funcoes = [] {
    std::wstring caminho(MAX_PATH, L'\0');
    for (;;) {
      const DWORD k = GetModuleFileNameW(nullptr, caminho.data(), static_cast<DWORD>(caminho.size()));
      if (k == 0) return std::vector<SimboloPe>{};
      if (k < caminho.size()) {
        caminho.resize(k);
        break;
      }
      caminho.resize(caminho.size() * 2);
    }
    const auto proprio = ler_arquivo(caminho);
    auto funcoes = simbolos_de_funcao(proprio);
    if (!funcoes.empty()) return funcoes;
    const auto elo = elo_de_depuracao(proprio);
    if (!elo) return funcoes;
    const auto barra = caminho.find_last_of(L"\\/");
    const auto depuracao = ler_arquivo(caminho.substr(0, barra == std::wstring::npos ? 0 : barra + 1) + largo(elo->arquivo));
    if (depuracao.empty() || base::crc32(depuracao) != elo->crc) return funcoes;
    return simbolos_de_funcao(depuracao);
  }();
  return funcoes;
}

// C++ names as written in the source, cut where a long template would bury the frame.
std::string legivel(const std::string& nome) {
  int estado = 0;
  char* d = abi::__cxa_demangle(nome.c_str(), nullptr, nullptr, &estado);
  std::string r = estado == 0 && d ? d : nome;
  std::free(d);
  constexpr std::size_t LIMITE = 400;
  if (r.size() > LIMITE) r = r.substr(0, LIMITE) + "…";
  return r;
}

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
      const auto& programa = funcoes_do_programa();
      const auto* base_do_programa = reinterpret_cast<const std::uint8_t*>(GetModuleHandleW(nullptr));
      std::string r;
      for (USHORT i = 0; i < n; ++i) {
        const auto endereco = reinterpret_cast<DWORD64>(quadros[i]);
        r += fmt::format("#{} 0x{:016x}", i, endereco);
        HMODULE modulo = nullptr;
        wchar_t nome[MAX_PATH];
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCWSTR>(quadros[i]), &modulo)) {
          const DWORD k = GetModuleFileNameW(modulo, nome, MAX_PATH);
          // The offset in the module: what the debug file answers for whatever base the image got.
          const auto rva = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(quadros[i]) -
                                                      reinterpret_cast<const std::uint8_t*>(modulo));
          r += fmt::format(" em {}+0x{:x}", k ? estreito(std::wstring_view(nome, k)) : std::string("?"), rva);
          if (reinterpret_cast<const std::uint8_t*>(modulo) == base_do_programa && !programa.empty()) {
            if (const auto* s = simbolo_em(programa, rva)) r += fmt::format(" ({}+0x{:x})", legivel(s->nome), rva - s->rva);
            r += '\n';
            continue;
          }
        }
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
