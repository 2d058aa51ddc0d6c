#pragma once
// The data-folder files of the match pipeline: where they live, and the warning when the keeper sets
// one aside.
#include <optional>
#include <string>
#include <string_view>

#include "so/erros.hpp"

namespace quelmo::partida {

// The text when a file has no place: no absolute data folder could be found.
inline constexpr std::string_view SEM_PASTA_DE_DADOS = "APPDATA ausente";

// <data folder>\<nome>, the data folder as every file of the program finds it.
std::string na_pasta_de_dados(std::string_view nome);
// The same, only when that folder is absolute: an elevated process never writes under the working folder.
std::optional<std::string> na_pasta_de_dados_absoluta(std::string_view nome);

bool e_ausente(so::CodigoDoSo c);

// The WARN line of a match file set aside by the keeper: a new one starts in its place.
std::string aviso_de_novo_no_lugar(std::string_view nome, std::string_view motivo, std::string_view guardado);

}  // namespace quelmo::partida
