#include "acesso/jogos_e_anticheats.hpp"

#include <gtest/gtest.h>

#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::acesso {
namespace {

using so::simulado::MaquinaDeTeste;
using P = AntiCheatDetectado::Processo;
using S = AntiCheatDetectado::Servico;

constexpr const char* SERVICOS = "SYSTEM\\CurrentControlSet\\Services\\";

struct CasoDeAntiCheat {
  const char* caso;
  std::vector<std::string> processos;
  std::vector<std::pair<std::string, so::ValorDoRegistro>> starts;
  std::vector<AntiCheatDetectado> esperado;
};

TEST(DetectarAntiCheats, TabelaDeCasos) {
  using so::simulado::valor_dword;
  const CasoDeAntiCheat casos[] = {
      {"nada", {}, {}, {}},
      {"processos ativos calam os serviços da família",
       {"vgc.exe", "vgtray.exe"},
       {{"vgk", valor_dword(0)}, {"vgc", valor_dword(2)}},
       {{P{"vgc.exe"}, true, AntiCheat::Vanguard}, {P{"vgtray.exe"}, true, AntiCheat::Vanguard}}},
      {"serviço automático, outro sob demanda",
       {},
       {{"EasyAntiCheat", valor_dword(2)}, {"EasyAntiCheat_EOS", valor_dword(3)}},
       {{S{"EasyAntiCheat", 2}, false, AntiCheat::EasyAntiCheat}}},
      {"um serviço inativo não cala o seguinte",
       {},
       {{"vgc", valor_dword(2)}, {"vgk", valor_dword(0)}},
       {{S{"vgc", 2}, false, AntiCheat::Vanguard}, {S{"vgk", 0}, true, AntiCheat::Vanguard}}},
      {"um serviço ativo cala o seguinte da família",
       {},
       {{"EasyAntiCheat", valor_dword(0)}, {"EasyAntiCheat_EOS", valor_dword(1)}},
       {{S{"EasyAntiCheat", 0}, true, AntiCheat::EasyAntiCheat}}},
      {"nome do processo em qualquer caixa, nome inteiro",
       {"EasyAntiCheat.EXE", "easyanticheat_launcher.exe", "BEDaisy.exe"},
       {{"EasyAntiCheat", valor_dword(2)}},
       {{P{"EasyAntiCheat.EXE"}, true, AntiCheat::EasyAntiCheat}, {P{"BEDaisy.exe"}, true, AntiCheat::BattlEye}}},
      {"cada instância conta",
       {"FACEITClient.exe", "faceitclient.exe"},
       {},
       {{P{"FACEITClient.exe"}, true, AntiCheat::Faceit}, {P{"faceitclient.exe"}, true, AntiCheat::Faceit}}},
      {"Start que não é um DWORD de 0 a 2",
       {},
       {{"BEService", so::simulado::valor_sz("2")}, {"FACEIT", valor_dword(4)}, {"vgk", so::simulado::valor_qword(0)}},
       {}},
      {"BattlEye e FACEIT pelos serviços",
       {},
       {{"FACEIT", valor_dword(1)}, {"BEService", valor_dword(2)}},
       {{S{"BEService", 2}, false, AntiCheat::BattlEye}, {S{"FACEIT", 1}, false, AntiCheat::Faceit}}},
  };
  for (const auto& c : casos) {
    MaquinaDeTeste m;
    for (const auto& p : c.processos) m.processo(p, "C:\\Jogos\\" + p);
    for (const auto& [servico, valor] : c.starts) m.valor(so::Raiz::HKLM, SERVICOS + servico, "Start", valor);
    auto pc = m.criar();
    so::GuardaDePlataforma g(pc.plataforma);
    EXPECT_EQ(detectar_anticheats(), c.esperado) << c.caso;
  }
}

TEST(DetectarAntiCheats, FalhasDeLeituraSoDeixamDeFora) {
  auto pc = MaquinaDeTeste()
                .processo("vgc.exe")
                .valor(so::Raiz::HKLM, std::string(SERVICOS) + "BEService", "Start", so::simulado::valor_dword(0))
                .valor(so::Raiz::HKLM, std::string(SERVICOS) + "FACEIT", "Start", so::simulado::valor_dword(2))
                .falha("informacao.processos", "*", so::ERRO_ACESSO_NEGADO)
                .falha("registro.ler", "HKLM\\*\\BEService\\Start", so::ERRO_ACESSO_NEGADO)
                .criar();
  so::GuardaDePlataforma g(pc.plataforma);
  EXPECT_EQ(detectar_anticheats(), (std::vector<AntiCheatDetectado>{{S{"FACEIT", 2}, false, AntiCheat::Faceit}}));
}

TEST(NomesDosAntiCheats, ComoAparecem) {
  EXPECT_EQ(nome_do_anticheat(AntiCheat::Vanguard), "Riot Vanguard");
  EXPECT_EQ(nome_do_anticheat(AntiCheat::EasyAntiCheat), "Easy Anti-Cheat");
  EXPECT_EQ(nome_do_anticheat(AntiCheat::BattlEye), "BattlEye");
  EXPECT_EQ(nome_do_anticheat(AntiCheat::Vac), "Valve Anti-Cheat");
  EXPECT_EQ(nome_do_anticheat(AntiCheat::Faceit), "FACEIT Anti-Cheat");
}

class IdentificarJogo : public ::testing::Test {
 protected:
  const ConsultaDoCatalogo catalogo_ = [](std::string_view exe) -> std::optional<JogoDoCatalogo> {
    const auto nome = nome_do_arquivo_minusculo(exe);
    if (nome == "cs2.exe") return JogoDoCatalogo{"cs2", "Counter-Strike 2"};
    if (nome.starts_with("fortniteclient-")) return JogoDoCatalogo{"fortnite", "Fortnite"};
    return std::nullopt;
  };
};

TEST_F(IdentificarJogo, DoCatalogoOuDoNomeDoArquivo) {
  const struct {
    std::string_view executavel;
    JogoIdentificado esperado;
  } casos[] = {
      {R"(D:\SteamLibrary\steamapps\common\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)",
       {"cs2", "Counter-Strike 2"}},
      {"FortniteClient-Win64-Shipping.exe", {"fortnite", "Fortnite"}},
      {R"(C:\Games\MyGame.EXE)", {"mygame.exe", "mygame"}},
      {"C:/Jogos/Duplo.exe.exe", {"duplo.exe.exe", "duplo"}},
      {R"(C:\Jogos\ÉPICO.exe)", {"épico.exe", "épico"}},
      {"semextensao", {"semextensao", "semextensao"}},
      {R"(C:\Jogos\)", {"", ""}},
  };
  for (const auto& c : casos) EXPECT_EQ(identificar_jogo_do_executavel(c.executavel, catalogo_), c.esperado) << c.executavel;
}

TEST(IdentificarJogoSemCatalogo, SoONomeDoArquivo) {
  EXPECT_EQ(identificar_jogo_do_executavel("cs2.exe", {}), (JogoIdentificado{"cs2.exe", "cs2"}));
}

TEST(ChaveDoJogo, TabelaDeCasos) {
  const struct {
    std::string_view nome, chave;
  } casos[] = {
      {"Roblox Player", "roblox"},
      {"RobloxPlayerBeta", "roblox"},
      {"FiveM Client", "fivem"},
      {"CitizenFX FiveM", "fivem"},
      {"Counter-Strike 2", "counterstrike2"},
      {"Pokémon", "pokmon"},
      {"ÉÇÃ !?", ""},
      {"", ""},
      {"Roblox Player 2", "robloxplayer2"},
  };
  for (const auto& c : casos) EXPECT_EQ(chave_do_jogo(c.nome), c.chave) << c.nome;
}

TEST(JogoCompetitivo, SoAsChavesExatas) {
  for (auto k : {"cs2", "cod", "apex", "valorant", "fortnite", "rocketleague"}) EXPECT_TRUE(e_jogo_competitivo(k)) << k;
  for (auto k : {"CS2", "cs2 ", "minecraft", ""}) EXPECT_FALSE(e_jogo_competitivo(k)) << k;
}

TEST(NomeDoArquivoMinusculo, TabelaDeCasos) {
  const struct {
    std::string_view caminho, nome;
  } casos[] = {
      {R"(C:\Games\MyGame.EXE)", "mygame.exe"},
      {"C:/a/B.Txt", "b.txt"},
      {R"(C:\)", ""},
      {R"(C:\a\..)", ""},
      {R"(C:\a\b\)", "b"},
      {"ÉPICO.EXE", "Épico.exe"},
      {"\xFF"
       "A.EXE",
       "\xEF\xBF\xBD"
       "a.exe"},
  };
  for (const auto& c : casos) EXPECT_EQ(nome_do_arquivo_minusculo(c.caminho), c.nome) << c.caminho;
}

TEST(CaminhoDoProcesso, PrimeiroComCaminhoLegivel) {
  so::simulado::ProcessoSimulado protegido;
  protegido.nome = "Jogo.exe";
  protegido.caminho = R"(C:\Protegido\Jogo.exe)";
  protegido.protegido = true;
  auto pc = MaquinaDeTeste()
                .processo(protegido)
                .processo("JOGO.EXE", R"(D:\Jogos\Jogo\JOGO.EXE)")
                .processo(protegido)
                .processo("Só.exe", "")
                .criar();
  so::GuardaDePlataforma g(pc.plataforma);
  EXPECT_EQ(caminho_do_processo("jogo.exe"), R"(D:\Jogos\Jogo\JOGO.EXE)");
  EXPECT_EQ(caminho_do_processo("Discord.exe"), R"(C:\Users\jogador\AppData\Local\Discord\app-1.0.9164\Discord.exe)");
  EXPECT_EQ(caminho_do_processo("nenhum.exe"), std::nullopt);
  EXPECT_EQ(caminho_do_processo("só.exe"), std::nullopt);
}

TEST(CaminhoDoProcesso, SoProtegidosNaoDaoNada) {
  so::simulado::ProcessoSimulado protegido;
  protegido.nome = "vgc.exe";
  protegido.caminho = R"(C:\Program Files\Riot Vanguard\vgc.exe)";
  protegido.protegido = true;
  auto pc = MaquinaDeTeste().processo(protegido).criar();
  so::GuardaDePlataforma g(pc.plataforma);
  EXPECT_EQ(caminho_do_processo("vgc.exe"), std::nullopt);
}

}  // namespace
}  // namespace quelmo::acesso
