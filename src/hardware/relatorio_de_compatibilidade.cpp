/*
 * Builds the compatibility lab note in two stages: relatorio_de decides,
 * montar_relatorio_de_laboratorio prints. The decisions are stored as indexes into CONDICOES and
 * CLASSIFICACOES and as one flag per test scenario, so the order of those tables is part of the
 * logic here. The service and OEM checks read the registry, and gerenciado_pelo_oem keeps its
 * answer in an object held by so::plataforma(). The plan arrives already simulated, and its counts
 * are printed as they come.
 */
#include "hardware/relatorio_de_compatibilidade.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include "acesso/brancos.hpp"
#include "acesso/registro.hpp"
#include "base/resumos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::hardware {
namespace {

using mudancas::TipoDeValorAnterior;

constexpr std::string_view OEM = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\OEMInformation)";

// Nothing for a value that can't be read, is not text or is only white space, so a blank field
// does not count as an OEM declaration. The text itself is returned untrimmed.
std::optional<std::string> texto_oem(std::string_view nome) {
  auto v = acesso::ler_valor_do_registro("HKLM", OEM, nome);
  if (!v || v->kind != TipoDeValorAnterior::Text) return std::nullopt;
  if (acesso::aparar_brancos(v->texto).empty()) return std::nullopt;
  return v->texto;
}

std::uint32_t arredondado(double m) {
  const double r = std::round(m);
  // Written as a negated test so that NaN gives 0 too, along with negatives and whatever rounds to
  // zero.
  if (!(r > 0)) return 0;
  // Converting a double that does not fit the integer type is undefined, so large values are
  // capped first.
  if (r > static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(r);
}

// Picks a nominal size for a measured one, which tends to be a little lower. The list must ascend,
// as the first size that fits wins: 15.8 passes over 12 (limit 12.5) and gives 16. Above the last
// entry the figure is just rounded, so 384.2 gives 384.
template <std::size_t N>
std::uint32_t primeiro_tamanho(const std::uint32_t (&tamanhos)[N], double m) {
  for (std::uint32_t t : tamanhos)
    if (m <= t + 0.5) return t;
  return arredondado(m);
}

std::string ou_traco(const std::optional<std::uint32_t>& v) { return v ? fmt::format("{}", *v) : "-"; }
std::string_view sim_nao(bool b) { return b ? "yes" : "no"; }

// Read once per run.
struct Oem {
  std::once_flag uma_vez;
  bool valor = false;
};
Oem& oem_da_execucao() { return so::plataforma().pertences.obter<Oem>([] { return std::make_shared<Oem>(); }); }

}  // namespace

std::string_view nome_do_status(StatusDoAjusteDoPlano s) {
  switch (s) {
    case StatusDoAjusteDoPlano::Aplicado: return "Aplicado";
    case StatusDoAjusteDoPlano::JaEstavaBom: return "JaEstavaBom";
    case StatusDoAjusteDoPlano::NaoSuportado: return "NaoSuportado";
    case StatusDoAjusteDoPlano::FalhouAoAplicar: return "FalhouAoAplicar";
    case StatusDoAjusteDoPlano::FalhouNaVerificacao: return "FalhouNaVerificacao";
    case StatusDoAjusteDoPlano::Mudaria: return "Mudaria";
    case StatusDoAjusteDoPlano::Pulado: return "Pulado";
  }
  return "Pulado";
}

EstadoDoServico ler_start_do_servico(std::string_view nome) {
  auto v = acesso::ler_valor_do_registro("HKLM", fmt::format(R"(SYSTEM\CurrentControlSet\Services\{})", nome), "Start");
  if (!v) return EstadoDoServico::Ilegivel;
  switch (v->kind) {
    case TipoDeValorAnterior::AbsentKey: return EstadoDoServico::Ausente;
    case TipoDeValorAnterior::Dword:
      return v->dword == 4u ? EstadoDoServico::Desativado : EstadoDoServico::Ativado;
    // A key that exists without a DWORD in Start lands here, which keeps it apart from a service
    // that is not installed.
    default: return EstadoDoServico::Ilegivel;
  }
}

EssenciaisDoWindows verificar_servicos_essenciais() {
  EssenciaisDoWindows e;
  for (std::string_view s : SERVICOS_ESSENCIAIS) {
    const EstadoDoServico estado = ler_start_do_servico(s);
    e.servicos.emplace_back(std::string(s), estado);
    // Adds 1 for true; absent and unreadable services are listed but not counted.
    e.desativados += estado == EstadoDoServico::Desativado;
  }
  e.fabricante_oem = texto_oem("Manufacturer");
  e.modelo_oem = texto_oem("Model");
  return e;
}

bool gerenciado_pelo_oem() {
  Oem& o = oem_da_execucao();
  // Concurrent first callers wait here for a single read. Later changes to the services or the OEM
  // text do not alter the stored answer. If the read throws, the flag stays unset and the next
  // call tries again.
  std::call_once(o.uma_vez, [&o] {
    const EssenciaisDoWindows e = verificar_servicos_essenciais();
    o.valor = e.desativados > 0 && e.fabricante_oem.has_value();
  });
  return o.valor;
}

// Laptops are settled first, so a 64 GB laptop stays a laptop. The limit of 60 leaves room for 64
// GB that reads as less: 63.7 gives "64GB workstation", while 47.8 on an Intel desktop gives
// "Intel desktop (48GB)".
std::string classe_da_maquina(bool notebook, acesso::FabricanteDaCpu fabricante, double m) {
  static constexpr std::uint32_t MEMORIAS[] = {2, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256};
  static constexpr std::uint32_t ESTACOES[] = {64, 96, 128, 192, 256};
  std::string_view cpu = "other-CPU";
  if (fabricante == acesso::FabricanteDaCpu::Intel) cpu = "Intel";
  if (fabricante == acesso::FabricanteDaCpu::Amd) cpu = "AMD Ryzen";
  if (notebook) return fmt::format("{} {} ({}GB)", cpu, "laptop", primeiro_tamanho(MEMORIAS, m));
  if (m < 60) return fmt::format("{} {} ({}GB)", cpu, "desktop", primeiro_tamanho(MEMORIAS, m));
  return fmt::format("{}GB workstation", primeiro_tamanho(ESTACOES, m));
}

RelatorioDeLaboratorio relatorio_de(ContextoDoRelatorio c) {
  RelatorioDeLaboratorio r;
  const auto tem = [&](StatusDoAjusteDoPlano s) {
    for (const auto& a : c.plano.ajustes)
      if (a.status == s) return true;
    return false;
  };
  const bool mudaria = tem(StatusDoAjusteDoPlano::Mudaria);
  const bool falhou_na_verificacao = tem(StatusDoAjusteDoPlano::FalhouNaVerificacao);
  const bool falhou_ao_aplicar = tem(StatusDoAjusteDoPlano::FalhouAoAplicar);
  const bool admin = c.resumo.administrador;

  // An index into CONDICOES, first match wins. Lack of administrator rights outranks the state of
  // the plan. An existing plan with at least one setting that would change is 2, "customer
  // manually changed setting"; with none it is 1, "already-applied".
  if (!admin) r.condicao = 3;
  else if (!c.plano.plano_existia) r.condicao = 0;
  else if (mudaria) r.condicao = 2;
  else r.condicao = 1;

  // A setting that failed its check counts as a conflict, and a conflict outranks the other
  // classifications. When OEM management holds as well, 6 is chosen over 3.
  const bool conflito = falhou_na_verificacao || c.gerenciado_pelo_oem;
  if (conflito) {
    r.classificacao = c.gerenciado_pelo_oem ? 6 : 3;
  } else {
    const bool falha = falhou_ao_aplicar || c.plano.desfecho == DesfechoDoPlano::Falhou;
    // Unsupported settings alone give 2, but a failure beside them gives 5. With one unsupported
    // setting, no failure and an EmParte outcome the result is still 2; EmParte gives 1 only when
    // nothing is unsupported.
    if (c.plano.nao_suportados > 0) r.classificacao = falha ? 5 : 2;
    else if (falha) r.classificacao = 5;
    else r.classificacao = c.plano.desfecho == DesfechoDoPlano::EmParte ? 1 : 0;
  }

  // Same order as CENARIOS_DO_LABORATORIO. Condition 2 ticks neither of the first two boxes, and
  // the last three stay open because nothing read here tests a restart, a rollback or a crash.
  r.cenarios = {r.condicao == 0, r.condicao == 1, !admin, c.plano.nao_suportados > 0, conflito, false, false, false};
  r.classe_da_maquina = classe_da_maquina(c.resumo.maquina.notebook, c.resumo.maquina.fabricante_da_cpu, c.resumo.memoria_gb);
  r.medido_em = std::move(c.medido_em);
  r.fabricante_oem = std::move(c.essenciais.fabricante_oem);
  r.modelo_oem = std::move(c.essenciais.modelo_oem);
  r.desativados = c.essenciais.desativados;
  r.fonte_de_energia = c.fonte_de_energia;
  r.tipo_de_disco = c.tipo_de_disco;
  r.vbs = c.vbs;
  r.resumo = std::move(c.resumo);
  r.plano = std::move(c.plano);
  return r;
}

// Memory goes in without decimals, so readings of 15.8 and 15.9 both become "16" and give the same
// id. A different separator or field order would change the ids of machines already reported.
std::string identificador_do_relatorio(const acesso::ResumoDoSistema& r) {
  return fmt::format("{:08x}", base::fnv1a_32(fmt::format("{}|{}|{:.0f}|{}", r.maquina.cpu, r.placa_de_video, r.memoria_gb, r.build)));
}

void escrever_item_do_relatorio(std::string& texto, std::string_view rotulo, std::string_view valor) {
  texto += fmt::format("- **{}**: {}\n", rotulo, valor);
}

std::string windows_do_relatorio(const acesso::ResumoDoSistema& r) {
  if (r.windows == acesso::NAO_DEU_PARA_LER && r.edicao != acesso::NAO_DEU_PARA_LER)
    return fmt::format("Windows {}", r.edicao);
  return r.windows;
}

std::string montar_relatorio_de_laboratorio(const RelatorioDeLaboratorio& r) {
  const acesso::ResumoDoSistema& s = r.resumo;
  // at() throws for an index outside the table.
  const std::string_view condicao = CONDICOES.at(r.condicao);
  std::string t;
  const auto linha = [&t](std::string_view l) {
    t += l;
    t += '\n';
  };
  // Front matter has to open the text: Markdown readers that support it look for "---" on the
  // first line.
  linha("---");
  linha("type: windows-compatibility-lab");
  linha("project: QUELMO");
  linha("source: generated-by-quelmo");
  linha(fmt::format("quelmo-version: {}", s.versao));
  linha(fmt::format("measured: {}", r.medido_em));
  linha("---");
  linha("");
  linha(fmt::format("# WIN-COMPAT-{}-{} - {} - {} - {}", r.medido_em, identificador_do_relatorio(s), r.classe_da_maquina,
                    CAPACIDADE_DO_RELATORIO, condicao));
  linha("");
  linha("> Gerada pelo QUELMO na máquina de um cliente. Nada foi alterado");
  linha("> para produzir este relatório. Renumere para a série WIN-COMPAT ao");
  linha("> promover.");
  linha("");
  linha("## Machine class");
  linha("");
  linha(fmt::format("**{}**", r.classe_da_maquina));
  linha("");
  linha(fmt::format("Capability under test: **{}**", CAPACIDADE_DO_RELATORIO));
  linha("");
  linha(fmt::format("Condition: **{}**", condicao));
  linha("");
  linha("## Detect");
  linha("");
  escrever_item_do_relatorio(t, "Windows", windows_do_relatorio(s));
  escrever_item_do_relatorio(t, "Build", s.build);
  escrever_item_do_relatorio(t, "CPU",
                             fmt::format("{} ({})", s.maquina.cpu, acesso::nome_do_fabricante(s.maquina.fabricante_da_cpu)));
  escrever_item_do_relatorio(
      t, "Cores",
      fmt::format("{} physical / {} logical",
                  s.nucleos_fisicos ? fmt::format("{}", *s.nucleos_fisicos) : std::string("?"), s.maquina.nucleos_logicos));
  escrever_item_do_relatorio(t, "GPU", s.placa_de_video);
  std::string_view disco = "Unknown";
  if (r.tipo_de_disco == acesso::TipoDeDisco::Ssd) disco = "Ssd";
  if (r.tipo_de_disco == acesso::TipoDeDisco::Hdd) disco = "Hdd";
  escrever_item_do_relatorio(t, "Storage (system)", disco);
  escrever_item_do_relatorio(t, "RAM", fmt::format("{:.1f} GB", s.memoria_gb));
  escrever_item_do_relatorio(t, "OS architecture", s.arquitetura_do_windows);
  escrever_item_do_relatorio(t, "Process bitness", s.arquitetura_do_processo);
  escrever_item_do_relatorio(t, "Elevated", sim_nao(s.administrador));
  escrever_item_do_relatorio(t, "Form factor", s.maquina.notebook ? "laptop" : "desktop");
  escrever_item_do_relatorio(t, "Battery present", sim_nao(s.maquina.tem_bateria));
  std::string_view fonte = "could not read";
  if (r.fonte_de_energia == FonteDeEnergia::Tomada) fonte = "AC";
  if (r.fonte_de_energia == FonteDeEnergia::Bateria) fonte = "battery";
  escrever_item_do_relatorio(t, "Power source now", fonte);
  escrever_item_do_relatorio(t, "Modern Standby", sim_nao(s.maquina.modern_standby));
  // An empty vbs means the read gave no answer, which must not pass for "no".
  escrever_item_do_relatorio(t, "VBS running", r.vbs ? sim_nao(*r.vbs) : std::string_view("could not read"));
  std::string oem = "not declared";
  if (r.fabricante_oem && r.modelo_oem) oem = fmt::format("{} / {}", *r.fabricante_oem, *r.modelo_oem);
  else if (r.fabricante_oem) oem = *r.fabricante_oem;
  else if (r.modelo_oem) oem = *r.modelo_oem;
  escrever_item_do_relatorio(t, "OEM/image owner", oem);
  escrever_item_do_relatorio(t, "Essential services disabled", fmt::format("{}", r.desativados));
  escrever_item_do_relatorio(t, "Active power plan",
                             fmt::format("{} ({})", s.plano_de_energia.value_or("?"), s.guid_do_plano.value_or("?")));
  linha("");
  linha("## Read before / Read after");
  linha("");
  linha("| Setting | Supported | AC before | AC target | AC after | DC before | DC target | DC after | Status |");
  linha("|---|---|---|---|---|---|---|---|---|");
  // Cells follow the order of the heading row above. A value that was not read shows as "-", which
  // keeps it apart from a real 0.
  for (const auto& a : r.plano.ajustes)
    linha(fmt::format("| {} | {} | {} | {} | {} | {} | {} | {} | {} |", a.nome, sim_nao(a.suportado), ou_traco(a.ac_antes),
                      ou_traco(a.ac_alvo), ou_traco(a.ac_depois), ou_traco(a.dc_antes), ou_traco(a.dc_alvo),
                      ou_traco(a.dc_depois), nome_do_status(a.status)));
  linha("");
  linha("## Classify");
  linha("");
  linha(fmt::format("**{}**", CLASSIFICACOES.at(r.classificacao)));
  linha("");
  // These counts are the plan's own fields, not recounted from ajustes, so whoever fills
  // PlanoSimulado must keep the two in step.
  linha(fmt::format("- applied and verified: {}", r.plano.aplicados));
  linha(fmt::format("- already correct: {}", r.plano.ja_estavam_bons));
  linha(fmt::format("- unsupported on this Windows: {}", r.plano.nao_suportados));
  linha(fmt::format("- did not take: {}", r.plano.falhas));
  linha("");
  linha("## Tests");
  linha("");
  // One index walks both arrays, so cenarios must stay as long as the table of labels.
  for (std::size_t i = 0; i < CENARIOS_DO_LABORATORIO.size(); ++i)
    linha(fmt::format("- [{}] {}", r.cenarios[i] ? "x" : " ", CENARIOS_DO_LABORATORIO[i]));
  linha("");
  linha("## Princípio do QUELMO");
  linha("");
  linha("Um ajuste não deu certo só porque o comando rodou. Ele só deu certo quando o estado pretendido foi conferido e "
        "a máquina continua dentro dos limites de segurança e de desempenho.");
  linha("");
  linha("## Related");
  linha("");
  linha("- [[10 - Projects/QUELMO/Power Plan QUELMO]]");
  linha("- [[40 - Decisions/ADR/ADR-0001 - Verificar estado após vazezevção]]");
  linha(fmt::format("- [[{}/WIN-COMPAT-0366 - 64GB workstation - power plan creation - customer manually changed setting]]",
                    PASTA_DAS_NOTAS_DE_LABORATORIO));
  return t;
}

}  // namespace quelmo::hardware
