#pragma once
// Text helpers: UTF-8 validation and lossy decoding, UTF-16 (and the registry's UTF-16LE byte forms),
// the OEM code pages 850 and 437, Unicode lower-casing, code-point cuts, escaping of control characters
// for log lines, and Windows paths handled as UTF-8 texts.
//
// Texts are std::string holding UTF-8. Every function that builds a text from bytes that may be invalid
// replaces each invalid sequence by U+FFFD the way Rust's String::from_utf8_lossy does (one U+FFFD per
// maximal subpart), so what comes out can always go into JSON.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quelmo::base {

// ---- UTF-8 ----

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool utf8_valido(std::string_view bytes);

// The bytes as UTF-8 with every maximal subpart of an ill-formed sequence replaced by one U+FFFD
// (Unicode "substitution of maximal subparts", WHATWG, Rust's from_utf8_lossy). Valid input comes back
// unchanged.
std::string utf8_com_substituicao(std::string_view bytes);

// How many of the bytes come before a sequence the end cuts short (a lead byte and fewer of its
// continuation bytes than it needs): what a writer of a stream can decode now, the rest waiting for
// the bytes that complete it. Ill-formed bytes count in (they are replaced, never waited for).
std::size_t prefixo_utf8_inteiro(std::string_view bytes);

// ---- UTF-16 ----

// UTF-8 to UTF-16 (invalid sequences become U+FFFD).
std::u16string para_utf16(std::string_view texto);

// UTF-16 to UTF-8; every unpaired surrogate becomes U+FFFD (Rust's String::from_utf16_lossy).
std::string de_utf16(std::u16string_view texto);

// The registry's REG_SZ form: the text as UTF-16 little-endian followed by one NUL character;
// 2 × (UTF-16 units + 1) bytes.
std::vector<std::uint8_t> utf16le_com_nul(std::string_view texto);

// Reads REG_SZ / REG_EXPAND_SZ data: UTF-16 little-endian (a last odd byte is ignored; a lone surrogate
// becomes U+FFFD), every NUL character at the end removed (none needs to be there). NULs inside stay.
std::string utf16le_de_bytes(std::span<const std::uint8_t> dados);

// The text as UTF-16 little-endian bytes, without a final NUL (PowerShell's -EncodedCommand form).
std::string para_utf16le(std::string_view texto);

// UTF-16 little-endian bytes to UTF-8 (a last odd byte is ignored; a lone surrogate becomes U+FFFD).
// NULs stay where they are, at the end too.
std::string de_utf16le(std::string_view bytes);

// REG_MULTI_SZ: each text followed by a NUL, then one more NUL (an empty list is a single NUL character,
// 2 bytes). A text must not hold NUL characters itself (they would split it when read back).
std::vector<std::uint8_t> multi_sz_para_bytes(const std::vector<std::string>& textos);

// Reads REG_MULTI_SZ data: decoded as utf16le_de_bytes does (trailing NULs dropped), then split at every
// remaining NUL. No data (or only NULs) gives an empty list. Joining the list with "\n" gives the
// `PreviousValue` text form of a multi-string.
std::vector<std::string> multi_sz_de_bytes(std::span<const std::uint8_t> dados);

// ---- Base64 (RFC 4648, "+" and "/", with padding) ----

std::string para_base64(std::string_view bytes);

// Canonical text only: a length that is a multiple of 4, padding only at the end, no leftover bits.
std::optional<std::string> de_base64(std::string_view texto);

// Lenient: reads up to the first "=" (or the end) and drops leftover bits; none only for a character
// outside the alphabet before that.
std::optional<std::string> de_base64_ate_o_preenchimento(std::string_view texto);

// ---- OEM code pages ----

// Bytes in code page 850 / 437 (the console's OEM code pages) to UTF-8, all 256 bytes mapped
// (0x00-0x7F are ASCII, as MultiByteToWideChar maps them).
std::string de_cp850(std::string_view bytes);
std::string de_cp437(std::string_view bytes);

// UTF-8 to code page 850 / 437; a character the code page lacks (and each invalid UTF-8 sequence)
// becomes '?'. No best-fit mapping.
std::string para_cp850(std::string_view texto);
std::string para_cp437(std::string_view texto);

// ---- GUIDs ----

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" with hexadecimal digits of either case, no braces.
bool e_guid(std::string_view texto);

// ---- Joining and trimming ----

// The texts with `separador` between each two.
std::string juntar(const std::vector<std::string>& textos, std::string_view separador = ", ");

// Without the ASCII white space (space, tab, CR, LF, VT, FF) at both ends. The tools' and games' texts
// are ASCII-structured; acesso::aparar_brancos trims every Unicode space where a probe's text needs it.
constexpr std::string_view aparar_ascii(std::string_view t) {
  constexpr std::string_view brancos = " \t\r\n\v\f";
  const auto a = t.find_first_not_of(brancos);
  if (a == std::string_view::npos) return {};
  return t.substr(a, t.find_last_not_of(brancos) - a + 1);
}

// Without one CR at the end: lines of files written on Windows.
constexpr std::string_view sem_cr(std::string_view linha) {
  if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
  return linha;
}

// Each line of `texto` without its "\r\n" or "\n" (a final empty line after a last "\n" too, and one
// empty line for an empty text), to `f`, until `f` answers false; an `f` that answers nothing sees all.
template <class F>
void cada_linha(std::string_view texto, F&& f) {
  std::size_t inicio = 0;
  while (inicio <= texto.size()) {
    std::size_t fim = texto.find('\n', inicio);
    const bool ultima = fim == std::string_view::npos;
    if (ultima) fim = texto.size();
    const std::string_view linha = sem_cr(texto.substr(inicio, fim - inicio));
    if constexpr (std::is_void_v<std::invoke_result_t<F&, std::string_view>>)
      f(linha);
    else if (!f(linha))
      return;
    if (ultima) return;
    inicio = fim + 1;
  }
}
// The lines `cada_linha` sees, pointing into `texto`.
inline std::vector<std::string_view> linhas(std::string_view texto) {
  std::vector<std::string_view> r;
  cada_linha(texto, [&](std::string_view l) { r.push_back(l); });
  return r;
}

// ---- Letter case ----

// Full Unicode lower-casing like Rust's str::to_lowercase: the default lower-case mapping of every
// character (İ, U+0130, becomes "i" + U+0307), and Σ at the end of a word becomes ς (Final_Sigma).
// Invalid sequences become U+FFFD.
std::string minusculas(std::string_view texto);

// Only A-Z become a-z; every other byte is kept as it is.
std::string minusculas_ascii(std::string_view texto);

// Only a-z become A-Z.
std::string maiusculas_ascii(std::string_view texto);

// Equal when ASCII letters are compared without regard to case (every other byte exactly).
bool iguais_sem_caixa_ascii(std::string_view a, std::string_view b);

// Equal the way Windows compares names (files, processes, registry keys): character by character after
// the simple upper-case mapping of each character of the Basic Multilingual Plane (Windows upper-cases
// UTF-16 units one at a time, so characters above U+FFFF are compared exactly). Invalid sequences are
// compared byte for byte.
bool iguais_sem_caixa(std::string_view a, std::string_view b);

// ---- Code points ----

// Number of Unicode scalar values; each invalid sequence (maximal subpart) counts as one.
std::size_t contar_pontos_de_codigo(std::string_view texto);

// The first n code points of the text (the whole text when it has no more), never splitting a character.
// An invalid sequence counts as one and is kept as its bytes.
std::string cortar_em_pontos_de_codigo(std::string_view texto, std::size_t n);

// The label cut of `resumir_comando`: a text of more than `limite` code points becomes its
// first `limite` code points followed by "…" (U+2026, one character); a text of exactly `limite` or fewer
// stays whole, without the mark.
std::string rotulo_cortado(std::string_view texto, std::size_t limite = 160);

// A value the user gave, quoted in an error text: its first 100 code points, so a huge argument does
// not make a huge answer.
std::string citavel(std::string_view texto);

// ---- Log lines ----

// Makes outside text safe inside one log line: CR, LF and TAB become \r, \n and \t; every other C0
// control, DEL, C1 control, U+2028 and U+2029 becomes \u{hex} (lower-case hex, no padding: \u{1b},
// \u{0}, \u{85}, \u{2028}). Invalid sequences become U+FFFD. Everything else, backslashes included,
// passes unchanged.
std::string escapar_controles(std::string_view texto);

// ---- Windows paths (UTF-8 texts; both "\" and "/" separate, except inside \\?\ paths: only "\") ----
// The semantics are those of Rust's std::path on Windows, which the path rules of the program follow.

// Absolute in the Windows sense: a prefix and a root. "C:\x", "C:/x", "\\srv\share\x", "\\srv\share",
// "\\?\C:\x", "\\.\COM1" are; "C:x", "C:", "\x", "x", "" are not.
bool e_absoluto_windows(std::string_view caminho);

// A path that reaches beyond this PC's own drives: a server ("\\srv\share", "//srv/share",
// "\\?\UNC\srv\share"), a device or an object of the system ("\\.\COM1", "\\.\C:\x",
// "\\?\GLOBALROOT\…", "\??\UNC\…"). Looking one up can contact another machine, so a path the user
// names is checked with this before anything touches it. "\\?\C:\x" and "\??\C:\x" are local.
bool e_caminho_de_rede_ou_dispositivo(std::string_view caminho);

// The answer for such a path.
inline constexpr std::string_view TEXTO_DE_CAMINHO_DE_REDE =
    "Caminhos de rede ou de dispositivo não são aceitos: escolha um arquivo ou pasta de um disco deste PC.";

// Rust's Path::join: `nome` appended after one "\" (none added when `base` is empty, ends with a separator
// or is a bare drive "C:"); an absolute `nome` (or one with a prefix, like "D:x") replaces `base`; a
// rooted `nome` ("\x") keeps only the prefix of `base`. Under a \\?\ base, "." and ".." of `nome` are
// resolved.
std::string juntar_caminho(std::string_view base, std::string_view nome);

// The parent folder (Rust's Path::parent): "C:\a\b" → "C:\a", "C:\a" → "C:\", "a" → "" (an empty path,
// not none), "C:\a\" → "C:\". None for a root or prefix alone ("C:\", "C:", "\\srv\share", "\") and
// for "".
std::optional<std::string> pasta_de(std::string_view caminho);

// The file name (Rust's Path::file_name), empty when there is none: trailing separators and "." are
// ignored ("C:\a\b\" → "b"), a root or a path ending in ".." has none.
std::string nome_de(std::string_view caminho);

// The file name without its last extension (Rust's Path::file_stem), empty when there is no file name.
// ".bashrc" and ".." keep themselves; "a.tar.gz" → "a.tar".
std::string radical_de(std::string_view caminho);

// The text after the last dot of the file name (Rust's Path::extension): none when there is no file
// name, no dot, or the only dot is the first character (".bashrc") or the name is ".."; "a." gives "".
std::optional<std::string> extensao_de(std::string_view caminho);

// Rust's Path::with_extension: the path cut right after its file stem, then "." and `extensao` when that
// is not empty ("C:\d\changes.json", "novo-1-2" → "C:\d\changes.novo-1-2"; "C:\d\x" → "C:\d\x.novo-1-2").
// A path without a file name comes back unchanged.
std::string com_extensao(std::string_view caminho, std::string_view extensao);

// True when a component of the path is ".." (for \\?\ paths as well).
bool tem_ponto_ponto(std::string_view caminho);

// The path rewritten with "\" only: the prefix (its "/" turned into "\"), the root, then the components
// joined by one "\" — empty components and "." dropped, so no trailing separator. None when a component
// is "..": such paths are refused, never resolved. A path that is only "." gives ".".
std::optional<std::string> normalizar_caminho(std::string_view caminho);

}  // namespace quelmo::base
