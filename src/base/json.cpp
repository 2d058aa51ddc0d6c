#include "base/json.hpp"
#include "base/textos.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>

#include <nlohmann/json.hpp>
#include <utf8proc.h>

// How this follows serde_json (1.0.1xx, default features):
// - Positions. serde_json's reader keeps the index of the next unread byte; `position()` is that
//   index, `peek_position()` the index plus one. An index i gives line = 1 + line feeds before the
//   start of i's line and column = i - start of the line. Syntax errors use one or the other, as
//   the serde_json code does at that point. Errors raised by visitors have no position and get the
//   reader's `position()` where they surface: scalars at their end, wrong-type containers before
//   their opening bracket (serde_json does not consume it), "missing field" after the closing brace,
//   "duplicate field" after the repeated key, buffered (Conteudo) values where the enclosing
//   `end_map`/`end_seq` leaves the reader.
// - One pass. serde_json stops at the first fault in the text, syntax or type. Here the text is
//   parsed first into a tree that is kept even when the text breaks (the values read so far, the
//   broken one as far as it went); the record is read over it and every fault remembers the offset
//   where serde_json would have met it; the earliest of the record's fault and the syntax fault wins.
// - Numbers: a positive integer is u64, a negative one i64, anything with a fraction or exponent, a
//   -0 and integers beyond those ranges are f64; f64 values are converted with correct rounding
//   (std::from_chars), where serde_json without "float_roundtrip" may differ in the last bit.
// Known differences (none reachable from text this program writes):
// - an enum read from an object whose key is not a string ({1: null}) reports the syntax fault
//   ("key must be a string"); serde_json reports "invalid type: integer `1`, expected variant identifier";
// - a key repeated inside a value read whole as nlohmann::json keeps its first value (serde_json::Value
//   keeps the last);
// - a raw control character inside a skipped (unknown) field's string is placed one column later
//   than serde_json's skipping reader places it;
// - which characters Rust's `{:?}` escapes comes from utf8proc's Unicode tables, whose version may
//   differ from Rust's.

namespace quelmo::json {

namespace detalhe {

constexpr std::size_t npos = static_cast<std::size_t>(-1);
using Ordem = std::pair<std::size_t, std::size_t>;

struct Info {
  std::size_t inicio = npos;
  std::size_t fim = npos;        // npos: the text broke inside the value
  std::size_t chave_fim = npos;  // object members: offset after the key's closing quote
  std::uint32_t dups = UINT32_MAX;
};

struct ErroDeSintaxe {
  std::string texto;
  std::size_t indice = 0;  // serde_json's position index
  std::size_t ordem = 0;   // offset where serde_json meets it
};

// The positions of the values, keyed by the address of their node (stable once parsed): gathered
// while parsing, then indexed once in an open-addressing table.
class TabelaDeInfos {
 public:
  void reservar(std::size_t n) { itens_.reserve(n); }
  void registrar(const Json* no, const Info& info) {
    itens_.push_back(Item{no, comprimir(info.inicio), comprimir(info.fim), comprimir(info.chave_fim), info.dups});
  }
  void indexar() {
    std::size_t capacidade = 16;
    while (capacidade < itens_.size() * 2) capacidade <<= 1;
    mascara_ = capacidade - 1;
    slots_.assign(capacidade, 0);
    for (std::size_t k = 0; k < itens_.size(); ++k) {
      std::size_t h = espalhar(itens_[k].no) & mascara_;
      while (slots_[h] != 0) h = (h + 1) & mascara_;
      slots_[h] = static_cast<std::uint32_t>(k + 1);
    }
  }
  std::optional<Info> buscar(const Json* no) const {
    if (slots_.empty()) return std::nullopt;
    std::size_t h = espalhar(no) & mascara_;
    while (const std::uint32_t s = slots_[h]) {
      const Item& it = itens_[s - 1];
      if (it.no == no) return Info{expandir(it.inicio), expandir(it.fim), expandir(it.chave_fim), it.dups};
      h = (h + 1) & mascara_;
    }
    return std::nullopt;
  }

 private:
  static std::size_t espalhar(const Json* p) {
    auto x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<std::size_t>(x);
  }
  // Offsets are kept in 32 bits (texts are refused from 4 GiB on).
  struct Item {
    const Json* no;
    std::uint32_t inicio, fim, chave_fim, dups;
  };
  static std::uint32_t comprimir(std::size_t x) { return x == npos ? UINT32_MAX : static_cast<std::uint32_t>(x); }
  static std::size_t expandir(std::uint32_t x) { return x == UINT32_MAX ? npos : x; }
  std::vector<Item> itens_;
  std::vector<std::uint32_t> slots_;
  std::size_t mascara_ = 0;
};

struct Contexto {
  std::string_view texto;
  Json raiz;
  bool tem_raiz = false;
  Info info_raiz;
  TabelaDeInfos infos;
  std::vector<std::vector<std::pair<std::string, std::size_t>>> dups;
  std::optional<ErroDeSintaxe> erro;

  std::optional<Info> info(const Json* j) const {
    if (j == &raiz) return info_raiz;
    return infos.buscar(j);
  }
  std::size_t pular_espacos(std::size_t i) const {
    while (i < texto.size() && (texto[i] == ' ' || texto[i] == '\n' || texto[i] == '\t' || texto[i] == '\r')) ++i;
    return i;
  }
  // Where serde_json's end_map leaves the reader after a value that ended at `fim`.
  std::size_t apos_fim_de_mapa(std::size_t fim) const {
    if (fim == npos) return npos;
    std::size_t j = pular_espacos(fim);
    if (j < texto.size() && texto[j] == '}') ++j;
    return j;
  }
  // Where serde_json's end_seq leaves the reader after an element that ended at `fim`.
  std::size_t apos_fim_de_sequencia(std::size_t fim) const {
    if (fim == npos) return npos;
    std::size_t j = pular_espacos(fim);
    if (j < texto.size()) {
      if (texto[j] == ']') {
        ++j;
      } else if (texto[j] == ',') {
        j = pular_espacos(j + 1);
      }
    }
    return j;
  }
};

// The last failure handed out by this module on this thread, with its position: the position
// travels beside the text so that `Resultado<T>` stays a plain string.
struct Anotacao {
  std::string texto;
  std::optional<std::size_t> indice;
  Ordem ordem{0, 0};
  bool valida = false;
};
thread_local Anotacao t_ultima;

std::unexpected<std::string> emitir(std::string texto, std::optional<std::size_t> indice, Ordem ordem) {
  t_ultima.texto = texto;
  t_ultima.indice = indice;
  t_ultima.ordem = ordem;
  t_ultima.valida = true;
  return std::unexpected(std::move(texto));
}

struct Acesso {
  static Valor criar(const Contexto* ctx, const Json* no, Origem origem, std::size_t fim_raiz) {
    Valor v;
    v.ctx_ = ctx;
    v.no_ = no;
    v.origem_ = origem;
    v.fim_raiz_ = fim_raiz;
    if (ctx != nullptr) {
      if (const auto i = ctx->info(no)) {
        v.inicio_ = i->inicio;
        v.fim_ = i->fim;
      } else {
        v.inicio_ = npos;
        v.fim_ = npos;
      }
    }
    return v;
  }
  static const Contexto* ctx(const Valor& v) { return v.ctx_; }
  static const Json* no(const Valor& v) { return v.no_; }
  static std::size_t inicio(const Valor& v) { return v.inicio_; }
  static std::size_t fim(const Valor& v) { return v.fim_; }
  static bool tem_posicoes(const Valor& v) { return v.ctx_ != nullptr && v.origem_ != Origem::Valor; }
  static Ordem ordem(const Valor& v, std::size_t deslocamento) {
    switch (v.origem_) {
      case Origem::Texto: return {deslocamento, 0};
      case Origem::Conteudo: return {v.fim_raiz_, deslocamento};
      case Origem::Valor: break;
    }
    return {0, 0};
  }
  // Position for an error at `indice`, when the value is read straight from the text.
  static std::optional<std::size_t> indice(const Valor& v, std::size_t i) {
    if (v.origem_ == Origem::Texto && v.ctx_ != nullptr) return i;
    return std::nullopt;
  }
  static std::optional<Info> info(const Valor& v) { return v.ctx_ ? v.ctx_->info(v.no_) : std::nullopt; }
};

// The failure `texto` that reading `v` gave: the annotated one if it is the last one handed out
// here, else a text of the caller's own (no position; met at the end of the value).
Anotacao anotacao_para(const Valor& v, const std::string& texto) {
  if (t_ultima.valida && t_ultima.texto == texto) return t_ultima;
  Anotacao a;
  a.texto = texto;
  a.ordem = Acesso::ordem(v, Acesso::fim(v));
  a.valida = true;
  return a;
}

}  // namespace detalhe

using detalhe::Acesso;
using detalhe::Anotacao;
using detalhe::Contexto;
using detalhe::emitir;
using detalhe::ErroDeSintaxe;
using detalhe::Info;
using detalhe::npos;
using detalhe::Ordem;

namespace {

// ---------------------------------------------------------------------------------------------
// UTF-8

// Decodes one scalar at s[i]; returns its length, 0 when the bytes there are not UTF-8.
std::size_t decodificar_utf8(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t n = 0;
  char32_t c = 0;
  char32_t minimo = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    c = b0 & 0x1F;
    minimo = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    c = b0 & 0x0F;
    minimo = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    c = b0 & 0x07;
    minimo = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  cp = c;
  return n;
}

bool e_utf8_valido(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    const std::size_t n = decodificar_utf8(s, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void anexar_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void anexar_hex(std::string& out, std::uint32_t x) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, x, 16);
  out.append(buf, r.ptr);
}

// Rust's `{:?}` of a str: quotes, \" \\ \n \r \t \0, \u{..} for non-printable and
// grapheme-extending characters, everything else as is.
bool rust_escapa(char32_t c) {
  if (c < 0x20 || c == 0x7F) return true;
  if (c < 0x7F) return false;
  const auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  switch (cat) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_ZS:
      return true;
    default:
      break;
  }
  const auto* prop = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
  if (prop->boundclass == UTF8PROC_BOUNDCLASS_EXTEND && !(c >= 0x1F3FB && c <= 0x1F3FF)) return true;
  return false;
}

std::string depurar_texto(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < s.size();) {
    char32_t c;
    std::size_t n = decodificar_utf8(s, i, c);
    if (n == 0) {  // not UTF-8 (only from in-memory values): as String::from_utf8_lossy would
      c = 0xFFFD;
      n = 1;
    }
    switch (c) {
      case U'\0': out += "\\0"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\\': out += "\\\\"; break;
      case U'"': out += "\\\""; break;
      default:
        if (rust_escapa(c)) {
          out += "\\u{";
          anexar_hex(out, static_cast<std::uint32_t>(c));
          out.push_back('}');
        } else if (n == 1 && c == 0xFFFD) {
          anexar_utf8(out, c);
        } else {
          out.append(s.substr(i, n));
        }
    }
    i += n;
  }
  out.push_back('"');
  return out;
}

// ---------------------------------------------------------------------------------------------
// ryu's format (serde_json's float output and its "floating point `x`").

std::string ryu(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  std::string out;
  if (std::signbit(x)) out.push_back('-');
  if (x == 0) {
    out += "0.0";
    return out;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e_pos = s.find('e');
  std::string digitos;
  for (char c : s.substr(0, e_pos))
    if (c != '.') digitos.push_back(c);
  int expoente = 0;
  {
    std::string_view es = s.substr(e_pos + 1);
    bool neg = false;
    if (!es.empty() && (es[0] == '+' || es[0] == '-')) {
      neg = es[0] == '-';
      es.remove_prefix(1);
    }
    std::from_chars(es.data(), es.data() + es.size(), expoente);
    if (neg) expoente = -expoente;
  }
  const int length = static_cast<int>(digitos.size());
  const int kk = expoente + 1;  // 10^(kk-1) <= x < 10^kk
  const int k = kk - length;
  if (0 <= k && kk <= 16) {
    out += digitos;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (0 < kk && kk <= 16) {
    out.append(digitos, 0, static_cast<std::size_t>(kk));
    out.push_back('.');
    out.append(digitos, static_cast<std::size_t>(kk));
  } else if (-5 < kk && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digitos;
  } else if (length == 1) {
    out += digitos;
    out.push_back('e');
    out += std::to_string(kk - 1);
  } else {
    out.push_back(digitos[0]);
    out.push_back('.');
    out.append(digitos, 1);
    out.push_back('e');
    out += std::to_string(kk - 1);
  }
  return out;
}

std::string descrever_json(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return j.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::string: return "string " + depurar_texto(base::citavel(j.get_ref<const std::string&>()));
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(j.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(j.get<std::int64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + ryu(j.get<double>()) + "`";
    case Json::value_t::object: return "map";
    case Json::value_t::array: return "sequence";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::discarded: break;
  }
  return "null";
}

std::string elementos(std::size_t n) { return std::to_string(n) + (n == 1 ? " element" : " elements"); }

// ---------------------------------------------------------------------------------------------
// The parser (serde_json's grammar, error texts and positions).

enum class Codigo {
  EofWhileParsingList,
  EofWhileParsingObject,
  EofWhileParsingString,
  EofWhileParsingValue,
  ExpectedColon,
  ExpectedListCommaOrEnd,
  ExpectedObjectCommaOrEnd,
  ExpectedSomeIdent,
  ExpectedSomeValue,
  InvalidEscape,
  InvalidNumber,
  NumberOutOfRange,
  InvalidUnicodeCodePoint,
  ControlCharacterWhileParsingString,
  KeyMustBeAString,
  LoneLeadingSurrogateInHexEscape,
  TrailingComma,
  TrailingCharacters,
  UnexpectedEndOfHexEscape,
  RecursionLimitExceeded,
};

const char* texto_do_codigo(Codigo c) {
  switch (c) {
    case Codigo::EofWhileParsingList: return "EOF while parsing a list";
    case Codigo::EofWhileParsingObject: return "EOF while parsing an object";
    case Codigo::EofWhileParsingString: return "EOF while parsing a string";
    case Codigo::EofWhileParsingValue: return "EOF while parsing a value";
    case Codigo::ExpectedColon: return "expected `:`";
    case Codigo::ExpectedListCommaOrEnd: return "expected `,` or `]`";
    case Codigo::ExpectedObjectCommaOrEnd: return "expected `,` or `}`";
    case Codigo::ExpectedSomeIdent: return "expected ident";
    case Codigo::ExpectedSomeValue: return "expected value";
    case Codigo::InvalidEscape: return "invalid escape";
    case Codigo::InvalidNumber: return "invalid number";
    case Codigo::NumberOutOfRange: return "number out of range";
    case Codigo::InvalidUnicodeCodePoint: return "invalid unicode code point";
    case Codigo::ControlCharacterWhileParsingString:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case Codigo::KeyMustBeAString: return "key must be a string";
    case Codigo::LoneLeadingSurrogateInHexEscape: return "lone leading surrogate in hex escape";
    case Codigo::TrailingComma: return "trailing comma";
    case Codigo::TrailingCharacters: return "trailing characters";
    case Codigo::UnexpectedEndOfHexEscape: return "unexpected end of hex escape";
    case Codigo::RecursionLimitExceeded: return "recursion limit exceeded";
  }
  return "";
}

class Analisador {
 public:
  // ctx: records positions and repeated keys (typed reading); without it repeated keys are refused.
  Analisador(std::string_view texto, Contexto* ctx) : p_(texto.data()), n_(texto.size()), ctx_(ctx) {}

  // Parses the one value of the text into `destino`; false on a fault (see `erro`). `comecou`
  // tells whether a value began (so that `destino` holds what was read of it).
  bool documento(Json& destino, Info& info, bool& comecou) {
    pular();
    comecou = i_ < n_ && comeca_valor(static_cast<unsigned char>(p_[i_]));
    if (!valor(destino, info)) return false;
    pular();
    if (i_ < n_) return falhar_peek(Codigo::TrailingCharacters);
    return true;
  }

  std::optional<ErroDeSintaxe> erro;

 private:
  static bool comeca_valor(unsigned char c) {
    return c == 'n' || c == 't' || c == 'f' || c == '-' || (c >= '0' && c <= '9') || c == '"' || c == '[' ||
           c == '{';
  }
  static bool digito(char c) { return c >= '0' && c <= '9'; }

  void pular() {
    while (i_ < n_ && (p_[i_] == ' ' || p_[i_] == '\n' || p_[i_] == '\t' || p_[i_] == '\r')) ++i_;
  }
  bool registrando() const { return ctx_ != nullptr && silencio_ == 0; }

  // serde_json's peek_error: the byte at i_ was only looked at.
  bool falhar_peek(Codigo c) {
    erro = ErroDeSintaxe{texto_do_codigo(c), std::min(n_, i_ + 1), i_};
    return false;
  }
  // serde_json's error: position() after the bytes consumed (the offending one included).
  bool falhar(Codigo c) {
    erro = ErroDeSintaxe{texto_do_codigo(c), i_, i_ > 0 ? i_ - 1 : 0};
    return false;
  }
  bool falhar_eof(Codigo c) {
    erro = ErroDeSintaxe{texto_do_codigo(c), i_, i_};
    return false;
  }

  bool valor(Json& out, Info& info) {
    pular();
    if (i_ >= n_) return falhar_peek(Codigo::EofWhileParsingValue);
    info.inicio = i_;
    bool ok = false;
    switch (p_[i_]) {
      case 'n':
        ++i_;
        ok = identificador("ull");
        if (ok) out = nullptr;
        break;
      case 't':
        ++i_;
        ok = identificador("rue");
        if (ok) out = true;
        break;
      case 'f':
        ++i_;
        ok = identificador("alse");
        if (ok) out = false;
        break;
      case '-':
        ++i_;
        ok = numero(false, info.inicio, out);
        break;
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        ok = numero(true, info.inicio, out);
        break;
      case '"': {
        ++i_;
        std::string s;
        ok = texto(s);
        if (ok) out = std::move(s);
        break;
      }
      case '[':
        if (--profundidade_ == 0) return falhar_peek(Codigo::RecursionLimitExceeded);
        ++i_;
        ok = lista(out);
        ++profundidade_;
        break;
      case '{':
        if (--profundidade_ == 0) return falhar_peek(Codigo::RecursionLimitExceeded);
        ++i_;
        ok = objeto(out, info);
        ++profundidade_;
        break;
      default:
        return falhar_peek(Codigo::ExpectedSomeValue);
    }
    if (ok) info.fim = i_;
    return ok;
  }

  bool identificador(const char* resto) {
    for (const char* c = resto; *c; ++c) {
      if (i_ >= n_) return falhar_eof(Codigo::EofWhileParsingValue);
      if (p_[i_++] != *c) return falhar(Codigo::ExpectedSomeIdent);
    }
    return true;
  }

  // After an optional '-' (consumed); `inicio` is where the number's text starts.
  bool numero(bool positivo, std::size_t inicio, Json& out) {
    if (i_ >= n_) return falhar_eof(Codigo::EofWhileParsingValue);
    const char c = p_[i_++];
    std::uint64_t significando = 0;
    bool real = false;
    if (c == '0') {
      if (i_ < n_ && digito(p_[i_])) return falhar_peek(Codigo::InvalidNumber);
    } else if (c >= '1' && c <= '9') {
      significando = static_cast<std::uint64_t>(c - '0');
      while (i_ < n_ && digito(p_[i_])) {
        const auto d = static_cast<std::uint64_t>(p_[i_] - '0');
        if (!real) {
          constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
          if (significando >= max / 10 && (significando > max / 10 || d > max % 10)) {
            real = true;  // serde_json goes on as f64
          } else {
            significando = significando * 10 + d;
          }
        }
        ++i_;
      }
    } else {
      return falhar(Codigo::InvalidNumber);
    }
    if (i_ < n_ && p_[i_] == '.') {
      real = true;
      ++i_;
      bool algum = false;
      while (i_ < n_ && digito(p_[i_])) {
        ++i_;
        algum = true;
      }
      if (!algum) return falhar_peek(i_ < n_ ? Codigo::InvalidNumber : Codigo::EofWhileParsingValue);
    }
    if (i_ < n_ && (p_[i_] == 'e' || p_[i_] == 'E')) {
      real = true;
      ++i_;
      bool expoente_positivo = true;
      if (i_ < n_ && (p_[i_] == '+' || p_[i_] == '-')) expoente_positivo = p_[i_++] == '+';
      if (i_ >= n_) return falhar_eof(Codigo::EofWhileParsingValue);
      const char e0 = p_[i_++];
      if (!digito(e0)) return falhar(Codigo::InvalidNumber);
      std::int32_t expoente = e0 - '0';
      while (i_ < n_ && digito(p_[i_])) {
        const std::int32_t d = p_[i_++] - '0';
        constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
        if (expoente >= max / 10 && (expoente > max / 10 || d > max % 10)) {
          // serde_json gives up on an exponent beyond i32: out of range, or zero.
          if (!mantissa_nula(inicio) && expoente_positivo) return falhar(Codigo::NumberOutOfRange);
          while (i_ < n_ && digito(p_[i_])) ++i_;
          out = positivo ? 0.0 : -0.0;
          return true;
        }
        expoente = expoente * 10 + d;
      }
    }
    if (!real) {
      if (positivo) {
        out = significando;
        return true;
      }
      if (significando != 0 && significando <= (std::uint64_t{1} << 63)) {
        out = static_cast<std::int64_t>(0 - significando);
        return true;
      }
      // -0 and below i64::MIN: f64, as serde_json.
    }
    double x = 0;
    const auto r = std::from_chars(p_ + inicio, p_ + i_, x);
    if (r.ec == std::errc::result_out_of_range) {
      if (estoura(inicio)) return falhar(Codigo::NumberOutOfRange);
      x = positivo ? 0.0 : -0.0;
    } else if (r.ec != std::errc() || std::isinf(x)) {
      return falhar(Codigo::NumberOutOfRange);
    }
    out = x;
    return true;
  }

  // Only zeros before the exponent?
  bool mantissa_nula(std::size_t inicio) const {
    for (std::size_t k = inicio; k < i_ && p_[k] != 'e' && p_[k] != 'E'; ++k)
      if (p_[k] >= '1' && p_[k] <= '9') return false;
    return true;
  }

  // Out of range: too large (true) or too small (false)? From the decimal exponent of the first
  // significant digit.
  bool estoura(std::size_t inicio) const {
    std::size_t k = inicio;
    if (p_[k] == '-') ++k;
    long long posicao = 0;  // exponent of the first significant digit, before the 'e' part
    bool achou = false;
    long long inteiros = 0;
    for (; k < i_ && digito(p_[k]); ++k) {
      if (!achou && p_[k] != '0') {
        achou = true;
        posicao = 0;
        inteiros = 0;
      }
      if (achou) ++inteiros;
    }
    if (achou) posicao = inteiros - 1;
    if (k < i_ && p_[k] == '.') {
      ++k;
      long long casas = 0;
      for (; k < i_ && digito(p_[k]); ++k) {
        ++casas;
        if (!achou && p_[k] != '0') {
          achou = true;
          posicao = -casas;
        }
      }
    }
    long long expoente = 0;
    if (k < i_ && (p_[k] == 'e' || p_[k] == 'E')) {
      ++k;
      bool neg = false;
      if (p_[k] == '+' || p_[k] == '-') neg = p_[k++] == '-';
      for (; k < i_ && digito(p_[k]); ++k) expoente = std::min<long long>(expoente * 10 + (p_[k] - '0'), 1'000'000'000);
      if (neg) expoente = -expoente;
    }
    return posicao + expoente > 0;
  }

  int hex(char c) const {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool hex4(std::uint32_t& n) {
    if (i_ + 4 > n_) {
      i_ = n_;
      return falhar_eof(Codigo::EofWhileParsingString);
    }
    n = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = hex(p_[i_++]);
      if (h < 0) return falhar(Codigo::InvalidEscape);
      n = (n << 4) | static_cast<std::uint32_t>(h);
    }
    return true;
  }

  // After the opening quote (consumed).
  bool texto(std::string& s) {
    std::size_t inicio_bruto = i_;
    for (;;) {
      while (i_ < n_) {
        const auto c = static_cast<unsigned char>(p_[i_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++i_;
      }
      if (i_ >= n_) return falhar_eof(Codigo::EofWhileParsingString);
      const char c = p_[i_];
      s.append(p_ + inicio_bruto, i_ - inicio_bruto);
      if (c == '"') {
        ++i_;
        if (!e_utf8_valido(s)) return falhar(Codigo::InvalidUnicodeCodePoint);
        return true;
      }
      if (c == '\\') {
        ++i_;
        if (i_ >= n_) return falhar_eof(Codigo::EofWhileParsingString);
        const char e = p_[i_++];
        switch (e) {
          case '"': s.push_back('"'); break;
          case '\\': s.push_back('\\'); break;
          case '/': s.push_back('/'); break;
          case 'b': s.push_back('\b'); break;
          case 'f': s.push_back('\f'); break;
          case 'n': s.push_back('\n'); break;
          case 'r': s.push_back('\r'); break;
          case 't': s.push_back('\t'); break;
          case 'u': {
            std::uint32_t n1 = 0;
            if (!hex4(n1)) return false;
            if (n1 >= 0xDC00 && n1 <= 0xDFFF) return falhar(Codigo::LoneLeadingSurrogateInHexEscape);
            char32_t cp = n1;
            if (n1 >= 0xD800 && n1 <= 0xDBFF) {
              if (i_ >= n_) return falhar_eof(Codigo::EofWhileParsingString);
              if (p_[i_++] != '\\') return falhar(Codigo::UnexpectedEndOfHexEscape);
              if (i_ >= n_) return falhar_eof(Codigo::EofWhileParsingString);
              if (p_[i_++] != 'u') return falhar(Codigo::UnexpectedEndOfHexEscape);
              std::uint32_t n2 = 0;
              if (!hex4(n2)) return false;
              if (n2 < 0xDC00 || n2 > 0xDFFF) return falhar(Codigo::LoneLeadingSurrogateInHexEscape);
              cp = (((n1 - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000;
            }
            anexar_utf8(s, cp);
            break;
          }
          default:
            return falhar(Codigo::InvalidEscape);
        }
        inicio_bruto = i_;
        continue;
      }
      ++i_;  // a control character
      return falhar(Codigo::ControlCharacterWhileParsingString);
    }
  }

  // After '[' (consumed).
  bool lista(Json& out) {
    out = Json::array();
    auto& arr = *out.get_ptr<Json::array_t*>();
    std::vector<Info> infos;
    const bool reg = registrando();
    bool ok = true;
    bool primeiro = true;
    for (;;) {
      pular();
      if (i_ >= n_) {
        ok = falhar_peek(Codigo::EofWhileParsingList);
        break;
      }
      const char c = p_[i_];
      if (c == ']') {
        ++i_;
        break;
      }
      if (c == ',' && !primeiro) {
        ++i_;
        pular();
        if (i_ >= n_) {
          ok = falhar_peek(Codigo::EofWhileParsingValue);
          break;
        }
        if (p_[i_] == ']') {
          ok = falhar_peek(Codigo::TrailingComma);
          break;
        }
      } else if (!primeiro) {
        ok = falhar_peek(Codigo::ExpectedListCommaOrEnd);
        break;
      }
      primeiro = false;
      arr.emplace_back();
      Info ie;
      const bool ok_e = valor(arr.back(), ie);
      if (reg) infos.push_back(ie);
      if (!ok_e) {
        ok = false;
        break;
      }
    }
    // The elements stopped moving: now their addresses can key their positions.
    if (reg)
      for (std::size_t k = 0; k < infos.size(); ++k) ctx_->infos.registrar(&arr[k], infos[k]);
    return ok;
  }

  // After '{' (consumed).
  bool objeto(Json& out, Info& info) {
    out = Json::object();
    auto& obj = *out.get_ptr<Json::object_t*>();
    bool primeiro = true;
    for (;;) {
      pular();
      if (i_ >= n_) return falhar_peek(Codigo::EofWhileParsingObject);
      char c = p_[i_];
      if (c == '}') {
        ++i_;
        return true;
      }
      if (c == ',' && !primeiro) {
        ++i_;
        pular();
        if (i_ >= n_) return falhar_peek(Codigo::EofWhileParsingValue);
        c = p_[i_];
        if (c == '}') return falhar_peek(Codigo::TrailingComma);
        if (c != '"') return falhar_peek(Codigo::KeyMustBeAString);
      } else if (!primeiro) {
        return falhar_peek(Codigo::ExpectedObjectCommaOrEnd);
      } else if (c != '"') {
        return falhar_peek(Codigo::KeyMustBeAString);
      }
      primeiro = false;
      ++i_;
      std::string chave;
      if (!texto(chave)) return false;
      const std::size_t chave_fim = i_;
      auto [it, nova] = obj.try_emplace(std::move(chave));
      if (!nova) {
        if (ctx_ == nullptr) {
          // The plain strict parse refuses it where serde's struct reader would.
          std::size_t j = chave_fim;
          while (j < n_ && (p_[j] == ' ' || p_[j] == '\n' || p_[j] == '\t' || p_[j] == '\r')) ++j;
          erro = ErroDeSintaxe{"duplicate field `" + it->first + "`", j, chave_fim};
          return false;
        }
        if (registrando()) {
          if (info.dups == UINT32_MAX) {
            info.dups = static_cast<std::uint32_t>(ctx_->dups.size());
            ctx_->dups.emplace_back();
          }
          auto& lista_dups = ctx_->dups[info.dups];
          const bool ja = std::any_of(lista_dups.begin(), lista_dups.end(),
                                      [&](const auto& d) { return d.first == it->first; });
          if (!ja) lista_dups.emplace_back(it->first, chave_fim);
        }
      }
      pular();
      if (i_ >= n_) return falhar_peek(Codigo::EofWhileParsingObject);
      if (p_[i_] != ':') return falhar_peek(Codigo::ExpectedColon);
      ++i_;
      if (!nova) {
        // The repeated key's value is read (it must be well-formed) and dropped; serde never reads
        // it as a field (the repetition fails first, or the key is skipped).
        Json descartado;
        Info id;
        ++silencio_;
        const bool ok = valor(descartado, id);
        --silencio_;
        if (!ok) return false;
        continue;
      }
      Info iv;
      iv.chave_fim = chave_fim;
      const bool ok = valor(it->second, iv);
      if (registrando()) ctx_->infos.registrar(&it->second, iv);
      if (!ok) return false;
    }
  }

  const char* p_;
  std::size_t n_;
  std::size_t i_ = 0;
  Contexto* ctx_;
  int profundidade_ = 128;
  int silencio_ = 0;
};

std::string com_posicao(std::string_view texto_json, std::string msg, std::size_t indice) {
  const Posicao p = posicao_no_texto(texto_json, indice);
  msg += " at line ";
  msg += std::to_string(p.linha);
  msg += " column ";
  msg += std::to_string(p.coluna);
  return msg;
}

std::string mensagem_de_sintaxe(std::string_view texto_json, const ErroDeSintaxe& e) {
  return com_posicao(texto_json, e.texto, e.indice);
}

// ---------------------------------------------------------------------------------------------
// Writer

void escrever_texto(std::string& out, std::string_view s) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      char32_t cp;
      const std::size_t n = decodificar_utf8(s, i, cp);
      if (n == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(s.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static const char hexd[] = "0123456789abcdef";
          out += "\\u00";
          out.push_back(hexd[c >> 4]);
          out.push_back(hexd[c & 0xF]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
    ++i;
  }
  out.push_back('"');
}

void recuar(std::string& out, int nivel) { out.append(static_cast<std::size_t>(nivel) * 2, ' '); }

template <class J>
void escrever(std::string& out, const J& j, bool indentado, int nivel) {
  switch (j.type()) {
    case J::value_t::null:
    case J::value_t::discarded:
      out += "null";
      return;
    case J::value_t::boolean:
      out += j.template get<bool>() ? "true" : "false";
      return;
    case J::value_t::number_integer:
      out += std::to_string(j.template get<std::int64_t>());
      return;
    case J::value_t::number_unsigned:
      out += std::to_string(j.template get<std::uint64_t>());
      return;
    case J::value_t::number_float: {
      const double x = j.template get<double>();
      out += std::isfinite(x) ? ryu(x) : "null";
      return;
    }
    case J::value_t::string:
      escrever_texto(out, j.template get_ref<const typename J::string_t&>());
      return;
    case J::value_t::binary: {
      const auto& b = j.get_binary();
      out.push_back('[');
      for (std::size_t k = 0; k < b.size(); ++k) {
        if (k) out.push_back(',');
        if (indentado) {
          out.push_back('\n');
          recuar(out, nivel + 1);
        }
        out += std::to_string(static_cast<unsigned>(b[k]));
      }
      if (indentado && !b.empty()) {
        out.push_back('\n');
        recuar(out, nivel);
      }
      out.push_back(']');
      return;
    }
    case J::value_t::array: {
      out.push_back('[');
      bool primeiro = true;
      for (const auto& e : j) {
        if (!primeiro) out.push_back(',');
        primeiro = false;
        if (indentado) {
          out.push_back('\n');
          recuar(out, nivel + 1);
        }
        escrever(out, e, indentado, nivel + 1);
      }
      if (indentado && !primeiro) {
        out.push_back('\n');
        recuar(out, nivel);
      }
      out.push_back(']');
      return;
    }
    case J::value_t::object: {
      out.push_back('{');
      bool primeiro = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!primeiro) out.push_back(',');
        primeiro = false;
        if (indentado) {
          out.push_back('\n');
          recuar(out, nivel + 1);
        }
        escrever_texto(out, it.key());
        out += indentado ? ": " : ":";
        escrever(out, it.value(), indentado, nivel + 1);
      }
      if (indentado && !primeiro) {
        out.push_back('\n');
        recuar(out, nivel);
      }
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

Posicao posicao_no_texto(std::string_view texto, std::size_t i) {
  i = std::min(i, texto.size());
  const std::string_view antes = texto.substr(0, i);
  const std::size_t nl = antes.rfind('\n');
  const std::size_t inicio_da_linha = nl == std::string_view::npos ? 0 : nl + 1;
  Posicao p;
  p.linha = 1 + static_cast<std::size_t>(std::count(antes.begin(), antes.begin() + static_cast<std::ptrdiff_t>(inicio_da_linha), '\n'));
  p.coluna = i - inicio_da_linha;
  return p;
}

Resultado<Json> analisar(std::string_view texto) {
  Json raiz;
  Info info;
  bool comecou = false;
  Analisador a(texto, nullptr);
  if (!a.documento(raiz, info, comecou)) return falha(mensagem_de_sintaxe(texto, *a.erro));
  return raiz;
}

std::string um_de(std::span<const std::string_view> nomes) {
  std::string s;
  if (nomes.size() == 1) {
    s = "`" + std::string(nomes[0]) + "`";
  } else if (nomes.size() == 2) {
    s = "`" + std::string(nomes[0]) + "` or `" + std::string(nomes[1]) + "`";
  } else {
    s = "one of ";
    for (std::size_t k = 0; k < nomes.size(); ++k) {
      if (k) s += ", ";
      s += "`";
      s += nomes[k];
      s += "`";
    }
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// Valor

Valor::Valor(const Json& j) : no_(&j) {}

bool Valor::e_nulo() const { return no_->is_null(); }
bool Valor::e_booleano() const { return no_->is_boolean(); }
bool Valor::e_texto() const { return no_->is_string(); }
bool Valor::e_numero() const { return no_->is_number(); }
bool Valor::e_inteiro() const { return no_->is_number_integer(); }
bool Valor::e_real() const { return no_->is_number_float(); }
bool Valor::e_objeto() const { return no_->is_object(); }
bool Valor::e_array() const { return no_->is_array(); }

std::size_t Valor::tamanho() const {
  if (no_->is_array() || no_->is_object()) return no_->size();
  return 0;
}

Valor Valor::elemento(std::size_t i) const {
  const auto& arr = no_->get_ref<const Json::array_t&>();
  return Acesso::criar(ctx_, &arr.at(i), origem_, fim_raiz_);
}

std::optional<Valor> Valor::membro(std::string_view chave) const {
  if (!no_->is_object()) return std::nullopt;
  const auto& obj = no_->get_ref<const Json::object_t&>();
  auto it = obj.find(chave);
  if (it == obj.end()) return std::nullopt;
  return Acesso::criar(ctx_, &it->second, origem_, fim_raiz_);
}

std::vector<std::pair<std::string_view, Valor>> Valor::membros() const {
  std::vector<std::pair<std::string_view, Valor>> saida;
  if (!no_->is_object()) return saida;
  const auto& obj = no_->get_ref<const Json::object_t&>();
  saida.reserve(obj.size());
  std::vector<std::size_t> chaves;
  for (const auto& [k, v] : obj) {
    saida.emplace_back(k, Acesso::criar(ctx_, &v, origem_, fim_raiz_));
    const auto i = ctx_ ? ctx_->info(&v) : std::nullopt;
    chaves.push_back(i ? i->chave_fim : npos);
  }
  if (ctx_ != nullptr && origem_ != Origem::Valor) {
    std::vector<std::size_t> ordem(saida.size());
    for (std::size_t k = 0; k < ordem.size(); ++k) ordem[k] = k;
    std::stable_sort(ordem.begin(), ordem.end(), [&](std::size_t a, std::size_t b) { return chaves[a] < chaves[b]; });
    std::vector<std::pair<std::string_view, Valor>> ordenada;
    ordenada.reserve(saida.size());
    for (std::size_t k : ordem) ordenada.push_back(saida[k]);
    return ordenada;
  }
  return saida;
}

Valor Valor::como_conteudo() const {
  Valor v = *this;
  if (origem_ == Origem::Texto) {
    v.origem_ = Origem::Conteudo;
    v.fim_raiz_ = fim_;
  }
  return v;
}

bool Valor::vem_antes(const Valor& outro) const {
  if (ctx_ == nullptr || origem_ == Origem::Valor || inicio_ == npos || outro.inicio_ == npos) return false;
  return inicio_ < outro.inicio_;
}

std::string Valor::descrever() const { return descrever_json(*no_); }

std::unexpected<std::string> Valor::erro_tipo(std::string_view esperado) const {
  std::string t = "invalid type: " + descrever() + ", expected " + std::string(esperado);
  // serde_json reads a wrong scalar to its end; it does not enter a wrong container.
  const bool recipiente = no_->is_object() || no_->is_array();
  const std::size_t onde = recipiente ? inicio_ : fim_;
  return emitir(std::move(t), Acesso::indice(*this, onde), Acesso::ordem(*this, onde));
}

std::unexpected<std::string> Valor::erro_valor(std::string_view esperado) const {
  std::string t = "invalid value: " + descrever() + ", expected " + std::string(esperado);
  return emitir(std::move(t), Acesso::indice(*this, fim_), Acesso::ordem(*this, fim_));
}

std::unexpected<std::string> Valor::erro_comprimento(std::size_t n, std::string_view esperado) const {
  std::string t = "invalid length " + std::to_string(n) + ", expected " + std::string(esperado);
  return emitir(std::move(t), Acesso::indice(*this, fim_), Acesso::ordem(*this, fim_));
}

std::unexpected<std::string> Valor::erro_variante_desconhecida(std::string_view nome,
                                                                std::span<const std::string_view> variantes) const {
  std::string t = "unknown variant `" + base::citavel(nome) + "`, ";
  t += variantes.empty() ? "there are no variants" : "expected " + um_de(variantes);
  return emitir(std::move(t), Acesso::indice(*this, fim_), Acesso::ordem(*this, fim_));
}

std::unexpected<std::string> Valor::erro(std::string texto) const {
  return emitir(std::move(texto), Acesso::indice(*this, fim_), Acesso::ordem(*this, fim_));
}

std::unexpected<std::string> Valor::erro_sem_posicao(std::string texto) const {
  return emitir(std::move(texto), std::nullopt, Acesso::ordem(*this, fim_));
}

std::unexpected<std::string> Valor::repassar_erro_de_elemento(const Valor& e, const std::string& texto) const {
  Anotacao a = detalhe::anotacao_para(e, texto);
  if (!a.indice && origem_ == Origem::Texto && ctx_ != nullptr) {
    const std::size_t j = ctx_->apos_fim_de_sequencia(e.fim_);
    if (j != npos) a.indice = j;
  }
  return emitir(std::move(a.texto), a.indice, a.ordem);
}

// ---------------------------------------------------------------------------------------------
// Built-in readers

Resultado<bool> Leitura<bool>::ler(const Valor& v) {
  if (v.e_booleano()) return v.json().get<bool>();
  return v.erro_tipo("a boolean");
}

Resultado<std::string> Leitura<std::string>::ler(const Valor& v) {
  if (v.e_texto()) return v.json().get<std::string>();
  return v.erro_tipo("a string");
}

Resultado<double> Leitura<double>::ler(const Valor& v) {
  const Json& j = v.json();
  if (j.is_number_float()) return j.get<double>();
  if (j.is_number_unsigned()) return static_cast<double>(j.get<std::uint64_t>());
  if (j.is_number_integer()) return static_cast<double>(j.get<std::int64_t>());
  return v.erro_tipo("f64");
}

Resultado<Json> Leitura<Json>::ler(const Valor& v) { return v.json(); }

namespace detalhe {

Resultado<std::uint64_t> ler_sem_sinal(const Valor& v, std::uint64_t maximo, std::string_view nome) {
  const Json& j = v.json();
  if (j.is_number_unsigned()) {
    const auto u = j.get<std::uint64_t>();
    if (u <= maximo) return u;
    return v.erro_valor(nome);
  }
  if (j.is_number_integer()) {
    const auto i = j.get<std::int64_t>();
    if (i >= 0 && static_cast<std::uint64_t>(i) <= maximo) return static_cast<std::uint64_t>(i);
    return v.erro_valor(nome);
  }
  return v.erro_tipo(nome);
}

Resultado<std::int64_t> ler_com_sinal(const Valor& v, std::int64_t minimo, std::int64_t maximo, std::string_view nome) {
  const Json& j = v.json();
  if (j.is_number_unsigned()) {
    const auto u = j.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(maximo)) return static_cast<std::int64_t>(u);
    return v.erro_valor(nome);
  }
  if (j.is_number_integer()) {
    const auto i = j.get<std::int64_t>();
    if (i >= minimo && i <= maximo) return i;
    return v.erro_valor(nome);
  }
  return v.erro_tipo(nome);
}

}  // namespace detalhe

Resultado<std::size_t> ler_identificador_de_variante(const Valor& v, std::span<const std::string_view> nomes) {
  if (!v.e_texto()) return v.erro_tipo("variant identifier");
  const auto& s = v.json().get_ref<const std::string&>();
  for (std::size_t k = 0; k < nomes.size(); ++k)
    if (nomes[k] == s) return k;
  return v.erro_variante_desconhecida(s, nomes);
}

Resultado<std::size_t> ler_indice_de_variante(const Valor& v, std::span<const std::string_view> nomes) {
  if (v.e_texto()) {
    const auto& s = v.json().get_ref<const std::string&>();
    for (std::size_t k = 0; k < nomes.size(); ++k)
      if (nomes[k] == s) return k;
    return v.erro_variante_desconhecida(s, nomes);
  }
  const Contexto* ctx = Acesso::ctx(v);
  const bool texto = v.origem() == Origem::Texto && ctx != nullptr;
  if (v.e_objeto()) {
    auto membros = v.membros();
    if (!texto) {
      if (membros.size() != 1) return v.erro_valor("map with a single key");
    } else if (membros.empty()) {
      // serde_json looks for the variant name and finds the closing brace: "expected value" there.
      const std::size_t fecho = Acesso::fim(v) == npos ? npos : Acesso::fim(v) - 1;
      return emitir("expected value", fecho == npos ? std::optional<std::size_t>() : fecho + 1, {fecho, 0});
    }
    const auto& [chave, valor] = membros.front();
    std::optional<std::size_t> indice;
    for (std::size_t k = 0; k < nomes.size(); ++k)
      if (nomes[k] == chave) indice = k;
    if (!indice) {
      std::string t = "unknown variant `" + base::citavel(chave) + "`, ";
      t += nomes.empty() ? "there are no variants" : "expected " + um_de(nomes);
      if (texto) {
        const auto i = ctx->info(Acesso::no(valor));
        const std::size_t kf = i ? i->chave_fim : npos;
        return emitir(std::move(t), kf == npos ? std::optional<std::size_t>() : kf, {kf, 0});
      }
      return emitir(std::move(t), std::nullopt, Acesso::ordem(v, Acesso::fim(v)));
    }
    if (!valor.e_nulo()) return valor.erro_tipo("unit");
    if (texto && Acesso::fim(valor) != npos) {
      // serde_json wants the closing brace right after the variant's value.
      const std::size_t j = ctx->pular_espacos(Acesso::fim(valor));
      if (j >= ctx->texto.size() || ctx->texto[j] != '}') return emitir("expected value", j, {j, 0});
    }
    return *indice;
  }
  if (texto) {
    const std::size_t i = Acesso::inicio(v);
    return emitir("expected value", i + 1, {i, 0});
  }
  return v.erro_tipo("string or map");
}

// ---------------------------------------------------------------------------------------------
// LeitorDeObjeto

LeitorDeObjeto::LeitorDeObjeto(const Valor& v, std::string esperado) : v_(v), esperado_(std::move(esperado)) {
  if (v.e_objeto()) return;
  if (v.e_array()) {
    array_ = true;
    return;
  }
  (void)v.erro_tipo(esperado_);
  const auto& a = detalhe::t_ultima;
  fatal_ = Candidato{a.texto, a.indice, a.ordem};
}

void LeitorDeObjeto::recusar_forma_de_array() {
  if (!array_ || fatal_) return;
  (void)v_.erro_tipo(esperado_);
  const auto& a = detalhe::t_ultima;
  fatal_ = Candidato{a.texto, a.indice, a.ordem};
}

void LeitorDeObjeto::candidatar(Candidato c) {
  if (!melhor_ || c.ordem < melhor_->ordem) melhor_ = std::move(c);
}

std::pair<std::size_t, std::size_t> LeitorDeObjeto::ordem_de_membro(const Valor& campo) const {
  const Json* alvo = Acesso::no(campo);
  if (array_) {
    const auto& arr = v_.json().get_ref<const Json::array_t&>();
    for (std::size_t k = 0; k < arr.size(); ++k)
      if (&arr[k] == alvo) return {k, 0};
    return {arr.size(), 0};
  }
  std::size_t k = 0;
  for (const auto& [chave, valor] : v_.json().get_ref<const Json::object_t&>()) {
    if (&valor == alvo) return {k, 0};
    ++k;
  }
  return {k, 0};
}

std::optional<Valor> LeitorDeObjeto::localizar(std::string_view nome, Presenca presenca) {
  if (fatal_) return std::nullopt;
  auto ja = std::find(nomes_.begin(), nomes_.end(), nome);
  const bool novo = ja == nomes_.end();
  if (array_) {
    std::size_t idx;
    if (novo) {
      nomes_.emplace_back(nome);
      idx = proximo_++;
    } else {
      idx = pulados_ + static_cast<std::size_t>(ja - nomes_.begin());
    }
    if (idx < v_.tamanho()) return v_.elemento(idx);
    if (novo && presenca != Presenca::ComPadrao && !curto_em_) curto_em_ = idx - pulados_;
    return std::nullopt;
  }
  auto m = v_.membro(nome);
  if (!novo) return m;
  nomes_.emplace_back(nome);
  const Contexto* ctx = Acesso::ctx(v_);
  if (Acesso::tem_posicoes(v_)) {
    const auto info = Acesso::info(v_);
    if (info && info->dups != UINT32_MAX) {
      for (const auto& [chave, fim_chave] : ctx->dups[info->dups]) {
        if (chave != nome) continue;
        Candidato c;
        c.texto = "duplicate field `" + std::string(nome) + "`";
        if (v_.origem() == Origem::Texto) c.indice = ctx->pular_espacos(fim_chave);
        c.ordem = Acesso::ordem(v_, fim_chave);
        candidatar(std::move(c));
        break;
      }
    }
  }
  if (!m && presenca == Presenca::Obrigatoria && !faltando_) faltando_ = std::string(nome);
  return m;
}

void LeitorDeObjeto::anotar(const Valor& campo, const std::string& texto) {
  Anotacao a = detalhe::anotacao_para(campo, texto);
  const Contexto* ctx = Acesso::ctx(v_);
  if (!a.indice && v_.origem() == Origem::Texto && ctx != nullptr) {
    const std::size_t j =
        array_ ? ctx->apos_fim_de_sequencia(Acesso::fim(campo)) : ctx->apos_fim_de_mapa(Acesso::fim(campo));
    if (j != npos) a.indice = j;
  }
  if (v_.origem() == Origem::Valor || ctx == nullptr) a.ordem = ordem_de_membro(campo);
  candidatar(Candidato{std::move(a.texto), a.indice, a.ordem});
}

Resultado<void> LeitorDeObjeto::concluir() {
  if (fatal_) return emitir(fatal_->texto, fatal_->indice, fatal_->ordem);
  const Contexto* ctx = Acesso::ctx(v_);
  const bool posicoes = Acesso::tem_posicoes(v_);
  const bool texto = posicoes && v_.origem() == Origem::Texto;
  const std::size_t fim = Acesso::fim(v_);
  const Ordem ordem_final = posicoes ? Acesso::ordem(v_, fim) : Ordem{std::numeric_limits<std::size_t>::max(), 0};
  auto no_fim = [&]() -> std::optional<std::size_t> {
    if (texto && fim != npos) return fim;
    return std::nullopt;
  };
  if (array_) {
    const std::size_t n = nomes_.size();
    if (curto_em_) {
      candidatar(Candidato{"invalid length " + std::to_string(*curto_em_) + ", expected " + esperado_ + " with " +
                               elementos(n),
                           no_fim(), ordem_final});
    } else if (v_.tamanho() > proximo_) {
      if (texto) {
        const Valor extra = v_.elemento(proximo_);
        const std::size_t i = Acesso::inicio(extra);
        candidatar(Candidato{"trailing characters", i == npos ? std::optional<std::size_t>() : i + 1,
                             Acesso::ordem(v_, i)});
      } else if (v_.origem() == Origem::Conteudo) {
        candidatar(Candidato{"invalid length " + std::to_string(v_.tamanho() - pulados_) + ", expected " + elementos(n) +
                                 " in sequence",
                             std::nullopt, ordem_final});
      } else {
        candidatar(Candidato{"invalid length " + std::to_string(v_.tamanho() - pulados_) + ", expected fewer elements in array",
                             std::nullopt, ordem_final});
      }
    }
  } else {
    if (recusar_desconhecidos_) {
      std::size_t rank = 0;
      for (const auto& [chave, valor] : v_.membros()) {
        if (std::find(nomes_.begin(), nomes_.end(), chave) == nomes_.end()) {
          std::string t = "unknown field `" + base::citavel(chave) + "`, ";
          if (nomes_.empty()) {
            t += "there are no fields";
          } else {
            std::vector<std::string_view> vs(nomes_.begin(), nomes_.end());
            t += "expected " + um_de(vs);
          }
          Candidato c;
          c.texto = std::move(t);
          if (posicoes) {
            const auto i = ctx->info(Acesso::no(valor));
            const std::size_t kf = i ? i->chave_fim : npos;
            if (texto && kf != npos) c.indice = ctx->pular_espacos(kf);
            c.ordem = Acesso::ordem(v_, kf);
          } else {
            c.ordem = {rank, 0};
          }
          candidatar(std::move(c));
          break;
        }
        ++rank;
      }
    }
    if (faltando_) candidatar(Candidato{"missing field `" + *faltando_ + "`", no_fim(), ordem_final});
  }
  if (melhor_) return emitir(melhor_->texto, melhor_->indice, melhor_->ordem);
  return {};
}

// ---------------------------------------------------------------------------------------------
// Whole documents

namespace detalhe {

Resultado<void> ler_texto_bruto(std::string_view texto, const AoValor& f) {
  auto ctx = std::make_unique<Contexto>();
  if (texto.size() >= UINT32_MAX) return falha("JSON text too large");
  ctx->texto = texto;
  ctx->infos.reservar(texto.size() / 8);
  {
    Analisador a(ctx->texto, ctx.get());
    bool comecou = false;
    if (!a.documento(ctx->raiz, ctx->info_raiz, comecou)) ctx->erro = std::move(a.erro);
    ctx->tem_raiz = comecou;
    ctx->infos.indexar();
  }
  if (!ctx->tem_raiz) return falha(mensagem_de_sintaxe(ctx->texto, *ctx->erro));
  t_ultima.valida = false;
  const Valor raiz = Acesso::criar(ctx.get(), &ctx->raiz, Origem::Texto, 0);
  auto r = f(raiz);
  if (r) {
    t_ultima.valida = false;
    if (ctx->erro) return falha(mensagem_de_sintaxe(ctx->texto, *ctx->erro));
    return {};
  }
  Anotacao a = anotacao_para(raiz, r.error());
  t_ultima.valida = false;
  if (ctx->erro && !(a.ordem.first <= ctx->erro->ordem)) return falha(mensagem_de_sintaxe(ctx->texto, *ctx->erro));
  if (a.indice && *a.indice != npos) return falha(com_posicao(ctx->texto, std::move(a.texto), *a.indice));
  return falha(std::move(a.texto));
}

Resultado<void> ler_valor_bruto(const Json& j, const AoValor& f) {
  t_ultima.valida = false;
  auto r = f(Valor(j));
  t_ultima.valida = false;
  if (!r) return falha(std::move(r.error()));
  return {};
}

}  // namespace detalhe

// ---------------------------------------------------------------------------------------------
// Writing

std::string formatar_real(double x) { return std::isfinite(x) ? ryu(x) : "null"; }

std::string escrever_json_compacto(const JsonOrdenado& j) {
  std::string out;
  escrever(out, j, false, 0);
  return out;
}
std::string escrever_json_indentado(const JsonOrdenado& j) {
  std::string out;
  escrever(out, j, true, 0);
  return out;
}
std::string escrever_json_compacto(const Json& j) {
  std::string out;
  escrever(out, j, false, 0);
  return out;
}
std::string escrever_json_indentado(const Json& j) {
  std::string out;
  escrever(out, j, true, 0);
  return out;
}

}  // namespace quelmo::json
