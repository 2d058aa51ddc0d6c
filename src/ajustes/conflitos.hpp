#pragma once
// Pairs of tweaks that interact when both are applied, judged only by the change history: a pair is
// reported when both of its ids have an entry there. Reads nothing from Windows.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/registro.hpp"

namespace quelmo::ajustes {

// SeAnulam exists for completeness; no row of the table uses it.
enum class TipoDeConflito : std::uint8_t { MesmoLugar = 0, SeAnulam = 1, DependeDoOutro = 2, JuntosCustamCaro = 3 };

std::string_view nome_do_tipo_de_conflito(TipoDeConflito t);

struct ConflitoEntreAjustes {
  std::string_view id;
  std::string_view um;     // tweak ids ("plano_quelmo" is also the product plan's history id)
  std::string_view outro;
  TipoDeConflito tipo = TipoDeConflito::MesmoLugar;
  std::string_view mecanismo;
  std::string_view conselho;
  bool operator==(const ConflitoEntreAjustes&) const = default;
};

// The five known pairs, in their fixed order.
std::span<const ConflitoEntreAjustes> tabela_de_conflitos();

// The rows whose two ids are both among `aplicados` (exact, case-sensitive), in table order, each
// once. Which entry holds an id and in which order they came does not matter.
std::vector<ConflitoEntreAjustes> conflitos_presentes(std::span<const std::string> aplicados);

}  // namespace quelmo::ajustes

QUELMO_VARIANTES(quelmo::ajustes::TipoDeConflito, "MesmoLugar", "SeAnulam", "DependeDoOutro", "JuntosCustamCaro");
QUELMO_DESCRICAO(quelmo::ajustes::ConflitoEntreAjustes) {
  static inline const auto campos = std::tuple{
      campo("id", &R::id),     campo("um", &R::um),
      campo("outro", &R::outro), campo("tipo", &R::tipo),
      campo("mecanismo", &R::mecanismo), campo("conselho", &R::conselho),
  };
};
