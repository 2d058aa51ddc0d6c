#include "app/fundos.hpp"

#include <algorithm>
#include <array>
#include <mutex>

#include <fmt/core.h>

#include "base/pastas.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {
namespace {

constexpr std::string_view ALFABETO = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Additions and clean-ups are serialised, so the limit of eight holds and two pictures stored in the
// same millisecond do not share a name.
std::mutex trava_dos_fundos;

std::string texto_do_erro(so::CodigoDoSo c) { return so::sistema().texto_do_erro(c); }

bool espaco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view aparado(std::string_view t) {
  while (!t.empty() && espaco(t.front())) t.remove_prefix(1);
  while (!t.empty() && espaco(t.back())) t.remove_suffix(1);
  return t;
}

std::uint64_t agora_ms() {
  const std::int64_t ns = so::relogio().utc_ns();
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns / 1'000'000);
}

}  // namespace

std::optional<TipoDeImagem> tipo_da_imagem(std::string_view d) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(d[i]); };
  if (d.size() >= 3 && byte(0) == 0xFF && byte(1) == 0xD8 && byte(2) == 0xFF) return TipoDeImagem{"jpg", "image/jpeg"};
  if (d.size() >= 4 && byte(0) == 0x89 && d.substr(1, 3) == "PNG") return TipoDeImagem{"png", "image/png"};
  if (d.size() >= 13 && d.substr(0, 4) == "RIFF" && d.substr(8, 4) == "WEBP") return TipoDeImagem{"webp", "image/webp"};
  return std::nullopt;
}

std::string para_base64(std::string_view d) {
  std::string s;
  s.reserve((d.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= d.size(); i += 3) {
    const std::uint32_t v = static_cast<unsigned char>(d[i]) << 16 | static_cast<unsigned char>(d[i + 1]) << 8 |
                            static_cast<unsigned char>(d[i + 2]);
    s += ALFABETO[v >> 18 & 63];
    s += ALFABETO[v >> 12 & 63];
    s += ALFABETO[v >> 6 & 63];
    s += ALFABETO[v & 63];
  }
  const std::size_t resto = d.size() - i;
  if (resto == 1) {
    const std::uint32_t v = static_cast<unsigned char>(d[i]) << 16;
    s += ALFABETO[v >> 18 & 63];
    s += ALFABETO[v >> 12 & 63];
    s += "==";
  } else if (resto == 2) {
    const std::uint32_t v = static_cast<unsigned char>(d[i]) << 16 | static_cast<unsigned char>(d[i + 1]) << 8;
    s += ALFABETO[v >> 18 & 63];
    s += ALFABETO[v >> 12 & 63];
    s += ALFABETO[v >> 6 & 63];
    s += '=';
  }
  return s;
}

std::optional<std::string> de_base64(std::string_view t) {
  static const auto valores = [] {
    std::array<int, 256> v{};
    v.fill(-1);
    for (std::size_t i = 0; i < ALFABETO.size(); ++i) v[static_cast<unsigned char>(ALFABETO[i])] = static_cast<int>(i);
    return v;
  }();
  if (t.size() % 4 != 0) return std::nullopt;
  std::string d;
  d.reserve(t.size() / 4 * 3);
  for (std::size_t i = 0; i < t.size(); i += 4) {
    const bool ultimo = i + 4 == t.size();
    int q[4];
    int preenchimento = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = t[i + k];
      if (c == '=') {
        // Padding only in the last group, only in its last two places, and nothing after it.
        if (!ultimo || k < 2) return std::nullopt;
        ++preenchimento;
        q[k] = 0;
        continue;
      }
      if (preenchimento > 0) return std::nullopt;
      q[k] = valores[static_cast<unsigned char>(c)];
      if (q[k] < 0) return std::nullopt;
    }
    const std::uint32_t v = static_cast<std::uint32_t>(q[0]) << 18 | static_cast<std::uint32_t>(q[1]) << 12 |
                            static_cast<std::uint32_t>(q[2]) << 6 | static_cast<std::uint32_t>(q[3]);
    d += static_cast<char>(v >> 16 & 0xFF);
    if (preenchimento == 2) {
      if ((v & 0xFFFF) != 0) return std::nullopt;  // leftover bits
    } else {
      d += static_cast<char>(v >> 8 & 0xFF);
      if (preenchimento == 1) {
        if ((v & 0xFF) != 0) return std::nullopt;
      } else {
        d += static_cast<char>(v & 0xFF);
      }
    }
  }
  return d;
}

std::string pasta_dos_fundos() {
  if (auto dados = base::obter_pasta_de_dados_appdata()) return base::juntar_caminho(*dados, "fundos");
  return base::juntar_caminho(base::NOME_DA_PASTA_DE_DADOS, "fundos");
}

std::vector<std::string> arquivos_de_fundo() {
  const std::string pasta = pasta_dos_fundos();
  auto entradas = so::arquivos().listar(pasta);
  if (!entradas) return {};
  std::vector<std::string> caminhos;
  for (const auto& e : *entradas) {
    if (e.metadados.pasta || e.metadados.link) continue;
    caminhos.push_back(base::juntar_caminho(pasta, e.nome));
  }
  std::sort(caminhos.begin(), caminhos.end());
  if (caminhos.size() > MAXIMO_DE_FUNDOS) caminhos.resize(MAXIMO_DE_FUNDOS);
  return caminhos;
}

Resultado<std::size_t> fundos_adicionar(std::string_view imagem) {
  const auto virgula = imagem.find(',');
  if (virgula == std::string_view::npos) return falha("A imagem não chegou inteira.");
  auto dados = de_base64(aparado(imagem.substr(virgula + 1)));
  if (!dados) return falha("A imagem não chegou inteira.");
  if (dados->size() > TAMANHO_MAXIMO_DE_FUNDO) return falha("Imagem grande demais: use uma de até 6 MB.");
  const auto tipo = tipo_da_imagem(*dados);
  if (!tipo) return falha("Use uma imagem JPG, PNG ou WebP.");

  std::lock_guard trava(trava_dos_fundos);
  if (arquivos_de_fundo().size() >= MAXIMO_DE_FUNDOS)
    return falha(fmt::format("Já são {} imagens. Remova as de agora antes de pôr outra.", MAXIMO_DE_FUNDOS));
  auto& arq = so::arquivos();
  const std::string pasta = pasta_dos_fundos();
  if (auto r = arq.criar_pastas(pasta); !r) return falha(texto_do_erro(r.error()));

  // A name already taken (a picture of the same millisecond) moves on to the next millisecond.
  std::uint64_t ms = agora_ms();
  std::string caminho;
  for (;; ++ms) {
    caminho = base::juntar_caminho(pasta, fmt::format("{}.{}", ms, tipo->extensao));
    if (!arq.metadados(caminho)) break;
  }
  if (auto r = arq.escrever(caminho, *dados); !r)
    return falha("Não consegui guardar a imagem: " + texto_do_erro(r.error()));
  return arquivos_de_fundo().size();
}

std::vector<std::string> fundos_listar() {
  std::vector<std::string> urls;
  for (const auto& caminho : arquivos_de_fundo()) {
    auto dados = so::arquivos().ler(caminho);
    if (!dados || dados->size() < 3 || dados->size() > TAMANHO_MAXIMO_DE_FUNDO) continue;
    const auto tipo = tipo_da_imagem(*dados);
    if (!tipo) continue;
    urls.push_back(fmt::format("data:{};base64,{}", tipo->mime, para_base64(*dados)));
  }
  return urls;
}

Resultado<void> fundos_limpar() {
  std::lock_guard trava(trava_dos_fundos);
  for (const auto& caminho : arquivos_de_fundo()) {
    if (auto r = so::arquivos().apagar(caminho); !r)
      return falha(fmt::format("Não consegui apagar {}: {}", caminho, texto_do_erro(r.error())));
  }
  return {};
}

}  // namespace quelmo::app
