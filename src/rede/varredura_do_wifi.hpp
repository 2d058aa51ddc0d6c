#pragma once
// The Wi-Fi background scan held off while a game runs. Until the network side brings the switch
// and the WLAN calls, these answer "switched off, nothing held".
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"

namespace quelmo::rede {

bool ler_escolha_do_wifi();
bool varredura_do_wifi_segura();
// The message of what was held, or nothing.
Resultado<std::optional<std::string>> segurar_varredura_do_wifi(std::string_view jogo);
Resultado<void> devolver_varredura_do_wifi();

}  // namespace quelmo::rede
