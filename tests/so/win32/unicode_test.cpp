// Case mapping and character classes the base library asks of Windows in place of utf8proc, seen
// through the base library's own texts.
#include <gtest/gtest.h>

#include "base/textos.hpp"
#include "utf8proc.h"

namespace quelmo::testes {
namespace {

TEST(UnicodeDoWindows, MinusculasEComparacaoSemCaixa) {
  const std::pair<const char*, const char*> minusculas[] = {
      {"JOGO.EXE", "jogo.exe"},       {"AÇÃO", "ação"},           {"ÀÉÎÕÜ", "àéîõü"},
      {"ΟΔΟΣ ΣΑΣ", "οδος σας"},       {"İ", "i\xcc\x87"},          {"ДОТА", "дота"},
      {"ß", "ß"},                     {"日本", "日本"},             {"𝐀", "𝐀"},
  };
  for (const auto& [texto, esperado] : minusculas) EXPECT_EQ(base::minusculas(texto), esperado) << texto;
  EXPECT_TRUE(base::iguais_sem_caixa(R"(C:\Jogos\AÇÃO.exe)", R"(c:\jogos\ação.EXE)"));
  EXPECT_TRUE(base::iguais_sem_caixa("ΟΔΟΣ", "οδοσ"));
  EXPECT_FALSE(base::iguais_sem_caixa("ação", "acao"));
}

TEST(UnicodeDoWindows, ClassesDosCaracteres) {
  const std::pair<char32_t, utf8proc_category_t> casos[] = {
      {U'A', UTF8PROC_CATEGORY_LU},   {U'ç', UTF8PROC_CATEGORY_LL},    {U'5', UTF8PROC_CATEGORY_ND},
      {U'\t', UTF8PROC_CATEGORY_CC},  {0x00A0, UTF8PROC_CATEGORY_ZS},   {0x0301, UTF8PROC_CATEGORY_MN},
      {0xE000, UTF8PROC_CATEGORY_CO}, {0xD800, UTF8PROC_CATEGORY_CS},   {0x2028, UTF8PROC_CATEGORY_ZL},
      {0xFEFF, UTF8PROC_CATEGORY_CF}, {U'日', UTF8PROC_CATEGORY_LO},
  };
  for (const auto& [c, esperada] : casos)
    EXPECT_EQ(utf8proc_category(static_cast<utf8proc_int32_t>(c)), esperada) << std::hex << static_cast<std::uint32_t>(c);
  EXPECT_EQ(utf8proc_get_property(0x0301)->boundclass, UTF8PROC_BOUNDCLASS_EXTEND);
  EXPECT_EQ(utf8proc_get_property(U'a')->boundclass, UTF8PROC_BOUNDCLASS_OTHER);
  EXPECT_EQ(utf8proc_toupper(U'ç'), static_cast<utf8proc_int32_t>(U'Ç'));
  EXPECT_EQ(utf8proc_tolower(U'Σ'), static_cast<utf8proc_int32_t>(U'σ'));
}

// The decoder that the game names' first letters and the recipes' keys walk with: well-formed UTF-8
// only, within the length given, and each code point encoded back to the same bytes.
TEST(UnicodeDoWindows, Utf8DecodificadoEReescrito) {
  struct Caso {
    std::string bytes;
    utf8proc_ssize_t tamanho;  // as given to the call
    utf8proc_ssize_t lidos;    // the answer
    utf8proc_int32_t ponto;
  };
  const Caso casos[] = {
      {"A", 1, 1, 'A'},
      {"\xc3\xa7x", 3, 2, 0xE7},
      {"\xe6\x97\xa5", 3, 3, 0x65E5},
      {"\xf0\x9d\x90\x80", 4, 4, 0x1D400},
      {"\xf0\x9d\x90\x80", -1, 4, 0x1D400},                 // up to the NUL
      {"\xe6\x97\xa5", 2, UTF8PROC_ERROR_INVALIDUTF8, -1},  // cut by the length
      {"\xe6\x97", -1, UTF8PROC_ERROR_INVALIDUTF8, -1},      // cut by the NUL
      {"\xc0\x80", 2, UTF8PROC_ERROR_INVALIDUTF8, -1},       // overlong
      {"\xe0\x80\xaf", 3, UTF8PROC_ERROR_INVALIDUTF8, -1},  // overlong
      {"\xed\xa0\x80", 3, UTF8PROC_ERROR_INVALIDUTF8, -1},  // surrogate
      {"\xf4\x90\x80\x80", 4, UTF8PROC_ERROR_INVALIDUTF8, -1},  // past U+10FFFF
      {"\x80", 1, UTF8PROC_ERROR_INVALIDUTF8, -1},            // a lone continuation byte
      {"\xc3(", 2, UTF8PROC_ERROR_INVALIDUTF8, -1},
  };
  for (const auto& c : casos) {
    utf8proc_int32_t ponto = 0;
    const auto lidos = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(c.bytes.c_str()), c.tamanho, &ponto);
    EXPECT_EQ(lidos, c.lidos) << c.bytes;
    EXPECT_EQ(ponto, c.ponto) << c.bytes;
    if (lidos <= 0) continue;
    utf8proc_uint8_t volta[4];
    const auto escritos = utf8proc_encode_char(ponto, volta);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(volta), static_cast<std::size_t>(escritos)),
              c.bytes.substr(0, static_cast<std::size_t>(lidos)));
  }
  utf8proc_uint8_t fora[4];
  EXPECT_EQ(utf8proc_encode_char(0x110000, fora), 0);
}

}  // namespace
}  // namespace quelmo::testes
