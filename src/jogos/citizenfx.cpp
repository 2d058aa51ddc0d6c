#include "jogos/citizenfx.hpp"

#include <fmt/format.h>

#include "base/textos.hpp"
#include "jogos/aparar.hpp"
#include "jogos/instalacao_do_fivem.hpp"
#include "so/plataforma.hpp"

namespace quelmo::jogos {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view NOTA_DO_VAZIO =
    "Nenhum pool com acréscimo configurado. É o normal — a maioria das instalações de FiveM nunca precisa mexer aqui, "
    "e isto não é um problema para resolver.";

std::optional<std::uint64_t> teto_conhecido_do_pool(std::string_view nome) {
  if (nome == "CMoveObject") return 600;
  if (nome == "FragmentStore") return 30000;
  if (nome == "TxdStore") return 50000;
  return std::nullopt;
}

Json resposta_do_citizenfx(bool existe, Json caminho, Json pools, std::string nota) {
  return Json{{"existe", existe}, {"caminho", std::move(caminho)}, {"pool_sizes", std::move(pools)}, {"note", std::move(nota)}};
}

std::string nota_de_leitura(std::string_view motivo) {
  return "Não consegui ler o CitizenFX.ini. " + std::string(motivo) + " O arquivo não foi tocado.";
}

}  // namespace

std::string achar_pool_sizes(std::string_view texto) {
  constexpr std::string_view CHAVE = "PoolSizesIncrease=";
  bool no_game = false;
  std::string valor;
  base::cada_linha(texto, [&](std::string_view bruta) {
    const std::string_view linha = aparar(bruta);
    if (!linha.empty() && linha.front() == '[' && linha.back() == ']') {
      no_game = linha == "[Game]";
      return true;
    }
    if (!no_game || !linha.starts_with(CHAVE)) return true;
    valor = aparar(linha.substr(CHAVE.size()));
    return false;
  });
  return valor;
}

std::optional<std::map<std::string, std::uint64_t>> ler_pool_sizes(std::string_view valor) {
  // nlohmann reads an out-of-range integer as a float, and keeps the later of two equal keys.
  const Json j = Json::parse(valor, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  std::map<std::string, std::uint64_t> r;
  for (const auto& [k, v] : j.items()) {
    if (!v.is_number_unsigned()) return std::nullopt;
    r[k] = v.get<std::uint64_t>();
  }
  return r;
}

std::pair<Json, std::string> avaliar_pool_sizes(std::string_view valor) {
  if (valor.empty()) return {Json{{"status", "Vazio"}}, std::string(NOTA_DO_VAZIO)};
  const auto pools = ler_pool_sizes(valor);
  if (!pools)
    return {Json{{"status", "Invalido"}, {"bruto", std::string(valor)}},
            "O CitizenFX.ini tem um valor em PoolSizesIncrease que não é o JSON esperado (um mapa de pool para "
            "acréscimo). Não consigo interpretar este valor — pode ter sido escrito por outra ferramenta ou editado à "
            "mão. O arquivo não foi tocado."};
  if (pools->empty()) return {Json{{"status", "Vazio"}}, std::string(NOTA_DO_VAZIO)};
  Json lista = Json::array();
  for (const auto& [nome, aumento] : *pools) {
    const auto teto = teto_conhecido_do_pool(nome);
    lista.push_back(Json{{"nome", nome}, {"aumento", aumento}, {"teto_conhecido", teto ? Json(*teto) : Json(nullptr)}});
  }
  return {Json{{"status", "Configurado"}, {"pools", std::move(lista)}},
          fmt::format("{} pool(s) com acréscimo já configurado nesta máquina. Pode ter sido você ou outra ferramenta — o "
                      "QUELMO só está mostrando o que já está lá.",
                      pools->size())};
}

Resultado<Json> analisar_citizenfx() {
  const auto pasta = achar_pasta_do_fivem();
  if (!pasta)
    return resposta_do_citizenfx(false, nullptr, nullptr,
                                 "O FiveM não está instalado nesta máquina — não há CitizenFX.ini para ler.");
  const std::string caminho = base::juntar_caminho(*pasta, "CitizenFX.ini");
  if (!base::utf8_valido(caminho)) return falha(std::string("path contains invalid UTF-8 characters"));
  auto& arq = so::arquivos();
  auto m = arq.metadados(caminho);
  // A link counts as what it leads to: a folder, or nothing at all, is no file.
  const bool arquivo = m && !m->pasta && !(m->link && arq.listar(caminho).has_value());
  auto lido = arquivo ? arq.ler(caminho) : so::ResultadoDoSo<std::string>(std::unexpected(so::ERRO_ARQUIVO_NAO_ENCONTRADO));
  const bool ausente = !arquivo || (m->link && !lido && (lido.error() == so::ERRO_ARQUIVO_NAO_ENCONTRADO ||
                                                         lido.error() == so::ERRO_CAMINHO_NAO_ENCONTRADO));
  if (ausente) return resposta_do_citizenfx(false, caminho, nullptr, "O CitizenFX.ini ainda não existe nesta instalação do FiveM.");
  if (!lido) {
    const auto e = lido.error();
    if (e == so::ERRO_ARQUIVO_NAO_ENCONTRADO || e == so::ERRO_CAMINHO_NAO_ENCONTRADO)
      return resposta_do_citizenfx(true, caminho, nullptr,
                                   nota_de_leitura("O arquivo sumiu entre a checagem e a leitura, o que costuma ser o FiveM "
                                                   "reescrevendo-o no mesmo instante. Tente de novo."));
    if (e == so::ERRO_ACESSO_NEGADO)
      return resposta_do_citizenfx(true, caminho, nullptr,
                                   nota_de_leitura("O Windows negou acesso ao arquivo — feche o FiveM e tente de novo."));
    return resposta_do_citizenfx(true, caminho, nullptr, nota_de_leitura("Não consegui abrir o arquivo."));
  }
  if (!base::utf8_valido(*lido))
    return resposta_do_citizenfx(
        true, caminho, nullptr,
        nota_de_leitura("O arquivo não está em UTF-8 — costuma ser acento no caminho do jogo gravado na codificação antiga "
                        "do Windows. Não é problema no seu PC, e não há o que fazer: o QUELMO simplesmente não lê este "
                        "arquivo."));
  auto [pools, nota] = avaliar_pool_sizes(achar_pool_sizes(*lido));
  return resposta_do_citizenfx(true, caminho, std::move(pools), std::move(nota));
}

}  // namespace quelmo::jogos
