// The program's command table against the full list of page commands the console knows: every
// registered row must match its entry (subsystem, answer shape, inputs in order).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/comandos.hpp"

namespace quelmo::app {
namespace {

enum class FormaEsperada { SV, SVE, AV, AVE, A };

struct LinhaEsperada {
  const char* nome;
  int subsistema;
  FormaEsperada forma;
  std::vector<std::string> entradas;  // "AppState", "application handle", then argument keys
};

// clang-format off
const std::vector<LinhaEsperada>& linhas_esperadas() {
  using enum FormaEsperada;
  static const std::vector<LinhaEsperada> linhas = {
    {"abertura_pronta", 1, SV, {"paginaMs"}},
    {"anotar_erro_da_tela", 1, SVE, {"texto"}},
    {"bandeja_humor", 1, SVE, {"humor"}},
    {"flags_ler", 1, SVE, {}},
    {"flags_gravar", 1, SVE, {"flags"}},
    {"fundos_listar", 1, SV, {}},
    {"fundos_adicionar", 1, SVE, {"imagem"}},
    {"fundos_limpar", 1, SVE, {}},
    {"get_preferences", 1, SV, {}},
    {"set_preferences", 1, SVE, {"preferences"}},
    {"is_elevated", 1, SV, {}},
    {"relaunch_as_admin", 1, SVE, {"application handle"}},
    {"modo_seguro", 1, SV, {}},
    {"sair_do_modo_seguro", 1, SV, {}},
    {"list_profiles", 4, SV, {}},
    {"niveis_de_vazezevcao", 4, SV, {}},
    {"o_que_nao_fazemos", 4, SV, {}},
    {"o_que_o_quelmo_altera", 4, SV, {}},
    {"running_game_executable", 4, SV, {}},
    // Takes the history lock and asks for consent before the journal is set aside.
    {"descartar_pendencia", 4, SVE, {"AppState", "confirmado"}},
    {"recuperacao_pendente", 4, SVE, {}},
    {"apply_optimization", 4, AVE, {"AppState", "id"}},
    {"checar_essenciais", 4, AVE, {}},
    {"concluir_recuperacao", 4, AVE, {"AppState"}},
    {"conferir_o_proprio_trabalho", 4, AVE, {"AppState"}},
    {"conflitos_entre_ajustes", 4, AVE, {"AppState"}},
    {"estado_do_historico", 4, AVE, {"AppState"}},
    {"exportar_alteracoes", 4, AVE, {"AppState"}},
    {"fix_readiness", 4, AVE, {"id"}},
    {"game_mode_status", 4, AVE, {"AppState"}},
    {"historico_de_mudancas", 4, AVE, {"AppState"}},
    {"optimize_now", 4, AVE, {"AppState", "only", "nivel"}},
    {"refazer_mudanca", 4, AVE, {"AppState", "id"}},
    {"religar_essenciais", 4, AVE, {"AppState"}},
    {"restaurar_tudo", 4, AVE, {"application handle", "AppState"}},
    {"revert_optimization", 4, AVE, {"AppState", "id"}},
    {"set_game_mode", 4, AVE, {"AppState", "active"}},
    {"set_persistent_priority", 4, AVE, {"AppState", "executable", "enable"}},
    {"vistoriar_mudancas", 4, AVE, {"AppState"}},
    {"zerar_modo_jogo", 4, AVE, {"AppState"}},
    {"list_optimizations", 4, A, {"AppState"}},
    {"passo_a_passo_da_bios", 6, SV, {}},
    {"tela_diagnostico", 6, SV, {}},
    {"tela_troca_pendente", 6, SV, {}},
    {"analyze_rbar", 6, SVE, {}},
    {"compatibilidade", 6, SVE, {}},
    {"get_hardware_profile", 6, SVE, {}},
    {"hardware_perfil", 6, SVE, {"atualizar"}},
    {"hardware_ultimo", 6, SVE, {}},
    // Asks for consent before the machine restarts into the firmware setup.
    {"reiniciar_na_bios", 6, SVE, {"confirmado"}},
    {"salvar_ficha_da_bios", 6, SVE, {"texto"}},
    {"tela_voltar_troca", 6, SVE, {"token"}},
    {"ficha_da_bios", 6, AVE, {}},
    {"memoria_instalada", 6, AVE, {}},
    {"monitores", 6, AVE, {}},
    {"relatorio_de_compatibilidade", 6, AVE, {}},
    {"set_max_refresh_rate", 6, AVE, {"AppState", "id"}},
    {"tela_confirmar_troca", 6, AVE, {"AppState", "token"}},
    {"tela_trocar_hz", 6, AVE, {"AppState", "dispositivo", "hz"}},
    {"vrr_dos_monitores", 6, AVE, {}},
    {"placa_de_video", 6, A, {}},
    {"jogos_instalados", 7, SV, {}},
    {"biblioteca_de_jogos", 7, SVE, {}},
    {"capa_do_jogo", 7, SVE, {"appid"}},
    {"capa_larga_do_jogo", 7, SVE, {"appid"}},
    {"catalogo_de_jogos", 7, SVE, {}},
    {"contador_fivem_desligar", 7, SVE, {}},
    {"contador_fivem_estado", 7, SVE, {}},
    {"contador_fivem_ligar", 7, SVE, {}},
    {"cs2_desligar", 7, SVE, {}},
    {"cs2_ligar", 7, SVE, {}},
    {"cs2_painel", 7, SVE, {}},
    {"fov_fivem", 7, SVE, {}},
    {"fov_fivem_definir", 7, SVE, {"posicao"}},
    {"fov_fivem_devolver", 7, SVE, {}},
    {"jogar", 7, SVE, {"nome"}},
    {"jogo_aberto", 7, SVE, {}},
    {"onde_os_jogos_moram", 7, SVE, {}},
    {"analyze_fivem", 7, AVE, {}},
    {"analyze_game_config", 7, AVE, {}},
    {"apply_game_profile", 7, AVE, {"AppState", "perfil"}},
    {"clean_fivem", 7, AVE, {"id"}},
    {"config_motor_aplicar", 7, AVE, {"AppState", "jogo"}},
    {"config_motor_painel", 7, AVE, {"AppState"}},
    {"crashes_do_jogo", 7, AVE, {"AppState"}},
    {"preview_game_profile", 7, AVE, {"perfil"}},
    {"turbo_perfil_do_jogo", 7, AVE, {"AppState"}},
    {"turbo_perfil_do_jogo_pedir", 7, AVE, {"AppState", "perfil"}},
    {"analyze_citizenfx", 7, A, {}},
    {"prova_alternada_guardada", 9, SV, {}},
    {"prova_guardada", 9, SV, {}},
    {"lab_estado", 9, SVE, {}},
    {"lab_zerar", 9, SVE, {}},
    {"medicoes_automaticas", 9, SVE, {}},
    {"nota_do_jogo", 9, SVE, {}},
    {"diagnostico_da_partida", 9, AVE, {}},
    {"lab_medir", 9, AVE, {"processo", "lado", "segundos"}},
    {"medir_antes", 9, AVE, {"process", "seconds"}},
    {"medir_depois", 9, AVE, {"process", "seconds"}},
    {"o_que_mudou", 9, AVE, {"AppState"}},
    {"perfil_do_pc", 9, AVE, {}},
    {"por_que_o_fps_esta_baixo", 9, AVE, {"AppState"}},
    {"pronto_para_jogar", 9, AVE, {}},
    {"protocolo_de_grupos", 9, AVE, {"AppState", "jogo"}},
    {"provar_o_vazezevr", 9, AVE, {"application handle", "AppState", "process", "seconds"}},
    {"quedas_de_desempenho", 9, AVE, {}},
    {"receita_da_partida", 9, AVE, {"AppState"}},
    {"relatorio_da_ultima_partida", 9, AVE, {}},
    {"resultado_para_compartilhar", 9, AVE, {}},
    {"get_baseline", 10, SV, {}},
    {"protocolo_do_perfil", 10, SV, {"perfil"}},
    {"analyze_bottleneck", 10, AVE, {"seconds"}},
    {"capturar_baseline", 10, AVE, {"AppState", "perfil"}},
    {"capturar_baseline_repetido", 10, AVE, {"AppState", "perfil"}},
    {"comparar_com_baseline", 10, AVE, {"AppState", "perfil"}},
    {"diagnostico_ao_vivo", 10, AVE, {"AppState", "segundos"}},
    {"get_performance_metrics", 10, AVE, {"AppState"}},
    {"historico_de_desempenho", 10, AVE, {"AppState"}},
    {"laboratorio_de_streaming", 10, AVE, {"AppState"}},
    {"measure_and_compare", 10, AVE, {}},
    {"measure_baseline", 10, AVE, {}},
    {"measure_frames", 10, AVE, {"process", "seconds"}},
    {"plano_de_renderizacao", 10, AVE, {"AppState"}},
    {"start_monitoring", 10, AVE, {"AppState"}},
    {"stop_monitoring", 10, AVE, {"AppState"}},
    {"top_processes", 10, AVE, {"AppState"}},
    {"energia_escolher", 11, SV, {"resultados", "base"}},
    {"energia_de_jogo", 11, SVE, {}},
    {"energia_de_jogo_definir", 11, SVE, {"ligado"}},
    {"energia_modo_dinamico", 11, SVE, {"ligado"}},
    {"energia_remover_perfil_de_jogo", 11, SVE, {"executavel"}},
    {"energia_salvar_perfil_de_jogo", 11, SVE, {"executavel", "parametros", "escolha"}},
    {"aplicar_plano_quelmo", 11, AVE, {"AppState"}},
    {"diagnostico_de_energia", 11, AVE, {}},
    {"energia_aplicar", 11, AVE, {"parametros"}},
    {"energia_medir_atual", 11, AVE, {"processo", "segundos", "repeticoes"}},
    {"energia_painel", 11, AVE, {}},
    {"energia_restaurar_anterior", 11, AVE, {"AppState"}},
    {"energia_restaurar_windows", 11, AVE, {"AppState"}},
    {"energia_testar_candidato", 11, AVE, {"candidato", "processo", "segundos", "repeticoes"}},
    {"energia_vizinhos", 11, AVE, {"parametros"}},
    {"reparar_plano_quelmo", 11, AVE, {}},
    {"simular_plano_quelmo", 11, AVE, {}},
    {"tetos_escondidos", 11, AVE, {}},
    {"vistoriar_plano_quelmo", 11, AVE, {}},
    {"energia_calibrar_cancelar", 12, SV, {}},
    {"energia_salvar_calibrado_para_o_jogo", 12, SVE, {"executavel"}},
    {"energia_aplicar_calibrado", 12, AVE, {}},
    {"energia_calibrar", 12, AVE, {"processo"}},
    {"turbo_prova_guardada", 13, SV, {}},
    {"turbo_receitas", 13, SV, {}},
    {"memoria_fechar", 13, SVE, {"nome"}},
    {"memoria_para_o_jogo", 13, SVE, {}},
    {"turbo_atraso", 13, SVE, {"menor"}},
    {"turbo_do_jogo", 13, SVE, {"nome", "menor"}},
    {"turbo_esquecer", 13, SVE, {}},
    {"turbo_painel", 13, SVE, {}},
    {"cpuset_esquecer", 13, AVE, {"executavel"}},
    {"cpuset_resultados", 13, AVE, {}},
    {"cpuset_testar", 13, AVE, {"pid", "executavel"}},
    {"nucleos_da_maquina", 13, AVE, {}},
    {"prender_jogo_nos_nucleos", 13, AVE, {"pid", "prender"}},
    {"turbo_compartilhar", 13, AVE, {}},
    {"turbo_desligar", 13, AVE, {"AppState"}},
    {"turbo_ligar", 13, AVE, {"AppState", "lembrado"}},
    {"turbo_provar", 13, AVE, {}},
    {"escala_comparacao", 14, SV, {}},
    {"escala_nitidez", 14, SV, {"stops"}},
    {"framegen_comparar", 14, SV, {"desligado", "ligado", "perfil", "hz", "artefatos", "derivaPct"}},
    {"framegen_melhor", 14, SV, {"desligado", "testadas", "perfil", "hz"}},
    {"gerador_estado", 14, SV, {}},
    {"escala_pedir_comparacao", 14, SVE, {}},
    {"frame_boost_desligar", 14, SVE, {}},
    {"frame_boost_medir", 14, SVE, {}},
    {"frame_boost_painel", 14, SVE, {}},
    {"jogo_liso_medir", 14, SVE, {}},
    {"gerador_desligar", 14, AV, {}},
    {"frame_boost_destravar_base", 14, AVE, {"AppState"}},
    {"frame_boost_ligar", 14, AVE, {"AppState", "multiplicador", "semLimite", "escala", "alvo"}},
    {"frame_boost_travar_base", 14, AVE, {"AppState"}},
    {"framegen_detectar", 14, AVE, {"processo"}},
    {"framegen_medir", 14, AVE, {"processo", "segundos", "tecnologia", "multiplicador", "hz"}},
    {"gerador_ligar", 14, AVE, {"processo", "multiplicador"}},
    {"jogo_liso_aplicar", 14, AVE, {"AppState"}},
    {"jogo_liso_depois_da_partida", 14, AVE, {"AppState", "executavel", "caminho", "fps", "trancosPorMinuto"}},
    {"cores_aplicar", 16, SVE, {"ajuste"}},
    {"cores_estado", 16, SVE, {}},
    {"cores_restaurar", 16, SVE, {}},
    {"cores_salvar_perfil", 16, SVE, {"jogo", "ajuste", "soComJogo"}},
    {"ajustes_do_driver_nvidia", 16, AVE, {"AppState"}},
    {"analyze_gpu_preference", 16, AVE, {}},
    {"analyze_shaders", 16, AVE, {}},
    {"aplicar_ajuste_amd", 16, AVE, {"AppState", "opcao"}},
    {"aplicar_ajuste_intel", 16, AVE, {"AppState", "opcao"}},
    {"aplicar_ajuste_nvidia", 16, AVE, {"AppState", "opcao"}},
    {"clean_shader_cache", 16, AVE, {"id"}},
    {"driver_amd", 16, AVE, {"AppState"}},
    {"driver_intel", 16, AVE, {"AppState"}},
    {"limitar_fps_nvidia", 16, AVE, {"AppState", "executavel", "fps"}},
    {"set_gpu_preference", 16, AVE, {"AppState", "caminho", "desempenho"}},
    {"rede_prioridade_estado", 17, SV, {}},
    {"banda_desligar", 17, SVE, {}},
    {"banda_ligar", 17, SVE, {}},
    {"banda_painel", 17, SVE, {}},
    {"rede_prioridade_desligar", 17, SVE, {}},
    {"rede_prioridade_ligar", 17, SVE, {}},
    {"rede_varredura_wifi", 17, SVE, {}},
    {"rede_varredura_wifi_desligar", 17, SVE, {}},
    {"rede_varredura_wifi_ligar", 17, SVE, {}},
    {"fivem_servidores_ping", 17, AVE, {"entradas"}},
    {"rede_fila", 17, AVE, {}},
    {"rede_historico", 17, AVE, {}},
    {"rede_provar_placa", 17, AVE, {"AppState"}},
    {"rede_quem_usa", 17, AVE, {}},
    {"rede_rota", 17, AVE, {"destino"}},
    {"rede_rota_do_jogo", 17, AVE, {}},
    {"rede_wifi", 17, AVE, {}},
    {"caminho_do_mouse", 18, SV, {"intervalosUs"}},
    {"dpc_cancelar", 18, SV, {}},
    {"dpc_capturar", 18, AV, {"segundos"}},
    {"devolver_teste_da_travada", 18, AVE, {}},
    {"investigar_travadas", 18, AVE, {"segundos"}},
    {"mouse_taxa", 18, AVE, {"segundos"}},
    {"testar_causa_da_travada", 18, AVE, {"processo"}},
    {"diagnostico_rapido", 19, AVE, {}},
    {"conta_que_esta_rodando", 20, SV, {}},
    {"limpeza_medir", 20, SV, {}},
    {"get_platform_info", 20, SVE, {}},
    {"limpeza_executar", 20, SVE, {"id"}},
    {"list_startup", 20, SVE, {}},
    {"open_apps_settings", 20, SVE, {}},
    {"analyze_bloatware", 20, AVE, {}},
    {"create_restore_point", 20, AVE, {}},
    {"enable_system_protection", 20, AVE, {}},
    {"list_scheduled_tasks", 20, AVE, {}},
    {"list_third_party_services", 20, AVE, {}},
    {"remove_store_app", 20, AVE, {"pacote"}},
    {"restore_status", 20, AVE, {}},
    {"set_automatic_pagefile", 20, AVE, {}},
    {"set_scheduled_task", 20, AVE, {"AppState", "path", "name", "enabled"}},
    {"set_service_start", 20, AVE, {"AppState", "name", "automatic"}},
    {"set_startup_enabled", 20, AVE, {"AppState", "hive", "name", "enabled"}},
    {"relatorio_de_suporte", 21, SVE, {}},
    {"export_report", 21, AVE, {"AppState", "comparison"}},
    {"mira_atualizar", 22, SVE, {"mira"}},
    {"mira_cs2", 22, SVE, {"mira"}},
    {"mira_desligar", 22, SVE, {}},
    {"mira_estado", 22, SVE, {}},
    {"overlay_estado", 22, SVE, {}},
    {"overlay_gravar", 22, SVE, {"modo", "canto", "comFrameBoost"}},
    {"overlay_ligar", 22, SVE, {"confirmado"}},
    {"mira_ligar", 22, AVE, {"mira", "confirmado"}},
    {"discord_disponivel", 23, SV, {}},
    {"versao_do_app", 23, SV, {}},
    {"versao_mais_nova", 23, AV, {}},
    {"comunidade_parecidos", 23, AVE, {"jogo"}},
    {"comunidade_participar", 23, AVE, {"ligado"}},
    {"convite_do_discord", 23, AVE, {"embutido"}},
    {"nuvem_guardar", 23, AVE, {}},
    {"nuvem_restaurar", 23, AVE, {}},
    {"zeb_perguntar", 23, AVE, {"pergunta", "fatos", "historico"}},
  };
  return linhas;
}
// clang-format on

bool forma_confere(FormaEsperada esperada, Forma registrada) {
  switch (esperada) {
    case FormaEsperada::SV: return registrada == Forma::SincronoValor;
    case FormaEsperada::SVE: return registrada == Forma::SincronoValorOuErro;
    case FormaEsperada::AV: return registrada == Forma::AssincronoValor;
    case FormaEsperada::AVE: return registrada == Forma::AssincronoValorOuErro;
    // Whether these can end with an error is their subsystem's call.
    case FormaEsperada::A:
      return registrada == Forma::AssincronoValor || registrada == Forma::AssincronoValorOuErro;
  }
  return false;
}

// The list itself: a slip in transcribing it would let a wrong row pass.
TEST(ListaDeComandos, NomesUnicosNasFormasENosTamanhosDaTabela) {
  std::set<std::string> nomes;
  std::map<FormaEsperada, int> por_forma;
  int com_estado = 0, com_alca = 0;
  for (const auto& l : linhas_esperadas()) {
    const std::string nome = l.nome;
    EXPECT_TRUE(nomes.insert(nome).second) << nome;
    const auto n = nome.size();
    EXPECT_TRUE(n == 5 || (n >= 8 && n <= 30) || n == 36) << nome;
    for (char c : nome) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << nome;
    ++por_forma[l.forma];
    for (const auto& e : l.entradas) {
      com_estado += e == "AppState";
      com_alca += e == "application handle";
    }
  }
  EXPECT_EQ(nomes.size(), 261u);
  EXPECT_EQ(por_forma[FormaEsperada::SV], 35);
  EXPECT_EQ(por_forma[FormaEsperada::SVE], 79);
  EXPECT_EQ(por_forma[FormaEsperada::AV], 3);
  EXPECT_EQ(por_forma[FormaEsperada::AVE], 141);
  EXPECT_EQ(por_forma[FormaEsperada::A], 3);
  EXPECT_EQ(com_estado, 67);  // 66, and descartar_pendencia, which takes the history lock
  EXPECT_EQ(com_alca, 3);
}

TEST(TabelaDeComandos, CadaComandoRegistradoConfereComSuaLinha) {
  std::map<std::string, const LinhaEsperada*> por_nome;
  for (const auto& l : linhas_esperadas()) por_nome[l.nome] = &l;

  const auto& tabela = tabela_de_comandos();
  for (const auto& r : tabela.linhas()) {
    SCOPED_TRACE(r.nome);
    auto it = por_nome.find(r.nome);
    ASSERT_NE(it, por_nome.end()) << "comando fora da lista: " << r.nome;
    EXPECT_EQ(r.subsistema, it->second->subsistema);
    EXPECT_TRUE(forma_confere(it->second->forma, r.forma)) << static_cast<int>(r.forma);
    EXPECT_EQ(r.entradas, it->second->entradas);
    EXPECT_TRUE(static_cast<bool>(r.tratador));
    EXPECT_EQ(tabela.achar(r.nome), &r);
  }
  std::printf("[ tabela   ] %zu de %zu comandos registrados\n", tabela.linhas().size(), linhas_esperadas().size());
}

// Lookup over the real set of names: each found as itself, none by a near spelling.
TEST(TabelaDeComandos, AchaSoONomeExatoEntreOsNomesReais) {
  TabelaDeComandos t;
  for (const auto& l : linhas_esperadas())
    t.registrar(LinhaDeComando{l.nome, l.subsistema, Forma::SincronoValor, l.entradas, {}});
  for (const auto& l : linhas_esperadas()) {
    const std::string nome = l.nome;
    const auto* achada = t.achar(nome);
    ASSERT_NE(achada, nullptr) << nome;
    EXPECT_EQ(achada->nome, nome);

    std::string maiuscula = nome;
    maiuscula[0] = static_cast<char>(maiuscula[0] - 'a' + 'A');
    std::string hifen = nome;
    for (char& c : hifen)
      if (c == '_') c = '-';
    for (const std::string& quase : {maiuscula, nome + " ", " " + nome, nome.substr(0, nome.size() - 1), hifen}) {
      if (quase == nome) continue;
      EXPECT_EQ(t.achar(quase), nullptr) << "'" << quase << "'";
    }
  }
}

}  // namespace
}  // namespace quelmo::app
