/*
 * Reads the saved proof from the data folder and turns it into the text the user can share. The
 * reader folds its failures into one empty value, and the builder passes that value on instead of
 * stopping: montar_veredito_da_prova gets the optional proof with the plan labels, the processor
 * and the graphics card. It answers with the text or with a number, and the number picks the
 * reason shown instead.
 */
#include "prova/prova_alternada.hpp"

#include <fmt/format.h>

#include "acesso/registro.hpp"
#include "base/textos.hpp"
#include "partida/medicoes.hpp"
#include "prova/arquivo_de_prova.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::prova {

std::optional<turbo::ResultadoDaProva> ler_prova_alternada() {
  // Read only (capped, a link never followed): the next save sets a damaged one aside.
  const auto lido = base::ler_estado(base::juntar_caminho(base::obter_pasta_de_dados(), ARQUIVO_DA_PROVA_ALTERNADA),
                                     LIMITE_DO_ARQUIVO_DE_PROVA);
  if (!lido.lido()) return std::nullopt;
  auto r = turbo::ler_resultado_da_prova(lido.texto);
  if (!r) return std::nullopt;
  return std::move(*r);
}

Resultado<std::string> montar_texto_para_compartilhar() {
  const auto r = ler_prova_alternada();
  const std::string data = r ? turbo::data_da_prova(r->quando) : std::string();
  const auto placa = partida::ler_placa_pelo_dxgi();
  // The first label follows the saved flag, so the text names the plan the rounds were really
  // compared with. No proof gives the second wording.
  const turbo::RotulosDoVeredito rotulos{
      r && r->contra_o_equilibrado ? "Equilibrado do Windows" : "plano de energia de antes", "plano QUELMO",
      "o plano QUELMO piorou este jogo neste PC e foi desfeito.",
      "o plano QUELMO piorou este jogo neste PC, e desfazer falhou: ele ainda está ligado."};
  auto texto = turbo::montar_veredito_da_prova(r, rotulos, turbo::nome_do_processador_da_prova(),
                                               placa ? std::optional<std::string>(placa->nome) : std::nullopt, data);
  if (texto) return std::move(*texto);
  switch (texto.error()) {
    case 0: return std::unexpected(std::string(TEXTO_SEM_PROVA));
    case 1: return std::unexpected(std::string(TEXTO_SEM_COMPARACAO_JUSTA));
    default: return std::unexpected(std::string(TEXTO_SEM_MARGEM));
  }
}

}  // namespace quelmo::prova
