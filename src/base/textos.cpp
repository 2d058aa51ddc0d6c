/*
 * Converts text between UTF-8, UTF-16, two OEM code pages and Base64, compares and lower-cases it,
 * and takes Windows paths apart as pure text, without touching the file system. Nearly everything
 * that reads UTF-8 goes through decodificar, so the functions agree on where an invalid sequence
 * ends. The path functions share Componentes, a cursor that walks a path from either end and
 * yields views into the caller's string. Those views must not outlive that string, which is why
 * the public functions return copies.
 */
#include "base/textos.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <utility>

namespace quelmo::base {

namespace {

// ---------------------------------------------------------------------------------------------------
// UTF-8 decoding step by step (Unicode Table 3-7; an ill-formed sequence is consumed as its maximal
// subpart: the lead byte and the continuation bytes that were still allowed, or one byte).

struct Passo {
  char32_t cp;       // the character, or U+FFFD when !ok
  std::size_t n;     // bytes consumed, at least 1
  bool ok;
};

constexpr char32_t SUBSTITUTO = 0xFFFD;

// Reads one character at i, which must be below s.size(). A failure reports how many bytes to
// skip, and the byte that broke the sequence is not among them: E2 82 41 fails with n = 2, so the
// next call starts at 41 and still finds "A". Since n is at least 1, loops that add it always
// advance.
Passo decodificar(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t faltam = 0;
  char32_t cp = 0;
  // The allowed range of the next continuation byte. Some lead bytes narrow it for the first one:
  // after E0, anything below A0 would be an overlong form of a shorter sequence, and the same goes
  // for F0 below 90.
  unsigned char menor = 0x80, maior = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    faltam = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    faltam = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) menor = 0xA0;
    if (b0 == 0xED) maior = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    faltam = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) menor = 0x90;
    if (b0 == 0xF4) maior = 0x8F;  // nothing above U+10FFFF
  } else {
    // A stray continuation byte, C0 and C1 (which could only start overlong forms) and F5 to FF
    // can't start a character, so one byte is consumed.
    return {SUBSTITUTO, 1, false};
  }
  std::size_t j = i + 1;
  for (std::size_t k = 0; k < faltam; ++k) {
    if (j >= s.size()) return {SUBSTITUTO, j - i, false};
    const auto b = static_cast<unsigned char>(s[j]);
    if (b < menor || b > maior) return {SUBSTITUTO, j - i, false};
    cp = (cp << 6) | (b & 0x3F);
    ++j;
    // The narrowed range holds for the first continuation byte only; the others take the full 80
    // to BF.
    menor = 0x80;
    maior = 0xBF;
  }
  return {cp, j - i, true};
}

// Expects a Unicode scalar value and doesn't check it: a surrogate passed here would come out as
// three bytes that decodificar refuses. Callers replace lone surrogates beforehand.
void acrescentar_utf8(std::string& saida, char32_t cp) {
  if (cp < 0x80) {
    saida.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    saida.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    saida.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    saida.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    saida.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    saida.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    saida.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    saida.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    saida.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    saida.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The characters of a text, each invalid sequence as U+FFFD.
std::u32string pontos_de(std::string_view s) {
  std::u32string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const Passo p = decodificar(s, i);
    r.push_back(p.cp);
    i += p.n;
  }
  return r;
}

bool e_surrogate_alto(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool e_surrogate_baixo(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::u16string unidades_le(std::span<const std::uint8_t> dados) {
  std::u16string r;
  r.reserve(dados.size() / 2);
  // i + 1 < size drops an odd last byte instead of reading past the end.
  for (std::size_t i = 0; i + 1 < dados.size(); i += 2) {
    r.push_back(static_cast<char16_t>(dados[i] | (dados[i + 1] << 8)));
  }
  return r;
}

void acrescentar_le(std::vector<std::uint8_t>& saida, std::u16string_view unidades) {
  for (const char16_t u : unidades) {
    saida.push_back(static_cast<std::uint8_t>(u & 0xFF));
    saida.push_back(static_cast<std::uint8_t>(u >> 8));
  }
}

// ---------------------------------------------------------------------------------------------------
// Code pages: the upper halves (0x80-0xFF); the lower halves are ASCII.

constexpr std::array<char16_t, 128> CP850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

constexpr std::array<char16_t, 128> CP437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Each byte becomes one character, so this can't fail. The reserve is a guess at one and a half
// bytes per character; box-drawing characters take three in UTF-8 and may make the string grow.
std::string de_pagina(std::string_view bytes, const std::array<char16_t, 128>& tabela) {
  std::string r;
  r.reserve(bytes.size() + bytes.size() / 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    acrescentar_utf8(r, b < 0x80 ? char32_t{b} : char32_t{tabela[b - 0x80]});
  }
  return r;
}

std::string para_pagina(std::string_view texto, const std::array<char16_t, 128>& tabela) {
  std::string r;
  r.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size();) {
    const Passo p = decodificar(texto, i);
    i += p.n;
    if (!p.ok) {
      r.push_back('?');
    } else if (p.cp < 0x80) {
      r.push_back(static_cast<char>(p.cp));
    } else {
      // The table is searched backwards, from character to position: é (U+00E9) sits at index 2 of
      // CP850 and becomes 0x80 + 2 = 0x82. A character the page lacks becomes "?", just as an
      // invalid sequence does, so the result has one byte per decoded step and the conversion can
      // lose text.
      const auto it = std::find(tabela.begin(), tabela.end(), p.cp);
      r.push_back(it == tabela.end() ? '?' : static_cast<char>(0x80 + (it - tabela.begin())));
    }
  }
  return r;
}

// ---------------------------------------------------------------------------------------------------
// Final_Sigma needs two properties utf8proc does not give directly (Unicode 3.13, D135 and D136).

// Cased = Lowercase or Uppercase or Lt. Beyond the letters of categories Lu, Ll and Lt, these are
// Other_Lowercase / Other_Uppercase (ª º, modifier letters, Roman numerals, circled letters, ...),
// generated from Rust's char::is_lowercase / is_uppercase (Unicode 17) minus what utf8proc files as
// Lu, Ll or Lt.
constexpr std::pair<char32_t, char32_t> OUTROS_COM_CAIXA[] = {
    {0x00AA, 0x00AA},
    {0x00BA, 0x00BA},
    {0x02B0, 0x02B8},
    {0x02C0, 0x02C1},
    {0x02E0, 0x02E4},
    {0x0345, 0x0345},
    {0x037A, 0x037A},
    {0x10FC, 0x10FC},
    {0x1C89, 0x1C8A},
    {0x1D2C, 0x1D6A},
    {0x1D78, 0x1D78},
    {0x1D9B, 0x1DBF},
    {0x2071, 0x2071},
    {0x207F, 0x207F},
    {0x2090, 0x209C},
    {0x2160, 0x217F},
    {0x24B6, 0x24E9},
    {0x2C7C, 0x2C7D},
    {0xA69C, 0xA69D},
    {0xA770, 0xA770},
    {0xA7CB, 0xA7CF},
    {0xA7D2, 0xA7D2},
    {0xA7D4, 0xA7D4},
    {0xA7DA, 0xA7DC},
    {0xA7F1, 0xA7F4},
    {0xA7F8, 0xA7F9},
    {0xAB5C, 0xAB5F},
    {0xAB69, 0xAB69},
    {0x10780, 0x10780},
    {0x10783, 0x10785},
    {0x10787, 0x107B0},
    {0x107B2, 0x107BA},
    {0x10D50, 0x10D65},
    {0x10D70, 0x10D85},
    {0x16EA0, 0x16EB8},
    {0x16EBB, 0x16ED3},
    {0x1E030, 0x1E06D},
    {0x1F130, 0x1F149},
    {0x1F150, 0x1F169},
    {0x1F170, 0x1F189},
};

bool tem_caixa(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
      return true;
    default:
      break;
  }
  // upper_bound finds the first range that starts after c, so only the range before it can hold c.
  // For U+02B5 that is 02B0-02B8, a hit; for U+00AB it is 00AA-00AA, a miss. This needs the table
  // sorted and free of overlaps, so new ranges must go in at their place.
  const auto it = std::upper_bound(std::begin(OUTROS_COM_CAIXA), std::end(OUTROS_COM_CAIXA), c,
                                   [](char32_t v, const auto& faixa) { return v < faixa.first; });
  return it != std::begin(OUTROS_COM_CAIXA) && c <= std::prev(it)->second;
}

// Case_Ignorable = Mn, Me, Cf, Lm, Sk, or Word_Break MidLetter, MidNumLet or Single_Quote.
bool ignora_caixa(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK:
      return true;
    default:
      break;
  }
  switch (c) {
    case 0x0027: case 0x002E: case 0x003A: case 0x00B7: case 0x0387: case 0x055F: case 0x05F4:
    case 0x2018: case 0x2019: case 0x2024: case 0x2027: case 0xFE13: case 0xFE52: case 0xFE55:
    case 0xFF07: case 0xFF0E: case 0xFF1A:
      return true;
    default:
      return false;
  }
}

// Rust's case_ignorable_then_cased over the characters before (para_tras) or after position i.
bool com_caixa_apos_ignoraveis(const std::u32string& t, std::size_t i, bool para_tras) {
  if (para_tras) {
    // j-- > 0 tests before it decrements, so the unsigned index visits i - 1 down to 0 and stops
    // without wrapping; with i = 0 the loop doesn't run.
    for (std::size_t j = i; j-- > 0;) {
      if (!ignora_caixa(t[j])) return tem_caixa(t[j]);
    }
  } else {
    for (std::size_t j = i + 1; j < t.size(); ++j) {
      if (!ignora_caixa(t[j])) return tem_caixa(t[j]);
    }
  }
  return false;
}

char32_t maiuscula_do_windows(char32_t c) {
  // Characters beyond the BMP are left alone, so two of them compare equal only when they are the
  // same character.
  if (c > 0xFFFF) return c;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}

char minuscula_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ---------------------------------------------------------------------------------------------------
// Windows paths: a port of Rust's std::path Components with the Windows prefixes.

enum class TipoDePrefixo { Verbatim, VerbatimUnc, VerbatimDisco, Dispositivo, Unc, Disco };

struct Prefixo {
  TipoDePrefixo tipo;
  std::size_t tamanho;  // bytes of the path it takes
  bool verbatim() const {
    return tipo == TipoDePrefixo::Verbatim || tipo == TipoDePrefixo::VerbatimUnc ||
           tipo == TipoDePrefixo::VerbatimDisco;
  }
  bool disco() const { return tipo == TipoDePrefixo::Disco; }
  // Every kind of prefix except a drive letter counts as rooted by itself: "\\srv\share" is
  // absolute without a trailing separator, while "C:" alone means the current folder of that
  // drive.
  bool raiz_implicita() const { return !disco(); }
};

bool separador(char c) { return c == '\\' || c == '/'; }
bool letra_ascii(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Rust's parse_next_component of the prefix parser: the text up to the first separator and the rest
// after it.
std::pair<std::string_view, std::string_view> proximo_do_prefixo(std::string_view p, bool verbatim) {
  // The separator itself is in neither part. In a verbatim path "/" is an ordinary character and
  // doesn't split.
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (verbatim ? p[i] == '\\' : separador(p[i])) return {p.substr(0, i), p.substr(i + 1)};
  }
  return {p, {}};
}

// Only measures the prefix and copies nothing. The order of the tests matters: "\\?\UNC\" also
// matches "\\?\", and both "\\?\" and "\\.\" would otherwise be read as a server named "?" or ".".
std::optional<Prefixo> ler_prefixo(std::string_view p) {
  // As Rust's PrefixParser: "/" counts as "\" within the first 8 bytes when matching the fixed parts.
  const auto comeca = [&](std::size_t pos, std::string_view lit) {
    if (p.size() < pos + lit.size()) return false;
    for (std::size_t k = 0; k < lit.size(); ++k) {
      char c = p[pos + k];
      if (pos + k < 8 && c == '/') c = '\\';
      if (c != lit[k]) return false;
    }
    return true;
  };
  if (comeca(0, "\\\\")) {
    if (comeca(2, "?\\")) {
      if (comeca(4, "UNC\\")) {
        const auto [servidor, resto] = proximo_do_prefixo(p.substr(8), true);
        const auto compartilhamento = proximo_do_prefixo(resto, true).first;
        // Eight bytes of "\\?\UNC\", the server, and the share with its separator if there is one:
        // "\\?\UNC\srv\sh" gives 8 + 3 + 3 = 14.
        return Prefixo{TipoDePrefixo::VerbatimUnc,
                       8 + servidor.size() +
                           (compartilhamento.empty() ? 0 : compartilhamento.size() + 1)};
      }
      const auto nome = proximo_do_prefixo(p.substr(4), true).first;
      // The drive must be the whole first part: "\\?\C:\x" is a VerbatimDisco of 6 bytes, whereas
      // "\\?\C:x" is a plain Verbatim whose name is "C:x".
      if (nome.size() == 2 && letra_ascii(nome[0]) && nome[1] == ':') {
        return Prefixo{TipoDePrefixo::VerbatimDisco, 6};
      }
      return Prefixo{TipoDePrefixo::Verbatim, 4 + nome.size()};
    }
    if (comeca(2, ".\\")) {
      const auto nome = proximo_do_prefixo(p.substr(4), false).first;
      return Prefixo{TipoDePrefixo::Dispositivo, 4 + nome.size()};
    }
    const auto [servidor, resto] = proximo_do_prefixo(p.substr(2), false);
    const auto compartilhamento = proximo_do_prefixo(resto, false).first;
    // A network prefix needs both a server and a share. "\\srv" alone has no prefix and is read as
    // a rooted path with a component "srv"; "\\srv\share\x" gives 2 + 3 + 1 + 5 = 11 bytes.
    if (!servidor.empty() && !compartilhamento.empty()) {
      return Prefixo{TipoDePrefixo::Unc, 2 + servidor.size() + 1 + compartilhamento.size()};
    }
    return std::nullopt;
  }
  if (p.size() >= 2 && letra_ascii(p[0]) && p[1] == ':') return Prefixo{TipoDePrefixo::Disco, 2};
  return std::nullopt;
}

// The numeric order is the order of the parts in a path. Componentes compares these values with <=
// and > to learn what was already taken and whether the two ends have met, so it must not change.
enum class Estado { Prefixo = 0, Inicio = 1, Corpo = 2, Fim = 3 };
enum class Tipo { Prefixo, Raiz, Atual, Pai, Normal };

struct Componente {
  Tipo tipo;
  std::string_view texto;  // a view into the path, or "\" for a root
};

// A cursor over the components of a path, usable from the front with proximo and from the back
// with anterior. caminho_ shrinks as parts are taken, while frente_ and tras_ say which section
// each end is in. Repeated separators and inner "." vanish on the way: "C:\a\\.\b" gives "C:",
// "\", "a" and "b". Copying it is cheap and gives an independent cursor, which the code uses to
// look ahead or to restart.
class Componentes {
 public:
  explicit Componentes(std::string_view caminho) : caminho_(caminho), prefixo_(ler_prefixo(caminho)) {
    const auto resto = prefixo_ ? caminho.substr(prefixo_->tamanho) : caminho;
    // Worked out once from the full path, because the separator after the prefix can't be
    // recognised any more once the cursor has moved past it.
    raiz_fisica_ = !resto.empty() && separador(resto[0]);
  }

  const std::optional<Prefixo>& prefixo() const { return prefixo_; }
  bool prefixo_verbatim() const { return prefixo_ && prefixo_->verbatim(); }
  std::size_t tamanho_do_prefixo() const { return prefixo_ ? prefixo_->tamanho : 0; }
  bool tem_raiz() const { return raiz_fisica_ || (prefixo_ && prefixo_->raiz_implicita()); }
  std::string_view resto() const { return caminho_; }

  // Moves through prefix, start and body in that order. A section with nothing to report only
  // advances the state, and the loop goes on to the next. The remove_prefix calls rely on this
  // order: when the root is taken, the prefix is already gone and the separator is the first
  // character.
  std::optional<Componente> proximo() {
    while (!terminou()) {
      switch (frente_) {
        case Estado::Corpo:
          if (!caminho_.empty()) {
            const auto [n, c] = corpo_da_frente();
            caminho_.remove_prefix(n);
            // A dropped piece (empty or ".") has been removed from the path but isn't returned;
            // the loop looks at the next one.
            if (c) return c;
          } else {
            frente_ = Estado::Fim;
          }
          break;
        case Estado::Inicio:
          frente_ = Estado::Corpo;
          if (raiz_fisica_) {
            caminho_.remove_prefix(1);
            return Componente{Tipo::Raiz, "\\"};
          } else if (prefixo_) {
            // "\\srv\share" without a separator after it still reports a root, whose text is a
            // literal and not part of the path, so nothing is removed from caminho_. Verbatim
            // prefixes report only a root that is really written.
            if (prefixo_->raiz_implicita() && !prefixo_->verbatim()) return Componente{Tipo::Raiz, "\\"};
          } else if (inclui_atual()) {
            const auto texto = caminho_.substr(0, 1);
            caminho_.remove_prefix(1);
            return Componente{Tipo::Atual, texto};
          }
          break;
        case Estado::Prefixo:
          frente_ = Estado::Inicio;
          if (tamanho_do_prefixo() > 0) {
            const auto texto = caminho_.substr(0, tamanho_do_prefixo());
            caminho_.remove_prefix(tamanho_do_prefixo());
            return Componente{Tipo::Prefixo, texto};
          }
          break;
        case Estado::Fim:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // The mirror image of proximo: body, start, prefix. Here caminho_ is cut from the right, so at
  // each step it still holds everything that comes before the component just returned;
  // como_caminho builds the parent folder on that.
  std::optional<Componente> anterior() {
    while (!terminou()) {
      switch (tras_) {
        case Estado::Corpo:
          if (caminho_.size() > antes_do_corpo()) {
            const auto [n, c] = corpo_de_tras();
            caminho_.remove_suffix(n);
            if (c) return c;
          } else {
            // Only prefix, root or leading "." are left, none of which belongs to the body.
            tras_ = Estado::Inicio;
          }
          break;
        case Estado::Inicio:
          tras_ = Estado::Prefixo;
          if (raiz_fisica_) {
            caminho_.remove_suffix(1);
            return Componente{Tipo::Raiz, "\\"};
          } else if (prefixo_) {
            if (prefixo_->raiz_implicita() && !prefixo_->verbatim()) return Componente{Tipo::Raiz, "\\"};
          } else if (inclui_atual()) {
            const auto texto = caminho_.substr(caminho_.size() - 1);
            caminho_.remove_suffix(1);
            return Componente{Tipo::Atual, texto};
          }
          break;
        case Estado::Prefixo:
          tras_ = Estado::Fim;
          // Body and root are cut off by now, so what remains of the path is the prefix itself.
          if (tamanho_do_prefixo() > 0) return Componente{Tipo::Prefixo, caminho_};
          return std::nullopt;
        case Estado::Fim:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // Rust's Components::as_path: what is left, without separators at the ends of the body.
  std::string_view como_caminho() const {
    // Trims a copy, so the cursor stays where it is. After "b" is taken from "C:\a\\b", "C:\a\" is
    // left, and the empty last piece is removed to give "C:\a". The root of "C:\" is not part of
    // the body and survives.
    Componentes c = *this;
    if (c.frente_ == Estado::Corpo) c.aparar_frente();
    if (c.tras_ == Estado::Corpo) c.aparar_tras();
    return c.caminho_;
  }

 private:
  // The last test is what stops a component from being returned twice when both ends are used:
  // once the front has passed a section, the back may not enter it.
  bool terminou() const { return frente_ == Estado::Fim || tras_ == Estado::Fim || frente_ > tras_; }
  bool e_separador(char c) const { return prefixo_verbatim() ? c == '\\' : separador(c); }
  std::size_t prefixo_restante() const { return frente_ == Estado::Prefixo ? tamanho_do_prefixo() : 0; }

  // Tells whether the path starts with "." as a component of its own: "." and ".\a" do, ".a" and
  // "..\a" don't. This leading "." is kept because it marks a path as relative on purpose. A
  // rooted path has none.
  bool inclui_atual() const {
    if (tem_raiz()) return false;
    const auto s = caminho_.substr(std::min(prefixo_restante(), caminho_.size()));
    if (s.size() == 1) return s[0] == '.';
    return s.size() >= 2 && s[0] == '.' && e_separador(s[1]);
  }

  // The number of bytes at the front that the body must not eat into. For "C:\a" it is 2 + 1 = 3,
  // and it shrinks as the front takes prefix and root. corpo_de_tras cuts at this offset, so it
  // must not be called when the path is shorter.
  std::size_t antes_do_corpo() const {
    const std::size_t raiz = (frente_ <= Estado::Inicio && raiz_fisica_) ? 1 : 0;
    const std::size_t atual = (frente_ <= Estado::Inicio && inclui_atual()) ? 1 : 0;
    return prefixo_restante() + raiz + atual;
  }

  // Sorts one piece between separators; nullopt means the piece carries nothing and is skipped.
  // Verbatim paths keep "." because Windows doesn't resolve it there.
  std::optional<Componente> unico(std::string_view c) const {
    if (c == ".") {
      if (prefixo_verbatim()) return Componente{Tipo::Atual, c};
      return std::nullopt;  // "." is dropped, except at the start (inclui_atual)
    }
    if (c == "..") return Componente{Tipo::Pai, c};
    if (c.empty()) return std::nullopt;
    return Componente{Tipo::Normal, c};
  }

  // The count includes the separator after the piece, while the component's text leaves it out.
  std::pair<std::size_t, std::optional<Componente>> corpo_da_frente() const {
    for (std::size_t i = 0; i < caminho_.size(); ++i) {
      if (e_separador(caminho_[i])) return {i + 1, unico(caminho_.substr(0, i))};
    }
    return {caminho_.size(), unico(caminho_)};
  }

  std::pair<std::size_t, std::optional<Componente>> corpo_de_tras() const {
    const auto corpo = caminho_.substr(antes_do_corpo());
    // Looks for the last separator and takes it along with the piece: a body "a\b" gives n = 3 - 1
    // = 2 and the text "b", leaving "a". Without a separator the whole body is the piece.
    for (std::size_t i = corpo.size(); i-- > 0;) {
      if (e_separador(corpo[i])) return {corpo.size() - i, unico(corpo.substr(i + 1))};
    }
    return {corpo.size(), unico(corpo)};
  }

  void aparar_frente() {
    while (!caminho_.empty()) {
      const auto [n, c] = corpo_da_frente();
      if (c) return;
      caminho_.remove_prefix(n);
    }
  }

  void aparar_tras() {
    while (caminho_.size() > antes_do_corpo()) {
      const auto [n, c] = corpo_de_tras();
      if (c) return;
      caminho_.remove_suffix(n);
    }
  }

  std::string_view caminho_;
  std::optional<Prefixo> prefixo_;
  bool raiz_fisica_ = false;
  Estado frente_ = Estado::Prefixo;
  Estado tras_ = Estado::Corpo;
};

// The last component if it is a real name. "C:\a\b\" gives "b", because the empty piece after the
// separator is skipped; "a\..", "C:\" and an empty path give nothing.
std::optional<std::string_view> nome_do_arquivo(std::string_view caminho) {
  Componentes c(caminho);
  const auto ultimo = c.anterior();
  if (ultimo && ultimo->tipo == Tipo::Normal) return ultimo->texto;
  return std::nullopt;
}

// Rust's rsplit_file_at_dot: (before, after) of the last dot.
std::pair<std::optional<std::string_view>, std::optional<std::string_view>> partir_no_ponto(
    std::string_view nome) {
  // Which side is missing tells the cases apart: "a.tar.gz" gives "a.tar" and "gz", ".perfil" only
  // a before part, since a leading dot starts a name and not an extension, and "README" only an
  // after part. "a." has an after part that is present but empty.
  if (nome == "..") return {nome, std::nullopt};
  const auto ponto = nome.rfind('.');
  if (ponto == std::string_view::npos) return {std::nullopt, nome};
  if (ponto == 0) return {nome, std::nullopt};
  return {nome.substr(0, ponto), nome.substr(ponto + 1)};
}

std::optional<std::string_view> radical_do_arquivo(std::string_view caminho) {
  const auto nome = nome_do_arquivo(caminho);
  if (!nome) return std::nullopt;
  const auto [antes, depois] = partir_no_ponto(*nome);
  // For a name without a dot the whole name is in depois, so "README" is its own stem.
  return antes ? antes : depois;
}

// The prefix with the "/" Windows accepts in its fixed parts written as "\".
std::string prefixo_normalizado(std::string_view texto, const Prefixo& p) {
  std::string r(texto);
  std::size_t fixos = r.size();
  // In the verbatim kinds only the fixed start may change, 4 bytes for "\\?\" and 8 for
  // "\\?\UNC\", since a "/" further on belongs to a name. The other kinds are converted
  // throughout: "//srv/share" becomes "\\srv\share".
  if (p.tipo == TipoDePrefixo::Verbatim || p.tipo == TipoDePrefixo::VerbatimDisco) fixos = 4;
  if (p.tipo == TipoDePrefixo::VerbatimUnc) fixos = 8;
  for (std::size_t i = 0; i < std::min(fixos, r.size()); ++i) {
    if (r[i] == '/') r[i] = '\\';
  }
  return r;
}

}  // namespace

// ---- UTF-8 ----

bool utf8_valido(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Passo p = decodificar(bytes, i);
    if (!p.ok) return false;
    i += p.n;
  }
  return true;
}

std::string utf8_com_substituicao(std::string_view bytes) {
  std::string r;
  r.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Passo p = decodificar(bytes, i);
    if (p.ok) {
      r.append(bytes.substr(i, p.n));
    } else {
      // One mark stands for the whole failed sequence, not one per byte: E2 82 followed by "A"
      // becomes U+FFFD and "A".
      acrescentar_utf8(r, SUBSTITUTO);
    }
    i += p.n;
  }
  return r;
}

std::size_t prefixo_utf8_inteiro(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Passo p = decodificar(bytes, i);
    // A maximal subpart is the start of a well-formed sequence: one that reaches the end and starts
    // with a lead byte is only short of bytes.
    const auto lider = static_cast<unsigned char>(bytes[i]);
    // Returns where the unfinished character starts, so a caller reading in pieces can hold back
    // the tail: "a" E2 82 gives 1. Bytes that are wrong rather than cut short count as whole, so
    // E2 82 41 gives 3.
    if (!p.ok && i + p.n == bytes.size() && lider >= 0xC2 && lider <= 0xF4) return i;
    i += p.n;
  }
  return bytes.size();
}

// ---- UTF-16 ----

std::u16string para_utf16(std::string_view texto) {
  std::u16string r;
  r.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size();) {
    const Passo p = decodificar(texto, i);
    i += p.n;
    if (p.cp >= 0x10000) {
      // 20 bits are left after the subtraction, ten for each half. U+1F600 gives v = 0xF600, so
      // the pair is D800 + 3D = D83D and DC00 + 200 = DE00.
      const char32_t v = p.cp - 0x10000;
      r.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      r.push_back(static_cast<char16_t>(p.cp));
    }
  }
  return r;
}

std::string de_utf16(std::u16string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char16_t u = texto[i];
    // A high surrogate counts only together with a low one right after it, and then both units are
    // consumed. Any surrogate without its partner becomes U+FFFD in the next branch.
    if (e_surrogate_alto(u) && i + 1 < texto.size() && e_surrogate_baixo(texto[i + 1])) {
      acrescentar_utf8(r, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{texto[i + 1]} - 0xDC00));
      ++i;
    } else if (e_surrogate_alto(u) || e_surrogate_baixo(u)) {
      acrescentar_utf8(r, SUBSTITUTO);
    } else {
      acrescentar_utf8(r, u);
    }
  }
  return r;
}

// "A" becomes 41 00 00 00. The terminator is added even to empty text, so the result has at least
// two bytes.
std::vector<std::uint8_t> utf16le_com_nul(std::string_view texto) {
  const std::u16string unidades = para_utf16(texto);
  std::vector<std::uint8_t> r;
  r.reserve(2 * (unidades.size() + 1));
  acrescentar_le(r, unidades);
  r.push_back(0);
  r.push_back(0);
  return r;
}

std::string utf16le_de_bytes(std::span<const std::uint8_t> dados) {
  // Accepts data with or without terminators, as all NULs at the end are removed; a NUL between
  // other characters stays in the text.
  std::u16string unidades = unidades_le(dados);
  while (!unidades.empty() && unidades.back() == 0) unidades.pop_back();
  return de_utf16(unidades);
}

std::string para_utf16le(std::string_view texto) {
  std::string r;
  for (const char16_t u : para_utf16(texto)) {
    r.push_back(static_cast<char>(u & 0xFF));
    r.push_back(static_cast<char>(u >> 8));
  }
  return r;
}

std::string de_utf16le(std::string_view bytes) {
  return de_utf16(unidades_le({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
}

// Each text is followed by a NUL and the list by one more: "a" and "b" give 61 00 00 00 62 00 00
// 00 00 00. An empty list is just the final NUL.
std::vector<std::uint8_t> multi_sz_para_bytes(const std::vector<std::string>& textos) {
  std::vector<std::uint8_t> r;
  for (const auto& t : textos) {
    acrescentar_le(r, para_utf16(t));
    r.push_back(0);
    r.push_back(0);
  }
  r.push_back(0);
  r.push_back(0);
  return r;
}

std::vector<std::string> multi_sz_de_bytes(std::span<const std::uint8_t> dados) {
  // Strips the list terminator and the last text's own NUL together. Empty texts at the end of the
  // list disappear with them, while an empty one between two others is kept.
  std::u16string unidades = unidades_le(dados);
  while (!unidades.empty() && unidades.back() == 0) unidades.pop_back();
  std::vector<std::string> r;
  if (unidades.empty()) return r;
  std::size_t inicio = 0;
  // i runs up to and including size(), because the last text has lost its NUL and must be closed
  // by the end of the data.
  for (std::size_t i = 0; i <= unidades.size(); ++i) {
    if (i == unidades.size() || unidades[i] == 0) {
      r.push_back(de_utf16(std::u16string_view(unidades).substr(inicio, i - inicio)));
      inicio = i + 1;
    }
  }
  return r;
}

// ---- OEM code pages ----

std::string de_cp850(std::string_view bytes) { return de_pagina(bytes, CP850); }
std::string de_cp437(std::string_view bytes) { return de_pagina(bytes, CP437); }
std::string para_cp850(std::string_view texto) { return para_pagina(texto, CP850); }
std::string para_cp437(std::string_view texto) { return para_pagina(texto, CP437); }

// ---- Base64 ----

namespace {
constexpr std::string_view ALFABETO_BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valor_base64(char c) {
  // Built on the first call and then only read. It covers all 256 byte values, with -1 for
  // characters outside the alphabet; "=" is one of those, so callers handle it before asking.
  static const auto valores = [] {
    std::array<int, 256> v{};
    v.fill(-1);
    for (std::size_t i = 0; i < ALFABETO_BASE64.size(); ++i)
      v[static_cast<unsigned char>(ALFABETO_BASE64[i])] = static_cast<int>(i);
    return v;
  }();
  return valores[static_cast<unsigned char>(c)];
}
}  // namespace

std::string para_base64(std::string_view d) {
  std::string s;
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  s.reserve((d.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= d.size(); i += 3) {
    const std::uint32_t v = static_cast<unsigned char>(d[i]) << 16 | static_cast<unsigned char>(d[i + 1]) << 8 |
                            static_cast<unsigned char>(d[i + 2]);
    s += ALFABETO_BASE64[v >> 18 & 63];
    s += ALFABETO_BASE64[v >> 12 & 63];
    s += ALFABETO_BASE64[v >> 6 & 63];
    s += ALFABETO_BASE64[v & 63];
  }
  const std::size_t resto = d.size() - i;
  if (resto == 1) {
    // One byte fills the first character and two bits of the second; the rest are zeros. "M"
    // (0x4D) gives 19 and 16, that is "TQ==".
    const std::uint32_t v = static_cast<unsigned char>(d[i]) << 16;
    s += ALFABETO_BASE64[v >> 18 & 63];
    s += ALFABETO_BASE64[v >> 12 & 63];
    s += "==";
  } else if (resto == 2) {
    const std::uint32_t v = static_cast<unsigned char>(d[i]) << 16 | static_cast<unsigned char>(d[i + 1]) << 8;
    s += ALFABETO_BASE64[v >> 18 & 63];
    s += ALFABETO_BASE64[v >> 12 & 63];
    s += ALFABETO_BASE64[v >> 6 & 63];
    s += '=';
  }
  return s;
}

// The strict decoder: padding is required and no other character, not even a line break, is
// accepted. Empty text decodes to an empty string, which is not the same as nullopt.
std::optional<std::string> de_base64(std::string_view t) {
  if (t.size() % 4 != 0) return std::nullopt;
  std::string d;
  d.reserve(t.size() / 4 * 3);
  for (std::size_t i = 0; i < t.size(); i += 4) {
    const bool ultimo = i + 4 == t.size();
    int q[4];
    int preenchimento = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = t[i + k];
      if (c == '=') {
        // Padding only in the last group, only in its last two places, and nothing after it.
        if (!ultimo || k < 2) return std::nullopt;
        ++preenchimento;
        q[k] = 0;
        continue;
      }
      if (preenchimento > 0) return std::nullopt;
      q[k] = valor_base64(c);
      if (q[k] < 0) return std::nullopt;
    }
    const std::uint32_t v = static_cast<std::uint32_t>(q[0]) << 18 | static_cast<std::uint32_t>(q[1]) << 12 |
                            static_cast<std::uint32_t>(q[2]) << 6 | static_cast<std::uint32_t>(q[3]);
    d += static_cast<char>(v >> 16 & 0xFF);
    if (preenchimento == 2) {
      // Bits that no output byte uses must be zero, so that each byte string has exactly one
      // accepted spelling: "TQ==" gives "M", while "TR==" leaves 0x1000 in the low 16 bits and is
      // refused.
      if ((v & 0xFFFF) != 0) return std::nullopt;  // leftover bits
    } else {
      d += static_cast<char>(v >> 8 & 0xFF);
      if (preenchimento == 1) {
        if ((v & 0xFF) != 0) return std::nullopt;
      } else {
        d += static_cast<char>(v & 0xFF);
      }
    }
  }
  return d;
}

// The lenient decoder: it stops at the first "=", ignores what follows and doesn't ask for
// padding. "TQ" gathers 12 bits, yields "M" and drops the 4 left over without checking them. A
// character outside the alphabet before the "=" still gives nullopt.
std::optional<std::string> de_base64_ate_o_preenchimento(std::string_view s) {
  std::string r;
  std::uint32_t acumulado = 0;
  int bits = 0;
  for (char c : s) {
    if (c == '=') break;
    const int v = valor_base64(c);
    if (v < 0) return std::nullopt;
    acumulado = (acumulado << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // Bits already written stay in acumulado and are eventually shifted out of the top; the mask
      // keeps them out of the byte.
      r.push_back(static_cast<char>((acumulado >> bits) & 0xFF));
    }
  }
  return r;
}

// ---- GUIDs ----

bool e_guid(std::string_view t) {
  if (t.size() != 36) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    // The four hyphens of the 8-4-4-4-12 form; the other 32 places must be hex digits of either
    // case. A GUID in braces has 38 characters and fails on length.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

// ---- Letter case ----

std::string minusculas(std::string_view texto) {
  // Decoded as a whole first, because the right form of Σ depends on characters before and after
  // it. Invalid sequences come out as U+FFFD, so the result is always valid UTF-8.
  const std::u32string t = pontos_de(texto);
  std::string r;
  r.reserve(texto.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char32_t c = t[i];
    if (c < 0x80) {
      r.push_back(minuscula_ascii(static_cast<char>(c)));
    } else if (c == 0x03A3) {  // Σ: ς at the end of a word (Final_Sigma), else σ
      // Final means a cased letter comes before and none after, with ignorable characters skipped
      // on both sides. In "ΑΣ." the Σ becomes ς; in "ΑΣ.Β" the dot is skipped, Β is found and it
      // becomes σ. A Σ on its own has nothing before it and becomes σ.
      const bool final = com_caixa_apos_ignoraveis(t, i, true) && !com_caixa_apos_ignoraveis(t, i, false);
      acrescentar_utf8(r, final ? 0x03C2 : 0x03C3);
    } else if (c == 0x0130) {  // İ: the one unconditional multi-character lower-case mapping
      r.push_back('i');
      acrescentar_utf8(r, 0x0307);
    } else {
      acrescentar_utf8(r, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
    }
  }
  return r;
}

std::string minusculas_ascii(std::string_view texto) {
  std::string r(texto);
  for (char& c : r) c = minuscula_ascii(c);
  return r;
}

// Comparing sizes first is right here because ASCII folding never changes the number of bytes.
// Other letters must match byte for byte.
bool iguais_sem_caixa_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (minuscula_ascii(a[i]) != minuscula_ascii(b[i])) return false;
  }
  return true;
}

// Compares upper-case forms one character at a time. The byte lengths can't be compared up front,
// since a case pair may differ in size: Ⱥ takes two bytes and ⱥ three. Invalid sequences match
// only the same bytes, so two different broken names are not taken for one another, as they would
// be if both became U+FFFD.
bool iguais_sem_caixa(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const Passo pa = decodificar(a, i);
    const Passo pb = decodificar(b, j);
    if (pa.ok != pb.ok) return false;
    if (pa.ok) {
      if (maiuscula_do_windows(pa.cp) != maiuscula_do_windows(pb.cp)) return false;
    } else if (a.substr(i, pa.n) != b.substr(j, pb.n)) {
      return false;
    }
    i += pa.n;
    j += pb.n;
  }
  // If one text ran out first, it is only a prefix of the other.
  return i == a.size() && j == b.size();
}

// ---- Code points ----

std::size_t contar_pontos_de_codigo(std::string_view texto) {
  std::size_t n = 0;
  // An invalid sequence counts as one, matching the single U+FFFD that utf8_com_substituicao
  // writes for it.
  for (std::size_t i = 0; i < texto.size(); ++n) i += decodificar(texto, i).n;
  return n;
}

std::string cortar_em_pontos_de_codigo(std::string_view texto, std::size_t n) {
  std::size_t i = 0;
  // Stops after n characters or at the end of the text, so a cut never falls inside a character
  // and a large n returns everything.
  for (std::size_t k = 0; k < n && i < texto.size(); ++k) i += decodificar(texto, i).n;
  return std::string(texto.substr(0, i));
}

std::string rotulo_cortado(std::string_view texto, std::size_t limite) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < limite && i < texto.size(); ++k) i += decodificar(texto, i).n;
  // The ellipsis comes on top of the limit: "abcd" cut at 3 gives "abc…", four characters, while
  // with a limit of 4 it fits and comes back unchanged.
  if (i >= texto.size()) return std::string(texto);
  std::string r(texto.substr(0, i));
  r += "\u2026";
  return r;
}

std::string citavel(std::string_view texto) { return rotulo_cortado(texto, 100); }

// ---- Log lines ----

std::string escapar_controles(std::string_view texto) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string r;
  r.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size();) {
    const Passo p = decodificar(texto, i);
    const char32_t c = p.cp;
    if (!p.ok) {
      acrescentar_utf8(r, SUBSTITUTO);
    } else if (c == '\r') {
      r += "\\r";
    } else if (c == '\n') {
      r += "\\n";
    } else if (c == '\t') {
      // The remaining controls, including DEL and the C1 range, and the two Unicode line
      // separators are written by number, so that none of them can break or alter a line of
      // output.
      r += "\\t";
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
      r += "\\u{";
      bool inicio = true;
      for (int desloc = 20; desloc >= 0; desloc -= 4) {
        const auto d = (c >> desloc) & 0xF;
        if (d == 0 && inicio && desloc > 0) continue;
        inicio = false;
        r.push_back(HEX[d]);
      }
      r += "}";
    } else {
      r.append(texto.substr(i, p.n));
    }
    i += p.n;
  }
  return r;
}

// ---- Windows paths ----

bool e_absoluto_windows(std::string_view caminho) {
  const Componentes c(caminho);
  // Both parts are needed: "C:x" has a prefix but no root, "\x" a root but no prefix, and both
  // depend on the current drive or folder. "\\srv\share" passes through its implied root.
  return c.prefixo().has_value() && c.tem_raiz();
}

std::string juntar_caminho(std::string_view base, std::string_view nome) {
  const Componentes cb(base);
  const Componentes cn(nome);
  // With a prefix of its own (every absolute path has one, and so has "D:x"): it replaces the base.
  if (cn.prefixo()) return std::string(nome);

  if (cb.prefixo_verbatim() && !nome.empty()) {
    // \\?\ paths are taken literally by Windows, so "." and ".." are resolved here, as Rust does.
    std::vector<Componente> partes;
    // Copies of the cursors are walked, which leaves cb whole for the questions asked about its
    // prefix further down. The parts are views into base and nome. "\\?\C:\a" joined with "..\b"
    // collects "\\?\C:", "\" and "a", loses "a" to the ".." and ends as "\\?\C:\b".
    for (Componentes it = cb; const auto c = it.proximo();) partes.push_back(*c);
    for (Componentes it = cn; const auto c = it.proximo();) {
      switch (c->tipo) {
        case Tipo::Raiz:
          // A rooted name starts again from the root, so only the prefix, the first part of a
          // verbatim path, is kept.
          partes.resize(std::min<std::size_t>(partes.size(), 1));
          partes.push_back(*c);
          break;
        case Tipo::Atual:
          break;
        case Tipo::Pai:
          // Only a name can be taken back; at the root ".." has no effect, so the result never
          // climbs above it.
          if (!partes.empty() && partes.back().tipo == Tipo::Normal) partes.pop_back();
          break;
        default:
          partes.push_back(*c);
          break;
      }
    }
    std::string r;
    bool precisa_separador = false;
    for (const auto& c : partes) {
      // The root's own text is already a separator, so none is written before or after it.
      if (precisa_separador && c.tipo != Tipo::Raiz) r += '\\';
      r.append(c.texto);
      if (c.tipo == Tipo::Raiz) {
        precisa_separador = false;
      } else if (c.tipo == Tipo::Prefixo) {
        precisa_separador = !cb.prefixo()->disco() && cb.prefixo()->tamanho > 0;
      } else {
        precisa_separador = true;
      }
    }
    return r;
  }

  std::string r(base);
  if (cn.tem_raiz()) {
    // Rooted without a prefix ("\x"): only the prefix of the base stays.
    r.resize(cb.tamanho_do_prefixo());
  } else {
    // "C:" joined with "x" must stay "C:x", because a separator would turn a path relative to the
    // drive's current folder into one from its root. An empty base adds none either, while an
    // empty name after "a" gives "a\". A ".." in the name is kept as text in this branch.
    const bool bare_drive = cb.prefixo() && cb.prefixo()->disco() && cb.tamanho_do_prefixo() == base.size();
    if (!base.empty() && !separador(base.back()) && !bare_drive) r += '\\';
  }
  r.append(nome);
  return r;
}

// What is left once the last component is taken away. "C:\a" gives "C:\", and "a" gives an empty
// string, meaning a relative path without a folder. nullopt is kept for paths that have no parent:
// an empty one, a root or a bare prefix.
std::optional<std::string> pasta_de(std::string_view caminho) {
  Componentes c(caminho);
  const auto ultimo = c.anterior();
  if (!ultimo) return std::nullopt;
  if (ultimo->tipo == Tipo::Normal || ultimo->tipo == Tipo::Atual || ultimo->tipo == Tipo::Pai) {
    return std::string(c.como_caminho());
  }
  return std::nullopt;
}

std::string nome_de(std::string_view caminho) {
  const auto nome = nome_do_arquivo(caminho);
  return nome ? std::string(*nome) : std::string();
}

std::string radical_de(std::string_view caminho) {
  const auto radical = radical_do_arquivo(caminho);
  return radical ? std::string(*radical) : std::string();
}

std::optional<std::string> extensao_de(std::string_view caminho) {
  const auto nome = nome_do_arquivo(caminho);
  if (!nome) return std::nullopt;
  const auto [antes, depois] = partir_no_ponto(*nome);
  // Both sides are present only when a dot stands after the first character: ".perfil" and
  // "README" have no extension, while "a." has an empty one.
  if (antes && depois) return std::string(*depois);
  return std::nullopt;
}

std::string com_extensao(std::string_view caminho, std::string_view extensao) {
  const auto radical = radical_do_arquivo(caminho);
  if (!radical) return std::string(caminho);
  // The stem is a view into caminho itself, so the difference of the pointers is its position
  // there. Everything after it goes, including separators at the end: "a\b.txt\" with "log" gives
  // "a\b.log". An empty extensao removes the extension and its dot, and a path without a file name
  // was returned unchanged above.
  const auto fim = static_cast<std::size_t>(radical->data() + radical->size() - caminho.data());
  std::string r(caminho.substr(0, fim));
  if (!extensao.empty()) {
    r += '.';
    r.append(extensao);
  }
  return r;
}

bool tem_ponto_ponto(std::string_view caminho) {
  // Looks at whole components, so "a/../b" counts and "a..b" doesn't.
  for (Componentes it(caminho); const auto c = it.proximo();) {
    if (c->tipo == Tipo::Pai) return true;
  }
  return false;
}

// Rewrites a path with single backslashes and without ".": "C:/a//./b" becomes "C:\a\b". It
// refuses ".." instead of resolving it. Case is left as it is and a relative path stays relative.
std::optional<std::string> normalizar_caminho(std::string_view caminho) {
  std::string r;
  bool precisa_separador = false;
  bool teve_atual = false;
  for (Componentes it(caminho); const auto c = it.proximo();) {
    switch (c->tipo) {
      case Tipo::Pai:
        return std::nullopt;
      case Tipo::Atual:
        teve_atual = true;
        break;
      case Tipo::Prefixo: {
        const Prefixo& p = *it.prefixo();
        r += prefixo_normalizado(c->texto, p);
        // After a drive no separator is added, so "C:x" isn't turned into "C:\x"; if there is a
        // root, it brings its own.
        precisa_separador = !p.disco() && p.tamanho > 0;
        break;
      }
      case Tipo::Raiz:
        r += '\\';
        precisa_separador = false;
        break;
      case Tipo::Normal:
        if (precisa_separador) r += '\\';
        r.append(c->texto);
        precisa_separador = true;
        break;
    }
  }
  // "." and ".\" lose their only component above and would come out empty; this keeps them apart
  // from an empty path, which stays empty.
  if (r.empty() && teve_atual) return std::string(".");
  return r;
}

std::string juntar(const std::vector<std::string>& textos, std::string_view separador) {
  std::string r;
  for (std::size_t i = 0; i < textos.size(); ++i) {
    // The separator goes between texts only, so an empty list gives an empty string and a single
    // text comes back as it is.
    if (i > 0) r += separador;
    r += textos[i];
  }
  return r;
}

std::string maiusculas_ascii(std::string_view texto) {
  std::string r(texto);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool e_caminho_de_rede_ou_dispositivo(std::string_view caminho) {
  const auto separador = [](char c) { return c == '\\' || c == '/'; };
  // What follows "\\?\" or "\??\" is local only when it starts with a drive.
  const auto resto_local = [](std::string_view resto) {
    return resto.size() >= 2 && ((resto[0] >= 'A' && resto[0] <= 'Z') || (resto[0] >= 'a' && resto[0] <= 'z')) &&
           resto[1] == ':';
  };
  if (caminho.starts_with("\\??\\")) return !resto_local(caminho.substr(4));
  if (caminho.size() < 2 || !separador(caminho[0]) || !separador(caminho[1])) return false;
  // The exception for drives needs a real backslash in fourth place, so "//?/C:/x" falls through
  // and counts as network or device.
  if (caminho.size() >= 4 && caminho[2] == '?' && caminho[3] == '\\') return !resto_local(caminho.substr(4));
  return true;
}

}  // namespace quelmo::base
