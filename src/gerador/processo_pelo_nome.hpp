#pragma once
// A running process found by part of its name, for callers that only need to know that some
// program of a family (a game and its helper builds) is up.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelmo::gerador {

struct ProcessoAchado {
  std::uint32_t pid = 0;
  std::string nome;
  bool operator==(const ProcessoAchado&) const = default;
};

// A process whose lower-cased name contains the lower-cased `trecho`, from a fresh process list; none
// when none matches or the list cannot be read. An empty `trecho` matches nothing.
std::optional<ProcessoAchado> achar_processo_pelo_nome(std::string_view trecho);

}  // namespace quelmo::gerador
