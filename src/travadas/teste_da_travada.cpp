#include "travadas/teste_da_travada.hpp"

#include "base/pastas.hpp"
#include "base/textos.hpp"
#include "mudancas/pendencia.hpp"

namespace quelmo::travadas {

bool teste_da_travada_em_andamento() { return mudancas::TRAVADA_RODANDO.load(); }

std::optional<std::string> caminho_do_teste_da_travada() {
  auto pasta = base::obter_pasta_de_dados_appdata();
  if (!pasta) return std::nullopt;
  return base::juntar_caminho(*pasta, "teste_da_travada.json");
}

}  // namespace quelmo::travadas
