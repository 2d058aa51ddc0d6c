#include "rede/varredura_do_wifi.hpp"

namespace quelmo::rede {

bool ler_escolha_do_wifi() { return false; }
bool varredura_do_wifi_segura() { return false; }
Resultado<std::optional<std::string>> segurar_varredura_do_wifi(std::string_view) { return std::nullopt; }
Resultado<void> devolver_varredura_do_wifi() { return {}; }

}  // namespace quelmo::rede
