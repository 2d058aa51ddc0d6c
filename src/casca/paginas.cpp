#include "casca/paginas.hpp"

#include <brotli/decode.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/textos.hpp"
#include "casca/aleatorio.hpp"

namespace quelmo::casca {

// Written by tools/embutir from the front end's build.
namespace gerado {
std::span<const ArquivoEmbutido> tabela();
}

std::span<const ArquivoEmbutido> arquivos_embutidos() { return gerado::tabela(); }

const ArquivoEmbutido* achar_arquivo_embutido(std::string_view caminho) {
  const auto tabela = arquivos_embutidos();
  auto it = std::lower_bound(tabela.begin(), tabela.end(), caminho,
                             [](const ArquivoEmbutido& a, std::string_view c) { return a.caminho < c; });
  if (it == tabela.end() || it->caminho != caminho) return nullptr;
  return &*it;
}

Resultado<std::string> descomprimir_brotli(std::span<const std::uint8_t> dados, std::size_t tamanho_original) {
  std::string saida(tamanho_original, '\0');
  std::size_t tamanho = saida.size();
  // One extra byte of room would hide a stream longer than announced; the exact size catches it.
  const auto r = BrotliDecoderDecompress(dados.size(), dados.data(), &tamanho, reinterpret_cast<std::uint8_t*>(saida.data()));
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return falha("arquivo embutido corrompido (Brotli)");
  if (tamanho != tamanho_original)
    return falha(fmt::format("arquivo embutido com {} bytes, esperados {}", tamanho, tamanho_original));
  return saida;
}

Resultado<std::string> conteudo_do_arquivo(const ArquivoEmbutido& arquivo) {
  return descomprimir_brotli({arquivo.dados, arquivo.tamanho}, arquivo.tamanho_original);
}

std::string_view tipo_de_conteudo(std::string_view caminho) {
  struct Tipo {
    std::string_view extensao, tipo;
  };
  static constexpr std::array<Tipo, 12> TIPOS{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".woff2", "font/woff2"},
      {".json", "application/json"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
  }};
  const auto barra = caminho.rfind('/');
  const auto ponto = caminho.rfind('.');
  if (ponto != std::string_view::npos && (barra == std::string_view::npos || ponto > barra)) {
    const auto ext = caminho.substr(ponto);
    for (const auto& t : TIPOS)
      if (t.extensao == ext) return t.tipo;
  }
  return "application/octet-stream";
}

std::string politica_em_texto(const PoliticaDeSeguranca& politica) {
  std::string texto;
  for (const auto& d : politica) {
    if (!texto.empty()) texto += "; ";
    texto += d.nome;
    for (const auto& f : d.fontes) texto += " " + f;
  }
  return texto;
}

std::string novo_nonce() {
  std::array<std::uint8_t, 16> bytes{};
  // A nonce that is not random is worse than no page: the style simply does not apply.
  if (!bytes_aleatorios_do_sistema(bytes)) return "sem-aleatoriedade";
  static constexpr std::string_view B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string s;
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::uint8_t b : bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      s += B64[(acc >> bits) & 0x3f];
    }
  }
  if (bits > 0) s += B64[(acc << (6 - bits)) & 0x3f];
  return s;
}

std::string_view caminho_sem_consulta(std::string_view endereco) {
  const auto corte = endereco.find_first_of("?#");
  return corte == std::string_view::npos ? endereco : endereco.substr(0, corte);
}

namespace {

std::string_view sem_brancos_nas_pontas(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// "q=0", "q=0.0", "q=0.000": the coding is refused.
bool peso_da_codificacao_zero(std::string_view parametros) {
  while (!parametros.empty()) {
    const auto corte = parametros.find(';');
    const auto p = sem_brancos_nas_pontas(parametros.substr(0, corte));
    parametros = corte == std::string_view::npos ? std::string_view() : parametros.substr(corte + 1);
    if (p.size() < 2 || (p[0] | 0x20) != 'q' || p[1] != '=') continue;
    const auto v = p.substr(2);
    return !v.empty() && v.find_first_not_of("0.") == std::string_view::npos;
  }
  return false;
}

}  // namespace

bool aceita_brotli(std::string_view accept_encoding) {
  // A "br" entry says it; "*" only when br is not named.
  std::optional<bool> pelo_nome, pelo_coringa;
  while (!accept_encoding.empty()) {
    const auto corte = accept_encoding.find(',');
    const auto item = accept_encoding.substr(0, corte);
    accept_encoding = corte == std::string_view::npos ? std::string_view() : accept_encoding.substr(corte + 1);
    const auto ponto_e_virgula = item.find(';');
    const auto nome = sem_brancos_nas_pontas(item.substr(0, ponto_e_virgula));
    const bool aceito = ponto_e_virgula == std::string_view::npos || !peso_da_codificacao_zero(item.substr(ponto_e_virgula + 1));
    if (base::iguais_sem_caixa_ascii(nome, "br")) pelo_nome = aceito;
    else if (nome == "*") pelo_coringa = aceito;
  }
  return pelo_nome.value_or(pelo_coringa.value_or(false));
}

RespostaDePagina servir_pagina(std::string_view endereco, const PoliticaDeSeguranca& politica,
                               std::span<const std::string> hashes_de_scripts) {
  const auto caminho = caminho_sem_consulta(endereco);
  const ArquivoEmbutido* arquivo = achar_arquivo_embutido(caminho);
  if (!arquivo) return {404, "text/plain; charset=utf-8", fmt::format("não encontrado: {}\n", caminho), std::nullopt};
  auto conteudo = conteudo_do_arquivo(*arquivo);
  if (!conteudo) return {500, "text/plain; charset=utf-8", conteudo.error() + "\n", std::nullopt};

  RespostaDePagina r;
  r.tipo = std::string(tipo_de_conteudo(caminho));
  r.corpo = std::move(*conteudo);
  if (!r.tipo.starts_with("text/html")) return r;

  std::vector<std::string> nonces;
  for (auto pos = r.corpo.find(MARCA_DO_NONCE); pos != std::string::npos; pos = r.corpo.find(MARCA_DO_NONCE, pos)) {
    nonces.push_back(novo_nonce());
    r.corpo.replace(pos, MARCA_DO_NONCE.size(), nonces.back());
    pos += nonces.back().size();
  }
  PoliticaDeSeguranca completa = politica;
  for (auto& d : completa) {
    if (d.nome == "script-src")
      for (const auto& h : hashes_de_scripts) d.fontes.push_back("'" + h + "'");
    if (d.nome == "style-src")
      for (const auto& n : nonces) d.fontes.push_back("'nonce-" + n + "'");
  }
  r.politica = politica_em_texto(completa);
  return r;
}

}  // namespace quelmo::casca
