// Baselines (capture, protocol, comparison), the performance history with its regressions, the
// streaming lab and the render plan.
#include <chrono>
#include <nlohmann/json.hpp>

#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "monitor/comandos/registro.hpp"
#include "comandos/tarefas.hpp"
#include "jogos/analise_da_config.hpp"
#include "monitor/captura_de_retrato.hpp"
#include "monitor/comparacao_de_retratos.hpp"
#include "monitor/historico_de_desempenho.hpp"
#include "monitor/plano_de_renderizacao.hpp"
#include "monitor/streaming.hpp"
#include "partida/medicoes.hpp"
#include "prova/midia_dos_discos.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// Each lock is taken for one short step and released before the next: never both at once.
monitor::ServicosDoRetrato servicos_de(AppState& estado) {
  monitor::ServicosDoRetrato s;
  s.contar_mudancas = [&estado] {
    return estado.historico.com([](mudancas::HistoricoCarregado& h) { return std::uint64_t{h.entradas.size()}; });
  };
  s.tirar_retrato = [&estado]() -> Resultado<medicao::PerformanceMetrics> {
    return estado.coletor.com([](medicao::ColetorDeMetricas& c) { return medicao::collect_telemetry(c); });
  };
  return s;
}

Resultado<JsonOrdenado> baseline_como_objeto(const Resultado<monitor::Baseline>& b) {
  if (!b) return std::unexpected(b.error());
  return json::escrever(*b);
}

Resultado<JsonOrdenado> protocolo_do_perfil(ContextoDoComando& c) {
  auto perfil = c.argumentos.ler<monitor::PerfilDeCarga>("perfil");
  if (!perfil) return std::unexpected(std::move(perfil.error()));
  return monitor::protocolo_do_perfil_para_json(*perfil);
}

Resultado<JsonOrdenado> capturar_baseline(ContextoDoComando& c) {
  auto perfil = c.argumentos.ler<monitor::PerfilDeCarga>("perfil");
  if (!perfil) return std::unexpected(std::move(perfil.error()));
  return baseline_como_objeto(monitor::capturar_baseline(*perfil, servicos_de(c.estado)));
}

Resultado<JsonOrdenado> capturar_baseline_repetido(ContextoDoComando& c) {
  auto perfil = c.argumentos.ler<monitor::PerfilDeCarga>("perfil");
  if (!perfil) return std::unexpected(std::move(perfil.error()));
  return baseline_como_objeto(monitor::capturar_baseline_repetido(*perfil, servicos_de(c.estado)));
}

Resultado<JsonOrdenado> comparar_com_baseline(ContextoDoComando& c) {
  auto perfil = c.argumentos.ler<monitor::PerfilDeCarga>("perfil");
  if (!perfil) return std::unexpected(std::move(perfil.error()));
  auto r = monitor::comparar_com_baseline(*perfil, servicos_de(c.estado));
  if (!r) return std::unexpected(std::move(r.error()));
  return monitor::comparacao_para_json(*r);
}

Resultado<JsonOrdenado> historico_de_desempenho(ContextoDoComando& c) {
  const auto aplicadas = c.estado.historico.com([](mudancas::HistoricoCarregado& h) { return h.entradas; });
  auto r = monitor::historico_de_desempenho(aplicadas);
  if (!r) return std::unexpected(std::move(r.error()));
  return monitor::resposta_do_historico_para_json(*r);
}

// The probes have their own 120 s limits; these only free the page from a stuck worker.
constexpr auto LIMITE_DA_LEITURA = std::chrono::minutes(5);
// A refresh of the display and last-match cache reads the monitors and one file.
constexpr auto LIMITE_DA_LEITURA_DE_FUNDO = std::chrono::seconds(10);

// The snapshot an answer draws conclusions from: the last match as the refresh in flight (the page's
// live reading may have started it a moment ago) or the one this asks for reads it, not whichever of
// the two threads got there first.
Resultado<medicao::PerformanceMetrics> retrato_com_a_leitura_de_fundo(AppState& estado) {
  const auto cache = estado.coletor.com([](medicao::ColetorDeMetricas& c) { return medicao::pedir_leitura_de_fundo(c); });
  (void)cache->esperar_livre(so::relogio(), LIMITE_DA_LEITURA_DE_FUNDO);
  return servicos_de(estado).tirar_retrato();
}

Resultado<prova::MidiasDosJogos> ler_discos() {
  auto r = rodar_bloqueante("ler_midia_dos_discos", LIMITE_DA_LEITURA, [] { return prova::ler_midia_dos_discos(); });
  if (!r) return std::unexpected("a leitura dos discos não terminou: " + r.error());
  return std::move(*r);
}

Resultado<JsonOrdenado> laboratorio_de_streaming(ContextoDoComando& c) {
  auto retrato = retrato_com_a_leitura_de_fundo(c.estado);
  if (!retrato) return std::unexpected(std::move(retrato.error()));
  auto discos = ler_discos();
  if (!discos) return std::unexpected(std::move(discos.error()));
  // A history that cannot be read counts as none here, as in the live reading.
  auto ultima =
      rodar_bloqueante("ler_ultima_medicao", LIMITE_DA_LEITURA, [] { return partida::ultima_medicao_para_o_coletor(); });
  return json::escrever(monitor::montar_laboratorio_de_streaming(*retrato, *discos, ultima ? *ultima : std::nullopt,
                                                                 base::agora_unix()));
}

Resultado<JsonOrdenado> plano_de_renderizacao(ContextoDoComando& c) {
  auto retrato = retrato_com_a_leitura_de_fundo(c.estado);
  if (!retrato) return std::unexpected(std::move(retrato.error()));
  auto discos = ler_discos();
  if (!discos) return std::unexpected(std::move(discos.error()));
  auto config = rodar_bloqueante("avaliar_config_grafica_pesada", LIMITE_DA_LEITURA,
                                 [] { return jogos::avaliar_config_grafica_pesada(); });
  if (!config) return std::unexpected("a leitura da configuração do jogo não terminou: " + config.error());
  return monitor::plano_de_renderizacao_para_json(monitor::montar_plano_de_renderizacao(*retrato, *discos, *config));
}

}  // namespace

void registrar_comandos_de_retratos(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, protocolo_do_perfil, capturar_baseline, capturar_baseline_repetido, comparar_com_baseline,
                    historico_de_desempenho, laboratorio_de_streaming, plano_de_renderizacao);
}

}  // namespace quelmo::app
