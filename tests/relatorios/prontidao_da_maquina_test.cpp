// The readiness probe: the power-plan list and the plan comparison, and the four conditions over the
// simulated PC (restart markers, TRIM, the page file's disk, a plan that is not Windows').
#include "relatorios/prontidao_da_maquina.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "acesso/programas.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "acesso/sondas.hpp"
#include "so/plataforma.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::relatorios {
namespace {

using diagnostico::AcaoDeCorrecao;
namespace sim = so::simulado;

// Reads in binary, so the bytes come through unchanged, then turns each \n into \r\n to give the
// parser Windows line endings. A fixture already saved with \r\n would come out as \r\r\n, so the
// files must hold bare \n. A file that fails to open yields an empty string, which the count of
// four plans then catches.
std::string fixture(const std::string& nome) {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/windows/powercfg/" + nome, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  std::string crlf;
  for (char c : s.str()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

TEST(PlanosDaProntidao, ListaDoPowercfgReal) {
  const auto planos = interpretar_planos_listados(fixture("list-ultimate-active.en-US.txt"));
  ASSERT_EQ(planos.size(), 4u);
  EXPECT_EQ(planos[1], (PlanoListado{"4e5bddd9-75ad-4f4e-925e-78d8fdbedf94", "Ultimate Performance"}));
  // Windows' own name under a GUID of its own is still Windows' plan.
  EXPECT_FALSE(plano_de_terceiro(planos[1].guid, planos[1]));
  // A GUID with no parenthesised name is kept with an empty name, and a line without a colon is
  // dropped. The third GUID has 37 characters but no hyphens and is dropped, while a-b-c-d-e
  // passes with its four. Its closing parenthesis comes before the opening one, so no name is cut
  // out and the text stays whole.
  EXPECT_EQ(interpretar_planos_listados("GUID: 381b4222-f694-41f0-9685-ff5bb260df2e\nsem dois pontos\n"
                                        "GUID: 381b4222f69441f09685ff5bb260df2e00000 (x)\nGUID: a-b-c-d-e ) ("),
            (std::vector<PlanoListado>{{"381b4222-f694-41f0-9685-ff5bb260df2e", ""}, {"a-b-c-d-e ) (", ""}}));
}

// The first six cases keep the active GUID equal to the listed one, so the name decides: a Windows
// name may have more text after it, but QUELMO must be the whole name, in either case. The last
// two use a name that is not Windows', so only the active GUID can clear the plan. Spaces, braces
// and capitals around it are tolerated, a character after the closing brace is not.
TEST(PlanosDaProntidao, QuemNaoEDoWindows) {
  const struct {
    const char* guid_ativo;
    const char* nome;
    bool terceiro;
  } casos[] = {
      {"11111111-2222-3333-4444-555555555555", "Turbo Gamer", true},
      {"11111111-2222-3333-4444-555555555555", "Desempenho Máximo", false},
      {"11111111-2222-3333-4444-555555555555", "Equilibrado (recomendado) do fabricante", false},
      {"11111111-2222-3333-4444-555555555555", "QUELMO", false},
      {"11111111-2222-3333-4444-555555555555", "quelmo", false},
      {"11111111-2222-3333-4444-555555555555", "QUELMO 2", true},
      {" {8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C} ", "Meu plano", false},
      {"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}x", "Meu plano", true},
  };
  for (const auto& c : casos)
    EXPECT_EQ(plano_de_terceiro(c.guid_ativo, {"11111111-2222-3333-4444-555555555555", c.nome}), c.terceiro)
        << c.guid_ativo << " " << c.nome;
  EXPECT_EQ(interpretar_paginacao_no_disco(R"({"Name":"D:\\pagefile.sys","Mecanico":true})"),
            (RawPaginacao{"D:\\pagefile.sys", true}));
  // In order: a missing key, a repeated key, a string where a boolean is due, and an array instead
  // of an object. Each rejects the whole answer instead of giving a half-filled value.
  for (const char* ruim : {R"({"Name":"D:\\p"})", R"({"Name":"x","Mecanico":true,"Mecanico":true})",
                           R"({"Name":"x","Mecanico":"True"})", R"(["x",true])"})
    EXPECT_EQ(interpretar_paginacao_no_disco(ruim), std::nullopt) << ruim;
}

class ProntidaoNoPc : public ::testing::Test {
 protected:
  // Can be called several times in one test. The old guard is released first because the
  // assignment below builds the new guard before destroying the old one; without the reset the old
  // destructor would run after the new constructor, and pc_ would be replaced under a live guard.
  void usar(sim::MaquinaDeTeste m) {
    guarda_.reset();
    pc_ = m.criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
  }
  void TearDown() override { guarda_.reset(); }
  // Keeps the order of the findings, so comparing with a list checks count, order and absence of
  // extras at once.
  static std::vector<std::string> ids(const std::vector<diagnostico::AchadoDaMaquina>& r) {
    std::vector<std::string> v;
    for (const auto& a : r) v.push_back(a.id);
    return v;
  }
  // A copy of Balanced under its own GUID, renamed and made active.
  void plano_ativo_chamado(const std::string& nome) {
    auto saida = acesso::rodar_comando("powercfg", {"-duplicatescheme", "381b4222-f694-41f0-9685-ff5bb260df2e"}, 60);
    // A failed ASSERT here returns from this helper only; the calling test goes on with the plan
    // it had before.
    ASSERT_TRUE(saida) << saida.error();
    // The duplicate command prints the new plan in the same form as a list line, so the list
    // parser also recovers its GUID. Exactly one plan is required, since the two commands below
    // act on planos[0].
    const auto planos = interpretar_planos_listados(*saida);
    ASSERT_EQ(planos.size(), 1u) << *saida;
    ASSERT_TRUE(acesso::rodar_comando("powercfg", {"-changename", planos[0].guid, nome}, 60));
    ASSERT_TRUE(acesso::rodar_comando("powercfg", {"/setactive", planos[0].guid}, 60));
  }

  // Declared before the guard, so that it is destroyed after it; TearDown has normally released
  // the guard by then.
  sim::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

// Paths are relative to HKLM. For this key and the next the tests plant a value with the arbitrary
// name x, while under SESSAO the marker is one particular value.
constexpr const char* COMPONENTES = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Component Based Servicing\RebootPending)";
constexpr const char* ATUALIZACAO = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\RebootRequired)";
constexpr const char* SESSAO = R"(SYSTEM\CurrentControlSet\Control\Session Manager)";

TEST_F(ProntidaoNoPc, MarcadoresDeReinicioEmOrdem) {
  usar(sim::MaquinaDeTeste("desktop-gamer"));
  // The untouched machine gives no finding, so whatever appears later comes from what the test
  // planted.
  EXPECT_EQ(examinar_prontidao(), std::vector<diagnostico::AchadoDaMaquina>{});

  // A default-constructed value: its presence is the marker, and its content plays no part.
  const auto marca = so::ValorDoRegistro{};
  usar(sim::MaquinaDeTeste("desktop-gamer").valor(so::Raiz::HKLM, ATUALIZACAO, "x", marca));
  auto r = examinar_prontidao();
  ASSERT_EQ(ids(r), std::vector<std::string>{"reinicio"});
  EXPECT_EQ(r[0].measured, "Aguardando reinício por: atualização do Windows.");
  EXPECT_EQ(r[0].acao, std::nullopt);

  // Planted in the reverse of the order expected in the text, so the order must come from the
  // probe. Three markers still make one finding.
  usar(sim::MaquinaDeTeste("desktop-gamer")
           .valor(so::Raiz::HKLM, SESSAO, "PendingFileRenameOperations", marca)
           .valor(so::Raiz::HKLM, ATUALIZACAO, "x", marca)
           .valor(so::Raiz::HKLM, COMPONENTES, "x", marca));
  r = examinar_prontidao();
  ASSERT_EQ(ids(r), std::vector<std::string>{"reinicio"});
  EXPECT_EQ(r[0].measured,
            "Aguardando reinício por: instalação de componente do Windows, atualização do Windows, arquivo aguardando "
            "substituição.");

  // A marker whose read is denied counts as not set, and does not hide the component marker that
  // can be read.
  usar(sim::MaquinaDeTeste("desktop-gamer")
           .valor(so::Raiz::HKLM, SESSAO, "PendingFileRenameOperations", marca)
           .valor(so::Raiz::HKLM, COMPONENTES, "x", marca)
           .falha("registro.ler", std::string("HKLM\\") + SESSAO + "\\PendingFileRenameOperations", so::ERRO_ACESSO_NEGADO));
  r = examinar_prontidao();
  ASSERT_EQ(ids(r), std::vector<std::string>{"reinicio"});
  EXPECT_EQ(r[0].measured, "Aguardando reinício por: instalação de componente do Windows.");
}

TEST_F(ProntidaoNoPc, TrimSoNoSsdEPaginacaoNoHd) {
  usar(sim::MaquinaDeTeste("desktop-gamer"));
  // The setting is inverted: 1 disables delete notifications, which turns TRIM off.
  ASSERT_TRUE(acesso::rodar_comando("fsutil", {"behavior", "set", "DisableDeleteNotify", "1"}, 60));
  auto r = examinar_prontidao();
  ASSERT_EQ(ids(r), std::vector<std::string>{"trim"});
  EXPECT_EQ(r[0].acao, (AcaoDeCorrecao{"fix_readiness", "trim", "Ligar o TRIM do SSD", true}));
  EXPECT_EQ(r[0].causa, diagnostico::CausaDoAchado::Armazenamento);

  // On a mechanical system disk fsutil is never started, whatever TRIM says.
  usar(sim::MaquinaDeTeste("pc-8gb-hd-4-nucleos"));
  ASSERT_TRUE(acesso::rodar_comando("fsutil", {"behavior", "set", "DisableDeleteNotify", "1"}, 60));
  // The setup command above has itself run fsutil, so the count is cleared here to cover the probe
  // alone.
  sim::zerar_contagem_de_execucoes();
  r = examinar_prontidao();
  EXPECT_EQ(sim::contagem_de_execucoes().por_nome["fsutil.exe"], 0u);
  ASSERT_EQ(ids(r), std::vector<std::string>{"paginacao"});
  EXPECT_EQ(r[0].measured, "O arquivo está em C:\\pagefile.sys.");

  // A system disk of unknown kind is not asked either.
  usar(sim::MaquinaDeTeste("desktop-gamer")
           .falha("powershell.script", "cim.midia_do_disco*", so::ERRO_ACESSO_NEGADO));
  ASSERT_TRUE(acesso::rodar_comando("fsutil", {"behavior", "set", "DisableDeleteNotify", "1"}, 60));
  sim::zerar_contagem_de_execucoes();
  EXPECT_EQ(ids(examinar_prontidao()), std::vector<std::string>{});
  EXPECT_EQ(sim::contagem_de_execucoes().por_nome["fsutil.exe"], 0u);

  // No page file at all, or a failed query: nothing to say about it.
  usar(sim::MaquinaDeTeste("pc-8gb-hd-4-nucleos").com([](sim::EstadoDaMaquina& e) { e.saude.paginacao.reset(); }));
  // This machine reported paginacao above, so the empty answer comes from the missing page file
  // and not from the kind of disk.
  EXPECT_EQ(ids(examinar_prontidao()), std::vector<std::string>{});
  usar(sim::MaquinaDeTeste("pc-8gb-hd-4-nucleos")
           .falha("powershell.script", "relatorios.paginacao_no_disco", so::ERRO_ACESSO_NEGADO));
  EXPECT_EQ(ids(examinar_prontidao()), std::vector<std::string>{});
}

TEST_F(ProntidaoNoPc, PlanoQueNaoEDoWindows) {
  // The clock factor is set here because this test depends on a ten-second window.
  usar(sim::MaquinaDeTeste("desktop-gamer").fator_do_relogio(1));
  plano_ativo_chamado("Turbo Gamer");
  auto r = examinar_prontidao();
  ASSERT_EQ(ids(r), std::vector<std::string>{"plano_de_terceiro"});
  EXPECT_EQ(r[0].measured, "Plano em uso: \"Turbo Gamer\".");
  EXPECT_EQ(r[0].acao,
            (AcaoDeCorrecao{"apply_optimization", "plano_quelmo", "Aplicar o plano de energia do QUELMO", true}));

  // Within 10 s the list is not asked again: only the active plan is; after them, both are.
  sim::zerar_contagem_de_execucoes();
  examinar_prontidao();
  // The examination before the reset has already loaded the plan list, so this count covers the
  // active-plan query alone and serves as the baseline. If that query takes one run, the count
  // after the wait must be two.
  const auto uma = sim::contagem_de_execucoes().por_nome["powercfg.exe"];
  // Sleeps on the platform's clock for exactly the length of the window, so the list must already
  // count as stale at ten seconds.
  so::relogio().dormir(std::chrono::seconds(10));
  sim::zerar_contagem_de_execucoes();
  examinar_prontidao();
  EXPECT_EQ(sim::contagem_de_execucoes().por_nome["powercfg.exe"], uma + 1);

  // The copy has a GUID of its own in both rounds, so only its name can keep it from being
  // reported.
  for (const char* nome : {"Desempenho Máximo", "QUELMO"}) {
    usar(sim::MaquinaDeTeste("desktop-gamer"));
    plano_ativo_chamado(nome);
    EXPECT_EQ(ids(examinar_prontidao()), std::vector<std::string>{}) << nome;
  }
}

}  // namespace
}  // namespace quelmo::relatorios
