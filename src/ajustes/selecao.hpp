#pragma once
// Which rows "Vazezevr agora" applies: the rows a fact about this machine makes worth applying by
// themselves, plus the chosen level's members, each only while Windows still differs from its target.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ajustes/ajuste.hpp"
#include "ajustes/niveis.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::ajustes {

// Rows one at a time, in catalogue order; each row's state is read when it is reached, so a row
// applied by an earlier step of the batch is seen as such.
class SelecaoParaVazezevrAgora {
 public:
  SelecaoParaVazezevrAgora(std::optional<std::vector<std::string>> only, std::optional<NivelDeAjustes> nivel,
                           const std::vector<mudancas::AppliedOptimization>& historico);
  // The next row to apply; null at the end.
  const OptimizationEntry* proximo();

 private:
  std::optional<std::vector<std::string>> only_;
  std::optional<NivelDeAjustes> nivel_;
  const std::vector<mudancas::AppliedOptimization>& historico_;
  std::size_t posicao_ = 0;
};

SelecaoParaVazezevrAgora ajustes_para_vazezevr_agora(std::optional<std::vector<std::string>> only,
                                                     std::optional<NivelDeAjustes> nivel,
                                                     const std::vector<mudancas::AppliedOptimization>& historico);

// Whether the row may be taken without a level: its class allows it now and nothing about it makes
// an unattended apply unwise.
bool pelo_caminho_automatico(const OptimizationEntry& ajuste);

}  // namespace quelmo::ajustes
