/*
 * Turns exceptions, std::terminate and fatal system faults into one crash text, sent to the log
 * and to a file. Explicit panics, escaped exceptions, the terminate handler and the fault callback
 * all end in gancho_de_panico, which gathers the thread's name, stack and time and builds the text
 * once for both outputs. A Panico in flight means the record was already made, so handlers that
 * meet one do not record it again. instalar_gancho_de_panico has to run first on the main thread,
 * because it fills the thread id and the fault back end read elsewhere.
 */
#include "so/falhas.hpp"

#include <cstdlib>
#include <fmt/core.h>
#include <memory>
#include <thread>

#include "base/textos.hpp"
#include "base/versao.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::base {
namespace {
// The panic hook's state is the process's: a fatal fault ends every run in it at once.
thread_local std::string nome_desta_thread;
// Until the install sets it, this is the default id, which matches no running thread, so unnamed
// threads read as "sem nome".
std::thread::id thread_principal;
// Set once a panic that will not unwind (terminate or signal) is being recorded.
std::atomic<bool> ja_registrando_fatal{false};

// The back end's handlers and stack reader, kept from the install on: a fault may come after the
// platform that gave them is gone.
std::shared_ptr<so::FalhasFatais>& falhas_do_sistema = *new std::shared_ptr<so::FalhasFatais>();
std::mutex trava_das_falhas;

std::string capturar_pilha() {
  std::shared_ptr<so::FalhasFatais> f;
  {
    // The lock covers only the pointer copy; the copy then keeps the back end alive while pilha()
    // runs without holding up other threads.
    std::lock_guard g(trava_das_falhas);
    f = falhas_do_sistema;
  }
  std::string p = f ? f->pilha() : std::string();
  return p.empty() ? "(pilha indisponível)\n" : p;
}

// Two panics in one second must not overwrite each other: "falha-<stamp>.txt", then
// "falha-<stamp>_02.txt" and so on, which still sort by name after the first.
std::string nome_livre(const std::string& pasta, const std::string& carimbo) {
  auto& arq = so::arquivos();
  std::string caminho = juntar_caminho(pasta, "falha-" + carimbo + ".txt");
  // With the plain name and _02 taken, n=2 moves on to _02, n=3 to _03, and n=4 finds that one
  // free and stops. The search goes no further than _99.
  for (int n = 2; n <= 99 && arq.metadados(caminho); ++n)
    caminho = juntar_caminho(pasta, fmt::format("falha-{}_{:02}.txt", carimbo, n));
  return caminho;
}

void gravar_arquivo_da_falha(const std::string& texto) {
  auto dados = obter_pasta_de_dados_appdata();
  if (!dados) return;
  static std::mutex trava_do_nome;  // only keeps two panics of this process from picking one name
  // Held until the write returns, since a name counts as taken only once its file exists.
  std::lock_guard g(trava_do_nome);
  const std::string pasta = juntar_caminho(*dados, "falhas");
  (void)so::arquivos().criar_pastas(pasta);
  const std::string caminho = nome_livre(pasta, formatar_carimbo_compacto(data_hora_local_agora()));
  (void)so::arquivos().escrever(caminho, texto, /*descarregar=*/true);
}

// Rethrows to learn the exception's type. A null pointer, a null C string or a type not caught by
// name leaves tem_mensagem false, and the crash text then supplies its own wording.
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
  // The flag is shared with ao_falhar_fatalmente: the first fatal event in the process is
  // recorded, and a fault raised while recording it does not start a second record.
  if (!ja_registrando_fatal.exchange(true)) {
    auto e = std::current_exception();
    InformacaoDoPanico info = informacao_da_excecao(e, "desconhecido", 0);
    // No current exception means terminate was reached without a throw, for example by destroying
    // a joinable std::thread.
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

// Linux's numbers: only the posix back end reports signals.
const char* nome_do_sinal(std::uint32_t s) {
  switch (s) {
    case 11: return "SIGSEGV (acesso inválido à memória)";
    case 6: return "SIGABRT (programa abortado)";
    case 8: return "SIGFPE (erro aritmético)";
    case 7: return "SIGBUS (erro de barramento)";
    case 4: return "SIGILL (instrução ilegal)";
  }
  return "sinal fatal";
}

const char* nome_da_excecao(std::uint32_t c) {
  switch (c) {
    case 0xC0000005: return "acesso inválido à memória";  // EXCEPTION_ACCESS_VIOLATION
    case 0xC00000FD: return "estouro da pilha";           // EXCEPTION_STACK_OVERFLOW
    case 0xC0000094: return "divisão por zero";           // EXCEPTION_INT_DIVIDE_BY_ZERO
    case 0xC000001D: return "instrução ilegal";           // EXCEPTION_ILLEGAL_INSTRUCTION
  }
  return "exceção fatal";
}

void ao_falhar_fatalmente(const so::FalhaFatal& f) {
  if (ja_registrando_fatal.exchange(true)) return;
  // Signal 11 gives "sinal 11: SIGSEGV (acesso inválido à memória)"; exception codes are padded to
  // eight hex digits, as in "exceção 0xC0000005: acesso inválido à memória".
  const std::string mensagem = f.tipo == so::FalhaFatal::Tipo::Sinal
                                   ? fmt::format("sinal {}: {}", f.codigo, nome_do_sinal(f.codigo))
                                   : fmt::format("exceção 0x{:08X}: {}", f.codigo, nome_da_excecao(f.codigo));
  gancho_de_panico({.mensagem = mensagem, .tem_mensagem = true, .arquivo = "desconhecido", .linha = 0});
}
}  // namespace

void nomear_thread(std::string nome) { nome_desta_thread = std::move(nome); }

std::string nome_da_thread_atual() {
  // A name given through nomear_thread wins, even on the main thread.
  if (!nome_desta_thread.empty()) return nome_desta_thread;
  if (std::this_thread::get_id() == thread_principal) return "main";
  return "sem nome";
}

std::string texto_da_falha(const InformacaoDoPanico& info, std::string_view thread, std::string_view quando,
                           std::string_view pilha) {
  std::string t;
  // Line order matters: linha_de_panico logs the first four lines, which are the title, time,
  // thread and place.
  t += "QUELMO " QUELMO_VERSAO " \u2014 falha\n";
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

// "a\r\nb\n" becomes "PÂNICO: a | b": the carriage return is trimmed, and the final newline leaves
// nothing to read, so no empty piece is added.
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
  // Anything thrown while recording is dropped here; otherwise entrar_em_panico would unwind with
  // that exception instead of Panico.
  try {
    const std::string thread = nome_da_thread_atual();
    const std::string pilha = capturar_pilha();
    const std::string quando = so::ha_plataforma() ? formatar_data_hora(data_hora_local_agora()) : "?";
    const std::string texto = texto_da_falha(info, thread, quando, pilha);
    // Logged before the file is attempted, so an exception from the file work cannot cost the log
    // line. Without a platform the time is "?" and no file is written.
    anotar_no_log_sem_esperar(NivelDoLog::Error, linha_de_panico(texto));
    if (so::ha_plataforma()) gravar_arquivo_da_falha(texto);
  } catch (...) {
    // The hook never fails.
  }
}

void entrar_em_panico(std::string mensagem, std::source_location onde) {
  // Recorded before the throw, with a copy of the message, because the next line moves the
  // original into the exception.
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
  // The place recorded is the caller's, where the exception was caught, not where it was thrown.
  gancho_de_panico(informacao_da_excecao(e, onde.file_name(), onde.line()));
}

void instalar_gancho_de_panico() {
  thread_principal = std::this_thread::get_id();
  std::set_terminate(ao_terminar);
  // Without a platform this stores null: terminate is still handled, but stacks read as
  // unavailable.
  std::shared_ptr<so::FalhasFatais> f = so::ha_plataforma() ? so::plataforma().falhas_fatais : nullptr;
  {
    std::lock_guard g(trava_das_falhas);
    falhas_do_sistema = f;
  }
  // Comes after the pointer is stored, so a fault right after installation finds the stack reader,
  // and outside the lock, which capturar_pilha also takes.
  if (f) f->instalar(ao_falhar_fatalmente);
}

}  // namespace quelmo::base
