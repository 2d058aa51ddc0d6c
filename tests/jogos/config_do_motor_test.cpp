// The engine settings files of Fortnite, Counter-Strike 2 and Apex Legends: finding a setting in the
// text, the light profile's prediction, the panel, and the write with its undo.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ambiente_do_app.hpp"
#include "jogos/config_do_motor.hpp"
#include "jogos/espera_do_desfazer.hpp"
#include "mudancas/espera_do_jogo.hpp"
#include "mudancas/restaurar_tudo.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pendencia.hpp"
#include "so/posix/arquivos_posix.hpp"

namespace quelmo::jogos {
namespace {

namespace sim = so::simulado;

const std::string kFortnite = R"(C:\Users\jogador\AppData\Local\FortniteGame\Saved\Config\WindowsClient\GameUserSettings.ini)";
const std::string kUserdata = R"(C:\Program Files (x86)\Steam\userdata)";

// Turns a span found in the text into the text itself. The end is exclusive, so an empty span
// gives "", which stays distinct from the nullopt of a setting that was not found.
std::optional<std::string> valor(std::string_view texto, const std::optional<Trecho>& t) {
  if (!t) return std::nullopt;
  return std::string(texto.substr(t->inicio, t->fim - t->inicio));
}

// The span's limits matter because the write replaces exactly those bytes: a CR inside it would be
// lost with the old value, and spaces left outside it would stay in front of the new one.
TEST(ValorNaSecao, SoDentroDaSecaoExataEAteOFimDaLinha) {
  struct Caso {
    std::string texto;
    std::optional<std::string> esperado;
    const char* por_que;
  };
  const Caso casos[] = {
      {"[Outra]\nsg.ShadowQuality=0\n[ScalabilityGroups]\nsg.ShadowQuality=3\n", "3", "a chave fora da seção não conta"},
      {"[ScalabilityGroups]\r\nsg.EffectsQuality=2\r\n", "2", "o CR fica fora do trecho"},
      {"[ScalabilityGroups]\nsg.ShadowQuality = 0", " 0", "espaços depois do = pertencem ao trecho"},
      {"[scalabilitygroups]\nsg.ShadowQuality=3\n", std::nullopt, "o cabeçalho compara a caixa"},
      {"  [ScalabilityGroups]  \nsg.ShadowQuality=1\n[X]\n[ScalabilityGroups]\nsg.ShadowQuality=2\n", "1",
       "o cabeçalho aparado abre a seção; a primeira ocorrência vence"},
      {"[ScalabilityGroups]\n[X]\nsg.ShadowQuality=1\n[ScalabilityGroups]\nsg.ShadowQuality=2", "2",
       "um cabeçalho igual reabre a seção; a última linha sem LF"},
      {"sg.ShadowQuality=1\n[ScalabilityGroups]\n", std::nullopt, "antes do primeiro cabeçalho é fora"},
      {"[ScalabilityGroups]\nsg.ShadowQualityX=1\nsem igual\n", std::nullopt, "a chave compara inteira"},
  };
  // The second search runs when sg.ShadowQuality is not found. It serves the CR case, which holds
  // just sg.EffectsQuality, and it means that the cases expecting nullopt need both keys to be
  // missing.
  for (const auto& c : casos)
    EXPECT_EQ(valor(c.texto, achar_valor_na_secao(c.texto, "ScalabilityGroups", "sg.ShadowQuality")
                                 .or_else([&] { return achar_valor_na_secao(c.texto, "ScalabilityGroups", "sg.EffectsQuality"); })),
              c.esperado)
        << c.por_que;
}

// Searching for the name with its closing quote keeps setting.videocfg_ao_detail from matching the
// longer setting.videocfg_ao_detail_extra, whose 9 would otherwise be taken first. A match with no
// quoted value on its own line is passed over, and the search goes on to the next one.
TEST(ValorEntreAspas, AAspaDeFechoFazParteDaAgulha) {
  struct Caso {
    std::string texto;
    std::optional<std::string> esperado;
    const char* por_que;
  };
  const Caso casos[] = {
      {"\"setting.videocfg_ao_detail_extra\"\t\t\"9\"\n\"setting.videocfg_ao_detail\"\t\t\"2\"\n", "2", "_extra não casa"},
      {"\"setting.videocfg_ao_detail\"\n\"setting.videocfg_ao_detail\" \"1\"\n", "1", "linha sem valor: vale a próxima"},
      {"\"setting.videocfg_ao_detail\" \"\"", "", "valor vazio é valor"},
      {"\"setting.videocfg_ao_detail\" \"1\n\"", std::nullopt, "as aspas do valor ficam na mesma linha"},
      {"setting.videocfg_ao_detail \"1\"", std::nullopt, "a chave vem entre aspas"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(valor(c.texto, achar_valor_entre_aspas(c.texto, "setting.videocfg_ao_detail")), c.esperado) << c.por_que;
}

TEST(PrevisaoDoPerfilLeve, SoAsChavesPresentesForaDoValorLeve) {
  const ConfigDeMotor* fortnite = config_de_motor("fortnite");
  ASSERT_NE(fortnite, nullptr);
  const std::string texto =
      "[ScalabilityGroups]\r\nsg.ShadowQuality=3\r\nsg.PostProcessQuality= 0 \r\nsg.EffectsQuality=2\r\n";
  // Three keys are present and two are predicted: " 0 " counts as the light value once its spaces
  // are ignored, so sg.PostProcessQuality needs no change.
  const auto p = prever_mudancas(*fortnite, texto);
  ASSERT_EQ(p.size(), 2u);
  // The reason shown to the player is taken from the settings table, whose first entry has to be
  // sg.ShadowQuality for this comparison to hold.
  EXPECT_EQ(p[0], (MudancaPrevista{"sg.ShadowQuality", "3", "0", std::string(fortnite->ajustes[0].por_que)}));
  EXPECT_EQ(p[1].chave, "sg.EffectsQuality");
  EXPECT_EQ(p[1].antes, "2");
  EXPECT_TRUE(prever_mudancas(*fortnite, "[Outra]\nx=1\n").empty()) << "chave ausente nunca é acrescentada";
  EXPECT_EQ(config_de_motor("Fortnite"), nullptr) << "ids comparam exatos";
}

// ---- Over a machine ----

class ConfigDoMotor : public teste::ComMaquina {
 protected:
  // The template's own settings files are left out: each case writes the ones it needs.
  ConfigDoMotor()
      : ComMaquina(sim::MaquinaDeTeste().com([](sim::EstadoDaMaquina& e) { e.jogos.configs_dos_motores = false; })) {
    // The load waits for the constructor's body, when the base class has already put the simulated
    // machine in place.
    historico_ = mudancas::ler_historico_de_mudancas();
  }

  HaProcessoComNome rodando(std::vector<std::string> nomes) {
    return [nomes = std::move(nomes)](std::string_view trecho) {
      for (const auto& n : nomes)
        if (base::minusculas(n).find(base::minusculas(trecho)) != std::string::npos) return true;
      return false;
    };
  }
  // The check for tests where no game is open.
  const HaProcessoComNome nada_ = [](std::string_view) { return false; };
  mudancas::HistoricoCarregado historico_;
};

TEST_F(ConfigDoMotor, AplicarTrocaSoOsValoresEODesfazerDevolveCadaByte) {
  // BOM, CRLF, other sections and a key outside the section stay byte for byte.
  const std::string original =
      "\xEF\xBB\xBF[/Script/FortniteGame.FortGameUserSettings]\r\nsg.ShadowQuality=3\r\n\r\n[ScalabilityGroups]\r\n"
      "sg.ShadowQuality=3\r\nsg.PostProcessQuality=0\r\nsg.EffectsQuality=  2\r\n; fim\r\n";
  // The same key appears in two sections with the same 3. Just the one under [ScalabilityGroups]
  // may change, which a plain search and replace over the text would get wrong.
  escrever(kFortnite, original);
  auto r = aplicar_perfil_leve("fortnite", historico_, nada_);
  ASSERT_TRUE(r) << r.error();
  // The returned list names the settings that were really changed. sg.PostProcessQuality already
  // holds 0 and is left out.
  EXPECT_EQ(*r, (std::vector<std::string>{"sg.ShadowQuality", "sg.EffectsQuality"}));
  // The two spaces after sg.EffectsQuality= belong to the replaced span, so "=  2" becomes "=0".
  // The BOM, the CRLF endings and the closing comment come through unchanged.
  EXPECT_EQ(lido(kFortnite),
            "\xEF\xBB\xBF[/Script/FortniteGame.FortGameUserSettings]\r\nsg.ShadowQuality=3\r\n\r\n[ScalabilityGroups]\r\n"
            "sg.ShadowQuality=0\r\nsg.PostProcessQuality=0\r\nsg.EffectsQuality=0\r\n; fim\r\n");
  ASSERT_EQ(historico_.entradas.size(), 1u);
  EXPECT_EQ(historico_.entradas[0].optimization_id, "config_motor_fortnite");
  EXPECT_EQ(historico_.entradas[0].name, "Configuração do Fortnite · perfil leve");
  // A finished apply leaves no journal behind.
  EXPECT_FALSE(existe(mudancas::caminho_do_diario()));

  // Edited back by the player, applied again: the first entry (the oldest text) stays.
  escrever(kFortnite, "[ScalabilityGroups]\nsg.ShadowQuality=2\n");
  // This second apply changes 2 to 0 in the edited text but must not replace the stored entry. If
  // it did, the undo below would bring back the one-setting file and the player's first
  // configuration would be lost.
  ASSERT_TRUE(aplicar_perfil_leve("fortnite", historico_, nada_));
  EXPECT_EQ(historico_.entradas.size(), 1u);
  auto desfeito = mudancas::desfazer_do_historico("config_motor_fortnite", historico_);
  ASSERT_TRUE(desfeito) << desfeito.error();
  EXPECT_TRUE(desfeito->success) << desfeito->message;
  EXPECT_EQ(lido(kFortnite), original);

  escrever(kFortnite, "[ScalabilityGroups]\nsg.ShadowQuality=0\n");
  // Nothing to change is a success with an empty list, not an error, so the expected value is
  // wrapped in Resultado to compare both sides as results.
  EXPECT_EQ(aplicar_perfil_leve("fortnite", historico_, nada_), Resultado<std::vector<std::string>>(std::vector<std::string>{}))
      << "já leve: nada escrito nem registrado";
  EXPECT_TRUE(historico_.entradas.empty());
}

// Each refusal carries its own text and comes before anything is recorded, which the empty history
// near the end confirms for all of them together.
TEST_F(ConfigDoMotor, RecusasComOsTextosDaTela) {
  escrever(kFortnite, "[ScalabilityGroups]\nsg.ShadowQuality=3\n");
  const auto aberto = rodando({"FortniteClient-Win64-Shipping.exe"});
  EXPECT_EQ(aplicar_perfil_leve("fortnite", historico_, aberto).error(),
            "O Fortnite está aberto. Feche-o antes: ele guarda a configuração em memória e reescreve o arquivo ao sair, "
            "apagando o que for mudado agora.");
  EXPECT_EQ(aplicar_perfil_leve("Fortnite", historico_, nada_).error(), "não conheço a configuração de \"Fortnite\".");
  // The simulated machine was created without the games' settings files, so Apex has none to find
  // here.
  EXPECT_EQ(aplicar_perfil_leve("apex", historico_, nada_).error(),
            "Não achei a configuração do Apex Legends. Abra o jogo uma vez e feche: ele cria o arquivo.");
  // The explicit length of 6 is needed because the text has zero bytes inside: without it the
  // string would end at the first one. The bytes FF FE are the UTF-16 little-endian mark.
  escrever(kFortnite, std::string("\xFF\xFE[\0S\0", 6));
  EXPECT_TRUE(aplicar_perfil_leve("fortnite", historico_, nada_).error().starts_with("não consegui ler " + kFortnite + ": "))
      << "UTF-16 é falha de leitura";
  EXPECT_TRUE(historico_.entradas.empty());
  EXPECT_TRUE(jogo_esta_aberto("apex", rodando({"r5apex_dx12.exe"})));
  // An id that belongs to no known game is reported as closed, even with another game's process
  // running.
  EXPECT_FALSE(jogo_esta_aberto("outro", rodando({"r5apex.exe"})));
}

TEST_F(ConfigDoMotor, RegistroQueFalhaDevolveOArquivoETiraDaMemoria) {
  const std::string original = "[ScalabilityGroups]\nsg.ShadowQuality=3\n";
  escrever(kFortnite, original);
  (void)pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Renaming onto changes.json fails, so the history can't be saved. The change to the game's
    // file would then have no undo on disk, and the apply has to take it back.
    e.falhas.push_back({"arquivos.renomear", "*changes.json", sim::EfeitoDeFalha{}, 0});
    return {};
  });
  auto r = aplicar_perfil_leve("fortnite", historico_, nada_);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Não consegui guardar o desfazer (")) << r.error();
  EXPECT_TRUE(r.error().ends_with("); o arquivo do jogo voltou como estava.")) << r.error();
  // Three things must be rolled back together: the file's bytes, the entry held in memory and the
  // open batch. Leaving one behind would make the panel or later changes disagree with the disk.
  EXPECT_EQ(lido(kFortnite), original);
  EXPECT_TRUE(historico_.entradas.empty()) << "o painel não mostra aplicado para um arquivo devolvido";
  EXPECT_FALSE(mudancas::lote_em_andamento());
}

TEST_F(ConfigDoMotor, PastaQueEAtalhoNaoEEscrita) {
  // The game's folder swapped for a link to another place: the write would land there.
  const std::string alvo = R"(C:\Users\jogador\Outro)";
  escrever(alvo + R"(\GameUserSettings.ini)", "[ScalabilityGroups]\nsg.ShadowQuality=3\n");
  // Built over the machine's own disk folder to translate Windows paths into host paths, because
  // the link below has to be made directly on the host.
  so::posix::ArquivosPosix disco(pc_.maquina->pasta_do_disco(), so::posix::OpcoesDeArquivos{.sem_caixa = true});
  const auto pasta = disco.caminho_no_host(R"(C:\Users\jogador\AppData\Local\FortniteGame\Saved\Config\WindowsClient)");
  const auto destino = disco.caminho_no_host(alvo);
  ASSERT_TRUE(pasta && destino);
  // Just the parent is created: the last folder has to be the link itself, and making the link
  // would fail if a real folder already stood there.
  std::filesystem::create_directories(std::filesystem::path(*pasta).parent_path());
  std::filesystem::create_directory_symlink(*destino, *pasta);
  auto r = aplicar_perfil_leve("fortnite", historico_, nada_);
  ASSERT_FALSE(r);
  // The refusal speaks of writing, not of a missing or unreadable file: the text is reached
  // through the link, and it is the write that has to notice the link and stop.
  EXPECT_TRUE(r.error().starts_with("não consegui escrever em " + kFortnite + ": ")) << r.error();
  // The file behind the link must keep its 3, which shows that the refusal came before any byte
  // was written there.
  EXPECT_EQ(lido(alvo + R"(\GameUserSettings.ini)"), "[ScalabilityGroups]\nsg.ShadowQuality=3\n");
  EXPECT_TRUE(historico_.entradas.empty());
}

// Two Steam accounts each have a CS2 file, with different values so that the preview reveals which
// one was read.
TEST_F(ConfigDoMotor, OCs2MaisRecenteEntreAsContasEOPainelDosTres) {
  const std::string velho = kUserdata + R"(\111\730\local\cfg\cs2_video.txt)";
  const std::string novo = kUserdata + R"(\222\730\local\cfg\cs2_video.txt)";
  escrever(novo, "\"setting.videocfg_ao_detail\"\t\t\"2\"\n");
  escrever(velho, "\"setting.videocfg_ao_detail\"\t\t\"3\"\n");
  so::posix::ArquivosPosix disco(pc_.maquina->pasta_do_disco(), so::posix::OpcoesDeArquivos{.sem_caixa = true});
  const auto host_novo = disco.caminho_no_host(novo);
  ASSERT_TRUE(host_novo);
  // The account listed first holds the older file.
  std::filesystem::last_write_time(*host_novo, std::filesystem::last_write_time(*host_novo) - std::chrono::hours(1));
  // By now the file of account 222 carries a time one hour back, so the one of account 111 is the
  // latest. Setting the time explicitly matters because two writes in a row can get times too
  // close to tell apart.
  auto candidatos = achar_arquivos_de_config("cs2");
  ASSERT_FALSE(candidatos.empty());
  // The comparison ignores ASCII case, so the spelling of the folder names in the found path
  // doesn't matter.
  EXPECT_TRUE(base::iguais_sem_caixa_ascii(candidatos.front(), velho)) << candidatos.front() << ": o escrito por último vem primeiro";

  const auto painel = montar_painel_do_motor(nada_);
  // The panel has a fixed place for each of the three games. Fortnite keeps its entry without a
  // file, with an empty path rather than being dropped, so the positions used below hold.
  ASSERT_EQ(painel.size(), 3u);
  EXPECT_EQ(painel[0].id, "fortnite");
  EXPECT_EQ(painel[0].arquivo, std::nullopt);
  EXPECT_TRUE(painel[1].arquivo && base::iguais_sem_caixa_ascii(*painel[1].arquivo, velho));
  ASSERT_EQ(painel[1].previsao.size(), 1u);
  // The 3 comes from account 111, so the panel previews the same file that leads the candidates.
  // The value in account 222 is 2.
  EXPECT_EQ(painel[1].previsao[0].antes, "3");
  EXPECT_EQ(painel[2].historico, "config_motor_apex");
  const auto j = json::escrever(painel);
  // The first 40 characters end just after the first letter of the third key, which is enough to
  // fix the order of the leading fields in the JSON.
  EXPECT_EQ(j[1].dump().substr(0, 40), R"({"id":"cs2","nome":"Counter-Strike 2","a)");
}

// The games of the template keep their settings in memory and write them back when they close.
TEST_F(ConfigDoMotor, OsJogosReescrevemOArquivoAoFechar) {
  const std::pair<const char*, std::string> casos[] = {
      {R"(C:\Program Files\Epic Games\Fortnite\FortniteGame\Binaries\Win64\FortniteClient-Win64-Shipping.exe)", kFortnite},
      {R"(C:\Jogos\Apex\r5apex_dx12.exe)", R"(C:\Users\jogador\Saved Games\Respawn\Apex\local\videoconfig.txt)"},
  };
  for (const auto& [exe, arquivo] : casos) {
    // The text has to be on disk before the process starts, since the game loads it on opening and
    // that copy is what it writes back.
    escrever(arquivo, "lido quando o jogo abriu\r\n");
    const auto lido_antes = lido(arquivo);
    so::PedidoDeProcesso p;
    p.programa = exe;
    // The process gets an input pipe because closing that pipe is how the test tells the game to
    // quit.
    p.com_entrada = true;
    auto f = so::processos().iniciar(p);
    ASSERT_TRUE(f) << exe;
    std::string saida;
    // Waits until the game says it is ready, which keeps the write below from landing before it
    // has loaded the file. The pieces are joined because the word may arrive split between two
    // reads. An empty read means no more output, and leaving then avoids an endless loop.
    while (saida.find("pronto") == std::string::npos) {
      std::string parte = (*f)->ler_saida();
      if (parte.empty()) break;
      saida += parte;
    }
    escrever(arquivo, "mudado com o jogo aberto");
    (*f)->fechar_entrada();
    EXPECT_EQ((*f)->esperar(std::chrono::hours(1)), std::optional<std::uint32_t>(0)) << exe;
    // The text written while the game was open is gone. This is the behaviour that makes the apply
    // refuse, and the undo wait, while a game runs.
    EXPECT_EQ(lido(arquivo), lido_antes) << exe << ": o que foi escrito com o jogo aberto se perde";
  }
}

// ---- Undo while the game runs ----

class DesfazerComOJogoAberto : public ConfigDoMotor {
 protected:
  // The base constructor assigns the whole history, so the hooks are filled in after it. Set any
  // earlier, they would be overwritten by the load.
  DesfazerComOJogoAberto() { preencher_espera_do_desfazer(historico_.ganchos); }
  // The list of waiting undos is reached through free functions and not through the history, so it
  // outlives the fixture. Each id is removed here so that one test's wait can't show up in the
  // next.
  ~DesfazerComOJogoAberto() override {
    for (const auto& id : mudancas::desfazer_esperando_o_jogo()) mudancas::desmarcar_desfazer_esperando(id);
  }
  void abrir(std::uint32_t pid, std::string nome) {
    (void)pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::ProcessoSimulado p;
      p.pid = pid;
      p.nome = nome;
      p.threads.resize(1);
      e.processos.push_back(std::move(p));
      return {};
    });
  }
  // Takes the process off the list without running any game code, so the settings file is not
  // written back and a test can tell that a later change came from the undo.
  void fechar(std::uint32_t pid) {
    (void)pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      std::erase_if(e.processos, [&](const sim::ProcessoSimulado& p) { return p.pid == pid; });
      return {};
    });
  }
};

TEST_F(DesfazerComOJogoAberto, OArquivoEsperaOJogoFecharPorIdEPorDesfazerTudo) {
  const std::string original = "[ScalabilityGroups]\r\nsg.ShadowQuality=3\r\n";
  escrever(kFortnite, original);
  // Applied before the process is added, with the check that reports no game. The undo below
  // doesn't receive that check: it sees the machine's own processes through the hooks.
  ASSERT_TRUE(aplicar_perfil_leve("fortnite", historico_, nada_));
  const auto leve = lido(kFortnite);
  abrir(81000, "FortniteClient-Win64-Shipping.exe");

  // The call succeeds but the result inside it says false. Waiting for the game is not an error,
  // and it is not a finished undo either, so a caller has to look at both.
  auto r = mudancas::desfazer_do_historico("config_motor_fortnite", historico_);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->success) << "ainda não foi desfeita";
  EXPECT_EQ(r->message,
            "O Fortnite está aberto: Configuração do Fortnite · perfil leve será desfeita quando ele fechar. Ele guarda "
            "a configuração em memória e reescreve o arquivo ao sair, apagando o que for devolvido agora.");
  EXPECT_EQ(lido(kFortnite), leve);
  // Until the file is really restored the entry must stay, because it holds the text to put back.
  ASSERT_EQ(historico_.entradas.size(), 1u) << "o painel continua mostrando aplicado";
  EXPECT_FALSE(existe(mudancas::caminho_do_diario()));
  EXPECT_EQ(mudancas::desfazer_esperando_o_jogo(), std::vector<std::string>{"config_motor_fortnite"});

  auto tudo = mudancas::executar_restaurar_tudo(historico_);
  ASSERT_TRUE(tudo) << tudo.error();
  // Undoing everything follows the same wait: the item is reported as not undone and the file
  // keeps the light values, instead of being restored under a running game.
  EXPECT_FALSE(tudo->tudo_voltou);
  ASSERT_EQ(tudo->itens.size(), 1u);
  EXPECT_FALSE(tudo->itens[0].success);
  EXPECT_EQ(lido(kFortnite), leve);

  // Asking to finish while the game runs does nothing and keeps the wait, so the call can be
  // repeated until the game closes.
  EXPECT_TRUE(mudancas::concluir_desfazer_esperando(historico_).empty()) << "o jogo ainda roda";
  fechar(81000);
  const auto feitos = mudancas::concluir_desfazer_esperando(historico_);
  ASSERT_EQ(feitos.size(), 1u);
  ASSERT_TRUE(feitos[0].resultado) << feitos[0].resultado.error();
  EXPECT_TRUE(feitos[0].resultado->success) << feitos[0].resultado->message;
  // The CRLF text is back byte for byte, and both the history entry and the wait are gone, so
  // another call would find nothing to do.
  EXPECT_EQ(lido(kFortnite), original);
  EXPECT_TRUE(historico_.entradas.empty());
  EXPECT_TRUE(mudancas::desfazer_esperando_o_jogo().empty());
}

TEST_F(DesfazerComOJogoAberto, DesfeitaPorOutroCaminhoSaiDaEspera) {
  escrever(kFortnite, "[ScalabilityGroups]\nsg.ShadowQuality=3\n");
  ASSERT_TRUE(aplicar_perfil_leve("fortnite", historico_, nada_));
  abrir(81000, "FortniteClient-Win64-Shipping.exe");
  ASSERT_TRUE(mudancas::desfazer_do_historico("config_motor_fortnite", historico_));
  // The entry leaves the history while its id is still waiting, as when the change was undone by
  // another route.
  ASSERT_TRUE(mudancas::tirar_do_historico(historico_, "config_motor_fortnite"));
  const std::string agora = *lido(kFortnite);
  // The orphaned id is dropped even though the game is still open. Kept until the close, it would
  // stand for an undo that no longer has a text to restore.
  EXPECT_TRUE(mudancas::concluir_desfazer_esperando(historico_).empty());
  EXPECT_TRUE(mudancas::desfazer_esperando_o_jogo().empty());
  fechar(81000);
  EXPECT_TRUE(mudancas::concluir_desfazer_esperando(historico_).empty());
  EXPECT_EQ(lido(kFortnite), agora) << "nada mais é escrito";
}

TEST_F(DesfazerComOJogoAberto, QualJogoSeguraCadaEntrada) {
  struct Caso {
    std::string rotulo;
    const char* processo;
    std::optional<std::string> esperado;
  };
  // The label stored with the file chooses which process names count, so a running cs2.exe doesn't
  // hold a Fortnite entry. FiveM is held by its own process and by GTA5.exe as well, and a label
  // that matches no game is held by none.
  const Caso casos[] = {
      {"Fortnite", "FortniteClient-Win64-Shipping.exe", "Fortnite"},
      {"Fortnite", "cs2.exe", std::nullopt},
      {"Counter-Strike 2", "cs2.exe", "Counter-Strike 2"},
      {"Apex Legends", "r5apex_dx12.exe", "Apex Legends"},
      {"FiveM", "FiveM_b3095_GTAProcess.exe", "FiveM"},
      {"FiveM", "GTA5.exe", "FiveM"},
      {"GTA V", "GTA5_Enhanced.exe", "GTA V"},
      {"GTA V", "cs2.exe", std::nullopt},
      {"Outro Jogo", "cs2.exe", std::nullopt},
  };
  for (const auto& c : casos) {
    abrir(82000, c.processo);
    // The id is deliberately one that names no game: the answer has to come from the label inside
    // the file action.
    const mudancas::AppliedOptimization e{"config_x", "x", 0, {mudancas::GameConfig{kFortnite, "a", c.rotulo}}};
    EXPECT_EQ(jogo_aberto_da_entrada(e), c.esperado) << c.rotulo << " com " << c.processo;
    // The process is removed before the next case, otherwise a game opened earlier could satisfy a
    // later case that expects nothing.
    fechar(82000);
  }
  abrir(82000, "FortniteClient-Win64-Shipping.exe");
  // The id names Fortnite and Fortnite is open, but the action is a registry value. The running
  // game doesn't rewrite that, so the undo has no reason to wait.
  const mudancas::AppliedOptimization sem_arquivo{
      "config_motor_fortnite", "x", 0, {mudancas::RegistryValue{"HKCU", "Software\\X", "Y", {}}}};
  EXPECT_EQ(mudancas::jogo_que_segura(sem_arquivo, historico_.ganchos), std::nullopt) << "só arquivo de jogo espera";
}

}  // namespace
}  // namespace quelmo::jogos
