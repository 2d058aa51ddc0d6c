// The connection and Wi-Fi diagnosis and the network history.
#include <chrono>

#include "app/comandos.hpp"
#include "app/registro_de_comandos.hpp"
#include "app/tarefas.hpp"
#include "partida/rede_partidas.hpp"
#include "rede/diagnostico_da_conexao.hpp"
#include "rede/historico_da_rede.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// IP Helper and WLAN calls answer in well under a second; this only keeps a stuck driver from holding
// the page for good.
constexpr so::Duracao LIMITE_DO_DIAGNOSTICO = std::chrono::minutes(1);

Resultado<JsonOrdenado> rede_wifi(ContextoDoComando&) {
  auto d = rodar_bloqueante("rede_wifi", LIMITE_DO_DIAGNOSTICO, [] { return rede::diagnosticar_conexao(); });
  if (!d) return std::unexpected(std::move(d.error()));
  return rede::diagnostico_para_json(*d);
}

Resultado<JsonOrdenado> rede_historico(ContextoDoComando&) {
  auto rotas = rede::ler_historico_da_rota(rede::caminho_do_historico_da_rota());
  if (!rotas) return std::unexpected(std::move(rotas.error()));
  const rede::FusoHorario fuso = [](std::int64_t utc_s) {
    return so::relogio().deslocamento_local_s(utc_s * 1'000'000'000);
  };
  const auto h = rede::montar_historico_da_rede(*rotas, partida::ler_rede_partidas(), fuso);
  return rede::historico_da_rede_para_json(h);
}

}  // namespace

void registrar_comandos_de_rede(TabelaDeComandos& t) {
  t.registrar({"rede_wifi", 17, Forma::AssincronoValorOuErro, {}, rede_wifi});
  t.registrar({"rede_historico", 17, Forma::AssincronoValorOuErro, {}, rede_historico});
}

}  // namespace quelmo::app
