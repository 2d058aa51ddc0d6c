#pragma once
// Answers that are an internally tagged variant: {"<tag>":"<the alternative's name>", then the
// alternative's described fields}. An alternative without fields has no description.
#include <array>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/json.hpp"
#include "base/registro.hpp"

namespace quelmo::prova {

template <class... A>
json::JsonOrdenado escrever_etiquetado(std::string_view etiqueta, const std::variant<A...>& v,
                                       const std::array<std::string_view, sizeof...(A)>& nomes) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j[std::string(etiqueta)] = std::string(nomes[v.index()]);
  std::visit(
      [&](const auto& x) {
        if constexpr (json::Descrito<std::decay_t<decltype(x)>>) j.update(json::escrever(x));
      },
      v);
  return j;
}

}  // namespace quelmo::prova
