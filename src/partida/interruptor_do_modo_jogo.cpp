#include "partida/interruptor_do_modo_jogo.hpp"

#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "mudancas/restaurar_tudo_partes.hpp"
#include "partida/governador.hpp"
#include "partida/governador_no_jogo.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::partida {
namespace {

std::string texto_do_so(so::CodigoDoSo c) { return base::descricao_do_erro_do_so(c); }

constexpr const char* NADA_ANOTADO = "Não havia nada anotado: o modo jogo já estava livre.";

}  // namespace

Resultado<std::string> set_game_mode(mudancas::HistoricoCarregado& historico, bool active,
                                     const ConsultasDoGovernador& governador) {
  mudancas::modo_jogo_pelo_turbo.exchange(false);
  if (!active) return desligar_modo_jogo(historico);
  auto linhas = governar_jogo_aberto(governador);
  if (!linhas) return std::unexpected(std::move(linhas.error()));
  std::string r;
  for (const auto& l : *linhas) r += (r.empty() ? "" : " ") + l;
  return r;
}

Resultado<std::string> zerar_modo_jogo(mudancas::HistoricoCarregado& historico) {
  // Asked before the state's lock is taken: the question takes that lock itself.
  if (modo_jogo_ligado(historico.entradas)) return falha("Desligue o modo jogo antes de zerar.");
  auto& slot = slot_do_governador();
  std::lock_guard g(slot.trava);
  slot.estado.reset();

  // The data folder as every other file of the program finds it: a user without APPDATA but with
  // the folder under HOME can still clear a note left there.
  const std::string caminho = base::juntar_caminho(base::obter_pasta_de_dados(), "governador.json");
  // Read in place: the note is set aside only here, by the user's own clearing.
  const base::LeituraDeEstado lido = base::ler_estado(caminho);
  if (lido.tipo == base::LeituraDeEstado::Tipo::Ausente) return std::string(NADA_ANOTADO);
  if (lido.tipo == base::LeituraDeEstado::Tipo::FalhaDeLeitura) return falha("governador.json: " + texto_do_so(lido.codigo));
  Resultado<std::vector<Acalmado>> lista = falha(lido.motivo);
  if (lido.lido()) lista = ler_texto_dos_acalmados(lido.texto);
  if (!lista) {
    if (auto r = base::por_de_lado_com_aviso(caminho, lista.error(), {}, /*nome_antes_da_extensao=*/true); !r)
      return falha("não consegui tirar governador.json do caminho: " + r.error());
    return std::string(
        "Modo jogo zerado. A anotação estava estragada e foi guardada à parte. Algum programa que tenha ficado em "
        "modo econômico volta ao normal quando for reaberto, ou quando o PC reiniciar.");
  }
  const DevolucaoDosAcalmados d = devolver_acalmados(*lista);
  if (auto a = base::apagar_estado(caminho); !a)
    return falha("não consegui apagar governador.json: " + texto_do_so(a.error()));
  if (lista->empty()) return std::string(NADA_ANOTADO);
  const std::string base = "Modo jogo zerado. " + std::to_string(d.devolvidos) + " programa(s) voltaram ao normal";
  if (d.nao_devolvidos.empty()) return base + ".";
  std::string nomes;
  for (const auto& a : d.nao_devolvidos) nomes += (nomes.empty() ? "" : ", ") + a.nome;
  return base + "; " + nomes +
         " o Windows não deixou devolver agora e volta(m) ao normal quando for(em) reaberto(s).";
}

}  // namespace quelmo::partida
