#pragma once
// The pages built into the program: every file of the front end, Brotli-compressed at build time,
// found by its exact path on the application's origin and served from memory. HTML answers carry the
// security policy; a page that marks its inline style with the nonce placeholder gets a fresh nonce
// in every answer, so a reload never reuses one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"

namespace quelmo::casca {

struct ArquivoEmbutido {
  std::string_view caminho;  // "/index.html", "/assets/index-XXXX.js"
  const std::uint8_t* dados = nullptr;  // Brotli stream
  std::size_t tamanho = 0;
  std::size_t tamanho_original = 0;
};

// The table, sorted by path.
std::span<const ArquivoEmbutido> arquivos_embutidos();
// Exact match only: no case folding, no index fallback, no query or fragment.
const ArquivoEmbutido* achar_arquivo_embutido(std::string_view caminho);

Resultado<std::string> descomprimir_brotli(std::span<const std::uint8_t> dados, std::size_t tamanho_original);
Resultado<std::string> conteudo_do_arquivo(const ArquivoEmbutido& arquivo);

// By extension: HTML, JavaScript module, CSS, SVG, PNG, JPEG, WOFF2, ...; octet-stream otherwise.
std::string_view tipo_de_conteudo(std::string_view caminho);

// One directive of the content security policy and its sources, in order.
struct Diretiva {
  std::string nome;
  std::vector<std::string> fontes;
};
using PoliticaDeSeguranca = std::vector<Diretiva>;

// "base-uri 'self'; connect-src ..." in the order given.
std::string politica_em_texto(const PoliticaDeSeguranca& politica);

// The text a page puts where its inline style's nonce goes.
inline constexpr std::string_view MARCA_DO_NONCE = "__QUELMO_NONCE_DE_ESTILO__";

// 128 random bits from the kernel, base64url without padding.
std::string novo_nonce();

struct RespostaDePagina {
  int status = 200;
  std::string tipo;
  std::string corpo;
  std::optional<std::string> politica;  // the Content-Security-Policy header, HTML only
};

// The answer for a request on the application's origin. `endereco` is the path as requested; its
// query and fragment are dropped before the lookup. `hashes_de_scripts`: the hashes of the scripts
// the host injects ("sha256-..."), added to script-src.
RespostaDePagina servir_pagina(std::string_view endereco, const PoliticaDeSeguranca& politica,
                               std::span<const std::string> hashes_de_scripts = {});

// Whether an Accept-Encoding header takes Brotli: a "br" (or "*") entry whose q is not 0.
bool aceita_brotli(std::string_view accept_encoding);

// The path part of a request: "/mira.html#abc" and "/mira.html?x" both give "/mira.html".
std::string_view caminho_sem_consulta(std::string_view endereco);

}  // namespace quelmo::casca
