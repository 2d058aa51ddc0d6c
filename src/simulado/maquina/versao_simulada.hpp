#pragma once
// The graphics driver version and the Windows build of a simulated PC, changed as an update would:
// the values the machine's environment is read from (the cards' DriverVersion; CurrentBuild,
// CurrentBuildNumber and UBR).
#include <optional>
#include <string>
#include <string_view>

namespace quelmo::so::simulado {

class Maquina;

// `campo` "driver" (four numbers, every card) or "windows" ("26100" or "26100.2605"). The problem's
// text when the value does not fit or the machine cannot be saved.
std::optional<std::string> mudar_versao(Maquina& maquina, std::string_view campo, std::string_view valor);

}  // namespace quelmo::so::simulado
