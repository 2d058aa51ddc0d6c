#pragma once
// One step of a long run, as the page's progress bar shows it: step k of n, what is being done, and
// the seconds left when the run can tell them from its own fixed durations.
#include <cstdint>
#include <optional>
#include <string>

#include "base/json.hpp"

namespace quelmo::base {

struct PassoDeProgresso {
  std::uint32_t passo = 0;
  std::uint32_t total = 0;
  std::string frase;
  std::optional<std::uint32_t> restante_s = std::nullopt;
  bool operator==(const PassoDeProgresso&) const = default;
};

// {passo, total, frase, restante_s}; restante_s is null when unknown.
json::JsonOrdenado passo_de_progresso_para_json(const PassoDeProgresso& p);

}  // namespace quelmo::base
