// The machine report saved on the Desktop: survey on the blocking pool, the document rendered and
// counted under the history lock, then written and printed with the lock already released, so a
// slow or hung Edge holds up no apply or undo.
#include <chrono>

#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/tarefas.hpp"
#include "estado/estado.hpp"
#include "monitor/linha_de_base.hpp"
#include "relatorios/comandos/registro.hpp"
#include "relatorios/exportar_relatorio.hpp"
#include "relatorios/relatorio_html.hpp"
#include "so/tempo.hpp"

namespace quelmo::app {
namespace {

// Each probe bounds its own programs; this only keeps a stuck one from holding the page for ever.
constexpr so::Duracao LIMITE_DO_LEVANTAMENTO = std::chrono::minutes(60);

Resultado<json::JsonOrdenado> export_report(ContextoDoComando& c) {
  auto comparacao = c.argumentos.ler<std::optional<monitor::BenchmarkComparison>>("comparison");
  if (!comparacao) return std::unexpected(std::move(comparacao.error()));

  auto levantamento = rodar_bloqueante("levantar_dados_da_maquina", LIMITE_DO_LEVANTAMENTO,
                                       [] { return relatorios::levantar_dados_da_maquina(); });
  if (!levantamento) return std::unexpected("Falha ao levantar os dados da maquina: " + levantamento.error());
  if (!*levantamento) return std::unexpected("Falha ao levantar os dados da maquina: " + levantamento->error());

  struct Montado {
    std::string documento, carimbo;
    relatorios::ResumoDoHistorico resumo;
  };
  const Montado m = c.estado.historico.com([&](const mudancas::HistoricoCarregado& h) {
    const base::DataHora agora = base::data_hora_local_agora();
    const auto* cmp = *comparacao ? &**comparacao : nullptr;
    auto resumo = relatorios::montar_secao_de_vazezevcoes(h.entradas);
    resumo.html.clear();
    return Montado{relatorios::montar_relatorio_html(h.entradas, cmp, **levantamento,
                                                     relatorios::linha_de_data_do_relatorio(agora)),
                   relatorios::carimbo_do_relatorio(agora), std::move(resumo)};
  });

  auto r = relatorios::gravar_e_imprimir_relatorio(m.documento, m.carimbo, m.resumo.entradas, m.resumo.alteracoes);
  if (!r) return std::unexpected(std::move(r.error()));
  json::JsonOrdenado j;
  j["path"] = r->path;
  j["is_pdf"] = r->is_pdf;
  j["optimizations"] = r->optimizations;
  j["changes"] = r->changes;
  j["note"] = r->note;
  return j;
}

}  // namespace

void registrar_comandos_de_relatorio(TabelaDeComandos& t) { QUELMO_TRATADORES(t, export_report); }

}  // namespace quelmo::app
