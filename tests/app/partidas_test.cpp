// The match pipeline's place in the shell: the exit sequence gives back what game mode calmed,
// undo-everything switches game mode off through its own switch-off, and the hooks other areas wait
// for are in place after start.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ajustes/aplicar.hpp"
#include "ajustes/pc_de_aplicacao.hpp"
#include "app/aplicacao_falsa.hpp"
#include "app/partidas.hpp"
#include "app/registro_de_comandos.hpp"
#include "app/saida.hpp"
#include "casca/casca.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/tarefas.hpp"
#include "estado/estado.hpp"
#include "jogos/configuracoes_gta.hpp"
#include "medicao/leituras_de_fundo.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/restaurar_tudo_partes.hpp"
#include "partida/arquivos_da_partida.hpp"
#include "partida/governador.hpp"
#include "partida/medicoes.hpp"
#include "so/pastas.hpp"

namespace quelmo::so::simulado {
void registrar_substituto_powercfg();
}

namespace quelmo::teste {
namespace {

MaquinaDeTeste com_discord() {
  MaquinaDeTeste m("windows11-de-fabrica");
  m.processo("Discord.exe", R"(C:\Users\jogador\AppData\Local\Discord\Discord.exe)");
  return m;
}

class PartidasNoApp : public PcDeAplicacao {
 protected:
  PartidasNoApp() : PcDeAplicacao(com_discord()) {
    sim::registrar_substituto_powercfg();
    estado_.historico.valor = mudancas::ler_historico_de_mudancas();
    ajustes::preencher_ganchos_da_tabela(estado_.historico.valor.ganchos);
    app::preencher_partidas(*estado_.execucao);
  }

  // Discord as game mode leaves it: idle; the record holds what it had.
  partida::Acalmado acalmado() {
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.nome == "Discord.exe") {
        EXPECT_TRUE(so::controle().definir_prioridade(p.pid, so::PRIORIDADE_OCIOSA));
        pid_ = p.pid;
        return {p.pid, p.nome, p.inicio_unix, so::PRIORIDADE_NORMAL, {partida::Eco::Tipo::NaoMexido}};
      }
    ADD_FAILURE() << "sem Discord.exe";
    return {};
  }
  std::uint32_t prioridade() { return so::controle().prioridade(pid_).value_or(0); }
  void gravar(std::string_view nome, std::string_view texto) {
    ASSERT_TRUE(so::arquivos().criar_pastas(base::obter_pasta_de_dados()));
    ASSERT_TRUE(so::arquivos().escrever(partida::na_pasta_de_dados(nome), texto));
  }
  std::vector<std::string> linhas_de_fechamento() {
    std::vector<std::string> r;
    for (const auto& l : log())
      if (l.find("fechando: Modo jogo") != std::string::npos || l.find("fechando: não desliguei") != std::string::npos) r.push_back(l);
    return r;
  }

  app::AppState estado_;
  std::uint32_t pid_ = 0;
};

TEST_F(PartidasNoApp, SaidaDevolveOQueOGovernadorDeixouAnotado) {
  // No state handed over yet: the exit cannot reach the history and does nothing.
  gravar("governador.json", partida::texto_dos_acalmados({acalmado()}));
  app::executar_passos_da_saida_pedida(0);
  EXPECT_TRUE(linhas_de_fechamento().empty());
  EXPECT_EQ(prioridade(), so::PRIORIDADE_OCIOSA);

  app::registrar_partidas(*estado_.execucao, estado_);
  app::executar_passos_da_saida_pedida(0);
  EXPECT_EQ(linhas_de_fechamento(), std::vector<std::string>{"INFO fechando: Modo jogo desligado. 1 programa(s) voltaram ao normal."});
  EXPECT_EQ(prioridade(), so::PRIORIDADE_NORMAL);
  EXPECT_FALSE(so::arquivos().ler(partida::na_pasta_de_dados("governador.json")));
  // The second pass of a normal close finds nothing left.
  app::executar_passos_da_saida_pedida(0);
  EXPECT_EQ(linhas_de_fechamento().size(), 1u);

  // Game mode on in memory, nothing in the file: switched off too.
  {
    auto& s = partida::slot_do_governador();
    std::lock_guard g(s.trava);
    s.estado.emplace();
    s.estado->acalmados = {acalmado()};
  }
  app::executar_passos_da_saida_pedida(0);
  EXPECT_EQ(linhas_de_fechamento().size(), 2u);
  EXPECT_EQ(prioridade(), so::PRIORIDADE_NORMAL);
}

TEST_F(PartidasNoApp, RestaurarTudoDesligaOModoJogoDeVerdade) {
  {
    auto& s = partida::slot_do_governador();
    std::lock_guard g(s.trava);
    s.estado.emplace();
    s.estado->acalmados = {acalmado()};
  }
  static const app::TabelaDeComandos tabela = [] {
    app::TabelaDeComandos x;
    app::registrar_comandos_de_otimizacao(x);
    return x;
  }();
  const nlohmann::json vazio = nlohmann::json::object();
  app::ArgumentosDoComando a("restaurar_tudo", vazio);
  app::ContextoDoComando c{estado_, std::make_shared<AplicacaoFalsa>(), a, *estado_.execucao};
  auto r = tabela.achar("restaurar_tudo")->tratador(c);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["partes"][0]["feito"], nlohmann::json::parse(R"(["Modo jogo desligado. 1 programa(s) voltaram ao normal."])"))
      << r->dump();
  EXPECT_EQ(prioridade(), so::PRIORIDADE_NORMAL);
  auto& s = partida::slot_do_governador();
  std::lock_guard g(s.trava);
  EXPECT_FALSE(s.estado);
}

TEST_F(PartidasNoApp, GanchosInstaladosNaAbertura) {
  // The frame-generator question sees recent matches.
  EXPECT_FALSE(jogos::gerador_de_quadros_em_uso(estado_.execucao->de<jogos::GanchosDoPerfilGrafico>()));
  partida::MedicaoAutomatica m;
  m.jogo = "FiveM_b3095_GTAProcess.exe";
  m.quando = 5;
  m.fps = 90;
  m.segundos = 20;
  m.geracao = partida::GeracaoVista::LosslessScaling;
  gravar("medicoes.json", partida::serializar_medicao_automatica({m}));
  EXPECT_TRUE(jogos::gerador_de_quadros_em_uso(estado_.execucao->de<jogos::GanchosDoPerfilGrafico>()));

  // The collector's background reading comes from the one reader of the history.
  auto cache = std::make_shared<medicao::CacheDaLeituraDeFundo>();
  medicao::atualizar_leitura_de_fundo(cache, estado_.execucao->de<medicao::FontesDaLeituraDeFundo>());
  const auto lida = cache->copia();
  ASSERT_TRUE(lida && lida->medicao);
  EXPECT_EQ(lida->medicao->jogo, "FiveM") << "by its title, as the readings' reasons name it";
  EXPECT_EQ(lida->medicao->fps, 90);

  // The roster has the pipeline's body.
  app::registrar_partidas(*estado_.execucao, estado_);
  EXPECT_FALSE(estado_.execucao->roteiro().registrar("processar_partidas",
                                                     [](app::Execucao&, const std::shared_ptr<casca::Aplicacao>&) {}));
}

}  // namespace
}  // namespace quelmo::teste
