#pragma once
// The installed games that sit on a spinning disk, in the list's order: the ones that stutter when
// they stream assets. References into the caller's list, which must outlive them.
#include <functional>
#include <span>
#include <vector>

#include "prova/midia_dos_discos.hpp"

namespace quelmo::prova {

inline std::vector<std::reference_wrapper<const MidiaDoJogo>> selecionar_itens_marcados(
    std::span<const MidiaDoJogo> jogos) {
  std::vector<std::reference_wrapper<const MidiaDoJogo>> r;
  for (const auto& j : jogos)
    if (j.midia == TipoDeMidia::Mecanico) r.emplace_back(j);
  return r;
}

}  // namespace quelmo::prova
