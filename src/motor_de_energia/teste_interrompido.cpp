/*
 * Finishes what an interrupted energy test left undone, on a later start. Without a backup and
 * with no product plan to rebuild, deleting that plan is enough; otherwise the full restore runs.
 */
#include "motor_de_energia/teste_interrompido.hpp"

#include "energia/pasta_de_energia.hpp"
#include "energia/powercfg.hpp"
#include "mudancas/historico.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::motor_de_energia {

std::optional<Resultado<energia::RestauracaoDoPlano>> recuperar_teste_interrompido(bool modo_seguro) {
  if (!energia::teste_em_andamento_existe()) return std::nullopt;
  // A failed check of the rights counts as not having them.
  if (auto e = so::sistema().elevado(); !e || !*e) {
    base::anotar_no_log(base::NivelDoLog::Warn,
                        "motor de energia: um teste de energia foi interrompido; o plano de antes volta na próxima "
                        "abertura como administrador");
    return std::nullopt;
  }
  bool refazer = false;
  if (!modo_seguro)
    for (const auto& e : mudancas::ler_historico_de_mudancas().entradas)
      if (e.optimization_id == "plano_quelmo") refazer = true;
  // The backup is written before anything else changes: a test cut short before it changed nothing.
  if (!refazer && !energia::existe_backup_de_energia().value_or(true)) {
    // Reached only when the backup is known to be absent: value_or(true) treats a failed check as
    // present.
    auto apagado = energia::apagar_plano_quelmo();
    if (!apagado) return falha(apagado.error());
    auto ativo = energia::ler_plano_ativo();
    if (!ativo) return falha(ativo.error());
    (void)energia::marcar_teste_em_andamento(false);
    return energia::RestauracaoDoPlano{*ativo, {}, *apagado, false};
  }
  auto r = energia::restaurar_plano_anterior(refazer);
  // The marker is cleared only on success, so a failed restore is tried again.
  if (r) (void)energia::marcar_teste_em_andamento(false);
  return r;
}

}  // namespace quelmo::motor_de_energia
