#include "ajustes/plano_quelmo_simulado.hpp"

#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "acesso/sondas.hpp"
#include "ajustes/lista.hpp"
#include "ajustes/plano_quelmo_minimo.hpp"
#include "base/tempo.hpp"
#include "mudancas/setters.hpp"
#include "so/plataforma.hpp"

namespace quelmo::ajustes {
namespace {

using hardware::AjusteDoPlano;
using hardware::StatusDoAjusteDoPlano;

constexpr std::uint64_t LIMITE_DA_LISTA_S = 60;
constexpr std::string_view ALTO_DESEMPENHO = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";

}  // namespace

Resultado<hardware::PlanoSimulado> simular_plano_quelmo_ajuste_a_ajuste() {
  auto ativo = acesso::ler_plano_ativo();
  if (!ativo)
    return falha(fmt::format("Não foi possível ler qual plano de energia estava ativo antes. O plano QUELMO não foi "
                             "ativado. ({})",
                             ativo.error()));
  auto lista = acesso::rodar_comando("powercfg", {"/list"}, LIMITE_DA_LISTA_S);
  if (!lista) return falha(std::move(lista.error()));
  const auto planos = acesso::interpretar_lista_de_planos(*lista);
  const std::optional<std::string> plano = mudancas::achar_plano_quelmo_na_lista(planos);
  std::string origem = *ativo;
  for (const auto& p : planos)
    if (p.guid == ALTO_DESEMPENHO) origem = p.guid;

  hardware::PlanoSimulado r;
  r.plano_existia = plano.has_value();
  for (const auto& v : valores_do_plano_quelmo()) {
    AjusteDoPlano a;
    a.nome = std::string(v.nome);
    const std::string_view esquema = plano ? std::string_view(*plano) : std::string_view(origem);
    a.ac_antes = valor_do_plano_no_esquema(esquema, v, "ACSettingIndex");
    a.dc_antes = valor_do_plano_no_esquema(esquema, v, "DCSettingIndex");
    a.ac_alvo = v.valor;
    // Whether this Windows knows a setting shows only when it is written, which a simulation never
    // does: a value not read counts as one that would change, as montar_plano_quelmo counts it.
    if (a.ac_antes == v.valor) {
      a.status = StatusDoAjusteDoPlano::JaEstavaBom;
      ++r.ja_estavam_bons;
    } else {
      a.status = StatusDoAjusteDoPlano::Mudaria;
    }
    r.ajustes.push_back(std::move(a));
  }
  r.desfecho = hardware::DesfechoDoPlano::Sucesso;
  return r;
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
  switch (vbs_em_execucao()) {
    case VbsEmExecucao::Sim: c.vbs = true; break;
    case VbsEmExecucao::Nao: c.vbs = false; break;
    case VbsEmExecucao::NaoSabe: break;
  }
  c.tipo_de_disco = acesso::resumo_de_hardware().disco_do_sistema;
  return c;
}

}  // namespace quelmo::ajustes
