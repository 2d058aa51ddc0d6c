#pragma once
// The compatibility lab note for "power plan creation": what the machine is, what the simulated
// plan creation read before and would set, how that classifies, and which test scenarios the run
// covered, as one Markdown text. Nothing on the machine changes to write it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acesso/resumo_do_sistema.hpp"
#include "acesso/sondas.hpp"

namespace quelmo::hardware {

// ---- The simulated creation of the product power plan, as the note reads it ----

enum class StatusDoAjusteDoPlano : std::uint8_t {
  Aplicado,
  JaEstavaBom,
  NaoSuportado,
  FalhouAoAplicar,
  FalhouNaVerificacao,
  Mudaria,
  Pulado,
};
std::string_view nome_do_status(StatusDoAjusteDoPlano s);

enum class DesfechoDoPlano : std::uint8_t { Sucesso, EmParte, Falhou };

struct AjusteDoPlano {
  std::string nome;
  bool suportado = true;
  std::optional<std::uint32_t> ac_antes, ac_alvo, ac_depois, dc_antes, dc_alvo, dc_depois;
  StatusDoAjusteDoPlano status = StatusDoAjusteDoPlano::Pulado;
};

struct PlanoSimulado {
  bool plano_existia = false;
  std::uint32_t aplicados = 0, ja_estavam_bons = 0, nao_suportados = 0, falhas = 0;
  DesfechoDoPlano desfecho = DesfechoDoPlano::Sucesso;
  std::vector<AjusteDoPlano> ajustes;
};

// ---- Essential Windows services and the OEM declaration ----

enum class EstadoDoServico : std::uint8_t { Desativado, Ativado, Ausente, Ilegivel };

// The Start value under HKLM\SYSTEM\CurrentControlSet\Services\<nome>: 4 disabled, any other DWORD
// enabled; no key absent; anything else unreadable.
EstadoDoServico ler_start_do_servico(std::string_view nome);

inline constexpr std::array<std::string_view, 11> SERVICOS_ESSENCIAIS = {
    "PlugPlay", "AppXSvc", "ClipSVC",  "LicenseManager", "StateRepository", "AppReadiness",
    "KeyIso",   "CryptSvc", "SamSs",   "TimeBrokerSvc",  "TokenBroker",
};

struct EssenciaisDoWindows {
  std::vector<std::pair<std::string, EstadoDoServico>> servicos;
  std::optional<std::string> fabricante_oem;
  std::optional<std::string> modelo_oem;
  std::uint32_t desativados = 0;
};
EssenciaisDoWindows verificar_servicos_essenciais();

// At least one essential service disabled and an OEM manufacturer declared: computed once per run.
bool gerenciado_pelo_oem();

// ---- The note ----

inline constexpr std::array<std::string_view, 4> CONDICOES = {
    "clean machine", "already-applied", "customer manually changed setting", "non-admin"};
inline constexpr std::array<std::string_view, 7> CLASSIFICACOES = {
    "verified", "partial", "unsupported", "blocked by policy", "requires restart/logoff", "failed", "user/OEM-managed"};
inline constexpr std::array<std::string_view, 8> CENARIOS_DO_LABORATORIO = {
    "clean machine",        "already-applied",      "non-admin if relevant", "unsupported hardware/OS",
    "policy/OEM conflict",  "restart persistence",  "rollback",              "app crash mid-operation"};
inline constexpr std::string_view CAPACIDADE_DO_RELATORIO = "power plan creation";
// The folder of lab notes the third "Related" link points into.
inline constexpr std::string_view PASTA_DAS_NOTAS_DE_LABORATORIO = "30 - Lab/Windows Compatibility";

enum class FonteDeEnergia : std::uint8_t { Tomada, Bateria, Desconhecida };

struct RelatorioDeLaboratorio {
  acesso::ResumoDoSistema resumo;
  std::string medido_em;  // "%Y-%m-%d"
  std::string classe_da_maquina;
  PlanoSimulado plano;
  std::array<bool, 8> cenarios{};
  std::optional<std::string> fabricante_oem, modelo_oem;
  std::uint32_t desativados = 0;
  FonteDeEnergia fonte_de_energia = FonteDeEnergia::Desconhecida;
  acesso::TipoDeDisco tipo_de_disco = acesso::TipoDeDisco::Desconhecido;
  std::optional<bool> vbs;
  std::size_t condicao = 0;
  std::size_t classificacao = 0;
};

// "Intel desktop (8GB)", "AMD Ryzen laptop (16GB)", "64GB workstation".
std::string classe_da_maquina(bool notebook, acesso::FabricanteDaCpu fabricante, double memoria_gib);

// What the run reads besides the summary and the plan.
struct ContextoDoRelatorio {
  acesso::ResumoDoSistema resumo;
  PlanoSimulado plano;
  EssenciaisDoWindows essenciais;
  bool gerenciado_pelo_oem = false;
  std::string medido_em;
  FonteDeEnergia fonte_de_energia = FonteDeEnergia::Desconhecida;
  std::optional<bool> vbs;
  acesso::TipoDeDisco tipo_de_disco = acesso::TipoDeDisco::Desconhecido;
};
// Condition, classification, class and scenarios decided from what was read.
RelatorioDeLaboratorio relatorio_de(ContextoDoRelatorio c);

// FNV-1a 32 of "<cpu>|<gpu>|<GiB, no decimals>|<build>", eight lower-case hex digits.
std::string identificador_do_relatorio(const acesso::ResumoDoSistema& r);

// The Windows item: the product name, which already names its edition ("Windows 11 Pro"); the
// EditionID only stands in when the name could not be read.
std::string windows_do_relatorio(const acesso::ResumoDoSistema& r);

// Appends "- **<rotulo>**: <valor>" and a newline.
void escrever_item_do_relatorio(std::string& texto, std::string_view rotulo, std::string_view valor);
std::string montar_relatorio_de_laboratorio(const RelatorioDeLaboratorio& r);

}  // namespace quelmo::hardware
