#pragma once
// Reading one page argument of a command by its key, through the strict JSON reader.
#include <nlohmann/json.hpp>

#include "comandos/comandos.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"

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

template <class T>
Resultado<T> ArgumentosDoComando::ler_caminho(std::string_view chave) const {
  auto r = ler<T>(chave);
  if (!r) return r;
  const std::string* texto = nullptr;
  if constexpr (detalhe::e_opcional_de_argumento<T>::value) {
    if (*r) texto = &**r;
  } else {
    texto = &*r;
  }
  // On Windows even reading the attributes of such a path contacts the host it names.
  if (texto && base::e_caminho_de_rede_ou_dispositivo(*texto)) return falha(std::string(base::TEXTO_DE_CAMINHO_DE_REDE));
  return r;
}

}  // namespace quelmo::app
