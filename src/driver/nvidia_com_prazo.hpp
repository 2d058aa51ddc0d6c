#pragma once
// The NVIDIA global profile read for the hidden-cap search, each driver call under a deadline: a hung
// driver fails that call with a clear text, and the search goes on without it.
#include <chrono>

#include "comandos/chamada_de_driver.hpp"
#include "jogos/tetos_escondidos.hpp"

namespace quelmo::driver {

inline constexpr std::chrono::seconds PRAZO_DA_CHAMADA_NVIDIA = app::PRAZO_DA_CHAMADA_DE_DRIVER;

// Library, GPUs, session, settings, base profile, the limiter and vertical sync; the session is closed
// on every path (by the hung call's thread itself, once the driver answers).
jogos::LeituraDaNvidia ler_tetos_da_nvidia(std::chrono::nanoseconds prazo = PRAZO_DA_CHAMADA_NVIDIA);

// The whole search with the driver read above.
jogos::TetosEscondidos procurar_tetos_escondidos();

}  // namespace quelmo::driver
