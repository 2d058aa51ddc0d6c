// FiveM's data folder: sizes as text, what the analysis lists and says, and a cleaning that refuses
// paths leading elsewhere and never follows a link.
#include <gtest/gtest.h>

#include <filesystem>

#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "base/textos.hpp"
#include "jogos/instalacao_do_fivem.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::jogos {
namespace {

namespace sim = so::simulado;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Root of the FiveM paths in these tests. The expected "path" values and the refusal messages are
// built from it, so it must match what the code under test derives from the simulated machine's
// LOCALAPPDATA.
const std::string kApp = R"(C:\Users\jogador\AppData\Local\FiveM\FiveM.app)";

TEST(TamanhoComoTexto, UnidadesBinariasMetadeParaOPar) {
  // The unit is chosen from the exact byte count, before rounding: 1048575 bytes is still below 1
  // MB, so it rounds to "1024 KB". Whole KB and MB round half to even: 1536 is 1.5 KB and gives 2,
  // 2560 is 2.5 and also gives 2, 3584 is 3.5 and gives 4. GB is the largest unit and keeps one
  // decimal, with a comma and a dot for thousands.
  const std::pair<std::uint64_t, std::string> casos[] = {
      {0, "0 B"},          {1023, "1023 B"},          {1024, "1 KB"},       {1536, "2 KB"},
      {2560, "2 KB"},      {3584, "4 KB"},            {(1u << 20) - 1, "1024 KB"}, {1u << 20, "1 MB"},
      {5u << 20, "5 MB"},  {(1ull << 30) - 1, "1024 MB"}, {1ull << 30, "1,0 GB"}, {1610612736, "1,5 GB"},
      {1ull << 40, "1.024,0 GB"},
  };
  for (const auto& [bytes, texto] : casos) EXPECT_EQ(formatar_tamanho(bytes), texto) << bytes;
}

// desktop-gamer has FiveM; the test lays out the data folder it needs.
class InstalacaoDoFivem : public ::testing::Test {
 protected:
  InstalacaoDoFivem() : pc_(sim::MaquinaDeTeste().criar()), guarda_(pc_.plataforma) {}
  // Turns a Windows path into the host path behind it, with the drive letter as the first folder:
  // C:\Users\x becomes <disk>/C/Users/x. It needs an absolute path with a drive, because it drops
  // the first three characters without looking at them.
  fs::path hospedeiro(std::string caminho) {
    std::replace(caminho.begin(), caminho.end(), '\\', '/');
    return fs::path(pc_.maquina->pasta_do_disco()) / caminho.substr(0, 1) / caminho.substr(3);
  }
  // Takes a path relative to FiveM.app, written with forward slashes like the folder ids, and
  // gives the full Windows path. An empty argument would leave a trailing backslash, so tests that
  // mean FiveM.app itself use kApp.
  std::string em(std::string_view rel) {
    std::string r(rel);
    std::replace(r.begin(), r.end(), '/', '\\');
    return kApp + "\\" + r;
  }
  void pasta(std::string_view rel) { ASSERT_TRUE(so::arquivos().criar_pastas(em(rel))); }
  // Large files are sparse on the host: sizes without the bytes.
  void arquivo(std::string_view rel, std::uint64_t bytes) {
    // The order matters: the parent folder must exist before the write, and the file must exist
    // before the host can resize it.
    ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(em(rel))));
    ASSERT_TRUE(so::arquivos().escrever(em(rel), ""));
    fs::resize_file(hospedeiro(em(rel)), bytes);
  }
  // Adds a process to the simulated machine by name. Nothing takes it out again, so from this call
  // to the end of the test the program counts as open.
  void abrir(std::string nome) {
    pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::ProcessoSimulado p;
      p.pid = 9100 + static_cast<std::uint32_t>(e.processos.size());
      p.nome = nome;
      e.processos.push_back(p);
      return {};
    });
  }
  static std::vector<std::string> ids(const Json& a) {
    std::vector<std::string> v;
    for (const auto& p : a["folders"]) v.push_back(p["id"]);
    return v;
  }
  // Declared before the guard, so it is built first and destroyed last; the guard is given this
  // machine's platform and must not outlive it.
  sim::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
};

TEST_F(InstalacaoDoFivem, OrdemDasPastasEANota) {
  arquivo("data/server-cache-priv/a/b/c.rpf", 5u << 20);
  arquivo("data/game-storage/perfil.bin", 2ull << 30);
  arquivo("crashes/x.dmp", 1ull << 30);
  pasta("logs");     // cleanable and empty: left out
  pasta("plugins");  // protected and empty: listed (the machine's install has every folder)
  const Json a = analisar_fivem();
  // Cleanable folders come before the protected ones, and the 1 GB of crashes before the 5 MB
  // cache, although the test wrote them the other way round. The indexes used below rely on this
  // order: 0 is crashes, 1 the server cache, 3 the empty nui-storage.
  EXPECT_EQ(ids(a), (std::vector<std::string>{"crashes", "data/server-cache-priv", "data/game-storage",
                                              "data/nui-storage", "citizen", "plugins", "mods"}));
  EXPECT_EQ(a["cleanable_bytes"], (1ull << 30) + (5u << 20));
  EXPECT_EQ(a["protected_bytes"], 2ull << 30);
  EXPECT_EQ(a["folders"][3]["formatted"], "0 B");
  EXPECT_EQ(a["folders"][1]["path"], kApp + R"(\data\server-cache-priv)");
  EXPECT_EQ(a["folders"][1]["tradeoff"].get<std::string>().substr(0, 18), "Na primeira vez qu");
  EXPECT_TRUE(a["folders"][0]["tradeoff"].is_null());
  // The note joins two parts: what can be recovered (1 GB + 5 MB shows as "1,0 GB") and what is
  // protected. The trailing space belongs to the text and is compared too.
  EXPECT_EQ(a["note"],
            "1,0 GB podem ser recuperados. A maior parte é conteúdo que os servidores reenviam sozinhos na próxima vez "
            "que você entrar. Outros 2,0 GB aparecem na lista como protegidos: são o seu perfil do jogo, a sua sessão da "
            "Rockstar e as preferências que os servidores guardaram. Parece cache pelo tamanho e não é — apagar desloga "
            "você da conta e apaga seus ajustes. ");
}

// With nothing to recover the note says so, but an open FiveM replaces that text. FiveM.exe alone
// sets running and leaves game_running false; the GTAProcess one sets game_running.
TEST_F(InstalacaoDoFivem, NotaConformeOQueHa) {
  pasta("plugins");
  EXPECT_EQ(analisar_fivem()["note"], "Nada a recuperar na instalação do FiveM.");
  abrir("FiveM.exe");
  Json a = analisar_fivem();
  EXPECT_EQ(a["note"], "Feche o FiveM por completo antes de limpar: com ele aberto os arquivos ficam travados.");
  EXPECT_EQ(a["running"], true);
  EXPECT_EQ(a["game_running"], false);
  abrir("FiveM_b3095_GTAProcess.exe");
  EXPECT_EQ(analisar_fivem()["game_running"], true);
}

TEST_F(InstalacaoDoFivem, SemFivem) {
  const Json nao = {{"installed", false}, {"running", false},       {"game_running", false},
                    {"folders", Json::array()}, {"cleanable_bytes", 0}, {"protected_bytes", 0},
                    {"note", "O FiveM não está instalado nesta máquina."}};
  // FiveM.app as a file, then with no LOCALAPPDATA.
  fs::remove_all(hospedeiro(kApp));
  // A plain file at the FiveM.app path does not count as an installation. The folder had to be
  // removed first, or the write would meet a directory of the same name.
  ASSERT_TRUE(so::arquivos().escrever(kApp, "x"));
  EXPECT_EQ(analisar_fivem(), nao);
  EXPECT_EQ(limpar_fivem("crashes").error(), "O FiveM não está instalado nesta máquina.");
  // Takes the variable away altogether instead of setting it to an empty text. The analysis must
  // still answer with the complete "not installed" object, not with an error.
  so::sistema().definir_ambiente("LOCALAPPDATA", std::nullopt);
  EXPECT_EQ(analisar_fivem(), nao);
}

TEST_F(InstalacaoDoFivem, OrdemDasRecusas) {
  struct Caso {
    std::string id;
    bool aberto;
    std::string erro;
  };
  const std::string aberto =
      "O FiveM está aberto. Feche-o por completo antes de limpar — com ele rodando os arquivos ficam travados e a "
      "limpeza sairia pela metade.";
  // Shows which refusal wins: unknown id, then protected folder, then FiveM open. Ids match
  // exactly, so "Logs" and a backslash are unknown. Rows with aberto false must stay first,
  // because an opened process is never closed again.
  const Caso casos[] = {
      {"Logs", false, "Logs não é uma pasta conhecida do FiveM."},
      {"data\\cache", false, "data\\cache não é uma pasta conhecida do FiveM."},
      {"data/game-storage", false, "Perfil do jogo e sessão da Rockstar guarda dados seus e não é apagada pelo QUELMO."},
      {"Logs", true, "Logs não é uma pasta conhecida do FiveM."},
      {"mods", true, "Modificações locais guarda dados seus e não é apagada pelo QUELMO."},
      {"logs", true, aberto},
  };
  // Gives the refused "logs" cleaning something it could have deleted; the check after the loop
  // proves that a refusal leaves it in place.
  arquivo("logs/a.log", 10);
  for (const auto& c : casos) {
    if (c.aberto) abrir("FiveM.exe");
    auto r = limpar_fivem(c.id);
    ASSERT_FALSE(r) << c.id;
    EXPECT_EQ(r.error(), c.erro);
  }
  EXPECT_TRUE(fs::exists(hospedeiro(em("logs/a.log"))));
}

TEST_F(InstalacaoDoFivem, LimpaOConteudoEDeixaAPasta) {
  arquivo("data/server-cache-priv/big.rpf", 1610612736);
  // An empty file two folders down adds nothing to the size, but it and its folders must also go
  // for the cache folder to end up empty.
  arquivo("data/server-cache-priv/sub/deep/x.bin", 0);
  pasta("data/game-storage");
  const Json a = analisar_fivem();
  EXPECT_EQ(ids(a), (std::vector<std::string>{"data/server-cache-priv", "data/game-storage", "data/nui-storage",
                                              "citizen", "plugins", "mods"}));
  EXPECT_EQ(a["folders"][0]["formatted"], "1,5 GB");
  EXPECT_EQ(a["note"], "1,5 GB podem ser recuperados. A maior parte é conteúdo que os servidores reenviam sozinhos na "
                       "próxima vez que você entrar. ");
  // 1610612736 bytes / 1048576 = 1536.0 MB in the number, while the message uses the same size
  // text as the analysis.
  EXPECT_EQ(*limpar_fivem("data/server-cache-priv"),
            (Json{{"freed_mb", 1536.0}, {"message", "1,5 GB liberados de Cache dos servidores."}}));
  EXPECT_TRUE(fs::is_directory(hospedeiro(em("data/server-cache-priv"))));
  EXPECT_TRUE(fs::is_empty(hospedeiro(em("data/server-cache-priv"))));
  // A folder that is not there: nothing freed.
  EXPECT_EQ(*limpar_fivem("crashes"), (Json{{"freed_mb", 0.0}, {"message", "0 B liberados de Relatórios de travamento."}}));
}

TEST_F(InstalacaoDoFivem, ArquivoTravadoFicaEONaoLiberadoNaoConta) {
  arquivo("logs/preso.log", 4096);
  arquivo("logs/livre.log", 2048);
  pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Makes deleting preso.log fail on the simulated machine. The cleaning must go on to the other
    // file and still succeed, counting what really went: 2048 of the 6144 bytes.
    sim::RegraDeFalha r{"arquivos.apagar", "*preso.log", {}, 0};
    r.efeito.codigo = 32;  // ERROR_SHARING_VIOLATION
    e.falhas.push_back(r);
    return {};
  });
  EXPECT_EQ(*limpar_fivem("logs"), (Json{{"freed_mb", 2048.0 / (1 << 20)}, {"message", "2 KB liberados de Registros de execução."}}));
  EXPECT_TRUE(fs::exists(hospedeiro(em("logs/preso.log"))));
  EXPECT_FALSE(fs::exists(hospedeiro(em("logs/livre.log"))));
}

// Links met inside go as links; their targets, and sizes behind them, are left alone.
TEST_F(InstalacaoDoFivem, LinksDentroSaoApagadosComoLinks) {
  const std::string fora = R"(C:\Users\jogador\Documents\importante)";
  ASSERT_TRUE(so::arquivos().criar_pastas(fora));
  // The size is what gives a followed link away: either link, if followed, would add 3000 bytes to
  // the 1000 of a.bin that the measurement expects.
  ASSERT_TRUE(so::arquivos().escrever(fora + R"(\foto.jpg)", std::string(3000, 'x')));
  arquivo("data/cache/a.bin", 1000);
  pasta("data/cache/sub");
  fs::create_directory_symlink(hospedeiro(fora), hospedeiro(em("data/cache/sub/atalho")));
  fs::create_symlink(hospedeiro(fora + R"(\foto.jpg)"), hospedeiro(em("data/cache/foto.lnk")));
  EXPECT_EQ(medir_tamanho_da_pasta(em("data/cache")), 1000u);
  EXPECT_EQ((*limpar_fivem("data/cache"))["message"], "1000 B liberados de Cache interno do FiveM.");
  EXPECT_TRUE(fs::is_empty(hospedeiro(em("data/cache"))));
  EXPECT_TRUE(fs::exists(hospedeiro(fora + R"(\foto.jpg)")));
}

TEST_F(InstalacaoDoFivem, RecusaCaminhoQueLevaParaOutroLugar) {
  const std::string fora = R"(C:\Users\jogador\Documents\importante)";
  ASSERT_TRUE(so::arquivos().criar_pastas(fora));
  ASSERT_TRUE(so::arquivos().escrever(fora + R"(\foto.jpg)", "x"));
  struct Caso {
    std::string link;  // relative to FiveM.app; empty: FiveM.app itself
    std::string id;
  };
  // The link sits in turn at the folder to clean, at its parent and at FiveM.app. Checking just
  // the last folder of the path would miss the second and third cases.
  const Caso casos[] = {{"data/server-cache", "data/server-cache"}, {"data", "data/server-cache"}, {"", "logs"}};
  for (const auto& c : casos) {
    const std::string no_windows = c.link.empty() ? kApp : em(c.link);
    const fs::path h = hospedeiro(no_windows);
    fs::remove_all(h);
    if (c.link.empty()) {
      // FiveM.app moved aside and a link put in its place, holding the cache folder.
      fs::create_directories(hospedeiro(fora + R"(\logs)"));
      fs::create_directory_symlink(hospedeiro(fora), h);
    } else {
      fs::create_directories(h.parent_path());
      fs::create_directory_symlink(hospedeiro(fora), h);
    }
    auto r = limpar_fivem(c.id);
    ASSERT_FALSE(r) << c.id;
    // The message names the place where the link is, not the folder asked for: cleaning
    // data/server-cache through a linked data reports ...\FiveM.app\data.
    EXPECT_EQ(r.error(), std::string(no_windows) +
                             " leva para outro lugar do disco (é um link ou junção). O QUELMO não limpa por ali, para "
                             "não apagar o que está do outro lado.");
    EXPECT_TRUE(fs::exists(hospedeiro(fora + R"(\foto.jpg)")));
    // Removes the link and not what it points to, then puts back the FiveM.app folder that the
    // last case replaces.
    fs::remove(h);
    fs::create_directories(hospedeiro(kApp));
  }
}

// A folder swapped for a junction after the way was checked: the deletes stay in what was opened.
TEST_F(InstalacaoDoFivem, TrocaPorLinkDepoisDaChecagemNaoApagaForaDaPasta) {
  const std::string fora = R"(C:\Users\jogador\Documents\importante)";
  // The swapped folder is in turn the one being cleaned, its parent and a folder inside it.
  const std::string casos[] = {"data/cache", "data", "data/cache/sub"};
  for (const auto& trocada : casos) {
    SCOPED_TRACE(trocada);
    // The outside folder mirrors the cache tree, with a photo at each level, so a delete that
    // follows the swapped link has something to hit wherever it lands.
    ASSERT_TRUE(so::arquivos().criar_pastas(fora + R"(\cache\sub)"));
    ASSERT_TRUE(so::arquivos().escrever(fora + R"(\foto.jpg)", std::string(3000, 'x')));
    ASSERT_TRUE(so::arquivos().escrever(fora + R"(\cache\foto.jpg)", std::string(3000, 'x')));
    ASSERT_TRUE(so::arquivos().escrever(fora + R"(\cache\sub\foto.jpg)", std::string(3000, 'x')));
    arquivo("data/cache/a.bin", 1000);
    arquivo("data/cache/sub/b.bin", 500);
    const fs::path h = hospedeiro(em(trocada));
    const fs::path movida = h.string() + "-movida";
    // The callback runs in the middle of the cleaning: it moves the real folder aside and puts a
    // link under the old name. The result must still be a success.
    auto r = limpar_fivem("data/cache", [&] {
      fs::rename(h, movida);
      // The target keeps the rest of the path valid: with data swapped, data/cache resolves to the
      // outside folder's own cache; in the other two cases the link leads straight to that cache.
      fs::create_directory_symlink(hospedeiro(trocada == "data" ? fora : fora + R"(\cache)"), h);
    });
    ASSERT_TRUE(r) << r.error();
    for (const char* f : {R"(\foto.jpg)", R"(\cache\foto.jpg)", R"(\cache\sub\foto.jpg)"})
      EXPECT_TRUE(fs::exists(hospedeiro(fora + f))) << f;
    // The cleaning may already have deleted some of these; remove and remove_all take a missing
    // path without error. Each round must start with no link and no leftovers.
    fs::remove(h);
    fs::remove_all(movida);
    fs::remove_all(hospedeiro(em("data")));
    fs::remove_all(hospedeiro(fora));
  }
}

// Two hundred nested folders hold a single 123-byte file at the bottom, so the exact size proves
// that both the measurement and the cleaning reach the last level.
TEST_F(InstalacaoDoFivem, ArvoreFundaNaoEstouraAPilha) {
  std::string rel = "data/server-cache-priv";
  for (int i = 0; i < 200; ++i) rel += "/d";
  arquivo(rel + "/f.bin", 123);
  EXPECT_EQ(medir_tamanho_da_pasta(em("data/server-cache-priv")), 123u);
  EXPECT_EQ((*limpar_fivem("data/server-cache-priv"))["freed_mb"], 123.0 / (1 << 20));
}

}  // namespace
}  // namespace quelmo::jogos
