/*
 * Forwards calls from the app layer to the areas that own the work, and keeps no state of its own.
 * The window and pointer functions reach the system through so::janelas() and return quietly when
 * it gives null. The undo functions turn each area's own result shape into one DesfechoDaEtapa:
 * nothing to do, failed with a text, or done with a text.
 */
#include "app/ganchos.hpp"

#include "base/json.hpp"
#include "comandos/tarefas.hpp"
#include "energia/backup.hpp"
#include "energia/trava_do_plano.hpp"
#include "motor_de_energia/teste_interrompido.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "acesso/programas.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "ajustes/niveis.hpp"
#include "base/textos.hpp"
#include "gerador/ciclo_de_vida.hpp"
#include "gerador/devolucao_da_escala.hpp"
#include "jogos/cs2_gsi.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "travadas/teste_da_travada.hpp"

namespace quelmo::app {

using namespace std::chrono_literals;

void trazer_para_frente_a_janela(std::string_view titulo) {
  so::Janelas* janelas = so::janelas();
  if (!janelas) return;
  const std::uint64_t janela = janelas->achar_por_titulo(titulo);
  if (!janela) return;
  // A window that is visible and not minimized skips the restore and goes straight to the front.
  if (janelas->minimizada(janela) || !janelas->visivel(janela)) janelas->mostrar(janela, so::Janelas::Mostrar::Restaurar);
  (void)janelas->trazer_para_frente(janela);
}

void parar_o_gerador() { gerador::parar_o_gerador(); }

// ---- Counter-Strike 2 ----

// The integration itself lives with the games (jogos/cs2_gsi): the listener reads the same token.
std::optional<std::string> achar_pasta_do_cs2() { return jogos::achar_pasta_do_cs2(); }

std::string montar_caminho_do_cfg_do_cs2(std::string_view pasta) { return jogos::montar_caminho_do_cfg_do_cs2(pasta); }

void guardar_token_do_cs2(std::string token) { jogos::definir_token_esperado_do_cs2(std::move(token)); }

std::optional<std::string> ler_token_do_cs2() {
  std::string t = jogos::token_esperado_do_cs2();
  // An empty string stands for no token here, so callers test for absence and never receive an
  // empty value.
  if (t.empty()) return std::nullopt;
  return t;
}

// ---- Tweaks switched off remotely ----

// The list itself lives with the tweak catalogue, which reads it.
std::vector<std::string> filtrar_ajustes_desligados(const std::vector<std::string>& ids) {
  return ajustes::filtrar_ajustes_desligados(ids);
}

void substituir_ajustes_desligados(std::vector<std::string> ids) { ajustes::substituir_ajustes_desligados(std::move(ids)); }

std::vector<std::string> ler_ajustes_desligados() { return ajustes::ler_ajustes_desligados(); }

// ---- Power plans ----

Resultado<void> ativar_plano_e_conferir(std::string_view guid) { return energia::ativar_plano_e_conferir(guid); }

// ---- Undo operations ----

DesfechoDaEtapa desfazer_teste_interrompido(bool modo_seguro) {
  auto r = motor_de_energia::recuperar_teste_interrompido(modo_seguro);
  // Two layers: the outer one is empty when there was nothing to recover, the inner one holds
  // either the error or the value that goes out as compact JSON.
  if (!r) return DesfechoDaEtapa::nada();
  if (!*r) return DesfechoDaEtapa::falhou(r->error());
  return DesfechoDaEtapa::feito(json::escrever_json_compacto(json::escrever(**r)));
}
DesfechoDaEtapa devolver_janela_da_escala() {
  auto texto = gerador::devolver_janela_da_escala();
  // This step has no failed outcome: without a text it reports nothing to do.
  if (!texto) return DesfechoDaEtapa::nada();
  return DesfechoDaEtapa::feito(std::move(*texto));
}
DesfechoDaEtapa devolver_anotacao_da_travada() {
  auto r = travadas::devolver_anotacao_da_travada();
  // The nesting is the reverse of desfazer_teste_interrompido: failure is outside and absence
  // inside, so the error must be ruled out before *r is read.
  if (!r) return DesfechoDaEtapa::falhou(r.error());
  if (!*r) return DesfechoDaEtapa::nada();
  return DesfechoDaEtapa::feito(**r);
}
void mostrar_cursor_do_sistema() {
  so::Janelas* j = so::janelas();
  if (!j || !j->iniciar_lupa()) return;
  (void)j->mostrar_cursor_do_sistema(true);
  // Pairs with the successful iniciar_lupa above; the show call's result is ignored, so a failure
  // there still reaches this line.
  j->encerrar_lupa();
}

}  // namespace quelmo::app
