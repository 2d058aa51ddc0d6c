/*
 * Puts a game window back to the rectangle and maximized state recorded in a file, then reports in
 * one sentence what happened. The record is parsed through the field table of JanelaGuardada,
 * deleted before the window is looked for, and matched against the running process by executable
 * name before anything is moved. Each check that fails once the record has been read gives the
 * same answer, that the game has closed.
 */
#include "gerador/devolucao_da_escala.hpp"

#include <limits>
#include <vector>

#include <fmt/format.h>

#include "base/json.hpp"
#include "base/textos.hpp"
#include "gerador/controlador.hpp"
#include "gerador/executavel_do_pid.hpp"
#include "gerador/janela_do_processo.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/arquivos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::gerador {

namespace {

constexpr std::string_view JA_FECHOU = "o jogo da escala anterior já fechou";

// Names of different length are rejected before either one is lowered.
bool mesmo_nome(std::string_view a, std::string_view b) {
  return a.size() == b.size() && base::minusculas_ascii(a) == base::minusculas_ascii(b);
}

}  // namespace

Resultado<so::Retangulo> ler_retangulo(const json::Valor& v) {
  auto numeros = json::Leitura<std::vector<std::int32_t>>::ler(v);
  if (!numeros) return std::unexpected(std::move(numeros.error()));
  if (numeros->size() != 4) return falha(fmt::format("invalid length {}, expected an array of length 4", numeros->size()));
  return so::Retangulo{(*numeros)[0], (*numeros)[1], (*numeros)[2], (*numeros)[3]};
}

json::JsonOrdenado escrever_retangulo(const so::Retangulo& r) { return {r.esquerda, r.topo, r.direita, r.baixo}; }

Resultado<JanelaGuardada> ler_janela_guardada(std::string_view texto) { return json::ler_texto<JanelaGuardada>(texto); }

std::optional<std::string> devolver_janela_da_escala() {
  const std::string caminho = caminho_da_escala_janela();
  // Acted on at most once: a record that reads is removed, one that does not is set aside (warned).
  auto lida = base::carregar_estado_como<JanelaGuardada>(caminho, ler_janela_guardada);
  if (!lida.valor) return std::nullopt;
  (void)base::apagar_estado(caminho);
  const auto& guardada = lida.valor;
  if (!guardada->executavel) return std::string(JA_FECHOU);
  // The pid may belong to another program by now: its windows are not ours to move.
  const auto agora = nome_do_executavel_do_pid(guardada->pid);
  if (!agora || !mesmo_nome(*agora, *guardada->executavel)) return std::string(JA_FECHOU);
  const BuscaDeJanela busca = janela_do_processo(guardada->pid);
  // A window at or under the minimum area is treated like no window at all, so nothing is moved.
  if (!busca.achou || busca.area <= AREA_MINIMA_DA_JANELA) return std::string(JA_FECHOU);
  so::Janelas* j = so::janelas();
  if (!j) return std::string(JA_FECHOU);
  const so::Retangulo& r = guardada->janela;
  (void)j->posicionar(busca.janela, r);
  // Maximizing comes last: done first, the positioning would act on a window already maximized.
  if (guardada->maximizada) j->mostrar(busca.janela, so::Janelas::Mostrar::Maximizar);
  // The edges are widened to 64 bits before subtracting: a record with edges -2147483648 and
  // 2147483647 would overflow a 32-bit difference.
  return fmt::format("janela do jogo devolvida a {}x{}", static_cast<std::int64_t>(r.direita) - r.esquerda,
                     static_cast<std::int64_t>(r.baixo) - r.topo);
}

}  // namespace quelmo::gerador
