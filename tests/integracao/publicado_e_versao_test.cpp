// The program over a machine whose outside hosts are stand-ins started here and mapped with
// `quelmo-pc servidor-local`: the version, the release check, the published kill-list at start and
// the invite link, as the terminal host shows them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../comum/servidor_substituto.hpp"
#include "quelmo_em_processo.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::integracao {
namespace {

using teste::ServidorSubstituto;

using teste::CONVITE;
using teste::ULTIMA;

// The machine at real time (the published file's 3 s are 3 s), with its clock for the stand-ins.
class ComSubstitutos : public ::testing::Test {
 protected:
  ComSubstitutos() {
    EXPECT_EQ(pc_.quelmo_pc({"relogio", "1"}), 0);
    auto m = so::simulado::abrir_maquina(pc_.pasta());
    // The machine is dereferenced next, so failing to open it cannot be left to a gtest
    // expectation.
    if (!m) std::abort();
    maquina_ = *m;
    arquivos_ = std::make_unique<ServidorSubstituto>(maquina_->relogio_compartilhado());
    versoes_ = std::make_unique<ServidorSubstituto>(maquina_->relogio_compartilhado());
    mapear("arquivos.quelmo.test", *arquivos_);
    mapear("api.versoes.test", *versoes_);
  }

  void mapear(const std::string& host, const ServidorSubstituto& s) {
    ASSERT_EQ(pc_.quelmo_pc({"servidor-local", host, std::to_string(s.porta()), "--ca",
                             teste::pasta_dos_certificados() + "/ca.pem"}),
              0);
  }

  // Waits for the start's refresh to leave `esperado` in the file.
  bool arquivo_vira(const std::string& esperado) {
    // Written by the real child process: a real wait.
    for (int i = 0; i < 300; ++i) {
      // A file not written yet reads as nullopt, which equals no text, so the loop goes on for up
      // to 300 * 100 ms = 30 s.
      if (MaquinaDoTeste::ler(pc_.na_pasta_de_dados("ajustes-desligados.json")) == esperado) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // The answer line, "ok <comando> …" or, when `recusa`, "erro <comando> …".
  std::string pergunta(Filho& q, const std::string& comando, const std::string& argumentos = "{}", bool recusa = false) {
    // Lines before this mark are ignored, so asking the same thing several times in one test gets
    // a fresh answer each time.
    const auto marca = q.marca();
    q.escrever(comando + " " + argumentos);
    return q.esperar_linha((recusa ? "erro " : "ok ") + comando + " ", marca).value_or("(sem resposta)");
  }

  MaquinaDoTeste pc_;
  std::shared_ptr<so::simulado::Maquina> maquina_;
  std::unique_ptr<ServidorSubstituto> arquivos_, versoes_;
};

TEST_F(ComSubstitutos, VersaoEReleasePublicada) {
  // The blanks around the tag are deliberate: the answer must show it trimmed.
  versoes_->rota("GET", ULTIMA,
                 {.corpo = R"({"url":"https://api.versoes.test/x","tag_name":" v4.0.10 ","draft":false,)"
                           R"("html_url":"https://versoes.test/QUELMO-Oficial/QUELMO/releases/tag/v4.0.10","assets":[]})"});
  auto q = pc_.quelmo();
  // The version shown differs from the internal one in its first number: 4.0.1 appears as 1.0.1,
  // and the published 4.0.10 as 1.0.10.
  EXPECT_EQ(pergunta(*q, "versao_do_app"), R"(ok versao_do_app {"interna":"4.0.1","exibida":"1.0.1","oficial":false})");
  EXPECT_EQ(pergunta(*q, "versao_mais_nova"),
            R"(ok versao_mais_nova {"comparacao":"HaVersaoNova","versao_publicada":"v4.0.10","versao_publicada_exibida":"1.0.10",)"
            R"("pagina":"https://versoes.test/QUELMO-Oficial/QUELMO/releases/tag/v4.0.10"})");
  // A page on another host is dropped, but the comparison still stands.
  versoes_->rota("GET", ULTIMA, {.corpo = R"({"tag_name":"v4.0.10","html_url":"https://outro.test/QUELMO-Oficial/QUELMO/releases/tag/v4.0.10"})"});
  EXPECT_EQ(pergunta(*q, "versao_mais_nova"),
            R"(ok versao_mais_nova {"comparacao":"HaVersaoNova","versao_publicada":"v4.0.10","versao_publicada_exibida":"1.0.10","pagina":null})");
  // A refused request is not an error of the command: it answers ok with NaoSei and nulls.
  versoes_->rota("GET", ULTIMA, {.status = 403, .corpo = R"({"message":"rate limit"})"});
  EXPECT_EQ(pergunta(*q, "versao_mais_nova"),
            R"(ok versao_mais_nova {"comparacao":"NaoSei","versao_publicada":null,"versao_publicada_exibida":null,"pagina":null})");
  EXPECT_EQ(pergunta(*q, "discord_disponivel"), "ok discord_disponivel false");
  const auto log = versoes_->pedidos();
  // One request for each versao_mais_nova: no answer is reused, and neither the start nor the
  // other two commands ask this host anything.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(ServidorSubstituto::problemas(log[0], "application/vnd.github+json"), std::vector<std::string>{});
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
}

TEST_F(ComSubstitutos, ListaPublicadaDesligaOAjusteDesdeAAbertura) {
  // 60 distinct ids the catalogue knows, the first one the Game DVR tweak.
  const std::vector<std::string> ids = {
      "disable_gamedvr", "plano_quelmo", "visual_effects_performance", "keyboard_fast_repeat", "mouse_pointer_1to1",
      "nic_power_saving_off", "timer_global_win11", "drivers_fora_do_windows_update", "sem_inicializacao_rapida",
      "servicos_agrupados", "manutencao_automatica_fora", "mpo_desligado", "system_responsiveness_gaming",
      "foreground_priority", "mmcss_games", "disable_power_throttling", "disable_memory_compression",
      "notifications_off", "maps_auto_update_off", "remote_assistance_off", "telemetry_policy",
      "start_menu_web_search_off", "disable_transparency", "disable_startup_delay", "disable_hibernation",
      "background_apps_off", "disable_widgets", "store_auto_download_off", "edge_background_off",
      "fila_de_entrada_curta", "windows_responde_rapido", "prefetch_desligado", "privacidade_do_pacote",
      "placa_no_clock_maximo", "tcp_do_pacote", "compartilhamento_do_pacote", "bufferbloat_do_pacote",
      "disable_vbs", "gpu_msi_mode", "gpu_hardware_scheduling", "mitigacoes_spectre_fora",
      "windows_game_mode_on", "windowed_game_optimizations", "disable_telemetry", "network_low_latency",
      "disable_xbox_services", "disable_sysmain", "delivery_optimization_off", "servicos_bluetooth_fora",
      "servicos_impressora_fora", "servicos_hyperv_fora", "servicos_pouco_usados", "servicos_de_empresa_fora",
      "tick_do_pacote", "disable_search_indexing", "disable_reserved_storage", "stop_sponsored_apps",
      "disable_copilot", "settings_sync_off", "error_reporting_off"};
  // The test depends on there being more ids than the 50 the program keeps.
  ASSERT_EQ(ids.size(), 60u);
  arquivos_->rota("GET", CONVITE, {.corpo = nlohmann::json{{"ajustes_desligados", ids}, {"canal_feedback", "x"}}.dump(2)});
  auto q = pc_.quelmo();
  // The ids past the fiftieth are cut off and the order is kept. The file holds the compact dump,
  // whatever the indentation of the published one.
  const std::vector<std::string> primeiros(ids.begin(), ids.begin() + 50);
  ASSERT_TRUE(arquivo_vira(nlohmann::json(primeiros).dump())) << q->saida();
  // The list file is in place by now, so the refusal does not race with the refresh at start.
  EXPECT_EQ(pergunta(*q, "apply_optimization", R"({"id":"disable_gamedvr"})", true),
            "erro apply_optimization \"disable_gamedvr está desligado pela equipe do QUELMO por enquanto: em parte dos "
            "PCs ele não se comportou bem. Se estiver aplicado, ainda dá para desfazer.\"");
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);

  // A next start whose file names an unknown id keeps what the last good one left.
  arquivos_->rota("GET", CONVITE, {.corpo = R"({"ajustes_desligados":["disable_gamedvr","nao_existe"]})"});
  auto q2 = pc_.quelmo();
  // The real child's request to the real local server.
  for (int i = 0; i < 300 && arquivos_->pedidos().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The file should look the same before and after this start, so waiting on its content would
  // prove nothing; the second request shows that the new list was asked for.
  ASSERT_EQ(arquivos_->pedidos().size(), 2u);
  // The first 30 characters reach into the id, enough to tell this refusal from a missing answer.
  EXPECT_EQ(pergunta(*q2, "apply_optimization", R"({"id":"disable_gamedvr"})", true).substr(0, 30), "erro apply_optimization \"disab");
  q2->fechar_entrada();
  EXPECT_EQ(q2->esperar_fim(), 0);
  // Read after the program has ended, so a late write would show up here.
  EXPECT_EQ(MaquinaDoTeste::ler(pc_.na_pasta_de_dados("ajustes-desligados.json")), nlohmann::json(primeiros).dump());
}

TEST_F(ComSubstitutos, SoODiscordPublicadoLimpaAListaEVaiParaOConvite) {
  arquivos_->rota("GET", CONVITE, {.corpo = R"({"discord":"https://convite.test/quelmo"})"});
  auto q = pc_.quelmo();
  // A published file without "ajustes_desligados" counts as an empty list, not as a failed read,
  // and is written as such.
  ASSERT_TRUE(arquivo_vira("[]")) << q->saida();
  EXPECT_EQ(pergunta(*q, "convite_do_discord", R"({"embutido":"https://convite.test/embutido"})"),
            R"(ok convite_do_discord "https://convite.test/quelmo")");
  // An invite code of 33 letters is not accepted, and the command falls back to the link passed in
  // "embutido".
  arquivos_->rota("GET", CONVITE, {.corpo = R"({"discord":"https://convite.test/)" + std::string(33, 'q') + R"("})"});
  EXPECT_EQ(pergunta(*q, "convite_do_discord", R"({"embutido":"https://convite.test/embutido"})"),
            R"(ok convite_do_discord "https://convite.test/embutido")");
  // This host never completes its answer; the command must still come back, with the built-in
  // link.
  arquivos_->rota("GET", CONVITE, {.parado = true});
  EXPECT_EQ(pergunta(*q, "convite_do_discord", R"({"embutido":"https://convite.test/embutido"})"),
            R"(ok convite_do_discord "https://convite.test/embutido")");
  // Covers the request made at start as well as those of the command: none may carry a body.
  for (const auto& p : arquivos_->pedidos()) {
    EXPECT_EQ(ServidorSubstituto::problemas(p), std::vector<std::string>{});
    EXPECT_TRUE(p.corpo.empty());
  }
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
}

}  // namespace
}  // namespace quelmo::integracao
