/*
 * Keeps and edits the in-memory registry tree and converts its values between typed C++ data and
 * raw registry bytes. Subkeys sit in vectors sorted by folded name, so the lookup, creation and
 * deletion of keys share one binary search and must agree on its order. A path is split into
 * components and walked down from a root, while values are searched linearly in the order they
 * were written. The pointers handed out point into those vectors, so adding or removing a sibling
 * can leave them dangling. Text is UTF-8 outside and UTF-16LE inside the stored bytes.
 */
#include "simulado/registro/registro_guardado.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>

namespace quelmo::so::simulado {
namespace {

// UTF-8 → UTF-16 units; an invalid sequence becomes U+FFFD.
std::u16string utf16_de(std::string_view texto) {
  std::u16string out;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(texto.data());
  utf8proc_ssize_t resto = static_cast<utf8proc_ssize_t>(texto.size());
  while (resto > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, resto, &cp);
    // Advancing by one byte after a failed decode guarantees progress and yields one U+FFFD for
    // each rejected byte.
    if (n <= 0) {
      cp = 0xFFFD;
      n = 1;
    }
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
      // 0xD83D and lower ten bits 0x200 give 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    p += n;
    resto -= n;
  }
  return out;
}

void acrescentar_utf8(std::string& out, std::int32_t cp) {
  std::array<utf8proc_uint8_t, 4> buf{};
  const auto n = utf8proc_encode_char(cp, buf.data());
  // The buffer has no terminator, so the encoder's byte count decides how much is appended.
  out.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
}

// UTF-16LE bytes → UTF-8; a last odd byte is ignored, a lone surrogate becomes U+FFFD.
std::string utf8_de_utf16le(const std::uint8_t* dados, std::size_t bytes) {
  std::string out;
  const std::size_t n = bytes / 2;
  auto unidade = [&](std::size_t i) { return static_cast<char16_t>(dados[2 * i] | (dados[2 * i + 1] << 8)); };
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = unidade(i);
    // A high surrogate counts only when a low one follows. 0xD83D with 0xDE00 gives 0x10000 +
    // 0xF400 + 0x200 = 0x1F600, and the extra ++i skips the unit already used.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      const char16_t v = unidade(i + 1);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        acrescentar_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        ++i;
        continue;
      }
    }
    acrescentar_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  return out;
}

// Writes the low byte first and adds no terminator; the builders of string values append their own
// zeros.
void acrescentar_utf16le(std::vector<std::uint8_t>& out, std::string_view texto) {
  for (char16_t u : utf16_de(texto)) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
}

// The right-hand side must already be folded by the caller; only the stored name is folded here,
// once per probe of the search.
bool menor_nome(const ChaveGuardada& a, std::string_view dobrado_b) { return dobrar_caixa(a.nome) < dobrado_b; }

// Relies on the subkeys being sorted by folded name. lower_bound gives the first name not below
// the wanted one, so equality still has to be checked. The result is valid until that vector of
// subkeys changes.
ChaveGuardada* filho(ChaveGuardada& k, std::string_view nome) {
  const std::string d = dobrar_caixa(nome);
  auto it = std::lower_bound(k.subchaves.begin(), k.subchaves.end(), d, menor_nome);
  if (it != k.subchaves.end() && dobrar_caixa(it->nome) == d) return &*it;
  return nullptr;
}

void tirar_volateis(ChaveGuardada& k) {
  // Erasing first means the recursion visits only surviving keys; a volatile key takes its whole
  // subtree with it.
  std::erase_if(k.subchaves, [](const ChaveGuardada& c) { return c.volatil; });
  for (auto& c : k.subchaves) tirar_volateis(c);
}

}  // namespace

// Folds character by character, so the fold of a text is the fold of its parts joined together.
// mesmo_nome depends on this when it folds only the tails.
std::string dobrar_caixa(std::string_view nome) {
  std::string out;
  out.reserve(nome.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(nome.data());
  utf8proc_ssize_t resto = static_cast<utf8proc_ssize_t>(nome.size());
  while (resto > 0) {
    if (*p < 0x80) {
      const char c = static_cast<char>(*p);
      out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
      ++p;
      --resto;
      continue;
    }
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(p, resto, &cp);
    if (n <= 0) {  // invalid bytes are compared as they are
      out.push_back(static_cast<char>(*p));
      ++p;
      --resto;
      continue;
    }
    // Only a BMP character whose capital is also in the BMP changes; others keep their own code
    // point, so such letters beyond the BMP stay case-sensitive.
    if (cp <= 0xFFFF) {
      const auto maiuscula = utf8proc_toupper(cp);
      if (maiuscula <= 0xFFFF) cp = maiuscula;
    }
    acrescentar_utf8(out, cp);
    p += n;
    resto -= n;
  }
  return out;
}

bool mesmo_nome(std::string_view a, std::string_view b) {
  // Plain ASCII is compared in place: every lookup of the machine passes here, often in loops.
  const auto maiuscula = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // One non-ASCII byte on either side is enough to leave the fast path, since a character such
    // as U+017F upper-cases to a plain ASCII S. All bytes before i were ASCII in both texts, so
    // the cut falls on a character boundary.
    if ((x | y) & 0x80) return dobrar_caixa(a.substr(i)) == dobrar_caixa(b.substr(i));
    if (maiuscula(x) != maiuscula(y)) return false;
  }
  // A folded character is never empty, so an equal ASCII start with more after it differs.
  return a.size() == b.size();
}

std::optional<Raiz> raiz_de_nome(std::string_view nome) {
  std::string d = dobrar_caixa(nome);
  // One trailing colon is dropped, so "hklm:" is folded to "HKLM:" and then matches as "HKLM".
  if (!d.empty() && d.back() == ':') d.pop_back();
  if (d == "HKLM" || d == "HKEY_LOCAL_MACHINE") return Raiz::HKLM;
  if (d == "HKCU" || d == "HKEY_CURRENT_USER") return Raiz::HKCU;
  if (d == "HKCR" || d == "HKEY_CLASSES_ROOT") return Raiz::HKCR;
  if (d == "HKU" || d == "HKEY_USERS") return Raiz::HKU;
  return std::nullopt;
}

std::string_view nome_curto_da_raiz(Raiz r) {
  switch (r) {
    case Raiz::HKLM: return "HKLM";
    case Raiz::HKCU: return "HKCU";
    case Raiz::HKCR: return "HKCR";
    case Raiz::HKU: return "HKU";
  }
  return "HKLM";
}

std::string_view nome_longo_da_raiz(Raiz r) {
  switch (r) {
    case Raiz::HKLM: return "HKEY_LOCAL_MACHINE";
    case Raiz::HKCU: return "HKEY_CURRENT_USER";
    case Raiz::HKCR: return "HKEY_CLASSES_ROOT";
    case Raiz::HKU: return "HKEY_USERS";
  }
  return "HKEY_LOCAL_MACHINE";
}

// The views point into the caller's text, which must outlive them. "\A\\B\" gives "A" and "B"; an
// empty path gives no components, which the key functions take to mean the root itself.
std::vector<std::string_view> partes_da_chave(std::string_view caminho) {
  std::vector<std::string_view> partes;
  std::size_t i = 0;
  // The bound includes the size itself; at that position find fails, nothing is added and i moves
  // past the end, which stops the loop.
  while (i <= caminho.size()) {
    const std::size_t fim = std::min(caminho.find('\\', i), caminho.size());
    if (fim > i) partes.push_back(caminho.substr(i, fim - i));
    i = fim + 1;
  }
  return partes;
}

ChaveGuardada* achar_chave(RegistroGuardado& r, Raiz raiz, std::string_view caminho) {
  ChaveGuardada* k = &r.raiz(raiz);
  for (auto parte : partes_da_chave(caminho)) {
    k = filho(*k, parte);
    if (!k) return nullptr;
  }
  return k;
}

const ChaveGuardada* achar_chave(const RegistroGuardado& r, Raiz raiz, std::string_view caminho) {
  // Casting const away is harmless to the tree because the search only reads, and the result
  // becomes const again on return.
  return achar_chave(const_cast<RegistroGuardado&>(r), raiz, caminho);
}

// Reuses the existing part of the path and inserts the rest. With "A" present, "A\B\C" adds B and
// C and reports C as new; a path that exists in full, or an empty one, reports false. The
// requested volatility applies to each key added here, but never alters one already there.
ChaveCriada criar_chave(RegistroGuardado& r, Raiz raiz, std::string_view caminho, bool volatil) {
  ChaveGuardada* k = &r.raiz(raiz);
  bool nova = false;
  for (auto parte : partes_da_chave(caminho)) {
    if (ChaveGuardada* f = filho(*k, parte)) {
      k = f;
      nova = false;
      continue;
    }
    const std::string d = dobrar_caixa(parte);
    // Inserting at the lower bound keeps the vector sorted, which later binary searches need.
    auto it = std::lower_bound(k->subchaves.begin(), k->subchaves.end(), d, menor_nome);
    ChaveGuardada c;
    c.nome = std::string(parte);
    // A key below a volatile key is volatile too (Windows refuses a stable child of a volatile key).
    c.volatil = volatil || k->volatil;
    it = k->subchaves.insert(it, std::move(c));
    // The insertion may have moved the siblings, so the pointer is taken from the iterator that
    // insert returned.
    k = &*it;
    nova = true;
  }
  return {k, nova};
}

bool apagar_chave(RegistroGuardado& r, Raiz raiz, std::string_view caminho) {
  auto partes = partes_da_chave(caminho);
  if (partes.empty()) return false;
  ChaveGuardada* pai = &r.raiz(raiz);
  // Stops one component short, because erasing needs the parent's vector and not just the key.
  for (std::size_t i = 0; i + 1 < partes.size(); ++i) {
    pai = filho(*pai, partes[i]);
    if (!pai) return false;
  }
  const std::string d = dobrar_caixa(partes.back());
  auto it = std::lower_bound(pai->subchaves.begin(), pai->subchaves.end(), d, menor_nome);
  if (it == pai->subchaves.end() || dobrar_caixa(it->nome) != d) return false;
  pai->subchaves.erase(it);
  return true;
}

const ValorDoRegistro* achar_valor(const ChaveGuardada& chave, std::string_view nome) {
  for (const auto& v : chave.valores)
    if (mesmo_nome(v.nome, nome)) return &v.valor;
  return nullptr;
}

// Replaces the type and data together when the name matches without regard to case; otherwise the
// value goes at the end, so values keep their order of first writing.
void gravar_valor(ChaveGuardada& chave, std::string_view nome, ValorDoRegistro valor) {
  for (auto& v : chave.valores) {
    if (mesmo_nome(v.nome, nome)) {
      v.valor = std::move(valor);  // the name keeps the case it was first written with
      return;
    }
  }
  chave.valores.push_back({std::string(nome), std::move(valor)});
}

bool apagar_valor(ChaveGuardada& chave, std::string_view nome) {
  return std::erase_if(chave.valores, [&](const ValorGuardado& v) { return mesmo_nome(v.nome, nome); }) > 0;
}

const ValorDoRegistro* ler_valor(const RegistroGuardado& r, Raiz raiz, std::string_view chave,
                                 std::string_view nome) {
  const ChaveGuardada* k = achar_chave(r, raiz, chave);
  return k ? achar_valor(*k, nome) : nullptr;
}

void definir_valor(RegistroGuardado& r, Raiz raiz, std::string_view chave, std::string_view nome,
                   ValorDoRegistro valor) {
  // Missing parents are created as non-volatile keys, unless they fall below a volatile one.
  gravar_valor(*criar_chave(r, raiz, chave).chave, nome, std::move(valor));
}

void apagar_chaves_volateis(RegistroGuardado& r) {
  for (Raiz raiz : {Raiz::HKLM, Raiz::HKCU, Raiz::HKCR, Raiz::HKU}) tirar_volateis(r.raiz(raiz));
}

ValorDoRegistro valor_sz(std::string_view texto) {
  ValorDoRegistro v{REG_SZ, {}};
  acrescentar_utf16le(v.dados, texto);
  // The terminator is part of the stored data: "A" becomes 41 00 00 00.
  v.dados.insert(v.dados.end(), {0, 0});
  return v;
}

ValorDoRegistro valor_expand_sz(std::string_view texto) {
  ValorDoRegistro v = valor_sz(texto);
  v.tipo = REG_EXPAND_SZ;
  return v;
}

// Each string gets its own terminator and the list one more: "A" and "B" become 41 00 00 00 42 00
// 00 00 00 00. An empty list is just two zero bytes.
ValorDoRegistro valor_multi_sz(const std::vector<std::string>& textos) {
  ValorDoRegistro v{REG_MULTI_SZ, {}};
  for (const auto& t : textos) {
    acrescentar_utf16le(v.dados, t);
    v.dados.insert(v.dados.end(), {0, 0});
  }
  v.dados.insert(v.dados.end(), {0, 0});
  return v;
}

ValorDoRegistro valor_dword(std::uint32_t n) {
  return {REG_DWORD,
          {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
           static_cast<std::uint8_t>(n >> 24)}};
}

ValorDoRegistro valor_dword_big_endian(std::uint32_t n) {
  return {REG_DWORD_BIG_ENDIAN,
          {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
           static_cast<std::uint8_t>(n)}};
}

ValorDoRegistro valor_qword(std::uint64_t n) {
  ValorDoRegistro v{REG_QWORD, {}};
  // Shifting by 8 * i emits the lowest byte first, whatever the byte order of the host.
  for (int i = 0; i < 8; ++i) v.dados.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  return v;
}

ValorDoRegistro valor_binario(std::vector<std::uint8_t> bytes) { return {REG_BINARY, std::move(bytes)}; }

std::optional<std::string> texto_do_valor(const ValorDoRegistro& v) {
  if (v.tipo != REG_SZ && v.tipo != REG_EXPAND_SZ) return std::nullopt;
  // Clearing the lowest bit ignores an odd last byte. The loop then strips every trailing zero
  // unit, so text stored with no terminator, one or several reads the same; zero units inside the
  // text remain.
  std::size_t n = v.dados.size() & ~std::size_t{1};
  while (n >= 2 && v.dados[n - 2] == 0 && v.dados[n - 1] == 0) n -= 2;
  return utf8_de_utf16le(v.dados.data(), n);
}

std::optional<std::vector<std::string>> textos_do_valor(const ValorDoRegistro& v) {
  if (v.tipo != REG_MULTI_SZ) return std::nullopt;
  std::size_t n = v.dados.size() & ~std::size_t{1};
  while (n >= 2 && v.dados[n - 2] == 0 && v.dados[n - 1] == 0) n -= 2;
  std::vector<std::string> textos;
  // Without this return, the push after the loop would turn an empty list into one empty string.
  if (n == 0) return textos;
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < n; i += 2) {
    if (v.dados[i] == 0 && v.dados[i + 1] == 0) {
      textos.push_back(utf8_de_utf16le(v.dados.data() + inicio, i - inicio));
      inicio = i + 2;
    }
  }
  // The trailing zeros were stripped, so the last string has no terminator left to trigger a push
  // in the loop. For "A" and "B", n is 6: the loop adds "A" at i = 2 and this line adds "B" from
  // offset 4.
  textos.push_back(utf8_de_utf16le(v.dados.data() + inicio, n - inicio));
  return textos;
}

std::optional<std::uint32_t> dword_do_valor(const ValorDoRegistro& v) {
  if (v.dados.size() != 4) return std::nullopt;
  const auto& d = v.dados;
  // The top byte is widened to unsigned first; as a promoted int, a byte of 0x80 or more shifted
  // by 24 would not fit.
  if (v.tipo == REG_DWORD) return d[0] | (d[1] << 8) | (d[2] << 16) | (std::uint32_t{d[3]} << 24);
  if (v.tipo == REG_DWORD_BIG_ENDIAN) return d[3] | (d[2] << 8) | (d[1] << 16) | (std::uint32_t{d[0]} << 24);
  return std::nullopt;
}

std::optional<std::uint64_t> qword_do_valor(const ValorDoRegistro& v) {
  if (v.tipo != REG_QWORD || v.dados.size() != 8) return std::nullopt;
  std::uint64_t n = 0;
  // Runs from the last byte to the first, so the highest byte is shifted furthest, undoing
  // valor_qword.
  for (int i = 7; i >= 0; --i) n = (n << 8) | v.dados[static_cast<std::size_t>(i)];
  return n;
}

namespace {
// Serves both directions, number to name and name to number. The names must stay in capitals,
// because tipo_de_nome compares them with folded text.
constexpr std::pair<std::uint32_t, std::string_view> NOMES_DE_TIPO[] = {
    {REG_NONE, "REG_NONE"},
    {REG_SZ, "REG_SZ"},
    {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"},
    {REG_DWORD, "REG_DWORD"},
    {REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
    {REG_LINK, "REG_LINK"},
    {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {8, "REG_RESOURCE_LIST"},
    {9, "REG_FULL_RESOURCE_DESCRIPTOR"},
    {10, "REG_RESOURCE_REQUIREMENTS_LIST"},
    {REG_QWORD, "REG_QWORD"},
};
}  // namespace

std::string nome_do_tipo(std::uint32_t tipo) {
  for (const auto& [n, nome] : NOMES_DE_TIPO)
    if (n == tipo) return std::string(nome);
  return std::to_string(tipo);
}

// Accepts what nome_do_tipo produces, including plain decimal numbers, plus the two explicit
// little-endian names.
std::optional<std::uint32_t> tipo_de_nome(std::string_view nome) {
  const std::string d = dobrar_caixa(nome);
  for (const auto& [n, texto] : NOMES_DE_TIPO)
    if (texto == d) return n;
  if (d == "REG_DWORD_LITTLE_ENDIAN") return REG_DWORD;
  if (d == "REG_QWORD_LITTLE_ENDIAN") return REG_QWORD;
  // At most ten digits reach stoull, so it cannot throw; the check after it then accepts
  // 4294967295 and refuses 4294967296.
  if (d.empty() || d.size() > 10 || !std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const unsigned long long n = std::stoull(d);
  if (n > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

}  // namespace quelmo::so::simulado
