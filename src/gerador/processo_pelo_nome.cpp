#include "gerador/processo_pelo_nome.hpp"

#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::gerador {

std::optional<ProcessoAchado> achar_processo_pelo_nome(std::string_view texto) {
  const std::string procurado = base::minusculas(base::aparar_ascii(texto));
  if (base::contar_pontos_de_codigo(procurado) < 3) return std::nullopt;
  auto lista = so::informacao().processos();
  if (!lista) return std::nullopt;
  std::optional<ProcessoAchado> contido;
  for (const auto& p : *lista) {
    const std::string nome = base::minusculas(p.nome);
    if (nome == procurado || nome == procurado + ".exe") return ProcessoAchado{p.pid, p.nome};
    if (!contido && nome.find(procurado) != std::string::npos) contido = ProcessoAchado{p.pid, p.nome};
  }
  return contido;
}

}  // namespace quelmo::gerador
