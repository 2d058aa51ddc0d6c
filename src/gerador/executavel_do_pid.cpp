/*
 * Finds a pid in the platform's process list and returns the file name from its path, or the
 * listed name when the path yields none.
 */
#include "gerador/executavel_do_pid.hpp"

#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::gerador {

std::optional<std::string> nome_do_executavel_do_pid(std::uint32_t pid) {
  auto lista = so::informacao().processos();
  if (!lista) return std::nullopt;
  for (const auto& p : *lista) {
    if (p.pid != pid) continue;
    if (!p.caminho.empty())
      if (std::string n = base::nome_de(p.caminho); !n.empty()) return n;
    return p.nome;
  }
  return std::nullopt;
}

}  // namespace quelmo::gerador
