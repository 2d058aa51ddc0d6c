// The reader's reasons for a person: the same fault and position, in Portuguese.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "base/json.hpp"

namespace quelmo::json {
namespace {

using std::string_view;

constexpr std::array<std::pair<string_view, string_view>, 20> SINTAXE{{
    {"EOF while parsing a list", "o texto acaba no meio de uma lista"},
    {"EOF while parsing an object", "o texto acaba no meio de um objeto"},
    {"EOF while parsing a string", "o texto acaba no meio de um texto entre aspas"},
    {"EOF while parsing a value", "o texto acaba antes de um valor"},
    {"expected `:`", "falta \":\" depois do nome de um campo"},
    {"expected `,` or `]`", "falta \",\" ou \"]\" numa lista"},
    {"expected `,` or `}`", "falta \",\" ou \"}\" num objeto"},
    {"expected ident", "palavra desconhecida (esperava true, false ou null)"},
    {"expected value", "esperava um valor"},
    {"invalid escape", "sequência de escape inválida"},
    {"invalid number", "número inválido"},
    {"number out of range", "número fora do alcance"},
    {"invalid unicode code point", "código Unicode inválido"},
    {"control character (\\u0000-\\u001F) found while parsing a string", "caractere de controle dentro de um texto"},
    {"key must be a string", "o nome de um campo precisa estar entre aspas"},
    {"lone leading surrogate in hex escape", "metade de um par UTF-16 num escape \\u"},
    {"trailing comma", "vírgula sobrando antes do fecho"},
    {"trailing characters", "há texto depois do fim do valor"},
    {"unexpected end of hex escape", "escape \\u incompleto"},
    {"recursion limit exceeded", "níveis aninhados demais"},
}};

constexpr std::array<std::pair<string_view, string_view>, 22> ESPERADOS{{
    {"a map", "um objeto"},
    {"a sequence", "uma lista"},
    {"a string", "um texto"},
    {"a boolean", "verdadeiro ou falso"},
    {"a variant name", "o nome de uma variante"},
    {"variant identifier", "o nome de uma variante"},
    {"string or map", "um texto ou um objeto"},
    {"map with a single key", "um objeto de um campo só"},
    {"unit", "nulo"},
    {"u8", "um inteiro de 0 a 255"},
    {"u16", "um inteiro de 0 a 65535"},
    {"u32", "um inteiro de 0 a 4294967295"},
    {"u64", "um inteiro de 0 a 18446744073709551615"},
    {"i8", "um inteiro de -128 a 127"},
    {"i16", "um inteiro de -32768 a 32767"},
    {"i32", "um inteiro de -2147483648 a 2147483647"},
    {"i64", "um inteiro de 64 bits com sinal"},
    {"f32", "um número"},
    {"f64", "um número"},
    {"fewer elements in array", "menos elementos na lista"},
    {"there are no variants", "não há variantes"},
    {"there are no fields", "não há campos"},
}};

bool tirar_prefixo(string_view& t, string_view p) {
  if (!t.starts_with(p)) return false;
  t.remove_prefix(p.size());
  return true;
}

std::string trocar_e_ou(string_view t) {
  // "`a` or `b`", "one of `a`, `b`": the names stay, the words around them change.
  std::string r;
  if (tirar_prefixo(t, "one of ")) r = "um de ";
  for (std::size_t i = 0; i < t.size();) {
    if (t.substr(i).starts_with("` or `")) {
      r += "` ou `";
      i += 6;
    } else {
      r += t[i++];
    }
  }
  return r;
}

std::string esperado(string_view e) {
  for (const auto& [en, pt] : ESPERADOS)
    if (e == en) return std::string(pt);
  string_view t = e;
  if (tirar_prefixo(t, "struct variant ") || tirar_prefixo(t, "unit variant ") || tirar_prefixo(t, "tuple variant "))
    return "a variante " + std::string(t);
  if (tirar_prefixo(t, "struct ")) return "um objeto " + std::string(t);
  if (tirar_prefixo(t, "enum ")) return "um dos valores de " + std::string(t);
  if (tirar_prefixo(t, "a known variant of ")) return "um valor conhecido de " + std::string(t);
  if (tirar_prefixo(t, "a tuple of size ")) return "uma lista de " + std::string(t) + " elementos";
  for (string_view lista : {string_view(" in array"), string_view(" in sequence")}) {
    if (!t.ends_with(lista) || t.front() < '0' || t.front() > '9') continue;
    const auto n = t.substr(0, t.find(' '));
    return std::string(n) + (n == "1" ? " elemento na lista" : " elementos na lista");
  }
  if (t.starts_with('`') || t.starts_with("one of ")) return trocar_e_ou(t);
  return std::string(e);
}

std::string encontrado(string_view d) {
  string_view t = d;
  if (d == "null") return "nulo";
  if (d == "map") return "um objeto";
  if (d == "sequence") return "uma lista";
  if (d == "unit") return "nulo";
  if (d == "byte array") return "bytes";
  if (tirar_prefixo(t, "string ")) return "o texto " + std::string(t);
  if (tirar_prefixo(t, "integer ")) return "o inteiro " + std::string(t);
  if (tirar_prefixo(t, "floating point ")) return "o número " + std::string(t);
  if (tirar_prefixo(t, "boolean ")) return "o valor " + std::string(t);
  return std::string(d);
}

// "<found>, expected <what>": the found part ends at the last ", expected " (a text may hold one).
std::string com_esperado(string_view t, std::string (*primeiro)(string_view)) {
  const auto p = t.rfind(", expected ");
  if (p == string_view::npos) return primeiro(t);
  return primeiro(t.substr(0, p)) + ", esperava " + esperado(t.substr(p + 11));
}

std::string corpo(string_view t) {
  for (const auto& [en, pt] : SINTAXE)
    if (t == en) return std::string(pt);
  string_view r = t;
  if (tirar_prefixo(r, "invalid type: ")) return "tipo errado: " + com_esperado(r, encontrado);
  if (tirar_prefixo(r, "invalid value: ")) return "valor inválido: " + com_esperado(r, encontrado);
  if (tirar_prefixo(r, "invalid length ")) {
    return "tamanho errado: " + com_esperado(r, [](string_view n) { return std::string(n); });
  }
  if (tirar_prefixo(r, "missing field ")) return "falta o campo " + std::string(r);
  if (tirar_prefixo(r, "duplicate field ")) return "o campo " + std::string(r) + " aparece duas vezes";
  for (auto [prefixo, nome] : {std::pair{string_view("unknown variant "), string_view("valor desconhecido ")},
                               std::pair{string_view("unknown field "), string_view("campo desconhecido ")}}) {
    if (!tirar_prefixo(r, prefixo)) continue;
    // "`x`, expected …" or "`x`, there are no …"
    const auto virgula = r.find("`, ");
    if (virgula == string_view::npos) return std::string(nome) + std::string(r);
    std::string resto(r.substr(virgula + 3));
    string_view v = resto;
    const std::string depois = tirar_prefixo(v, "expected ") ? "esperava " + esperado(v) : esperado(v);
    return std::string(nome) + std::string(r.substr(0, virgula + 1)) + ", " + depois;
  }
  return std::string(t);
}

}  // namespace

std::string em_portugues(string_view motivo) {
  // " at line L column C", as the reader places a fault.
  const auto p = motivo.rfind(" at line ");
  if (p != string_view::npos) {
    const string_view posicao = motivo.substr(p + 9);
    const auto coluna = posicao.find(" column ");
    if (coluna != string_view::npos)
      return corpo(motivo.substr(0, p)) + ", na linha " + std::string(posicao.substr(0, coluna)) + ", coluna " +
             std::string(posicao.substr(coluna + 8));
  }
  return corpo(motivo);
}

}  // namespace quelmo::json
