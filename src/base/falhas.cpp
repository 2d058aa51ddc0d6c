#include "base/falhas.hpp"

#ifdef _WIN32
#include "so/win32/windows.hpp"
#else
#define BACKWARD_HAS_DW 1
#include <backward.hpp>
#include <sys/mman.h>
#endif

#include <csignal>
#include <cstdlib>
#include <fmt/core.h>
#include <sstream>
#include <thread>

#include "base/log.hpp"
#include "base/pastas.hpp"
#include "base/textos.hpp"
#include "base/tempo.hpp"
#include "so/plataforma.hpp"

namespace quelmo::base {
namespace {
thread_local std::string nome_desta_thread;
std::thread::id thread_principal;
// Set once a panic that will not unwind (terminate or signal) is being recorded.
std::atomic<bool> ja_registrando_fatal{false};

#ifdef _WIN32
// Return addresses with their module and, where the symbol table knows it, the function.
std::string capturar_pilha() {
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
    return r.empty() ? "(pilha indisponível)\n" : r;
  } catch (...) {
    return "(pilha indisponível)\n";
  }
}
#else
std::string capturar_pilha() {
  try {
    backward::StackTrace st;
    st.load_here(64);
    backward::Printer impressora;
    impressora.color_mode = backward::ColorMode::never;
    impressora.address = true;
    impressora.snippet = false;
    std::ostringstream saida;
    impressora.print(st, saida);
    return saida.str();
  } catch (...) {
    return "(pilha indisponível)\n";
  }
}
#endif

// Two panics in one second must not overwrite each other: "falha-<stamp>.txt", then
// "falha-<stamp>_02.txt" and so on, which still sort by name after the first.
std::string nome_livre(const std::string& pasta, const std::string& carimbo) {
  auto& arq = so::arquivos();
  std::string caminho = juntar_caminho(pasta, "falha-" + carimbo + ".txt");
  for (int n = 2; n <= 99 && arq.metadados(caminho); ++n)
    caminho = juntar_caminho(pasta, fmt::format("falha-{}_{:02}.txt", carimbo, n));
  return caminho;
}

void gravar_arquivo_da_falha(const std::string& texto) {
  auto dados = obter_pasta_de_dados_appdata();
  if (!dados) return;
  static std::mutex trava_do_nome;  // only keeps two panics of this process from picking one name
  std::lock_guard g(trava_do_nome);
  const std::string pasta = juntar_caminho(*dados, "falhas");
  (void)so::arquivos().criar_pastas(pasta);
  const std::string caminho = nome_livre(pasta, formatar_carimbo_compacto(data_hora_local_agora()));
  (void)so::arquivos().escrever(caminho, texto, /*descarregar=*/true);
}

InformacaoDoPanico informacao_da_excecao(std::exception_ptr e, const char* arquivo, unsigned linha) {
  InformacaoDoPanico info{.mensagem = {}, .tem_mensagem = false, .arquivo = arquivo, .linha = linha};
  if (!e) return info;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    info.mensagem = ex.what();
    info.tem_mensagem = true;
  } catch (const std::string& s) {
    info.mensagem = s;
    info.tem_mensagem = true;
  } catch (const char* s) {
    info.mensagem = s ? s : "";
    info.tem_mensagem = s != nullptr;
  } catch (...) {
  }
  return info;
}

[[noreturn]] void ao_terminar() {
  if (!ja_registrando_fatal.exchange(true)) {
    auto e = std::current_exception();
    InformacaoDoPanico info = informacao_da_excecao(e, "desconhecido", 0);
    if (!e) {
      info.mensagem = "std::terminate";
      info.tem_mensagem = true;
    } else {
      try {
        std::rethrow_exception(e);
      } catch (const Panico&) {
        // Already recorded where it was raised.
        std::_Exit(101);
      } catch (...) {
      }
    }
    gancho_de_panico(info);
  }
  std::_Exit(101);
}

#ifdef _WIN32
// The unhandled-exception filter: the crash file, then Windows' own handling (the process ends).
LONG WINAPI ao_excecao_do_windows(EXCEPTION_POINTERS* e) {
  if (!ja_registrando_fatal.exchange(true)) {
    const DWORD codigo = e && e->ExceptionRecord ? e->ExceptionRecord->ExceptionCode : 0;
    const char* nome = codigo == EXCEPTION_ACCESS_VIOLATION     ? "acesso inválido à memória"
                       : codigo == EXCEPTION_STACK_OVERFLOW     ? "estouro da pilha"
                       : codigo == EXCEPTION_INT_DIVIDE_BY_ZERO ? "divisão por zero"
                       : codigo == EXCEPTION_ILLEGAL_INSTRUCTION ? "instrução ilegal"
                                                                 : "exceção fatal";
    gancho_de_panico({.mensagem = fmt::format("exceção 0x{:08X}: {}", codigo, nome), .tem_mensagem = true,
                      .arquivo = "desconhecido", .linha = 0});
  }
  return EXCEPTION_CONTINUE_SEARCH;
}
#else
const char* nome_do_sinal(int s) {
  switch (s) {
    case SIGSEGV: return "SIGSEGV (acesso inválido à memória)";
    case SIGABRT: return "SIGABRT (programa abortado)";
    case SIGFPE: return "SIGFPE (erro aritmético)";
    case SIGBUS: return "SIGBUS (erro de barramento)";
    case SIGILL: return "SIGILL (instrução ilegal)";
  }
  return "sinal fatal";
}

void ao_receber_sinal(int s) {
  // Best effort: the process is ending anyway, and the crash file is worth the risk of
  // calling functions that are not async-signal-safe.
  if (!ja_registrando_fatal.exchange(true)) {
    gancho_de_panico({.mensagem = fmt::format("sinal {}: {}", s, nome_do_sinal(s)), .tem_mensagem = true,
                      .arquivo = "desconhecido", .linha = 0});
  }
  std::signal(s, SIG_DFL);
  std::raise(s);
}
#endif
}  // namespace

void nomear_thread(std::string nome) { nome_desta_thread = std::move(nome); }

std::string nome_da_thread_atual() {
  if (!nome_desta_thread.empty()) return nome_desta_thread;
  if (std::this_thread::get_id() == thread_principal) return "main";
  return "sem nome";
}

std::string texto_da_falha(const InformacaoDoPanico& info, std::string_view thread, std::string_view quando,
                           std::string_view pilha) {
  std::string t;
  t += "QUELMO 4.0.1 \u2014 falha\n";
  t += "quando: ";
  t += quando;
  t += "\nthread: ";
  t += thread;
  t += "\nlocal: " + info.arquivo + ":" + std::to_string(info.linha) + "\n";
  t += "mensagem: " + (info.tem_mensagem ? info.mensagem : std::string("pânico sem mensagem")) + "\n";
  t += "\npilha:\n";
  t += pilha;
  if (t.back() != '\n') t += '\n';
  return t;
}

std::string linha_de_panico(std::string_view texto) {
  std::string r = "PÂNICO: ";
  for (int i = 0; i < 4 && !texto.empty(); ++i) {
    auto fim = texto.find('\n');
    std::string_view linha = texto.substr(0, fim);
    if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
    if (i) r += " | ";
    r += linha;
    texto = fim == std::string_view::npos ? std::string_view{} : texto.substr(fim + 1);
  }
  return r;
}

void gancho_de_panico(const InformacaoDoPanico& info) {
  try {
    const std::string thread = nome_da_thread_atual();
    const std::string pilha = capturar_pilha();
    const std::string quando = so::ha_plataforma() ? formatar_data_hora(data_hora_local_agora()) : "?";
    const std::string texto = texto_da_falha(info, thread, quando, pilha);
    anotar_no_log_sem_esperar(NivelDoLog::Error, linha_de_panico(texto));
    if (so::ha_plataforma()) gravar_arquivo_da_falha(texto);
  } catch (...) {
    // The hook never fails.
  }
}

void entrar_em_panico(std::string mensagem, std::source_location onde) {
  gancho_de_panico({.mensagem = mensagem, .tem_mensagem = true, .arquivo = onde.file_name(), .linha = onde.line()});
  throw Panico(std::move(mensagem));
}

void registrar_excecao(std::exception_ptr e, std::source_location onde) {
  if (!e) return;
  try {
    std::rethrow_exception(e);
  } catch (const Panico&) {
    return;  // recorded where it was raised
  } catch (...) {
  }
  gancho_de_panico(informacao_da_excecao(e, onde.file_name(), onde.line()));
}

void instalar_gancho_de_panico() {
  thread_principal = std::this_thread::get_id();
  std::set_terminate(ao_terminar);
#ifdef _WIN32
  // Room for the filter to run after a stack overflow.
  ULONG reserva = 256 * 1024;
  SetThreadStackGuarantee(&reserva);
  SetUnhandledExceptionFilter(ao_excecao_do_windows);
#else
  // An alternate stack so that a stack overflow can still be recorded.
  // Large: symbolising the stack needs room, and this is the stack the handler runs on. Mapped, not
  // filled: its pages cost nothing until a handler touches them, where zeroing 8 MiB up front
  // delayed every start.
  constexpr std::size_t TAMANHO_DA_PILHA = 8u << 20;
  static void* const pilha_alternativa =
      mmap(nullptr, TAMANHO_DA_PILHA, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (pilha_alternativa != MAP_FAILED) {
    stack_t ss{};
    ss.ss_sp = pilha_alternativa;
    ss.ss_size = TAMANHO_DA_PILHA;
    sigaltstack(&ss, nullptr);
  }
  for (int s : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) {
    struct sigaction sa {};
    sa.sa_handler = ao_receber_sinal;
    sa.sa_flags = SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(s, &sa, nullptr);
  }
#endif
}

}  // namespace quelmo::base
