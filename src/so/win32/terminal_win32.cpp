#include "so/win32/terminal_win32.hpp"

#include "so/win32/windows.hpp"

#include <io.h>

#include <iostream>
#include <mutex>

#include "base/textos.hpp"
#include "so/win32/comum_win32.hpp"

namespace quelmo::so::win32 {
namespace {

bool leva_a_algum_lugar(DWORD qual) {
  const HANDLE h = GetStdHandle(qual);
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// The console's handle behind a C stream; null when it leads anywhere else (GetConsoleMode answers only
// for a console's).
HANDLE console_de(std::FILE* fluxo) {
  if (!fluxo) return nullptr;
  const int fd = _fileno(fluxo);
  if (fd < 0) return nullptr;
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD modo = 0;
  if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &modo)) return nullptr;
  return h;
}

struct FechamentoDoConsole {
  std::mutex trava;
  std::function<void()> pedir_saida;
  bool instalado = false;
};

FechamentoDoConsole& fechamento() {
  static FechamentoDoConsole f;
  return f;
}

BOOL WINAPI ao_evento_do_console(DWORD evento) {
  if (evento != CTRL_CLOSE_EVENT && evento != CTRL_LOGOFF_EVENT && evento != CTRL_SHUTDOWN_EVENT) return FALSE;
  std::function<void()> pedir;
  {
    std::lock_guard g(fechamento().trava);
    pedir = fechamento().pedir_saida;
  }
  if (pedir) pedir();
  // The process ends from its own exit (or when Windows' time is up), not from this return.
  for (;;) Sleep(INFINITE);
}

// Lines of several threads stay whole on the console too.
std::mutex& trava_do_console() {
  static std::mutex t;
  return t;
}

}  // namespace

bool escrever_no_fluxo(std::FILE* fluxo, std::string_view utf8) {
  if (!fluxo) return false;
  const HANDLE console = console_de(fluxo);
  if (!console) {
    const bool inteiro = std::fwrite(utf8.data(), 1, utf8.size(), fluxo) == utf8.size();
    return std::fflush(fluxo) == 0 && inteiro;
  }
  // What the C stream still holds goes first, in its order.
  std::fflush(fluxo);
  const std::wstring w = largo(utf8);
  std::lock_guard g(trava_do_console());
  for (std::size_t feito = 0; feito < w.size();) {
    // The console takes a bounded piece per call.
    const DWORD pedir = static_cast<DWORD>(std::min<std::size_t>(w.size() - feito, 8192));
    DWORD escritos = 0;
    if (!WriteConsoleW(console, w.data() + feito, pedir, &escritos, nullptr) || escritos == 0) return false;
    feito += escritos;
  }
  return true;
}

FluxoDoConsole::~FluxoDoConsole() { sync(); }

FluxoDoConsole::int_type FluxoDoConsole::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  std::lock_guard g(trava_);
  pendente_.push_back(traits_type::to_char_type(c));
  if (traits_type::to_char_type(c) == '\n' && !descarregar()) return traits_type::eof();
  return c;
}

std::streamsize FluxoDoConsole::xsputn(const char* s, std::streamsize n) {
  std::lock_guard g(trava_);
  pendente_.append(s, static_cast<std::size_t>(n));
  if (std::string_view(s, static_cast<std::size_t>(n)).find('\n') != std::string_view::npos) (void)descarregar();
  return n;
}

int FluxoDoConsole::sync() {
  std::lock_guard g(trava_);
  return descarregar() ? 0 : -1;
}

bool FluxoDoConsole::descarregar() {
  const std::size_t inteiro = base::prefixo_utf8_inteiro(pendente_);
  if (inteiro == 0) return true;
  const bool ok = escrever_no_fluxo(fluxo_, std::string_view(pendente_).substr(0, inteiro));
  pendente_.erase(0, inteiro);
  return ok;
}

void encaminhar_fluxos_ao_console() {
  struct Fluxo {
    std::ostream& cpp;
    std::FILE* c;
  };
  static std::once_flag uma_vez[3];
  const Fluxo fluxos[] = {{std::cout, stdout}, {std::cerr, stderr}, {std::clog, stderr}};
  for (std::size_t i = 0; i < std::size(fluxos); ++i) {
    if (!console_de(fluxos[i].c)) continue;
    std::call_once(uma_vez[i], [&f = fluxos[i]] {
      // Lives to the end of the process, as the stream it serves.
      f.cpp.flush();
      f.cpp.rdbuf(new FluxoDoConsole(f.c));
    });
  }
}

void ao_fechar_o_console(std::function<void()> pedir_saida) {
  auto& f = fechamento();
  std::lock_guard g(f.trava);
  f.pedir_saida = std::move(pedir_saida);
  if (!f.instalado) f.instalado = SetConsoleCtrlHandler(ao_evento_do_console, TRUE) != FALSE;
}

void ligar_ao_console(PedidoDeConsole pedido) {
  const bool le = pedido == PedidoDeConsole::EntradaESaida;
  const bool entrada = !le || leva_a_algum_lugar(STD_INPUT_HANDLE);
  const bool saida = leva_a_algum_lugar(STD_OUTPUT_HANDLE);
  const bool erro = leva_a_algum_lugar(STD_ERROR_HANDLE);
  if (!(entrada && saida && erro)) {
    if (GetConsoleWindow() == nullptr) {
      if (!entrada || !AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (pedido == PedidoDeConsole::SaidaNoDoPai || !AllocConsole()) return;
        // A console of its own is UTF-8 both ways, for bytes written past the C++ streams too.
        SetConsoleOutputCP(CP_UTF8);
        SetConsoleCP(CP_UTF8);
      }
    }
    // The C runtime took its streams from the handles the process started with: a missing one is
    // opened again on the console's own device.
    if (!entrada) (void)_wfreopen(L"CONIN$", L"r", stdin);
    if (!saida) (void)_wfreopen(L"CONOUT$", L"w", stdout);
    if (!erro) (void)_wfreopen(L"CONOUT$", L"w", stderr);
  }
  encaminhar_fluxos_ao_console();
}

}  // namespace quelmo::so::win32
