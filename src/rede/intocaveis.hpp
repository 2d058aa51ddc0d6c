#pragma once
// Programs no feature may throttle, calm, slow down or test against: voice, streaming and capture,
// music, the audio engine, anti-cheats, the core of Windows, Windows security, the task manager and
// this program itself.
#include <string_view>

namespace quelmo::rede {

// `nome` as the process list gives it, in any case, with or without ".exe". Pure; any thread.
bool e_programa_intocavel(std::string_view nome);

}  // namespace quelmo::rede
