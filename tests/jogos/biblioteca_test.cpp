// The library screen's own pieces: the installed list, choosing and reading a cover, how a game is
// started, and the heavy-settings analysis.
#include <gtest/gtest.h>

#include "app/ambiente_do_app.hpp"
#include "base/textos.hpp"
#include "jogos/analise_da_config.hpp"
#include "jogos/capas_e_jogar.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/jogos/estado_jogos.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "jogos/catalogo.hpp"

namespace quelmo::jogos {
namespace {

// Builds an entry with the same folder for every game. The fields appid, app_name and executavel
// are left at their defaults, and tests that need them set them afterwards.
JogoInstalado jogo(std::string nome, Loja loja, std::uint64_t ultima = 0, std::uint64_t tamanho = 0) {
  JogoInstalado j;
  j.nome = std::move(nome);
  j.pasta = R"(C:\Jogos)";
  j.loja = loja;
  j.ultima_vez = ultima;
  j.tamanho = tamanho;
  return j;
}

// Twelve entries go in and six come out. The second Counter-Strike 2 is a repeat under another
// case, three names are dropped for the words they contain, and two entries for their source
// (VistoRodando and PreferenciaDePlacaDeVideo), even though most of these were used more recently
// than the one that stays first.
TEST(JogosInstalados, RepetidosPalavrasEmpatesETamanho) {
  JogosEncontrados e;
  e.jogos = {jogo("Counter-Strike 2", Loja::Steam, 50, 1610612736), jogo("COUNTER-STRIKE 2", Loja::ProgramaInstalado, 40),
             jogo("Lossless Scaling", Loja::Steam, 60), jogo("Wallpaper ENGINE", Loja::Steam, 60),
             jogo("Meu SteamVR Home", Loja::Steam, 60), jogo("Visto", Loja::VistoRodando, 70),
             jogo("Preferido", Loja::PreferenciaDePlacaDeVideo, 70), jogo("zeta", Loja::Epic), jogo("Alfa", Loja::Epic),
             jogo("Alf", Loja::ProgramaInstalado), jogo("Égua", Loja::Steam), jogo("éGUA", Loja::Steam)};
  // The latest use sorts first, so 50 beats the zeros. The remaining ties go by name: "Alf"
  // precedes "Alfa" as its prefix, and the accented names follow "zeta" because their UTF-8 bytes
  // are higher. "Égua" and "éGUA" both survive because É and é are not folded together.
  const auto j = lista_de_jogos_instalados(e);
  std::vector<std::string> nomes;
  for (const auto& x : j) nomes.push_back(x["nome"]);
  EXPECT_EQ(nomes, (std::vector<std::string>{"Counter-Strike 2", "Alf", "Alfa", "zeta", "Égua", "éGUA"}))
      << "o primeiro da varredura vence; só letras ASCII ignoram a caixa; empates por bytes";
  // The size is given in units of 2^30 bytes: 1610612736 / 1073741824 = 1.5. An unset appid is
  // written as null, not left out.
  EXPECT_EQ(j[0].dump(), R"({"nome":"Counter-Strike 2","loja":"Steam","appid":null,"ultima_vez":50,"gb":1.5})");
  EXPECT_EQ(j[1]["loja"], "Instalado");
  EXPECT_EQ(j[2]["loja"], "Epic Games");
  // Compared as text because a numeric comparison would also accept the integer 0; an unknown size
  // must still be written as a decimal.
  EXPECT_EQ(j[2]["gb"].dump(), "0.0");
}

// The _2x portrait beats the plain one although it is listed second, and the name carrying the
// appid beats the bare "header.jpg". Files of 7300 must not match 730, so the number has to be
// followed by the underscore. When two names differ only in case, the first listed wins and is
// returned with its own spelling.
TEST(EscolhaDaCapa, PadroesEmOrdemSemCaixa) {
  struct Caso {
    std::vector<std::string> nomes;
    std::optional<std::string> retrato;
    std::optional<std::string> faixa;
  };
  const Caso casos[] = {
      {{"730_library_600x900.jpg", "730_library_600x900_2x.jpg"}, "730_library_600x900_2x.jpg", std::nullopt},
      {{"header.jpg", "730_header.jpg"}, "730_header.jpg", std::nullopt},
      {{"730_Library_Hero.JPG", "library_hero.jpg"}, std::nullopt, "730_Library_Hero.JPG"},
      {{"7300_library_hero.jpg", "7300_library_600x900.jpg"}, std::nullopt, std::nullopt},
      {{"LIBRARY_600X900.JPG", "library_600x900.jpg"}, "LIBRARY_600X900.JPG", std::nullopt},
  };
  // Both choosers see the same list, which also proves that a wide image is never offered as a
  // portrait, nor a portrait as a wide image.
  for (const auto& c : casos) {
    EXPECT_EQ(escolher_capa(730, c.nomes), c.retrato) << c.nomes.front();
    EXPECT_EQ(escolher_capa_larga(730, c.nomes), c.faixa) << c.nomes.front();
  }
}

// A request is matched to an installed game loosely: case is ignored, and "CounterStrike2" finds
// "Counter-Strike 2" without its hyphen and space. Finding the game is not enough, since the store
// must also supply a usable identifier; the two failures have different texts.
TEST(Lancamento, CadaLojaDoSeuJeito) {
  std::vector<JogoInstalado> jogos = {jogo("Counter-Strike 2", Loja::Steam), jogo("Sem AppId", Loja::Steam),
                                      jogo("Epic Boa", Loja::Epic), jogo("Epic Ruim", Loja::Epic),
                                      jogo("Roblox Player", Loja::ProgramaInstalado), jogo("Perdido", Loja::ProgramaInstalado)};
  jogos[0].appid = 730;
  jogos[2].app_name = "Fortnite-_9";
  // This app name holds a space and a non-ASCII letter and is refused, while "Fortnite-_9" shows
  // that letters, digits, hyphen and underscore go into the address unchanged.
  jogos[3].app_name = "tem espaço.x";
  struct Caso {
    std::string nome;
    std::string resposta;  // "<ComoAbrir> <alvo>" or the error
  };
  const Caso casos[] = {
      {"counter-strike 2", "Steam steam://rungameid/730"},
      {"CounterStrike2", "Steam steam://rungameid/730"},
      {"Epic Boa", "Epic com.epicgames.launcher://apps/Fortnite-_9?action=launch&silent=true"},
      {"roblox player", "Site https://www.roblox.com/home"},
      {"Epic Ruim", "Não sei como abrir o Epic Ruim por aqui: abra pelo atalho dele. O QUELMO reconhece o jogo do mesmo jeito."},
      {"Sem AppId", "Não sei como abrir o Sem AppId por aqui: abra pelo atalho dele. O QUELMO reconhece o jogo do mesmo jeito."},
      {"Jogo Fantasma", "Não achei o Jogo Fantasma entre os jogos instalados."},
  };
  for (const auto& c : casos) {
    // Success and failure are flattened into one string, so a single table can hold both; the
    // error text has no ComoAbrir word in front.
    auto l = decidir_lancamento(jogos, c.nome);
    EXPECT_EQ(l ? std::string(nome_de(l->como)) + " " + l->alvo : l.error(), c.resposta) << c.nome;
  }
}

class CapasEJogar : public teste::ComMaquina {
 protected:
  // The template's own cache is left out: each case lays down exactly the images it needs.
  CapasEJogar() : ComMaquina(so::simulado::MaquinaDeTeste().com([](so::simulado::EstadoDaMaquina& e) {
    e.jogos.capas_da_steam.clear();
  })) {}
  const std::string cache_ = R"(C:\Program Files (x86)\Steam\appcache\librarycache)";
};

// The two layouts of Steam's cache as the templates leave them.
TEST(CapasDosModelos, CachePlanaECachePorJogo) {
  // Builds the expected data address from the template's own image for that file name, so the test
  // compares content and not just presence.
  const auto url = [](std::string_view nome) { return "data:image/jpeg;base64," + base::para_base64(so::simulado::imagem_da_capa(nome)); };
  {
    // Each machine and its guard live in their own block, so the first platform is released before
    // the second is installed.
    auto pc = so::simulado::MaquinaDeTeste().criar();
    so::GuardaDePlataforma g(pc.plataforma);
    EXPECT_EQ(capa_do_jogo(730), url("730_library_600x900_2x.jpg"));
    EXPECT_EQ(capa_larga_do_jogo(730), url("730_library_hero.jpg"));
  }
  {
    auto pc = so::simulado::MaquinaDeTeste("desktop-4gb-144hz").criar();
    so::GuardaDePlataforma g(pc.plataforma);
    // Here the appid is a folder instead of a file name prefix. The portrait sits directly inside
    // it, while the wide image is inside a further subfolder.
    EXPECT_EQ(capa_do_jogo(730), url("730\\library_600x900.jpg"));
    EXPECT_EQ(capa_larga_do_jogo(730), url("730\\4f2a9c0e1b7d\\library_hero.jpg")) << "um nível abaixo";
  }
}

// The path must name an existing .exe file on a local drive. The rows with "\\?\" and ".." lead to
// the same bom.exe that the first row accepts, so they are refused for their form, not because the
// file is absent. A network path, a quote inside the name, a folder and a text file are refused as
// well.
TEST_F(CapasEJogar, ExecutavelSoComoCaminhoLocalDeUmExeDeVerdade) {
  const std::string exe = R"(C:\Jogos\Bom\bom.exe)";
  escrever(exe, "MZ");
  escrever(R"(C:\Jogos\Bom\leia.txt)", "x");
  struct Caso {
    std::string executavel;
    bool abre;
  };
  const Caso casos[] = {
      {exe, true},
      {R"(C:\Jogos\Bom\leia.txt)", false},
      {R"(C:\Jogos\Bom\falta.exe)", false},
      {R"(\\servidor\pasta\bom.exe)", false},
      {R"(\\?\C:\Jogos\Bom\bom.exe)", false},
      {R"(C:\Jogos\Bom\..\Bom\bom.exe)", false},
      {"C:\\Jogos\\Bom\\bo\"m.exe", false},
      {R"(C:\Jogos\Bom)", false},
  };
  for (const auto& c : casos) {
    auto j = jogo("Qualquer", Loja::ProgramaInstalado);
    // The entry has no appid or app_name, so the executable path alone decides whether it can be
    // launched.
    j.executavel = c.executavel;
    auto l = decidir_lancamento({j}, "Qualquer");
    EXPECT_EQ(l.has_value(), c.abre) << c.executavel;
    if (l) { EXPECT_EQ(l->como, ComoAbrir::Executavel); }
  }
}

TEST_F(CapasEJogar, CapaDoCacheComLimiteDeTamanhoEUmNivelAbaixo) {
  // More than 500 files in the flat cache: the exact names are still found.
  for (int i = 0; i < 520; ++i) escrever(cache_ + "\\" + std::to_string(1000 + i) + "_header.jpg", "x");
  // The two portraits hold different bytes, so the expected "dois" proves which file was read: the
  // _2x one.
  escrever(cache_ + R"(\730_library_600x900.jpg)", "um");
  escrever(cache_ + R"(\730_library_600x900_2x.jpg)", "dois");
  EXPECT_EQ(capa_do_jogo(730), "data:image/jpeg;base64," + base::para_base64("dois"));
  escrever(cache_ + R"(\570\sub\library_hero.jpg)", "heroi");
  EXPECT_EQ(capa_larga_do_jogo(570), "data:image/jpeg;base64," + base::para_base64("heroi"));
  // Game 730 has two portraits in the cache but no wide image, and neither portrait is used in its
  // place.
  EXPECT_EQ(capa_larga_do_jogo(730), std::nullopt);
  escrever(cache_ + R"(\440_header.jpg)", std::string(LIMITE_DA_CAPA, 'a'));
  EXPECT_TRUE(capa_do_jogo(440).has_value()) << "3 MiB exatos passam";
  // Rewrites the same file one byte longer. The previous call returned a cover, so this one also
  // shows that the file is read again instead of being remembered.
  escrever(cache_ + R"(\440_header.jpg)", std::string(LIMITE_DA_CAPA + 1, 'a'));
  EXPECT_EQ(capa_do_jogo(440), std::nullopt);
}

// Of the five settings, three count as heavy: MSAA 4 reads "4x", Tessellation 1 reads "normal",
// and ShadowQuality 2.9 is cut to 2 and reads "alto". SSAO at 0 is off, and the reflection value
// "x" is not a number, so both are skipped.
TEST(AnaliseDaConfig, LimiaresEOLimiteDe6GB) {
  const std::string xml =
      "<MSAA value=\"4\" />\n<Tessellation value=\"1\" />\n<SSAO value=\"0\" />\n<ShadowQuality value=\"2.9\" />\n"
      "<ReflectionQuality value=\"x\" />\n";
  struct Caso {
    double gib;
    std::vector<std::string> valores;
  };
  // The memory limit is inclusive: 6 is analysed and 6.5 is not. Zero produces nothing either,
  // although it is below the limit.
  const Caso casos[] = {{4, {"4x", "normal", "alto"}}, {6, {"4x", "normal", "alto"}}, {6.5, {}}, {0, {}}};
  for (const auto& c : casos) {
    AnaliseDaConfig a;
    analisar_config_grafica(xml, c.gib, a);
    std::vector<std::string> valores;
    for (const auto& x : a.caros) valores.push_back(x.valor);
    EXPECT_EQ(valores, c.valores) << c.gib;
    // All heavy settings share a single finding; with none, no finding is added.
    EXPECT_EQ(a.findings.size(), c.valores.empty() ? 0u : 1u);
  }
  AnaliseDaConfig a;
  // MSAA appears twice, and the first value wins: the result is 4x, not the 1 that comes later.
  analisar_config_grafica("<MSAA value=\"4\" />\n<ShadowQuality value=\"3\" />\n<MSAA value=\"1\" />", 4, a);
  ASSERT_EQ(a.findings.size(), 1u);
  EXPECT_EQ(a.findings[0].measured,
            "Com 4 GB de memória de vídeo, o jogo está com suavização de serrilhado (MSAA) em 4x, qualidade das sombras em "
            "muito alto.");
  EXPECT_TRUE(a.findings[0].advice.ends_with("Gráficos → MSAA → Desligado; Gráficos → Qualidade das sombras → Normal."));
  EXPECT_EQ(nome_do_nivel_grafico(-1), "desligado");

  // Each heavy setting reaches the page by its name, never by the file's key.
  AnaliseDaConfig todas;
  // The elements run together without line breaks here, so the reading cannot depend on one
  // setting per line.
  analisar_config_grafica("<MSAA value=\"8\" /><Tessellation value=\"3\" /><SSAO value=\"1\" /><ShadowQuality value=\"2\" />"
                          "<ReflectionQuality value=\"3\" />",
                          4, todas);
  std::vector<std::pair<std::string, std::string>> nomes;
  for (const auto& c : todas.caros) nomes.emplace_back(c.chave, c.nome);
  EXPECT_EQ(nomes, (std::vector<std::pair<std::string, std::string>>{{"MSAA", "Suavização de serrilhado (MSAA)"},
                                                                     {"Tessellation", "Tesselação"},
                                                                     {"SSAO", "Oclusão de ambiente"},
                                                                     {"ShadowQuality", "Qualidade das sombras"},
                                                                     {"ReflectionQuality", "Qualidade dos reflexos"}}));
  ASSERT_EQ(todas.findings.size(), 1u);
  EXPECT_EQ(todas.findings[0].measured,
            "Com 4 GB de memória de vídeo, o jogo está com suavização de serrilhado (MSAA) em 8x, tesselação em muito alto, "
            "oclusão de ambiente em normal, qualidade das sombras em alto, qualidade dos reflexos em muito alto.");
  const auto j = analise_da_config_para_json(todas).value();
  EXPECT_EQ(j["caros"][0]["nome"], "Suavização de serrilhado (MSAA)");
  EXPECT_EQ(j["caros"][0]["valor"], "8x");
  // Spaces inside the quotes are tolerated, but hexadecimal is rejected outright instead of being
  // read as the 0 before the "x".
  EXPECT_EQ(ler_numero_do_xml("<MSAA value=\" 2 \" />", "MSAA"), 2.0);
  EXPECT_EQ(ler_numero_do_xml("<MSAA value=\"0x10\" />", "MSAA"), std::nullopt);
}

}  // namespace
}  // namespace quelmo::jogos

namespace quelmo::jogos {
namespace {

// Goes through the command table as the page's call would, instead of calling the library
// function: register, find the row, execute, then parse the reply text.
TEST(OndeOsJogosMoram, OCs2NoSsdDaUnidadeD) {
  auto pc = so::simulado::MaquinaDeTeste().criar();
  so::GuardaDePlataforma g(pc.plataforma);
  app::TabelaDeComandos t;
  app::registrar_comandos_de_biblioteca(t);
  const auto* linha = t.achar("onde_os_jogos_moram");
  ASSERT_NE(linha, nullptr);
  bool ok = false;
  std::string resposta;
  casca::ChamadaDeComando c;
  c.nome = "onde_os_jogos_moram";
  // The callback writes to locals by reference, and the result is checked right after
  // executar_comando returns, so the reply has to arrive before that.
  c.responder = [&](bool sucesso, std::string texto) {
    ok = sucesso;
    resposta = std::move(texto);
  };
  app::executar_comando(*linha, std::move(c), nullptr);
  ASSERT_TRUE(ok) << resposta;
  const auto j = nlohmann::json::parse(resposta);
  // Stops the test before the indexing below, which needs at least one element.
  ASSERT_FALSE(j["jogos"].empty());
  EXPECT_EQ(j["jogos"][0]["jogo"], "Counter-Strike 2");
  EXPECT_EQ(j["jogos"][0]["unidade"], "D");
  EXPECT_EQ(j["jogos"][0]["midia"], "Ssd");
  EXPECT_TRUE(j["lacunas"].empty());
}

}  // namespace
}  // namespace quelmo::jogos
