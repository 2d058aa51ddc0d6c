/*
 * Works from the journal an interrupted batch leaves on disk: describes it for the page, then
 * either finishes it through terminar_pendencia or renames it out of the way. A journal at its
 * usual path is what makes a recovery pending, so both endings must remove it from there.
 */
#include "ajustes/recuperacao_do_lote.hpp"

#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "mudancas/desfazer.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::ajustes {

// The count is of changes in the journal, not of changes known to be written, hence the "podem".
// An intention other than Aplicar reads as "desfazia".
std::string explicar_pendencia(const mudancas::Pendencia& p) {
  return fmt::format(
      "O QUELMO foi interrompido enquanto {} {}. {} mudança(s) podem ter ficado pela metade, e os valores "
      "anteriores estão guardados.",
      p.intencao == mudancas::Intencao::Aplicar ? "aplicava" : "desfazia", p.nome, p.mudancas.size());
}

Resultado<std::optional<json::JsonOrdenado>> recuperacao_pendente() {
  // A batch of this process is in flight, not interrupted: offering to finish it would revert it
  // under its own feet.
  if (mudancas::recusa_por_lote_em_andamento()) return std::optional<json::JsonOrdenado>{};
  auto diario = mudancas::ler_diario();
  if (!diario) return falha(std::move(diario.error()));
  // The outer result carries a reading error and the inner optional a missing journal; only past
  // both checks may it be dereferenced twice.
  if (!*diario) return std::optional<json::JsonOrdenado>{};
  json::JsonOrdenado r = json::JsonOrdenado::object();
  r["pendencia"] = json::escrever(**diario);
  r["explicacao"] = explicar_pendencia(**diario);
  return std::optional<json::JsonOrdenado>(std::move(r));
}

Resultado<std::uint64_t> concluir_recuperacao(mudancas::HistoricoCarregado& historico) {
  // An explicit request gets the refusal as an error, whereas recuperacao_pendente answers the
  // same situation with nothing to offer.
  if (auto recusa = mudancas::recusa_por_lote_em_andamento()) return falha(std::move(*recusa));
  auto diario = mudancas::ler_diario();
  if (!diario) return falha(std::move(diario.error()));
  if (!*diario) return falha("Não há operação pela metade para terminar.");
  // Counted from the journal as read, before the recovery runs.
  const std::uint64_t n = (*diario)->mudancas.size();
  if (auto r = mudancas::terminar_pendencia(historico); !r) return falha(std::move(r.error()));
  return n;
}

Resultado<void> descartar_pendencia(bool confirmado) {
  if (auto recusa = mudancas::recusa_por_lote_em_andamento()) return falha(std::move(*recusa));
  const std::string caminho = mudancas::caminho_do_diario();
  // Only the file's presence is checked, not its content, so a journal that cannot be parsed can
  // still be set aside.
  auto md = so::arquivos().metadados(caminho);
  if (!md) {
    // With no journal there is nothing to discard: success, without asking for consent.
    if (md.error() == so::ERRO_ARQUIVO_NAO_ENCONTRADO || md.error() == so::ERRO_CAMINHO_NAO_ENCONTRADO) return {};
    return falha("não consegui descartar a pendência: " + acesso::texto_do_erro_do_so(md.error()));
  }
  if (!confirmado)
    return falha(
        "CONFIRMAR:Descartar o aviso deixa o PC como a operação interrompida o deixou, e o QUELMO não vai mais "
        "oferecer voltar esses valores. O arquivo do aviso fica guardado na pasta de dados.");
  // An earlier discarded journal of the same second keeps its name: this one takes the next free one.
  const std::string destino =
      caminho + ".descartado-" + base::formatar_carimbo_compacto(base::data_hora_local_agora());
  auto trava = base::trancar_estado(caminho);
  so::CodigoDoSo erro = 0;
  // The first try uses the plain name, the next ones add -2 up to -50. Only a name already taken
  // leads to another try; any other error ends the loop.
  for (unsigned t = 1; t <= 50; ++t) {
    auto r = so::arquivos().renomear(caminho, t == 1 ? destino : fmt::format("{}-{}", destino, t), /*substituir=*/false);
    if (r) return {};
    erro = r.error();
    if (erro != so::ERRO_ARQUIVO_EXISTE && erro != so::ERRO_JA_EXISTE) break;
  }
  // The journal went away after the check above, which is the state the caller wanted.
  if (erro == so::ERRO_ARQUIVO_NAO_ENCONTRADO || erro == so::ERRO_CAMINHO_NAO_ENCONTRADO) return {};
  return falha("não consegui descartar a pendência: " + acesso::texto_do_erro_do_so(erro));
}

}  // namespace quelmo::ajustes
