#pragma once
// quelmo.exe is a Windows (GUI-subsystem) program: Windows gives it no console, and its standard
// streams are whatever the one who started it handed down. The text hosts and undo-everything's log
// write there, and the terminal host reads from there: when one of those streams is missing, it is
// opened on a console.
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
void ligar_ao_console(PedidoDeConsole pedido);

}  // namespace quelmo::so::win32
