// An undo held by its running game is kept on disk: a restart still finishes it once the game closes,
// and a damaged list is set aside, never written over.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/textos.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/espera_do_jogo.hpp"
#include "mudancas/historico.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::testes::espera_do_jogo {
namespace {

namespace sim = so::simulado;
using namespace mudancas;

const std::string kPasta = R"(C:\Users\jogador\Documents\Rockstar Games\GTA V)";
const std::string kArquivo = kPasta + R"(\settings.xml)";
// The same id names the history entry and appears inside the JSON list on disk, so the literal
// texts compared in the tests must change together with it.
const std::string kId = "config_do_jogo";

class EsperaDoJogo : public ::testing::Test {
 protected:
  // The members are built before this body runs, so these file calls already reach the simulated
  // machine. The disk holds "<depois/>" while the record remembers "<antes/>", which lets a test
  // tell from the file's text alone whether the undo ran.
  EsperaDoJogo() {
    EXPECT_TRUE(so::arquivos().criar_pastas(kPasta));
    EXPECT_TRUE(so::arquivos().escrever(kArquivo, "<depois/>"));
    auto h = ler_historico_de_mudancas();
    EXPECT_TRUE(registrar_no_historico(
        h, AppliedOptimization{kId, "Configuração do jogo", base::agora_unix(),
                               {GameConfig{kArquivo, std::optional<std::string>("<antes/>"), "Jogo"}}}));
  }

  // The history whose undo asks this fixture whether the game is open.
  HistoricoCarregado historico() {
    auto h = ler_historico_de_mudancas();
    // The hook captures the fixture and reads aberto_ at each call, so a history built while the
    // game is open sees it close later. The returned history must not outlive the fixture.
    h.ganchos.jogo_que_segura = [this](const AppliedOptimization&) { return aberto_; };
    return h;
  }

  // A failed read becomes an empty optional, so a missing file and an empty one compare
  // differently.
  std::optional<std::string> lido(const std::string& caminho) {
    auto t = so::arquivos().ler(caminho);
    return t ? std::optional<std::string>(*t) : std::nullopt;
  }
  std::vector<std::string> postos_de_lado() {
    std::vector<std::string> v;
    if (auto l = so::arquivos().listar(base::obter_pasta_de_dados()))
      for (const auto& e : *l)
        if (e.nome.starts_with(std::string(ARQUIVO_DA_ESPERA) + ".ilegivel-")) v.push_back(e.nome);
    return v;
  }

  // Declared before guarda_, whose initialiser uses pc_.plataforma; swapping the two would read a
  // member not yet built.
  sim::MaquinaPronta pc_ = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda_{pc_.plataforma};
  // A name here means the game is open and holds the undo; reset() stands for closing it.
  std::optional<std::string> aberto_ = "Jogo";
};

TEST_F(EsperaDoJogo, DesfazerQueEsperaOJogoFicaGuardadoNoDisco) {
  auto h = historico();
  // The second round asks for an undo that is already waiting, and the list must still name the id
  // once.
  for (int vez = 0; vez < 2; ++vez) {
    auto r = desfazer_do_historico(kId, h);
    ASSERT_TRUE(r) << r.error();
    // Waiting is no error: the call returns a result, and only its success flag is false.
    EXPECT_FALSE(r->success) << r->message;
  }
  EXPECT_EQ(lido(caminho_da_espera()), std::optional<std::string>(R"(["config_do_jogo"])")) << "uma vez só";
  EXPECT_EQ(lido(kArquivo), std::optional<std::string>("<depois/>"));
}

// What a run killed with the game open leaves: the entry in changes.json and the list on disk. The
// next run carries the undo out only once the game is gone.
TEST_F(EsperaDoJogo, AEsperaDeUmaExecucaoAnteriorTerminaQuandoOJogoFecha) {
  ASSERT_TRUE(so::arquivos().escrever(caminho_da_espera(), R"(["config_do_jogo"])"));
  auto h = historico();
  // The id comes from the list written by hand above, as no undo was requested in this run.
  EXPECT_EQ(desfazer_esperando_o_jogo(), std::vector<std::string>{kId});
  EXPECT_TRUE(concluir_desfazer_esperando(h).empty()) << "o jogo ainda roda";
  EXPECT_EQ(lido(kArquivo), std::optional<std::string>("<depois/>"));

  // The history h stays the same; only the answer of its hook changes.
  aberto_.reset();
  const auto feitos = concluir_desfazer_esperando(h);
  ASSERT_EQ(feitos.size(), 1u);
  ASSERT_TRUE(feitos[0].resultado) << feitos[0].resultado.error();
  EXPECT_TRUE(feitos[0].resultado->success) << feitos[0].resultado->message;
  EXPECT_EQ(lido(kArquivo), std::optional<std::string>("<antes/>"));
  // A finished undo leaves both places, the history and the waiting list, and the emptied list is
  // removed from disk rather than saved as [].
  EXPECT_TRUE(ler_historico_de_mudancas().entradas.empty());
  EXPECT_TRUE(desfazer_esperando_o_jogo().empty());
  EXPECT_FALSE(lido(caminho_da_espera())) << "nada mais espera";
}

TEST_F(EsperaDoJogo, ListaIlegivelFicaDeLadoComAvisoENuncaESobrescrita) {
  // Three texts are broken or cut short, and {"ids":[]} is valid JSON of the wrong shape. The two
  // NUL bytes need the explicit length, because a string built from the bare literal would stop at
  // the first one and be empty.
  for (const std::string& danificado : {std::string("{"), std::string("[\"a\","), std::string("{\"ids\":[]}"),
                                       std::string("\0\0", 2)}) {
    SCOPED_TRACE(danificado);
    // Copies from the previous round go first, so the single one counted below belongs to this
    // round.
    for (const auto& nome : postos_de_lado())
      ASSERT_TRUE(so::arquivos().apagar(base::juntar_caminho(base::obter_pasta_de_dados(), nome)));
    ASSERT_TRUE(so::arquivos().escrever(caminho_da_espera(), danificado));

    auto h = historico();
    auto r = desfazer_do_historico(kId, h);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->success);
    // The undo is still held by the game, so success is false either way; this line tells that
    // expected wait apart from a list that could not be saved.
    EXPECT_EQ(r->message.find("Não consegui guardar"), std::string::npos) << r->message;

    const auto de_lado = postos_de_lado();
    ASSERT_EQ(de_lado.size(), 1u);
    EXPECT_EQ(lido(base::juntar_caminho(base::obter_pasta_de_dados(), de_lado[0])), std::optional<std::string>(danificado));
    EXPECT_EQ(lido(caminho_da_espera()), std::optional<std::string>(R"(["config_do_jogo"])"));
    const std::string log = lido(*base::caminho_do_log()).value_or("");
    EXPECT_NE(log.find("[WARN] desfazer esperando o jogo: desfazer-esperando.json não se lia"), std::string::npos) << log;
    EXPECT_NE(log.find("ficou guardado como " + de_lado[0]), std::string::npos) << log;
    ASSERT_TRUE(so::arquivos().apagar(caminho_da_espera()));
  }
}

}  // namespace
}  // namespace quelmo::testes::espera_do_jogo
