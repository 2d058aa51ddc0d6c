#pragma once
// The few utf8proc calls the base library makes, answered by Windows in the Windows build: the
// system's ICU (icu.dll, Windows 10 1903 and later) when it is there, else the older character-type
// and case-mapping calls, which know fewer classes.
#include <cstddef>
#include <cstdint>

using utf8proc_int32_t = std::int32_t;
using utf8proc_uint8_t = std::uint8_t;
using utf8proc_ssize_t = std::ptrdiff_t;

inline constexpr utf8proc_ssize_t UTF8PROC_ERROR_INVALIDUTF8 = -3;

enum utf8proc_category_t {
  UTF8PROC_CATEGORY_CN, UTF8PROC_CATEGORY_LU, UTF8PROC_CATEGORY_LL, UTF8PROC_CATEGORY_LT, UTF8PROC_CATEGORY_LM,
  UTF8PROC_CATEGORY_LO, UTF8PROC_CATEGORY_MN, UTF8PROC_CATEGORY_MC, UTF8PROC_CATEGORY_ME, UTF8PROC_CATEGORY_ND,
  UTF8PROC_CATEGORY_NL, UTF8PROC_CATEGORY_NO, UTF8PROC_CATEGORY_PC, UTF8PROC_CATEGORY_PD, UTF8PROC_CATEGORY_PS,
  UTF8PROC_CATEGORY_PE, UTF8PROC_CATEGORY_PI, UTF8PROC_CATEGORY_PF, UTF8PROC_CATEGORY_PO, UTF8PROC_CATEGORY_SM,
  UTF8PROC_CATEGORY_SC, UTF8PROC_CATEGORY_SK, UTF8PROC_CATEGORY_SO, UTF8PROC_CATEGORY_ZS, UTF8PROC_CATEGORY_ZL,
  UTF8PROC_CATEGORY_ZP, UTF8PROC_CATEGORY_CC, UTF8PROC_CATEGORY_CF, UTF8PROC_CATEGORY_CS, UTF8PROC_CATEGORY_CO,
};

enum utf8proc_boundclass_t { UTF8PROC_BOUNDCLASS_OTHER, UTF8PROC_BOUNDCLASS_EXTEND };

struct utf8proc_property_t {
  utf8proc_category_t category;
  utf8proc_boundclass_t boundclass;
};

utf8proc_category_t utf8proc_category(utf8proc_int32_t c);
// Points at storage of the calling thread, valid until its next call.
const utf8proc_property_t* utf8proc_get_property(utf8proc_int32_t c);
utf8proc_int32_t utf8proc_tolower(utf8proc_int32_t c);
utf8proc_int32_t utf8proc_toupper(utf8proc_int32_t c);
// One code point from well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF): the bytes
// it took, or UTF8PROC_ERROR_INVALIDUTF8 with *codepoint -1. A negative length reads up to a NUL.
utf8proc_ssize_t utf8proc_iterate(const utf8proc_uint8_t* str, utf8proc_ssize_t strlen, utf8proc_int32_t* codepoint);
// Writes the code point's UTF-8 into dst (room for 4): the bytes written, 0 for a value out of range.
utf8proc_ssize_t utf8proc_encode_char(utf8proc_int32_t codepoint, utf8proc_uint8_t* dst);
