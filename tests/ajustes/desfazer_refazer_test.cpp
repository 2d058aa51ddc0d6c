// Undoing one entry from the page: the change model's outcomes reach the page unchanged, and the
// quality gate stops watching exactly the entries of the undone id.
#include <optional>

#include "ajustes/comandos_de_mudancas.hpp"
#include "partida/portao.hpp"
#include "so/pastas.hpp"

namespace quelmo::teste {
namespace {

class Desfazer : public ComandosDeMudancas {
 protected:
  // Writes the gate file as raw text, creating the data folder first. A failed ASSERT in a helper
  // leaves the helper alone and the test body goes on, though the test is still marked as failed.
  void portao(const std::string& texto) {
    ASSERT_TRUE(so::arquivos().criar_pastas(base::obter_pasta_de_dados()));
    ASSERT_TRUE(so::arquivos().escrever(partida::montar_caminho_do_portao().value(), texto));
  }
  // A file that can't be read gives a marker that is neither empty nor JSON, so it can't be taken
  // for real content in a comparison.
  std::string portao() { return so::arquivos().ler(partida::montar_caminho_do_portao().value()).value_or("<sem arquivo>"); }
  // Lists the watched ids in file order with duplicates kept. An entry without an id shows as "?",
  // so it still counts in the comparison.
  std::vector<std::string> vigiados() {
    std::vector<std::string> ids;
    auto j = nlohmann::json::parse(portao(), nullptr, false);
    for (const auto& v : j.value("vigiados", nlohmann::json::array())) ids.push_back(v.value("id", "?"));
    return ids;
  }
};

// The id is pasted in without escaping, so it must hold no quote or backslash.
std::string vigiado(const std::string& id) {
  return R"({"id":")" + id + R"(","nome":"n","processo":"jogo.exe","aplicado_em":1765000000})";
}

// A gate file with one earlier decision, which every rewrite must keep.
std::string com_vigiados(const std::string& lista) {
  // The spacing is written by hand, with a blank after the colon of "vigiados", so a byte
  // comparison also notices a rewrite that keeps the data but lays it out anew.
  return R"({"vigiados": [)" + lista + R"(], "decididos": [{"vigiado":)" + vigiado("antigo") +
         R"(,"veredito":"Melhorou","quando":1765000001}]})";
}

TEST_F(Desfazer, PortaoDeixaDeVigiarSoOMesmoIdByteAByte) {
  // The expected message depends on whether the tweak was applied, and the expected file on
  // whether the id was watched; the rows vary the two separately.
  struct Caso {
    std::string nome;
    bool aplicado;
    std::vector<std::string> vigiados_antes;
    std::string mensagem;
    std::vector<std::string> vigiados_depois;  // empty with `intocado`: the file stays byte for byte
    bool intocado;
  };
  // In the first row the watch list has four entries. Both exact "disable_gamedvr" go, and "outro"
  // and the upper-case id stay in their order, so ids are compared with case and all duplicates
  // are removed.
  const std::vector<Caso> casos = {
      {"aplicado e vigiado duas vezes", true, {"disable_gamedvr", "outro", "disable_gamedvr", "DISABLE_GAMEDVR"},
       "Desativar gravação em segundo plano (Game DVR) foi desfeita.", {"outro", "DISABLE_GAMEDVR"}, false},
      {"fora do histórico mas vigiado", false, {"disable_gamedvr"}, "Não estava aplicada.", {}, false},
      {"aplicado e não vigiado", true, {"outro"}, "Desativar gravação em segundo plano (Game DVR) foi desfeita.", {}, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string lista;
    for (const auto& v : c.vigiados_antes) lista += (lista.empty() ? "" : ",") + vigiado(v);
    // This text is from before the apply, so when the file is expected untouched, neither the
    // apply nor the undo may have rewritten it.
    const std::string antes = com_vigiados(lista);
    portao(antes);
    // Without the apply the undo finds nothing in the history, but it must still succeed and drop
    // the watch.
    if (c.aplicado) aplicar("disable_gamedvr");

    auto r = chamar("revert_optimization", {{"id", "disable_gamedvr"}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["success"], true);
    EXPECT_EQ((*r)["applied"], false);
    EXPECT_EQ((*r)["message"], c.mensagem);
    // Also the starting point of the next row: the loop runs on one machine and one state, so an
    // entry left behind would leak into the row that follows.
    EXPECT_TRUE(ids_no_historico().empty());
    if (c.intocado) {
      EXPECT_EQ(portao(), antes);
    } else {
      EXPECT_EQ(vigiados(), c.vigiados_depois);
      // The rewrite must carry over the earlier decision, which has nothing to do with the undone
      // id.
      EXPECT_EQ(nlohmann::json::parse(portao())["decididos"][0]["vigiado"]["id"], "antigo");
    }
  }
}

TEST_F(Desfazer, FalhaAoReverterDeixaEntradaEVigia) {
  portao(com_vigiados(vigiado("disable_gamedvr")));
  aplicar("disable_gamedvr");
  // Read after the apply, so the comparison at the end judges the undo alone.
  const std::string antes = portao();
  // Set after the apply, which writes to the same registry area and would otherwise fail first.
  // From here on the registry calls on GameConfigStore fail, and the undo with them.
  falhar(sim::RegraDeFalha{"registro.*", "*GameConfigStore*", {}, 0});

  auto r = chamar("revert_optimization", {{"id", "disable_gamedvr"}});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Falha ao reverter Desativar gravação em segundo plano (Game DVR): ")) << r.error();
  // A failed undo keeps the entry, so the tweak still counts as applied, and its watch goes on.
  EXPECT_EQ(ids_no_historico(), std::vector<std::string>{"disable_gamedvr"});
  EXPECT_EQ(portao(), antes);
}

TEST_F(Desfazer, PortaoQueNaoGravaNaoDesfazODesfeitoMasFicaNoLog) {
  portao(com_vigiados(vigiado("disable_gamedvr")));
  aplicar("disable_gamedvr");
  // Fails the rename that ends on portao.json. The registry is left alone, so the undo itself can
  // finish and only the gate update goes wrong.
  falhar(sim::RegraDeFalha{"arquivos.renomear", "*portao.json", {}, 0});

  auto r = chamar("revert_optimization", {{"id", "disable_gamedvr"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["success"], true);
  EXPECT_TRUE(ids_no_historico().empty());
  // The watch is still there and the file still parses: a failed save must leave the previous
  // content whole.
  EXPECT_EQ(vigiados(), std::vector<std::string>{"disable_gamedvr"});
  bool avisou = false;
  // One matching line anywhere in the log is enough. The prefix fixes the level, the id and the
  // start of the message, and leaves the system's error text free.
  for (const auto& l : log()) avisou |= l.starts_with("WARN desfazer `disable_gamedvr`: o portão continua vigiando");
  EXPECT_TRUE(avisou);
}

// Only a name that was never anything is an error; a tweak or a recorded entry already undone is nothing to do.
TEST_F(Desfazer, IdForaDoCatalogoEDoHistoricoEErroCitadoCurto) {
  // Puts the entry straight into the history with no changes recorded in it, so undoing it touches
  // nothing on the machine and just removes the entry.
  ASSERT_TRUE(mudancas::registrar_no_historico(estado_.historico.valor,
                                               {"gamemode:energia", "Modo jogo: energia", 1765000000, {}}));
  struct Caso {
    std::string id;
    std::optional<std::string> erro;  // none: success
  };
  // The 100 k's mark where the quote must end: the message shows all of them, then an ellipsis,
  // and none of the 20000 z's. A cut one character off in either direction fails.
  const std::string longo = std::string(100, 'k') + std::string(20000, 'z');
  // The upper-case id is refused although the same id in lower case is in the catalogue. The
  // lower-case one was never applied here and still succeeds.
  const Caso casos[] = {
      {"/etc/passwd", "/etc/passwd não é um ajuste do catálogo nem está no histórico de mudanças."},
      {"DISABLE_GAMEDVR", "DISABLE_GAMEDVR não é um ajuste do catálogo nem está no histórico de mudanças."},
      {longo, std::string(100, 'k') + "\u2026 não é um ajuste do catálogo nem está no histórico de mudanças."},
      {"disable_gamedvr", std::nullopt},
      {"gamemode:energia", std::nullopt},
  };
  for (const auto& c : casos) {
    // Cuts the name so that a failure on the long id doesn't print 20100 characters.
    SCOPED_TRACE(c.id.substr(0, 40));
    auto r = chamar("revert_optimization", {{"id", c.id}});
    if (c.erro) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), *c.erro);
    } else {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ((*r)["success"], true);
    }
  }
  // The last row undid the one recorded entry, so nothing may remain, and the refused ids must not
  // have added any.
  EXPECT_TRUE(ids_no_historico().empty());
}

TEST_F(Desfazer, SemIdEErroDoDespacho) {
  // Sends no arguments at all. The error is in English and names the command and the key, unlike
  // the Portuguese messages of the undo itself.
  auto r = chamar("revert_optimization");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "invalid args `id` for command `revert_optimization`: command revert_optimization missing required key id");
}

}  // namespace
}  // namespace quelmo::teste
