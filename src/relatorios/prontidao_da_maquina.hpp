#pragma once
// States of Windows that make every later optimisation look as if it did nothing: a restart Windows
// still waits for, TRIM off on the system SSD, the page file on a mechanical disk, a power plan that
// did not come with Windows. One machine finding per condition found.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostico/achado_da_maquina.hpp"

namespace quelmo::relatorios {

struct RawPaginacao {
  std::string Name;
  bool Mecanico = false;
  bool operator==(const RawPaginacao&) const = default;
};

struct PlanoListado {
  std::string guid;  // as powercfg printed it
  std::string nome;  // between the first "(" and the last ")"; empty without them
  bool operator==(const PlanoListado&) const = default;
};

// Both keys, once each, of the right types; nothing otherwise.
std::optional<RawPaginacao> interpretar_paginacao_no_disco(std::string_view saida);
std::vector<PlanoListado> interpretar_planos_listados(std::string_view saida);
// Neither one of Windows' own GUIDs (braces allowed) nor named like one of Windows' plans, nor the
// program's own plan "QUELMO": then the finding names it.
bool plano_de_terceiro(std::string_view guid_ativo, const PlanoListado& plano);

// Blocking; never fails: a condition that cannot be read is not reported. Order reinicio, trim,
// paginacao, plano_de_terceiro.
std::vector<diagnostico::AchadoDaMaquina> examinar_prontidao();

}  // namespace quelmo::relatorios
