#include <chrono>
#include <nlohmann/json.hpp>

#include "ajustes/comandos/registro.hpp"
#include "ajustes/exportar.hpp"
#include "ajustes/plano_quelmo_simulado.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/tarefas.hpp"
#include "hardware/ficha_da_bios.hpp"
#include "hardware/guia_da_bios.hpp"
#include "hardware/relatorio_de_compatibilidade.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// The probe stops itself at 20 s; this only keeps a stuck worker from holding the page for good.
constexpr so::Duracao LIMITE_DA_FICHA = std::chrono::minutes(2);

Resultado<JsonOrdenado> ficha_da_bios(ContextoDoComando&) {
  auto f = rodar_bloqueante("ficha_da_bios", LIMITE_DA_FICHA, [] { return hardware::ler_ficha_da_bios(); });
  if (!f) return falha("Falha ao ler o firmware: " + f.error());
  return hardware::ficha_para_json(*f);
}

Resultado<JsonOrdenado> salvar_ficha_da_bios(ContextoDoComando& c) {
  auto texto = c.argumentos.ler<std::string>("texto");
  if (!texto) return std::unexpected(std::move(texto.error()));
  auto caminho = hardware::salvar_ficha_da_bios(*texto, ajustes::pasta_da_area_de_trabalho());
  if (!caminho) return std::unexpected(std::move(caminho.error()));
  return JsonOrdenado(*caminho);
}

Resultado<JsonOrdenado> passo_a_passo_da_bios(ContextoDoComando&) {
  return hardware::passo_a_passo_para_json(hardware::passo_a_passo_da_bios());
}

// A restart closes everything open: it runs only once the player said yes to the question, and
// never while a refresh change waits for its answer or a batch of changes is being written.
Resultado<JsonOrdenado> reiniciar_na_bios(ContextoDoComando& c) {
  auto confirmado = c.argumentos.ler<std::optional<bool>>("confirmado");
  if (!confirmado) return std::unexpected(std::move(confirmado.error()));
  if (auto recusa = hardware::recusa_do_reinicio()) return falha(std::move(*recusa));
  if (!confirmado->value_or(false)) return falha(hardware::pergunta_do_reinicio());
  if (auto r = hardware::reiniciar_na_bios(); !r) return std::unexpected(std::move(r.error()));
  return JsonOrdenado(nullptr);
}

Resultado<JsonOrdenado> relatorio_de_compatibilidade(ContextoDoComando&) {
  auto contexto = ajustes::ler_contexto_do_relatorio();
  if (!contexto) return std::unexpected(std::move(contexto.error()));
  return JsonOrdenado(hardware::montar_relatorio_de_laboratorio(hardware::relatorio_de(std::move(*contexto))));
}

}  // namespace

void registrar_comandos_de_bios(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, ficha_da_bios, salvar_ficha_da_bios, passo_a_passo_da_bios, reiniciar_na_bios,
                    relatorio_de_compatibilidade);
}

}  // namespace quelmo::app
