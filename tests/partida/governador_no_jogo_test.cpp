// The in-game governor: which competitors it picks, how it calms one, which sessions act or compare,
// its texts and files over a simulated desktop with Counter-Strike 2 open, and the give-back at start.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "diagnostico/pressao.hpp"
#include "mudancas/pendencia.hpp"
#include "partida/acalmar.hpp"
#include "partida/governador.hpp"
#include "partida/governador_no_jogo.hpp"
#include "partida/modo_jogo.hpp"
#include "partida/passo_do_portao.hpp"
#include "partida/portao.hpp"
#include "partida/pressao_de_memoria.hpp"
#include "partida/tarefa_do_modo_jogo.hpp"
#include "pc_da_partida.hpp"
#include "rede/intocaveis.hpp"
#include "so/log.hpp"

namespace quelmo::teste {
namespace {

using partida::AmostraDeProcesso;

// ---- Choosing ----

TEST(EscolhaDoGovernador, PorCaso) {
  // The samples below default to pid 300 and parent 1, which match neither of these, so a case is
  // excluded by pid or parent only when it says so.
  constexpr std::uint32_t JOGO = 100, PROPRIO = 200;
  struct Caso {
    const char* nome;
    AmostraDeProcesso a;
    std::optional<std::string> caminho_do_jogo;
    bool escolhido;
  };
  const std::string CS2 = R"(D:\Jogos\cs2\bin\cs2.exe)";
  const std::string FIVEM = R"(C:\FiveM\FiveM.app\FiveM_b2944_GTAProcess.exe)";
  // Processor use is a fraction here, 0.03 being 3 %, while the simulated processes further down
  // take percent.
  auto a = [](std::string nome, double cpu, std::uint32_t pid = 300, std::optional<std::string> caminho = {},
              std::uint32_t pai = 1) { return AmostraDeProcesso{std::move(nome), std::move(caminho), false, cpu, pid, pai}; };
  // The 3 % limit is inclusive, and NaN does not reach it. The game's folder is matched without
  // regard to case and takes in its subfolders, but only at a whole folder name: `bin` does not
  // cover `binarios`. Outside the folder a process is still spared when its name starts with the
  // game's stem. Both rules need the game's path, so without it even a helper in the game's own
  // folder is chosen.
  const Caso casos[] = {
      {"exatamente 3 %", a("chrome.exe", 0.03), CS2, true},
      {"logo abaixo de 3 %", a("chrome.exe", 0.0299), CS2, false},
      {"não é número", a("chrome.exe", std::nan("")), CS2, false},
      {"pid 4", a("chrome.exe", 0.5, 4), CS2, false},
      {"o próprio jogo", a("chrome.exe", 0.5, JOGO), CS2, false},
      {"este programa", a("chrome.exe", 0.5, PROPRIO), CS2, false},
      {"filho deste programa (PresentMon)", a("PresentMon.exe", 0.5, 301, std::nullopt, PROPRIO), CS2, false},
      {"intocável", a("Discord.exe", 0.5), CS2, false},
      {"na pasta do jogo", a("x.exe", 0.1, 300, R"(d:\jogos\CS2\bin\x.exe)"), CS2, false},
      {"numa subpasta do jogo", a("x.exe", 0.1, 300, R"(D:\Jogos\cs2\bin\sub\x.exe)"), CS2, false},
      {"pasta vizinha de nome parecido", a("x.exe", 0.1, 300, R"(D:\Jogos\cs2\binarios\x.exe)"), CS2, true},
      {"jogo na raiz do disco: todo o disco", a("x.exe", 0.1, 300, R"(D:\Outros\x.exe)"), R"(D:\cs2.exe)", false},
      {"jogo na raiz, outro disco", a("x.exe", 0.1, 300, R"(C:\Outros\x.exe)"), R"(D:\cs2.exe)", true},
      {"radical fivem", a("FiveM_ChromeBrowser.exe", 0.1), FIVEM, false},
      {"fora da pasta, outro nome", a("obs-browser.exe", 0.1, 300, R"(C:\X\obs-browser.exe)"), FIVEM, true},
      {"radical gw2", a("gw2-64 launcher.exe", 0.1), std::string(R"(C:\GW2\gw2.exe)"), false},
      {"sem radical (curto)", a("ab-helper.exe", 0.1), std::string(R"(C:\AB\ab.exe)"), true},
      {"sem caminho do jogo: nem pasta nem radical", a("cs2helper.exe", 0.1, 300, R"(D:\Jogos\cs2\bin\h.exe)"),
       std::nullopt, true},
  };
  for (const auto& c : casos) {
    // With a single process in the sample, an empty answer can only mean that this process was
    // left out.
    const std::vector<AmostraDeProcesso> amostra{c.a};
    const auto r = partida::escolher_processos_para_acalmar(amostra, JOGO, c.caminho_do_jogo, PROPRIO);
    EXPECT_EQ(!r.empty(), c.escolhido) << c.nome;
  }
  // The stem is lower case and ends before the first underscore: FiveM_b2944_GTAProcess.exe gives
  // `fivem`, which also covers FiveM_ChromeBrowser.exe.
  EXPECT_EQ(partida::radical_do_jogo(FIVEM), "fivem");
  EXPECT_EQ(partida::radical_do_jogo(CS2), "cs2");
  // Two letters are too short for a stem, as they would match too many unrelated programs; the
  // three of `cs2` are enough.
  EXPECT_FALSE(partida::radical_do_jogo(R"(C:\AB\ab.exe)"));
}

TEST(ProgramaIntocavel, PorCaso) {
  // Names are compared without case and with or without .exe, even when it is repeated. Some
  // entries need the whole name, so dwm.exe matches and dwmcore.exe does not; others match by
  // their beginning or by a word inside, as in `meu AntiCheat novo`. An empty name, or one that is
  // only the extension, matches nothing.
  const std::pair<const char*, bool> casos[] = {
      {"Discord.exe", true},        {"DISCORD", true},          {"discord.exe.exe", true},  {"obs64.exe", true},
      {"obs.exe", true},            {"obs-browser-page.exe", false}, {"obs_helper.exe", true}, {"obs mais coisa", true},
      {"dwm.exe", true},            {"dwmcore.exe", false},     {"vgc.exe", true},          {"vgzinho.exe", false},
      {"NVIDIA Broadcast.exe", true}, {"SystemSettings.exe", true}, {"SGuard64.exe", true}, {"ACE-Base.exe", true},
      {"EasyAntiCheat_EOS.exe", true}, {"GameGuard.des", true},  {"meu AntiCheat novo", true}, {"QUELMO.exe", true},
      {"", false},                  {".exe", false},            {"chrome.exe", false},      {"steamwebhelper.exe", false},
  };
  for (const auto& [nome, esperado] : casos) EXPECT_EQ(rede::e_programa_intocavel(nome), esperado) << nome;
}

// ---- A desktop with Counter-Strike 2 open ----

constexpr const char* PASTA_DO_CS2 = R"(D:\SteamLibrary\steamapps\common\Counter-Strike Global Offensive\game\bin\win64)";

// Opens the game and three programs that each use 10 % of the processor, above the 3 % limit. Only
// chrome.exe may be calmed: Discord.exe is spared by its name and gameoverlayui.exe by sitting in
// the game's folder. A test that finds either of those two changed has caught a broken exclusion.
class Governador : public PcDaPartida {
 protected:
  Governador() : PcDaPartida(MaquinaDeTeste("desktop-gamer").fator_do_relogio(100)) {
    cs2_ = abrir("cs2.exe", std::string(PASTA_DO_CS2) + R"(\cs2.exe)", 30);
    chrome_ = abrir("chrome.exe", R"(C:\Program Files\Google\Chrome\Application\chrome.exe)", 10);
    discord_ = abrir("Discord.exe", R"(C:\Users\jogador\AppData\Local\Discord\Discord.exe)", 10);
    na_pasta_ = abrir("gameoverlayui.exe", std::string(PASTA_DO_CS2) + R"(\gameoverlayui.exe)", 10);
  }

  // The run's answers to the governor, as the shell fills them at start.
  void responder_ao_governador(partida::ConsultasDoGovernador c) { governador_ = std::move(c); }
  // Left at its default unless a test sets it. It lives in the fixture and is not touched by the
  // helpers that write files, so a test that loops over cases has to put it back itself.
  partida::ConsultasDoGovernador governador_;

  // Adds a running process to the simulated machine and returns its pid. By default it belongs to
  // the machine's user, has normal priority and runs in session 1, which is what lets the governor
  // act on it; tests change one of these at a time to get a refusal.
  std::uint32_t abrir(std::string nome, std::string caminho, double cpu, std::string usuario = {},
                      std::uint32_t prioridade = so::PRIORIDADE_NORMAL, std::uint32_t sessao = 1) {
    std::uint32_t pid = 0;
    const auto agora = pc_.maquina->agora_utc_ns();
    // EXPECT and not ASSERT, because a fatal gtest check cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(pc_.maquina->anotar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::ProcessoSimulado p;
      p.pid = pid = sim::novo_id(e);
      p.nome = std::move(nome);
      p.caminho = std::move(caminho);
      p.usuario = usuario.empty() ? e.usuario : usuario;
      // The process began one minute ago on the simulated clock. The start matters because notes
      // of calmed programs hold it beside the pid, and a pid alone can be reused by Windows.
      p.inicio_utc_ns = agora - 60'000'000'000;
      p.prioridade = prioridade;
      p.sessao = sessao;
      p.cpu_pct = cpu;
      p.threads.resize(1);
      p.threads[0].tid = sim::novo_id(e);
      e.processos.push_back(std::move(p));
      return {};
    }));
    return pid;
  }
  // Priority and throttling as the system reports them, not as the governor remembers them. A
  // process that cannot be read gives priority 0, which no test expects.
  std::pair<std::uint32_t, so::EstadoEcoQos> como_esta(std::uint32_t pid) {
    return {so::controle().prioridade(pid).value_or(0), so::controle().ecoqos(pid).value_or(so::EstadoEcoQos{})};
  }
  // An error comes back as text, so a failed switch-off shows its reason in the string comparison.
  std::string desligar_modo() {
    auto r = partida::desligar_modo_jogo(estado_.historico.valor);
    return r ? *r : "erro: " + r.error();
  }
  // The start time as the system lists it, for writing a note that really refers to the running
  // process; 0 when the pid is not listed.
  std::uint64_t processo_inicio(std::uint32_t pid) {
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.pid == pid) return p.inicio_unix;
    return 0;
  }
  bool no_log_contendo(std::string_view trecho) {
    const auto l = log();
    return std::any_of(l.begin(), l.end(), [&](const std::string& x) { return x.find(trecho) != std::string::npos; });
  }
  // One round of the governor, with its lines joined by spaces so that a test can compare
  // everything said at once. A program calmed by a round stays so until game mode is turned off or
  // its state is given back.
  std::string ligar() {
    auto r = partida::governar_jogo_aberto(governador_);
    if (!r) return "erro: " + r.error();
    std::string t;
    for (const auto& l : *r) t += (t.empty() ? "" : " ") + l;
    return t;
  }
  // Replaces the saved measurements with a single match marked with what the governor did in it.
  // One match marked Absteve is enough to make the next session act, so tests about calming begin
  // with this.
  void semear_partida(partida::AcaoDoGovernador acao, std::uint64_t quando = 1000) {
    auto m = partida_de("cs2.exe", quando, 140);
    m.governador = acao;
    gravar("medicoes.json", partida::serializar_medicao_automatica({m}));
  }
  // Builds the saved watch over the governor for one game. Without a verdict the watch is still
  // open; with one it also carries the frame rates that the stop message quotes.
  partida::GovernadorNoJogo vigilia(std::string processo, std::vector<std::uint64_t> sessoes = {},
                                    std::optional<partida::Veredito::Tipo> veredito = {}) {
    partida::GovernadorNoJogo g{std::move(processo), "Counter-Strike 2", 500, std::nullopt, std::move(sessoes)};
    if (veredito) {
      partida::Decidido d;
      d.vigiado = {"governador:cs2", "governador do modo jogo em Counter-Strike 2", "cs2", 500};
      d.veredito = {*veredito, 0, 0};
      d.quando = 900;
      // The fractions are there to show rounding: 143.6 and 130.4 are told as 144 and 130, and
      // 90.4 and 80.2 as 90 and 80.
      d.fps_antes = 143.6;
      d.fps_depois = 130.4;
      d.low_antes = 90.4;
      d.low_depois = 80.2;
      g.decidido = d;
    }
    return g;
  }

  std::uint32_t cs2_ = 0, chrome_ = 0, discord_ = 0, na_pasta_ = 0;
};

// Throttling with both fields at zero, the state before calming and after giving back; a calmed
// process shows {1, 1}.
constexpr so::EstadoEcoQos ECO_LIVRE{0, 0};

TEST_F(Governador, PrimeiraSessaoComparaDepoisAgeEDesliga) {
  // No match has been measured yet, so this session must be the comparison: it names chrome.exe as
  // a competitor but leaves it alone.
  EXPECT_EQ(ligar(),
            "Partida de comparação: nesta partida o governador não mexe em nada, para o QUELMO medir Counter-Strike 2 sem "
            "ele e conferir que ele não tira FPS. Disputando processador com Counter-Strike 2, deixados como estão nesta "
            "partida de comparação: chrome.exe.");
  for (auto pid : {chrome_, discord_, na_pasta_}) EXPECT_EQ(como_esta(pid), std::pair(so::PRIORIDADE_NORMAL, ECO_LIVRE));
  const auto e = partida::carregar_portao();
  // The watch is opened and saved in the comparison session too, though no acting session is
  // listed in it yet.
  ASSERT_EQ(e.governador.size(), 1u);
  EXPECT_EQ(e.governador[0].processo, "cs2");
  EXPECT_EQ(e.governador[0].nome, "Counter-Strike 2");
  EXPECT_FALSE(e.governador[0].decidido);
  EXPECT_TRUE(e.governador[0].sessoes_agindo.empty());
  // The match has to be marked as played without the governor, or its frame rates would count for
  // the wrong side. The question uses the file name cs2.exe, while the watch holds the key `cs2`.
  EXPECT_EQ(partida::modo_jogo_na_partida("cs2.exe"), partida::AcaoDoGovernador::Absteve);
  // A later round with the same competitor says nothing new.
  EXPECT_EQ(ligar(), "Modo jogo ligado para Counter-Strike 2.");

  // Nothing was calmed, so the message mentions no programs. Turning the mode off also ends the
  // session; without that the next round would keep the comparison role instead of deciding again.
  EXPECT_EQ(desligar_modo(), "Modo jogo desligado.");
  // One match without the governor and none with it: the side with fewer matches is the acting
  // one, so the next session acts.
  semear_partida(partida::AcaoDoGovernador::Absteve);
  EXPECT_EQ(ligar(),
            "1 programa(s) em segundo plano passaram a rodar em modo econômico enquanto Counter-Strike 2 está aberto: "
            "chrome.exe.");
  EXPECT_EQ(como_esta(chrome_), std::pair(so::PRIORIDADE_ABAIXO_DO_NORMAL, so::EstadoEcoQos{1, 1}));
  for (auto pid : {discord_, na_pasta_}) EXPECT_EQ(como_esta(pid), std::pair(so::PRIORIDADE_NORMAL, ECO_LIVRE));
  // The note on disk is what allows a later run to give the programs back if this one is killed,
  // so it must hold the state from before the calming.
  const auto nota = partida::ler_acalmados_de(*partida::montar_caminho_do_governador());
  ASSERT_TRUE(nota && nota->size() == 1u);
  EXPECT_EQ(nota->at(0).nome, "chrome.exe");
  // chrome.exe was opened at PRIORIDADE_NORMAL, which is 32, and not at the lowered priority it
  // has by now.
  EXPECT_EQ(nota->at(0).prioridade_anterior, 32u);
  EXPECT_EQ(nota->at(0).ecoqos, (partida::Eco{partida::Eco::Tipo::Anterior, 0, 0}));
  // An acting session is added to the watch when it opens, before any match of it is measured; the
  // choice of role counts these sessions as well.
  EXPECT_EQ(partida::carregar_portao().governador[0].sessoes_agindo.size(), 1u);
  EXPECT_EQ(partida::modo_jogo_na_partida("cs2.exe"), partida::AcaoDoGovernador::Acalmou);
  EXPECT_TRUE(no_log_contendo("INFO governador: acalmados chrome.exe"));

  EXPECT_EQ(desligar_modo(), "Modo jogo desligado. 1 programa(s) voltaram ao normal.");
  EXPECT_EQ(como_esta(chrome_), std::pair(so::PRIORIDADE_NORMAL, ECO_LIVRE));
}

TEST_F(Governador, ParadoComTextosExatosEArquivosIntactos) {
  struct Caso {
    std::string nome;
    std::function<void()> preparar;
    std::string texto;
  };
  const std::string SEM_MEDIR =
      "O governador fica parado: a medição automática de quadros está desligada ou sem administrador, e sem medir não "
      "dá para provar que ele não tira FPS.";
  // In each case the governor has chrome.exe to calm and must still stay idle. `{}` is valid JSON
  // but not a valid gate record, so it counts as unreadable and not as empty.
  const std::vector<Caso> casos = {
      {"portao.json {}", [&] { gravar("portao.json", "{}"); },
       "O governador fica parado: não consegui ler o registro do portão, onde fica o veredito dele."},
      {"governador.json [{]", [&] { gravar("governador.json", "[{]"); },
       "O governador fica parado: " + caminho("governador.json") + " ilegível: "},
      {"sem administrador", [&] { pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
                                     e.elevado = false;
                                     return {};
                                   }); },
       SEM_MEDIR},
      {"medição desligada",
       [&] { responder_ao_governador({[] { return false; }, [] { return false; }}); }, SEM_MEDIR},
      {"modo seguro",
       [&] { responder_ao_governador({[] { return true; }, [] { return true; }}); },
       "O governador fica parado: o modo seguro está ligado, e nele o QUELMO não aplica nada sozinho."},
      {"vigília decidida Desfazer",
       [&] {
         // A verdict of Desfazer is read from the saved watch, so the governor stays off in later
         // runs too.
         partida::Estado e;
         e.governador.push_back(vigilia("cs2", {}, partida::Veredito::Tipo::Desfazer));
         ASSERT_TRUE(partida::gravar_portao(e));
       },
       "Governador parado. O governador do modo jogo em Counter-Strike 2 foi desligado sozinho: nas partidas medidas o "
       "jogo rodou pior com ele (FPS médio 144 sem ele, 130 com ele; 1% pior 90 sem, 80 com). Os programas voltaram ao "
       "normal."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new run drops what the previous case left in memory, but the simulated disk stays, so the
    // three files are deleted separately.
    nova_execucao();
    for (auto n : {"portao.json", "governador.json", "medicoes.json"}) (void)so::arquivos().apagar(caminho(n));
    c.preparar();
    // Taken after the preparation and compared after the round. A missing file compares equal only
    // to a missing file, so the cases that start without one also show that none is created.
    const auto portao = ler_arquivo("portao.json");
    const auto nota = ler_arquivo("governador.json");
    // Only the beginning is compared, since the message about an unreadable file goes on with the
    // parser's own words. The second call, in the failure message, runs only when the check fails.
    EXPECT_TRUE(ligar().starts_with(c.texto)) << ligar();
    EXPECT_EQ(ler_arquivo("portao.json"), portao);
    EXPECT_EQ(ler_arquivo("governador.json"), nota);
    EXPECT_EQ(como_esta(chrome_), std::pair(so::PRIORIDADE_NORMAL, ECO_LIVRE));
    // The answers and the administrator flag outlive a new run, so each case puts them back;
    // otherwise the next one could stop for the wrong reason.
    responder_ao_governador({});
    (void)pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.elevado = true;
      return {};
    });
  }
}

TEST_F(Governador, PapelDaSessaoPelaVigilia) {
  using T = partida::DecisaoDaSessao::Tipo;
  using A = partida::AcaoDoGovernador;
  struct Caso {
    const char* nome;
    std::vector<std::pair<A, std::uint64_t>> partidas;
    std::optional<partida::GovernadorNoJogo> entrada;
    T esperado;
  };
  // Seven matches on each side. The counts stop at six, which leaves six against six, and a tie
  // asks for a comparison just as one against one does.
  std::vector<std::pair<A, std::uint64_t>> sete_e_sete;
  for (std::uint64_t i = 0; i < 7; ++i) {
    sete_e_sete.emplace_back(A::Absteve, 100 + i);
    sete_e_sete.emplace_back(A::Acalmou, 200 + i);
  }
  // Seven matches without the governor against one with it: six against one after the cap, so the
  // acting side is behind and the session acts.
  std::vector<std::pair<A, std::uint64_t>> sete_abs = {{A::Acalmou, 50}};
  for (std::uint64_t i = 0; i < 7; ++i) sete_abs.emplace_back(A::Absteve, 100 + i);
  // Without a verdict the side with fewer matches goes next, and a tie compares. Sessions that
  // acted after the last measured match also count: with that match at 100, sessions 101, 102 and
  // 103 are three and force a comparison, whereas 90, 101 and 102 leave two and the governor acts.
  // A verdict overrides the counting: Desfazer stops the governor and the other three let it act,
  // even with no matches at all.
  const std::vector<Caso> casos = {
      {"nada ainda: compara", {}, std::nullopt, T::Comparar},
      {"uma de comparação: age", {{A::Absteve, 100}}, std::nullopt, T::Agir},
      {"uma de cada: compara", {{A::Absteve, 100}, {A::Acalmou, 110}}, std::nullopt, T::Comparar},
      {"contagens param em 6: compara", sete_e_sete, std::nullopt, T::Comparar},
      {"sete contra uma: age", sete_abs, std::nullopt, T::Agir},
      {"três sessões agindo depois da última: compara", {{A::Absteve, 100}}, vigilia("cs2", {101, 102, 103}), T::Comparar},
      {"duas sessões agindo depois da última: age", {{A::Absteve, 100}}, vigilia("cs2", {90, 101, 102}), T::Agir},
      {"Desfazer: parado", {}, vigilia("cs2", {}, partida::Veredito::Tipo::Desfazer), T::ParadoPeloVeredito},
      {"Melhorou: age", {}, vigilia("cs2", {}, partida::Veredito::Tipo::Melhorou), T::Agir},
      {"SemMudanca: age", {}, vigilia("cs2", {}, partida::Veredito::Tipo::SemMudanca), T::Agir},
      {"SemBase: age", {}, vigilia("cs2", {}, partida::Veredito::Tipo::SemBase), T::Agir},
      {"chave só prefixo não conta", {{A::Absteve, 100}}, std::nullopt, T::Comparar},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::vector<partida::MedicaoAutomatica> ms;
    // The last case is recognised by its name and records its match under cs2_beta.exe. The same
    // match under cs2.exe would make the session act; here it must not count, so the answer is to
    // compare.
    const bool prefixo = std::string_view(c.nome).starts_with("chave");
    for (const auto& [acao, quando] : c.partidas) {
      auto m = partida_de(prefixo ? "cs2_beta.exe" : "cs2.exe", quando, 140);
      m.governador = acao;
      ms.push_back(m);
    }
    // Both files are written anew for each case, so neither matches nor a verdict carry over from
    // the one before.
    gravar("medicoes.json", partida::serializar_medicao_automatica(ms));
    partida::Estado e;
    if (c.entrada) e.governador.push_back(*c.entrada);
    ASSERT_TRUE(partida::gravar_portao(e));
    EXPECT_EQ(partida::decidir_sessao("cs2", governador_).tipo, c.esperado);
  }
}

TEST_F(Governador, VigiliaQueNaoGravaDeixaParado) {
  // Any write to a path containing `portao` fails, so the watch cannot be saved. Acting without it
  // would leave sessions that no verdict could cover, hence the governor stays idle.
  falhar(sim::RegraDeFalha{"arquivos.escrever", "*portao*", {}, 0});
  const std::string t = ligar();
  // The system's reason stands between the fixed beginning and the final full stop, so only the
  // two ends are compared.
  EXPECT_TRUE(t.starts_with("O governador fica parado: não gravei a vigília do governador em Counter-Strike 2: ")) << t;
  EXPECT_TRUE(t.ends_with(".")) << t;
  EXPECT_FALSE(ler_arquivo("portao.json"));
}

TEST_F(Governador, NotaQueNaoGravaNaoAcalmaNada) {
  // With this match the session would act, so the failed write of the note is the only thing left
  // that can stop it.
  semear_partida(partida::AcaoDoGovernador::Absteve);
  // The note is written before any program is touched. If it cannot be saved, a calmed program
  // could not be given back after a crash, so none may be calmed.
  falhar(sim::RegraDeFalha{"arquivos.escrever", "*governador*", {}, 0});
  const std::string t = ligar();
  EXPECT_TRUE(t.starts_with("O governador fica parado: não consegui anotar o que ia acalmar (")) << t;
  EXPECT_EQ(como_esta(chrome_), std::pair(so::PRIORIDADE_NORMAL, ECO_LIVRE));
}

TEST_F(Governador, CalmariaPorCaso) {
  semear_partida(partida::AcaoDoGovernador::Absteve);
  // Idle is already below the priority that calming sets, so it must stay: moving it to below
  // normal would be a raise. Only the throttling is added.
  const auto ocioso = abrir("ocioso.exe", R"(C:\X\ocioso.exe)", 10, {}, so::PRIORIDADE_OCIOSA);
  // A program above normal priority was raised on purpose by someone, and the governor leaves it
  // entirely alone.
  const auto alto = abrir("alto.exe", R"(C:\X\alto.exe)", 10, {}, so::PRIORIDADE_ALTA);
  const auto servico = abrir("servico.exe", R"(C:\X\servico.exe)", 10, "SYSTEM");
  const auto sessao0 = abrir("sessao0.exe", R"(C:\X\sessao0.exe)", 10, {}, so::PRIORIDADE_NORMAL, 0);
  const auto recusado = abrir("recusado.exe", R"(C:\X\recusado.exe)", 10);
  const auto travada = abrir("suspeito.exe", R"(C:\X\suspeito.exe)", 10);
  // The simulated system refuses the priority change for this one program. It must be reported
  // apart from the calmed ones and must not stop the others from being calmed.
  falhar(sim::RegraDeFalha{"controle.definir_prioridade", "recusado.exe", {}, 0});
  // The saved entry has another pid and start and is in upper case, so only the name, compared
  // without case, can link it to suspeito.exe. The program is then left out of both messages.
  gravar("teste_da_travada.json", partida::texto_dos_acalmados({{1, "SUSPEITO.EXE", 1, 32, {}}}));
  const std::string t = ligar();
  EXPECT_NE(t.find("2 programa(s) em segundo plano passaram a rodar em modo econômico enquanto Counter-Strike 2 está "
                   "aberto: chrome.exe, ocioso.exe."),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("1 programa(s) disputam processador com Counter-Strike 2, mas o Windows não deixou o QUELMO acalmá-los "
                   "(acesso negado — costuma ser programa rodando como administrador com o QUELMO sem administrador): "
                   "recusado.exe."),
            std::string::npos)
      << t;
  // Priority unchanged, throttling on: this is what calming means for a program that was already
  // idle.
  EXPECT_EQ(como_esta(ocioso), std::pair(so::PRIORIDADE_OCIOSA, so::EstadoEcoQos{1, 1}));
  for (auto pid : {alto})
    EXPECT_EQ(como_esta(pid), std::pair(so::PRIORIDADE_ALTA, ECO_LIVRE));
  for (auto pid : {servico, sessao0, recusado, travada}) EXPECT_EQ(como_esta(pid).first, so::PRIORIDADE_NORMAL);
  EXPECT_TRUE(no_log_contendo("DEBUG governador: não mexo em alto.exe: prioridade alta"));
  EXPECT_TRUE(no_log_contendo("DEBUG governador: não mexo em servico.exe: roda em outra conta"));
  EXPECT_TRUE(no_log_contendo("DEBUG governador: não mexo em sessao0.exe: roda na sessão dos serviços"));
  const auto nota = partida::ler_acalmados_de(*partida::montar_caminho_do_governador());
  ASSERT_TRUE(nota);
  // Only chrome.exe and ocioso.exe remain in the note. recusado.exe was refused and has nothing to
  // give back.
  ASSERT_EQ(nota->size(), 2u);
  // The earlier priority is kept per program; giving back a fixed normal would raise one that was
  // idle before.
  EXPECT_EQ(nota->at(1).prioridade_anterior, so::PRIORIDADE_OCIOSA);

  // Throttling that Windows cannot be asked about (older builds): calmed by priority alone.
  nova_execucao();
  (void)pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.windows.build = 17763;
    return {};
  });
  // The round above left chrome.exe calmed and a new run does not change the machine, so it is set
  // to normal first; otherwise the check on the lowered priority would prove nothing.
  EXPECT_TRUE(so::controle().definir_prioridade(chrome_, so::PRIORIDADE_NORMAL));
  const auto r = partida::acalmar_processo(chrome_);
  EXPECT_EQ(r.tipo, partida::ResultadoDeAcalmar::Tipo::Acalmado);
  // The call still counts as a success, and this flag tells the caller that there is no throttling
  // to undo.
  EXPECT_FALSE(r.ecoqos_ligado);
  EXPECT_EQ(como_esta(chrome_).first, so::PRIORIDADE_ABAIXO_DO_NORMAL);
  // A process that ended between the sample and the call.
  const auto gone = partida::acalmar_processo(999999);
  // The outcome is an ordinary failure that keeps the Windows error code, so one vanished program
  // need not end the round for the rest.
  EXPECT_EQ(gone.tipo, partida::ResultadoDeAcalmar::Tipo::Falhou);
  EXPECT_EQ(gone.codigo, so::ERRO_PARAMETRO_INVALIDO);
}

TEST_F(Governador, DevolucaoNaAbertura) {
  semear_partida(partida::AcaoDoGovernador::Absteve);
  // Checks that something really was calmed before the crash is played out; with nothing calmed,
  // the rest would pass without testing the return.
  ASSERT_TRUE(ligar().starts_with("1 programa(s)"));
  // The program is killed: the state goes, the machine keeps chrome calmed and the note.
  nova_execucao();
  EXPECT_EQ(como_esta(chrome_).first, so::PRIORIDADE_ABAIXO_DO_NORMAL);
  partida::relatar_devolucao_na_abertura(Resultado<Resultado<partida::DevolucaoNaAbertura>>(
      partida::devolver_acalmados_na_abertura()));
  EXPECT_TRUE(no_log_contendo("INFO governador: 1 programa(s) devolvidos ao normal na abertura"));
  EXPECT_EQ(como_esta(chrome_), std::pair(so::PRIORIDADE_NORMAL, ECO_LIVRE));
  // The note goes away once the programs are back to normal, so the next start does not apply it
  // again.
  EXPECT_FALSE(ler_arquivo("governador.json"));

  // Noted but never changed (killed between the two): giving back changes nothing.
  gravar("governador.json", partida::texto_dos_acalmados({{chrome_, "chrome.exe", processo_inicio(chrome_), 32,
                                                             partida::Eco{partida::Eco::Tipo::Anterior, 0, 0}}}));
  // The pid, the start and the name all fit the running chrome.exe, whose priority is already the
  // noted 32. The job must succeed and leave it as it is.
  ASSERT_TRUE(partida::devolver_acalmados_na_abertura());
  EXPECT_EQ(como_esta(chrome_), std::pair(so::PRIORIDADE_NORMAL, ECO_LIVRE));

  // An unreadable note stays as it is; game mode already on makes the job skip the file.
  gravar("governador.json", "[{]");
  EXPECT_FALSE(partida::devolver_acalmados_na_abertura());
  // Overwriting or deleting the note would lose the only record of what was calmed, so the failed
  // read leaves the bytes untouched.
  EXPECT_EQ(ler_arquivo("governador.json"), "[{]");
  gravar("governador.json", partida::texto_dos_acalmados({{chrome_, "chrome.exe", 1, 32, {}}}));
  {
    // Puts a state in the slot that marks game mode as on. The lock is held while it is set and
    // let go at the end of the block, before the job below looks at the same slot.
    auto& s = partida::slot_do_governador();
    std::lock_guard g(s.trava);
    s.estado.emplace();
  }
  const auto d = partida::devolver_acalmados_na_abertura();
  // Skipping is a success with zero programs returned, not an error. The file has to remain,
  // because with the mode on it belongs to the session that is running.
  ASSERT_TRUE(d);
  EXPECT_EQ(d->devolvidos, 0u);
  EXPECT_TRUE(ler_arquivo("governador.json"));
}

TEST_F(Governador, DesfazerDoPortaoERodadaQueAbreSessaoJuntosTerminam) {
  std::vector<partida::MedicaoAutomatica> ms;
  // Three matches without the governor at 140 against one with it at 60: a clear loss, so the gate
  // has what it needs to decide Desfazer.
  for (std::uint64_t i = 0; i < 3; ++i) {
    auto m = partida_de("cs2.exe", 100 + i, 140);
    m.governador = partida::AcaoDoGovernador::Absteve;
    ms.push_back(m);
  }
  auto pior = partida_de("cs2.exe", 200, 60);
  pior.governador = partida::AcaoDoGovernador::Acalmou;
  ms.push_back(pior);
  gravar("medicoes.json", partida::serializar_medicao_automatica(ms));
  partida::Estado e;
  // The watch is open and undecided, so the decision has to be made while the other thread is
  // starting a session.
  e.governador.push_back(vigilia("cs2"));
  ASSERT_TRUE(partida::gravar_portao(e));
  // Five repeats give the threads several chances to meet in a different order. If each held a
  // lock the other was waiting for, a join would never return and the test would hang.
  for (int vez = 0; vez < 5; ++vez) {
    std::vector<partida::DesfazerAdiado> adiados;
    // The list belongs to one repeat and is captured by reference, so both threads must be joined
    // before the block ends.
    std::thread portao([&] { (void)partida::decidir_com_historico(estado_.historico.valor, 1000, adiados); });
    std::thread rodada([&] { (void)partida::governar_jogo_aberto(governador_); });
    portao.join();
    rodada.join();
  }
  const auto depois = partida::carregar_portao();
  ASSERT_EQ(depois.governador.size(), 1u);
  // Whichever thread came first, the verdict must survive the other one's save of the same file,
  // and chrome.exe must end at normal priority.
  ASSERT_TRUE(depois.governador[0].decidido);
  EXPECT_EQ(depois.governador[0].decidido->veredito.tipo, partida::Veredito::Tipo::Desfazer);
  EXPECT_EQ(como_esta(chrome_).first, so::PRIORIDADE_NORMAL);
}

// ---- The memory window ----

TEST(JanelaDePressao, Amostras) {
  using partida::AmostraDeMemoria;
  diagnostico::Janela j;
  constexpr std::uint64_t H21 = 1740862800;  // 2025-03-01T21:00:00Z
  EXPECT_EQ(partida::hora_utc(H21), "2025-03-01T21");
  // Hours are cut in UTC, and the last second, 3599, still belongs to the hour that began at
  // 21:00.
  EXPECT_EQ(partida::hora_utc(H21 + 3599), "2025-03-01T21");
  // The caller works out the tight flag with the same strict comparison the program uses, so
  // exactly 0.7 GB gives false.
  partida::acrescentar_amostra(j, {0.7, 20, 0.7 < partida::LIMIAR_DE_MEMORIA_APERTADA_GB, {}}, H21);
  ASSERT_EQ(j.horas.size(), 1u);
  EXPECT_EQ(j.horas[0].amostras_apertadas, 0u);  // exactly 0.7 is not tight
  // This sample is tight and raises the commit peak from 20 to 25, so its list of programs is
  // stored for the hour.
  partida::acrescentar_amostra(j, {0.5, 25, true, {{"chrome.exe", 3.2}}}, H21 + 10);
  partida::acrescentar_amostra(j, {0.4, 24, true, {{"x.exe", 9.0}}}, H21 + 20);  // tight, below the peak
  EXPECT_EQ(j.horas[0].amostras, 3u);
  EXPECT_EQ(j.horas[0].amostras_apertadas, 2u);
  // Each figure follows its own extreme: the peak stays 25 from the second sample, while the
  // lowest free memory, 0.4, comes from the third. The list goes with the peak, so the 9.0 of
  // x.exe does not replace chrome.exe.
  EXPECT_EQ(j.horas[0].commit_max_gb, 25);
  EXPECT_EQ(j.horas[0].disponivel_min_gb, 0.4);
  EXPECT_EQ(j.horas[0].piores, (std::vector<std::pair<std::string, double>>{{"chrome.exe", 3.2}}));
  partida::acrescentar_amostra(j, {8, 26, false, {}}, H21 + 30);  // a higher peak that was not tight
  // The list has to describe the moment of the peak. The new peak of 26 came with memory to spare
  // and brought no programs, so the old list is dropped and not kept beside a figure it does not
  // explain.
  EXPECT_TRUE(j.horas[0].piores.empty());
  // 3600 s later is the next UTC hour, so a second entry is opened even though the first got its
  // last sample 30 s past the hour.
  partida::acrescentar_amostra(j, {8, 10, false, {}}, H21 + 3600);
  EXPECT_EQ(j.horas.size(), 2u);
  // Hours 0 and 1 are there already and the loop adds 2 to 337, which makes 338. The first entry
  // left is hour 2, so the two oldest were dropped and 336 remain, 14 days.
  for (std::uint64_t h = 2; h <= 337; ++h) partida::acrescentar_amostra(j, {8, 10, false, {}}, H21 + 3600 * h);
  ASSERT_EQ(j.horas.size(), diagnostico::MAXIMO_DE_HORAS);
  EXPECT_EQ(j.horas.front().quando, partida::hora_utc(H21 + 3600 * 2));

  diagnostico::Janela lida;
  // Writing and reading back must give an equal window, here at its full length; fields lost on
  // the way would show in the comparison.
  ASSERT_TRUE(diagnostico::ler_texto_da_janela(diagnostico::texto_da_janela(j), lida));
  EXPECT_EQ(lida, j);
  // An hour without its fields refuses the whole text instead of being filled with zeros.
  EXPECT_FALSE(diagnostico::ler_texto_da_janela("{\"horas\":[{}]}", lida));
}

class PressaoNaMaquina : public PcDaPartida {
 protected:
  PressaoNaMaquina() : PcDaPartida(MaquinaDeTeste("desktop-gamer").fator_do_relogio(100)) {}

  // 80 s of passes, 6 s apart as the task does them, with `disponivel_gb` free and one heavy program in
  // two processes (their memory adds up); the hour as saved.
  diagnostico::Hora hora_com(double disponivel_gb) {
    (void)pc_.maquina->anotar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      // A gigabyte is 2^30 bytes here, the same unit in which the window reports its figures.
      e.memoria_disponivel_bytes = static_cast<std::uint64_t>(disponivel_gb * (1ull << 30));
      // Two processes of the same name with 3 GiB each: the list must show them once, with 6.0.
      for (int i = 0; i < 2; ++i) {
        sim::ProcessoSimulado p;
        p.pid = sim::novo_id(e);
        p.nome = "pesado.exe";
        p.usuario = e.usuario;
        p.memoria_bytes = 3ull << 30;
        e.processos.push_back(std::move(p));
      }
      return {};
    });
    // Fourteen passes six seconds apart cover 84 s of simulated time. The sleep uses the machine's
    // clock, so the samples are spread out as they would be in use.
    for (int i = 0; i < 14; ++i) {
      partida::registrar_amostra_de_memoria();
      so::relogio().dormir(std::chrono::seconds(6));
    }
    const auto j = diagnostico::ler_janela_de_pressao();
    // Calling back() on an empty list is undefined, so a run that saved nothing returns an hour of
    // defaults and the counts in the tests fail instead. If the hour turns during the passes, the
    // latest one is returned.
    return j.horas.empty() ? diagnostico::Hora{} : j.horas.back();
  }
};

TEST_F(PressaoNaMaquina, HoraApertadaComOsTresMaiores) {
  // An unreadable window must not stop the sampling: the old file is set aside under a new name
  // and a fresh window begins.
  gravar("pressao.json", "não é json");
  // 0.6 GB is below the 0.7 limit, so the samples of this run are tight and the peak gets its list
  // of programs.
  const auto h = hora_com(0.6);
  EXPECT_EQ(na_pasta_comecando("pressao.json.ilegivel-").size(), 1u);
  EXPECT_GT(h.amostras_apertadas, 0u);
  EXPECT_EQ(h.piores.size(), 3u);
  // The largest comes first, and its figure is the sum of both processes; counted one by one, it
  // would show 3.0.
  EXPECT_EQ(h.piores.front(), (std::pair<std::string, double>{"pesado.exe", 6.0}));
}

// The programs are listed only for a tight peak: with memory to spare the list stays empty.
TEST_F(PressaoNaMaquina, HoraFolgadaSemOsMaiores) {
  const auto h = hora_com(8);
  // Checked first, because an hour with no samples at all would also have an empty list and no
  // tight samples.
  EXPECT_GT(h.amostras, 0u);
  EXPECT_EQ(h.amostras_apertadas, 0u);
  // The name in the message is read only when the check fails, which is when the list has a first
  // element to show.
  EXPECT_TRUE(h.piores.empty()) << h.piores.front().first;
}

}  // namespace
}  // namespace quelmo::teste
