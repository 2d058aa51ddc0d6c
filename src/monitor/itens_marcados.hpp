#pragma once
// The installed games that sit on a spinning disk, in the list's order: the ones that stutter when
// they stream assets. References into the caller's list, which must outlive them.
#include <functional>
#include <span>
#include <vector>

#include "prova/midia_dos_discos.hpp"

namespace quelmo::monitor {

inline std::vector<std::reference_wrapper<const prova::MidiaDoJogo>> selecionar_itens_marcados(
    std::span<const prova::MidiaDoJogo> jogos) {
  std::vector<std::reference_wrapper<const prova::MidiaDoJogo>> r;
  for (const auto& j : jogos)
    if (j.midia == prova::TipoDeMidia::Mecanico) r.emplace_back(j);
  return r;
}

}  // namespace quelmo::monitor
