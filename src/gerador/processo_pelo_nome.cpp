#include "gerador/processo_pelo_nome.hpp"

#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::gerador {

std::optional<ProcessoAchado> achar_processo_pelo_nome(std::string_view trecho) {
  // An empty text is in every name: no caller means "any process".
  if (trecho.empty()) return std::nullopt;
  auto lista = so::informacao().processos();
  if (!lista) return std::nullopt;
  const std::string procurado = base::minusculas(trecho);
  for (const auto& p : *lista)
    if (base::minusculas(p.nome).find(procurado) != std::string::npos) return ProcessoAchado{p.pid, p.nome};
  return std::nullopt;
}

}  // namespace quelmo::gerador
