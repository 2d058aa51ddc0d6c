#include "manutencao/mudanca_anotada.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/textos.hpp"
#include "mudancas/executor.hpp"
#include "mudancas/pendencia.hpp"
#include "so/log.hpp"
#include "so/tempo.hpp"

namespace quelmo::manutencao {

bool no_historico(const mudancas::HistoricoCarregado& historico, std::string_view id) {
  return std::any_of(historico.entradas.begin(), historico.entradas.end(),
                     [&](const mudancas::AppliedOptimization& e) { return e.optimization_id == id; });
}

std::string texto_de_nome_sem_volta(std::string_view nome) {
  return fmt::format("{} tem um nome que o QUELMO não consegue desfazer depois. Nada foi alterado.", base::citavel(nome));
}

Resultado<void> mudar_e_registrar(mudancas::HistoricoCarregado& historico, MudancaAnotada& m,
                                  const std::function<Resultado<void>()>& fazer) {
  if (no_historico(historico, m.id)) return fazer();

  auto diario = mudancas::gravar_diario_de_aplicar(m.id, m.nome, {m.registro});
  if (!diario) return falha(std::move(diario.error()));

  if (auto f = fazer(); !f) {
    (void)mudancas::fechar_diario(*diario);
    return f;
  }

  mudancas::AppliedOptimization entrada{m.id, m.nome, base::agora_unix(), {m.registro}};
  auto salvo = mudancas::registrar_no_historico(historico, std::move(entrada));
  if (salvo) {
    (void)mudancas::fechar_diario(*diario);
    return {};
  }
  std::erase_if(historico.entradas, [&](const mudancas::AppliedOptimization& e) { return e.optimization_id == m.id; });
  if (auto volta = mudancas::reverter_mudanca({m.registro}, historico.ganchos.depois_da_reversao); !volta) {
    const std::string motivo = base::juntar(volta.error(), "; ");
    base::anotar_no_log(base::NivelDoLog::Warn,
                        fmt::format("manutenção: não consegui desfazer `{}` depois do histórico recusado: {}",
                                    base::escapar_controles(m.id), base::escapar_controles(motivo)));
    mudancas::largar_diario(*diario);  // the next start's recovery puts it back
    return falha(fmt::format("{} Também não consegui desfazer a mudança agora ({}); o QUELMO a desfaz quando abrir "
                             "de novo.",
                             salvo.error(), motivo));
  }
  (void)mudancas::fechar_diario(*diario);
  return falha(salvo.error() + std::string(NADA_FOI_ALTERADO));
}

}  // namespace quelmo::manutencao
