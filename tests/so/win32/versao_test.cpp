// The version this program reads of Windows: RtlGetVersion's and the registry's CurrentVersion key
// tell one Windows 10 or 11, with its update revision.
#include <string>

#include "so/contrato.hpp"
#include "so/win32/apoio.hpp"

namespace quelmo::testes {
namespace {

constexpr std::string_view VERSAO_ATUAL = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)";

// A REG_SZ's text without its NULs at the end.
std::optional<std::string> texto(const so::ValorDoRegistro& v) {
  // A value of another type gives nullopt, which equals no build text, so a CurrentBuild stored as
  // a DWORD fails the comparison.
  if (v.tipo != so::REG_SZ) return std::nullopt;
  std::u16string u;
  // Each pair of bytes is one UTF-16 unit, low byte first: 0x31 0x00 gives 0x0031, '1'. Asking for
  // i + 1 below the size drops an odd last byte and copes with empty data.
  for (std::size_t i = 0; i + 1 < v.dados.size(); i += 2) u.push_back(static_cast<char16_t>(v.dados[i] | v.dados[i + 1] << 8));
  while (!u.empty() && u.back() == 0) u.pop_back();
  std::string r;
  // ASCII is enough here: the texts compared are digits and a product name, and anything else
  // shows as '?'.
  for (char16_t c : u) r.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return r;
}

class VersaoDoWindows : public NaPlataformaWin32 {};

TEST_F(VersaoDoWindows, RtlGetVersionEORegistroDizemOMesmoWindows10Ou11) {
  const auto v = so::sistema().versao();
  EXPECT_EQ(v.maior, 10u);
  EXPECT_EQ(v.menor, 0u);
  EXPECT_GE(v.build, 10240u) << "a primeira build do Windows 10";
  for (const char* nome : {"CurrentBuildNumber", "CurrentBuild"}) {
    auto lido = so::registro().ler(so::Raiz::HKLM, VERSAO_ATUAL, nome);
    ASSERT_TRUE(lido) << nome;
    EXPECT_EQ(texto(*lido), std::optional<std::string>(std::to_string(v.build))) << nome;
  }
  auto ubr = so::registro().ler(so::Raiz::HKLM, VERSAO_ATUAL, "UBR");
  ASSERT_TRUE(ubr);
  ASSERT_EQ(ubr->tipo, so::REG_DWORD);
  ASSERT_EQ(ubr->dados.size(), 4u);
  // The DWORD is little-endian: 0x0A 0x10 0x00 0x00 gives 0x100A, 4106. The top byte is widened to
  // unsigned first, since as an int a byte of 0x80 or more would shift into the sign bit.
  EXPECT_EQ(v.revisao, ubr->dados[0] | ubr->dados[1] << 8 | ubr->dados[2] << 16 | static_cast<std::uint32_t>(ubr->dados[3]) << 24);
  EXPECT_GT(v.revisao, 0u);
  auto produto = so::registro().ler(so::Raiz::HKLM, VERSAO_ATUAL, "ProductName");
  ASSERT_TRUE(produto);
  const auto nome = texto(*produto).value_or("");
  // Windows 11 also calls itself version 10.0, so either name agrees with the numbers above. A
  // ProductName that is not a REG_SZ became "" and fails here.
  EXPECT_TRUE(nome.find("Windows 10") != std::string::npos || nome.find("Windows 11") != std::string::npos) << nome;
}

}  // namespace
}  // namespace quelmo::testes
