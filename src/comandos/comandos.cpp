/*
 * Keeps command handlers in one sorted vector and finds them by binary search. Registration stores
 * a row's listed data beside its handler, or records why it was refused; the defect check later
 * joins those refusals with listed names that still lack a handler. Insertion and lookup must
 * share the same ordering.
 */
#include "comandos/comandos.hpp"

#include <algorithm>

#include <fmt/core.h>
#include <nlohmann/json.hpp>


namespace quelmo::app {

// The name is copied but the JSON object is held by reference, so it must outlive this reader.
ArgumentosDoComando::ArgumentosDoComando(std::string_view comando, const nlohmann::json& objeto)
    : comando_(comando), objeto_(objeto) {}

namespace {
// Rows are kept by (length, name), so a lookup only ever compares names of the caller's length.
bool antes(std::string_view a, std::string_view b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }
}  // namespace

void TabelaDeComandos::registrar(NomeListado nome, Tratador tratador) {
  const ComandoDaLista* c = nome.comando();
  if (!c) {
    recusados_.push_back(fmt::format("comando fora da lista de comandos: {}", nome.texto()));
    return;
  }
  // With rows ab and abc, zz goes between them: as long as ab but greater, and shorter than abc.
  auto it = std::lower_bound(linhas_.begin(), linhas_.end(), c->nome,
                             [](const LinhaDeComando& l, std::string_view n) { return antes(l.nome, n); });
  if (it != linhas_.end() && it->nome == c->nome) {
    recusados_.push_back(fmt::format("comando registrado duas vezes: {}", c->nome));
    return;
  }
  // Inserting can move rows, so a pointer got from achar does not survive a later registration.
  linhas_.insert(it, LinhaDeComando{std::string(c->nome), c->subsistema, c->forma,
                                    std::vector<std::string>(c->entradas.begin(), c->entradas.end()),
                                    std::move(tratador)});
}

const LinhaDeComando* TabelaDeComandos::achar(std::string_view nome) const {
  if (nome.size() < MENOR_NOME_DE_COMANDO || nome.size() > MAIOR_NOME_DE_COMANDO) return nullptr;
  auto it = std::lower_bound(linhas_.begin(), linhas_.end(), nome,
                             [](const LinhaDeComando& l, std::string_view n) { return antes(l.nome, n); });
  if (it != linhas_.end() && it->nome == nome) return &*it;
  return nullptr;
}

std::vector<std::string> TabelaDeComandos::defeitos() const {
  // A name registered twice gives one text here, since its first handler stays and achar finds it.
  std::vector<std::string> d = recusados_;
  for (const auto& c : LISTA_DE_COMANDOS)
    if (!achar(c.nome)) d.push_back(fmt::format("comando da lista sem tratador: {}", c.nome));
  return d;
}

std::string texto_de_argumento_invalido(std::string_view comando, std::string_view chave, std::string_view motivo) {
  return fmt::format("invalid args `{}` for command `{}`: {}", chave, comando, motivo);
}

std::string texto_de_chave_faltando(std::string_view comando, std::string_view chave) {
  return fmt::format("command {} missing required key {}", comando, chave);
}

}  // namespace quelmo::app
