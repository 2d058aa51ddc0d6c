#pragma once
// What a registry value was just before the program wrote or deleted it, as the change history,
// the journal and other state files store it. Lives beside the registry layer that produces it.
//
// JSON: {"kind": "Dword", "value": 5}; "Absent" and "AbsentKey" carry no "value". Two optional keys
// make the undo exact and are skipped by readers that do not know them:
//   "raw": {"type": <REG_* code>, "data": [bytes]}  the value exactly as stored, when the kind's
//          payload alone would write back another type or other bytes (REG_EXPAND_SZ, REG_MULTI_SZ,
//          REG_QWORD, a big-endian DWORD, a string without its NUL...);
//   "created_keys": <n>  for "AbsentKey": how many keys at the end of the path the write created.
// Records without them read as before: the kind's own type, and only the last key removed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"

namespace quelmo::mudancas {

enum class TipoDeValorAnterior : std::uint8_t { Absent, AbsentKey, Dword, Text, Binary };

struct ValorBruto {
  std::uint32_t tipo = 0;  // REG_* code
  std::vector<std::uint8_t> dados;
  bool operator==(const ValorBruto&) const = default;
};

struct PreviousValue {
  TipoDeValorAnterior kind = TipoDeValorAnterior::Absent;
  std::uint32_t dword = 0;          // Dword
  std::string texto;                // Text (UTF-8; a multi-string's parts joined by line feeds)
  std::vector<std::uint8_t> bytes;  // Binary
  std::optional<ValorBruto> bruto;  // Dword, Text, Binary
  std::optional<std::uint32_t> chaves_criadas;  // AbsentKey

  static PreviousValue absent() { return {}; }
  static PreviousValue absent_key(std::optional<std::uint32_t> criadas = std::nullopt) {
    PreviousValue p;
    p.kind = TipoDeValorAnterior::AbsentKey;
    p.chaves_criadas = criadas;
    return p;
  }
  static PreviousValue de_dword(std::uint32_t v) {
    PreviousValue p;
    p.kind = TipoDeValorAnterior::Dword;
    p.dword = v;
    return p;
  }
  static PreviousValue de_texto(std::string v) {
    PreviousValue p;
    p.kind = TipoDeValorAnterior::Text;
    p.texto = std::move(v);
    return p;
  }
  static PreviousValue de_binario(std::vector<std::uint8_t> v) {
    PreviousValue p;
    p.kind = TipoDeValorAnterior::Binary;
    p.bytes = std::move(v);
    return p;
  }

  bool operator==(const PreviousValue&) const = default;
};

// "Absent", "AbsentKey", "Dword", "Text", "Binary".
std::string_view nome_do_tipo(TipoDeValorAnterior tipo);

}  // namespace quelmo::mudancas

QUELMO_VARIANTES(quelmo::mudancas::TipoDeValorAnterior, "Absent", "AbsentKey", "Dword", "Text", "Binary");
QUELMO_DESCRICAO(quelmo::mudancas::ValorBruto) {
  static inline const auto campos = std::tuple{campo("type", &R::tipo), campo("data", &R::dados)};
};

namespace quelmo::json {

// Read: the object form (keys in any order, unknown keys skipped) and the array form [kind, payload];
// an optional record also reads null as none. Written: keys in the order "kind", "value", "raw",
// "created_keys", each only where the kind has it; none is written as null.
template <>
struct Leitura<mudancas::PreviousValue> {
  static Resultado<mudancas::PreviousValue> ler(const Valor& v);
};
template <>
struct Escrita<mudancas::PreviousValue> {
  static JsonOrdenado escrever(const mudancas::PreviousValue& valor);
};

}  // namespace quelmo::json
