// "Vazezevr agora", undo-everything from the console, and Windows' essential services.
#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "ajustes/comandos/registro.hpp"
#include "ajustes/otimizar_agora.hpp"
#include "ajustes/servicos_essenciais.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/emissor.hpp"
#include "comandos/tarefas.hpp"
#include "estado/estado.hpp"
#include "estado/preferencias.hpp"
#include "mudancas/pendencia.hpp"
#include "mudancas/restaurar_tudo.hpp"
#include "mudancas/resultado_de_ajuste.hpp"
#include "so/log.hpp"

namespace quelmo::app {
namespace {

using Json = nlohmann::ordered_json;
using ajustes::PassoDoLote;

// Limits far above what the work can take (a restore point alone may take minutes; a batch runs up to
// tens of rows of Windows tools): they only keep a tool that never answers from holding the answer.
constexpr so::Duracao LIMITE_DO_LOTE = std::chrono::hours(6);
constexpr so::Duracao LIMITE_DA_CONFERENCIA = std::chrono::hours(1);

// Every send failure is ignored: the batch goes on whether or not the page hears of it.
ajustes::EmissorDePassos emissor_para(EmissorDeEventos saida) {
  return [saida = std::move(saida)](PassoDoLote passo) {
    (void)saida(ajustes::EVENTO_PASSO_DO_LOTE, json::escrever(passo));
  };
}

Json lista_de_resultados(const std::vector<mudancas::OptimizationResult>& lista) {
  Json r = Json::array();
  for (const auto& x : lista) r.push_back(json::escrever(x));
  return r;
}

Resultado<Json> optimize_now(ContextoDoComando& c) {
  auto only = c.argumentos.ler<std::optional<std::vector<std::string>>>("only");
  if (!only) return std::unexpected(std::move(only.error()));
  auto nivel = c.argumentos.ler<std::optional<ajustes::NivelDeAjustes>>("nivel");
  if (!nivel) return std::unexpected(std::move(nivel.error()));
  auto console = saida_do_console();
  if (!console) return std::unexpected(std::move(console.error()));

  ajustes::PedidoDeVazezevrAgora pedido{std::move(*only), *nivel, load_preferences().restore_point_before_batch};
  AppState& estado = c.estado;
  // The restore point and every apply block on Windows tools: they run on the blocking pool, with
  // the history lock held for the whole batch so nothing else that uses the history interleaves.
  auto feito = rodar_bloqueante(
      "optimize_now", LIMITE_DO_LOTE, [&estado, pedido = std::move(pedido), emitir = emissor_para(*console)] {
        return estado.historico.com(
            [&](mudancas::HistoricoCarregado& h) { return ajustes::vazezevr_agora(h, pedido, emitir); });
      });
  if (!feito) return std::unexpected(std::move(feito.error()));
  return lista_de_resultados(*feito);
}

// ---- restaurar_tudo ----

// Undo-everything with one step before and one after each history entry it undoes.
Resultado<mudancas::ResultadoDoRestaurarTudo> executar_restaurar_tudo_com_passos(
    mudancas::HistoricoCarregado& historico, mudancas::VizinhosDoRestaurarTudo vizinhos,
    const ajustes::EmissorDePassos& emitir) {
  struct Contagem {
    std::uint64_t feitos = 0;
    std::uint64_t total = 0;
  };
  auto contagem = std::make_shared<Contagem>();
  vizinhos.desfazer_do_historico = [desfazer = vizinhos.desfazer_do_historico, emitir, contagem](
                                       mudancas::HistoricoCarregado& h,
                                       std::string_view id) -> Resultado<mudancas::OptimizationResult> {
    // The history part lists every entry before undoing the first, so the list is whole here.
    if (contagem->feitos == 0) contagem->total = h.entradas.size();
    const std::uint64_t k = ++contagem->feitos;
    std::string nome(id);
    for (const auto& e : h.entradas)
      if (e.optimization_id == id) {
        nome = e.name;
        break;
      }
    if (emitir) emitir(ajustes::passo_comecou(k, contagem->total, nome));
    auto r = desfazer(h, id);
    if (emitir)
      emitir(ajustes::passo_terminou(k, contagem->total, nome,
                                     r ? *r : mudancas::novo_resultado_de_ajuste(std::string(id), nome, r.error())));
    return r;
  };
  return mudancas::executar_restaurar_tudo(historico, vizinhos);
}

Json resultado_do_restaurar_tudo_para_json(const mudancas::ResultadoDoRestaurarTudo& r) {
  Json partes = Json::array();
  for (const auto& p : r.partes) {
    Json desfecho;
    switch (p.desfecho.tipo) {
      case mudancas::DesfechoDaParte::Tipo::NadaAFazer: desfecho["estado"] = "NadaAFazer"; break;
      case mudancas::DesfechoDaParte::Tipo::Voltou: desfecho["estado"] = "Voltou"; break;
      case mudancas::DesfechoDaParte::Tipo::Falhou:
        desfecho["estado"] = "Falhou";
        desfecho["motivo"] = p.desfecho.motivo;
        break;
    }
    Json o;
    o["parte"] = mudancas::nome_da_parte(p.parte);
    o["desfecho"] = std::move(desfecho);
    o["feito"] = p.feito;
    partes.push_back(std::move(o));
  }
  Json j;
  j["partes"] = std::move(partes);
  j["itens"] = lista_de_resultados(r.itens);
  j["tudo_voltou"] = r.tudo_voltou;
  return j;
}

Resultado<Json> restaurar_tudo(ContextoDoComando& c, const VizinhosDoRestaurarTudoAgora& vizinhos) {
  // Held for the whole run, also past the caller's limit: shared with the work on the pool.
  auto guarda = std::make_shared<mudancas::GuardaDeOperacaoLonga>(mudancas::OperacaoLonga::RestaurarTudo);
  if (!guarda->tomada()) {
    // A half-done journal is told first, as the procedure itself would.
    const std::string recusa = mudancas::checar_pendencias_antes_de_restaurar().value_or(guarda->recusa());
    base::anotar_no_log(base::NivelDoLog::Warn, base::escapar_controles("restaurar tudo recusado: " + recusa));
    return std::unexpected(recusa);
  }
  EmissorDeEventos saida = saida_da_janela(c.aplicacao);
  if (!saida)
    if (auto g = saida_do_console()) saida = *g;
  AppState& estado = c.estado;
  auto feito = rodar_bloqueante("restaurar_tudo", LIMITE_DO_LOTE, [&estado, guarda, vizinhos, emitir = emissor_para(saida)] {
    return estado.historico.com([&](mudancas::HistoricoCarregado& h) {
      return executar_restaurar_tudo_com_passos(h, vizinhos(), emitir);
    });
  });
  if (!feito) return std::unexpected(std::move(feito.error()));
  if (!*feito) return std::unexpected(std::move(feito->error()));
  return resultado_do_restaurar_tudo_para_json(**feito);
}

// ---- Essential services ----

Resultado<Json> checar_essenciais(ContextoDoComando&) {
  auto feito = rodar_bloqueante("checar_essenciais", LIMITE_DA_CONFERENCIA, [] { return ajustes::verificar_servicos_essenciais(); });
  if (!feito) return std::unexpected("Falha ao conferir os serviços essenciais: " + feito.error());
  base::anotar_no_log(base::NivelDoLog::Info, base::escapar_controles(ajustes::linha_de_log_dos_essenciais(*feito)));
  return json::escrever(*feito);
}

Resultado<Json> religar_essenciais(ContextoDoComando& c) {
  AppState& estado = c.estado;
  auto feito = rodar_bloqueante("religar_essenciais", LIMITE_DO_LOTE, [&estado] {
    return estado.historico.com([](mudancas::HistoricoCarregado& h) { return ajustes::religar_servicos_essenciais(h); });
  });
  if (!feito) return std::unexpected(std::move(feito.error()));
  if (!*feito) return std::unexpected(std::move(feito->error()));
  return json::escrever(**feito);
}

}  // namespace

void registrar_comandos_de_otimizacao(TabelaDeComandos& t, VizinhosDoRestaurarTudoAgora vizinhos) {
  QUELMO_TRATADORES(t, optimize_now, checar_essenciais, religar_essenciais);
  t.registrar("restaurar_tudo",
              [vizinhos = std::move(vizinhos)](ContextoDoComando& c) { return restaurar_tudo(c, vizinhos); });
}

}  // namespace quelmo::app
