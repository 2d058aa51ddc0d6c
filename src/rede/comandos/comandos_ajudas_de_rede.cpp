// The network aids for play: the background bandwidth limiter's panel and switch, the per-game
// priority switch, the Wi-Fi scan hold's panel and switch, and their two roster pieces (the limiter's
// start-up check with its play-time task, and the clean-up of per-game priority marks left by an
// earlier run).
#include <chrono>

#include "comandos/execucao.hpp"
#include "comandos/comandos.hpp"
#include "estado/flags.hpp"
#include "rede/comandos/registro.hpp"
#include "comandos/tarefas.hpp"
#include "hardware/jogo_aberto.hpp"
#include "rede/banda_de_fundo.hpp"
#include "rede/prioridade_na_rede.hpp"
#include "rede/varredura_do_wifi.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// A hold runs a handful of PowerShell scripts of up to 120 s each; past this the page gets its answer
// and the work ends on its own.
constexpr so::Duracao LIMITE_DAS_AJUDAS_DE_REDE = std::chrono::minutes(15);

Resultado<JsonOrdenado> banda_painel(ContextoDoComando&) {
  auto r = rodar_bloqueante("banda_painel", LIMITE_DAS_AJUDAS_DE_REDE, [] { return rede::painel_da_banda(); });
  if (!r) return std::unexpected(std::move(r.error()));
  return std::move(*r);
}

Resultado<JsonOrdenado> definir_banda(std::string nome, bool ligar) {
  auto r = rodar_bloqueante(std::move(nome), LIMITE_DAS_AJUDAS_DE_REDE, [ligar] { return rede::definir_banda_de_fundo(ligar); });
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::unexpected(std::move(r->error()));
  return rede::resultado_da_banda_para_json(**r);
}

Resultado<JsonOrdenado> banda_ligar(ContextoDoComando&) { return definir_banda("banda_ligar", true); }
Resultado<JsonOrdenado> banda_desligar(ContextoDoComando&) { return definir_banda("banda_desligar", false); }

Resultado<JsonOrdenado> rede_varredura_wifi(ContextoDoComando&) {
  auto r = rodar_bloqueante("rede_varredura_wifi", LIMITE_DAS_AJUDAS_DE_REDE, [] { return rede::painel_da_varredura_do_wifi(); });
  if (!r) return std::unexpected(std::move(r.error()));
  return json::escrever(*r);
}

Resultado<JsonOrdenado> gravar_varredura(std::string nome, bool ligado) {
  auto r = rodar_bloqueante(std::move(nome), LIMITE_DAS_AJUDAS_DE_REDE, [ligado] { return rede::gravar_escolha_do_wifi(ligado); });
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::unexpected(std::move(r->error()));
  return json::escrever(**r);
}

Resultado<JsonOrdenado> rede_varredura_wifi_ligar(ContextoDoComando&) { return gravar_varredura("rede_varredura_wifi_ligar", true); }
Resultado<JsonOrdenado> rede_varredura_wifi_desligar(ContextoDoComando&) {
  return gravar_varredura("rede_varredura_wifi_desligar", false);
}

// The priority switch: stored first, then the marks follow it; a failed save touches no policy.
Resultado<JsonOrdenado> rede_prioridade_estado(ContextoDoComando&) {
  return JsonOrdenado(ler_flags().prioridade_na_rede);
}

Resultado<JsonOrdenado> definir_prioridade(std::string nome, bool ligar) {
  auto r = rodar_bloqueante(std::move(nome), LIMITE_DAS_AJUDAS_DE_REDE, [ligar]() -> Resultado<void> {
    auto f = alterar_flags([ligar](Flags& x) { x.prioridade_na_rede = ligar; });
    if (!f) return std::unexpected(std::move(f.error()));
    if (!ligar) rede::remover_prioridade_na_rede();
    else if (auto jogo = hardware::ler_jogo_aberto()) rede::marcar_prioridade_na_rede(jogo->executavel);
    return {};
  });
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::unexpected(std::move(r->error()));
  return JsonOrdenado(ligar);
}

Resultado<JsonOrdenado> rede_prioridade_ligar(ContextoDoComando&) { return definir_prioridade("rede_prioridade_ligar", true); }
Resultado<JsonOrdenado> rede_prioridade_desligar(ContextoDoComando&) {
  return definir_prioridade("rede_prioridade_desligar", false);
}

}  // namespace

void registrar_ajudas_de_rede(Execucao& execucao) {
  (void)execucao.registrar_tarefa("devolver_banda_na_abertura", [](Execucao& ex, const std::shared_ptr<casca::Aplicacao>&) {
    rede::vigiar_banda_de_fundo([&ex] { return ex.modo_seguro(); });
  });
  (void)execucao.registrar_tarefa("remover_prioridade_na_rede",
                         [](Execucao&, const std::shared_ptr<casca::Aplicacao>&) { rede::remover_prioridade_da_abertura(); });
}

void registrar_comandos_de_ajudas_de_rede(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, banda_painel, banda_ligar, banda_desligar, rede_varredura_wifi, rede_varredura_wifi_ligar,
                    rede_varredura_wifi_desligar, rede_prioridade_estado, rede_prioridade_ligar,
                    rede_prioridade_desligar);
}

}  // namespace quelmo::app
