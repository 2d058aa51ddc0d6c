/*
 * Stores network windows as a JSON list in the data folder. The file is read whole and bounded by
 * size, then parsed as one list, so a single value the parser refuses loses the whole list.
 * Appending hands this file's own parse and serialize functions to anexar_a_lista, which keeps
 * both directions on the same field table.
 */
#include "partida/rede_partidas.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "acesso/programas.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/textos.hpp"
#include "partida/arquivos_da_partida.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

// The window's type lives with the pings; its stored form is this file's alone.
QUELMO_DESCRICAO(quelmo::rede::JanelaDeRede) {
  // These strings are the keys on disk, used for reading and writing alike; renaming one changes
  // what existing files mean to the parser.
  static inline const auto campos = std::tuple{
      campo("jogo", &R::jogo),       campo("quando", &R::quando),     campo("ping_ms", &R::ping_ms),
      campo("variacao_ms", &R::variacao_ms), campo("perda_pct", &R::perda_pct),
  };
};

namespace quelmo::partida {

std::string montar_caminho_da_rede_partidas() { return na_pasta_de_dados("rede-partidas.json"); }

std::string serializar_janelas_de_rede(const std::vector<rede::JanelaDeRede>& janelas) {
  return json::escrever_json_compacto(json::escrever(janelas));
}

Resultado<std::vector<rede::JanelaDeRede>> ler_janelas_de_rede_do_texto(std::string_view texto) {
  return json::ler_texto<std::vector<rede::JanelaDeRede>>(texto);
}

std::vector<rede::JanelaDeRede> ler_rede_partidas() {
  // LIMITE_DA_REDE_PARTIDAS is 1,048,576 bytes. Anything not read, for whatever reason, ends as
  // the same empty list, so a caller can't tell "no file" from "unreadable file".
  const auto lido = base::ler_estado(montar_caminho_da_rede_partidas(), LIMITE_DA_REDE_PARTIDAS);
  if (!lido.lido()) return {};
  auto lista = ler_janelas_de_rede_do_texto(lido.texto);
  return lista ? std::move(*lista) : std::vector<rede::JanelaDeRede>{};
}

Resultado<void> anexar_janela_de_rede(const rede::JanelaDeRede& janela) {
  // Tested before the path is built, so a refused window leaves the disk untouched.
  if (!std::isfinite(janela.ping_ms) || !std::isfinite(janela.variacao_ms) || !std::isfinite(janela.perda_pct))
    return falha("a janela tem um valor que não é um número");
  const auto caminho = na_pasta_de_dados_absoluta("rede-partidas.json");
  if (!caminho) return falha(std::string(SEM_PASTA_DE_DADOS));
  return anexar_a_lista(*caminho, LIMITE_DA_REDE_PARTIDAS, MAXIMO_DE_JANELAS_DE_REDE, janela,
                        ler_janelas_de_rede_do_texto, serializar_janelas_de_rede, "não consegui ler " + *caminho + ": ",
                        "não consegui gravar " + *caminho + ": ");
}

}  // namespace quelmo::partida
