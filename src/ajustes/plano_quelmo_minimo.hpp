#pragma once
// The product power plan, as far as the tweak table needs it until the power area brings the full
// plan builder: a "QUELMO" plan made from Windows' High performance plan, a few processor and device
// power values set on mains power, and the plan made active.
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/resultado.hpp"

namespace quelmo::ajustes {

struct RelatorioDoPlano {
  std::optional<std::string> guid_do_plano;  // lower case
  std::optional<std::string> guid_anterior;  // the plan that was active before, lower case
  bool plano_ativo = false;                  // the product plan is the active one now
  std::uint32_t aplicados = 0;               // values written and read back
  std::uint32_t ja_estavam_bons = 0;
  std::uint32_t nao_suportados = 0;          // this Windows has no such setting
  std::uint32_t falhas = 0;
};

// One value the plan sets, on mains power only: on battery the plan keeps Windows' values on purpose.
struct ValorDoPlano {
  std::string_view nome, subgrupo, ajuste;
  std::uint32_t valor;
};
std::span<const ValorDoPlano> valores_do_plano_quelmo();

// The scheme's own value (`indice`: "ACSettingIndex" or "DCSettingIndex"), else Windows' default for
// that scheme.
std::optional<std::uint32_t> valor_do_plano_no_esquema(std::string_view esquema, const ValorDoPlano& v,
                                                       std::string_view indice);

// Creates the plan when it is missing (or updates the one there), sets its values and activates it.
// `simular`: only count what would change, touching nothing. An error when the plan that was active
// before cannot be read (nothing is touched then) or the plan cannot be made.
Resultado<RelatorioDoPlano> montar_plano_quelmo(bool simular);
// The same build for a caller already holding the product-plan lock (the lock is not recursive).
Resultado<RelatorioDoPlano> montar_plano_quelmo_com_a_trava(const std::lock_guard<std::mutex>& trava);

}  // namespace quelmo::ajustes
