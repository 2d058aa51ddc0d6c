// "Vazezevr agora" through its command over the factory Windows 11 machine: the restore point, the
// batch's progress steps, one result per row, and the machine at each row's target afterwards.
#include "ajustes/otimizar_agora.hpp"

#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "ajustes/aplicar.hpp"
#include "ajustes/estado_do_ajuste.hpp"
#include "ajustes/pc_de_aplicacao.hpp"
#include "app/aplicacao_falsa.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "app/inicio.hpp"
#include "estado/preferencias.hpp"
#include "app/registro_de_comandos.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pontos_de_restauracao.hpp"

namespace quelmo::teste {
namespace {

using so::Raiz;

constexpr std::string_view RESTAURACAO = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SystemRestore";

// Built once, on first use, with only two groups of commands registered; the lookup of a command
// from another group fails in chamar.
const app::TabelaDeComandos& tabela() {
  static const app::TabelaDeComandos t = [] {
    app::TabelaDeComandos x;
    app::registrar_comandos_de_otimizacao(x);
    app::registrar_comandos_de_ajustes(x);
    return x;
  }();
  return t;
}

// Runs commands against one AppState kept for the whole case, so the history left by one call
// decides what the next call still finds to do. The base class installs the machine before this
// constructor reads the history from it.
class VazezevrAgora : public PcDeAplicacao {
 protected:
  VazezevrAgora() : aplicacao_(std::make_shared<AplicacaoFalsa>()) {
    estado_.historico.valor = mudancas::ler_historico_de_mudancas();
    // Has to follow the assignment above: replacing the whole history value afterwards would also
    // replace the hooks filled in here.
    ajustes::preencher_ganchos_da_tabela(estado_.historico.valor.ganchos);
    app::publicar_app_global(aplicacao_);
    protecao_do_sistema(true);
  }

  // Hands the handler's error back instead of failing the test, so cases can check refusals too.
  // Without a command name it runs optimize_now.
  Resultado<nlohmann::ordered_json> chamar(nlohmann::json argumentos = nlohmann::json::object(),
                                           const std::string& comando = "optimize_now") {
    const app::LinhaDeComando* linha = tabela().achar(comando);
    if (!linha) return falha("sem a linha " + comando);
    app::ArgumentosDoComando a(comando, argumentos);
    app::ContextoDoComando c{estado_, nullptr, a, *estado_.execucao};
    return linha->tratador(c);
  }

  // Each level's id → what the levels command says its batch would apply now.
  std::map<std::string, std::vector<std::string>> a_aplicar() {
    std::map<std::string, std::vector<std::string>> r;
    auto niveis = chamar(nlohmann::json::object(), "niveis_de_vazezevcao");
    EXPECT_TRUE(niveis) << niveis.error();
    // A failed call leaves the map empty, and a caller that expects three levels stops there.
    if (niveis)
      for (const auto& n : *niveis) r[n["id"].get<std::string>()] = n["a_aplicar"].get<std::vector<std::string>>();
    return r;
  }

  void protecao_do_sistema(bool ligada) {
    // Writes straight into the simulated machine's state; 1 in RPSessionInterval stands for
    // protection on and 0 for off.
    ASSERT_TRUE(pc_.maquina->anotar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::definir_valor(e.registro, Raiz::HKLM, std::string(RESTAURACAO), "RPSessionInterval",
                         sim::valor_dword(ligada ? 1 : 0));
      // No 24-hour wait between points: only the program itself can keep a point from being taken.
      sim::definir_valor(e.registro, Raiz::HKLM, std::string(RESTAURACAO), "SystemRestorePointCreationFrequency",
                         sim::valor_dword(0));
      return {};
    }));
  }

  // The "optimize:step" payloads sent so far, in order.
  std::vector<nlohmann::json> passos() {
    std::vector<nlohmann::json> r;
    const std::string prefixo = "evento:optimize:step ";
    // Keeps only events with this prefix and parses the rest as JSON. The result is plain
    // nlohmann::json, which sorts its keys, so the comparisons below do not depend on key order.
    for (const auto& p : aplicacao_->pedidos->copia())
      if (p.starts_with(prefixo)) r.push_back(nlohmann::json::parse(p.substr(prefixo.size())));
    return r;
  }

  std::size_t pontos() { return mudancas::listar_pontos_de_restauracao().size(); }

  std::vector<std::string> ids_da_resposta(const nlohmann::ordered_json& r) {
    std::vector<std::string> ids;
    for (const auto& x : r) ids.push_back(x["id"].get<std::string>());
    return ids;
  }

  std::shared_ptr<AplicacaoFalsa> aplicacao_;
  app::AppState estado_;
};

TEST_F(VazezevrAgora, SeguroNaFabricaPontoPrimeiroDepoisCadaItemNaOrdem) {
  auto r = chamar({{"nivel", "Seguro"}});
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(r->is_array());
  const std::size_t n = r->size();
  ASSERT_GT(n, 0u);

  const auto p = passos();
  // Two events for the restore point and two for each row: a batch of 3 rows sends 8.
  ASSERT_EQ(p.size(), 2 + 2 * n);
  // The point is told before it is asked for and after, and only then does the first row begin.
  EXPECT_EQ(p[0], (nlohmann::json{{"index", 0}, {"total", 0}, {"name", "Ponto de restauração do Windows"}, {"stage", "started"},
                        {"message", ""}, {"changes", nlohmann::json::array()}, {"success", true}}));
  // Index 0 and total 0 mark the restore point's events; rows count from 1 and carry the batch
  // size.
  EXPECT_EQ(p[1], (nlohmann::json{{"index", 0}, {"total", 0}, {"name", "Ponto de restauração do Windows"}, {"stage", "finished"},
                        {"message", "Ponto de restauração criado (1 no total)."}, {"changes", nlohmann::json::array()},
                        {"success", true}}));
  EXPECT_EQ(pontos(), 1u);
  EXPECT_EQ(mudancas::listar_pontos_de_restauracao()[0].description, "QUELMO - antes de vazezevr");

  std::vector<std::string> ids;
  for (std::size_t k = 1; k <= n; ++k) {
    SCOPED_TRACE(k);
    const auto& resultado = (*r)[k - 1];
    // Row k starts at position 2k and finishes at 2k + 1, because the restore point holds
    // positions 0 and 1. Row 1 is therefore at 2 and 3.
    const nlohmann::json& comecou = p[2 * k];
    const nlohmann::json& terminou = p[2 * k + 1];
    const auto* ajuste = ajustes::achar_ajuste(resultado["id"].get<std::string>());
    // Must stop the case here, since the next line reads the name through this pointer.
    ASSERT_NE(ajuste, nullptr);
    EXPECT_EQ(comecou, (nlohmann::json{{"index", k}, {"total", n}, {"name", ajuste->name}, {"stage", "started"},
                              {"message", ""}, {"changes", nlohmann::json::array()}, {"success", true}}));
    // The finishing event has to repeat the message, changes and success of the row's result, so a
    // listener to the events and the caller see the same outcome.
    EXPECT_EQ(terminou, (nlohmann::json{{"index", k}, {"total", n}, {"name", ajuste->name}, {"stage", "finished"},
                              {"message", resultado["message"]}, {"changes", resultado["changes"]},
                              {"success", resultado["success"]}}));
    EXPECT_TRUE(resultado["success"]) << resultado["message"];
    ids.push_back(resultado["id"].get<std::string>());
  }

  // Catalogue order, each row recorded once, and Windows at every action's target.
  std::vector<std::string> na_tabela;
  for (const auto& e : ajustes::tabela_de_ajustes())
    if (std::find(ids.begin(), ids.end(), e.id) != ids.end()) na_tabela.emplace_back(e.id);
  // Walking the catalogue and keeping the returned ids gives each id once in table order. Equality
  // therefore fails on a wrong order and also on a repeated id.
  EXPECT_EQ(ids, na_tabela);
  std::vector<std::string> gravados;
  for (const auto& e : estado_.historico.valor.entradas) gravados.push_back(e.optimization_id);
  EXPECT_EQ(gravados, ids);
  // Drops the cached readings and simulated system parameters, so the states below are read anew
  // and do not come from before the batch.
  esquecer_o_lado_de_aplicar();
  for (const auto& id : ids) {
    SCOPED_TRACE(id);
    for (const auto& acao : ajustes::achar_ajuste(id)->actions) {
      const auto e = ajustes::estado_da_acao(acao);
      // An action that does not apply to this machine counts as settled; any other state short of
      // the target fails.
      EXPECT_TRUE(e == ajustes::EstadoDaAcao::JaNoAlvo || e == ajustes::EstadoDaAcao::NaoSeAplica)
          << ajustes::forma_de_depuracao(acao);
    }
  }

  std::string lista;
  // Joins the ids with a comma and a space, exactly as the log line searched for below has them.
  for (const auto& id : ids) lista += (lista.empty() ? "" : ", ") + id;
  const auto linhas = log();
  EXPECT_NE(std::find(linhas.begin(), linhas.end(),
                      "INFO lote do Vazezevr agora: " + std::to_string(n) + " item(ns) pendente(s): " + lista),
            linhas.end());
}

TEST_F(VazezevrAgora, LoteVazioNaoGastaOPontoDeRestauracao) {
  auto primeira = chamar({{"nivel", "Seguro"}});
  ASSERT_TRUE(primeira) << primeira.error();
  ASSERT_EQ(pontos(), 1u);
  // Events pile up over the whole case, so the second run is measured against this count.
  const std::size_t eventos = passos().size();

  // Everything taken is in the history now: nothing left, and Windows' allowance is left alone.
  auto segunda = chamar({{"nivel", "Seguro"}});
  ASSERT_TRUE(segunda) << segunda.error();
  // The answer must be an empty array; a null would dump as "null" and fail.
  EXPECT_EQ(segunda->dump(), "[]");
  EXPECT_EQ(passos().size(), eventos);
  EXPECT_EQ(pontos(), 1u);
  // The space after the colon stays even with no ids to list. Being the last line, it also shows
  // that an empty batch logs nothing further.
  EXPECT_EQ(log().back(), "INFO lote do Vazezevr agora: 0 item(ns) pendente(s): ");
}

TEST_F(VazezevrAgora, OnlySoRestringe) {
  struct Caso {
    const char* nome;
    nlohmann::json only;
    std::vector<std::string> esperado;
  };
  // disable_vbs is neither taken by itself nor a member of the level: `only` never forces it in.
  const Caso casos[] = {
      {"lista vazia", nlohmann::json::array(), {}},
      {"só o que não entra sozinho", nlohmann::json{"disable_vbs", "nao_existe"}, {}},
      {"um que entra", nlohmann::json{"disable_vbs", "mouse_precision_off", "nao_existe"}, {"mouse_precision_off"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // No level is given, which is why the log lines below speak of "lote de perfil" and not of
    // "lote do Vazezevr agora".
    auto r = chamar({{"only", c.only}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(ids_da_resposta(*r), c.esperado);
  }
  const auto linhas = log();
  // Two of the three cases select nothing, yet each still logs its batch with a count of zero.
  EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "INFO lote de perfil: 0 item(ns) pendente(s): "), 2);
  EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "INFO lote de perfil: 1 item(ns) pendente(s): mouse_precision_off"),
            1);
  EXPECT_EQ(pontos(), 1u);  // only the run that had a row took one
}

TEST_F(VazezevrAgora, PontoQueFalhaNaoParaOLoteEPreferenciaDesligadaNaoPede) {
  // With protection off the point is refused, but the row must still be applied and reported.
  protecao_do_sistema(false);
  auto r = chamar({{"only", {"mouse_precision_off"}}});
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 1u);
  auto p = passos();
  // A refused point still sends its pair of events: two for the point and two for the single row.
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0]["stage"], "started");
  // The refusal says why and what mends it, and names the command that does.
  EXPECT_EQ(p[1], (nlohmann::json{{"index", 0}, {"total", 0}, {"name", "Ponto de restauração do Windows"}, {"stage", "finished"},
                        {"message", mudancas::TEXTO_DA_PROTECAO_DESLIGADA}, {"changes", nlohmann::json::array()},
                        {"success", false}, {"conserto", "enable_system_protection"}}));
  EXPECT_EQ(p[2]["index"], 1);
  EXPECT_TRUE((*r)[0]["success"]);
  const auto linhas = log();
  EXPECT_NE(std::find_if(linhas.begin(), linhas.end(),
                         [](const std::string& l) {
                           // Only the fixed beginning is compared, because the rest of the line
                           // can vary.
                           return l.starts_with("INFO ponto de restauração antes do lote: não criado em ");
                         }),
            linhas.end());

  // Protection is turned on again so that the missing point below can come only from the
  // preference.
  protecao_do_sistema(true);
  ASSERT_TRUE(app::alterar_preferencias([](app::Preferences& pr) { pr.restore_point_before_batch = false; }));
  // A different row is needed here: mouse_precision_off is already in the history and would give
  // an empty batch.
  auto sem_ponto = chamar({{"only", {"disable_gamedvr"}}});
  ASSERT_TRUE(sem_ponto) << sem_ponto.error();
  ASSERT_EQ(sem_ponto->size(), 1u);
  p = passos();
  // Four events from the first run plus two for this row: with the preference off, the point is
  // not even announced.
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[4]["index"], 1);
  EXPECT_EQ(pontos(), 0u);
}

TEST_F(VazezevrAgora, NiveisEscolhemOLote) {
  const auto ids = [&](std::optional<ajustes::NivelDeAjustes> nivel) {
    std::vector<std::string> r;
    // Calls the selection directly and applies nothing, so each level is judged against the same
    // unchanged machine and history.
    for (const auto* e : ajustes::escolher_lote({std::nullopt, nivel, true}, estado_.historico.valor.entradas))
      r.emplace_back(e->id);
    return r;
  };
  const auto nenhum = ids(std::nullopt);
  // Choosing Experimental takes the same batch as choosing no level; its further members are not
  // applied in one go.
  EXPECT_EQ(ids(ajustes::NivelDeAjustes::Experimental), nenhum);
  const auto competitivo = ids(ajustes::NivelDeAjustes::Competitivo);
  EXPECT_GT(competitivo.size(), nenhum.size());
  // Together with the size check above, this makes the Competitivo batch a strict superset of the
  // batch without a level.
  for (const auto& id : nenhum) EXPECT_NE(std::find(competitivo.begin(), competitivo.end(), id), competitivo.end()) << id;
}

// The count a level's tile shows is the batch the button then applies, and after it nothing is left.
TEST_F(VazezevrAgora, CadaNivelDizOQueOLoteVaiAplicar) {
  // Taken before the batch runs, since applying it changes the answer.
  const auto antes = a_aplicar();
  ASSERT_EQ(antes.size(), 3u);
  const auto& competitivo = antes.at("Competitivo");
  EXPECT_GT(competitivo.size(), antes.at("Seguro").size());
  auto r = chamar({{"nivel", "Competitivo"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(ids_da_resposta(*r), competitivo);
  // Experimental is empty too, because its batch is contained in the one just applied.
  for (const auto& [nivel, ids] : a_aplicar()) EXPECT_EQ(ids, std::vector<std::string>{}) << nivel;
}

TEST_F(VazezevrAgora, ArgumentoQueNaoServeOuAppAbrindoNaoFazemNada) {
  struct Caso {
    const char* nome;
    nlohmann::json argumentos;
    std::string prefixo;
  };
  // Only the start of each error is fixed: it names the argument and the command, and the parser's
  // own wording follows.
  const Caso casos[] = {
      {"nível em minúsculas", {{"nivel", "competitivo"}}, "invalid args `nivel` for command `optimize_now`: "},
      {"nível número", {{"nivel", 1}}, "invalid args `nivel` for command `optimize_now`: "},
      {"nível objeto com valor", {{"nivel", {{"Seguro", 1}}}}, "invalid args `nivel` for command `optimize_now`: "},
      {"only texto", {{"only", "mouse_precision_off"}}, "invalid args `only` for command `optimize_now`: "},
      {"only com número", {{"only", {1}}}, "invalid args `only` for command `optimize_now`: "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto r = chamar(c.argumentos);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(c.prefixo)) << r.error();
  }
  // The object form of a level is accepted.
  auto objeto = chamar({{"nivel", {{"Seguro", nullptr}}}, {"only", nlohmann::json::array()}});
  // The empty "only" list keeps this accepted call from applying a row, so the checks at the end
  // still hold.
  EXPECT_TRUE(objeto) << objeto.error();

  {
    // Another run over the same machine, before its setup stored the handle.
    so::GuardaDePlataforma outra_execucao(std::make_shared<so::Plataforma>(*so::plataforma_atual()));
    auto abrindo = chamar({{"nivel", "Seguro"}});
    ASSERT_FALSE(abrindo);
    // The level itself is valid, so the refusal comes from the run not being ready. The guard ends
    // with this block, and the checks below see the first platform again.
    EXPECT_EQ(abrindo.error(), app::TEXTO_AINDA_ABRINDO);
  }

  // Covers all the calls above, accepted or refused: no event, no history entry and no restore
  // point.
  EXPECT_TRUE(passos().empty());
  EXPECT_TRUE(estado_.historico.valor.entradas.empty());
  EXPECT_EQ(pontos(), 0u);
}

}  // namespace
}  // namespace quelmo::teste
