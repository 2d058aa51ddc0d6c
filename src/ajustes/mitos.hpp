#pragma once
// The popular optimisations the program refuses to make, each with why.
#include <cstdint>
#include <span>
#include <string_view>

#include "base/json.hpp"

namespace quelmo::ajustes {

// Placebo: no measurable effect; Redundante: Windows already does it; Prejudicial: it does harm.
enum class NaturezaDoMito : std::uint8_t { Placebo = 0, Redundante = 1, Prejudicial = 2 };

std::string_view nome_da_natureza(NaturezaDoMito n);

struct Mito {
  std::string_view id;
  std::string_view nome;
  NaturezaDoMito natureza = NaturezaDoMito::Placebo;
  std::string_view porque;
  bool operator==(const Mito&) const = default;
};

// The 26 rows in their fixed order.
std::span<const Mito> tabela_de_mitos();

// {"id","nome","natureza","porque"} per row.
json::JsonOrdenado mitos_para_json(std::span<const Mito> mitos);

}  // namespace quelmo::ajustes
