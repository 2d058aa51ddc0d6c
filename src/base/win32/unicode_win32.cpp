/*
 * Supplies the utf8proc functions for categories, properties, case mapping and UTF-8 coding on top
 * of what Windows offers. Category, property and case queries go first to the ICU functions found
 * in icu.dll; when those could not be loaded, they fall back on GetStringTypeW and LCMapStringEx,
 * fed with the character as UTF-16. The choice is made once, on the first query, and holds for the
 * whole process, so results from the two sources never mix. The UTF-8 decoder and encoder at the
 * end are plain arithmetic and use neither source.
 */
#include <windows.h>

#include <array>
#include <string>

#include "utf8proc.h"

namespace {

// ICU's C entry points as Windows' icu.dll exports them (unversioned names).
using UCharType = std::int8_t(__cdecl*)(std::int32_t);
using UMapeia = std::int32_t(__cdecl*)(std::int32_t);
using UPropriedade = std::int32_t(__cdecl*)(std::int32_t, int);
constexpr int UCHAR_GRAPHEME_CLUSTER_BREAK = 0x1012;
constexpr std::int32_t U_GCB_EXTEND = 3;

// Either all four pointers are set or all are null, so a caller needs to test only the one it is
// about to call.
struct Icu {
  UCharType char_type = nullptr;
  UMapeia minuscula = nullptr;
  UMapeia maiuscula = nullptr;
  UPropriedade propriedade = nullptr;
};

// Loaded once, from the system folder only.
const Icu& icu() {
  // A function-local static: threads that arrive together wait for a single initialisation. The
  // module is never freed, which keeps the stored pointers valid.
  static const Icu i = [] {
    Icu r;
    HMODULE m = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!m) return r;
    r.char_type = reinterpret_cast<UCharType>(reinterpret_cast<void*>(GetProcAddress(m, "u_charType")));
    r.minuscula = reinterpret_cast<UMapeia>(reinterpret_cast<void*>(GetProcAddress(m, "u_tolower")));
    r.maiuscula = reinterpret_cast<UMapeia>(reinterpret_cast<void*>(GetProcAddress(m, "u_toupper")));
    r.propriedade = reinterpret_cast<UPropriedade>(reinterpret_cast<void*>(GetProcAddress(m, "u_getIntPropertyValue")));
    // One missing export discards the others too; otherwise categories could come from ICU and
    // case from Windows.
    if (!r.char_type || !r.minuscula || !r.maiuscula || !r.propriedade) r = Icu{};
    return r;
  }();
  return i;
}

// ICU's UCharCategory order.
constexpr std::array<utf8proc_category_t, 30> DA_ICU = {
    UTF8PROC_CATEGORY_CN, UTF8PROC_CATEGORY_LU, UTF8PROC_CATEGORY_LL, UTF8PROC_CATEGORY_LT, UTF8PROC_CATEGORY_LM,
    UTF8PROC_CATEGORY_LO, UTF8PROC_CATEGORY_MN, UTF8PROC_CATEGORY_ME, UTF8PROC_CATEGORY_MC, UTF8PROC_CATEGORY_ND,
    UTF8PROC_CATEGORY_NL, UTF8PROC_CATEGORY_NO, UTF8PROC_CATEGORY_ZS, UTF8PROC_CATEGORY_ZL, UTF8PROC_CATEGORY_ZP,
    UTF8PROC_CATEGORY_CC, UTF8PROC_CATEGORY_CF, UTF8PROC_CATEGORY_CO, UTF8PROC_CATEGORY_CS, UTF8PROC_CATEGORY_PD,
    UTF8PROC_CATEGORY_PS, UTF8PROC_CATEGORY_PE, UTF8PROC_CATEGORY_PC, UTF8PROC_CATEGORY_PO, UTF8PROC_CATEGORY_SM,
    UTF8PROC_CATEGORY_SC, UTF8PROC_CATEGORY_SK, UTF8PROC_CATEGORY_SO, UTF8PROC_CATEGORY_PI, UTF8PROC_CATEGORY_PF,
};

// Returns the number of units written, or 0 outside the Unicode range. U+1F600 less 0x10000 is
// 0xF600: the top bits 0x3D give D83D and the low ten bits 0x200 give DE00.
int em_utf16(std::int32_t c, wchar_t (&u)[2]) {
  if (c < 0 || c > 0x10FFFF) return 0;
  if (c < 0x10000) {
    u[0] = static_cast<wchar_t>(c);
    return 1;
  }
  c -= 0x10000;
  u[0] = static_cast<wchar_t>(0xD800 + (c >> 10));
  u[1] = static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  return 2;
}

// Without ICU: the character-type flags of GetStringTypeW, which tell letters' case, digits,
// spaces, controls, punctuation and marks, but not every class.
utf8proc_category_t pelos_tipos(std::int32_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) return UTF8PROC_CATEGORY_CS;
  if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return UTF8PROC_CATEGORY_CO;
  wchar_t u[2];
  const int n = em_utf16(c, u);
  if (n == 0) return UTF8PROC_CATEGORY_CN;
  // GetStringTypeW writes one WORD for each UTF-16 unit, so a surrogate pair needs both slots.
  WORD t1[2] = {}, t3[2] = {};
  if (!GetStringTypeW(CT_CTYPE1, u, n, t1) || !GetStringTypeW(CT_CTYPE3, u, n, t3)) return UTF8PROC_CATEGORY_CN;
  const WORD a = t1[0], b = t3[0];
  if (!(a & C1_DEFINED)) return UTF8PROC_CATEGORY_CN;
  // Format characters some tables file as controls.
  if (c == 0x00AD || c == 0x200B || (c >= 0x200C && c <= 0x200F) || c == 0xFEFF || (c >= 0x2060 && c <= 0x2064) ||
      (c >= 0x202A && c <= 0x202E))
    return UTF8PROC_CATEGORY_CF;
  if (c == 0x2028) return UTF8PROC_CATEGORY_ZL;
  if (c == 0x2029) return UTF8PROC_CATEGORY_ZP;
  // Controls must be tested before spaces: a tab carries both flags and has to stay a control,
  // which the 0x7F bound ensures.
  if (a & C1_CNTRL) return (a & C1_SPACE) && c > 0x7F ? UTF8PROC_CATEGORY_ZS : UTF8PROC_CATEGORY_CC;
  if (a & C1_SPACE) return UTF8PROC_CATEGORY_ZS;
  // Case first: precomposed letters ("ç") carry the non-spacing flag of their diacritic too.
  if (a & C1_UPPER) return UTF8PROC_CATEGORY_LU;
  if (a & C1_LOWER) return UTF8PROC_CATEGORY_LL;
  if ((b & C3_NONSPACING) && !(b & C3_ALPHA)) return UTF8PROC_CATEGORY_MN;
  if (a & C1_DIGIT) return UTF8PROC_CATEGORY_ND;
  if (a & C1_ALPHA) return UTF8PROC_CATEGORY_LO;
  if (a & C1_PUNCT) return (b & C3_SYMBOL) ? UTF8PROC_CATEGORY_SO : UTF8PROC_CATEGORY_PO;
  return UTF8PROC_CATEGORY_SO;
}

// Maps one character under the invariant locale, so the user's language does not alter the result.
// A failed call (m is 0) or a mapping that expands to several characters gives back c itself. A
// result of D801 DC28 is joined as 0x10000 + 0x400 + 0x28 = U+10428.
std::int32_t mapear(std::int32_t c, DWORD regra) {
  wchar_t u[2];
  const int n = em_utf16(c, u);
  if (n == 0) return c;
  wchar_t r[4] = {};
  const int m = LCMapStringEx(LOCALE_NAME_INVARIANT, regra, u, n, r, 4, nullptr, nullptr, 0);
  if (m == 1) return r[0];
  if (m == 2 && r[0] >= 0xD800 && r[0] <= 0xDBFF) return 0x10000 + ((r[0] - 0xD800) << 10) + (r[1] - 0xDC00);
  return c;  // no one-to-one mapping
}

}  // namespace

utf8proc_category_t utf8proc_category(utf8proc_int32_t c) {
  const auto& i = icu();
  if (i.char_type) {
    const auto k = i.char_type(c);
    // The range check guards the table index; a type beyond the table counts as unassigned.
    return k >= 0 && k < static_cast<int>(DA_ICU.size()) ? DA_ICU[k] : UTF8PROC_CATEGORY_CN;
  }
  return pelos_tipos(c);
}

// The result lives in one slot per thread, and the next call on that thread overwrites it: copy
// what you need before asking about a second character. Only category and boundclass are filled
// in.
const utf8proc_property_t* utf8proc_get_property(utf8proc_int32_t c) {
  thread_local utf8proc_property_t p;
  p.category = utf8proc_category(c);
  const auto& i = icu();
  // Without ICU, non-spacing and enclosing marks stand in for the Extend property.
  const bool estende = i.propriedade ? i.propriedade(c, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_EXTEND
                                     : p.category == UTF8PROC_CATEGORY_MN || p.category == UTF8PROC_CATEGORY_ME;
  p.boundclass = estende ? UTF8PROC_BOUNDCLASS_EXTEND : UTF8PROC_BOUNDCLASS_OTHER;
  return &p;
}

utf8proc_int32_t utf8proc_tolower(utf8proc_int32_t c) {
  const auto& i = icu();
  return i.minuscula ? i.minuscula(c) : mapear(c, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING);
}

utf8proc_int32_t utf8proc_toupper(utf8proc_int32_t c) {
  const auto& i = icu();
  return i.maiuscula ? i.maiuscula(c) : mapear(c, LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING);
}

// Returns the bytes consumed, 0 for empty input, or a negative error with the code point left at
// -1. A negative strlen means the text ends at a NUL.
utf8proc_ssize_t utf8proc_iterate(const utf8proc_uint8_t* str, utf8proc_ssize_t strlen, utf8proc_int32_t* codepoint) {
  *codepoint = -1;
  if (strlen == 0) return 0;
  // Up to a NUL, the byte before a continuation byte was not the terminator, so reading it is in bounds.
  auto tem = [&](utf8proc_ssize_t bytes) { return strlen < 0 || bytes <= strlen; };
  const std::uint8_t b0 = str[0];
  int n = 0;
  std::int32_t c = 0, minimo = 0;
  if (b0 < 0x80) {
    *codepoint = b0;
    return 1;
  }
  // C0 and C1 could only start overlong forms, and F5 upwards would exceed U+10FFFF, so they are
  // refused along with stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) n = 2, c = b0 & 0x1F, minimo = 0x80;
  else if (b0 >= 0xE0 && b0 <= 0xEF) n = 3, c = b0 & 0x0F, minimo = 0x800;
  else if (b0 >= 0xF0 && b0 <= 0xF4) n = 4, c = b0 & 0x07, minimo = 0x10000;
  else return UTF8PROC_ERROR_INVALIDUTF8;
  for (int i = 1; i < n; ++i) {
    // The length test must come first, as it keeps str[i] within the input. E2 82 AC accumulates
    // 0x2, 0x82, then 0x20AC.
    if (!tem(i + 1) || (str[i] & 0xC0) != 0x80) return UTF8PROC_ERROR_INVALIDUTF8;
    c = (c << 6) | (str[i] & 0x3F);
  }
  // Catches what the lead byte alone cannot: E0 80 80 is overlong (0 is below 0x800), ED A0 80 is
  // a surrogate, and F4 90 80 80 yields 0x110000.
  if (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return UTF8PROC_ERROR_INVALIDUTF8;
  *codepoint = c;
  return n;
}

// Writes up to four bytes without a terminator, so dst needs room for four. Returns the count, or
// 0 with nothing written when c is out of range.
utf8proc_ssize_t utf8proc_encode_char(utf8proc_int32_t c, utf8proc_uint8_t* dst) {
  if (c < 0) return 0;
  if (c < 0x80) {
    dst[0] = static_cast<utf8proc_uint8_t>(c);
    return 1;
  }
  // U+00E7 becomes C3 A7: 0xE7 >> 6 is 3, and its low six bits are 0x27.
  if (c < 0x800) {
    dst[0] = static_cast<utf8proc_uint8_t>(0xC0 | (c >> 6));
    dst[1] = static_cast<utf8proc_uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    dst[0] = static_cast<utf8proc_uint8_t>(0xE0 | (c >> 12));
    dst[1] = static_cast<utf8proc_uint8_t>(0x80 | ((c >> 6) & 0x3F));
    dst[2] = static_cast<utf8proc_uint8_t>(0x80 | (c & 0x3F));
    return 3;
  }
  if (c <= 0x10FFFF) {
    dst[0] = static_cast<utf8proc_uint8_t>(0xF0 | (c >> 18));
    dst[1] = static_cast<utf8proc_uint8_t>(0x80 | ((c >> 12) & 0x3F));
    dst[2] = static_cast<utf8proc_uint8_t>(0x80 | ((c >> 6) & 0x3F));
    dst[3] = static_cast<utf8proc_uint8_t>(0x80 | (c & 0x3F));
    return 4;
  }
  return 0;
}
