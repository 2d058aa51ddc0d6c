// The crash stack's names, read from this suite's own files: the stripped program names its debug file
// and that file's CRC, the debug file's table gives a function of this file at the offset the loader
// put it, and files cut or corrupted anywhere give nothing rather than a read outside them.
#include "so/win32/simbolos_pe.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "base/resumos.hpp"
#include "so/win32/apoio.hpp"

namespace quelmo::testes {
namespace {

using so::win32::elo_de_depuracao;
using so::win32::simbolo_em;
using so::win32::simbolos_de_funcao;

std::vector<std::uint8_t> bytes_de(const std::string& caminho) {
  std::ifstream f(std::filesystem::path(so::win32::largo(caminho)), std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string este_programa() { return pasta_do_executavel() + "\\testes_so_win32.exe"; }

__attribute__((noinline)) int funcao_conhecida(int x) { return x * 3 + 1; }

TEST(SimbolosPe, OProgramaSemSimbolosNomeiaOArquivoDeDepuracao) {
  const auto exe = bytes_de(este_programa());
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(simbolos_de_funcao(exe).empty());
  const auto elo = elo_de_depuracao(exe);
  ASSERT_TRUE(elo);
  EXPECT_EQ(elo->arquivo, "testes_so_win32.exe.debug");
  EXPECT_EQ(elo->crc, base::crc32(bytes_de(este_programa() + ".debug")));
  // The known check value of zlib's CRC-32.
  const std::string nove = "123456789";
  EXPECT_EQ(base::crc32(nove), 0xCBF43926u);
}

TEST(SimbolosPe, ODeDepuracaoAchaUmaFuncaoPeloDeslocamento) {
  const auto simbolos = simbolos_de_funcao(bytes_de(este_programa() + ".debug"));
  ASSERT_FALSE(simbolos.empty());
  EXPECT_TRUE(std::is_sorted(simbolos.begin(), simbolos.end(),
                             [](const auto& a, const auto& b) { return a.rva < b.rva; }));
  const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
  const auto rva = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&funcao_conhecida) - base);
  for (const std::uint32_t dentro : {0u, 1u}) {
    const auto* s = simbolo_em(simbolos, rva + dentro);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->rva, rva);
    EXPECT_NE(s->nome.find("funcao_conhecida"), std::string::npos) << s->nome;
  }
  EXPECT_EQ(simbolo_em(simbolos, simbolos.front().rva - 1), nullptr);
  EXPECT_EQ(funcao_conhecida(1), 4);
}

// A little-endian field of the file, rewritten.
void escrever_u32(std::vector<std::uint8_t>& d, std::size_t em, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) d[em + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t ler_u32(const std::vector<std::uint8_t>& d, std::size_t em) {
  return d[em] | d[em + 1] << 8 | d[em + 2] << 16 | static_cast<std::uint32_t>(d[em + 3]) << 24;
}

TEST(SimbolosPe, ArquivosCortadosOuEstragadosNaoDaoNada) {
  const auto inteiro = bytes_de(este_programa() + ".debug");
  ASSERT_GT(inteiro.size(), 0x400u);
  const std::size_t pe = ler_u32(inteiro, 0x3c), coff = pe + 4;
  const std::size_t simbolos = ler_u32(inteiro, coff + 8), numero = ler_u32(inteiro, coff + 12);
  const std::size_t textos = simbolos + numero * 18;
  ASSERT_LT(textos, inteiro.size());

  struct Caso {
    const char* nome;
    std::size_t tamanho;                                        // the file cut there
    std::function<void(std::vector<std::uint8_t>&)> estragar;  // or a field rewritten
    bool nada;  // no function at all: the table is not whole; else only names the file holds
  };
  const auto campo = [](std::size_t em, std::uint32_t v) {
    return [em, v](std::vector<std::uint8_t>& d) { escrever_u32(d, em, v); };
  };
  const std::vector<Caso> casos{
      {"vazio", 0, {}, true},
      {"só o MZ", 2, {}, true},
      {"antes do endereço do PE", 0x3c, {}, true},
      {"no cabeçalho do PE", coff + 10, {}, true},
      {"na tabela de seções", coff + 20 + 240 + 20, {}, true},
      {"no meio dos símbolos", simbolos + (numero / 2) * 18 + 7, {}, true},
      {"no tamanho da tabela de textos", textos + 2, {}, true},
      {"no meio da tabela de textos", (textos + inteiro.size()) / 2, {}, false},
      {"PE fora do arquivo", inteiro.size(), campo(0x3c, 0xFFFFFFF0u), true},
      {"símbolos fora do arquivo", inteiro.size(), campo(coff + 8, 0xFFFFFF00u), true},
      {"símbolos demais", inteiro.size(), campo(coff + 12, 0x7FFFFFFFu), true},
      {"seções demais, lidas do que vem depois", inteiro.size(), [&](auto& d) { d[coff + 2] = d[coff + 3] = 0xFF; }, false},
      {"tabela de textos gigante", inteiro.size(), campo(textos, 0xFFFFFFFFu), false},
  };
  for (const auto& c : casos) {
    std::vector<std::uint8_t> d(inteiro.begin(), inteiro.begin() + std::min(c.tamanho, inteiro.size()));
    if (c.estragar) c.estragar(d);
    const auto lidos = simbolos_de_funcao(d);
    if (c.nada) {
      EXPECT_TRUE(lidos.empty()) << c.nome << ": " << lidos.size();
    }
    for (const auto& s : lidos) EXPECT_FALSE(s.nome.empty()) << c.nome;
    EXPECT_FALSE(elo_de_depuracao(d)) << c.nome;
  }
}

}  // namespace
}  // namespace quelmo::testes
