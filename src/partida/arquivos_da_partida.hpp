#pragma once
// The data-folder files of the match pipeline: where they live, and the warning when the keeper sets
// one aside.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The WARN line of a match file set aside by the keeper: a new one starts in its place.
std::string aviso_de_novo_no_lugar(std::string_view nome, std::string_view motivo, std::string_view guardado);

// The file steps of one append to a list kept whole in a data-folder file.
// The text to read the list from; none when the file is absent, or unreadable (then set aside, with
// the warning above). A failed read is `erro_de_leitura` and the reason.
Resultado<std::optional<std::string>> texto_da_lista(const std::string& caminho, std::uint64_t limite,
                                                     std::string_view erro_de_leitura);
// A text that held no such list: set aside the same way.
Resultado<void> por_de_lado_a_lista(const std::string& caminho, std::string_view motivo);
// The list's new text written over the file, its folder made first. A failed write is
// `erro_de_gravacao` and the system's reason.
Resultado<void> gravar_a_lista(const std::string& caminho, const std::string& texto, std::string_view erro_de_gravacao);

// `item` appended to the list at `caminho`, the oldest dropped past `maximo`. `ler(texto)` gives the
// list or why the text is none; `escrever(lista)` its text.
template <class T, class Ler, class Escrever>
Resultado<void> anexar_a_lista(const std::string& caminho, std::uint64_t limite, std::size_t maximo, const T& item,
                               Ler&& ler, Escrever&& escrever, std::string_view erro_de_leitura,
                               std::string_view erro_de_gravacao) {
  auto texto = texto_da_lista(caminho, limite, erro_de_leitura);
  if (!texto) return std::unexpected(std::move(texto.error()));
  std::vector<T> lista;
  if (*texto) {
    auto l = ler(std::string_view(**texto));
    if (l) {
      lista = std::move(*l);
    } else if (auto r = por_de_lado_a_lista(caminho, l.error()); !r) {
      return r;
    }
  }
  lista.push_back(item);
  if (lista.size() > maximo) lista.erase(lista.begin(), lista.end() - static_cast<std::ptrdiff_t>(maximo));
  return gravar_a_lista(caminho, escrever(lista), erro_de_gravacao);
}

}  // namespace quelmo::partida
