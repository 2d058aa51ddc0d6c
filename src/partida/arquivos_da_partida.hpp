#pragma once
// The data-folder files of the match pipeline: where they live, a capped read, and setting an
// unreadable one aside so that it is never overwritten.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "so/erros.hpp"

namespace quelmo::partida {

// The text when a file has no place: no absolute data folder could be found.
inline constexpr std::string_view SEM_PASTA_DE_DADOS = "APPDATA ausente";

// <data folder>\<nome>, the data folder as every file of the program finds it.
std::string na_pasta_de_dados(std::string_view nome);
// The same, only when that folder is absolute: an elevated process never writes under the working folder.
std::optional<std::string> na_pasta_de_dados_absoluta(std::string_view nome);

bool e_ausente(so::CodigoDoSo c);

// A whole file as text. Missing: none. Longer than `limite` bytes, or not UTF-8: the texts below.
struct LeituraDeArquivo {
  enum class Tipo : std::uint8_t { Ausente, Lido, FalhaDeLeitura, Ilegivel };
  Tipo tipo = Tipo::Ausente;
  std::string texto;  // Lido
  std::string erro;   // FalhaDeLeitura: the system's text; Ilegivel: what is wrong with the content
};
LeituraDeArquivo ler_arquivo_limitado(const std::string& caminho, std::uint64_t limite);

// Renames the file to "<nome>.ilegivel-<unix>" ("-2", "-3"... when taken) and logs it at WARN with
// `motivo`; the new path, or the error when it stayed in place.
Resultado<std::string> por_de_lado(const std::string& caminho, std::string_view motivo);

}  // namespace quelmo::partida
