#pragma once
// The programs that load the processor most right now, one entry per executable name with its
// instances summed, and whether Windows starts that name at sign-in.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "medicao/tabela_de_processos.hpp"

namespace quelmo::monitor {

inline constexpr std::size_t MAXIMO_DE_PROCESSOS_OCUPADOS = 8;

struct ProcessoAgrupado {
  std::string name;
  double cpu_percent = 0;  // of the whole machine, all instances
  double ram_mb = 0;
  std::uint64_t instances = 0;
  bool in_startup = false;
  bool operator==(const ProcessoAgrupado&) const = default;
};

// Groups the table by exact name (pids 0 to 4 left out: the idle process would top the list), sorts
// by use, highest first, ties in first-seen order, and keeps at most 8. `inicio` holds lower-case names.
std::vector<ProcessoAgrupado> agrupar_processos_ocupados(const medicao::TabelaDeProcessos& tabela, double logicos,
                                                         const std::set<std::string>& inicio);

}  // namespace quelmo::monitor

QUELMO_DESCRICAO(quelmo::monitor::ProcessoAgrupado) {
  static inline const auto campos = std::tuple{
      campo("name", &R::name),          campo("cpu_percent", &R::cpu_percent), campo("ram_mb", &R::ram_mb),
      campo("instances", &R::instances), campo("in_startup", &R::in_startup),
  };
};
