/*
 * Turns the power area's preview of the product plan into the hardware area's PlanoSimulado, then
 * gathers it with the other system readings into the context of the compatibility note. The second
 * function calls the first, and a failed preview is the one error it returns.
 */
#include "ajustes/plano_quelmo_simulado.hpp"

#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "acesso/sondas.hpp"
#include "ajustes/lista.hpp"
#include "energia/plano_quelmo.hpp"
#include "mudancas/setters.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::ajustes {

Resultado<hardware::PlanoSimulado> simular_plano_quelmo_ajuste_a_ajuste() {
  // This is the power area's builder, not the ajustes function of the same name; `true` asks for
  // the preview.
  auto r = energia::montar_plano_quelmo(true);
  if (!r) return std::unexpected(std::move(r.error()));
  hardware::PlanoSimulado p;
  p.plano_existia = r->plano_existia;
  p.aplicados = r->aplicados;
  p.ja_estavam_bons = r->ja_estavam_bons;
  p.nao_suportados = r->nao_suportados;
  p.falhas = r->falhas;
  // A preview always ends "EmParte"; the note classifies what the real build would end with, and a
  // preview can only foresee the settings this Windows lacks.
  p.desfecho = r->nao_suportados > 0 ? hardware::DesfechoDoPlano::EmParte : hardware::DesfechoDoPlano::Sucesso;
  // The braces fill each entry by position, so this order must follow the fields of the target
  // type.
  for (const auto& a : r->ajustes)
    p.ajustes.push_back({a.nome, a.suportado, a.ac_antes, a.ac_alvo, a.ac_depois, a.dc_antes, a.dc_alvo, a.dc_depois,
                         a.status});
  return p;
}

Resultado<hardware::ContextoDoRelatorio> ler_contexto_do_relatorio() {
  hardware::ContextoDoRelatorio c;
  c.resumo = acesso::resumo_do_sistema();
  auto plano = simular_plano_quelmo_ajuste_a_ajuste();
  if (!plano) return std::unexpected(std::move(plano.error()));
  c.plano = std::move(*plano);
  c.essenciais = hardware::verificar_servicos_essenciais();
  c.gerenciado_pelo_oem = hardware::gerenciado_pelo_oem();
  const base::DataHora d = base::data_hora_local_agora();
  c.medido_em = fmt::format("{:04}-{:02}-{:02}", d.ano, d.mes, d.dia);
  // GetSystemPowerStatus's AC line status, as the seam gives it.
  c.fonte_de_energia = so::sistema().energia().na_tomada ? hardware::FonteDeEnergia::Tomada : hardware::FonteDeEnergia::Bateria;
  // NaoSabe leaves c.vbs untouched, so an unknown state is not recorded as off.
  switch (vbs_em_execucao()) {
    case VbsEmExecucao::Sim: c.vbs = true; break;
    case VbsEmExecucao::Nao: c.vbs = false; break;
    case VbsEmExecucao::NaoSabe: break;
  }
  c.tipo_de_disco = acesso::resumo_de_hardware().disco_do_sistema;
  return c;
}

}  // namespace quelmo::ajustes
