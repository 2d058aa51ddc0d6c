/*
 * Checks the memory view and the closing of heavy programs against a simulated machine. Each test
 * replaces the process list, then calls montar_vista_da_memoria or memoria_fechar and compares the
 * view or the refusal. A count of taskkill runs, reset for every test, shows whether a call really
 * tried to close something.
 */
#include "turbo/memoria_para_o_jogo.hpp"

#include <gtest/gtest.h>

#include "so/plataforma.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::turbo {
namespace {

using so::simulado::ProcessoSimulado;

ProcessoSimulado processo(std::uint32_t pid, std::string nome, std::uint64_t mib, std::uint32_t pai = 0,
                          bool ignora = false) {
  ProcessoSimulado p;
  p.pid = pid;
  p.pai = pai;
  p.nome = std::move(nome);
  // The argument is in MiB and the shift turns it into bytes, the unit the simulated process
  // holds.
  p.memoria_bytes = mib << 20;
  p.ignora_fechar = ignora;
  p.usuario = "jogador";
  return p;
}

class Memoria : public ::testing::Test {
 protected:
  explicit Memoria(std::vector<ProcessoSimulado> ps = {}) : pc_(montar(std::move(ps))), guarda_(pc_.plataforma) {
    // The count lives outside the fixture, so without this reset a test would also see the runs of
    // earlier ones.
    so::simulado::zerar_contagem_de_execucoes();
  }
  // Static because it runs in the initializer list, before pc_ exists. It clears the default
  // processes, so a test sees only those it puts there.
  static so::simulado::MaquinaPronta montar(std::vector<ProcessoSimulado> ps) {
    so::simulado::MaquinaDeTeste t;
    t.com([ps = std::move(ps)](so::simulado::EstadoDaMaquina& e) {
      e.processos.clear();
      for (auto p : ps) e.processos.push_back(std::move(p));
      e.memoria_total_bytes = 16ull << 30;
      e.memoria_disponivel_bytes = 4ull << 30;
    });
    return t.criar();
  }
  std::uint64_t taskkills() { return so::simulado::contagem_de_execucoes().por_nome["taskkill.exe"]; }
  // Replaces the whole list instead of adding to it.
  void por(std::vector<ProcessoSimulado> ps) {
    ASSERT_TRUE(pc_.maquina->mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.processos = ps;
      return {};
    }));
  }
  // Must be declared before guarda_, which is built from its platform and has to be destroyed
  // first.
  so::simulado::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
};

TEST_F(Memoria, ProgramasPesadosSomadosPorNomeSemOJogoNemOSistema) {
  // Sums are made per name, ignoring case: three chrome processes of 120 reach 360, and 200 plus
  // 60 make Discord 260. The mark is inclusive, so 250 enters and 249 does not. The game, svchost
  // and the anticheat are left out despite their size, and the rest come largest first.
  por({processo(10, "chrome.exe", 120), processo(11, "chrome.exe", 120), processo(12, "chrome.exe", 120),
       processo(20, "Discord.exe", 200), processo(21, "discord.exe", 60), processo(30, "svchost.exe", 900),
       processo(40, "cs2.exe", 4000), processo(50, "magro.exe", 249), processo(51, "justo.exe", 250),
       processo(60, "ts3client_win64.exe", 300), processo(70, "EasyAntiCheat_EOS.exe", 500)});
  const auto v = montar_vista_da_memoria(std::string("cs2.exe"));
  EXPECT_DOUBLE_EQ(v.total_gb, 16);
  EXPECT_DOUBLE_EQ(v.livre_gb, 4);
  ASSERT_EQ(v.pesados.size(), 4u);
  EXPECT_EQ(v.pesados[0], (ProgramaPesado{"chrome", 360, 3, "As abas voltam quando você abrir de novo."}));
  EXPECT_EQ(v.pesados[1], (ProgramaPesado{"ts3client_win64", 300, 1, std::nullopt}));
  EXPECT_EQ(v.pesados[2], (ProgramaPesado{"Discord", 260, 2, "Se você usa a voz por ele no jogo, deixe aberto."}));
  EXPECT_EQ(v.pesados[3], (ProgramaPesado{"justo", 250, 1, std::nullopt}));
  EXPECT_TRUE(json::escrever_json_compacto(vista_da_memoria_para_json(v))
                  .starts_with(R"({"total_gb":16.0,"livre_gb":4.0,"pesados":[{"nome":"chrome","mb":360,"processos":3,"aviso":"As abas)"));
}

TEST_F(Memoria, RecusasNaoRodamTaskkill) {
  // steam.exe is set up as the parent of the game, whose pid goes with each call in the loop.
  por({processo(5, "steam.exe", 300), processo(6, "cs2.exe", 4000, 5)});
  for (std::string_view nome : {"svchost", "SVCHOST.exe", "FiveM_GTAProcess", "EasyAntiCheat", "EAAntiCheat.GameService",
                                "gta5.exe", "cfx", "", "a/b", "bedaisy", "EasyAntiCheat_EOS", "x\ny", "steam"}) {
    auto r = memoria_fechar(nome, 6, std::string("cs2.exe"), {});
    ASSERT_FALSE(r) << nome;
    EXPECT_TRUE(r.error().starts_with("O QUELMO não fecha \"")) << r.error();
  }
  EXPECT_EQ(memoria_fechar("svchost", std::nullopt, std::nullopt, {}).error(), "O QUELMO não fecha \"svchost\".");
  EXPECT_EQ(taskkills(), 0u);
  EXPECT_FALSE(programa_protegido("ab"));
}

// Closing is offered only for the heavy programs the view lists; any other name runs nothing.
TEST_F(Memoria, SoFechaOQueAVistaOferece) {
  std::vector<ProcessoSimulado> ps = {processo(5, "steam.exe", 300), processo(6, "cs2.exe", 4000, 5),
                                      processo(7, "magro.exe", 249)};
  // Sizes run from 1000 down to 994, so the six places go to pesado0 through pesado5 and pesado6
  // is the first left out. The long name below checks that the message quotes 100 characters and
  // an ellipsis.
  for (std::uint32_t i = 0; i < 7; ++i) ps.push_back(processo(100 + i, "pesado" + std::to_string(i) + ".exe", 1000 - i));
  por(ps);
  struct Caso {
    std::string nome;
    std::string citado;
  };
  const Caso casos[] = {
      {"naoexiste", "naoexiste"},
      {"magro", "magro"},        // open, but below the heavy mark
      {"pesado6", "pesado6"},    // heavy, but past the six the view shows
      {"cs2.exe", "cs2.exe"},    // the open game is never offered
      {std::string(100, 'p') + std::string(5000, 'q'), std::string(100, 'p') + "\u2026"},
  };
  for (const auto& c : casos) {
    auto r = memoria_fechar(c.nome, std::nullopt, std::string("cs2.exe"), {});
    ASSERT_FALSE(r) << c.nome;
    EXPECT_EQ(r.error(), "\"" + c.citado + "\" não está na lista de programas pesados abertos: nada foi fechado.");
  }
  EXPECT_EQ(taskkills(), 0u);
  // Case and the .exe suffix do not matter, and the last program still listed can be closed.
  auto r = memoria_fechar("PESADO5.exe", std::nullopt, std::string("cs2.exe"), {});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(taskkills(), 1u);
}

TEST_F(Memoria, PedidoEducadoBastaOuForca) {
  // One polite taskkill covers both chrome processes, followed by a single wait of 4 seconds.
  // teimoso.exe ignores that request and needs a second, forced run, which takes the total from 1
  // to 3.
  por({processo(10, "chrome.exe", 300), processo(11, "chrome.exe", 300, 10), processo(20, "teimoso.exe", 400, 0, true)});
  std::vector<so::Duracao> esperas;
  auto v = memoria_fechar("chrome", std::nullopt, std::nullopt, [&](so::Duracao d) { esperas.push_back(d); });
  ASSERT_TRUE(v);
  EXPECT_EQ(taskkills(), 1u);
  EXPECT_EQ(esperas, std::vector<so::Duracao>{std::chrono::seconds(4)});
  ASSERT_EQ(v->pesados.size(), 1u);
  EXPECT_EQ(v->pesados[0].nome, "teimoso");

  v = memoria_fechar("teimoso.exe", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(v);
  EXPECT_EQ(taskkills(), 3u);
  EXPECT_TRUE(v->pesados.empty());
}

}  // namespace
}  // namespace quelmo::turbo
