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

}  // namespace
}  // namespace quelmo::testes
