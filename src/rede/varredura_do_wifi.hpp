#pragma once
// The Wi-Fi background scan held off while a game runs: the player's switch in wifi_sem_varredura.json,
// and one process-wide slot holding the open WLAN client that switched scanning off (Windows keeps
// that setting only while the client stays open; closing it brings scanning back).
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "so/rastreamento.hpp"

namespace quelmo::rede {

inline constexpr std::string_view ARQUIVO_DA_ESCOLHA_DO_WIFI = "wifi_sem_varredura.json";

// The file's record.
struct EscolhaDoWifi {
  bool ligado = false;
};

std::optional<std::string> caminho_da_escolha_do_wifi();
// Pure: the switch in the file's text; none for anything but {"ligado": <bool>} (other keys skipped).
std::optional<bool> interpretar_escolha_do_wifi(std::string_view texto);
std::string escrever_escolha_do_wifi(bool ligado);

// Missing or unreadable: false (an unreadable file is set aside once).
bool ler_escolha_do_wifi();
// Whether the slot holds a hold now.
bool varredura_do_wifi_segura();

struct PainelDaVarredura {
  bool ligado = false;
  std::optional<std::string> agindo_em;
  std::optional<std::string> observacao;
};

// The interface GUID of the internet route's Wi-Fi adapter, or the sentence why there is none.
std::variant<so::Guid, std::string> achar_wifi_da_internet();

// The confirmation sentence of a hold made, nothing when nothing was held, or an error text.
Resultado<std::optional<std::string>> segurar_varredura_do_wifi(std::string_view jogo);
// True when a hold existed and has been given back.
Resultado<bool> devolver_varredura_do_wifi();
PainelDaVarredura painel_da_varredura_do_wifi();
// Writes the switch, then holds for the running game (true) or gives back (false) at once.
Resultado<PainelDaVarredura> gravar_escolha_do_wifi(bool ligado);

}  // namespace quelmo::rede

QUELMO_DESCRICAO(quelmo::rede::EscolhaDoWifi) {
  static constexpr std::string_view nome = "struct Estado";
  static inline const auto campos = std::tuple{campo("ligado", &rede::EscolhaDoWifi::ligado)};
};
QUELMO_DESCRICAO(quelmo::rede::PainelDaVarredura) {
  static inline const auto campos =
      std::tuple{campo("ligado", &R::ligado), campo("agindo_em", &R::agindo_em), campo("observacao", &R::observacao)};
};
