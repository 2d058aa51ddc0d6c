#include "partida/arquivos_da_partida.hpp"

#include <fmt/format.h>

#include "base/textos.hpp"
#include "so/pastas.hpp"

namespace quelmo::partida {

std::string na_pasta_de_dados(std::string_view nome) { return base::juntar_caminho(base::obter_pasta_de_dados(), nome); }

std::optional<std::string> na_pasta_de_dados_absoluta(std::string_view nome) {
  const std::string pasta = base::obter_pasta_de_dados();
  if (!base::e_absoluto_windows(pasta)) return std::nullopt;
  return base::juntar_caminho(pasta, nome);
}

bool e_ausente(so::CodigoDoSo c) { return c == so::ERRO_ARQUIVO_NAO_ENCONTRADO || c == so::ERRO_CAMINHO_NAO_ENCONTRADO; }

std::string aviso_de_novo_no_lugar(std::string_view nome, std::string_view motivo, std::string_view guardado) {
  return fmt::format("{} ilegível ({}): guardei como {} e comecei um novo", nome, motivo, guardado);
}

}  // namespace quelmo::partida
