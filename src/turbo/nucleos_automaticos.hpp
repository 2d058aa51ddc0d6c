#pragma once
// The core-set decision from the two comparisons of a game's test, and the round that pins each new
// process of a game whose stored choice is the performance cores.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/resultado.hpp"
#include "medicao/estatistica.hpp"

namespace quelmo::turbo {

enum class EscolhaDeNucleos : std::uint8_t { TodosOsNucleos, SoDesempenho };

// Performance cores only when the 1% low does not drop and either the average rises, or the 1% low
// rises while the average does not drop.
EscolhaDeNucleos decidir_escolha_de_nucleos(const medicao::repeticoes::Diferenca& fps, const medicao::repeticoes::Diferenca& low);

struct ProcessoEmExecucao {
  std::uint32_t pid = 0;
  std::string nome;
};

struct AmbienteDosNucleosAutomaticos {
  // The lower-case executables stored with SoDesempenho (a missing or invalid store is empty).
  std::function<std::vector<std::string>()> nomes_so_desempenho;
  // The performance mask; none when there is no topology, it is not hybrid or has no such core.
  std::function<std::optional<std::uint64_t>()> mascara_de_desempenho;
  std::function<std::optional<std::vector<ProcessoEmExecucao>>()> processos;
  std::function<Resultado<void>(std::uint32_t pid, std::uint64_t mascara)> prender;
};

struct RodadaDosNucleos {
  std::set<std::uint32_t> tratados;
  std::vector<std::string> presos;  // executables pinned in this round
};

// One round over the handled set; a pid is tried once per process life, pinned or refused.
RodadaDosNucleos aplicar_cpuset_automatico(const AmbienteDosNucleosAutomaticos& a, std::set<std::uint32_t> tratados);

}  // namespace quelmo::turbo
