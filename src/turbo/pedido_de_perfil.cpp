#include "turbo/pedido_de_perfil.hpp"

#include "acesso/programas.hpp"
#include "base/pastas.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::turbo {
namespace {

bool pedivel(std::string_view p) { return p == "competitivo" || p == "equilibrado"; }

}  // namespace

std::string caminho_do_pedido_de_perfil() {
  return base::juntar_caminho(base::obter_pasta_de_dados(), NOME_DO_PEDIDO_DE_PERFIL);
}

Resultado<void> gravar_pedido_de_perfil_do_jogo(const std::optional<std::string>& perfil) {
  const std::string caminho = caminho_do_pedido_de_perfil();
  if (!perfil) {
    auto r = so::arquivos().apagar(caminho);
    if (!r && r.error() != so::ERRO_ARQUIVO_NAO_ENCONTRADO && r.error() != so::ERRO_CAMINHO_NAO_ENCONTRADO)
      return falha(acesso::texto_do_erro_do_so(r.error()));
    return {};
  }
  if (!pedivel(*perfil)) return falha("perfil desconhecido: " + *perfil);
  if (auto r = so::arquivos().criar_pastas(base::obter_pasta_de_dados()); !r)
    return falha(acesso::texto_do_erro_do_so(r.error()));
  // Read by the watcher at any moment: a torn name would read as no request.
  if (auto r = base::salvar_atomicamente(caminho, *perfil); !r) return falha(acesso::texto_do_erro_do_so(r.error()));
  return {};
}

std::optional<std::string> ler_pedido_de_perfil_do_jogo() {
  auto t = so::arquivos().ler(caminho_do_pedido_de_perfil());
  if (!t) return std::nullopt;
  std::string_view v = *t;
  constexpr std::string_view BRANCOS = " \t\r\n\v\f";
  const auto i = v.find_first_not_of(BRANCOS);
  if (i == std::string_view::npos) return std::nullopt;
  v = v.substr(i, v.find_last_not_of(BRANCOS) - i + 1);
  if (!pedivel(v)) return std::nullopt;
  return std::string(v);
}

}  // namespace quelmo::turbo
