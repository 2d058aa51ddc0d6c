/*
 * Converts text between UTF-8 and UTF-16 for Win32 calls and tells from a path's first three
 * characters whether it is absolute.
 */
#include "so/win32/comum_win32.hpp"

#include "base/textos.hpp"

namespace quelmo::so::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring largo(std::string_view utf8) {
  const auto u = base::para_utf16(utf8);
  return std::wstring(reinterpret_cast<const wchar_t*>(u.data()), u.size());
}

std::string estreito(std::wstring_view utf16) {
  return base::de_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

bool caminho_absoluto(std::string_view c) {
  if (c.size() >= 3 && ((c[0] >= 'A' && c[0] <= 'Z') || (c[0] >= 'a' && c[0] <= 'z')) && c[1] == ':' &&
      (c[2] == '\\' || c[2] == '/'))
    return true;
  // At least three characters are needed: "\\s" passes, while "\\" alone and "\\\" do not.
  return c.size() >= 3 && c[0] == '\\' && c[1] == '\\' && c[2] != '\\';
}

}  // namespace quelmo::so::win32
