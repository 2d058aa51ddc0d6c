#pragma once
// The strict JSON reader and the writer of base/, namespace quelmo::json.
//
// Reading works like Rust's serde_json + serde derive, whose error texts the stored files and pages rely on:
//   - `analisar` parses a text into nlohmann::json, refusing duplicate keys, keeping integers apart
//     from floats (1 vs 1.0, -0 is a float as in serde_json), keeping the whole u64 range, and
//     wording syntax errors as serde_json does ("EOF while parsing a value at line 1 column 0").
//   - `ler_texto` parses a stored file and reads it into a record through a reader function
//     (a `Valor` in, a `Resultado<T>` out); the failure names the fault in serde's words
//     ("missing field `versao`", "invalid type: string \"x\", expected u32", ...) followed by
//     " at line L column C", the position serde_json reports for that fault.
//   - `LeitorDeObjeto` reads one record field by field ("struct X" semantics of serde derive):
//     keys in any order, unknown keys skipped, a known key given twice refused, the first fault
//     in document order reported, then the first missing required field in field order.
//   - `Leitura<T>` is the per-type reader (like serde's Deserialize): built in for bool,
//     std::string, the integer types (u8..u64, i8..i64), double, std::vector<T>,
//     std::optional<T>, std::pair<A, B> and nlohmann::json; feature code specialises it for its
//     records and enums.
// Where a value comes from decides what serde would say and where: `Origem::Texto` (read straight
// from the JSON text: positions), `Origem::Conteudo` (inside a tagged or untagged enum, which serde
// buffers first: no position of its own; the enclosing record or list places it as serde_json does)
// and `Origem::Valor` (a nlohmann::json built in memory, like serde_json::from_value: no positions).
//
// Writing follows serde_json::to_string / to_string_pretty: UTF-8 as is, floats in ryu's shortest
// round-trip form ("1.0", "0.1", "1e20"), non-finite floats as null.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/resultado.hpp"

namespace quelmo::json {

using Json = nlohmann::json;
using JsonOrdenado = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// Plain parsing.

// One JSON value with optional white space around it (space, tab, CR, LF). A key repeated in an
// object fails with "duplicate field `<key>` at line L column C".
Resultado<Json> analisar(std::string_view texto);

// A reason of this reader (syntax or record, with its " at line L column C") in Portuguese words for a
// person: "o texto acaba antes de um valor, na linha 1, coluna 0". Names and values quoted in it stay.
std::string em_portugues(std::string_view motivo);

// Line and column of a byte offset as serde_json counts them: line 1-based; column = number of
// bytes between the start of the line and the offset (so the 1-based column of the byte before it).
struct Posicao {
  std::size_t linha = 1;
  std::size_t coluna = 0;
};
Posicao posicao_no_texto(std::string_view texto, std::size_t deslocamento);

// ---------------------------------------------------------------------------------------------
// Typed reading.

enum class Origem : std::uint8_t { Texto, Conteudo, Valor };

namespace detalhe {
struct Contexto;
struct Acesso;
}  // namespace detalhe

class LeitorDeObjeto;

// A read-only view of one value of a parsed document (or of an in-memory nlohmann::json).
// Cheap to copy; valid while the document (or the json) it views lives — for `ler_texto`, during
// the call of the reader function.
class Valor {
 public:
  // An in-memory value (Origem::Valor): errors carry no position.
  explicit Valor(const Json& j);

  const Json& json() const { return *no_; }
  Origem origem() const { return origem_; }

  bool e_nulo() const;
  bool e_booleano() const;
  bool e_texto() const;
  bool e_numero() const;
  bool e_inteiro() const;  // integer without fraction or exponent (u64 or i64 range)
  bool e_real() const;     // floating point (fraction, exponent, -0, beyond the u64/i64 range)
  bool e_objeto() const;
  bool e_array() const;

  std::size_t tamanho() const;  // elements of an array, members of an object, else 0
  Valor elemento(std::size_t i) const;
  std::optional<Valor> membro(std::string_view chave) const;  // the first occurrence of the key
  // The members in document order (map order for Origem::Valor); a repeated key appears once.
  std::vector<std::pair<std::string_view, Valor>> membros() const;

  // Whether this value starts before `outro` in the text (an adjacently tagged enum buffers its
  // content when it comes before the tag). False when either has no position.
  bool vem_antes(const Valor& outro) const;

  // The same value seen as serde sees a value it buffered (inside an internally or adjacently
  // tagged or an untagged enum): its errors carry no position; the enclosing reader in Texto
  // places them.
  Valor como_conteudo() const;

  // serde_json's description of the value: `string "x"`, `integer `5``, `floating point `1.5``,
  // `boolean `true``, `null`, `map`, `sequence`.
  std::string descrever() const;

  // Failures worded as serde's, positioned as serde_json positions them (Origem::Texto). Each
  // returns the text to hand back; the position travels beside it up to `ler_texto`.
  std::unexpected<std::string> erro_tipo(std::string_view esperado) const;   // invalid type: <found>, expected <esperado>
  std::unexpected<std::string> erro_valor(std::string_view esperado) const;  // invalid value: <found>, expected <esperado>
  std::unexpected<std::string> erro_comprimento(std::size_t n, std::string_view esperado) const;  // invalid length n, expected ...
  std::unexpected<std::string> erro_variante_desconhecida(std::string_view nome,
                                                          std::span<const std::string_view> variantes) const;
  // A fault of the record's own rules, placed at the end of the value.
  std::unexpected<std::string> erro(std::string texto) const;
  // A fault found after the value was read (serde: a custom error raised after deserialising):
  // no position of its own; the enclosing record or list places it.
  std::unexpected<std::string> erro_sem_posicao(std::string texto) const;

  // Hands on the failure of reading element `e` of this array, placing it as serde_json's end of
  // a sequence would when it has no position yet. For readers of lists written by hand.
  std::unexpected<std::string> repassar_erro_de_elemento(const Valor& e, const std::string& texto) const;

 private:
  friend class LeitorDeObjeto;
  friend struct detalhe::Acesso;
  Valor() = default;

  const detalhe::Contexto* ctx_ = nullptr;
  const Json* no_ = nullptr;
  Origem origem_ = Origem::Valor;
  std::size_t inicio_ = 0;    // offset of the value's first byte
  std::size_t fim_ = 0;       // offset after its last byte; npos when the text broke inside it
  std::size_t fim_raiz_ = 0;  // Conteudo: the end of the buffered value it belongs to
};

// How serde lists names: "`A`", "`A` or `B`", "one of `A`, `B`, `C`".
std::string um_de(std::span<const std::string_view> nomes);

// The per-type reader. Specialise `static Resultado<T> ler(const Valor&)` for records and enums.
template <class T, class = void>
struct Leitura;
// The per-type writer (`static JsonOrdenado escrever(const T&)`), the reader's mirror: see base/registro.hpp.
template <class T, class = void>
struct Escrita;

template <>
struct Leitura<bool> {
  static Resultado<bool> ler(const Valor& v);
};
template <>
struct Leitura<std::string> {
  static Resultado<std::string> ler(const Valor& v);
};
template <>
struct Leitura<double> {
  static Resultado<double> ler(const Valor& v);
};
template <>
struct Leitura<Json> {
  static Resultado<Json> ler(const Valor& v);
};

namespace detalhe {
Resultado<std::uint64_t> ler_sem_sinal(const Valor& v, std::uint64_t maximo, std::string_view nome);
Resultado<std::int64_t> ler_com_sinal(const Valor& v, std::int64_t minimo, std::int64_t maximo, std::string_view nome);

template <class T>
inline constexpr bool e_inteiro_lido_v =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t> &&
    !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>;

template <class T>
constexpr std::string_view nome_do_inteiro() {
  if constexpr (std::is_unsigned_v<T>) {
    if constexpr (sizeof(T) == 1) return "u8";
    else if constexpr (sizeof(T) == 2) return "u16";
    else if constexpr (sizeof(T) == 4) return "u32";
    else return "u64";
  } else {
    if constexpr (sizeof(T) == 1) return "i8";
    else if constexpr (sizeof(T) == 2) return "i16";
    else if constexpr (sizeof(T) == 4) return "i32";
    else return "i64";
  }
}

template <class T>
struct e_opcional : std::false_type {};
template <class T>
struct e_opcional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool e_opcional_v = e_opcional<T>::value;
}  // namespace detalhe

template <class T>
struct Leitura<T, std::enable_if_t<detalhe::e_inteiro_lido_v<T>>> {
  static Resultado<T> ler(const Valor& v) {
    constexpr auto nome = detalhe::nome_do_inteiro<T>();
    if constexpr (std::is_unsigned_v<T>) {
      auto r = detalhe::ler_sem_sinal(v, static_cast<std::uint64_t>(std::numeric_limits<T>::max()), nome);
      if (!r) return std::unexpected(std::move(r.error()));
      return static_cast<T>(*r);
    } else {
      auto r = detalhe::ler_com_sinal(v, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                                      static_cast<std::int64_t>(std::numeric_limits<T>::max()), nome);
      if (!r) return std::unexpected(std::move(r.error()));
      return static_cast<T>(*r);
    }
  }
};

template <class T>
struct Leitura<std::optional<T>> {
  static Resultado<std::optional<T>> ler(const Valor& v) {
    if (v.e_nulo()) return std::optional<T>{};
    auto r = Leitura<T>::ler(v);
    if (!r) return std::unexpected(std::move(r.error()));
    return std::optional<T>(std::move(*r));
  }
};

// A JSON array read element by element with `ler`; a bad element's error says where it stands.
template <class T, class F>
Resultado<std::vector<T>> ler_lista_com(const Valor& v, F&& ler) {
  if (!v.e_array()) return v.erro_tipo("a sequence");
  std::vector<T> saida;
  const std::size_t n = v.tamanho();
  saida.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Valor e = v.elemento(i);
    auto r = ler(e);
    if (!r) return v.repassar_erro_de_elemento(e, r.error());
    saida.push_back(std::move(*r));
  }
  return saida;
}

template <class T>
struct Leitura<std::vector<T>> {
  static Resultado<std::vector<T>> ler(const Valor& v) {
    return ler_lista_com<T>(v, [](const Valor& e) { return Leitura<T>::ler(e); });
  }
};

// A pair is a JSON array of exactly two elements; any other length fails with
// "invalid length <n>, expected a tuple of size 2" (the same text for both directions).
template <class A, class B>
struct Leitura<std::pair<A, B>> {
  static Resultado<std::pair<A, B>> ler(const Valor& v) {
    if (!v.e_array()) return v.erro_tipo("a tuple of size 2");
    if (v.tamanho() != 2) return v.erro_comprimento(v.tamanho(), "a tuple of size 2");
    const Valor e0 = v.elemento(0);
    auto a = Leitura<A>::ler(e0);
    if (!a) return v.repassar_erro_de_elemento(e0, a.error());
    const Valor e1 = v.elemento(1);
    auto b = Leitura<B>::ler(e1);
    if (!b) return v.repassar_erro_de_elemento(e1, b.error());
    return std::pair<A, B>(std::move(*a), std::move(*b));
  }
};

// Unit-variant enums (serde's externally tagged enum of unit variants, written as the bare name).
// Gives the index of the name in `nomes`. A string that is not one of them fails with
// "unknown variant `X`, expected one of `A`, `B`, ...". In Texto a value of another JSON type fails
// with serde_json's "expected value"; in Conteudo/Valor with "invalid type: <found>, expected string or map".
// The object form {"Name": null} is accepted as serde does.
Resultado<std::size_t> ler_indice_de_variante(const Valor& v, std::span<const std::string_view> nomes);

template <class E>
Resultado<E> ler_enum(const Valor& v, std::initializer_list<std::string_view> nomes) {
  auto r = ler_indice_de_variante(v, std::span<const std::string_view>(nomes.begin(), nomes.size()));
  if (!r) return std::unexpected(std::move(r.error()));
  return static_cast<E>(*r);
}

// The tag of an internally or adjacently tagged enum ("variant identifier"): a JSON string that is
// one of `nomes`; other JSON types fail with "invalid type: <found>, expected variant identifier".
Resultado<std::size_t> ler_identificador_de_variante(const Valor& v, std::span<const std::string_view> nomes);

// Reads one record ("struct X" of serde derive) field by field, from an object or, as serde also
// accepts, from an array holding the fields in field order. Call the field methods in field order,
// then `concluir`: it reports the first fault in document order, as serde would have met it; the
// field methods themselves never fail (they give T{} when the record is faulty).
//
//   LeitorDeObjeto l(v, "struct ModoDeVideo");
//   ModoDeVideo m;
//   m.largura = l.campo<std::uint32_t>("largura");
//   ...
//   return l.concluir(std::move(m));
class LeitorDeObjeto {
 public:
  enum class Presenca : std::uint8_t {
    Obrigatoria,  // missing: "missing field `x`" (object) / "invalid length" (array)
    Opcional,     // missing in an object: nothing (Option<T>); the array form still needs it (null)
    ComPadrao,    // #[serde(default)]: missing (object or array) gives the default
  };

  // `esperado` is serde's name of the record: "struct ModoDeVideo", "struct variant ChangeRecord::PowerPlan".
  // A value that is neither an object nor an array fails with "invalid type: <found>, expected <esperado>".
  LeitorDeObjeto(const Valor& v, std::string esperado);

  // #[serde(deny_unknown_fields)]: a key that names no field fails with "unknown field `k`, expected ...".
  void recusar_campos_desconhecidos() { recusar_desconhecidos_ = true; }
  // The array form is refused ("invalid type: sequence, expected ...") — for records serde reads only as maps.
  void recusar_forma_de_array();

  bool forma_de_array() const { return array_; }
  // Array form: the record's fields start after the first `k` elements (an internally tagged
  // enum's array form holds the tag first). Call before the first field.
  void comecar_no_elemento(std::size_t k) { pulados_ = proximo_ = k; }

  // Required field (a std::optional<U> field may be missing or null, as in serde).
  template <class T>
  T campo(std::string_view nome) {
    return campo_com<T>(nome, [](const Valor& v) { return Leitura<T>::ler(v); });
  }
  // Missing or null → nullopt.
  template <class T>
  std::optional<T> opcional(std::string_view nome) {
    return campo<std::optional<T>>(nome);
  }
  // Missing → `padrao` (null is read by T's reader, as serde does).
  template <class T>
  T campo_ou(std::string_view nome, T padrao) {
    auto v = localizar(nome, Presenca::ComPadrao);
    if (!v) return padrao;
    auto r = Leitura<T>::ler(*v);
    if (!r) {
      anotar(*v, r.error());
      return padrao;
    }
    return std::move(*r);
  }
  // Field read by a function (const Valor&) -> Resultado<T>.
  template <class T, class F>
  T campo_com(std::string_view nome, F&& ler) {
    auto v = localizar(nome, detalhe::e_opcional_v<T> ? Presenca::Opcional : Presenca::Obrigatoria);
    if (!v) return T{};
    Resultado<T> r = std::forward<F>(ler)(*v);
    if (!r) {
      anotar(*v, r.error());
      return T{};
    }
    return std::move(*r);
  }
  // Optional field read by a function: missing or null → nullopt.
  template <class T, class F>
  std::optional<T> opcional_com(std::string_view nome, F&& ler) {
    auto v = localizar(nome, Presenca::Opcional);
    if (!v || v->e_nulo()) return std::nullopt;
    Resultado<T> r = std::forward<F>(ler)(*v);
    if (!r) {
      anotar(*v, r.error());
      return std::nullopt;
    }
    return std::optional<T>(std::move(*r));
  }

  // The field's raw value (registers the field like the others). Read it yourself and hand any
  // failure to `anotar`.
  std::optional<Valor> localizar(std::string_view nome, Presenca presenca);
  void anotar(const Valor& campo, const std::string& texto);

  // The first fault, or success.
  Resultado<void> concluir();
  template <class T>
  Resultado<T> concluir(T valor) {
    auto r = concluir();
    if (!r) return std::unexpected(std::move(r.error()));
    return valor;
  }

 private:
  struct Candidato {
    std::string texto;
    std::optional<std::size_t> indice;
    std::pair<std::size_t, std::size_t> ordem;
  };
  void candidatar(Candidato c);
  std::pair<std::size_t, std::size_t> ordem_de_membro(const Valor& campo) const;

  Valor v_;
  std::string esperado_;
  bool array_ = false;
  bool recusar_desconhecidos_ = false;
  std::vector<std::string> nomes_;
  std::size_t proximo_ = 0;
  std::size_t pulados_ = 0;
  std::optional<std::size_t> curto_em_;
  std::optional<std::string> faltando_;
  std::optional<Candidato> fatal_;
  std::optional<Candidato> melhor_;
};

namespace detalhe {
using AoValor = std::function<Resultado<void>(const Valor&)>;
Resultado<void> ler_texto_bruto(std::string_view texto, const AoValor& f);
Resultado<void> ler_valor_bruto(const Json& j, const AoValor& f);

// What `ler` makes of the value a raw read hands over, or the first failure of either.
template <class T, class Bruto, class F>
Resultado<T> ler_pela_leitura_bruta(Bruto&& bruto, F&& ler) {
  std::optional<T> saida;
  auto r = bruto([&](const Valor& v) -> Resultado<void> {
    Resultado<T> x = ler(v);
    if (!x) return std::unexpected(std::move(x.error()));
    saida.emplace(std::move(*x));
    return {};
  });
  if (!r) return std::unexpected(std::move(r.error()));
  return std::move(*saida);
}
}  // namespace detalhe

// Parses a stored file's text and reads it with `ler` ((const Valor&) -> Resultado<T>). A fault in
// the text or in the record gives serde_json's text with " at line L column C" when serde_json
// gives one; the first fault in the text wins, as serde_json reads in one pass.
template <class T, class F>
Resultado<T> ler_texto(std::string_view texto, F&& ler) {
  return detalhe::ler_pela_leitura_bruta<T>(
      [&](const detalhe::AoValor& f) { return detalhe::ler_texto_bruto(texto, f); }, ler);
}
template <class T>
Resultado<T> ler_texto(std::string_view texto) {
  return ler_texto<T>(texto, [](const Valor& v) { return Leitura<T>::ler(v); });
}

// Reads an in-memory nlohmann::json (command arguments), like serde_json::from_value: same texts,
// no position.
template <class T, class F>
Resultado<T> ler_valor(const Json& j, F&& ler) {
  return detalhe::ler_pela_leitura_bruta<T>([&](const detalhe::AoValor& f) { return detalhe::ler_valor_bruto(j, f); },
                                            ler);
}
template <class T>
Resultado<T> ler_valor(const Json& j) {
  return ler_valor<T>(j, [](const Valor& v) { return Leitura<T>::ler(v); });
}

// ---------------------------------------------------------------------------------------------
// Writing, as serde_json::to_string (compact) and to_string_pretty (two-space indent, ": " and
// ",\n", [] and {} for empty containers). Strings are written as UTF-8 with only ", \ and control
// characters escaped (\b \f \n \r \t, others \u00XX); a byte sequence that is not UTF-8 is written
// as U+FFFD. Floats as `formatar_real`.
std::string escrever_json_compacto(const JsonOrdenado& j);
std::string escrever_json_indentado(const JsonOrdenado& j);
std::string escrever_json_compacto(const Json& j);
std::string escrever_json_indentado(const Json& j);

// A double as serde_json writes it (ryu): shortest round-trip digits; "1.0" for whole values;
// plain decimal from 1e-5 up to below 1e16, else "1e20", "1.5e-7"; "null" when not finite.
std::string formatar_real(double x);

}  // namespace quelmo::json
