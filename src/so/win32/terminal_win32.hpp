#pragma once
// quelmo.exe is a Windows (GUI-subsystem) program: Windows gives it no console, and its standard
// streams are whatever the one who started it handed down. The text hosts and undo-everything's log
// write there, and the terminal host reads from there: when one of those streams is missing, it is
// opened on a console.
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <streambuf>

namespace quelmo::so::win32 {

enum class PedidoDeConsole {
  // Output, on the console of the program that started this one (a command prompt) only.
  SaidaNoDoPai,
  // Output, on that console, else on a console of this program's own.
  Saida,
  // Input and output: a console of its own when the input is missing, since a command prompt that
  // does not wait for a windowed program would read the same keys; else as Saida.
  EntradaESaida,
};

// Streams that already lead somewhere (a file, a pipe, a console handed down) are kept as they are.
// Then the C++ streams that lead to a console are given to it as characters (`FluxoDoConsole`).
void ligar_ao_console(PedidoDeConsole pedido);

// The program's text is UTF-8. A console shows bytes in its own code page (a prompt's is the OEM one,
// 850 in Brazil: "não" would read "nÃ£o"), so what goes to a console goes as characters through
// WriteConsoleW; a file or a pipe gets the bytes unchanged. False when the write failed.
bool escrever_no_fluxo(std::FILE* fluxo, std::string_view utf8);

// A C++ stream's buffer over a C stream, written through `escrever_no_fluxo` at each line end and
// flush; a character the flush cuts in the middle waits for its last bytes. Threads may share it, as
// they share std::cout.
class FluxoDoConsole final : public std::streambuf {
 public:
  explicit FluxoDoConsole(std::FILE* fluxo) : fluxo_(fluxo) {}
  ~FluxoDoConsole() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Under trava_.
  bool descarregar();

  std::FILE* fluxo_;
  std::mutex trava_;
  std::string pendente_;
};

// Gives std::cout, std::cerr and std::clog to the console where their C stream leads to one; once.
void encaminhar_fluxos_ao_console();

// Closing the console window, signing out or shutting down sends the console's processes an event
// (CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT) whose default handler ends the process at
// once, as a crash would. From the first call on, such an event runs `pedir_saida` (the program's own
// exit request) on the thread Windows starts for it, and that thread then holds the event while the
// program ends by itself: Windows ends the process when the handler returns or its time is up (5 s
// for a close). A later call replaces the request; an empty one asks nothing and only holds.
void ao_fechar_o_console(std::function<void()> pedir_saida);

}  // namespace quelmo::so::win32
