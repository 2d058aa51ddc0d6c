#pragma once
// Reading one page argument of a command by its key, through the strict JSON reader.
#include <nlohmann/json.hpp>

#include "app/comandos.hpp"
#include "app/despacho.hpp"
#include "base/json.hpp"

namespace quelmo::app {

namespace detalhe {
template <class T>
struct e_opcional_de_argumento : std::false_type {};
template <class T>
struct e_opcional_de_argumento<std::optional<T>> : std::true_type {};
}  // namespace detalhe

template <class T>
Resultado<T> ArgumentosDoComando::ler(std::string_view chave) const {
  const nlohmann::json* valor = nullptr;
  if (objeto_.is_object()) {
    auto it = objeto_.find(std::string(chave));
    if (it != objeto_.end()) valor = &*it;
  }
  if (valor == nullptr) {
    if constexpr (detalhe::e_opcional_de_argumento<T>::value) {
      return T{};
    } else {
      return falha(texto_de_argumento_invalido(comando_, chave, texto_de_chave_faltando(comando_, chave)));
    }
  }
  auto r = json::ler_valor<T>(*valor);
  if (!r) return falha(texto_de_argumento_invalido(comando_, chave, r.error()));
  return r;
}

}  // namespace quelmo::app
