/*
 * Fills the set of callbacks that undo-everything works through, then hands it to the run started
 * by the uninstaller. The set starts from the change model's defaults, and entries are replaced by
 * functions of the match, preferences, energy, driver, network, stutter-test and FiveM code. Where
 * a signature differs, a small lambda adapts it: an error is passed on as it came, and a success
 * value the model does not take is dropped. The uninstaller's entry adds the undo hooks and
 * returns the model's exit code unchanged.
 */
#include "app/restaurar_tudo.hpp"

#include "app/ganchos_das_areas.hpp"
#include "estado/preferencias.hpp"
#include "driver/aplicacao_das_cores.hpp"
#include "driver/dados_das_cores.hpp"
#include "energia/backup.hpp"
#include "energia/energia_de_jogo.hpp"
#include "energia/powercfg.hpp"
#include "energia/pasta_de_energia.hpp"
#include "jogos/fivem.hpp"
#include "mudancas/restaurar_tudo.hpp"
#include "partida/modo_jogo.hpp"
#include "rede/banda_de_fundo.hpp"
#include "rede/varredura_do_wifi.hpp"
#include "travadas/teste_da_travada.hpp"
#include "turbo/resultados_cpuset.hpp"

namespace quelmo::app {

mudancas::VizinhosDoRestaurarTudo vizinhos_do_restaurar_tudo() {
  // An entry that is not assigned below keeps its default, so a neighbour added to the change
  // model works here with that default until this function replaces it.
  auto vizinhos = mudancas::vizinhos_padrao();
  // Game mode's status and switch-off belong to the match pipeline.
  vizinhos.modo_jogo_ligado = partida::modo_jogo_ligado;
  vizinhos.desligar_modo_jogo = partida::desligar_modo_jogo;
  // Automatic game mode is a preference of the shell's, which the change model cannot see.
  vizinhos.modo_jogo_automatico_ligado = [] { return load_preferences().auto_game_mode; };
  vizinhos.desligar_modo_jogo_automatico = []() -> Resultado<void> {
    // The edit goes through the callback of alterar_preferencias and touches one field, so the
    // person's other preferences are not rebuilt here.
    auto r = alterar_preferencias([](Preferences& p) { p.auto_game_mode = false; });
    if (!r) return std::unexpected(r.error());
    return {};
  };
  // The stutter-cause test's note lives with that test.
  vizinhos.tem_teste_da_travada_pendente = travadas::tem_teste_da_travada_pendente;
  vizinhos.devolver_anotacao_da_travada = travadas::devolver_anotacao_da_travada;
  vizinhos.ler_modo_dinamico = energia::ler_modo_dinamico;
  vizinhos.gravar_modo_dinamico = energia::gravar_modo_dinamico;
  vizinhos.existe_backup_de_energia = []() -> mudancas::EstadoDoBackupDeEnergia {
    auto r = energia::existe_backup_de_energia();
    // A failed lookup gets a state of its own, with the error beside it, so "could not tell" is
    // not reported as "no backup". A successful answer of false gives Ausente with an empty second
    // member.
    if (!r) return {mudancas::BackupDeEnergia::Ilegivel, r.error()};
    return {*r ? mudancas::BackupDeEnergia::Presente : mudancas::BackupDeEnergia::Ausente, {}};
  };
  vizinhos.restaurar_plano_anterior = [](bool recriar) -> Resultado<mudancas::RelatorioDoPlanoAnterior> {
    auto r = energia::restaurar_plano_anterior(recriar);
    if (!r) return std::unexpected(r.error());
    // Narrows the energy code's report to the differences found, the one part the change model's
    // report is built from here.
    return mudancas::RelatorioDoPlanoAnterior{r->divergentes};
  };
  vizinhos.energia_de_jogo_ligada = energia::energia_de_jogo_ligada;
  vizinhos.definir_energia_de_jogo = [](bool ligado) -> Resultado<void> {
    // Only ever switched off here: no game in session is looked at.
    if (auto r = energia::definir_energia_de_jogo(ligado, {}); !r) return std::unexpected(r.error());
    return {};
  };
  vizinhos.achar_plano_quelmo = energia::achar_plano_quelmo;
  vizinhos.restaurar_padrao_do_windows = []() -> Resultado<void> {
    if (auto r = energia::restaurar_padrao_do_windows(); !r) return std::unexpected(r.error());
    return {};
  };
  vizinhos.ler_resultados_cpuset = [] {
    std::vector<std::string> nomes;
    // Keeps the names and drops the result paired with each.
    for (const auto& [nome, r] : turbo::ler_resultados_cpuset()) nomes.push_back(nome);
    return nomes;
  };
  vizinhos.esquecer_regra_de_nucleos = turbo::esquecer_resultado_cpuset;
  // The colours' own give-back, from the values kept before the first change; an unreadable record
  // of them is told, not taken as nothing changed.
  vizinhos.cores_mudadas = [] {
    const std::string arquivo = driver::caminho_das_cores_originais();
    // The second test runs when the first finds no kept values. An empty answer from an unreadable
    // file therefore still counts as changed colours, while an empty answer from a file that can
    // be read means there is nothing to give back.
    return !driver::ler_originais_do_arquivo(arquivo).vazio() || driver::arquivo_ilegivel(arquivo, false);
  };
  vizinhos.devolver_cores = []() -> Resultado<void> {
    // Makes the same check as cores_mudadas before restoring, so colours reported as changed
    // because their record is unreadable end in this error, not in a restore that has no values to
    // work from.
    if (driver::arquivo_ilegivel(driver::caminho_das_cores_originais(), false))
      return falha("o arquivo com as cores de antes (cores-originais.json) está ilegível; as telas podem ter ficado com "
                   "as cores do QUELMO");
    return driver::restaurar_cores_originais();
  };
  vizinhos.banda_de_fundo_em_uso = rede::banda_de_fundo_em_uso;
  // Success means the switch is off and every limit given back.
  vizinhos.definir_banda_de_fundo = [](bool ligado) -> Resultado<void> {
    if (auto r = rede::definir_banda_de_fundo(ligado); !r) return std::unexpected(std::move(r.error()));
    return {};
  };
  vizinhos.ler_escolha_do_wifi = [] { return rede::ler_escolha_do_wifi(); };
  vizinhos.gravar_escolha_do_wifi = [](bool ligado) -> Resultado<void> {
    if (auto r = rede::gravar_escolha_do_wifi(ligado); !r) return std::unexpected(std::move(r.error()));
    return {};
  };
  vizinhos.fov_do_fivem_guardado = jogos::fivem_guardado;
  vizinhos.devolver_fov_do_fivem = jogos::devolver_fov_do_fivem;
  return vizinhos;
}

int restaurar_tudo_pela_desinstalacao(const std::optional<std::string>& dados) {
  mudancas::GanchosDoDesfazer ganchos;
  // The hooks have to be filled before the call below, which receives them together with a newly
  // built set of neighbours.
  preencher_ganchos_do_desfazer(ganchos);
  return mudancas::restaurar_tudo_pela_desinstalacao(dados, vizinhos_do_restaurar_tudo(), ganchos);
}

}  // namespace quelmo::app
