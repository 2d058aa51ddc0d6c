#pragma once
// The outcome of one start-up recovery step: what an area's undo of its interrupted work tells the
// shell's recovery task.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace quelmo::app {

// How one step ended.
struct DesfechoDaEtapa {
  enum class Tipo : std::uint8_t { NadaAFazer, Feito, Falhou };
  Tipo tipo = Tipo::NadaAFazer;
  // Feito: the text, or none for a success without a value. Falhou: the error text.
  std::optional<std::string> texto;

  static DesfechoDaEtapa nada() { return {}; }
  static DesfechoDaEtapa feito(std::optional<std::string> texto = std::nullopt) {
    return {Tipo::Feito, std::move(texto)};
  }
  static DesfechoDaEtapa falhou(std::string erro) { return {Tipo::Falhou, std::move(erro)}; }
  bool operator==(const DesfechoDaEtapa&) const = default;
};

}  // namespace quelmo::app
