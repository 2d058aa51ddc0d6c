#include "ajustes/plano_quelmo_simulado.hpp"

#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "acesso/sondas.hpp"
#include "ajustes/lista.hpp"
#include "base/tempo.hpp"
#include "mudancas/setters.hpp"
#include "so/plataforma.hpp"

namespace quelmo::ajustes {
namespace {

using hardware::AjusteDoPlano;
using hardware::StatusDoAjusteDoPlano;

constexpr std::uint64_t LIMITE_S = 60;
constexpr std::string_view ALTO_DESEMPENHO = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
constexpr std::string_view ESQUEMAS = R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes)";

struct ValorDoPlano {
  std::string_view nome, subgrupo, ajuste;
  std::uint32_t valor;
};
// Kept in step with plano_quelmo_minimo.cpp: mains power only, battery keeps Windows' values.
constexpr ValorDoPlano VALORES[] = {
    {"Estado mínimo do processador", "54533251-82be-4824-96c1-47b60b740d00", "893dee8e-2bef-41e0-89c6-b55d0929964c", 100},
    {"Núcleos sempre ativos", "54533251-82be-4824-96c1-47b60b740d00", "0cc5b647-c1df-4637-891a-dec35c318583", 100},
    {"Suspensão seletiva de USB", "2a737441-1930-4402-8d77-b2bebba308a3", "48e6b7a6-50f5-4782-a5d4-53bb8f07e226", 0},
    {"Economia de energia do link PCIe", "501a4d13-42af-4429-9fd1-a8218c268e20", "ee12f906-d277-404b-b6da-e5fa1a576df5", 0},
};

// The scheme's own value, else Windows' default for it: the product plan when it exists, else the
// plan it would be copied from.
std::optional<std::uint32_t> valor_lido(std::string_view esquema, const ValorDoPlano& v, std::string_view nome) {
  const std::string chave = fmt::format("{}\\{}\\{}\\{}", ESQUEMAS, esquema, v.subgrupo, v.ajuste);
  if (auto lido = acesso::ler_valor_do_registro("HKLM", chave, nome);
      lido && lido->kind == mudancas::TipoDeValorAnterior::Dword)
    return lido->dword;
  return mudancas::ler_indice_de_energia_no_registro(esquema, v.subgrupo, v.ajuste, nome);
}

}  // namespace

Resultado<hardware::PlanoSimulado> simular_plano_quelmo_ajuste_a_ajuste() {
  auto ativo = acesso::ler_plano_ativo();
  if (!ativo)
    return falha(fmt::format("Não foi possível ler qual plano de energia estava ativo antes. O plano QUELMO não foi "
                             "ativado. ({})",
                             ativo.error()));
  auto lista = acesso::rodar_comando("powercfg", {"/list"}, LIMITE_S);
  if (!lista) return falha(std::move(lista.error()));
  const auto planos = acesso::interpretar_lista_de_planos(*lista);
  const std::optional<std::string> plano = mudancas::achar_plano_quelmo_na_lista(planos);
  std::string origem = *ativo;
  for (const auto& p : planos)
    if (p.guid == ALTO_DESEMPENHO) origem = p.guid;

  hardware::PlanoSimulado r;
  r.plano_existia = plano.has_value();
  for (const auto& v : VALORES) {
    AjusteDoPlano a;
    a.nome = std::string(v.nome);
    const std::string_view esquema = plano ? std::string_view(*plano) : std::string_view(origem);
    a.ac_antes = valor_lido(esquema, v, "ACSettingIndex");
    a.dc_antes = valor_lido(esquema, v, "DCSettingIndex");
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
