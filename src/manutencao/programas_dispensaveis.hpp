#pragma once
// Dispensable programs and Store apps: the analysis over the uninstall keys and the user's Store
// packages, the removal of one listed Store app, and Windows' installed-apps screen.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"

namespace quelmo::manutencao {

// Row 20's word: the team's setting for the hotel-booking site's domain.
inline constexpr std::string_view PALAVRA_DO_SITE_DE_HOTEIS = "booking.com";

enum class BloatwareKind : std::uint8_t { OemUtility, TrialSecurity, Sponsored, StoreApp };
std::string_view nome_do_tipo(BloatwareKind k);

struct ProgramaInstalado {
  std::string name;
  std::string publisher;
  std::uint32_t tamanho_kb = 0;
};

struct BloatwareItem {
  std::string name;
  std::string publisher;
  BloatwareKind kind = BloatwareKind::OemUtility;
  std::optional<double> size_mb;
  std::string reason;
  std::optional<std::string> package;
  bool removable_here = false;
};

struct BloatwareReport {
  std::vector<BloatwareItem> items;
  double total_mb = 0;
  std::uint64_t unmeasured = 0;
  std::uint64_t programs_scanned = 0;
  std::vector<std::string> lacunas;
};

struct RawAppx {
  std::optional<std::string> name;
  std::optional<std::string> package_full_name;
  std::optional<bool> non_removable;
};

// The listing's output read; the error is the sentence's tail after the subject.
Resultado<std::vector<RawAppx>> ler_lista_de_appx(std::string_view saida);

// What the tables make of what was read.
BloatwareReport montar_relatorio(const std::vector<ProgramaInstalado>& programas, const std::vector<RawAppx>& appx,
                                 std::vector<std::string> lacunas);
Resultado<BloatwareReport> examinar_programas_dispensaveis();

// ASCII letters, digits, '-', '.', '_'; not empty.
bool identificador_de_pacote_valido(std::string_view id);
// Only a package of this account, among the ten, and removable, reaches Remove-AppxPackage.
Resultado<std::string> remover_app_da_loja(std::string_view pacote);

inline constexpr std::uint64_t LIMITE_DA_TELA_DE_APPS_S = 60;
Resultado<std::string> abrir_tela_de_apps();

}  // namespace quelmo::manutencao

QUELMO_VARIANTES(quelmo::manutencao::BloatwareKind, "OemUtility", "TrialSecurity", "Sponsored", "StoreApp");
QUELMO_DESCRICAO(quelmo::manutencao::BloatwareItem) {
  static inline const auto campos = std::tuple{
      campo("name", &R::name),       campo("publisher", &R::publisher), campo("kind", &R::kind),
      campo("size_mb", &R::size_mb), campo("reason", &R::reason),       campo("package", &R::package),
      campo("removable_here", &R::removable_here),
  };
};
QUELMO_DESCRICAO(quelmo::manutencao::BloatwareReport) {
  static inline const auto campos = std::tuple{
      campo("items", &R::items),
      campo("total_mb", &R::total_mb),
      campo("unmeasured", &R::unmeasured),
      campo("programs_scanned", &R::programs_scanned),
      campo("lacunas", &R::lacunas),
  };
};
