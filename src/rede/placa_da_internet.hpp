#pragma once
// Which adapter the traffic to an address leaves through, and what kind of link it is; and that
// adapter's interface in the WLAN service. One rule for every caller.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "so/rede.hpp"

namespace quelmo::rede {

enum class TipoDePlaca { Cabo, WiFi, Virtual, Outra };

struct PlacaDaInternet {
  std::optional<std::uint64_t> velocidade_mbps;  // none when Windows does not know it
  std::string nome_amigavel;
  std::string descricao;
  std::string nome_do_adaptador;  // "{GUID}"
  TipoDePlaca tipo = TipoDePlaca::Outra;
};

// Pure: the class of one adapter record and its speed.
TipoDePlaca classificar_placa(std::uint32_t tipo_de_interface, std::string_view descricao);
std::optional<std::uint64_t> velocidade_em_mbps(std::uint64_t envio_bps, std::uint64_t recepcao_bps);

// Blocking. None when the route or the adapter cannot be determined; the caller words that case.
std::optional<PlacaDaInternet> achar_placa_da_internet(const so::EnderecoIp& destino);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex.
std::string texto_do_guid(const so::Guid& g);

// The WLAN interface whose GUID text equals the adapter name, ignoring ASCII case.
std::optional<so::Guid> achar_interface_wifi(so::ClienteWlan& cliente, std::string_view nome_do_adaptador);

}  // namespace quelmo::rede
