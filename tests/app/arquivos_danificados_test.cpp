// Every stored file in every damaged form it is found in: its owner's next load and save sets the
// damaged thing aside (nothing of the user's is overwritten or deleted), warns, never touches the
// file a link points to, and never holds a huge file in memory.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/flags.hpp"
#include "app/preferencias.hpp"
#include "comum/danos_de_estado.hpp"
#include "comum/pico_de_memoria.hpp"
#include "driver/aplicacao_das_cores.hpp"
#include "driver/dados_das_cores.hpp"
#include "frame_boost/escolhas.hpp"
#include "hardware/perfil.hpp"
#include "jogos/primeiro_plano.hpp"
#include "monitor/historico_de_desempenho.hpp"
#include "monitor/retratos.hpp"
#include "overlay/config_do_overlay.hpp"
#include "so/simulado/maquina_de_teste.hpp"

namespace quelmo {
namespace {

namespace sim = so::simulado;

struct ArquivoGuardado {
  const char* nome;
  std::function<std::string()> caminho;
  std::function<void()> carregar_e_salvar;  // what the owner does when the user changes something
};

std::vector<ArquivoGuardado> arquivos_guardados() {
  return {
      {"preferences.json", app::caminho_das_preferencias,
       [] { (void)app::alterar_preferencias([](app::Preferences&) {}); }},
      {"flags.json", app::caminho_das_flags, [] { (void)app::alterar_flags([](app::Flags&) {}); }},
      {"baselines.json", monitor::caminho_dos_baselines,
       [] {
         monitor::Baseline b;
         b.perfil = monitor::PerfilDeCarga::Cpu;
         (void)monitor::guardar_baseline(b);
       }},
      {"historico.json", monitor::caminho_do_historico_de_desempenho,
       [] { (void)monitor::gravar_historico_de_desempenho(monitor::Historico{}); }},
      {"frameboost-jogos.json", [] { return *frame_boost::caminho_das_escolhas(); },
       [] { (void)frame_boost::guardar_escolha_do_frame_boost("cs2", {2, std::nullopt, std::nullopt, 99, 11}); }},
      {"base do jogo", [] { return *frame_boost::caminho_da_base_do_jogo(); },
       [] { (void)frame_boost::guardar_base_medida("cs2.exe", {58.5, medicao::ModoDeApresentacao::Composta, 9}); }},
      {"base-solta.json", [] { return *frame_boost::caminho_da_base_solta(); },
       [] { (void)frame_boost::gravar_base_solta("cs2.exe", true); }},
      {"cores-originais.json", driver::caminho_das_cores_originais,
       [] { (void)driver::gravar_originais_no_arquivo(driver::caminho_das_cores_originais(), driver::Originais{{}, {{0, 40}}, {}}); }},
      {"cores-perfis.json", driver::caminho_dos_perfis_de_cores,
       [] { (void)driver::salvar_perfil_de_cores(driver::caminho_dos_perfis_de_cores(), "cs2", driver::Ajuste{70, 0, 0, 100, 0}, true); }},
      {"overlay.json", overlay::caminho_do_overlay,
       [] {
         (void)overlay::alterar_config_do_overlay([](overlay::Config& c) {
           c.modo = overlay::ModoDoOverlay::Minimo;
           return true;
         });
       }},
      {"jogos_vistos.json", [] { return *jogos::caminho_de_jogos_vistos(); },
       [] {
         jogos::registrar_jogo_visto(R"(C:\Jogos\jogo.exe)", "Jogo");
       }},
      {"hardware.json", hardware::caminho_do_hardware_json, [] { hardware::gravar_hardware_json(hardware::PerfilDeHardware{}); }},
  };
}

std::vector<teste::DanoDeEstado> todos_os_danos() {
  auto danos = teste::danos_de_estado();
  danos.push_back({"vazio", [](sim::Maquina&, const std::string& c) { teste::plantar_bytes(c, ""); }});
  danos.push_back({"40 MB", [](sim::Maquina&, const std::string& c) { teste::plantar_bytes(c, std::string(40u << 20, '{')); }});
  return danos;
}

bool ha_aviso_sobre(const std::string& log, const std::string& nome) {
  std::size_t i = 0;
  while ((i = log.find("[WARN]", i)) != std::string::npos) {
    const auto fim = log.find('\n', i);
    if (log.substr(i, fim - i).find(nome) != std::string::npos) return true;
    i = fim;
  }
  return false;
}

TEST(ArquivosDanificados, CadaArquivoEmCadaDanoVaiDeLadoComAvisoSemPerderNadaEComMemoriaLimitada) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  for (const auto& a : arquivos_guardados()) {
    const std::string caminho = a.caminho();
    const std::string nome = base::nome_de(caminho);
    for (const auto& d : todos_os_danos()) {
      SCOPED_TRACE(std::string(a.nome) + ", " + d.nome);
      // Each case is a run of the program that meets the damaged file.
      so::GuardaDePlataforma execucao(std::make_shared<so::Plataforma>(*pc.plataforma));
      teste::esvaziar_o_log();
      d.plantar(*pc.maquina, caminho);
      const auto antes = so::arquivos().metadados(caminho);
      ASSERT_TRUE(antes);
      const auto fora = so::arquivos().ler(teste::ALVO_DO_LINK).value_or("");

      const teste::PicoDeMemoria pico;
      a.carregar_e_salvar();
      EXPECT_LT(pico.crescimento_em_bytes(), 200u << 20);

      const auto copias = teste::copias_ilegiveis(caminho);
      ASSERT_EQ(copias.size(), 1u) << "set aside once, never overwritten nor deleted";
      teste::esperar_a_mesma_forma(*antes, base::juntar_caminho(*base::pasta_de(caminho), copias[0]));
      EXPECT_TRUE(ha_aviso_sobre(so::arquivos().ler(*base::caminho_do_log()).value_or(""), nome));
      EXPECT_EQ(so::arquivos().ler(teste::ALVO_DO_LINK).value_or(""), fora);
      const auto depois = so::arquivos().metadados(caminho);
      EXPECT_TRUE(depois && !depois->pasta && !depois->link) << "the owner's new file is in its place";
      teste::limpar_dano(*pc.maquina, caminho);
    }
  }
}

}  // namespace
}  // namespace quelmo
