#pragma once
// The tweak table's record: what a tweak is called and claims, what it costs, where it is offered,
// and the ordered actions that carry it out. Rows are constant for the life of the process.
//
// Texts are views of string literals compiled into the table; nothing here owns memory that can go
// away. Kept free of JSON so that every unit of the area can include it cheaply.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quelmo::ajustes {

enum class OptimizationCategory : std::uint8_t { System = 0, Gaming = 1, Network = 2, Startup = 3, Privacy = 4 };
enum class ExpectedGain : std::uint8_t { Measurable = 0, Situational = 1, Responsiveness = 2, NoGain = 3 };

// "System", ... / "Measurable", ...: the JSON spellings.
std::string_view nome_da_categoria(OptimizationCategory c);
std::string_view nome_do_ganho(ExpectedGain g);

enum class CustoDeFps : std::uint8_t { FpsMedio = 0, UmPorCentoPior = 1, Engasgo = 2, Boost = 3 };
// "FpsMedio", ...
std::string_view nome_do_custo(CustoDeFps c);
// "pode custar FPS", ...: the label shown next to the risk.
std::string_view rotulo_do_custo(CustoDeFps c);

struct RiscoDeFps {
  std::string_view quando;
  CustoDeFps o_que = CustoDeFps::FpsMedio;
};

// Conditions a machine must meet before a tweak is offered.
namespace requisito {
struct SistemaEmSsd {};
struct MemoriaMinimaGb {
  double gb = 0;
};
struct WddmMinimo {
  std::uint32_t versao = 0;  // 2700 is WDDM 2.7
};
}  // namespace requisito
using Requisito = std::variant<requisito::SistemaEmSsd, requisito::MemoriaMinimaGb, requisito::WddmMinimo>;

enum class PerfilDeMaquina : std::uint8_t { PoucaMemoria = 0, DiscoMecanico = 1, PoucosNucleos = 2 };

// A registry value to write.
namespace dado {
struct Dword {
  std::uint32_t valor = 0;
};
struct Text {
  std::string_view valor;
};
struct Binary {
  std::span<const std::uint8_t> valor;
};
}  // namespace dado
using RegistryData = std::variant<dado::Dword, dado::Text, dado::Binary>;

// The action kinds, in declaration order. Their own namespace keeps them apart from the change
// records of the same names (mudancas::BootValor, mudancas::RedeTcp, ...).
namespace acao {
struct Registry {
  std::string_view hive;  // "HKLM" or "HKCU"
  std::string_view path;
  std::string_view name;
  RegistryData value;
};
struct DisableService {
  std::string_view name;
};
struct PlanoQuelmo {};
struct DisableNagle {};
struct DisableHibernation {};
struct MemoryCompression {
  bool enabled = false;
};
struct ClearBootLimits {};
struct GpuMsiMode {};
struct NicPowerSaving {};
struct ReservedStorage {
  bool enabled = false;
};
struct RemoveForcedPlatformClock {};
struct DisableHypervisor {};
struct AccessibilityKeysOff {};
struct JanelasVazezevdas {};
struct ClockMaximoDaPlaca {};
struct BootValor {
  std::string_view nome;
  std::string_view valor;
};
struct RedeTcp {
  std::string_view parametro;
  std::string_view valor;
};
struct RedeOffload {
  std::string_view recurso;
  std::string_view valor;
};
struct RedeAdaptador {
  std::string_view recurso;
};
}  // namespace acao

using OptimizationAction =
    std::variant<acao::Registry, acao::DisableService, acao::PlanoQuelmo, acao::DisableNagle,
                 acao::DisableHibernation, acao::MemoryCompression, acao::ClearBootLimits, acao::GpuMsiMode,
                 acao::NicPowerSaving, acao::ReservedStorage, acao::RemoveForcedPlatformClock,
                 acao::DisableHypervisor, acao::AccessibilityKeysOff, acao::JanelasVazezevdas,
                 acao::ClockMaximoDaPlaca, acao::BootValor, acao::RedeTcp, acao::RedeOffload, acao::RedeAdaptador>;

inline constexpr std::size_t QUANTIDADE_DE_VARIANTES_DE_ACAO = std::variant_size_v<OptimizationAction>;  // 19
inline constexpr std::uint8_t QUANTIDADE_DE_TIPOS_DE_ACAO = 21;

// The action's kind as one number: 0, 1, 2 for Registry with a Dword, Text or Binary value;
// 3 (DisableService) to 20 (RedeAdaptador) for the other variants in declaration order.
std::uint8_t tipo_da_acao(const OptimizationAction& a);

// The `name` of the ActionResult an action produces: "registro HKCU\…\MouseSpeed", "serviço SysMain", ...
std::string rotulo_da_acao(const OptimizationAction& a);

// The log form: `DisableService { name: "SysMain" }`, `PlanoQuelmo`,
// `Registry { hive: "HKCU", path: "Control Panel\\Mouse", name: "MouseSpeed", value: Text("0") }`.
std::string forma_de_depuracao(const OptimizationAction& a);
std::string forma_de_depuracao(const RegistryData& d);

struct OptimizationEntry {
  std::string_view id;
  std::string_view name;
  std::string_view description;
  std::string_view honest_effect;
  OptimizationCategory category = OptimizationCategory::System;
  ExpectedGain expected_gain = ExpectedGain::NoGain;
  bool requires_admin = false;
  bool requires_restart = false;
  bool reversible = true;
  bool security_tradeoff = false;
  std::optional<RiscoDeFps> risco_de_fps;
  std::optional<Requisito> requisito;
  std::vector<PerfilDeMaquina> recomendado_para;
  std::vector<OptimizationAction> actions;  // 1 to 39, run, read and described in this order
};

// Whether one of its actions is the product's power plan (which has its own check and undo).
bool cria_o_plano_quelmo(const OptimizationEntry& a);

// The 65 rows in catalogue order (the list's and the selection's order). Built on first use.
const std::vector<OptimizationEntry>& tabela_de_ajustes();

// The first row whose id equals `id` byte for byte; null when there is none.
const OptimizationEntry* achar_ajuste(std::string_view id);

// A tweak's caution: what it can cost and where that is most likely. `marcas` are 0 to 3; a row
// whose marks are all 3 gives no caution text.
struct CuidadoDoAjuste {
  std::string_view id;
  std::string_view custo;
  std::string_view mais_provavel_em;
  std::vector<std::uint8_t> marcas;
};

// The 48 caution rows in stored order, and the row of one id (null when the tweak has none).
const std::vector<CuidadoDoAjuste>& tabela_de_cuidados();
const CuidadoDoAjuste* achar_cuidado(std::string_view id);

}  // namespace quelmo::ajustes
