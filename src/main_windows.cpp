// The program on Windows: the real machine as the platform, then the process entry. The command line
// comes in UTF-16 (wmain) so paths outside the ANSI code page survive.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/inicio.hpp"
#include "casca/hospedeiros.hpp"
#include "so/fim_do_processo.hpp"
#include "so/plataforma.hpp"
#include "so/win32/comum_win32.hpp"
#include "so/win32/plataforma_win32.hpp"
#include "so/win32/terminal_win32.hpp"

namespace {

// A windowed program starts without a console: those who read its text get one. The terminal and
// http hosts are chosen by a developer at a prompt; undo-everything (and its refused arguments) tells
// its log to the prompt that started it, when there is one, beside its message box.
void ligar_ao_console_se_pedido(const std::vector<std::string>& argumentos) {
  using quelmo::so::win32::PedidoDeConsole;
  if (quelmo::app::ler_linha_de_comando(argumentos).tipo != quelmo::app::ModoDeInicio::Tipo::Console) {
    quelmo::so::win32::ligar_ao_console(PedidoDeConsole::SaidaNoDoPai);
    return;
  }
  const auto tipo = quelmo::casca::casca_do_ambiente();
  if (!tipo) {
    // The host's refusal, for the prompt of the developer who named it.
    quelmo::so::win32::ligar_ao_console(PedidoDeConsole::SaidaNoDoPai);
  } else if (*tipo == quelmo::casca::TipoDeCasca::Terminal) {
    quelmo::so::win32::ligar_ao_console(PedidoDeConsole::EntradaESaida);
  } else if (*tipo == quelmo::casca::TipoDeCasca::Http) {
    quelmo::so::win32::ligar_ao_console(PedidoDeConsole::Saida);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  quelmo::so::instalar_plataforma(quelmo::so::win32::plataforma_win32());
  std::vector<std::string> argumentos;
  for (int i = 0; i < argc; ++i) argumentos.push_back(quelmo::so::win32::estreito(argv[i]));
  ligar_ao_console_se_pedido(argumentos);
  const int codigo = quelmo::app::run(argumentos);
  // As on Linux: background tasks run until the very end, so no static destruction; a write or a
  // change they began finishes first.
  quelmo::so::terminar_o_processo(codigo);
}
