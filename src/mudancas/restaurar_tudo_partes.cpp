/*
 * Supplies the default set of calls that undo-everything makes into other areas, gathered in one
 * struct of std::function members. The pending check, the history undo, game mode's entry and the
 * plan lookup do real work; the rest point at hooks that report nothing in force and change
 * nothing. Control arrives only through the struct, so a caller can replace a member after
 * vizinhos_padrao() returns. Failures travel back as the error side of Resultado, with text fit to
 * show.
 */
#include "mudancas/restaurar_tudo_partes.hpp"

#include <algorithm>
#include <mutex>

#include "acesso/programas.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "base/textos.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pendencia.hpp"

namespace quelmo::mudancas {

namespace ganchos {
// Nothing of these features exists yet, so nothing of theirs can be in force.
bool modo_jogo_automatico_ligado() { return false; }
Resultado<void> desligar_modo_jogo_automatico() { return {}; }
bool tem_teste_da_travada_pendente() { return false; }
// Success holding nullopt means there was nothing to give back, which differs from both a returned
// text and an error.
Resultado<std::optional<std::string>> devolver_anotacao_da_travada() { return std::nullopt; }
bool ler_modo_dinamico() { return false; }
Resultado<void> gravar_modo_dinamico(bool) { return {}; }
bool fov_do_fivem_guardado() { return false; }
Resultado<std::optional<std::string>> devolver_fov_do_fivem() { return std::nullopt; }
bool cores_mudadas() { return false; }
Resultado<void> devolver_cores() { return {}; }
bool energia_de_jogo_ligada() { return false; }
Resultado<void> definir_energia_de_jogo(bool) { return {}; }
// The empty braces give tipo Ausente and no error text, which agrees with the refusal in
// restaurar_plano_anterior below.
EstadoDoBackupDeEnergia existe_backup_de_energia() { return {}; }
// Answers an error because a default report, with its empty list of settings that did not return,
// would read as a complete restore.
Resultado<RelatorioDoPlanoAnterior> restaurar_plano_anterior(bool) {
  return std::unexpected("Não há backup do plano anterior: o motor nunca mudou o plano nesta máquina.");
}
Resultado<void> restaurar_padrao_do_windows() { return {}; }
std::vector<std::string> ler_resultados_cpuset() { return {}; }
Resultado<void> esquecer_regra_de_nucleos(std::string_view) { return {}; }
// The network aids sit above this area: without the shell's switches, none of them is on.
bool banda_de_fundo_em_uso() { return false; }
Resultado<void> definir_banda_de_fundo(bool) { return {}; }
bool ler_escolha_do_wifi() { return false; }
Resultado<void> gravar_escolha_do_wifi(bool) { return {}; }
}  // namespace ganchos

namespace {

bool entrada_do_modo_jogo(const std::vector<AppliedOptimization>& entradas) {
  return std::any_of(entradas.begin(), entradas.end(),
                     [](const AppliedOptimization& e) { return e.optimization_id == CHAVE_DO_MODO_JOGO; });
}

// No entry under the key counts as success, so a repeated call is harmless. An undo that could not
// run (error) and one that ran with success false both end as an error here, each carrying its own
// reason.
Resultado<std::string> desfazer_entrada_do_modo_jogo(HistoricoCarregado& historico) {
  if (!entrada_do_modo_jogo(historico.entradas)) return std::string("Modo jogo desligado.");
  auto r = desfazer_do_historico(CHAVE_DO_MODO_JOGO, historico);
  if (r && r->success) return std::string("Modo jogo desligado. O plano de energia voltou ao de antes.");
  const std::string motivo = r ? r->message : r.error();
  return std::unexpected("Modo jogo desligado só em parte. O plano de energia não voltou ao de antes: " + motivo);
}

}  // namespace

// A powercfg failure stays an error, so it can't be mistaken for success with nullopt, which means
// the plan is gone. The whole name must match: "Quelmo" does, "Quelmo 2" does not. With several
// matches, the first listed wins.
Resultado<std::optional<std::string>> achar_plano_quelmo() {
  auto lista = acesso::rodar_comando("powercfg", {"/list"}, 60);
  if (!lista) return std::unexpected(std::move(lista.error()));
  for (const auto& p : acesso::interpretar_lista_de_planos(*lista))
    if (base::iguais_sem_caixa(p.nome, "quelmo")) return std::optional<std::string>(p.guid);
  return std::optional<std::string>();
}

// Fill any member added to the struct here too: calling an empty std::function throws
// std::bad_function_call.
VizinhosDoRestaurarTudo vizinhos_padrao() {
  VizinhosDoRestaurarTudo v;
  v.checar_pendencias = checar_pendencias_antes_de_restaurar;
  v.modo_jogo_automatico_ligado = ganchos::modo_jogo_automatico_ligado;
  v.desligar_modo_jogo_automatico = ganchos::desligar_modo_jogo_automatico;
  // Judges by the history entries alone, without any process state.
  v.modo_jogo_ligado = entrada_do_modo_jogo;
  v.desligar_modo_jogo = desfazer_entrada_do_modo_jogo;
  v.tem_teste_da_travada_pendente = ganchos::tem_teste_da_travada_pendente;
  v.devolver_anotacao_da_travada = ganchos::devolver_anotacao_da_travada;
  v.ler_modo_dinamico = ganchos::ler_modo_dinamico;
  v.gravar_modo_dinamico = ganchos::gravar_modo_dinamico;
  v.fov_do_fivem_guardado = ganchos::fov_do_fivem_guardado;
  v.devolver_fov_do_fivem = ganchos::devolver_fov_do_fivem;
  v.cores_mudadas = ganchos::cores_mudadas;
  v.devolver_cores = ganchos::devolver_cores;
  v.energia_de_jogo_ligada = ganchos::energia_de_jogo_ligada;
  v.definir_energia_de_jogo = ganchos::definir_energia_de_jogo;
  v.banda_de_fundo_em_uso = ganchos::banda_de_fundo_em_uso;
  v.definir_banda_de_fundo = ganchos::definir_banda_de_fundo;
  v.ler_escolha_do_wifi = ganchos::ler_escolha_do_wifi;
  v.gravar_escolha_do_wifi = ganchos::gravar_escolha_do_wifi;
  v.existe_backup_de_energia = ganchos::existe_backup_de_energia;
  v.restaurar_plano_anterior = ganchos::restaurar_plano_anterior;
  v.restaurar_padrao_do_windows = ganchos::restaurar_padrao_do_windows;
  v.ler_resultados_cpuset = ganchos::ler_resultados_cpuset;
  v.esquecer_regra_de_nucleos = ganchos::esquecer_regra_de_nucleos;
  // The lambda swaps the arguments, since the member takes the history first and the function
  // takes the key first.
  v.desfazer_do_historico = [](HistoricoCarregado& h, std::string_view id) { return desfazer_do_historico(id, h); };
  v.achar_plano_quelmo = achar_plano_quelmo;
  return v;
}

}  // namespace quelmo::mudancas
