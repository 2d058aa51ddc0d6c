#include "so/win32/simbolos_pe.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace quelmo::so::win32 {
namespace {

constexpr std::size_t TAMANHO_DO_SIMBOLO = 18;
constexpr std::size_t TAMANHO_DA_SECAO = 40;
constexpr std::uint32_t SECAO_DE_CODIGO = 0x00000020;     // IMAGE_SCN_CNT_CODE
constexpr std::uint32_t SECAO_EXECUTAVEL = 0x20000000;    // IMAGE_SCN_MEM_EXECUTE
constexpr std::uint8_t CLASSE_EXTERNA = 2, CLASSE_ESTATICA = 3;

std::optional<std::uint32_t> campo32(std::span<const std::uint8_t> d, std::size_t em) {
  if (em > d.size() || d.size() - em < 4) return std::nullopt;
  return static_cast<std::uint32_t>(d[em]) | static_cast<std::uint32_t>(d[em + 1]) << 8 |
         static_cast<std::uint32_t>(d[em + 2]) << 16 | static_cast<std::uint32_t>(d[em + 3]) << 24;
}
std::optional<std::uint16_t> campo16(std::span<const std::uint8_t> d, std::size_t em) {
  if (em > d.size() || d.size() - em < 2) return std::nullopt;
  return static_cast<std::uint16_t>(d[em] | d[em + 1] << 8);
}

// A NUL-ended text inside the span from `em`, or up to `maximo` bytes.
std::string texto(std::span<const std::uint8_t> d, std::size_t em, std::size_t maximo) {
  std::string t;
  for (std::size_t i = em; i < d.size() && i - em < maximo && d[i] != 0; ++i) t += static_cast<char>(d[i]);
  return t;
}

struct Secao {
  std::string nome;
  std::uint32_t endereco = 0, tamanho_no_arquivo = 0, posicao_no_arquivo = 0, caracteristicas = 0;
};

// The headers a PE image has, as far as the file holds them.
struct Cabecalhos {
  std::uint32_t tabela_de_simbolos = 0, numero_de_simbolos = 0;
  std::size_t tabela_de_textos = 0;  // 0 when the file has no symbol table
  std::vector<Secao> secoes;
};

// A name of the string table: "/<decimal>" for a section, 4 zero bytes and an offset for a symbol.
std::string do_texto(std::span<const std::uint8_t> d, const Cabecalhos& c, std::uint32_t deslocamento) {
  if (c.tabela_de_textos == 0) return {};
  const auto tamanho = campo32(d, c.tabela_de_textos);
  if (!tamanho || deslocamento < 4 || deslocamento >= *tamanho) return {};
  return texto(d, c.tabela_de_textos + deslocamento, *tamanho - deslocamento);
}

std::optional<Cabecalhos> ler_cabecalhos(std::span<const std::uint8_t> d) {
  if (d.size() < 0x40 || d[0] != 'M' || d[1] != 'Z') return std::nullopt;
  const auto pe = campo32(d, 0x3c);
  if (!pe || !campo32(d, *pe) || *campo32(d, *pe) != 0x00004550) return std::nullopt;  // "PE\0\0"
  const std::size_t coff = std::size_t{*pe} + 4;
  const auto n_secoes = campo16(d, coff + 2);
  const auto simbolos = campo32(d, coff + 8), n_simbolos = campo32(d, coff + 12);
  const auto opcional = campo16(d, coff + 16);
  if (!n_secoes || !simbolos || !n_simbolos || !opcional) return std::nullopt;
  Cabecalhos c;
  c.tabela_de_simbolos = *simbolos;
  c.numero_de_simbolos = *n_simbolos;
  if (c.tabela_de_simbolos != 0) {
    const std::size_t fim = std::size_t{c.tabela_de_simbolos} + std::size_t{c.numero_de_simbolos} * TAMANHO_DO_SIMBOLO;
    if (fim <= d.size() && d.size() - fim >= 4) c.tabela_de_textos = fim;
  }
  std::size_t s = coff + 20 + *opcional;
  for (std::uint16_t i = 0; i < *n_secoes; ++i, s += TAMANHO_DA_SECAO) {
    if (s > d.size() || d.size() - s < TAMANHO_DA_SECAO) return std::nullopt;
    Secao secao;
    secao.nome = texto(d, s, 8);
    if (secao.nome.size() > 1 && secao.nome[0] == '/') {
      std::uint32_t n = 0;
      for (char ch : std::string_view(secao.nome).substr(1)) n = n * 10 + static_cast<std::uint32_t>(ch - '0');
      secao.nome = do_texto(d, c, n);
    }
    secao.endereco = *campo32(d, s + 12);
    secao.tamanho_no_arquivo = *campo32(d, s + 16);
    secao.posicao_no_arquivo = *campo32(d, s + 20);
    secao.caracteristicas = *campo32(d, s + 36);
    c.secoes.push_back(std::move(secao));
  }
  return c;
}


}  // namespace


std::optional<EloDeDepuracao> elo_de_depuracao(std::span<const std::uint8_t> pe) {
  const auto c = ler_cabecalhos(pe);
  if (!c) return std::nullopt;
  for (const auto& s : c->secoes) {
    if (s.nome != ".gnu_debuglink") continue;
    const std::size_t inicio = s.posicao_no_arquivo, fim = inicio + s.tamanho_no_arquivo;
    if (fim > pe.size() || fim < inicio) return std::nullopt;
    EloDeDepuracao elo;
    elo.arquivo = texto(pe, inicio, fim - inicio);
    // The name, its NUL, padding to four bytes, then the CRC.
    const std::size_t crc = inicio + (elo.arquivo.size() + 1 + 3) / 4 * 4;
    const auto valor = crc + 4 <= fim ? campo32(pe, crc) : std::nullopt;
    if (elo.arquivo.empty() || !valor) return std::nullopt;
    elo.crc = *valor;
    return elo;
  }
  return std::nullopt;
}

std::vector<SimboloPe> simbolos_de_funcao(std::span<const std::uint8_t> pe) {
  std::vector<SimboloPe> r;
  const auto c = ler_cabecalhos(pe);
  if (!c || c->tabela_de_textos == 0) return r;
  for (std::uint32_t i = 0; i < c->numero_de_simbolos; ++i) {
    const std::size_t s = c->tabela_de_simbolos + std::size_t{i} * TAMANHO_DO_SIMBOLO;
    const std::uint8_t auxiliares = pe[s + 17], classe = pe[s + 16];
    const auto secao = static_cast<std::int16_t>(*campo16(pe, s + 12));
    const std::uint32_t valor = *campo32(pe, s + 8);
    i += auxiliares;
    if ((classe != CLASSE_EXTERNA && classe != CLASSE_ESTATICA) || secao < 1 ||
        static_cast<std::size_t>(secao) > c->secoes.size())
      continue;
    const Secao& dela = c->secoes[static_cast<std::size_t>(secao) - 1];
    if (!(dela.caracteristicas & (SECAO_DE_CODIGO | SECAO_EXECUTAVEL))) continue;
    std::string nome = *campo32(pe, s) == 0 ? do_texto(pe, *c, *campo32(pe, s + 4)) : texto(pe, s, 8);
    // Section and file symbols name no function.
    if (nome.empty() || nome[0] == '.') continue;
    r.push_back({dela.endereco + valor, std::move(nome)});
  }
  std::stable_sort(r.begin(), r.end(), [](const SimboloPe& a, const SimboloPe& b) { return a.rva < b.rva; });
  return r;
}

const SimboloPe* simbolo_em(const std::vector<SimboloPe>& simbolos, std::uint32_t rva) {
  auto depois = std::upper_bound(simbolos.begin(), simbolos.end(), rva,
                                 [](std::uint32_t v, const SimboloPe& s) { return v < s.rva; });
  if (depois == simbolos.begin()) return nullptr;
  return &*std::prev(depois);
}

}  // namespace quelmo::so::win32
