#pragma once
// Panics: an uncaught exception in any thread or task, std::terminate, and fatal signals. Each one
// leaves a "PÂNICO: " log line and a crash file falhas\falha-<stamp>.txt in the data folder.
#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace quelmo::base {

// The exception a panic unwinds with, once the hook has recorded it.
struct Panico : std::exception {
  std::string mensagem;
  explicit Panico(std::string m) : mensagem(std::move(m)) {}
  const char* what() const noexcept override { return mensagem.c_str(); }
};

struct InformacaoDoPanico {
  std::string mensagem;  // "pânico sem mensagem" is supplied when there is none
  bool tem_mensagem = true;
  std::string arquivo;
  unsigned linha = 0;
};

// Installs the process-wide hook: terminate handler and fatal-signal handlers. Call once, first
// thing, from the main thread (it also remembers which thread is "main").
void instalar_gancho_de_panico();

// Names the calling thread for crash texts.
void nomear_thread(std::string nome);
std::string nome_da_thread_atual();

// Records a panic (log line and crash file) on the calling thread. Never fails.
void gancho_de_panico(const InformacaoDoPanico& info);

// Records and then unwinds with `Panico`.
[[noreturn]] void entrar_em_panico(std::string mensagem,
                                   std::source_location onde = std::source_location::current());

// For task and thread wrappers: records an exception that escaped a task, so a caught panic still
// leaves its trace.
void registrar_excecao(std::exception_ptr e, std::source_location onde = std::source_location::current());

// Crash text of one panic (without stack capture: the caller gives it).
std::string texto_da_falha(const InformacaoDoPanico& info, std::string_view thread, std::string_view quando,
                           std::string_view pilha);

// The "PÂNICO: " log text: the first four lines of the crash text joined with " | ".
std::string linha_de_panico(std::string_view texto_da_falha);

}  // namespace quelmo::base
