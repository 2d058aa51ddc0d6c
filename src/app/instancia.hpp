#pragma once
// The single-instance name, shared by the start-up check and by every path that starts a new copy
// of the program (restart after a web view failure, relaunch as administrator).
//
// Hand-over: release the name just before starting the copy, so the copy does not meet it and exit;
// take it back when the start fails, so a third start still finds this instance.
#include <string_view>

namespace quelmo::app {

inline constexpr std::string_view NOME_DA_INSTANCIA_UNICA = "Local\\QuelmoConsoleDeDesempenho";

// Creates the named mutex. True when this process now holds the name (or the mutex could not be
// created at all, which counts as the first instance); false when another instance already holds it.
bool tomar_instancia_unica();

// Lets go of this process's hold on the name. Harmless when it is not held.
void soltar_instancia_unica();

// Runs `iniciar_copia` (anything that starts a new copy of the program and answers a std::expected)
// with the name let go, and takes the name back when the start failed.
template <class F>
auto com_instancia_entregue(F&& iniciar_copia) {
  soltar_instancia_unica();
  auto r = iniciar_copia();
  if (!r) (void)tomar_instancia_unica();
  return r;
}

}  // namespace quelmo::app
