#pragma once
// The power schemes of the simulated PC as powercfg sees them, for the operator's view.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelmo::so::simulado {

struct EstadoDaMaquina;

// (GUID in lower case, name) in powercfg's order; `ativo` gets the active scheme's GUID.
std::vector<std::pair<std::string, std::string>> esquemas_de_energia(const EstadoDaMaquina& e, std::string& ativo);

struct AjusteEscolhido {
  std::string subgrupo, ajuste;  // lower case
};
// "<subgroup>/<setting>" or a setting alias (PROCTHROTTLEMAX), among the settings this machine shows.
std::optional<AjusteEscolhido> escolher_ajuste_de_energia(const EstadoDaMaquina& e, std::string_view texto);
// The AC and DC index as powercfg shows them: the scheme's own values, else its defaults.
std::pair<std::uint32_t, std::uint32_t> indices_de_energia(const EstadoDaMaquina& e, std::string_view esquema,
                                                            const AjusteEscolhido& a);
// What a person does by hand in the Control Panel: no fault rule applies. False for an unknown scheme.
bool ativar_esquema_a_mao(EstadoDaMaquina& e, std::string_view esquema);
bool gravar_indice_a_mao(EstadoDaMaquina& e, std::string_view esquema, const AjusteEscolhido& a, bool tomada,
                         std::uint32_t valor);

}  // namespace quelmo::so::simulado
