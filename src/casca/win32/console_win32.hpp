#pragma once
// What another program sees of the console's hidden window on Windows: its class, the message its
// tray icon sends it, and the command numbers of the tray menu's items (the first item, then one up
// per item).
#include <cstdint>
#include <string_view>

namespace quelmo::casca::win32 {

inline constexpr std::string_view CLASSE_DA_JANELA_DO_CONSOLE = "QuelmoConsoleDeDesempenho";
inline constexpr std::uint32_t MENSAGEM_DA_BANDEJA = 0x8000 + 1;  // WM_APP + 1
inline constexpr std::uint32_t PRIMEIRO_ITEM_DO_MENU = 1000;

}  // namespace quelmo::casca::win32
