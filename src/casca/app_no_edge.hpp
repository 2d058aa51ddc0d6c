#pragma once
// The console in Microsoft Edge's app window: where Windows says Edge is, and how it is started for
// the console. Through the seam only, so it runs over the simulated PC too; the Windows host
// (casca/win32/) starts and watches the process.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::casca {

// The key Windows registers an installed program's path under (HKLM, or HKCU for a per-user install).
inline constexpr std::string_view CHAVE_DO_CAMINHO_DO_EDGE =
    R"(SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\msedge.exe)";

// The key's default value in HKLM, else in HKCU: REG_SZ, or REG_EXPAND_SZ with its %NOMES% expanded,
// quotes around it dropped; only an absolute path to a file that exists. None otherwise.
std::optional<std::string> achar_o_edge();

// The app window's first placement, in logical pixels.
struct LugarDaJanela {
  int largura = 0, altura = 0;
  std::optional<int> x, y;
};

// The arguments after the program: the address as the app, a profile of the console's own (so the
// window is a browser process of its own, whose end is the window's close), and no prompt of a
// first run, of the default browser or of sync, nor a process left in the background.
std::vector<std::string> argumentos_do_edge(std::string_view endereco, std::string_view pasta_do_perfil,
                                            const std::optional<LugarDaJanela>& lugar);

// <data folder>\perfil-do-edge.
std::string pasta_do_perfil_do_edge();

// What the person reads when there is no Edge to open: the address to open elsewhere.
std::string texto_sem_edge(std::string_view endereco);

}  // namespace quelmo::casca
