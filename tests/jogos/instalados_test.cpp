// The installed-games scan over the stores' own files, the uninstall entries, the games seen and the
// graphics preferences, and the `jogos_instalados` list built from it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "app/registro_de_comandos.hpp"
#include "base/textos.hpp"
#include "jogos/instalados.hpp"
#include "jogos/primeiro_plano.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::jogos {
namespace {

namespace sim = so::simulado;
using Json = nlohmann::ordered_json;

const std::string kSteam = R"(C:\Program Files (x86)\Steam)";
const std::string kD = R"(D:\SteamLibrary)";
const std::string kComumD = kD + R"(\steamapps\common)";
const std::string kDesinstalar = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall)";
// Where 32-bit programs register their uninstall entries on 64-bit Windows. The scan reads it as
// well as the plain key, and the warnings test blocks this one alone.
const std::string kDesinstalar32 = R"(SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall)";
const std::string kManifestosEpic = R"(C:\ProgramData\Epic\EpicGamesLauncher\Data\Manifests)";

// Opens in binary mode so line endings reach the parser as they are on disk. A missing file marks
// the test as failed but still returns an empty text, because a fatal assertion cannot be used in
// a function that returns a value.
std::string fixture(const std::string& relativo) {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/jogos/" + relativo, std::ios::binary);
  EXPECT_TRUE(f) << relativo;
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The template's own games are left out: each case lays down exactly what it needs.
sim::MaquinaDeTeste sem_jogos() {
  return sim::MaquinaDeTeste().com([](sim::EstadoDaMaquina& e) { e.jogos = {}; });
}

// Writes one string value into the machine description, before the machine is created. An empty
// name stands for the key's default value.
sim::MaquinaDeTeste& texto(sim::MaquinaDeTeste& m, so::Raiz raiz, const std::string& chave, const std::string& nome,
                           const std::string& valor) {
  return m.valor(raiz, chave, nome, sim::valor_sz(valor));
}

// Lays down one uninstall entry. An empty publisher, icon or folder leaves that value out of the
// key instead of writing an empty one, which is how the callers describe entries that lack it.
sim::MaquinaDeTeste& programa(sim::MaquinaDeTeste& m, so::Raiz raiz, const std::string& chave, const std::string& id,
                              const std::string& nome, const std::string& editora, const std::string& icone,
                              const std::string& pasta) {
  const std::string k = chave + "\\" + id;
  texto(m, raiz, k, "DisplayName", nome);
  if (!editora.empty()) texto(m, raiz, k, "Publisher", editora);
  if (!icone.empty()) texto(m, raiz, k, "DisplayIcon", icone);
  if (!pasta.empty()) texto(m, raiz, k, "InstallLocation", pasta);
  return m;
}

// Base for the scan tests. Registry values and failure rules go into the machine description
// passed to the constructor; files are written afterwards through the platform, in the derived
// constructor or in the test, because they need the machine running.
class Instalados : public ::testing::Test {
 protected:
  explicit Instalados(sim::MaquinaDeTeste m = sem_jogos()) : pc_(m.criar()), guarda_(pc_.plataforma) {}

  // Returns void so that fatal assertions can be used here, and derived constructors, which cannot
  // hold such assertions themselves, can call it.
  void arquivo(const std::string& caminho, std::string_view conteudo) {
    ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(caminho))) << caminho;
    ASSERT_TRUE(so::arquivos().escrever(caminho, conteudo)) << caminho;
  }
  void pasta(const std::string& caminho) { ASSERT_TRUE(so::arquivos().criar_pastas(caminho)) << caminho; }

  // Must come before the guard: members are built in this order and destroyed in reverse, so the
  // platform is still there when the guard goes.
  sim::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
};

// ---- VDF ----

TEST(ParesDoVdf, CadaLinhaDeChaveEValorEmQualquerProfundidade) {
  struct Caso {
    std::string texto;
    std::vector<std::pair<std::string, std::string>> pares;
  };
  // A line gives a pair when it holds one quoted key and one quoted value. A lone quoted word,
  // such as a section name, gives nothing, which is why "AppState" is missing from the expected
  // pairs.
  const Caso casos[] = {
      // Steam doubles backslashes; the reader keeps them as written.
      {"\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n", {{"path", R"(D:\\SteamLibrary)"}}},
      {"\"path\" \"D:\\x\" \"\n", {}},                        // a fifth quote
      {"\"name\" \"sem fim\n", {{"name", "sem fim"}}},       // three quotes: the value runs to the end
      {"\"AppState\"\n{\n\t\"appid\"\t\t\"730\"\r\n}\n", {{"appid", "730"}}},  // braces and CR ignored
      {"\"a\"\"b\"\n\"c\" \"d\"", {{"a", "b"}, {"c", "d"}}},  // no space needed; no final LF needed
      {"\"só\"\n", {}},
  };
  for (const auto& c : casos) EXPECT_EQ(pares_do_vdf(c.texto), c.pares) << c.texto;
  // The first match in the text wins, and keys compare without case. A key with no value on its
  // line counts as absent, not as an empty value.
  EXPECT_EQ(valor_no_texto_vdf("\"Name\"\t\"A\"\n\"name\"\t\"B\"\n", "NAME"), std::optional<std::string>("A"));
  EXPECT_EQ(valor_no_texto_vdf("\"name\"\n", "name"), std::nullopt);
}

// The lookup does not track sections; it takes the first valid pair in text order. The game's own
// name wins over the one in UserConfig because it is written earlier. A line with three quoted
// parts is no pair, so the search moves on.
TEST(ChaveDoVdf, OPrimeiroParEmQualquerProfundidadeSemCaixa) {
  const std::string manifesto =
      "\"AppState\"\n{\n\t\"name\"\t\t\"Counter-Strike 2\"\n\t\"LastPlayed\"\t\t\"1700000000\"\n"
      "\t\"UserConfig\"\n\t{\n\t\t\"name\"\t\t\"outro\"\n\t}\n}\n";
  struct Caso {
    std::string texto;
    const char* chave;
    std::optional<std::string> esperado;
    const char* por_que;
  };
  const Caso casos[] = {
      {manifesto, "name", "Counter-Strike 2", "o de cima vence o de dentro da seção"},
      {manifesto, "LASTPLAYED", "1700000000", "a chave compara sem caixa"},
      {"{\n}\n\"appid\" \"730\"\n}\n", "appid", "730", "linhas só com { ou } não atrapalham"},
      {"\"name\" \"a\" \"b\"\n\"name\" \"c\"\n", "name", "c", "três partes entre aspas: passa para a próxima"},
      {"\"installdir\" \"C:\\\\Jogos\"\n", "installdir", "C:\\\\Jogos", "a barra dobrada fica como está"},
  };
  for (const auto& c : casos) EXPECT_EQ(valor_no_texto_vdf(c.texto, c.chave), c.esperado) << c.por_que;
}

// Unlike the plain pair reader, this one undoes the doubled backslashes: D:\\{x} in the file
// becomes D:\{x}. It does follow sections, since a numbered key counts as a library inside the top
// section and not outside it.
TEST(BibliotecasDoVdf, OsDoisFormatosDoArquivo) {
  struct Caso {
    std::string nome;
    std::string texto;
    std::vector<std::string> bibliotecas;
  };
  const Caso casos[] = {
      // The numbers under "apps" are app ids and sizes, not libraries.
      {"desde 2021: seções numeradas com path", fixture("steam/libraryfolders.vdf"),
       {kSteam, kD, R"(E:\SteamLibrary)"}},
      {"antes de 2021: o valor da chave numerada é a pasta", fixture("steam/libraryfolders-antigo.vdf"),
       {kD, R"(E:\Jogos\Steam)"}},
      {"chave entre aspas não abre seção",
       "\"LibraryFolders\"\n{\n\t\"1\"\t\t\"D:\\\\{x}\"\n\t\"2\"\t\t\"E:\\\\y\"\n}\n", {R"(D:\{x})", R"(E:\y)"}},
      {"número fora da chave de cima não é biblioteca", "\"1\"\t\t\"D:\\\\Solto\"\n", {}},
  };
  for (const auto& c : casos) EXPECT_EQ(bibliotecas_do_vdf(c.texto), c.bibliotecas) << c.nome;
}

// The Steam folder is a library whether the file names it or not, and a folder named twice, spelled
// otherwise, is scanned once.
TEST(BibliotecasDaSteam, APastaDaSteamSempreEUmaVezSo) {
  const std::string antigo = fixture("steam/libraryfolders-antigo.vdf");
  // Same Steam folder as kSteam, but with other case, forward slashes and a slash at the end. The
  // comparison has to ignore the three differences.
  const std::string steam_maiuscula =
      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:/PROGRAM FILES (X86)/Steam/\"\n\t}\n"
      "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n\t}\n}\n";
  const std::string d_duas_vezes =
      "\"LibraryFolders\"\n{\n\t\"1\"\t\t\"D:\\\\SteamLibrary\"\n\t\"2\"\t\t\"d:/steamlibrary\\\\\"\n}\n";
  struct Caso {
    std::string nome;
    std::string steam_path;
    // No value means the file is not written at all, which is not the same as an empty file.
    std::optional<std::string> vdf;
    std::vector<PastaDeJogos> bibliotecas;
    std::vector<std::string> jogos;
    std::size_t avisos = 0;
  };
  // When the file names the Steam folder, the file's spelling is kept in the result; when it does
  // not, the folder comes from SteamPath with backslashes. The old file also names a folder on E:
  // that this test never creates, and it is left out without a warning.
  const Caso casos[] = {
      {"formato antigo", "C:/Program Files (x86)/Steam", antigo, {{kSteam, true}, {kD, true}}, {"Jogo D", "Jogo S"}},
      {"a pasta da Steam no arquivo com outra caixa e outras barras", "c:/program files (x86)/steam",
       steam_maiuscula, {{"C:/PROGRAM FILES (X86)/Steam/", true}, {kD, true}}, {"Jogo D", "Jogo S"}},
      {"a mesma biblioteca duas vezes", "C:/Program Files (x86)/Steam", d_duas_vezes,
       {{kSteam, true}, {kD, true}}, {"Jogo D", "Jogo S"}},
      {"sem o arquivo", "C:/Program Files (x86)/Steam", std::nullopt, {{kSteam, true}}, {"Jogo S"}, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // SteamPath belongs to the machine description, so each case builds a machine of its own. That
    // also gives it an empty disk, with no manifests left from the case before.
    auto m = sem_jogos();
    texto(m, so::Raiz::HKCU, R"(SOFTWARE\Valve\Steam)", "SteamPath", c.steam_path);
    auto pc = m.criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    const auto arquivo = [](const std::string& caminho, const std::string& conteudo) {
      ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(caminho))) << caminho;
      ASSERT_TRUE(so::arquivos().escrever(caminho, conteudo)) << caminho;
    };
    // Writes both halves of a Steam game: the manifest in steamapps and the folder in
    // steamapps\common. A manifest whose folder is missing is not listed, so leaving out the
    // second half would empty the result.
    const auto jogo = [&](const std::string& biblioteca, const std::string& id, const std::string& nome,
                          const std::string& pasta, int ultima) {
      arquivo(biblioteca + R"(\steamapps\appmanifest_)" + id + ".acf",
              "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"name\"\t\t\"" + nome + "\"\n\t\"installdir\"\t\t\"" +
                  pasta + "\"\n\t\"LastPlayed\"\t\t\"" + std::to_string(ultima) + "\"\n}\n");
      ASSERT_TRUE(so::arquivos().criar_pastas(biblioteca + R"(\steamapps\common\)" + pasta));
    };
    jogo(kSteam, "10", "Jogo S", "S", 1);
    // This game is on disk in each case, even without the library file. Its absence from the last
    // case shows that D: is found through that file and not by searching drives.
    jogo(kD, "20", "Jogo D", "D", 2);
    if (c.vdf) arquivo(kSteam + R"(\steamapps\libraryfolders.vdf)", *c.vdf);

    const auto r = listar_jogos_instalados();
    EXPECT_EQ(r.bibliotecas, c.bibliotecas);
    std::vector<std::string> nomes;
    for (const auto& j : r.jogos) nomes.push_back(j.nome);
    EXPECT_EQ(nomes, c.jogos);
    EXPECT_EQ(r.avisos.size(), c.avisos) << ::testing::PrintToString(r.avisos);
  }
}

class ListagemDoRegistro : public Instalados {
 protected:
  // Static because it runs to produce the base constructor's argument, before any member of the
  // fixture exists.
  static sim::MaquinaDeTeste maquina() {
    auto m = sem_jogos();
    texto(m, so::Raiz::HKLM, R"(SOFTWARE\QuelmoTeste\Filha)", "", "padrão");
    texto(m, so::Raiz::HKLM, R"(SOFTWARE\QuelmoTeste)", "Nome", "x");
    texto(m, so::Raiz::HKLM, R"(SOFTWARE\QuelmoTeste)", "", "padrão");
    texto(m, so::Raiz::HKLM, R"(SOFTWARE\QuelmoFechada\Filha)", "Nome", "x");
    // Listing subkeys and listing values are separate operations on the simulated registry, so
    // each needs its own failure rule.
    m.falha("registro.subchaves", R"(HKLM\SOFTWARE\QuelmoFechada)", so::ERRO_ACESSO_NEGADO);
    m.falha("registro.valores", R"(HKLM\SOFTWARE\QuelmoFechada)", so::ERRO_ACESSO_NEGADO);
    return m;
  }
  ListagemDoRegistro() : Instalados(maquina()) {}
};

// A key that does not exist is an empty list, not an error, whether the last part or several
// levels are missing. A key that exists but cannot be read is an error. Callers depend on this to
// tell "nothing there" from "could not look".
TEST_F(ListagemDoRegistro, ChaveAusenteEVaziaEOsErrosDizemOQueFoiPedido) {
  using Lista = std::vector<std::string>;
  for (const char* caminho : {R"(SOFTWARE\QuelmoNada)", R"(SOFTWARE\QuelmoNada\Mais\Fundo)"}) {
    EXPECT_EQ(listar_subchaves_do_registro("HKLM", caminho), Resultado<Lista>(Lista{})) << caminho;
    EXPECT_EQ(listar_valores_do_registro("HKLM", caminho), Resultado<Lista>(Lista{})) << caminho;
  }
  // The hive's short name is accepted in any case, as "hklm" shows; the long name and other hives
  // are refused below, with the text echoed as given.
  EXPECT_EQ(listar_subchaves_do_registro("hklm", R"(SOFTWARE\QuelmoTeste)"), Resultado<Lista>(Lista{"Filha"}));
  auto valores = listar_valores_do_registro("HKLM", R"(SOFTWARE\QuelmoTeste)");
  ASSERT_TRUE(valores) << valores.error();
  EXPECT_NE(std::find(valores->begin(), valores->end(), ""), valores->end()) << "o valor padrão vem com nome vazio";
  EXPECT_NE(std::find(valores->begin(), valores->end(), "Nome"), valores->end());

  EXPECT_EQ(listar_subchaves_do_registro("HKEY_LOCAL_MACHINE", "SOFTWARE").error(),
            "Unsupported registry hive: HKEY_LOCAL_MACHINE");
  EXPECT_EQ(listar_valores_do_registro("hkcr", "SOFTWARE").error(), "Unsupported registry hive: hkcr");
  // The two functions share one signature, so the same checks run on both through a pointer.
  for (auto* listar : {&listar_subchaves_do_registro, &listar_valores_do_registro}) {
    auto r = (*listar)("hklm", R"(SOFTWARE\QuelmoFechada)");
    ASSERT_FALSE(r);
    // The message repeats the hive as the caller typed it, in lower case here. The system's code
    // 5, access denied, must remain visible at the end.
    EXPECT_TRUE(r.error().starts_with(R"(Não consegui ler hklm\SOFTWARE\QuelmoFechada: )")) << r.error();
    EXPECT_NE(r.error().find("(os error 5)"), std::string::npos) << r.error();
  }
}

// A folder counts as inside itself, and a final backslash changes nothing. D:\Jogos\XY is outside
// D:\Jogos\X although the text begins the same, and a path that climbs out through ".." is outside
// even though its first components match.
TEST(EstaDentroDe, ComponenteAComponente) {
  EXPECT_TRUE(esta_dentro_de(R"(D:\Jogos\X)", R"(D:\Jogos\X)"));
  EXPECT_TRUE(esta_dentro_de(R"(D:\Jogos\X\bin\x.exe)", R"(D:\Jogos\X\)"));
  EXPECT_FALSE(esta_dentro_de(R"(D:\Jogos\XY)", R"(D:\Jogos\X)"));
  EXPECT_FALSE(esta_dentro_de(R"(D:\Jogos)", R"(D:\Jogos\X)"));
  EXPECT_FALSE(esta_dentro_de(R"(D:\Jogos\X\..\..\Windows)", R"(D:\Jogos\X)"));
}

// ---- The whole scan over the fixture files ----

class TodasAsFontes : public Instalados {
 protected:
  static sim::MaquinaDeTeste maquina() {
    auto m = sem_jogos();
    // Lower case and forward slashes on purpose: the result must still join this folder with the
    // library spelled as kSteam in the file.
    texto(m, so::Raiz::HKCU, R"(SOFTWARE\Valve\Steam)", "SteamPath", "c:/program files (x86)/steam");
    programa(m, so::Raiz::HKLM, kDesinstalar, "Riot Game valorant.live", "VALORANT", "Riot Games, Inc",
             R"("C:\Riot Games\VALORANT\live\VALORANT.exe",0)", R"(C:\Riot Games\VALORANT\live)");
    // A launcher, not a game: its folder and executable are on disk, yet it must not show up in
    // the result. The Rockstar launcher and Discord entries below are there for the same check.
    programa(m, so::Raiz::HKLM, kDesinstalar32, "Riot Game Riot_Client.", "Riot Client", "Riot Games, Inc",
             R"(C:\Riot Games\Riot Client\RiotClientServices.exe,0)", R"(C:\Riot Games\Riot Client)");
    // A second entry of a Steam game, inside its folder: listed once.
    programa(m, so::Raiz::HKCU, kDesinstalar, "GTAV", "Grand Theft Auto V", "Rockstar Games", "",
             R"("D:\SteamLibrary\steamapps\common\Grand Theft Auto V\")");
    programa(m, so::Raiz::HKCU, kDesinstalar, "Rockstar Games Launcher", "Rockstar Games Launcher", "Rockstar Games",
             "", R"(C:\Program Files\Rockstar Games\Launcher)");
    programa(m, so::Raiz::HKCU, kDesinstalar, "Discord", "Discord", "Discord Inc.", "", R"(C:\Users\jogador\AppData\Local\Discord)");
    // This executable lies inside a Steam game's folder, so the preference must not create a
    // second game. It does not fill in the Steam game's executable either, which is expected to
    // stay empty.
    texto(m, so::Raiz::HKCU, std::string(CHAVE_DAS_PREFERENCIAS_DE_PLACA), kComumD + R"(\Grand Theft Auto V\GTA5.exe)",
          "GpuPreference=2;");
    // No other source knows this program, so the preference alone puts it in the scan. The next
    // one points to an executable that is not on disk and is dropped.
    texto(m, so::Raiz::HKCU, std::string(CHAVE_DAS_PREFERENCIAS_DE_PLACA), R"(C:\Ferramentas\Soundpad\Soundpad.exe)",
          "GpuPreference=1;");
    texto(m, so::Raiz::HKCU, std::string(CHAVE_DAS_PREFERENCIAS_DE_PLACA), R"(C:\Sumiu\x.exe)", "GpuPreference=1;");
    return m;
  }

  // The base constructor has already created the machine and installed the guard, so file calls
  // work here. Registry entries had to be ready earlier, in maquina().
  TodasAsFontes() : Instalados(maquina()) {
    arquivo(kSteam + R"(\steamapps\libraryfolders.vdf)", fixture("steam/libraryfolders.vdf"));
    // This one has both its manifest and its folder, so it could pass for a game; the expected
    // results leave it out.
    arquivo(kSteam + R"(\steamapps\appmanifest_228980.acf)", fixture("steam/appmanifest_228980.acf"));
    pasta(kSteam + R"(\steamapps\common\Steamworks Shared)");
    arquivo(kSteam + R"(\steamapps\appmanifest_570.acf)", fixture("steam/appmanifest_570.acf"));  // no folder
    arquivo(kD + R"(\steamapps\appmanifest_730.acf)", fixture("steam/appmanifest_730.acf"));
    arquivo(kD + R"(\steamapps\appmanifest_271590.acf)", fixture("steam/appmanifest_271590.acf"));
    arquivo(kComumD + R"(\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)", "MZ");
    arquivo(kComumD + R"(\Grand Theft Auto V\GTA5.exe)", "MZ");
    arquivo(kManifestosEpic + R"(\3A1F9C0E4B7D4E2A9C1B5D6E7F8A9B0C.item)",
            fixture("epic/3A1F9C0E4B7D4E2A9C1B5D6E7F8A9B0C.item"));
    arquivo(R"(C:\Program Files\Epic Games\Fortnite\FortniteGame\Binaries\Win64\FortniteClient-Win64-Shipping.exe)", "MZ");
    arquivo(R"(C:\Riot Games\VALORANT\live\VALORANT.exe)", "MZ");
    arquivo(R"(C:\Riot Games\Riot Client\RiotClientServices.exe)", "MZ");
    pasta(R"(C:\Program Files\Rockstar Games\Launcher)");
    pasta(R"(C:\Users\jogador\AppData\Local\Discord)");
    arquivo(R"(C:\Ferramentas\Soundpad\Soundpad.exe)", "MZ");
    arquivo(R"(C:\Users\jogador\AppData\Roaming\.minecraft\runtime\javaw.exe)", "MZ");
    // Three different fates: the first merges into the Steam game whose folder holds its
    // executable, the second becomes a game of its own, and the third is dropped because its
    // executable is not on disk.
    const std::vector<JogoVisto> vistos = {
        {"Counter-Strike 2", kComumD + R"(\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)", 1765000000, 1765900000, 9},
        {"Minecraft", R"(C:\Users\jogador\AppData\Roaming\.minecraft\runtime\javaw.exe)", 1760000000, 1765000000, 3},
        {"Desinstalado", R"(C:\Jogos\Velho\velho.exe)", 1700000000, 1700000000, 1},
    };
    arquivo(*caminho_de_jogos_vistos(), escrever_jogos_vistos(vistos));
  }
};

TEST_F(TodasAsFontes, AchaCadaJogoUmaVezNaOrdemDaUltimaPartida) {
  const auto r = listar_jogos_instalados();
  auto jogo = [](std::string nome, std::string pasta, std::optional<std::string> exe, std::optional<std::string> app,
                 std::optional<std::uint32_t> appid, std::uint64_t ultima, std::uint64_t tamanho, Loja loja) {
    return JogoInstalado{std::move(nome), std::move(pasta), std::move(exe), std::move(app), appid, ultima, tamanho, loja};
  };
  // Sorted by last play, newest first. The three games with time 0 are not sorted by name, as
  // Soundpad after VALORANT shows: they stay in the order Epic, uninstall entry, graphics
  // preference.
  const std::vector<JogoInstalado> esperados = {
      // The game seen running inside the Steam folder lends its executable and its later play.
      jogo("Counter-Strike 2", kComumD + R"(\Counter-Strike Global Offensive)",
           kComumD + R"(\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)", std::nullopt, 730, 1765900000,
           36507222016, Loja::Steam),
      jogo("Grand Theft Auto V Legacy", kComumD + R"(\Grand Theft Auto V)", std::nullopt, std::nullopt, 271590,
           1765720000, 102065473280, Loja::Steam),
      jogo("Minecraft", R"(C:\Users\jogador\AppData\Roaming\.minecraft\runtime)",
           R"(C:\Users\jogador\AppData\Roaming\.minecraft\runtime\javaw.exe)", std::nullopt, std::nullopt, 1765000000, 0,
           Loja::VistoRodando),
      jogo("Fortnite", R"(C:\Program Files\Epic Games\Fortnite)",
           R"(C:\Program Files\Epic Games\Fortnite\FortniteGame\Binaries\Win64\FortniteClient-Win64-Shipping.exe)",
           "Fortnite", std::nullopt, 0, 0, Loja::Epic),
      jogo("VALORANT", R"(C:\Riot Games\VALORANT\live)", R"(C:\Riot Games\VALORANT\live\VALORANT.exe)", std::nullopt,
           std::nullopt, 0, 0, Loja::ProgramaInstalado),
      jogo("Soundpad", R"(C:\Ferramentas\Soundpad)", R"(C:\Ferramentas\Soundpad\Soundpad.exe)", std::nullopt,
           std::nullopt, 0, 0, Loja::PreferenciaDePlacaDeVideo),
  };
  EXPECT_EQ(r.jogos, esperados);
  // The flag is true for Steam libraries and false for the Epic game's folder. The library file
  // also names E:\SteamLibrary, which this fixture never creates; it is left out and causes no
  // warning.
  const std::vector<PastaDeJogos> bibliotecas = {
      {R"(C:\Program Files\Epic Games\Fortnite)", false}, {kSteam, true}, {kD, true}};
  EXPECT_EQ(r.bibliotecas, bibliotecas);
  EXPECT_EQ(r.avisos, std::vector<std::string>{});
  // The folder keeps the case it has in the registry; just the slashes are turned.
  EXPECT_EQ(r.pasta_da_steam, std::optional<std::string>(R"(c:\program files (x86)\steam)"));

  // The list shows only what the stores and the uninstall entries know, newest first, then by name.
  const Json lista = lista_de_jogos_instalados(r);
  // Sizes are in units of 2^30 bytes, rounded to one decimal: 36507222016 is exactly 34.0 and
  // 102065473280 is 95.06, shown as 95.1. Minecraft and Soundpad are in the scan but not here,
  // because of the sources they came from.
  EXPECT_EQ(lista, Json::parse(R"([
    {"nome": "Counter-Strike 2", "loja": "Steam", "appid": 730, "ultima_vez": 1765900000, "gb": 34.0},
    {"nome": "Grand Theft Auto V Legacy", "loja": "Steam", "appid": 271590, "ultima_vez": 1765720000, "gb": 95.1},
    {"nome": "Fortnite", "loja": "Epic Games", "appid": null, "ultima_vez": 0, "gb": 0.0},
    {"nome": "VALORANT", "loja": "Instalado", "appid": null, "ultima_vez": 0, "gb": 0.0}
  ])"));
}

TEST_F(TodasAsFontes, OComandoRespondeALista) {
  app::TabelaDeComandos t;
  app::registrar_comandos_de_arquivos_de_jogos(t);
  const auto* linha = t.achar("jogos_instalados");
  ASSERT_NE(linha, nullptr);
  bool ok = false;
  std::string resposta;
  casca::ChamadaDeComando c;
  c.nome = "jogos_instalados";
  // Captures locals of the test by reference, and they are read right after the call, so the
  // command has to answer before executar_comando returns.
  c.responder = [&](bool sucesso, std::string texto) {
    ok = sucesso;
    resposta = std::move(texto);
  };
  app::executar_comando(*linha, std::move(c), nullptr);
  ASSERT_TRUE(ok) << resposta;
  // The answer must equal a fresh scan written as compact JSON. The check after it also pins the
  // key order and the "34.0" with its decimal, which a comparison of parsed values could let
  // through.
  EXPECT_EQ(resposta, json::escrever_json_compacto(lista_de_jogos_instalados(listar_jogos_instalados())));
  EXPECT_NE(resposta.find(R"({"nome":"Counter-Strike 2","loja":"Steam","appid":730,"ultima_vez":1765900000,"gb":34.0})"),
            std::string::npos)
      << resposta;
}

// ---- One source at a time ----

TEST_F(Instalados, ManifestosDaSteamQueNaoServem) {
  // The machine already exists in this fixture, so the Steam folder is set through the live
  // registry: first the key, then the value in it.
  ASSERT_TRUE(so::registro().criar_chave(so::Raiz::HKCU, R"(SOFTWARE\Valve\Steam)"));
  ASSERT_TRUE(so::registro().gravar(so::Raiz::HKCU, R"(SOFTWARE\Valve\Steam)", "SteamPath", sim::valor_sz("D:/Steam")));
  arquivo(R"(D:\Steam\steamapps\libraryfolders.vdf)", "\"0\"\n{\n\t\"path\"\t\t\"D:\\\\Steam\"\n}\n");
  // Puts a real file in the Windows folder that two of the manifests point to, so they cannot be
  // refused merely because the target is missing.
  arquivo(R"(C:\Windows\System32\kernel32.dll)", "MZ");
  struct Caso {
    std::string id;
    std::string corpo;  // the manifest's lines after appid
    bool listado;
    std::uint64_t ultima_vez = 0;
    std::optional<std::uint32_t> appid;
    std::uint64_t tamanho = 0;
  };
  // Bad numbers do not cost the game its place: "abc" as last play becomes 0, " 12 " is read as
  // 12, "+77" as 77, and the id -5 leaves the game listed without an appid. A blank name, a
  // missing folder or a Steam tool's name does keep it out.
  const Caso casos[] = {
      {"1", "\"name\" \"Texto no lugar\"\n\"installdir\" \"a1\"\n\"LastPlayed\" \"abc\"\n\"SizeOnDisk\" \" 12 \"", true, 0, 1, 12},
      {"-5", "\"name\" \"Id negativo\"\n\"installdir\" \"a2\"\n\"LastPlayed\" \"+77\"", true, 77, std::nullopt},
      {"3", "\"name\" \"Sem pasta\"\n\"installdir\" \"a3-falta\"", false},
      {"4", "\"name\" \"   \"\n\"installdir\" \"a4\"", false},
      {"5", "\"name\" \"Proton Experimental\"\n\"installdir\" \"a5\"", false},
      {"6", "\"name\" \"Steam Linux Runtime 3.0\"\n\"installdir\" \"a6\"", false},
      // The folder must be one name inside steamapps\common.
      {"7", "\"name\" \"Sobe\"\n\"installdir\" \"..\\\\..\\\\..\\\\C:\\\\Windows\"", false},
      {"8", "\"name\" \"Absoluto\"\n\"installdir\" \"C:\\Windows\\System32\"", false},
      {"9", "\"name\" \"Dois níveis\"\n\"installdir\" \"a9\\\\sub\"", false},
      {"10", "\"name\" \"Ponto\"\n\"installdir\" \".\"", false},
  };
  for (const auto& c : casos)
    arquivo(R"(D:\Steam\steamapps\appmanifest_)" + c.id + ".acf",
            "\"AppState\"\n{\n\"appid\" \"" + c.id + "\"\n" + c.corpo + "\n}\n");
  // The folders of the refused cases 4, 5, 6 and 9 are created too, so their absence from the
  // result comes from the name or the path. Case 3 gets none, because the missing folder is its
  // point.
  for (const char* p : {"a1", "a2", "a4", "a5", "a6", "a9\\sub"}) pasta(std::string(R"(D:\Steam\steamapps\common\)") + p);
  const auto r = listar_jogos_instalados();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.id);
    std::string nome;
    // Takes the name from the manifest body with the same pair reader, so the table does not have
    // to repeat it.
    for (const auto& [k, v] : pares_do_vdf(c.corpo))
      if (k == "name") nome = v;
    const auto it = std::find_if(r.jogos.begin(), r.jogos.end(), [&](const JogoInstalado& j) { return j.nome == nome; });
    ASSERT_EQ(it != r.jogos.end(), c.listado);
    if (!c.listado) continue;
    EXPECT_EQ(it->ultima_vez, c.ultima_vez);
    EXPECT_EQ(it->appid, c.appid);
    EXPECT_EQ(it->tamanho, c.tamanho);
  }
  // Whatever the manifest says, a listed game's folder must lie under steamapps\common.
  for (const auto& j : r.jogos) EXPECT_TRUE(esta_dentro_de(j.pasta, R"(D:\Steam\steamapps\common)")) << j.pasta;
}

TEST_F(Instalados, ManifestoDaEpicNaoApontaParaForaDaPastaDoJogo) {
  // The executable that the escaping manifests aim at really exists, so an existence check alone
  // would accept it.
  arquivo(R"(C:\Windows\System32\cmd.exe)", "MZ");
  arquivo(R"(C:\Jogos\Bom\Bin\bom.exe)", "MZ");
  pasta(R"(C:\Jogos\Fuga)");
  const auto item = [](std::string nome, std::string local, std::string exe) {
    Json j;
    j["DisplayName"] = nome;
    j["InstallLocation"] = local;
    j["LaunchExecutable"] = exe;
    j["AppName"] = "";
    return j.dump();
  };
  // Forward slashes in the manifest come out as backslashes in the executable's full path.
  arquivo(kManifestosEpic + R"(\a.item)", item("Bom", R"(C:\Jogos\Bom)", "Bin/bom.exe"));
  // From C:\Jogos\Fuga, the two steps up lead to C:\Windows\System32\cmd.exe. The game stays in
  // the list, but without an executable; the absolute path in the next item gets the same
  // treatment.
  arquivo(kManifestosEpic + R"(\b.item)", item("Fuga", R"(C:\Jogos\Fuga)", "../../Windows/System32/cmd.exe"));
  arquivo(kManifestosEpic + R"(\c.item)", item("Outro disco", R"(C:\Jogos\Fuga)", "C:/Windows/System32/cmd.exe"));
  // A relative install folder drops the whole item, unlike a bad executable. So do the upper-case
  // extension, the repeated JSON key and the file whose top level is a list, in the items that
  // follow.
  arquivo(kManifestosEpic + R"(\d.item)", item("Relativo", R"(Jogos\Bom)", "Bin/bom.exe"));
  arquivo(kManifestosEpic + R"(\e.ITEM)", item("Extensão", R"(C:\Jogos\Bom)", "Bin/bom.exe"));
  arquivo(kManifestosEpic + R"(\f.item)", "{\"DisplayName\": \"Repetida\", \"DisplayName\": \"x\", \"InstallLocation\": \"C:\\\\Jogos\\\\Bom\"}");
  arquivo(kManifestosEpic + R"(\g.item)", "[1, 2]");
  const auto r = listar_jogos_instalados();
  std::vector<std::pair<std::string, std::optional<std::string>>> achados;
  for (const auto& j : r.jogos) {
    EXPECT_EQ(j.loja, Loja::Epic);
    EXPECT_EQ(j.app_name, std::nullopt) << "AppName vazio não conta";
    achados.emplace_back(j.nome, j.executavel);
  }
  const std::vector<std::pair<std::string, std::optional<std::string>>> esperados = {
      {"Bom", R"(C:\Jogos\Bom\Bin\bom.exe)"}, {"Fuga", std::nullopt}, {"Outro disco", std::nullopt}};
  EXPECT_EQ(achados, esperados);
}

TEST_F(Instalados, IconeDoProgramaInstalado) {
  // One folder per entry: a second entry for a folder already listed would be left out anyway.
  arquivo(R"(C:\Games\X\x.exe)", "MZ");
  arquivo(R"(C:\Games\W\w.exe)", "MZ");
  arquivo(R"(C:\Games\S\setup.exe)", "MZ");
  arquivo(R"(C:\Games\Y\y.exe)", "MZ");
  struct Caso {
    std::string nome;
    std::string icone;
    std::optional<std::string> executavel;  // none: not listed (no folder to take)
  };
  // The icon index is cut off when what follows the last comma is a number, with or without a
  // space or minus sign. In "y.exe,abc" it is not, so the text stays part of the path and no such
  // file exists. setup.exe is on disk but is passed over as an installer.
  const Caso casos[] = {
      {"Aspas e índice", R"( "C:\Games\X\x.exe",0 )", R"(C:\Games\X\x.exe)"},
      {"Índice negativo", R"(C:\Games\W\w.exe, -3)", R"(C:\Games\W\w.exe)"},
      {"Instalador", R"(C:\Games\S\setup.exe)", std::nullopt},
      {"Vírgula que fica", R"(C:\Games\Y\y.exe,abc)", std::nullopt},
      {"Ícone", R"(C:\Games\Y\y.ico)", std::nullopt},
      {"Não existe", R"(C:\Games\Z\z.exe)", std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(casos); ++i) {
    // A key of its own for each case. InstallLocation is never written, so the game's folder can
    // come only from the icon's path.
    const std::string k = kDesinstalar + "\\jogo" + std::to_string(i);
    ASSERT_TRUE(so::registro().criar_chave(so::Raiz::HKLM, k));
    ASSERT_TRUE(so::registro().gravar(so::Raiz::HKLM, k, "DisplayName", sim::valor_sz(casos[i].nome)));
    ASSERT_TRUE(so::registro().gravar(so::Raiz::HKLM, k, "Publisher", sim::valor_sz("Valve Corporation")));
    ASSERT_TRUE(so::registro().gravar(so::Raiz::HKLM, k, "DisplayIcon", sim::valor_sz(casos[i].icone)));
  }
  const auto r = listar_jogos_instalados();
  for (const auto& c : casos) {
    const auto it = std::find_if(r.jogos.begin(), r.jogos.end(), [&](const JogoInstalado& j) { return j.nome == c.nome; });
    EXPECT_EQ(it == r.jogos.end() ? std::nullopt : it->executavel, c.executavel) << c.nome;
  }
}

// A source that is simply absent is normal and gives no warning. Compare the machine with
// SteamPath but no library file, which gives one.
TEST_F(Instalados, MaquinaSemNadaDeJogoNaoTemAvisos) {
  const auto r = listar_jogos_instalados();
  EXPECT_TRUE(r.jogos.empty());
  EXPECT_TRUE(r.bibliotecas.empty());
  EXPECT_EQ(r.avisos, std::vector<std::string>{});
  EXPECT_EQ(r.pasta_da_steam, std::nullopt);
}

class AvisosDasFontes : public Instalados {
 protected:
  // Breaks several sources at once: SteamPath is set with no library file behind it, and two
  // registry reads are denied. The constructor adds the fourth, a games-seen file whose JSON array
  // is never closed.
  static sim::MaquinaDeTeste maquina() {
    auto m = sem_jogos();
    texto(m, so::Raiz::HKCU, R"(SOFTWARE\Valve\Steam)", "SteamPath", "C:/Steam");
    m.falha("registro.subchaves", "HKLM\\" + kDesinstalar32, so::ERRO_ACESSO_NEGADO);
    m.falha("registro.valores", "HKCU\\" + std::string(CHAVE_DAS_PREFERENCIAS_DE_PLACA), so::ERRO_ACESSO_NEGADO);
    return m;
  }
  AvisosDasFontes() : Instalados(maquina()) { arquivo(*caminho_de_jogos_vistos(), "[{\"nome\": 1}"); }
};

TEST_F(AvisosDasFontes, UmAvisoPorFonteNaOrdemEmQueSaoLidas) {
  const auto r = listar_jogos_instalados();
  // The warnings follow the reading order: Steam, uninstall entries, games seen, graphics
  // preferences. One source failing does not stop the next. The absent Epic manifests add nothing.
  ASSERT_EQ(r.avisos.size(), 4u) << ::testing::PrintToString(r.avisos);
  EXPECT_EQ(r.avisos[0], "A Steam está instalada, mas a lista de bibliotecas dela não pôde ser lida.");
  EXPECT_TRUE(r.avisos[1].starts_with("Programas instalados: ")) << r.avisos[1];
  EXPECT_NE(r.avisos[1].find("(os error 5)"), std::string::npos) << r.avisos[1];
  EXPECT_TRUE(r.avisos[2].starts_with("Jogos vistos rodando: jogos_vistos.json ilegível: ")) << r.avisos[2];
  EXPECT_TRUE(r.avisos[3].starts_with("Preferências de placa de vídeo do Windows: ")) << r.avisos[3];
  // The Steam folder is still reported, with its slashes turned, although its library list could
  // not be read.
  EXPECT_EQ(r.pasta_da_steam, std::optional<std::string>(R"(C:\Steam)"));
}

// ---- The template's machine, as the terminal host shows it ----

TEST(JogosDoModelo, AMaquinaPadraoTemOsJogosDoModelo) {
  // Uses the template with its own games, unlike the other scan tests, so a change to the
  // template's games must be matched here.
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // The three games never played tie at 0 and are therefore ordered by name. The values come from
  // the template and not from the fixture files, hence 95.0 here and 95.1 in the test above.
  EXPECT_EQ(lista_de_jogos_instalados(listar_jogos_instalados()), Json::parse(R"([
    {"nome": "Counter-Strike 2", "loja": "Steam", "appid": 730, "ultima_vez": 1765812000, "gb": 34.0},
    {"nome": "Grand Theft Auto V", "loja": "Steam", "appid": 271590, "ultima_vez": 1765720000, "gb": 95.0},
    {"nome": "FiveM", "loja": "Instalado", "appid": null, "ultima_vez": 0, "gb": 0.0},
    {"nome": "Fortnite", "loja": "Epic Games", "appid": null, "ultima_vez": 0, "gb": 0.0},
    {"nome": "VALORANT", "loja": "Instalado", "appid": null, "ultima_vez": 0, "gb": 0.0}
  ])"));
}

}  // namespace
}  // namespace quelmo::jogos
