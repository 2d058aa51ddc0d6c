#include "comandos/comandos.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/core.h>
#include <nlohmann/json.hpp>


namespace quelmo::app {

ArgumentosDoComando::ArgumentosDoComando(std::string_view comando, const nlohmann::json& objeto)
    : comando_(comando), objeto_(objeto) {}

namespace {
// Rows are kept by (length, name), so a lookup only ever compares names of the caller's length.
bool antes(std::string_view a, std::string_view b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }
}  // namespace

void TabelaDeComandos::registrar(LinhaDeComando linha) {
  auto it = std::lower_bound(linhas_.begin(), linhas_.end(), linha.nome,
                             [](const LinhaDeComando& l, const std::string& n) { return antes(l.nome, n); });
  if (it != linhas_.end() && it->nome == linha.nome) {
    // Two rows with one name is a wiring fault of the build, not something to serve around.
    std::fprintf(stderr, "comando registrado duas vezes: %s\n", linha.nome.c_str());
    std::abort();
  }
  linhas_.insert(it, std::move(linha));
}

const LinhaDeComando* TabelaDeComandos::achar(std::string_view nome) const {
  if (nome.size() < 5 || nome.size() > 36) return nullptr;
  auto it = std::lower_bound(linhas_.begin(), linhas_.end(), nome,
                             [](const LinhaDeComando& l, std::string_view n) { return antes(l.nome, n); });
  if (it != linhas_.end() && it->nome == nome) return &*it;
  return nullptr;
}

std::string texto_de_argumento_invalido(std::string_view comando, std::string_view chave, std::string_view motivo) {
  return fmt::format("invalid args `{}` for command `{}`: {}", chave, comando, motivo);
}

std::string texto_de_chave_faltando(std::string_view comando, std::string_view chave) {
  return fmt::format("command {} missing required key {}", comando, chave);
}

}  // namespace quelmo::app
