#include "so/pastas.hpp"

#include <fmt/core.h>

#include <functional>

#include "base/textos.hpp"
#include "so/fim_do_processo.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::base {
std::optional<std::string> obter_pasta_de_dados_appdata() {
  auto appdata = so::sistema().ambiente("APPDATA");
  if (!appdata || appdata->empty()) return std::nullopt;
  return juntar_caminho(*appdata, NOME_DA_PASTA_DE_DADOS);
}

std::optional<std::string> obter_pasta_de_dados_do_usuario() {
  auto& s = so::sistema();
  for (const char* var : {"APPDATA", "HOME"}) {
    auto v = s.ambiente(var);
    if (v && !v->empty()) return juntar_caminho(*v, NOME_DA_PASTA_DE_DADOS);
  }
  return std::nullopt;
}

std::string obter_pasta_de_dados() {
  return obter_pasta_de_dados_do_usuario().value_or(juntar_caminho(".", NOME_DA_PASTA_DE_DADOS));
}

std::string caminho_temporario_ao_lado(std::string_view caminho) {
  const std::int64_t ns = so::relogio().utc_ns();
  const std::int64_t nanos = ns < 0 ? 0 : ns % 1'000'000'000;
  return com_extensao(caminho, fmt::format("novo-{}-{}", so::processos().pid_proprio(), nanos));
}

so::ResultadoDoSo<void> salvar_atomicamente(std::string_view caminho, std::string_view conteudo, EtapaDoSalvar* falhou_em,
                                            bool substituir) {
  // The end of the process lets a save it finds begun reach its rename.
  const so::ObraEmCurso obra;
  auto& arq = so::arquivos();
  const std::string temporario = caminho_temporario_ao_lado(caminho);
  if (auto r = arq.escrever(temporario, conteudo, /*descarregar=*/true); !r) {
    (void)arq.apagar(temporario);
    if (falhou_em) *falhou_em = EtapaDoSalvar::Escrever;
    return r;
  }
  if (auto r = arq.renomear(temporario, caminho, substituir); !r) {
    (void)arq.apagar(temporario);
    if (falhou_em) *falhou_em = EtapaDoSalvar::Substituir;
    return r;
  }
  if (const auto pasta = pasta_de(caminho); pasta && !pasta->empty()) (void)arq.sincronizar_pasta(*pasta);
  return {};
}

namespace {

bool nome_tomado(so::CodigoDoSo c) { return c == so::ERRO_ARQUIVO_EXISTE || c == so::ERRO_JA_EXISTE; }

// Tries "<tronco>.ilegivel-<unix>[-n]<extensao>" until `por` succeeds or fails for a reason other
// than a name taken: an older copy is never replaced by a newer one.
so::ResultadoDoSo<std::string> num_nome_livre(std::string_view caminho, bool antes_da_extensao,
                                              const std::function<so::ResultadoDoSo<void>(const std::string&)>& por) {
  const std::uint64_t agora = agora_unix();
  std::string_view tronco = caminho, extensao;
  if (const auto ponto = caminho.rfind('.'); antes_da_extensao && ponto != std::string_view::npos &&
                                             caminho.find_first_of("\\/", ponto) == std::string_view::npos) {
    tronco = caminho.substr(0, ponto);
    extensao = caminho.substr(ponto);
  }
  so::CodigoDoSo ultimo = so::ERRO_ARQUIVO_EXISTE;
  for (unsigned t = 0; t < 50; ++t) {
    std::string destino = fmt::format("{}.ilegivel-{}", tronco, agora);
    if (t > 0) destino += fmt::format("-{}", t + 1);
    destino += extensao;
    auto r = por(destino);
    if (r) {
      if (const auto pasta = pasta_de(caminho); pasta && !pasta->empty()) (void)so::arquivos().sincronizar_pasta(*pasta);
      return destino;
    }
    ultimo = r.error();
    if (!nome_tomado(ultimo)) break;
  }
  return std::unexpected(ultimo);
}

}  // namespace

so::ResultadoDoSo<std::string> por_de_lado_como_ilegivel(std::string_view caminho, bool antes_da_extensao) {
  return num_nome_livre(caminho, antes_da_extensao, [&](const std::string& destino) {
    return so::arquivos().renomear(caminho, destino, /*substituir=*/false);
  });
}

so::ResultadoDoSo<std::string> copiar_de_lado_como_ilegivel(std::string_view caminho) {
  return num_nome_livre(caminho, false, [&](const std::string& destino) -> so::ResultadoDoSo<void> {
    // A copy replaces what it lands on: only onto a name that is free.
    auto& arq = so::arquivos();
    if (auto m = arq.metadados(destino)) return so::erro(so::ERRO_ARQUIVO_EXISTE);
    else if (m.error() != so::ERRO_ARQUIVO_NAO_ENCONTRADO && m.error() != so::ERRO_CAMINHO_NAO_ENCONTRADO)
      return std::unexpected(m.error());
    return arq.copiar(caminho, destino);
  });
}

Resultado<void> sem_links_no_caminho(const std::string& caminho) {
  const auto elevado = so::sistema().elevado();
  if (elevado && !*elevado) return {};  // unknown counts as elevated: the walk costs little
  std::optional<std::string> atual = caminho;
  while (atual && !atual->empty()) {
    if (auto m = so::arquivos().metadados(*atual); m && m->link)
      return falha(fmt::format("{} é um atalho (link) para outro lugar: com o QUELMO aberto como administrador, "
                               "nada é gravado nem apagado por ele.",
                               *atual));
    atual = pasta_de(*atual);
  }
  return {};
}

}  // namespace quelmo::base
