/*
 * Switches the power plan and reads it back under the plan lock, so success means that Windows
 * reports the requested GUID as active.
 */
#include "energia/trava_do_plano.hpp"

#include "acesso/resumo_do_sistema.hpp"
#include "base/textos.hpp"
#include "energia/powercfg.hpp"

namespace quelmo::energia {

Resultado<void> ativar_plano_com_a_trava(std::string_view guid, const std::lock_guard<std::recursive_mutex>& trava) {
  if (auto r = ativar_plano(guid, trava); !r) return r;
  auto ativo = acesso::ler_plano_ativo();
  if (!ativo) return falha(ativo.error());
  // A switch that was accepted but took no effect fails here, naming the plan still active.
  if (!base::iguais_sem_caixa_ascii(*ativo, guid))
    return falha("O Windows aceitou trocar o plano, mas o ativo continua " + *ativo + ".");
  return {};
}

Resultado<void> ativar_plano_e_conferir(std::string_view guid) {
  const std::lock_guard trava(trava_do_plano_quelmo());
  return ativar_plano_com_a_trava(guid, trava);
}

}  // namespace quelmo::energia
