// Expected values of the lossy decoder and of the lower-casing were taken from Rust 1.95
// (String::from_utf8_lossy, String::from_utf16_lossy, str::to_lowercase); the path tables follow
// Rust's std::path on Windows.
#include "base/textos.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quelmo::base {
namespace {

using Bytes = std::vector<std::uint8_t>;
using std::nullopt;
using std::optional;
using std::string;

string b(const char* s, std::size_t n) { return string(s, n); }

// ---- UTF-8 ----

TEST(Utf8, Validacao) {
  struct Caso {
    string bytes;
    bool valido;
  };
  const Caso casos[] = {
      {"", true},
      {"ação", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xED\x9F\xBF", true},          // U+D7FF
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\xC3", false},                 // truncated
      {"\xC0\x80", false},             // overlong NUL
      {"\xE0\x9F\xBF", false},         // overlong
      {"\xED\xA0\x80", false},         // surrogate
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"abc\x80", false},
  };
  for (const auto& c : casos) EXPECT_EQ(utf8_valido(c.bytes), c.valido) << c.bytes;
}

TEST(Utf8, PrefixoInteiroEsperaSoPelaSequenciaCortadaNoFim) {
  struct Caso {
    string bytes;
    std::size_t inteiro;
  };
  const Caso casos[] = {
      {"", 0},
      {"não", 4},
      {"n\xC3", 1},                          // "ã" cut after its lead
      {"a\xE2\x82", 1},                      // "€" short of its last byte
      {"\xF0\x9F\x98", 0},                   // an emoji short of one byte
      {"\xF0\x9F\x98\x80", 4},
      {"a\xE2\x82\x28", 4},                  // ill-formed, not cut: nothing to wait for
      {"a\x80", 2},                           // a continuation byte alone is no start
      {"a\xF5", 2},                           // nor a byte that never leads
      {"a\xC0", 2},
      {"a\xE0\x80", 3},                       // overlong from its second byte on
      {"a\xED\xA0", 3},                       // a surrogate's start
      {"\xC3\xA3\xC3", 2},
  };
  for (const auto& c : casos) EXPECT_EQ(prefixo_utf8_inteiro(c.bytes), c.inteiro) << c.bytes;
}

TEST(Utf8, SubstituicaoDeSubpartesMaximas) {
  const string R = "\xEF\xBF\xBD";  // U+FFFD
  struct Caso {
    string bytes;
    string esperado;
  };
  const Caso casos[] = {
      {"", ""},
      {"versão", "versão"},
      {"\x80", R},
      {"\xC3", R},
      {"\xC3\x28", R + "("},
      {"\xE2\x82", R},
      {"\xE2\x82\x28", R + "("},
      {"\xE0\x80\x80", R + R + R},
      {"\xE0\x9F\xBF", R + R + R},
      {"\xED\xA0\x80", R + R + R},
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"\xF0\x9F\x98", R},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xF4\x90\x80\x80", R + R + R + R},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"\xF5", R},
      {"\xFF\xFE", R + R},
      {"\xC0\xAF", R + R},
      {"\xC1\xBF", R + R},
      {"\xF0\x80\x80\x80", R + R + R + R},
      {"\xF1\x80\x80\xE1\x80\xC2", R + R + R},
      {"a\x80" "b\xE2\x82\xAC" "c", "a" + R + "b€c"},
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" + R + R + R + "b" + R + "c" + R + R + "d"},
      {"\xE2\x82\xAC\x80\x80", "€" + R + R},
      {"vers\xC6o", "vers" + R + "o"},  // "versão" in CP850 read as UTF-8
      {"\xEF\xBF\xBD", R},
      {b("a\0b", 3), b("a\0b", 3)},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(utf8_com_substituicao(c.bytes), c.esperado) << c.bytes;
    EXPECT_TRUE(utf8_valido(utf8_com_substituicao(c.bytes)));
  }
}

// ---- UTF-16 ----

TEST(Utf16, IdaEVolta) {
  EXPECT_EQ(para_utf16(""), u"");
  EXPECT_EQ(para_utf16("a😀é"), (std::u16string{u'a', 0xD83D, 0xDE00, 0x00E9}));
  EXPECT_EQ(para_utf16("\xF4\x8F\xBF\xBF"), (std::u16string{0xDBFF, 0xDFFF}));
  EXPECT_EQ(para_utf16("a\xFF" "b"), (std::u16string{u'a', 0xFFFD, u'b'}));
  for (const string t : {"", "versão", "ΣΊΣΥΦΟΣ.exe", "😀𐐀", "C:\\Jogos\\JOGO-ÇÃO.EXE"}) {
    EXPECT_EQ(de_utf16(para_utf16(t)), t);
  }
}

TEST(Utf16, SurrogatesSemParViramSubstituto) {
  const std::u16string unidades{0x61, 0xD83D, 0xDE00, 0xD83D, 0x62, 0xDE00, 0xDBFF, 0xDFFF, 0xD800};
  EXPECT_EQ(de_utf16(unidades), "a😀\xEF\xBF\xBD" "b\xEF\xBF\xBD\xF4\x8F\xBF\xBF\xEF\xBF\xBD");
  EXPECT_EQ(de_utf16(std::u16string{0xDC00, 0xD800}), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(de_utf16(std::u16string{0x00E3, 0x0000, 0x0041}), b("ã\0A", 4));
}

TEST(Utf16, BytesDoRegistro) {
  EXPECT_EQ(utf16le_com_nul(""), (Bytes{0, 0}));
  EXPECT_EQ(utf16le_com_nul("Aé"), (Bytes{0x41, 0, 0xE9, 0, 0, 0}));
  EXPECT_EQ(utf16le_com_nul("😀").size(), 6u);  // 2 × (2 units + 1)
  EXPECT_EQ(utf16le_com_nul("0"), (Bytes{0x30, 0, 0, 0}));

  struct Caso {
    Bytes dados;
    string esperado;
  };
  const Caso casos[] = {
      {{}, ""},
      {{0, 0}, ""},
      {{0x41, 0, 0x42, 0}, "AB"},                    // no terminator
      {{0x41, 0, 0x42, 0, 0, 0}, "AB"},
      {{0x41, 0, 0x42, 0, 0, 0, 0, 0}, "AB"},        // every trailing NUL goes
      {{0x41, 0, 0x42}, "A"},                        // last odd byte ignored
      {{0x41, 0, 0x42, 0, 0}, "AB"},
      {{0x41}, ""},
      {{0x00, 0xD8, 0x41, 0}, "\xEF\xBF\xBD" "A"},   // lone high surrogate
      {{0x41, 0, 0, 0, 0x42, 0, 0, 0}, b("A\0B", 3)},  // a NUL inside stays
      {{0x3D, 0xD8, 0x00, 0xDE, 0, 0}, "😀"},
  };
  for (const auto& c : casos) EXPECT_EQ(utf16le_de_bytes(c.dados), c.esperado);

  for (const string t : {"", "versão", "C:\\Program Files (x86)\\Steam", "😀"}) {
    EXPECT_EQ(utf16le_de_bytes(utf16le_com_nul(t)), t);
  }
}

TEST(Utf16, MultiString) {
  EXPECT_EQ(multi_sz_para_bytes({}), (Bytes{0, 0}));
  EXPECT_EQ(multi_sz_para_bytes({"a", "bé"}), (Bytes{'a', 0, 0, 0, 'b', 0, 0xE9, 0, 0, 0, 0, 0}));

  using Lista = std::vector<string>;
  struct Caso {
    Bytes dados;
    Lista esperado;
  };
  const Caso casos[] = {
      {{}, {}},
      {{0, 0}, {}},
      {{0, 0, 0, 0}, {}},
      {{'a', 0, 0, 0, 0, 0}, {"a"}},
      {{'a', 0, 0, 0, 'b', 0}, {"a", "b"}},                 // missing terminators
      {{'a', 0, 0, 0, 'b', 0, 0, 0, 0}, {"a", "b"}},        // odd length
      {{'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0, 0, 0}, {"a", "", "b"}},
  };
  for (const auto& c : casos) EXPECT_EQ(multi_sz_de_bytes(c.dados), c.esperado);

  const Lista lista{"C:\\Jogos", "D:\\Steam\\steamapps", "versão"};
  EXPECT_EQ(multi_sz_de_bytes(multi_sz_para_bytes(lista)), lista);
  EXPECT_EQ(utf16le_de_bytes(multi_sz_para_bytes({"a", "b"})), b("a\0b", 3));
}

// ---- Code pages ----

TEST(PaginasDeCodigo, Cp850IdaEVolta) {
  EXPECT_EQ(para_cp850("ÊXITO"), "\xD2XITO");
  EXPECT_EQ(de_cp850("\xD2XITO"), "ÊXITO");
  EXPECT_EQ(para_cp850("versão"), "vers\xC6o");
  EXPECT_EQ(de_cp850("vers\xC6o"), "versão");
  EXPECT_EQ(de_cp850(para_cp850("Configuração de energia ativa: Alto desempenho")),
            "Configuração de energia ativa: Alto desempenho");
  for (int c = 0; c < 256; ++c) {
    const string byte(1, static_cast<char>(c));
    EXPECT_TRUE(utf8_valido(de_cp850(byte)));
    EXPECT_EQ(para_cp850(de_cp850(byte)), byte) << c;
    EXPECT_EQ(para_cp437(de_cp437(byte)), byte) << c;
  }
}

TEST(PaginasDeCodigo, EntradasDasTabelas) {
  struct Caso {
    unsigned char byte;
    string cp850;
    string cp437;
  };
  const Caso casos[] = {
      {0x00, b("\0", 1), b("\0", 1)}, {0x41, "A", "A"},   {0x7F, "\x7F", "\x7F"}, {0x80, "Ç", "Ç"},
      {0x87, "ç", "ç"},               {0x9B, "ø", "¢"},   {0x9F, "ƒ", "ƒ"},       {0xA0, "á", "á"},
      {0xB0, "░", "░"},               {0xB5, "Á", "╡"},   {0xC6, "ã", "╞"},       {0xC7, "Ã", "╟"},
      {0xD2, "Ê", "╥"},               {0xD5, "ı", "╒"},   {0xE1, "ß", "ß"},       {0xE4, "õ", "Σ"},
      {0xE5, "Õ", "σ"},               {0xF0, "\xC2\xAD", "≡"}, {0xFE, "■", "■"},  {0xFF, "\xC2\xA0", "\xC2\xA0"},
  };
  for (const auto& c : casos) {
    const string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(de_cp850(byte), c.cp850) << int{c.byte};
    EXPECT_EQ(de_cp437(byte), c.cp437) << int{c.byte};
  }
}

TEST(PaginasDeCodigo, ForaDaPaginaViraInterrogacao) {
  EXPECT_EQ(para_cp437("versão"), "vers?o");  // CP437 has no ã
  EXPECT_EQ(para_cp437("ÊXITO"), "?XITO");
  EXPECT_EQ(para_cp850("€ 5"), "? 5");
  EXPECT_EQ(para_cp850("😀"), "?");
  EXPECT_EQ(para_cp850("a\xFF" "b\xE2\x82"), "a?b?");
  EXPECT_EQ(para_cp437("Σσ"), "\xE4\xE5");
  EXPECT_EQ(para_cp850("Σ"), "?");
}

// ---- Letter case ----

TEST(Caixa, MinusculasComoRust) {
  struct Caso {
    string texto;
    string esperado;
  };
  const Caso casos[] = {
      {"", ""},
      {"CS2.EXE", "cs2.exe"},
      {"JOGO-ÇÃO.EXE", "jogo-ção.exe"},
      {"ΣΊΣΥΦΟΣ.exe", "σίσυφοσ.exe"},  // "." is case-ignorable and "e" is cased: not word-final
      {"ΣΊΣΥΦΟΣ", "σίσυφος"},
      {"ΟΔΥΣΣΕΥΣ", "οδυσσευς"},
      {"İ", "i\xCC\x87"},
      {"İSTANBUL.EXE", "i\xCC\x87stanbul.exe"},
      {"Σ", "σ"},
      {"ΑΣ", "ας"},
      {"ΑΣ'", "ας'"},
      {"ΑΣ.exe", "ασ.exe"},
      {"ΑΣ Σ", "ας σ"},
      {"ΑΣΑ", "ασα"},
      {"ΑΣ\xC2\xAD", "ας\xC2\xAD"},   // soft hyphen (Cf) is case-ignorable
      {"ΑΣ𐐀", "ασ𐐨"},
      {"1Σ", "1σ"},
      {"ⒶΣ", "ⓐς"},                  // Ⓐ is cased (Other_Uppercase)
      {"ªΣ", "ªς"},                   // ª is cased (Other_Lowercase)
      {"ǅΣ", "ǆς"},                   // titlecase letter
      {"A\xCC\x81Σ", "a\xCC\x81ς"},   // combining acute is case-ignorable
      {"Σ\xCC\x81", "σ\xCC\x81"},
      {"ẞ", "ß"},
      {"ǅ", "ǆ"},
      {"Ⅻ", "ⅻ"},
      {"\xE2\x84\xAA", "k"},          // KELVIN SIGN
      {"\xE2\x84\xAB", "å"},          // ANGSTROM SIGN
      {"Ω", "ω"},
      {"ÊXITO", "êxito"},
      {"VERSÃO", "versão"},
      {"ДИАБЛО.EXE", "диабло.exe"},
      {"Ａ", "ａ"},
      {"𐐀", "𐐨"},
      {"MIXED Case ÿŸ", "mixed case ÿÿ"},
      {"a\xFF" "B", "a\xEF\xBF\xBD" "b"},
  };
  for (const auto& c : casos) EXPECT_EQ(minusculas(c.texto), c.esperado) << c.texto;
}

TEST(Caixa, MinusculasAscii) {
  EXPECT_EQ(minusculas_ascii("JOGO-ÇÃO.EXE"), "jogo-ÇÃo.exe");
  EXPECT_EQ(minusculas_ascii("HKLM\\SOFTWARE"), "hklm\\software");
  EXPECT_EQ(minusculas_ascii("a\xFF" "Z"), "a\xFF" "z");
  EXPECT_EQ(minusculas_ascii(""), "");
}

TEST(Caixa, ComparacoesSemCaixa) {
  struct Caso {
    string a;
    string b;
    bool ascii;
    bool windows;
  };
  const Caso casos[] = {
      {"", "", true, true},
      {"CS2.EXE", "cs2.exe", true, true},
      {"HKLM", "hklm", true, true},
      {"SOFTWARE\\Microsoft", "software\\MICROSOFT", true, true},
      {"a", "A ", false, false},
      {"a", "ab", false, false},
      {"É", "é", false, true},
      {"JOGO-ÇÃO.EXE", "jogo-ção.exe", false, true},
      {"ΣΊΣΥΦΟΣ.EXE", "σίσυφος.exe", false, true},  // ς and σ both upper-case to Σ
      {"ДИАБЛО.EXE", "диабло.exe", false, true},
      {"ÿ", "Ÿ", false, true},
      {"straße", "STRASSE", false, false},           // simple mapping only: ß stays ß
      {"İ", "i", false, false},
      {"𐐀", "𐐨", false, false},                     // above U+FFFF: compared exactly, as Windows does
      {"\xFF", "\xFF", true, true},
      {"\xFF", "\xFE", false, false},
      {"\xFF", "\xEF\xBF\xBD", false, false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(iguais_sem_caixa_ascii(c.a, c.b), c.ascii) << c.a << " / " << c.b;
    EXPECT_EQ(iguais_sem_caixa(c.a, c.b), c.windows) << c.a << " / " << c.b;
    EXPECT_EQ(iguais_sem_caixa(c.b, c.a), c.windows) << c.b << " / " << c.a;
  }
}

// ---- Code points ----

TEST(PontosDeCodigo, Contagem) {
  EXPECT_EQ(contar_pontos_de_codigo(""), 0u);
  EXPECT_EQ(contar_pontos_de_codigo("abc"), 3u);
  EXPECT_EQ(contar_pontos_de_codigo("ação"), 4u);
  EXPECT_EQ(contar_pontos_de_codigo("😀𐐀"), 2u);
  EXPECT_EQ(contar_pontos_de_codigo("i\xCC\x87"), 2u);
  EXPECT_EQ(contar_pontos_de_codigo("\xFF\xFE"), 2u);
  EXPECT_EQ(contar_pontos_de_codigo("\xE2\x82" "a"), 2u);
}

TEST(PontosDeCodigo, Corte) {
  struct Caso {
    string texto;
    std::size_t n;
    string esperado;
  };
  const Caso casos[] = {
      {"", 0, ""},        {"", 3, ""},           {"ação", 0, ""},        {"ação", 1, "a"},
      {"ação", 2, "aç"},  {"ação", 3, "açã"},    {"ação", 4, "ação"},    {"ação", 10, "ação"},
      {"😀😀", 1, "😀"},  {"😀a", 2, "😀a"},     {"\xE2\x82" "ab", 1, "\xE2\x82"},
  };
  for (const auto& c : casos) EXPECT_EQ(cortar_em_pontos_de_codigo(c.texto, c.n), c.esperado) << c.texto << c.n;
}

TEST(PontosDeCodigo, RotuloCortado) {
  string a160(160, 'a');
  EXPECT_EQ(rotulo_cortado(a160), a160);  // exactly 160: whole, no mark
  EXPECT_EQ(rotulo_cortado(a160 + "b"), a160 + "…");
  EXPECT_EQ(rotulo_cortado(a160 + "bcd"), a160 + "…");

  string e160;
  for (int i = 0; i < 160; ++i) e160 += "é";
  EXPECT_EQ(rotulo_cortado(e160), e160);
  EXPECT_EQ(rotulo_cortado(e160 + "ã"), e160 + "…");
  EXPECT_EQ(contar_pontos_de_codigo(rotulo_cortado(e160 + "ãã")), 161u);

  struct Caso {
    string texto;
    std::size_t limite;
    string esperado;
  };
  const Caso casos[] = {
      {"", 0, ""},          {"a", 0, "…"},          {"abc", 3, "abc"},
      {"abcd", 3, "abc…"},  {"açãoé", 3, "açã…"},   {"😀😀", 1, "😀…"},
      {"…", 1, "…"},        {"……", 1, "……"},
  };
  for (const auto& c : casos) EXPECT_EQ(rotulo_cortado(c.texto, c.limite), c.esperado) << c.texto;
}

// ---- Log lines ----

TEST(Log, EscaparControles) {
  struct Caso {
    string texto;
    string esperado;
  };
  const Caso casos[] = {
      {"", ""},
      {"linha comum", "linha comum"},
      {"a\r\nb", "a\\r\\nb"},
      {"x\ty", "x\\ty"},
      {"\x1b[31mvermelho", "\\u{1b}[31mvermelho"},
      {b("a\0b", 3), "a\\u{0}b"},
      {"\x01\x1f", "\\u{1}\\u{1f}"},
      {"\x7f", "\\u{7f}"},
      {"\xC2\x85", "\\u{85}"},  // NEL
      {"\xC2\x9F", "\\u{9f}"},
      {"\xC2\xA0", "\xC2\xA0"},  // no-break space is not a control
      {"a\u2028b\u2029c", "a\\u{2028}b\\u{2029}c"},
      {"C:\\Users\\Ana\\AppData", "C:\\Users\\Ana\\AppData"},
      {"ação ΣΊΣΥΦΟΣ 😀", "ação ΣΊΣΥΦΟΣ 😀"},
      {"\xFF\n", "\xEF\xBF\xBD\\n"},
      {"falso\n2026-01-01 INFO linha forjada", "falso\\n2026-01-01 INFO linha forjada"},
  };
  for (const auto& c : casos) {
    const string r = escapar_controles(c.texto);
    EXPECT_EQ(r, c.esperado) << c.texto;
    EXPECT_EQ(r.find('\n'), string::npos);
    EXPECT_EQ(r.find('\r'), string::npos);
  }
}

// ---- Windows paths ----

TEST(Caminhos, DeRedeOuDeDispositivo) {
  const struct {
    const char* caminho;
    bool fora;
  } casos[] = {
      {R"(\\evil-host\share\x.exe)", true},
      {"//evil-host/share/x.exe", true},
      {R"(\/evil-host/share)", true},
      {R"(\\evil-host)", true},
      {R"(\\?\UNC\evil-host\share\x.exe)", true},
      {R"(\\?\unc\evil-host\share)", true},
      {R"(\\.\COM1)", true},
      {R"(\\.\C:\Games\cs2.exe)", true},
      {R"(\\.\pipe\x)", true},
      {R"(\\?\GLOBALROOT\Device\Mup\evil-host\share)", true},
      {R"(\??\UNC\evil-host\share)", true},
      {R"(\\?\C:\Games\cs2.exe)", false},
      {R"(\??\D:\x)", false},
      {R"(C:\Games\cs2.exe)", false},
      {"C:/Games/cs2.exe", false},
      {R"(\Games\cs2.exe)", false},
      {"cs2.exe", false},
      {"", false},
  };
  for (const auto& c : casos) EXPECT_EQ(e_caminho_de_rede_ou_dispositivo(c.caminho), c.fora) << c.caminho;
}

TEST(Caminhos, AbsolutoNoSentidoDoWindows) {
  struct Caso {
    string caminho;
    bool absoluto;
  };
  const Caso casos[] = {
      {"C:\\x", true},
      {"C:/x", true},
      {"c:\\", true},
      {"C:\\Users\\Ana\\AppData\\Roaming\\brevane", true},
      {"\\\\srv\\share\\x", true},
      {"\\\\servidor\\pasta\\sub", true},
      {"\\\\srv\\share", true},
      {"//srv/share/x", true},
      {"\\\\?\\C:\\x", true},
      {"\\\\?\\C:", true},
      {"\\\\?\\UNC\\srv\\share\\x", true},
      {"\\\\.\\COM1", true},
      {"C:x", false},
      {"C:pasta", false},
      {"C:", false},
      {"\\x", false},
      {"\\pasta", false},
      {"/x", false},
      {"x", false},
      {"pasta\\sub", false},
      {"", false},
      {"\\\\srv", false},
      {"\\\\srv\\", false},
      {"1:\\x", false},
      {"é:\\x", false},
  };
  for (const auto& c : casos) EXPECT_EQ(e_absoluto_windows(c.caminho), c.absoluto) << c.caminho;
}

TEST(Caminhos, Juntar) {
  struct Caso {
    string base;
    string nome;
    string esperado;
  };
  const Caso casos[] = {
      {"C:\\Users\\Ana\\AppData\\Roaming", "brevane", "C:\\Users\\Ana\\AppData\\Roaming\\brevane"},
      {"C:\\dados\\", "a.json", "C:\\dados\\a.json"},
      {"C:\\dados/", "a.json", "C:\\dados/a.json"},
      {"C:\\", "x", "C:\\x"},
      {"C:", "x", "C:x"},
      {"", "x", "x"},
      {"rel", "x\\y", "rel\\x\\y"},
      {"C:\\a", "D:\\b", "D:\\b"},
      {"C:\\a", "D:b", "D:b"},
      {"C:\\a", "\\\\srv\\share", "\\\\srv\\share"},
      {"C:\\a\\b", "\\c", "C:\\c"},
      {"\\\\srv\\share\\a", "\\b", "\\\\srv\\share\\b"},
      {"a", "\\b", "\\b"},
      {"C:\\a", "", "C:\\a\\"},
      {"\\\\?\\C:\\a", "b\\..\\c\\.\\d", "\\\\?\\C:\\a\\c\\d"},
      {"\\\\?\\C:\\a", "..\\..\\x", "\\\\?\\C:\\x"},
      {"\\\\?\\C:\\a", "b/c", "\\\\?\\C:\\a\\b\\c"},
      {"\\\\?\\C:\\a", "\\z", "\\\\?\\C:\\z"},
  };
  for (const auto& c : casos) EXPECT_EQ(juntar_caminho(c.base, c.nome), c.esperado) << c.base << " + " << c.nome;
}

TEST(Caminhos, PastaDe) {
  struct Caso {
    string caminho;
    optional<string> esperado;
  };
  const Caso casos[] = {
      {"C:\\a\\b", "C:\\a"},
      {"C:\\a", "C:\\"},
      {"C:\\a\\b\\", "C:\\a"},
      {"C:\\a\\\\b", "C:\\a"},
      {"C:/a/b", "C:/a"},
      {"C:\\a\\..", "C:\\a"},
      {"C:\\a\\.", "C:\\"},
      {"C:a", "C:"},
      {"a", ""},
      {"\\a", "\\"},
      {"\\\\srv\\share\\x", "\\\\srv\\share\\"},
      {"\\\\?\\C:\\a\\b", "\\\\?\\C:\\a"},
      {"\\\\?\\C:\\a", "\\\\?\\C:\\"},
      {"\\\\?\\C:\\a/b", "\\\\?\\C:\\"},  // "/" is no separator in a \\?\ path
      {"C:\\", nullopt},
      {"C:", nullopt},
      {"\\", nullopt},
      {"\\\\srv\\share", nullopt},
      {"\\\\?\\C:\\", nullopt},
      {"", nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(pasta_de(c.caminho), c.esperado) << c.caminho;
}

TEST(Caminhos, NomeRadicalEExtensao) {
  struct Caso {
    string caminho;
    string nome;
    string radical;
    optional<string> extensao;
  };
  const Caso casos[] = {
      {"C:\\Games\\cs2.exe", "cs2.exe", "cs2", "exe"},
      {"C:/Games/cs2.exe", "cs2.exe", "cs2", "exe"},
      {"cs2.exe", "cs2.exe", "cs2", "exe"},
      {"a/b\\c", "c", "c", nullopt},
      {"C:\\Jogos\\FiveM_b2944_GTAProcess.exe", "FiveM_b2944_GTAProcess.exe", "FiveM_b2944_GTAProcess", "exe"},
      {"C:\\d\\a.tar.gz", "a.tar.gz", "a.tar", "gz"},
      {"C:\\d\\a.", "a.", "a", ""},
      {"C:\\d\\...", "...", "..", ""},
      {"C:\\d\\.bashrc", ".bashrc", ".bashrc", nullopt},
      {"C:\\d.x\\arquivo", "arquivo", "arquivo", nullopt},
      {"C:\\d\\a.JSON\\", "a.JSON", "a", "JSON"},
      {"C:\\a\\.", "a", "a", nullopt},
      {"C:x.exe", "x.exe", "x", "exe"},
      {"\\\\srv\\share\\f.txt", "f.txt", "f", "txt"},
      {"\\\\?\\C:\\a/b.c", "a/b.c", "a/b", "c"},
      {"C:\\a\\..", "", "", nullopt},
      {"..", "", "", nullopt},
      {"C:\\", "", "", nullopt},
      {"C:", "", "", nullopt},
      {"\\\\srv\\share", "", "", nullopt},
      {"", "", "", nullopt},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(nome_de(c.caminho), c.nome) << c.caminho;
    EXPECT_EQ(radical_de(c.caminho), c.radical) << c.caminho;
    EXPECT_EQ(extensao_de(c.caminho), c.extensao) << c.caminho;
  }
}

TEST(Caminhos, ComExtensao) {
  struct Caso {
    string caminho;
    string extensao;
    string esperado;
  };
  const Caso casos[] = {
      {"C:\\d\\changes.json", "novo-12-34", "C:\\d\\changes.novo-12-34"},
      {"C:\\d\\turbo_perfil_do_jogo", "novo-1-2", "C:\\d\\turbo_perfil_do_jogo.novo-1-2"},
      {"C:\\d\\fivem.cfg", "cfg.quelmo", "C:\\d\\fivem.cfg.quelmo"},
      {"C:\\d\\portao.json", "json.tmp", "C:\\d\\portao.json.tmp"},
      {"C:\\d\\a.json", "", "C:\\d\\a"},
      {"C:\\d\\a.txt\\", "bak", "C:\\d\\a.bak"},
      {"C:\\d\\.bashrc", "x", "C:\\d\\.bashrc.x"},
      {"C:\\", "x", "C:\\"},
      {"C:\\a\\..", "x", "C:\\a\\.."},
      {"", "x", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(com_extensao(c.caminho, c.extensao), c.esperado) << c.caminho;
}

TEST(Caminhos, PontoPontoENormalizacao) {
  struct Caso {
    string caminho;
    bool ponto_ponto;
    optional<string> normalizado;
  };
  const Caso casos[] = {
      {"C:\\a\\..\\b", true, nullopt},
      {"..\\x", true, nullopt},
      {"x\\..", true, nullopt},
      {"..", true, nullopt},
      {"C:/a/../b", true, nullopt},
      {"\\\\?\\C:\\a\\..\\b", true, nullopt},
      {"C:\\a..b", false, "C:\\a..b"},
      {"C:\\..a\\b..", false, "C:\\..a\\b.."},
      {"C:\\a\\.\\b", false, "C:\\a\\b"},
      {"...\\x", false, "...\\x"},
      {"C:/a//b/./c/", false, "C:\\a\\b\\c"},
      {"C:\\", false, "C:\\"},
      {"C:a\\b", false, "C:a\\b"},
      {"a/b", false, "a\\b"},
      {".\\a", false, "a"},
      {".", false, "."},
      {"//srv/share/x", false, "\\\\srv\\share\\x"},
      {"\\\\srv\\share", false, "\\\\srv\\share\\"},
      {"\\\\?\\C:\\a\\.\\b", false, "\\\\?\\C:\\a\\b"},
      {"\\\\?\\C:\\a/b", false, "\\\\?\\C:\\a/b"},
      {"", false, ""},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(tem_ponto_ponto(c.caminho), c.ponto_ponto) << c.caminho;
    EXPECT_EQ(normalizar_caminho(c.caminho), c.normalizado) << c.caminho;
  }
}

TEST(Linhas, CadaLinhaSemOFimDeLinha) {
  struct Caso {
    std::string_view texto;
    std::vector<std::string_view> linhas;
  };
  const Caso casos[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a\n", {"a", ""}},
      {"\n", {"", ""}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\n\r\nb\r", {"a", "", "b"}},
      // Only the CR right before the line feed belongs to the line's end.
      {"a\r\r\nb\rc", {"a\r", "b\rc"}},
  };
  for (const auto& c : casos) EXPECT_EQ(linhas(c.texto), c.linhas) << escapar_controles(c.texto);
}

TEST(Linhas, UmFQueRespondeFalsoParaNaLinha) {
  std::vector<std::string_view> vistas;
  cada_linha("um\ndois\ntres", [&](std::string_view l) {
    vistas.push_back(l);
    return l != "dois";
  });
  EXPECT_EQ(vistas, (std::vector<std::string_view>{"um", "dois"}));
}

}  // namespace
}  // namespace quelmo::base
