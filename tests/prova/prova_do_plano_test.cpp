// The alternating proof of the product power plan over a simulated PC whose game runs faster or
// slower by a factor with the product plan active: the verdict, the undo after a loss, every
// refusal, and the plan made active again however the run ends.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "acesso/programas.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "ajustes/aplicar.hpp"
#include "app/aplicacao_falsa.hpp"
#include "comando_de_prova.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pendencia.hpp"
#include "prova/prova_do_plano.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/quadros/estado_quadros.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "turbo/julgamento_da_prova.hpp"

namespace quelmo::teste {
namespace {

namespace sim = so::simulado;
using J = nlohmann::ordered_json;

// The round events, and what the case does when one arrives (on the proof's thread).
class PaginaDaProva : public AplicacaoFalsa {
 public:
  std::function<void(const J&)> ao_receber;
  std::vector<J> passos;
  void emitir(std::string_view nome, std::string payload) override {
    if (nome != prova::EVENTO_DO_PASSO) return;
    auto j = J::parse(payload);
    passos.push_back(j);
    if (ao_receber) ao_receber(j);
  }
};

// ×50: each round's capture has 20 s of its clock to spare before it is killed, which at ×100 is 200 ms
// that a loaded host's capture tool can fall behind by.
MaquinaDeTeste pc_do_plano() {
  MaquinaDeTeste m("desktop-gamer");
  m.fator_do_relogio(50).elevado().processo("cs2.exe", R"(C:\Steam\cs2.exe)");
  return m.com([](sim::EstadoDaMaquina& e) {
    sim::ModeloDeQuadros q;
    q.processo = "cs2.exe";
    e.quadros.jogos.push_back(q);
  });
}

class ProvaDoPlano : public ComandoDeProva {
 protected:
  ProvaDoPlano() : ComandoDeProva(pc_do_plano()) {
    estado_.historico.valor = mudancas::ler_historico_de_mudancas();
    ajustes::preencher_ganchos_da_tabela(estado_.historico.valor.ganchos);
    anterior_ = acesso::ler_plano_ativo().value_or("");
  }
  ~ProvaDoPlano() override {
    for (auto& t : agendados_) t.join();
  }

  void aplicar_o_plano(double fator) {
    auto r = chamar("apply_optimization", {{"id", "plano_quelmo"}});
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE((*r)["success"].get<bool>()) << r->dump();
    quelmo_ = acesso::ler_plano_ativo().value_or("");
    ASSERT_TRUE(base::e_guid(quelmo_));
    ASSERT_NE(quelmo_, anterior_);
    modelo([&](sim::ModeloDeQuadros& q) {
      q.fator_por_plano = {{quelmo_, fator}};
      q.ruido_do_plano = 0.015;
    });
  }
  void modelo(const std::function<void(sim::ModeloDeQuadros&)>& f) {
    ASSERT_TRUE(pc_.maquina().anotar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      for (auto& q : e.quadros.jogos) f(q);
      return {};
    }));
  }
  Resultado<J> provar(nlohmann::json segundos = 20, std::string processo = "CS2") {
    const app::LinhaDeComando* linha = app::tabela_de_comandos().achar("provar_o_vazezevr");
    if (!linha) return std::unexpected("sem a linha");
    const nlohmann::json argumentos = {{"process", processo}, {"seconds", segundos}};
    app::ArgumentosDoComando a("provar_o_vazezevr", argumentos);
    app::ContextoDoComando c{estado_, pagina_, a, *estado_.execucao};
    return linha->tratador(c);
  }
  std::vector<sim::AtivacaoDePlano> ativacoes() {
    return pc_.maquina().consultar([](const sim::EstadoDaMaquina& e) { return e.quadros.ativacoes_de_plano; });
  }
  void fechar_o_jogo() {
    (void)pc_.maquina().mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      std::vector<std::uint32_t> pids;
      for (const auto& p : e.processos)
        if (p.nome == "cs2.exe") pids.push_back(p.pid);
      for (auto p : pids) sim::fechar_processo(e, p);
      return {};
    });
  }
  // Closes the game once the machine clock has run `segundos` more.
  void fechar_o_jogo_daqui_a(double segundos) {
    const auto alvo = so::relogio().monotonico() +
                      std::chrono::duration_cast<so::Duracao>(std::chrono::duration<double>(segundos));
    agendados_.emplace_back([this, alvo] {
      so::relogio().dormir(alvo - so::relogio().monotonico());
      fechar_o_jogo();
    });
  }
  void nao_manter_trocas_de_plano() {
    ASSERT_TRUE(pc_.maquina().anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::RegraDeFalha r;
      r.operacao = "powercfg.setactive";
      r.alvo = "*";
      r.efeito.tipo = sim::EfeitoDeFalha::Tipo::Codigo;
      e.falhas.push_back(r);
      return {};
    }));
  }
  std::string arquivo(std::string_view nome) {
    return so::arquivos().ler(base::juntar_caminho(base::obter_pasta_de_dados(), nome)).value_or("<nenhum>");
  }
  std::string log() { return so::arquivos().ler(*base::caminho_do_log()).value_or(""); }

  std::shared_ptr<PaginaDaProva> pagina_ = std::make_shared<PaginaDaProva>();
  std::string anterior_, quelmo_;
  std::vector<std::thread> agendados_;
};

TEST_F(ProvaDoPlano, GanhouPassosNaOrdemPlanoFicaERegistroConfere) {
  aplicar_o_plano(1.08);
  const auto antes = ativacoes().size();
  std::vector<std::string> marcadores;
  pagina_->ao_receber = [&](const J&) { marcadores.push_back(arquivo(prova::MARCADOR_DA_PROVA_DO_PLANO)); };
  auto r = provar(20);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["desfecho"], "Ganhou") << r->dump();
  EXPECT_EQ((*r)["jogo"], "cs2.exe");
  EXPECT_EQ((*r)["segundos_por_rodada"], 30);
  EXPECT_FALSE((*r)["contra_o_equilibrado"].get<bool>());
  EXPECT_TRUE((*r)["ficou_com_quelmo"].get<bool>());

  ASSERT_EQ(pagina_->passos.size(), 9u);
  EXPECT_EQ(pagina_->passos[0].dump(), R"({"indice":0,"total":8,"lado":null,"segundos":60})");
  for (std::size_t n = 1; n <= 8; ++n) {
    const J esperado = {{"indice", n}, {"total", 8}, {"lado", turbo::nome_do_lado(prova::ORDEM_DAS_RODADAS[n - 1])}, {"segundos", 30}};
    EXPECT_EQ(pagina_->passos[n], esperado);
    EXPECT_EQ((*r)["rodadas"][n - 1]["lado"], esperado["lado"]);
  }
  for (const auto& m : marcadores) EXPECT_EQ(m, quelmo_);

  const auto lido = turbo::ler_resultado_da_prova(r->dump()).value();
  EXPECT_EQ(turbo::julgar_rodadas_da_prova(lido.jogo, lido.quando, lido.segundos_por_rodada, lido.rodadas,
                                           lido.contra_o_equilibrado),
            lido);
  EXPECT_EQ(turbo::ler_resultado_da_prova(arquivo("prova_alternada.json")).value(), lido);
  // The stored proof, and the game's title beside the process it keeps.
  auto guardada = chamar("prova_alternada_guardada").value();
  EXPECT_EQ(guardada["titulo"], "Counter-Strike 2");
  guardada.erase("titulo");
  EXPECT_EQ(guardada, *r);

  const auto depois = ativacoes();
  ASSERT_EQ(depois.size() - antes, 9u);
  for (std::size_t n = 0; n < 8; ++n)
    EXPECT_EQ(depois[antes + n].guid, prova::ORDEM_DAS_RODADAS[n] == turbo::LadoDaRodada::ComQuelmo ? quelmo_ : anterior_);
  EXPECT_EQ(depois.back().guid, quelmo_);
  EXPECT_EQ(acesso::ler_plano_ativo().value(), quelmo_);
  EXPECT_EQ(arquivo(prova::MARCADOR_DA_PROVA_DO_PLANO), "<nenhum>");
  EXPECT_NE(log().find("[INFO] prova alternada: rodada 8/8 ComQuelmo: "), std::string::npos);
  EXPECT_NE(log().find("[INFO] prova alternada em cs2.exe: Ganhou, ficou com o QUELMO: true"), std::string::npos);
  EXPECT_EQ(mudancas::OPERACAO_LONGA.load(), mudancas::OperacaoLonga::Nenhuma);
}

TEST_F(ProvaDoPlano, IgualDentroDoRuidoFicaComOPlano) {
  aplicar_o_plano(1.00);
  auto r = provar(0);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["desfecho"], "Indistinguivel") << r->dump();
  EXPECT_EQ(acesso::ler_plano_ativo().value(), quelmo_);
}

TEST_F(ProvaDoPlano, PiorouDesfazOPlanoEVoltaAoDeAntes) {
  aplicar_o_plano(0.92);
  auto r = provar(20);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["desfecho"], "Piorou") << r->dump();
  EXPECT_FALSE((*r)["ficou_com_quelmo"].get<bool>());
  EXPECT_TRUE((*r)["falha_ao_desfazer"].is_null());
  EXPECT_EQ((*r)["leitura"], turbo::LEITURA_PIOROU);
  EXPECT_EQ(acesso::ler_plano_ativo().value(), anterior_);
  EXPECT_EQ(arquivo("changes.json").find("plano_quelmo"), std::string::npos) << arquivo("changes.json");
  for (const auto& e : estado_.historico.valor.entradas) EXPECT_NE(e.optimization_id, "plano_quelmo");
  EXPECT_EQ(turbo::ler_resultado_da_prova(arquivo("prova_alternada.json")).value(),
            turbo::ler_resultado_da_prova(r->dump()).value());
}

TEST_F(ProvaDoPlano, PiorouMasOWindowsNaoDeixaTrocarFicaComOQuelmo) {
  aplicar_o_plano(0.92);
  // From round 8's switch on, Windows answers every switch and keeps the plan it has.
  pagina_->ao_receber = [&](const J& j) {
    if (j["indice"] == 8) nao_manter_trocas_de_plano();
  };
  auto r = provar(20);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["desfecho"], "Piorou") << r->dump();
  EXPECT_TRUE((*r)["ficou_com_quelmo"].get<bool>());
  const std::string falha = (*r)["falha_ao_desfazer"].get<std::string>();
  EXPECT_TRUE(falha.ends_with("mas o ativo continua " + quelmo_ + ".")) << falha;
  EXPECT_NE((*r)["leitura"].get<std::string>().find("mas o Windows não deixou voltar ao plano de antes (" + falha + ")"),
            std::string::npos);
  EXPECT_EQ(acesso::ler_plano_ativo().value(), quelmo_);
  EXPECT_EQ(turbo::ler_resultado_da_prova(arquivo("prova_alternada.json")).value().falha_ao_desfazer, falha);
}

TEST_F(ProvaDoPlano, CondicoesAntesDaProva) {
  EXPECT_EQ(provar().error(), prova::TEXTO_SEM_PLANO_APLICADO);
  aplicar_o_plano(1.0);
  EXPECT_EQ(provar(20, "Valorant").error(),
            "Não encontrei nenhum processo com Valorant no nome. Abra o jogo antes de provar.");
  EXPECT_TRUE(provar(-5).error().starts_with("invalid args `seconds` for command `provar_o_vazezevr`"));
  EXPECT_TRUE(provar(45.5).error().starts_with("invalid args `seconds` for command `provar_o_vazezevr`"));
  struct Dona {
    mudancas::OperacaoLonga quem;
    std::string texto;
  };
  for (const auto& d : {Dona{mudancas::OperacaoLonga::Prova, "Já há uma prova rodando."},
                        Dona{mudancas::OperacaoLonga::RestaurarTudo, "O desfazer tudo já está rodando. Espere ele terminar."},
                        Dona{mudancas::OperacaoLonga::Travada, "O teste da travada está rodando. Espere ele terminar."},
                        Dona{mudancas::OperacaoLonga::MedicaoDeDesempenho, "Já há uma medição de desempenho rodando."}}) {
    mudancas::GuardaDeOperacaoLonga outra(d.quem);
    ASSERT_TRUE(outra.tomada());
    EXPECT_EQ(provar().error(), d.texto);
  }
  ASSERT_TRUE(acesso::rodar_comando("powercfg", {"/setactive", anterior_}, 60));
  EXPECT_EQ(provar().error(), prova::TEXTO_OUTRO_PLANO_ATIVO);
  ASSERT_TRUE(acesso::rodar_comando("powercfg", {"/delete", quelmo_}, 60));
  EXPECT_EQ(provar().error(), prova::TEXTO_PLANO_SUMIU);
  EXPECT_TRUE(pagina_->passos.empty());
  EXPECT_EQ(arquivo("prova_alternada.json"), "<nenhum>");
}

TEST_F(ProvaDoPlano, SegundaProvaDuranteAPrimeiraERecusada) {
  aplicar_o_plano(1.0);
  Resultado<J> segunda;
  pagina_->ao_receber = [&](const J& j) {
    if (j["indice"] == 2) segunda = provar();
  };
  ASSERT_TRUE(provar());
  EXPECT_EQ(segunda.error(), "Já há uma prova rodando.");
}

TEST_F(ProvaDoPlano, JogoFechadoNoAquecimentoOuNaQuintaRodada) {
  aplicar_o_plano(1.08);
  gravar("prova_alternada.json", "{\"guardado\": \"antes\"}");
  fechar_o_jogo_daqui_a(40);
  EXPECT_EQ(provar().error(), prova::TEXTO_FECHOU_NO_AQUECIMENTO);
  EXPECT_EQ(pagina_->passos.size(), 1u);
  EXPECT_EQ(acesso::ler_plano_ativo().value(), quelmo_);
  EXPECT_EQ(arquivo(prova::MARCADOR_DA_PROVA_DO_PLANO), "<nenhum>");
  EXPECT_EQ(arquivo("prova_alternada.json"), "{\"guardado\": \"antes\"}");

  ASSERT_TRUE(pc_.maquina().mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    sim::ProcessoSimulado p;
    p.pid = sim::novo_id(e);
    p.nome = "cs2.exe";
    p.caminho = R"(C:\Steam\cs2.exe)";
    e.processos.push_back(p);
    return {};
  }));
  pagina_->passos.clear();
  // Into round 5's 30-second measurement, after its 3-second pause.
  pagina_->ao_receber = [&](const J& j) {
    if (j["indice"] == 5) fechar_o_jogo_daqui_a(13);
  };
  EXPECT_EQ(provar().error(), prova::TEXTO_FECHOU_NO_MEIO);
  EXPECT_EQ(pagina_->passos.size(), 6u);
  EXPECT_EQ(acesso::ler_plano_ativo().value(), quelmo_);
  EXPECT_EQ(arquivo(prova::MARCADOR_DA_PROVA_DO_PLANO), "<nenhum>");
  EXPECT_EQ(arquivo("prova_alternada.json"), "{\"guardado\": \"antes\"}");
}

// A marker left by a proof cut short that does not read (a hand edit, a torn disk) is set aside with a
// warning before the new proof leaves its own, never written over.
TEST_F(ProvaDoPlano, MarcadorIlegivelDeUmaProvaCortadaVaiParaOLadoAntesDoNovo) {
  aplicar_o_plano(1.0);
  gravar(std::string(prova::MARCADOR_DA_PROVA_DO_PLANO), "{plano");
  fechar_o_jogo_daqui_a(10);
  EXPECT_EQ(provar().error(), prova::TEXTO_FECHOU_NO_AQUECIMENTO);
  EXPECT_EQ(arquivo(prova::MARCADOR_DA_PROVA_DO_PLANO), "<nenhum>");
  std::vector<std::string> de_lado;
  const auto nomes = so::arquivos().listar(base::obter_pasta_de_dados()).value();
  for (const auto& e : nomes)
    if (e.nome.starts_with(std::string(prova::MARCADOR_DA_PROVA_DO_PLANO) + ".ilegivel-")) de_lado.push_back(arquivo(e.nome));
  EXPECT_EQ(de_lado, std::vector<std::string>{"{plano"});
  EXPECT_NE(log().find("[WARN] prova_alternada_em_andamento.txt ilegível (não é o GUID de um plano de energia)"),
            std::string::npos)
      << log();
}

TEST_F(ProvaDoPlano, UmaExcecaoNoMeioAindaReativaOPlanoEApagaOMarcador) {
  aplicar_o_plano(1.0);
  ASSERT_TRUE(acesso::rodar_comando("powercfg", {"/setactive", anterior_}, 60));
  prova::PedidoDaProvaDoPlano p;
  p.pid = 0;
  const auto processos = so::informacao().processos().value();
  for (const auto& x : processos)
    if (x.nome == "cs2.exe") p.pid = x.pid;
  p.jogo = "cs2.exe";
  p.guid_comparacao = anterior_;
  p.guid_quelmo = quelmo_;
  p.segundos = 30;
  p.avisar = [](const J& j) {
    if (j["indice"] == 3) throw std::runtime_error("falha no meio");
  };
  EXPECT_THROW((void)prova::rodar_prova_alternada(p), std::runtime_error);
  EXPECT_EQ(acesso::ler_plano_ativo().value(), quelmo_);
  EXPECT_EQ(arquivo(prova::MARCADOR_DA_PROVA_DO_PLANO), "<nenhum>");
}

TEST_F(ProvaDoPlano, DesfazerDepoisDePiorarPorCaso) {
  aplicar_o_plano(1.0);
  struct Caso {
    const char* nome;
    Resultado<mudancas::OptimizationResult> historico;
    bool windows_nao_mantem;
    std::optional<std::string> aviso;  // the WARN line's reason
    std::optional<std::string> falha_comeca;
  };
  mudancas::OptimizationResult sem_sucesso;
  sem_sucesso.success = false;
  sem_sucesso.message = "o registro recusou";
  mudancas::OptimizationResult feito;
  feito.success = true;
  const std::vector<Caso> casos = {
      {"histórico desfeito", feito, false, std::nullopt, std::nullopt},
      {"já não estava aplicada não é falha", falha("Não estava aplicada."), false, std::nullopt, std::nullopt},
      {"erro do histórico, plano voltou", falha("changes.json trancado"), false, "changes.json trancado", std::nullopt},
      {"sucesso falso, plano voltou", sem_sucesso, false, "o registro recusou", std::nullopt},
      {"os dois falham", falha("changes.json trancado"), true, std::nullopt, "changes.json trancado; O Windows aceitou trocar o plano"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ASSERT_TRUE(acesso::rodar_comando("powercfg", {"/setactive", quelmo_}, 60));
    if (c.windows_nao_mantem) nao_manter_trocas_de_plano();
    const std::string log_antes = log();
    auto r = turbo::julgar_rodadas_da_prova("cs2.exe", 1, 30, {}, false);
    r.desfecho = turbo::DesfechoDaProva::Piorou;
    r.ficou_com_quelmo = false;
    r.leitura = std::string(turbo::LEITURA_PIOROU);
    prova::desfazer_o_plano_que_piorou(r, anterior_, [&] { return c.historico; });
    const std::string novo = log().substr(log_antes.size());
    const std::string aviso = "[WARN] prova alternada: o plano voltou, mas o histórico não foi desfeito: ";
    if (c.aviso)
      EXPECT_NE(novo.find(aviso + *c.aviso), std::string::npos) << novo;
    else
      EXPECT_EQ(novo.find(aviso), std::string::npos) << novo;
    if (c.falha_comeca) {
      ASSERT_TRUE(r.falha_ao_desfazer);
      EXPECT_TRUE(r.falha_ao_desfazer->starts_with(*c.falha_comeca)) << *r.falha_ao_desfazer;
      EXPECT_TRUE(r.ficou_com_quelmo);
      EXPECT_EQ(acesso::ler_plano_ativo().value(), quelmo_);
    } else {
      EXPECT_FALSE(r.falha_ao_desfazer);
      EXPECT_FALSE(r.ficou_com_quelmo);
      EXPECT_EQ(r.leitura, turbo::LEITURA_PIOROU);
      EXPECT_EQ(acesso::ler_plano_ativo().value(), anterior_);
    }
  }
}

TEST_F(ProvaDoPlano, TrocaRecusadaNaPrimeiraRodadaOuNaVoltaFinal) {
  aplicar_o_plano(1.0);
  auto recusar_a_troca_para = [&](const std::string& guid) {
    ASSERT_TRUE(pc_.maquina().anotar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::RegraDeFalha r;
      r.operacao = "processo.iniciar";
      r.alvo = "powercfg.exe /setactive " + guid;
      r.efeito.codigo = so::ERRO_ACESSO_NEGADO;
      r.vezes = 1;
      e.falhas.push_back(r);
      return {};
    }));
  };
  gravar("prova_alternada.json", "{}");

  // Round 1's switch to the comparison plan is refused: no round event, the product plan back.
  recusar_a_troca_para(anterior_);
  auto r = provar();
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
  ASSERT_EQ(pagina_->passos.size(), 1u);
  EXPECT_EQ(pagina_->passos[0]["indice"], 0);
  EXPECT_EQ(acesso::ler_plano_ativo().value(), quelmo_);
  EXPECT_EQ(arquivo(prova::MARCADOR_DA_PROVA_DO_PLANO), "<nenhum>");

  // Eight good rounds, then the way back refused: no rounds, the marker gone all the same.
  pagina_->passos.clear();
  pagina_->ao_receber = [&](const J& j) {
    if (j["indice"] == 8) recusar_a_troca_para(quelmo_);
  };
  r = provar();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("O teste terminou, mas o Windows não reativou o plano do QUELMO (")) << r.error();
  EXPECT_TRUE(r.error().ends_with("). Aperte \"Vazezevr agora\" de novo.")) << r.error();
  EXPECT_EQ(pagina_->passos.size(), 9u);
  EXPECT_NE(log().find("[WARN] prova alternada: o plano do QUELMO não voltou: "), std::string::npos);
  EXPECT_EQ(arquivo(prova::MARCADOR_DA_PROVA_DO_PLANO), "<nenhum>");
  EXPECT_EQ(arquivo("prova_alternada.json"), "{}");
}

TEST(PlanoDeComparacao, SoUmGuidConferidoListadoENaoOQuelmo) {
  const std::string quelmo = "11111111-2222-3333-4444-555555555555";
  const std::string meu = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
  const std::vector<acesso::PlanoDaLista> lista = {
      {std::string(prova::GUID_DO_EQUILIBRADO), "Equilibrado"}, {meu, "Alto desempenho"}, {quelmo, "QUELMO"}};
  struct Caso {
    const char* nome;
    std::vector<mudancas::ChangeRecord> mudancas;
    std::string guid;
    bool equilibrado;
  };
  const std::vector<Caso> casos = {
      {"o de antes", {mudancas::PowerPlan{meu}}, meu, false},
      {"em maiúsculas", {mudancas::PowerPlan{"8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C"}}, "8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C", false},
      {"vazio", {mudancas::PowerPlan{""}}, std::string(prova::GUID_DO_EQUILIBRADO), true},
      {"o próprio QUELMO", {mudancas::PowerPlan{quelmo}}, std::string(prova::GUID_DO_EQUILIBRADO), true},
      {"não listado", {mudancas::PowerPlan{"99999999-2222-3333-4444-555555555555"}}, std::string(prova::GUID_DO_EQUILIBRADO), true},
      {"argumento escondido", {mudancas::PowerPlan{meu + " /hibernate off"}}, std::string(prova::GUID_DO_EQUILIBRADO), true},
      {"sem mudança de plano", {}, std::string(prova::GUID_DO_EQUILIBRADO), true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    mudancas::AppliedOptimization e;
    e.optimization_id = "plano_quelmo";
    e.changes = c.mudancas;
    const auto p = prova::escolher_plano_de_comparacao(e, lista, quelmo);
    EXPECT_EQ(p.guid, c.guid);
    EXPECT_EQ(p.contra_o_equilibrado, c.equilibrado);
  }
}

}  // namespace
}  // namespace quelmo::teste
