// The tweak list over fixture machines, the profiles, and the list's reading of a changing history.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "ajustes/condicoes.hpp"
#include "ajustes/lista.hpp"
#include "ambiente_de_leitura.hpp"
#include "app/construcao_do_estado.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"

namespace quelmo::ajustes {
namespace {

namespace tl = quelmo::teste;

using Json = nlohmann::ordered_json;
using tl::dword;
using tl::MaquinaDeTeste;
using tl::PcDeLeitura;
using tl::Raiz;

constexpr std::string_view SO_ADMIN = "Só dá para conferir o estado atual como administrador.";
constexpr std::string_view SO_NIVEL =
    "Só se você quiser: nada medido nesta máquina decide isto por você, então nunca entra no \"Vazezevr agora\".";

// The command's answer, by id, over the machine installed now and a history holding `aplicados`.
std::map<std::string, Json> listar(const std::vector<std::string>& aplicados = {}) {
  auto estado = app::construir_app_state();
  for (const auto& id : aplicados) estado->historico.valor.entradas.push_back(tl::entrada(id));
  const app::LinhaDeComando* linha = app::tabela_de_comandos().achar("list_optimizations");
  EXPECT_TRUE(linha);
  EXPECT_EQ(linha->forma, app::Forma::AssincronoValorOuErro);
  const nlohmann::json sem_argumentos = nlohmann::json::object();
  app::ArgumentosDoComando a("list_optimizations", sem_argumentos);
  app::ContextoDoComando c{*estado, nullptr, a, *estado->execucao};
  auto r = linha->tratador(c);
  EXPECT_TRUE(r) << (r ? "" : r.error());
  std::map<std::string, Json> itens;
  if (!r) return itens;
  for (const auto& i : *r) itens[i["id"].get<std::string>()] = i;
  return itens;
}

struct Esperado {
  std::string id;
  std::string state;
  bool recommended;
  Json detail;  // null or the text
};

void conferir(const std::map<std::string, Json>& itens, const std::vector<Esperado>& esperados) {
  for (const auto& e : esperados) {
    SCOPED_TRACE(e.id);
    auto it = itens.find(e.id);
    ASSERT_NE(it, itens.end());
    EXPECT_EQ(it->second["state"], e.state);
    EXPECT_EQ(it->second["recommended"], e.recommended);
    EXPECT_EQ(it->second["detail"], e.detail);
  }
}

TEST(ListaDeAjustes, PcDe8GbComHdE4Nucleos) {
  PcDeLeitura pc(MaquinaDeTeste("pc-8gb-hd-4-nucleos"));
  const auto itens = listar({"disable_telemetry", "disable_sysmain"});
  conferir(itens, {
      {"visual_effects_performance", "Available", true, nullptr},
      {"disable_startup_delay", "Available", true, nullptr},
      {"system_responsiveness_gaming", "Available", true, nullptr},
      {"edge_background_off", "Available", true, nullptr},
      {"disable_telemetry", "Applied", true, nullptr},
      {"disable_sysmain", "Applied", false,
       "Não oferecemos: seu disco de sistema é mecânico, e aqui isso deixaria o PC mais lento."},
      {"mouse_precision_off", "Available", false, nullptr},
      {"remove_forced_hpet", "AlreadyOptimal", false, nullptr},
      {"clear_boot_limits", "AlreadyOptimal", false, nullptr},
      {"disable_vbs", "Available", false, "Agora: VBS ligado e em execução nesta máquina."},
  });
  EXPECT_TRUE(itens.at("disable_telemetry")["retirado"].get<bool>());
  EXPECT_EQ(itens.count("network_low_latency"), 0u) << "retirado e fora do histórico";
  EXPECT_EQ(itens.at("disable_memory_compression")["cuidado"],
            "Com pouca memória, o Windows passa a usar mais o disco (arquivo de paginação). Mais provável em: PC com 8 "
            "GB ou menos");
}

TEST(ListaDeAjustes, PcDe16GbComSsdE8Nucleos) {
  PcDeLeitura pc(MaquinaDeTeste("pc-16gb-ssd-8-nucleos"));
  const auto itens = listar({"disable_telemetry", "disable_sysmain"});
  conferir(itens, {
      {"visual_effects_performance", "Available", false, nullptr},
      {"disable_startup_delay", "Available", false, nullptr},
      {"system_responsiveness_gaming", "Available", false, nullptr},
      {"edge_background_off", "Available", false, nullptr},
      {"disable_telemetry", "Applied", false, nullptr},
      {"disable_sysmain", "Applied", false, nullptr},
      {"gpu_hardware_scheduling", "Available", false, nullptr},
  });
}

TEST(ListaDeAjustes, PcSemAdministrador) {
  PcDeLeitura pc(MaquinaDeTeste("windows11-de-fabrica-sem-admin"));
  const auto itens = listar({"disable_reserved_storage"});
  conferir(itens, {
      {"remove_forced_hpet", "Available", false, Json(SO_ADMIN)},
      {"clear_boot_limits", "Available", false, Json(SO_ADMIN)},
      {"disable_reserved_storage", "Applied", false, Json(SO_ADMIN)},
      {"disable_hibernation", "Available", false, nullptr},
  });
  // Every row that needs administrator rights is still listed, marked so.
  EXPECT_TRUE(itens.at("remove_forced_hpet")["requires_admin"].get<bool>());
}

TEST(ListaDeAjustes, CamposDeCadaItemNaOrdemDoContrato) {
  PcDeLeitura pc;
  const auto itens = listar();
  ASSERT_FALSE(itens.empty());
  std::vector<std::string> chaves;
  for (const auto& [k, v] : itens.begin()->second.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"id", "name", "description", "honest_effect", "category",
                                              "expected_gain", "risco_de_fps", "requires_admin", "requires_restart",
                                              "reversible", "security_tradeoff", "recommended", "retirado", "expert",
                                              "condicao", "cuidado", "state", "detail"}));
  const Json& mpo = itens.at("mpo_desligado");
  EXPECT_EQ(mpo["category"], "Gaming");
  EXPECT_EQ(mpo["expected_gain"], "Situational");
  EXPECT_EQ(mpo["risco_de_fps"]["risco"], "PodeCustar");
  EXPECT_EQ(mpo["risco_de_fps"]["o_que"], "Engasgo");
  EXPECT_EQ(mpo["risco_de_fps"]["rotulo"], "pode causar engasgo");
  EXPECT_EQ(itens.at("timer_global_win11")["risco_de_fps"], Json::parse(R"({"risco":"Nenhum"})"));
  for (std::string id : {"gpu_msi_mode", "disable_vbs", "gpu_hardware_scheduling", "mitigacoes_spectre_fora"}) {
    EXPECT_TRUE(itens.at(id)["expert"].get<bool>()) << id;
    EXPECT_TRUE(itens.at(id)["condicao"].is_null()) << id;
  }
  EXPECT_EQ(itens.at("timer_global_win11")["condicao"], SO_NIVEL);
  EXPECT_FALSE(itens.at("timer_global_win11")["expert"].get<bool>());
  EXPECT_TRUE(itens.at("accessibility_keys_off")["condicao"].is_null());
  EXPECT_TRUE(itens.at("disable_gamedvr")["cuidado"].is_null());
  EXPECT_EQ(itens.at("disable_power_throttling")["cuidado"],
            "Programa de fundo gasta mais bateria. Mais provável em: Notebook na bateria");
  // The same rows in table order. The Game Mode row is out from the first list on: its condition
  // (automatic Game Mode off) does not hold on this machine.
  EXPECT_EQ(itens.count("windows_game_mode_on"), 0u);
  std::size_t p = 0;
  std::vector<std::string> em_ordem;
  while (auto i = proximo_item_da_lista(p, {})) em_ordem.push_back(i->id);
  std::vector<std::string> da_tabela;
  for (const auto& e : tabela_de_ajustes())
    if (itens.count(std::string(e.id))) da_tabela.emplace_back(e.id);
  EXPECT_EQ(em_ordem, da_tabela);
}

TEST(ListaDeAjustes, LinhaCondicionalSomeQuandoACondicaoNaoVale) {
  // Real-speed clock: the stored reading must stay fresh (30 s) across the lists that follow.
  PcDeLeitura pc(MaquinaDeTeste("windows11-de-fabrica")
                     .fator_do_relogio(1)
                     .valor(Raiz::HKCU, "System\\GameConfigStore", "GameDVR_Enabled", dword(0))
                     .valor(Raiz::HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "AppCaptureEnabled",
                            dword(0)));
  // The first list after start-up already reads the condition.
  EXPECT_EQ(listar().count("disable_gamedvr"), 0u);
  EXPECT_EQ(condicao_em_cache(ClasseDoAjuste::CondicaoGameDvr), LeituraDaCondicao::Nao);
  const auto aplicado = listar({"disable_gamedvr"});
  ASSERT_EQ(aplicado.count("disable_gamedvr"), 1u) << "aplicado continua na lista";
  EXPECT_EQ(aplicado.at("disable_gamedvr")["condicao"],
            "Aparece porque a gravação em segundo plano do Game Bar está ligada nesta máquina.");
}

TEST(ListaDeAjustes, DetalhesDoQueNaoSeOfereceOuNaoSeLe) {
  {
    PcDeLeitura pc(tl::sem_chave(MaquinaDeTeste("windows11-de-fabrica"), Raiz::HKLM,
                                    "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers\\FeatureSetUsage"));
    const auto itens = listar();
    conferir(itens, {{"gpu_hardware_scheduling", "Unavailable", false,
                      "Não oferecemos: não deu para confirmar que o driver de vídeo desta máquina é WDDM 2.7 ou mais "
                      "novo. Abaixo disso o Windows ignora este ajuste — aplicar marcaria como feito o que não teria "
                      "efeito nenhum."}});
  }
  {
    // powercfg refused: the power plan row cannot be read and says so; VBS not readable either.
    PcDeLeitura pc(MaquinaDeTeste("windows11-de-fabrica")
                       .falha("processo.iniciar", "powercfg.exe", so::ERRO_ACESSO_NEGADO)
                       .falha("powershell.script", "ajustes.vbs_em_execucao", so::ERRO_ACESSO_NEGADO));
    const auto itens = listar();
    conferir(itens, {
        {"plano_quelmo", "Unknown", false,
         "Não foi possível ler o estado atual desta configuração. Costuma ser permissão negada, Windows modificado ou "
         "política de domínio — o item fica fora do \"Vazezevr agora\" por isso."},
        {"disable_vbs", "Available", false, "Não foi possível ler se o VBS está em execução nesta máquina."},
    });
  }
  {
    PcDeLeitura pc(MaquinaDeTeste("windows11-de-fabrica").valor(Raiz::HKLM, "SIMULADO\\DeviceGuard",
                                                              "VirtualizationBasedSecurityStatus", dword(1)));
    conferir(listar(), {{"disable_vbs", "Available", false, "Agora: VBS não está em execução nesta máquina."}});
  }
}

TEST(ListaDeAjustes, ListaRefeitaQuandoOHistoricoMudaDuranteALeitura) {
  PcDeLeitura pc;
  // The first copy is taken before an apply finishes, the next ones after it.
  int copias = 0;
  const auto lista = montar_lista_conferida([&] {
    ++copias;
    Historico h;
    if (copias > 1) h.push_back(tl::entrada("mouse_precision_off"));
    return h;
  });
  const auto it = std::find_if(lista.begin(), lista.end(), [](const auto& i) { return i.id == "mouse_precision_off"; });
  ASSERT_NE(it, lista.end());
  EXPECT_EQ(it->state, OptimizationState::Applied);
}

TEST(PerfisDeAjustes, UmPerfilDeJogos) {
  PcDeLeitura pc;
  const app::LinhaDeComando* linha = app::tabela_de_comandos().achar("list_profiles");
  ASSERT_TRUE(linha);
  auto estado = app::construir_app_state();
  const nlohmann::json sem_argumentos = nlohmann::json::object();
  app::ArgumentosDoComando a("list_profiles", sem_argumentos);
  app::ContextoDoComando c{*estado, nullptr, a, *estado->execucao};
  auto r = linha->tratador(c);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dump(),
            R"([{"id":"jogos","name":"Jogos","description":"Foco em quadro estável e resposta do mouse, não em número de FPS médio. Travada de meio segundo estraga mais partida que dez quadros a menos, e é nela que estes ajustes mexem.","tradeoff":"Mantém o PC em desempenho máximo o tempo todo: gasta mais energia e esquenta mais. Em notebook na bateria, isso encurta a autonomia de forma bem visível.","optimization_ids":["disable_gamedvr","mouse_precision_off","plano_quelmo","remove_forced_hpet","clear_boot_limits"]}])");
  for (const auto& id : perfis_de_ajustes().front().optimization_ids) EXPECT_NE(achar_ajuste(id), nullptr) << id;
}

}  // namespace
}  // namespace quelmo::ajustes
