#include "so/win32/terminal_win32.hpp"

#include "so/win32/windows.hpp"

#include <cstdio>

namespace quelmo::so::win32 {
namespace {

bool leva_a_algum_lugar(DWORD qual) {
  const HANDLE h = GetStdHandle(qual);
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void ligar_ao_console(PedidoDeConsole pedido) {
  const bool le = pedido == PedidoDeConsole::EntradaESaida;
  const bool entrada = !le || leva_a_algum_lugar(STD_INPUT_HANDLE);
  const bool saida = leva_a_algum_lugar(STD_OUTPUT_HANDLE);
  const bool erro = leva_a_algum_lugar(STD_ERROR_HANDLE);
  if (entrada && saida && erro) return;
  if (GetConsoleWindow() == nullptr) {
    if (!entrada || !AttachConsole(ATTACH_PARENT_PROCESS)) {
      if (pedido == PedidoDeConsole::SaidaNoDoPai || !AllocConsole()) return;
      // A console of its own shows the program's text as it writes it, in UTF-8.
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

}  // namespace quelmo::so::win32
