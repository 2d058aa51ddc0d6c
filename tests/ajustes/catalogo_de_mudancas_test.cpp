// The change catalogue and the refused myths, as the page gets them from their commands.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "ajustes/ajuste.hpp"
#include "ajustes/catalogo_de_mudancas.hpp"
#include "ajustes/mitos.hpp"
#include "ajustes/niveis.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/plataforma.hpp"

namespace quelmo::ajustes {
namespace {

using Json = nlohmann::ordered_json;
using Textos = std::vector<std::string>;

const Textos FIXAS = {"plano_energia",   "trim",           "prova_alternada",   "motor_energia",
                      "nvidia_global",   "nvidia_perfil_jogo", "nvidia_limite_fps", "config_jogo_unreal",
                      "config_jogo_fivem", "config_motor",  "monitor_hz",        "auto_cpu_set",
                      "modo_jogo",       "servicos_terceiros", "tarefas_agendadas", "inicializacao",
                      "bloatware",       "paginacao",      "cache_shader",      "cache_fivem",
                      "ponto_de_restauracao", "prioridade_na_rede", "placa_prova", "banda_de_fundo",
                      "teste_da_travada"};

Json chamar(std::string_view nome) {
  const app::LinhaDeComando* linha = app::tabela_de_comandos().achar(nome);
  EXPECT_TRUE(linha) << nome;
  if (!linha) return nullptr;
  EXPECT_EQ(linha->forma, app::Forma::SincronoValor);
  const nlohmann::json args = nlohmann::json::object();
  app::ArgumentosDoComando a(nome, args);
  app::AppState estado;
  app::ContextoDoComando c{estado, nullptr, a, *estado.execucao};
  auto r = linha->tratador(c);
  EXPECT_TRUE(r) << (r ? "" : r.error());
  return r ? *r : nullptr;
}

Textos chaves(const Json& objeto) {
  Textos r;
  for (const auto& [k, v] : objeto.items()) r.push_back(k);
  return r;
}

Textos ids(const Json& lista) {
  Textos r;
  for (const auto& l : lista) r.push_back(l["id"]);
  return r;
}

Textos tweaks_nao_retirados() {
  Textos r;
  for (const auto& e : tabela_de_ajustes())
    if (!ajuste_retirado(e.id)) r.emplace_back(e.id);
  return r;
}

const Json* linha_de(const Json& lista, std::string_view id) {
  for (const auto& l : lista)
    if (l["id"] == id) return &l;
  return nullptr;
}

class CatalogoDeMudancas : public ::testing::Test {
 protected:
  // The switched-off list belongs to a run: the cases run on a machine of their own.
  so::simulado::MaquinaPronta pc_ = so::simulado::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda_{pc_.plataforma};
};

TEST_F(CatalogoDeMudancas, FixasPrimeiroDepoisOsAjustesNaoRetiradosNaOrdemDaTabela) {
  const Json j = chamar("o_que_o_quelmo_altera");
  ASSERT_TRUE(j.is_array());
  Textos esperado = FIXAS;
  const Textos ajustes = tweaks_nao_retirados();
  esperado.insert(esperado.end(), ajustes.begin(), ajustes.end());
  EXPECT_EQ(ids(j), esperado);
  ASSERT_LT(ajustes.size(), tabela_de_ajustes().size());  // the built-in retired ids are in the table

  const Textos campos = {"id", "titulo", "modulo", "o_que_muda", "risco", "escopo",
                         "precisa_reiniciar", "refaz_sozinho", "desfazer"};
  for (const auto& l : j) EXPECT_EQ(chaves(l), campos) << l["id"];
  for (std::size_t i = FIXAS.size(); i < j.size(); ++i) {
    const auto& l = j[i];
    const auto* e = achar_ajuste(l["id"].get<std::string>());
    ASSERT_TRUE(e);
    EXPECT_EQ(l["titulo"], e->name);
    EXPECT_EQ(l["o_que_muda"], e->description);
    EXPECT_EQ(l["modulo"], "catalog");
    EXPECT_EQ(l["escopo"], "Windows");
    EXPECT_EQ(l["refaz_sozinho"], false);
    EXPECT_EQ(l["precisa_reiniciar"], e->requires_restart) << e->id;
    // No row of this table deletes files.
    EXPECT_EQ(l["desfazer"], "Devolve o valor anterior, guardado no histórico.") << e->id;
  }
}

TEST_F(CatalogoDeMudancas, LinhasFixasExatas) {
  const Json j = chamar("o_que_o_quelmo_altera");
  const auto* plano = linha_de(j, "plano_energia");
  ASSERT_TRUE(plano);
  EXPECT_EQ(plano->dump(),
            R"({"id":"plano_energia","titulo":"Plano de energia QUELMO","modulo":"planoenergia",)"
            R"("o_que_muda":"Cria um plano próprio, copiado do Equilibrado, e o ativa. O plano que você usava não é )"
            R"(tocado. Disco, Wi-Fi, multimídia e preferência de placa.","risco":"Baixo","escopo":"Windows",)"
            R"("precisa_reiniciar":false,"refaz_sozinho":false,)"
            R"("desfazer":"Reativa o plano que estava ativo antes (fica no histórico)."})");
  const auto* cpu = linha_de(j, "auto_cpu_set");
  ASSERT_TRUE(cpu);
  EXPECT_EQ((*cpu)["desfazer"],
            "\"Esquecer\", ou fechar o jogo: afinidade morre com o processo. Com anticheat rodando, o QUELMO nem mexe.");
  EXPECT_EQ((*cpu)["escopo"], "Jogo");

  struct Caso {
    const char* id;
    const char* risco;
    const char* escopo;
    bool reiniciar;
    bool refaz;
  };
  for (const Caso& c : {Caso{"nvidia_global", "Medio", "Driver", false, false},
                        Caso{"bloatware", "Alto", "Windows", false, false},
                        Caso{"paginacao", "Medio", "Windows", true, false},
                        Caso{"cache_shader", "Medio", "Arquivo", false, true},
                        Caso{"teste_da_travada", "Baixo", "Windows", false, false}}) {
    const auto* l = linha_de(j, c.id);
    ASSERT_TRUE(l) << c.id;
    EXPECT_EQ((*l)["risco"], c.risco) << c.id;
    EXPECT_EQ((*l)["escopo"], c.escopo) << c.id;
    EXPECT_EQ((*l)["precisa_reiniciar"], c.reiniciar) << c.id;
    EXPECT_EQ((*l)["refaz_sozinho"], c.refaz) << c.id;
  }
}

TEST_F(CatalogoDeMudancas, RiscoDosAjustesDaTabela) {
  const Json j = chamar("o_que_o_quelmo_altera");
  struct Caso {
    const char* id;
    const char* risco;
  };
  for (const Caso& c : {Caso{"disable_vbs", "Alto"}, Caso{"mitigacoes_spectre_fora", "Alto"},
                        Caso{"gpu_hardware_scheduling", "Medio"}, Caso{"disable_memory_compression", "Medio"},
                        Caso{"gpu_msi_mode", "Medio"}, Caso{"disable_gamedvr", "Baixo"}}) {
    ASSERT_FALSE(ajuste_retirado(c.id)) << c.id;
    const auto* l = linha_de(j, c.id);
    ASSERT_TRUE(l) << c.id;
    EXPECT_EQ((*l)["risco"], c.risco) << c.id;
  }
}

// The first rule that holds decides, over rows made for the purpose (the real table has no
// irreversible row).
TEST_F(CatalogoDeMudancas, ARegraDeRiscoQueValePrimeiroDecide) {
  struct Caso {
    const char* nome;
    std::string_view id;
    bool seguranca;
    bool reversivel;
    bool nota_de_fps;
    RiscoDaAlteracao risco;
  };
  const Caso casos[] = {
      {"troca de segurança vence tudo", "disable_gamedvr", true, true, true, RiscoDaAlteracao::Alto},
      {"irreversível vence a nota de FPS", "disable_gamedvr", false, false, true, RiscoDaAlteracao::Alto},
      {"nota de FPS", "disable_gamedvr", false, true, true, RiscoDaAlteracao::Medio},
      {"classe de especialista", "gpu_msi_mode", false, true, false, RiscoDaAlteracao::Medio},
      {"nada disso", "disable_gamedvr", false, true, false, RiscoDaAlteracao::Baixo},
  };
  for (const Caso& c : casos) {
    OptimizationEntry e;
    e.id = c.id;
    e.name = "Nome";
    e.description = "Descrição";
    e.security_tradeoff = c.seguranca;
    e.reversible = c.reversivel;
    if (c.nota_de_fps) e.risco_de_fps = RiscoDeFps{"sempre", CustoDeFps::FpsMedio};
    const TipoDeAlteracao a = alteracao_do_ajuste(e);
    EXPECT_EQ(a.risco, c.risco) << c.nome;
    EXPECT_EQ(a.desfazer, c.reversivel ? "Devolve o valor anterior, guardado no histórico." : "NÃO TEM: apaga arquivo.")
        << c.nome;
  }
}

TEST_F(CatalogoDeMudancas, AjusteDesligadoPelaEquipeSaiDoCatalogo) {
  const Textos antes = ids(chamar("o_que_o_quelmo_altera"));
  substituir_ajustes_desligados({"disable_gamedvr", "gpu_msi_mode"});
  const Textos depois = ids(chamar("o_que_o_quelmo_altera"));
  Textos esperado = antes;
  std::erase_if(esperado, [](const std::string& id) { return id == "disable_gamedvr" || id == "gpu_msi_mode"; });
  EXPECT_EQ(depois, esperado);
  EXPECT_EQ(depois.size(), antes.size() - 2);
}

TEST(MitosRecusados, VinteESeisLinhasNaOrdemComSuasChaves) {
  const Json j = chamar("o_que_nao_fazemos");
  ASSERT_TRUE(j.is_array());
  ASSERT_EQ(j.size(), tabela_de_mitos().size());
  EXPECT_EQ(j.size(), 26u);
  std::set<std::string> unicos;
  for (const auto& l : j) {
    EXPECT_EQ(chaves(l), (Textos{"id", "nome", "natureza", "porque"}));
    const std::string n = l["natureza"];
    EXPECT_TRUE(n == "Placebo" || n == "Redundante" || n == "Prejudicial") << n;
    unicos.insert(l["id"].get<std::string>());
  }
  EXPECT_EQ(unicos.size(), j.size());
  EXPECT_EQ(j.front()["id"], "nagle");
  EXPECT_EQ(j.back()["id"], "fundo_em_outros_nucleos");
  EXPECT_EQ(j.back()["natureza"], "Redundante");
  EXPECT_EQ(j[0]["nome"], "Desligar o algoritmo de Nagle para \"baixar o ping\"");
  EXPECT_EQ(j[0]["natureza"], "Placebo");
  EXPECT_EQ(j[22]["id"], "uac_desligado");
  EXPECT_EQ(j[22]["natureza"], "Prejudicial");
  EXPECT_EQ(j[4].dump(),
            R"({"id":"dns_para_ping","nome":"Trocar o DNS para \"diminuir o ping\" no jogo","natureza":"Placebo",)"
            R"("porque":"O DNS só é consultado para descobrir o endereço do servidor, uma vez, antes de conectar. )"
            R"(Durante a partida o jogo fala direto com o endereço, e o DNS não participa de nenhum pacote. Um DNS )"
            R"(mais rápido encurta o carregamento de uma página de internet; o ping do jogo continua o mesmo."})");
}

}  // namespace
}  // namespace quelmo::ajustes
