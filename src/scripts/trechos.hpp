#pragma once
// Script texts joined at compile time from pieces, so that a piece several scripts say is written once;
// the joined text is a string_view into static storage like any other script.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace quelmo::trechos {

// A piece as a template argument: a literal or a string_view constant.
struct Pedaco {
  static constexpr std::size_t MAXIMO = 512;
  char texto[MAXIMO]{};
  std::size_t tamanho = 0;
  // A longer piece is no constant expression: the build stops there.
  constexpr Pedaco(std::string_view s) : tamanho(s.size()) {
    if (s.size() > MAXIMO) throw "pedaço de script longo demais";
    std::copy(s.begin(), s.end(), texto);
  }
  constexpr Pedaco(const char* s) : Pedaco(std::string_view(s)) {}
};

namespace detalhe {
template <Pedaco... P>
struct Juntos {
  static constexpr auto texto = [] {
    std::array<char, (P.tamanho + ... + 0)> a{};
    auto fim = a.begin();
    ((fim = std::copy_n(P.texto, P.tamanho, fim)), ...);
    return a;
  }();
};
}  // namespace detalhe

template <Pedaco... P>
inline constexpr std::string_view juntos{detalhe::Juntos<P...>::texto.data(), detalhe::Juntos<P...>::texto.size()};
static_assert(juntos<"a", "", std::string_view("bc")> == "abc");

// {{placa}} and {{palavra}} quoted: the adapter's advanced property, the pipeline empty when there is none.
inline constexpr std::string_view PROPRIEDADE_DA_PLACA =
    "Get-NetAdapterAdvancedProperty -AllProperties -ErrorAction Stop | Where-Object { $_.Name -eq {{placa}} -and "
    "$_.RegistryKeyword -eq {{palavra}} }";

}  // namespace quelmo::trechos
