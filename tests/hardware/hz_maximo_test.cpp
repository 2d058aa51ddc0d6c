// The maximum refresh-rate command: one history entry per monitor, undone through the history, and
// the refusals that keep another change of the same monitor from being overwritten.
#include <gtest/gtest.h>

#include "acesso/sondas.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/modos_de_tela.hpp"
#include "mudancas/setters.hpp"
#include "telas_de_teste.hpp"

namespace quelmo::hardware {
namespace {

using teste::TELA;

// The history key is a prefix plus the device name in lower case, so \\.\DISPLAY1 and \\.\display1
// lead to the same entry.
constexpr std::string_view ID = R"(monitor:\\.\display1)";

class HzMaximo : public teste::ComTela {
 public:
  // The monitor list this command reads counts interlaced modes too: none here.
  void SetUp() override {
    // The base fixture goes first because it sets up the monitor whose modes are then filtered and
    // written back.
    ComTela::SetUp();
    auto h = hardware();
    std::erase_if(h.telas[0].modos, [](const so::ModoDeTela& m) { return (m.flags & so::DM_INTERLACED) != 0; });
    definir(h);
  }

 protected:
  Resultado<nlohmann::ordered_json> maximo(std::string_view dispositivo = TELA) {
    return chamar("set_max_refresh_rate", {{"id", dispositivo}});
  }
  std::string descricao() { return acesso::listar_monitores(true).at(0).descricao; }
  std::string texto_de_sucesso(std::uint32_t de, std::uint32_t para) {
    return fmt::format(
        "{} passou de {} para {} Hz. O jogo fica visivelmente mais suave, e o contador de FPS continua onde estava — a "
        "taxa do monitor não cria quadros, ela deixa de segurar os que a placa já entrega.",
        descricao(), de, para);
  }
  // Both at(0) and std::get throw when the entry is missing or holds another kind of change, so a
  // wrong history fails the test at once.
  const mudancas::RefreshRate& registro() {
    const auto& e = estado_.historico.valor.entradas.at(0);
    return std::get<mudancas::RefreshRate>(e.changes.at(0));
  }
};

// The record keeps the rate to return to, 60, and not the one that was set, 144. Being at the
// maximum already is answered as an error and leaves that record alone.
TEST_F(HzMaximo, DuasVezesNoMesmoMonitorENadaAFazer) {
  auto r = maximo();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->get<std::string>(), texto_de_sucesso(60, 144));
  // The rate on screen and the stored one are compared together, since a change could reach one
  // without the other.
  EXPECT_EQ(std::pair(hz_na_tela(), hz_guardado()), std::pair(144u, 144u));
  EXPECT_EQ(ids(), std::vector<std::string>{std::string(ID)});
  EXPECT_EQ(registro(), (mudancas::RefreshRate{std::string(TELA), 60}));
  EXPECT_EQ(estado_.historico.valor.entradas[0].name, descricao() + " em 144 Hz");
  // The history in memory and the one read back from disk must agree once the command returns.
  EXPECT_EQ(mudancas::ler_historico_de_mudancas().entradas, estado_.historico.valor.entradas);
  EXPECT_FALSE(ha_diario());

  auto de_novo = maximo();
  ASSERT_FALSE(de_novo);
  EXPECT_EQ(de_novo.error(), descricao() + " já está em 144 Hz, que é o máximo desta resolução. Nada a fazer.");
  EXPECT_EQ(registro(), (mudancas::RefreshRate{std::string(TELA), 60}));

  // Undone through the history: back to the rate before the program first touched it.
  ASSERT_TRUE(mudancas::desfazer_do_historico(ID, estado_.historico.valor));
  EXPECT_EQ(std::pair(hz_na_tela(), hz_guardado()), std::pair(60u, 60u));
  EXPECT_TRUE(ids().empty());
}

TEST_F(HzMaximo, BaixadoPorForaOSegundoDesfazOPrimeiroEGuardaATaxaDeOrigem) {
  ASSERT_TRUE(maximo());
  // Lowers the rate without going through the history, whose entry still says 60. The second run
  // must keep that 60: recording 120 would make an undo stop at a rate the user did not start
  // from.
  ASSERT_TRUE(mudancas::trocar_modo_de_video(TELA, 120));
  auto r = maximo();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(hz_na_tela(), 144u);
  EXPECT_EQ(ids(), std::vector<std::string>{std::string(ID)});
  EXPECT_EQ(registro(), (mudancas::RefreshRate{std::string(TELA), 60}));
}

TEST_F(HzMaximo, NomeDoMonitor) {
  auto r = maximo(R"(\\.\DISPLAY9)");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), R"(Não encontrei o monitor \\.\DISPLAY9. Ele pode ter sido desconectado.)");
  // Letter case as the change on probation takes it; the record keeps Windows' spelling.
  auto minusculo = maximo(R"(\\.\display1)");
  ASSERT_TRUE(minusculo) << minusculo.error();
  EXPECT_EQ(registro().device, TELA);
  EXPECT_EQ(ids(), std::vector<std::string>{std::string(ID)});
}

// A change the history could not keep is not left on the monitor.
TEST_F(HzMaximo, HistoricoQueNaoGravaDevolveATaxa) {
  // Refuses the rename that puts the history file in place, so saving fails.
  regra("arquivos.renomear", "*changes.json", so::ERRO_ACESSO_NEGADO);
  auto r = maximo();
  ASSERT_FALSE(r);
  // Screen, stored rate, history in memory and journal all have to be as they were before the
  // call.
  EXPECT_EQ(std::pair(hz_na_tela(), hz_guardado()), std::pair(60u, 60u));
  EXPECT_TRUE(ids().empty());
  EXPECT_FALSE(ha_diario());
}

TEST_F(HzMaximo, OutraMudancaDoMonitorBarra) {
  struct Caso {
    const char* nome;
    std::function<void(HzMaximo&)> antes;
    const char* texto;
  };
  // The entry in the second case has no changes in it, so the refusal rests on its id alone. That
  // id starts with tela: while this command writes monitor:, so both prefixes have to be looked up
  // for one monitor.
  const Caso casos[] = {
      {"troca esperando confirmação", [](HzMaximo& t) { t.trocar(120); },
       "Já existe uma troca de taxa esperando confirmação. Confirme ou volte aquela primeiro."},
      {"troca confirmada no histórico",
       [](HzMaximo& t) { t.estado_.historico.valor.entradas.push_back({R"(tela:\\.\display1)", "x", 1, {}}); },
       "A taxa deste monitor já foi trocada pelo QUELMO. Desfaça pelo histórico antes de trocar de novo."},
      {"jogo em tela cheia", [](HzMaximo& t) { t.notificacao(so::QUNS_RUNNING_D3D_FULL_SCREEN); },
       "Há um jogo em tela cheia exclusiva agora. Trocar a taxa tiraria o jogo do modo dele: feche o jogo ou passe "
       "para a área de trabalho e tente de novo."},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Starts every case from a fresh state, so a pending change or history entry does not reach
    // the next one.
    recomecar();
    caso.antes(*this);
    // Taken after the preparation, which may itself change the rate; the refusal has to leave that
    // result alone, not bring back the starting rate.
    const auto antes = std::pair(hz_na_tela(), hz_guardado());
    auto r = maximo();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), caso.texto);
    EXPECT_EQ(std::pair(hz_na_tela(), hz_guardado()), antes);
    const auto agora = ids();
    // Counts this command's id instead of expecting an empty history, because a case may have put
    // its own entry there.
    EXPECT_EQ(std::count(agora.begin(), agora.end(), std::string(ID)), 0);
  }
}

}  // namespace
}  // namespace quelmo::hardware
