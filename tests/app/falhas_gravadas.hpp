#pragma once
// The crash texts the panic hook has left in the simulated PC's data folder.
#include <string>
#include <vector>

#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::teste {

inline std::vector<std::string> falhas_gravadas() {
  std::vector<std::string> textos;
  auto dados = base::obter_pasta_de_dados_appdata();
  if (!dados) return textos;
  const std::string pasta = *dados + "\\falhas";
  auto lista = so::arquivos().listar(pasta);
  if (!lista) return textos;
  for (const auto& e : *lista)
    if (auto t = so::arquivos().ler(pasta + "\\" + e.nome)) textos.push_back(*t);
  return textos;
}

}  // namespace quelmo::teste
