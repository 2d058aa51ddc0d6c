/*
 * Keeps the latest launch in one per-process cell and decides whether a game that appears is the
 * one launched. Reading leaves the record in place; a match or expiry empties it.
 */
#include "jogos/pedido_de_jogar.hpp"

#include "acesso/jogos_e_anticheats.hpp"
#include "base/vaga.hpp"
#include "so/plataforma.hpp"

namespace quelmo::jogos {
namespace {

base::Vaga<PedidoDeJogar>& celula_do_pedido() {
  return so::plataforma().pertences.obter<base::Vaga<PedidoDeJogar>>(
      [] { return std::make_shared<base::Vaga<PedidoDeJogar>>(); });
}

// Containment between keys: a one- or two-letter key would be found inside almost any name.
constexpr std::size_t MINIMO_PARA_CONTER = 3;

bool chaves_casam(std::string_view k, std::string_view chave) {
  if (k.empty() || chave.empty()) return false;
  if (k == chave) return true;
  // A short key still matches by equality: "ow" equals "ow" but is not sought inside "shadow".
  if (chave.size() >= MINIMO_PARA_CONTER && k.find(chave) != std::string_view::npos) return true;
  return k.size() >= MINIMO_PARA_CONTER && chave.find(k) != std::string_view::npos;
}

}  // namespace

void registrar_pedido_de_jogar(PedidoDeJogar pedido) { celula_do_pedido().guardar(std::move(pedido)); }

std::optional<PedidoDeJogar> ler_pedido_de_jogar() { return celula_do_pedido().ler(); }

bool consumir_pedido_de_jogar(std::string_view nome_do_jogo, std::string_view executavel, so::Duracao agora) {
  return celula_do_pedido().com_o_valor([&](std::optional<PedidoDeJogar>& pedido) {
    if (!pedido) return false;
    // An `agora` before the launch counts as age zero, not as a negative duration.
    const so::Duracao idade = agora > pedido->quando ? agora - pedido->quando : so::Duracao{0};
    if (idade > VALIDADE_DO_PEDIDO_DE_JOGAR) {
      pedido.reset();
      return false;
    }
    const auto& p = *pedido;
    // Only file names are compared, so the folder may differ.
    const bool pelo_executavel = p.executavel && !p.executavel->empty() &&
                                 acesso::nome_do_arquivo_minusculo(*p.executavel) ==
                                     acesso::nome_do_arquivo_minusculo(executavel);
    const bool pela_chave = chaves_casam(acesso::chave_do_jogo(nome_do_jogo), p.chave);
    if (!pelo_executavel && !pela_chave) return false;
    // Emptied on a match, so one launch claims a single game.
    pedido.reset();
    return true;
  });
}

}  // namespace quelmo::jogos
