// FiveM's crash files read with their logs and the program's changes: the markers and number rules,
// the log window and its 15 lines, the 48-hour window, the counts and the readings.
#include <gtest/gtest.h>

#include <filesystem>

#include "jogos/crashes_do_fivem.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::jogos {
namespace {

namespace sim = so::simulado;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const std::string kApp = R"(C:\Users\jogador\AppData\Local\FiveM\FiveM.app)";

// The number is read at 64 bits: 4294967356, which is 2^32 + 60, passes here, and 2^64 is refused.
// Whether a value fits its field is decided later, by the reader of the markers.
TEST(CrashDoFivemPecas, NumerosEntreParenteses) {
  const std::pair<std::string, std::optional<std::uint64_t>> casos[] = {
      {"Memory Load (92%)", 92},       {"Memory Load (92 %)", 92},   {"Memory Load (92%%)", 92},
      {"PageFile Free (812 Mb)", 812}, {"PageFile Free (812Mb)", 812}, {"PageFile Free (-5 Mb)", std::nullopt},
      {"Memory Load 92%", std::nullopt}, {"X (+7)", 7},             {"X ()", std::nullopt},
      {"X (7(8)", 7},                  {"X (1 2)", std::nullopt},   {"X (18446744073709551616)", std::nullopt},
      {"X (4294967356%)", 4294967356ull},
  };
  for (const auto& [linha, v] : casos) EXPECT_EQ(ler_valor_entre_parenteses(linha), v) << linha;
  // Minutes are hours times 60 plus minutes, with the seconds dropped: 1h 5m 30s gives 65 and 30s
  // gives 0. A part that can't be read adds nothing, so "-1h 3m" gives 3, and repeated units add
  // up, as in 10 + 10 = 20. Unlike the reading above, failure gives 0 and not an absent value.
  const std::pair<std::string, std::uint64_t> minutos[] = {
      {"System Time (1h 5m 30s)", 65}, {"System Time (30s)", 0}, {"System Time (2h)", 120},
      {"System Time (-1h 3m)", 3},     {"System Time (+h 4m)", 4}, {"System Time ()", 0}, {"System Time (10m 10m)", 20},
  };
  for (const auto& [linha, v] : minutos) EXPECT_EQ(ler_minutos_de_jogo(linha), v) << linha;
}

TEST(CrashDoFivemPecas, MarcadoresDoArquivo) {
  struct Caso {
    std::string texto;
    CrashDoFivem esperado;
  };
  // Builds the expected record from an empty one, setting just the fields a case names. The
  // comparison covers the whole record, so it also proves that the other fields stayed absent.
  auto com = [](auto f) {
    CrashDoFivem c;
    f(c);
    return c;
  };
  // The fields treat a useless later line differently. An unreadable memory line clears the 50
  // read before it, while a vehicle of "None" or blank leaves "adder" in place. An unreadable time
  // is still recorded, as 0.
  const Caso casos[] = {
      {"Memory Load (92%)\r\nPageFile Free (812 Mb)\r\n",
       com([](auto& c) { c.memoria_pct = 92; c.paginacao_livre_mb = 812; })},
      // A later line replaces, even with nothing readable.
      {"Memory Load (50%)\nMemory Load unknown\n", com([](auto&) {})},
      // Past 32 bits: absent, not 60.
      {"Memory Load (4294967356%)\n", com([](auto&) {})},
      {"Current Vehicle : adder\nCurrent Vehicle : None\nCurrent Vehicle :    \n", com([](auto& c) { c.veiculo = "adder"; })},
      {"   System Time (1h 2m)   \n", com([](auto& c) { c.minutos_de_jogo = 62; })},
      {"System Time (x)\n", com([](auto& c) { c.minutos_de_jogo = 0; })},
      {"memory load (92%)\nMem (9)\n", com([](auto&) {})},
  };
  for (const auto& c : casos) {
    CrashDoFivem r;
    ler_marcadores_do_crash(c.texto, r);
    EXPECT_EQ(r, c.esperado) << c.texto;
  }
}

TEST(CrashDoFivemPecas, LinhasDoLog) {
  struct Caso {
    std::string texto;
    std::optional<std::string> erro, hash;
  };
  // The marker is followed by 15 filler lines, which puts the hash on the 16th line after it, one
  // past the lines that are read.
  std::string longo = "Process crash captured\n";
  for (int i = 0; i < 15; ++i) longo += "[1] x/ nada\n";
  longo += "[1] x/ Legacy crash hash: tarde\n";
  // "Original error" wins over "An error at" whichever comes first. The message starts after the
  // first "/ " and stops at a later slash, so "An error at y / depois" loses its tail. A line with
  // no slash is skipped, as is the marker's own line. A hash with nothing after the colon is kept
  // as an empty text, which differs from no hash.
  const Caso casos[] = {
      {"a\nProcess crash captured\n[x] MainThrd/ Legacy crash hash: abc\n", std::nullopt, "abc"},
      {"Process crash captured\n[x] M/ Legacy crash hash:\n", std::nullopt, ""},
      {"Process crash captured\n[x] M/ An error at x.dll caused a crash\n[x] M/ Original error: Pool Full, size 10\n",
       "Pool Full, size 10", std::nullopt},
      {"Process crash captured\n[x] M/ Original error: primeiro\n[x] M/ An error at y\n", "primeiro", std::nullopt},
      {"Process crash captured\n[x] M/ An error at y / depois\n", "An error at y", std::nullopt},
      {"Process crash captured\nsem barra Legacy crash hash: x\n", std::nullopt, std::nullopt},
      {"Process crash captured [x] M/ Legacy crash hash: mesma linha\n", std::nullopt, std::nullopt},
      {"[x] M/ Legacy crash hash: antes do marcador\n", std::nullopt, std::nullopt},
      {longo, std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    CrashDoFivem r;
    ler_log_do_crash(c.texto, r);
    EXPECT_EQ(r.erro, c.erro) << c.texto;
    EXPECT_EQ(r.hash, c.hash) << c.texto;
  }
}

TEST(CrashDoFivemPecas, Pistas) {
  auto crash = [](std::optional<std::string> hash, std::optional<std::string> veiculo) {
    CrashDoFivem c;
    c.hash = std::move(hash);
    c.veiculo = std::move(veiculo);
    return c;
  };
  // A appears three times and B twice, so A leads although B comes first in the list. The crash
  // without a hash joins no group, and the vehicles are all different, so the signatures give the
  // only two readings.
  std::vector<CrashDoFivem> v = {crash("B", "adder"), crash("A", "t20"), crash("A", std::nullopt), crash("B", std::nullopt),
                                 crash("A", "zentorno"), crash(std::nullopt, std::nullopt)};
  auto r = ler_pistas(v, 0, true);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_TRUE(r[0].frase.starts_with("3 crashes com a mesma assinatura (A)."));
  EXPECT_TRUE(r[1].frase.starts_with("2 crashes com a mesma assinatura (B)."));
  // Adder is now in two crashes, the least that makes a vehicle reading.
  v[1].veiculo = "adder";
  // Two crashes count as short of memory: one with 90% in use and one with 1023 MB of paging left.
  // 1024 MB is a full gigabyte and doesn't count.
  v[0].memoria_pct = 90;
  v[1].paginacao_livre_mb = 1023;
  v[2].paginacao_livre_mb = 1024;
  v[3].erro = "x Pool Full y";
  r = ler_pistas(v, 2, true);
  std::vector<PistaDoCrash> pistas;
  for (const auto& l : r) pistas.push_back(l.pista);
  // The readings keep this order whatever the order of the crashes, and the two signatures come
  // first.
  EXPECT_EQ(pistas, (std::vector{PistaDoCrash::MesmoDefeito, PistaDoCrash::MesmoDefeito, PistaDoCrash::PoolCheio,
                                 PistaDoCrash::MemoriaNoLimite, PistaDoCrash::MesmoVeiculo, PistaDoCrash::JaAcontecia}));
  EXPECT_TRUE(r[3].frase.starts_with("Em 2 crash(es) a memória estava no limite"));
  EXPECT_TRUE(r[4].frase.starts_with("2 crashes dentro do mesmo veículo (adder)."));
  EXPECT_EQ(r[5].frase, "2 crash(es) aconteceram antes da primeira mudança do QUELMO nesta máquina: já existiam sem ele.");
  // With the last argument false, the same crashes give one reading fewer.
  EXPECT_EQ(ler_pistas(v, 2, false).size(), 5u);
}

class CrashesNoPc : public ::testing::Test {
 protected:
  CrashesNoPc() : pc_(sim::MaquinaDeTeste().criar()), guarda_(pc_.plataforma) {}
  // Maps a Windows path to its place in the machine's folder: "C:\Users\x" becomes C/Users/x under
  // the root. It takes the first character as the drive and skips the next two, so the path must
  // be absolute and begin with a drive letter.
  fs::path hospedeiro(std::string caminho) {
    std::replace(caminho.begin(), caminho.end(), '\\', '/');
    return fs::path(pc_.maquina->pasta_do_disco()) / caminho.substr(0, 1) / caminho.substr(3);
  }
  // File times are the host's: set on the machine folder.
  void arquivo(const std::string& rel, const std::string& texto, std::int64_t quando) {
    const std::string c = kApp + "\\" + rel;
    ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(c)));
    ASSERT_TRUE(so::arquivos().escrever(c, texto));
    // The time is set last because writing the file would replace it. The conversion from the
    // system clock is needed because the file clock may count from another starting point.
    fs::last_write_time(hospedeiro(c), fs::file_time_type::clock::from_sys(
                                           std::chrono::sys_seconds(std::chrono::seconds(quando))));
  }
  sim::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
};

// A fixed whole second, so that the limits of the log and change windows can be tested exactly.
constexpr std::int64_t T = 1'765'000'000;
const std::string kLog = "x\nProcess crash captured\n[x] MainThrd/ Legacy crash hash: abc\n";

TEST_F(CrashesNoPc, DoisCrashesComSeusLogsEAsMudancas) {
  arquivo(R"(crashes\a.dmp.gamelog)", "Memory Load (92%)\r\nCurrent Vehicle : adder\r\n", T);
  arquivo(R"(crashes\b.dmp.gamelog)", "Memory Load (92%)\r\n", T + 600);
  arquivo(R"(crashes\c.dmp)", "Memory Load (92%)\r\n", T + 700);
  arquivo(R"(crashes\d.DMP.GAMELOG)", "Memory Load (92%)\r\n", T + 800);
  // Of the five files just a and b become crashes. The others fall out for lacking the .gamelog
  // ending, for having it in capitals and for not being UTF-8.
  arquivo(R"(crashes\e.dmp.gamelog)", "Memory Load (\xE1)\r\n", T + 900);  // not UTF-8: no record
  // Each log lies 10 seconds from its own crash and far from the other, so both crashes find the
  // hash "abc".
  arquivo(R"(logs\CitizenFX_log_1.log)", kLog, T + 10);
  arquivo(R"(logs\CitizenFX_log_2.log)", kLog, T + 590);
  // The times sit on the edges of the window for the crash at T. 48 hours are 172800 seconds: a
  // change exactly that old is in, one second older is out, and one at T itself is in while T + 1
  // is not.
  const std::vector<MudancaDatada> mudancas = {
      {static_cast<std::uint64_t>(T - 172801), "velha"},
      {static_cast<std::uint64_t>(T - 172800), "no_limite"},
      {static_cast<std::uint64_t>(T), "no_segundo"},
      {static_cast<std::uint64_t>(T + 1), "depois"},
  };
  const Json r = json::escrever(ler_crashes_do_fivem_na_pasta(mudancas));
  ASSERT_EQ(r["crashes"].size(), 2u);
  // The newest crash comes first. Its window starts at T - 172200, so "no_limite" has already left
  // it and "depois" has entered.
  EXPECT_EQ(r["crashes"][0]["quando"], T + 600);
  EXPECT_EQ(r["crashes"][0]["hash"], "abc");
  EXPECT_EQ(r["crashes"][0]["memoria_pct"], 92);
  EXPECT_EQ(r["crashes"][0]["mudancas_antes"], (Json{"no_segundo", "depois"}));
  EXPECT_EQ(r["crashes"][1], (Json{{"quando", T},
                                    {"erro", nullptr},
                                    {"hash", "abc"},
                                    {"memoria_pct", 92},
                                    {"paginacao_livre_mb", nullptr},
                                    {"veiculo", "adder"},
                                    {"minutos_de_jogo", nullptr},
                                    {"mudancas_antes", {"no_limite", "no_segundo"}}}));
  ASSERT_EQ(r["leituras"].size(), 2u);
  EXPECT_EQ(r["leituras"][0]["pista"], "MesmoDefeito");
  EXPECT_EQ(r["leituras"][1],
            (Json{{"pista", "MemoriaNoLimite"},
                  {"frase", "Em 2 crash(es) a memória estava no limite (acima de 90% ou menos de 1 GB de paginação livre). "
                            "Fechar navegador e Discord antes de jogar dá folga; com 8 GB, o FiveM cheio vive perto disso."}}));
  // The first change is the oldest of all those given, even when it lies outside every crash's
  // window.
  EXPECT_EQ(r["primeira_mudanca"], T - 172801);
  EXPECT_EQ(r["antes_do_quelmo"], 0);
  EXPECT_EQ(r["depois_do_quelmo"], 2);
  EXPECT_EQ(r["sem_fivem"], false);

  // A crash at the very second of the first change is after it; one a second earlier is before.
  for (const auto& [primeira, antes] : {std::pair{T, 0}, std::pair{T + 1, 1}}) {
    const auto x = ler_crashes_do_fivem_na_pasta({{static_cast<std::uint64_t>(primeira), "a"}});
    EXPECT_EQ(x.antes_do_quelmo, static_cast<std::uint64_t>(antes));
    EXPECT_EQ(x.depois_do_quelmo, static_cast<std::uint64_t>(2 - antes));
    // The reading about earlier crashes comes last and appears just when at least one crash
    // precedes the first change.
    EXPECT_EQ(!x.leituras.empty() && x.leituras.back().pista == PistaDoCrash::JaAcontecia, antes == 1);
  }
}

TEST_F(CrashesNoPc, JanelaDoLog) {
  struct Caso {
    std::vector<std::pair<std::string, std::int64_t>> logs;  // name, seconds from the crash
    std::optional<std::string> hash;
  };
  // The window is 30 seconds to either side, both ends included, and the nearest log wins: 5
  // seconds beats 20. In the last case the three other names are closer to the crash than a.log,
  // yet none is accepted as a log.
  const Caso casos[] = {
      {{{"a.log", 31}}, std::nullopt},
      {{{"a.log", 30}}, "a"},
      {{{"a.log", -30}}, "a"},
      {{{"a.log", 20}, {"b.log", 5}}, "b"},
      {{{"a.log", 1}, {"a.txt", 0}, {"CitizenFX.LOG", 0}, {".log", 0}}, "a"},
  };
  for (const auto& c : casos) {
    // Clears the logs of the previous case, which could otherwise be nearer to the crash than the
    // ones under test. The crash file is simply written again under the same name, so there is
    // still one crash.
    fs::remove_all(hospedeiro(kApp + R"(\logs)"));
    arquivo(R"(crashes\x.dmp.gamelog)", "Memory Load (10%)\n", T);
    // Each log's hash is the first letter of its own name, so the hash found tells which log was
    // chosen.
    for (const auto& [nome, d] : c.logs)
      arquivo("logs\\" + nome, "Process crash captured\n[x] M/ Legacy crash hash: " + nome.substr(0, 1) + "\n", T + d);
    const auto r = ler_crashes_do_fivem_na_pasta({});
    ASSERT_EQ(r.crashes.size(), 1u);
    EXPECT_EQ(r.crashes[0].hash, c.hash) << c.logs.front().first;
  }
}

TEST_F(CrashesNoPc, SemFivemOuSemPastas) {
  const std::vector<MudancaDatada> mudancas = {{100, "a"}};
  // FiveM is installed but has no crashes here: the first change is still reported.
  auto r = ler_crashes_do_fivem_na_pasta(mudancas);
  EXPECT_FALSE(r.sem_fivem);
  EXPECT_TRUE(r.crashes.empty());
  EXPECT_EQ(r.primeira_mudanca, 100u);
  // With the FiveM.app folder gone, the same changes no longer give a first change. It turns null,
  // and sem_fivem separates this from an installation that has not crashed.
  fs::remove_all(hospedeiro(kApp));
  EXPECT_EQ(json::escrever(ler_crashes_do_fivem_na_pasta(mudancas)),
            (Json{{"crashes", Json::array()}, {"leituras", Json::array()}, {"primeira_mudanca", nullptr},
                  {"antes_do_quelmo", 0}, {"depois_do_quelmo", 0}, {"sem_fivem", true}}));
}

}  // namespace
}  // namespace quelmo::jogos
