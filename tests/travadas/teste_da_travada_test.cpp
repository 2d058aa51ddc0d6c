// The stutter-cause test over a simulated PC: what it calms is always given back (at the end, on a
// refusal, after a crash at the next start, by "Devolver agora" and by undo-everything), the checks
// that refuse before anything changes, and whole tests over a game whose stutters follow a
// background program.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <set>

#include "app/ganchos.hpp"
#include "app/restaurar_tudo.hpp"
#include "comandos/comandos.hpp"
#include "app/inicio.hpp"
#include "app/registro_de_comandos.hpp"
#include "mudancas/pendencia.hpp"
#include "mudancas/restaurar_tudo_partes.hpp"
#include "partida/pc_da_partida.hpp"
#include "so/controle.hpp"
#include "travadas/memoria.hpp"
#include "travadas/rodadas.hpp"
#include "travadas/teste_da_travada.hpp"
#include "medicao/presentmon.hpp"

namespace quelmo::teste {
namespace {

using namespace std::chrono_literals;
using partida::Acalmado;
using partida::Eco;

// Runs the stutter-cause test and the investigation behind it on a simulated PC, with hooks in
// AmbienteDaTravada standing in for game detection, frame capture and progress events. The
// fixture's capture watches the suspect's priority and draws hitches at a rate that depends on it,
// so calming updater.exe really changes what the test measures. A calming lives in two places, the
// process's priority and EcoQoS state and the note on disk, and the tests check both after a
// give-back. The last investigation and the running flag are process-wide, so they must be set or
// cleared explicitly around a case.
constexpr std::string_view NOTA = "teste_da_travada.json";

// The third program, Spotify.exe, is a bystander: tests calm it when they need a note that does
// not concern the suspect.
MaquinaDeTeste com_jogo_e_suspeito() {
  MaquinaDeTeste m("windows11-de-fabrica");
  m.processo("cs2.exe", R"(C:\Program Files (x86)\Steam\steamapps\common\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)")
      .processo("updater.exe", R"(C:\Program Files\Atualizador\updater.exe)")
      .processo("Spotify.exe", R"(C:\Users\jogador\AppData\Roaming\Spotify\Spotify.exe)");
  return m;
}

class TesteDaTravada : public PcDaPartida {
 public:
  explicit TesteDaTravada(MaquinaDeTeste m = com_jogo_e_suspeito()) : PcDaPartida(std::move(m)) {
    // The hooks below are assigned after this call, so the test's own versions are the ones left
    // in place.
    app::preencher_travadas(*estado_.execucao);
    auto& a = estado_.execucao->de<travadas::AmbienteDaTravada>();
    // Looked up again at each call, so a test can flip jogo_aberto_ at any point. The cs2.exe
    // process itself stays in the simulated PC; only the detection stops finding it.
    a.achar_jogo_rodando = [this]() -> std::optional<jogos::JogoRodando> {
      if (!jogo_aberto_) return std::nullopt;
      return jogos::JogoRodando{"cs2.exe", processo("cs2.exe").pid};
    };
    // The payload is a JSON string and is stored decoded, so tests compare plain text. Tests read
    // progresso_ under the same lock.
    a.emitir = [this](std::string_view, const std::string& c) {
      std::lock_guard l(trava_);
      progresso_.push_back(json::JsonOrdenado::parse(c).get<std::string>());
    };
    a.capturar = [this](std::uint32_t, std::uint32_t segundos) { return capturar(segundos); };
    a.ler_driver_e_windows = [] { return std::pair<std::optional<std::string>, std::optional<std::string>>(); };
    // Only records the pid. No watcher runs in these tests unless one starts it itself, so a kept
    // calming stays until the test gives it back.
    a.vigiar_jogo = [this](std::uint32_t pid) { vigiado_ = pid; };
  }

  const travadas::AmbienteDaTravada& ambiente() { return estado_.execucao->de<travadas::AmbienteDaTravada>(); }

  so::InformacaoDeProcesso processo(const std::string& nome) {
    // A failed process listing is treated as an empty one, so the lookup falls through to the
    // default entry. With several processes of one name the first listed wins.
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.nome == nome) return p;
    return {};
  }
  bool acalmado(const std::string& nome) {
    // A priority that cannot be read becomes 0 and counts as not calmed. A false result therefore
    // does not prove that the process is still open.
    return so::controle().prioridade(processo(nome).pid).value_or(0) == so::PRIORIDADE_ABAIXO_DO_NORMAL;
  }

  // The game at 200 fps; a 40 ms hitch comes at `por_minuto_`, times `fator_` while updater.exe is
  // calmed. The suspect's state is watched every 100 ms for the length of the capture.
  Resultado<std::vector<medicao::QuadroDoJogo>> capturar(std::uint32_t segundos) {
    // Works in two passes: first it sleeps through the capture while recording (tick, calmed)
    // pairs, then it builds the frames from that timeline. The clock has to advance for real here,
    // because the test calms and gives back around the captures.
    auto& r = so::relogio();
    const double f = static_cast<double>(r.qpc_frequencia());
    std::vector<std::pair<std::int64_t, bool>> linha;
    const auto fim = r.monotonico() + std::chrono::seconds(segundos);
    while (r.monotonico() < fim) {
      linha.emplace_back(r.qpc(), acalmado("updater.exe"));
      r.dormir(100ms);
    }
    // This closing entry marks the end of the frames. It also keeps the timeline non-empty when
    // `segundos` is 0, where front and back are the same entry and no frame is produced.
    linha.emplace_back(r.qpc(), acalmado("updater.exe"));
    std::vector<medicao::QuadroDoJogo> q;
    // Taken after the sleeping loop, so progress events are not blocked for the length of a
    // capture. From here it guards the random generator.
    std::lock_guard l(trava_);
    std::size_t k = 0;
    // Each frame takes the state from the last entry at or before its start, so a change of
    // priority shows up in the frames about 100 ms late at most, plus any delay in the sleep.
    for (auto t = static_cast<double>(linha.front().first); t < static_cast<double>(linha.back().first);) {
      while (k + 1 < linha.size() && static_cast<double>(linha[k + 1].first) <= t) ++k;
      // Hitches per millisecond: 12 a minute gives 12 / 60000 = 0.0002, and with the factor 0.3 it
      // falls to 0.00006, or 3.6 a minute.
      const double por_ms = por_minuto_ * (linha[k].second ? fator_ : 1.0) / 60000.0;
      // The chance for one 5 ms frame is 0.0002 * 5 = 0.001, about 12 in the 12000 frames of a
      // minute. The cap keeps the probability valid if a test sets an extreme rate.
      const double ms = std::bernoulli_distribution(std::min(1.0, por_ms * 5))(aleatorio_) ? 40.0 : 5.0;
      q.push_back({2.5, 2.5, static_cast<std::int64_t>(t), ms});
      // The position stays a double and is truncated only when stored in a frame, so rounding does
      // not build up over a long capture. The next frame starts where this one ends.
      t += ms / 1000 * f;
    }
    return q;
  }

  // The investigation as if it had just named updater.exe.
  void investigado(double por_minuto = 12, std::string nome = "updater.exe") {
    // The parts a test needs from an investigation: a rate, and an evaluation that names the
    // process and proposes calming it. The refusal cases vary the rate and the name through the
    // parameters.
    travadas::InvestigacaoDeTravadas i;
    i.por_minuto = por_minuto;
    travadas::AvaliacaoDeHipotese a;
    a.hipotese = {travadas::TipoDeHipotese::Processo, nome};
    a.confianca = travadas::ConfiancaDaHipotese::Forte;
    a.teste = {travadas::TesteProposto::Tipo::AcalmarProcesso, nome};
    i.avaliacoes.push_back(a);
    std::lock_guard l(travadas::trava_da_ultima_investigacao());
    // The game is stored as "cs2", without the extension, while the running process is "cs2.exe".
    // The stamp comes from the simulated clock.
    travadas::ultima_investigacao() = travadas::UltimaInvestigacao{"cs2", so::relogio().monotonico(), i};
  }

  // As a run that has investigated nothing yet.
  void nao_investigado() {
    // This state is reached through a free function and does not belong to the fixture, so a case
    // that needs no investigation has to clear it.
    std::lock_guard l(travadas::trava_da_ultima_investigacao());
    travadas::ultima_investigacao().reset();
  }

  // A failed ASSERT inside a helper returns from the helper only; the calling test goes on after
  // reporting the failure.
  void anotar(const std::vector<Acalmado>& lista) { ASSERT_TRUE(partida::gravar_acalmados_em(caminho(NOTA), lista)); }
  // As a crash after the first calming leaves the suspect: calmed, and written in the note.
  Acalmado deixado_acalmado(const std::string& nome) {
    // The start time goes into the note with the pid, because the pair identifies the process and
    // a pid alone can be reused.
    const auto p = processo(nome);
    EXPECT_TRUE(so::controle().definir_prioridade(p.pid, so::PRIORIDADE_ABAIXO_DO_NORMAL));
    EXPECT_TRUE(so::controle().definir_ecoqos(p.pid, {1, 1}));
    // Holds the values to go back to, not the current ones: normal priority and EcoQoS {0, 0},
    // while the process now has below-normal priority and {1, 1}.
    return {p.pid, nome, p.inicio_unix, so::PRIORIDADE_NORMAL, Eco{Eco::Tipo::Anterior, 0, 0}};
  }

  std::mutex trava_;
  std::vector<std::string> progresso_;
  // The fixed seed repeats the same sequence of draws in each run; what they produce still depends
  // on when the priority changes.
  std::mt19937_64 aleatorio_{52};
  double por_minuto_ = 12;
  double fator_ = 0.3;
  bool jogo_aberto_ = true;
  std::optional<std::uint32_t> vigiado_;
};

// The same note is given back by three entry points, which must agree on the message, on the
// restored state and on removing the note. Each pass ends clean, so the next one can calm
// updater.exe again.
TEST_F(TesteDaTravada, AnotacaoDevolvidaPelosTresCaminhos) {
  struct Caso {
    const char* nome;
    std::function<Resultado<std::optional<std::string>>()> devolver;
  } casos[] = {
      {"devolver agora", travadas::devolver_anotacao_da_travada},
      {"na abertura",
       [] {
         // Adapts the startup step's outcome to the common result: a failure's text becomes the
         // error, and any other outcome passes its text on as the value.
         const auto d = app::devolver_anotacao_da_travada();
         return d.tipo == app::DesfechoDaEtapa::Tipo::Falhou ? Resultado<std::optional<std::string>>(std::unexpected(*d.texto))
                                                            : Resultado<std::optional<std::string>>(d.texto);
       }},
      {"restaurar tudo", [] { return app::vizinhos_do_restaurar_tudo().devolver_anotacao_da_travada(); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    anotar({deixado_acalmado("updater.exe")});
    EXPECT_TRUE(app::vizinhos_do_restaurar_tudo().tem_teste_da_travada_pendente());
    auto r = c.devolver();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "Prioridade devolvida a 1 processo(s).");
    EXPECT_FALSE(acalmado("updater.exe"));
    // deixado_acalmado set {1, 1}, so reading {0, 0} shows that EcoQoS was restored along with the
    // priority.
    EXPECT_EQ(so::controle().ecoqos(processo("updater.exe").pid).value(), (so::EstadoEcoQos{0, 0}));
    EXPECT_FALSE(ler_arquivo(NOTA));
    EXPECT_FALSE(travadas::tem_teste_da_travada_pendente());
    // Nothing left: again, nothing to do.
    EXPECT_EQ(travadas::devolver_anotacao_da_travada().value(), std::nullopt);
  }
}

TEST_F(TesteDaTravada, AnotacaoComPidReusadoOuIlegivelOuComTesteRodando) {
  // A pid now held by another program (another start time) counts as closed and is not touched.
  auto velho = deixado_acalmado("updater.exe");
  auto outro = deixado_acalmado("Spotify.exe");
  // Makes the noted start time differ from that of the live Spotify.exe, as if the noted process
  // had closed and its pid had gone to another one.
  outro.inicio -= 100;
  anotar({velho, outro});
  auto r = travadas::devolver_anotacao_da_travada();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Prioridade devolvida a 1 processo(s) (1 já tinham fechado).");
  // Still calmed because the live process does not match the note: a mismatch is counted as closed
  // and its priority is left alone.
  EXPECT_TRUE(acalmado("Spotify.exe"));

  // While a test runs, the note is not touched.
  anotar({deixado_acalmado("updater.exe")});
  // Set by hand to stand for a running test. It is process-wide, so it must be cleared again
  // before the calls below and before other tests.
  mudancas::TRAVADA_RODANDO = true;
  EXPECT_EQ(travadas::devolver_anotacao_da_travada().error(), travadas::TESTE_RODANDO);
  mudancas::TRAVADA_RODANDO = false;
  EXPECT_TRUE(acalmado("updater.exe"));

  gravar(NOTA, "xx");
  // A note that cannot be parsed still counts as pending: something may be calmed, even though the
  // note can no longer say what.
  EXPECT_TRUE(travadas::tem_teste_da_travada_pendente());
  auto ilegivel = travadas::devolver_anotacao_da_travada();
  ASSERT_FALSE(ilegivel);
  const auto de_lado = na_pasta_comecando("teste_da_travada.ilegivel-");
  ASSERT_EQ(de_lado.size(), 1u);
  EXPECT_TRUE(ilegivel.error().starts_with("A anotação do teste da travada está ilegível (")) << ilegivel.error();
  EXPECT_NE(ilegivel.error().find("; guardada em "), std::string::npos);
  EXPECT_NE(ilegivel.error().find(de_lado[0]), std::string::npos);
  // The failed call moved the damaged note aside, so the next call finds no note and succeeds with
  // nothing to do instead of repeating the error.
  EXPECT_EQ(travadas::devolver_anotacao_da_travada().value(), std::nullopt);

  // A second damaged note in the same second is kept beside the first, never over it.
  gravar(NOTA, "yy");
  ASSERT_FALSE(travadas::devolver_anotacao_da_travada());
  std::set<std::string> guardadas;
  for (const auto& n : na_pasta_comecando("teste_da_travada.ilegivel-"))
    guardadas.insert(so::arquivos().ler(base::juntar_caminho(base::obter_pasta_de_dados(), n)).value_or("?"));
  // Compares contents rather than file names. Had the second note replaced the first, the set
  // would hold just "yy"; a kept file that cannot be read would show up as "?".
  EXPECT_EQ(guardadas, (std::set<std::string>{"xx", "yy"}));
}

TEST_F(TesteDaTravada, ComandosDaPagina) {
  // Finds the handler in the command table and calls it directly, so the command's name, its
  // argument parsing and its result are checked together.
  auto chamar = [&](const std::string& nome, nlohmann::json args) {
    const auto* linha = app::tabela_de_comandos().achar(nome);
    EXPECT_NE(linha, nullptr) << nome;
    app::ArgumentosDoComando a(nome, args);
    app::ContextoDoComando c{estado_, nullptr, a, *estado_.execucao};
    return linha->tratador(c);
  };
  // Before setup has stored the application handle no test starts.
  investigado();
  // The investigation is already in place, so this refusal cannot come from a missing suspect.
  EXPECT_EQ(chamar("testar_causa_da_travada", {{"processo", "updater.exe"}}).error(), app::TEXTO_AINDA_ABRINDO);
  EXPECT_FALSE(acalmado("updater.exe"));
  EXPECT_FALSE(chamar("testar_causa_da_travada", nlohmann::json::object()));
  EXPECT_FALSE(chamar("investigar_travadas", {{"segundos", "dez"}}));
  // Nothing to give back is a success with a JSON null, not an error.
  EXPECT_TRUE(chamar("devolver_teste_da_travada", nlohmann::json::object()).value().is_null());
  anotar({deixado_acalmado("updater.exe")});
  EXPECT_EQ(chamar("devolver_teste_da_travada", nlohmann::json::object()).value(), "Prioridade devolvida a 1 processo(s).");
}

TEST_F(TesteDaTravada, VigiaDevolveQuandoOJogoFecha) {
  anotar({deixado_acalmado("updater.exe")});
  // Read while the game is open, since a lookup by name would not find it after it closes.
  const auto jogo = processo("cs2.exe").pid;
  std::thread vigia([jogo] { travadas::vigiar_jogo_e_devolver_travada(jogo); });
  so::relogio().dormir(12s);
  EXPECT_TRUE(acalmado("updater.exe"));  // the game still runs
  ASSERT_TRUE(so::controle().encerrar(jogo, 0));
  // The watcher returns once it has handled the closing, so joining first makes the checks below
  // free of a race.
  vigia.join();
  EXPECT_FALSE(acalmado("updater.exe"));
  EXPECT_FALSE(ler_arquivo(NOTA));
  EXPECT_TRUE(no_log("INFO teste da travada, o jogo fechou: Prioridade devolvida a 1 processo(s)."));
}

// The expected texts also fix rules of the checks. With neither game nor investigation, the
// missing game is what gets reported. Names compare with case, so UPDATER.exe is not the suspect.
// The limit uses the unrounded rate: 5.96 is refused although the message shows 6,0.
TEST_F(TesteDaTravada, RecusasAntesDeMexerEmQualquerCoisa) {
  struct Caso {
    const char* nome;
    std::function<void(TesteDaTravada&)> preparar;
    std::string processo;
    std::string texto;
  } casos[] = {
      {"sem investigação", [](TesteDaTravada&) {}, "updater.exe",
       "Investigue as travadas antes: o teste só existe para uma suspeita medida."},
      {"outro nome", [](TesteDaTravada& t) { t.investigado(); }, "UPDATER.exe",
       "A última investigação não apontou o UPDATER.exe como suspeito."},
      {"poucas travadas", [](TesteDaTravada& t) { t.investigado(5.96); }, "updater.exe",
       "6,0 travadas por minuto é pouco para um teste de até 12 minutos separar a causa do acaso (precisa de 6 ou "
       "mais). Investigue num lugar do jogo onde ele trava mais."},
      {"sem o jogo", [](TesteDaTravada& t) { t.jogo_aberto_ = false; }, "updater.exe",
       "O jogo fechou. Abra o jogo e investigue de novo antes de testar."},
      {"nota anterior",
       [](TesteDaTravada& t) {
         t.investigado();
         // Calms Spotify.exe and not the suspect, so the shared check that updater.exe is not
         // calmed holds for this case too.
         t.anotar({t.deixado_acalmado("Spotify.exe")});
       },
       "updater.exe", "Há um programa acalmado por um teste anterior. Use \"Devolver agora\" antes de testar de novo."},
      {"intocável", [](TesteDaTravada& t) { t.investigado(12, "Discord.exe"); }, "Discord.exe",
       "O Discord.exe é um programa que o QUELMO não mexe."},
      {"fechado", [](TesteDaTravada& t) { t.investigado(12, "ausente.exe"); }, "ausente.exe",
       "O ausente.exe não está aberto agora (ou é da pasta do jogo)."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case starts from the same state: game open, no investigation and no note left by the
    // case before. The case's own setup must come after this.
    jogo_aberto_ = true;
    nao_investigado();
    (void)travadas::devolver_anotacao_da_travada();
    c.preparar(*this);
    auto r = travadas::rodar_teste_da_travada(ambiente(), c.processo);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.texto);
    EXPECT_FALSE(acalmado("updater.exe"));
    // A refusal has to release the turn; otherwise the next case would get the busy text instead
    // of its own.
    EXPECT_FALSE(travadas::investigacao_ou_teste_em_andamento());
    EXPECT_FALSE(mudancas::TRAVADA_RODANDO.load());
  }
}

// updater.exe runs as administrator: opening it for a change is refused.
class SuspeitoElevado : public TesteDaTravada {
 protected:
  // The fault is added to the machine before the base fixture takes it, so it is present from the
  // start.
  SuspeitoElevado() : TesteDaTravada(com_jogo_e_suspeito().falha("controle.abrir", "updater.exe", so::ERRO_ACESSO_NEGADO)) {}
};

// Unlike the refusals above, this one comes when the test tries to calm the process. It must leave
// neither a note nor a remembered result.
TEST_F(SuspeitoElevado, AcessoNegadoParaENadaFicaMudado) {
  investigado();
  auto r = travadas::rodar_teste_da_travada(ambiente(), "updater.exe");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "O teste parou: O Windows recusou mexer nesse programa (acesso negado): ele roda como administrador e o "
            "QUELMO não. Nada ficou mudado.");
  EXPECT_FALSE(ler_arquivo(NOTA));
  EXPECT_FALSE(ler_arquivo("travadas_testadas.json"));
}

TEST_F(TesteDaTravada, CausaDemonstradaFicaAcalmadaAteDevolverAgora) {
  investigado();
  // Another test, an investigation, the give-back and undo-everything wait while this one runs.
  std::atomic<bool> conferido{false};
  // Started before the test because rodar_teste_da_travada blocks this thread until it ends; the
  // helper waits for the running flag before trying the other operations.
  std::thread durante([&] {
    while (!mudancas::TRAVADA_RODANDO.load()) so::relogio().dormir(1s);
    EXPECT_EQ(travadas::rodar_teste_da_travada(ambiente(), "updater.exe").error(), travadas::UM_DE_CADA_VEZ);
    EXPECT_EQ(travadas::investigar_travadas_do_jogo(ambiente(), 30).error(), travadas::UM_DE_CADA_VEZ);
    EXPECT_EQ(travadas::devolver_anotacao_da_travada().error(), travadas::TESTE_RODANDO);
    EXPECT_TRUE(mudancas::checar_pendencias_antes_de_restaurar().has_value());
    conferido = true;
  });
  auto r = travadas::rodar_teste_da_travada(ambiente(), "updater.exe");
  durante.join();
  // Shows that the helper got through its whole list, including the calls that had to be refused.
  EXPECT_TRUE(conferido.load());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->julgamento.decisao, travadas::DecisaoDoTeste::Manter) << r->julgamento.frase;
  EXPECT_TRUE(r->mantido);
  // A Manter decision leaves the suspect calmed, and the note stays with it so that a later
  // give-back knows what to restore.
  EXPECT_TRUE(acalmado("updater.exe"));
  EXPECT_EQ(vigiado_, processo("cs2.exe").pid);
  // The decision follows from the windows it shows.
  const auto stage = r->julgamento.janelas.size() / 8;
  // The stage is the number of windows divided by 8: 8 windows give 1, 16 give 2 and 24 give 3.
  // Judging the returned windows again at that stage must reach the same decision.
  EXPECT_EQ(travadas::julgar_teste_da_travada(r->julgamento.janelas, "updater.exe", static_cast<unsigned>(stage)).decisao,
            r->julgamento.decisao);
  {
    std::lock_guard l(trava_);
    // Stops here if fewer than two events arrived, since the next lines index both.
    ASSERT_GE(progresso_.size(), 2u);
    EXPECT_EQ(progresso_[0], "Janela 1 de até 24: tudo normal.");
    EXPECT_EQ(progresso_[1], "Janela 2 de até 24: updater.exe acalmado.");
  }
  const auto memoria = travadas::ler_memoria_dos_testes(caminho("travadas_testadas.json"));
  ASSERT_TRUE(memoria) << memoria.error();
  ASSERT_EQ(memoria->size(), 1u);
  EXPECT_EQ(memoria->front().versao_do_quelmo, "4.0.1");
  EXPECT_EQ(memoria->front().jogo, "cs2");

  EXPECT_EQ(travadas::devolver_anotacao_da_travada().value(), "Prioridade devolvida a 1 processo(s).");
  EXPECT_FALSE(acalmado("updater.exe"));
  // The first give-back used up the note, so a second one finds nothing.
  EXPECT_EQ(travadas::devolver_anotacao_da_travada().value(), std::nullopt);
}

TEST_F(TesteDaTravada, SemEfeitoVaiAteOFimETudoVolta) {
  investigado();
  // Calming now leaves the hitch rate unchanged, so there is no effect to find.
  fator_ = 1.0;
  auto r = travadas::rodar_teste_da_travada(ambiente(), "updater.exe");
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->mantido);
  // The hitches are random, so the test accepts any decision except keeping the calming.
  EXPECT_NE(r->julgamento.decisao, travadas::DecisaoDoTeste::Manter);
  EXPECT_LE(r->julgamento.janelas.size(), 24u);
  EXPECT_FALSE(acalmado("updater.exe"));
  EXPECT_FALSE(ler_arquivo(NOTA));
}

// Counters that see updater.exe busy in the half second of each scheduled hitch.
class ContadoresDoSuspeito final : public travadas::FonteDeAmostras {
 public:
  // Keeps its own copy of the schedule, so a change made after the counters are opened is not seen
  // here.
  explicit ContadoresDoSuspeito(std::vector<std::int64_t> engasgos) : engasgos_(std::move(engasgos)) {}
  medicao::AmostraDeContadores amostrar() override {
    const std::int64_t agora = so::relogio().qpc();
    bool ocupado = false;
    // The interval excludes the previous sample's tick and includes the current one, so a hitch is
    // counted in exactly one sample: with samples at 10, 20 and 30, a hitch at 20 belongs to the
    // second.
    for (auto e : engasgos_) ocupado = ocupado || (e > anterior_ && e <= agora);
    anterior_ = agora;
    medicao::AmostraDeContadores a;
    a.processos.push_back({"updater.exe", ocupado ? 0.4 : 0.0});
    return a;
  }
  bool achou_placa() const override { return false; }
  double vram_dedicada_mb() const override { return 0; }

 private:
  std::vector<std::int64_t> engasgos_;
  // Starting at 0 makes the first sample cover everything up to its own instant, including hitches
  // already past.
  std::int64_t anterior_ = 0;
};

class Investigacao : public TesteDaTravada {
 public:
  Investigacao() {
    // The base constructor has already run, so assigning here replaces its capture with one that
    // follows a fixed schedule.
    auto& a = estado_.execucao->de<travadas::AmbienteDaTravada>();
    a.abrir_contadores = [this](std::uint32_t) -> Resultado<std::unique_ptr<travadas::FonteDeAmostras>> {
      return std::unique_ptr<travadas::FonteDeAmostras>(new ContadoresDoSuspeito(engasgos_));
    };
    a.capturar = [this](std::uint32_t, std::uint32_t segundos) -> Resultado<std::vector<medicao::QuadroDoJogo>> {
      if (falha_da_captura_) return falha(*falha_da_captura_);
      auto& r = so::relogio();
      const std::int64_t de = r.qpc();
      // Sleeps the whole length before building frames, which gives the investigation time to take
      // its counter samples over the same stretch.
      r.dormir(std::chrono::seconds(segundos));
      const std::int64_t ate = r.qpc();
      const auto f = r.qpc_frequencia();
      std::vector<medicao::QuadroDoJogo> q;
      std::size_t k = 0;
      for (std::int64_t t = de; t < ate;) {
        double ms = 5;
        // A scheduled hitch goes to the first frame starting at or after its tick. One is consumed
        // per frame, so a hitch that falls inside a long frame is delayed, not lost. This needs
        // the schedule in ascending order.
        if (k < engasgos_.size() && t >= engasgos_[k]) {
          ms = 40;
          ++k;
        }
        q.push_back({std::nullopt, std::nullopt, t, ms});
        t += static_cast<std::int64_t>(ms / 1000 * static_cast<double>(f));
      }
      return q;
    };
  }
  // Hitches every 60 / `por_minuto` s, from 2 s after now.
  void agendar(double por_minuto) {
    const auto f = static_cast<double>(so::relogio().qpc_frequencia());
    const std::int64_t agora = so::relogio().qpc();
    engasgos_.clear();
    // A rate of 12 puts hitches at 2, 7, 12 s and so on up to 37; a rate of 5 puts them at 2, 14,
    // 26 and 38. Stopping at 40 s covers the 30 s captures used here. Call this right before
    // investigating, because times count from now.
    for (double s = 2; s < 40; s += 60 / por_minuto) engasgos_.push_back(agora + static_cast<std::int64_t>(s * f));
  }
  std::vector<std::int64_t> engasgos_;
  std::optional<std::string> falha_da_captura_;
};

TEST_F(Investigacao, AcusaOProgramaEOfereceOTeste) {
  agendar(12);
  auto r = travadas::investigar_travadas_do_jogo(ambiente(), 30);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["teste_possivel"], "updater.exe");
  EXPECT_TRUE((*r)["motivo_sem_teste"].is_null());
  // The suspect is expected first in the list, not merely somewhere in it.
  const auto& a = (*r)["investigacao"]["avaliacoes"][0];
  EXPECT_EQ(a["hipotese"], (nlohmann::ordered_json{{"tipo", "Processo"}, {"nome", "updater.exe"}}));
  EXPECT_TRUE(a["confianca"] == "Forte" || a["confianca"] == "Moderada") << a.dump();
  EXPECT_EQ(a["teste"], (nlohmann::ordered_json{{"tipo", "AcalmarProcesso"}, {"processo", "updater.exe"}}));
  EXPECT_EQ((*r)["custo"]["amostras"].get<int>() > 0, true);
  // The test may follow it.
  std::lock_guard l(travadas::trava_da_ultima_investigacao());
  ASSERT_TRUE(travadas::ultima_investigacao());
  // This shared record is what rodar_teste_da_travada relies on, so the investigation must store
  // it as well as return its answer.
  EXPECT_EQ(travadas::ultima_investigacao()->jogo, "cs2");
}

TEST_F(Investigacao, PoucasTravadasNaoOferecemTeste) {
  agendar(5);
  auto r = travadas::investigar_travadas_do_jogo(ambiente(), 30);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE((*r)["teste_possivel"].is_null());
  // The reason may be null, so its text is checked only when there is one; the firm requirement is
  // that no test is offered.
  if (!(*r)["motivo_sem_teste"].is_null()) {
    EXPECT_NE((*r)["motivo_sem_teste"].get<std::string>().find(
                  "travadas por minuto é pouco para um teste de até 12 minutos"),
              std::string::npos);
  }
}

TEST_F(Investigacao, SemJogoOuSemQuadrosFalhaESoltaAVez) {
  jogo_aberto_ = false;
  EXPECT_EQ(travadas::investigar_travadas_do_jogo(ambiente(), 30).error(),
            "Abra o jogo e entre numa partida (fora do menu) antes de investigar.");
  // With the game found again, the next failure can come only from the capture, whose error text
  // appears inside the parentheses of the message.
  jogo_aberto_ = true;
  falha_da_captura_ = std::string(medicao::PRESENTMON_OCUPADO);
  EXPECT_EQ(travadas::investigar_travadas_do_jogo(ambiente(), 30).error(),
            "Não deu para medir os quadros do jogo pelo PresentMon (outra medição de quadros do PresentMon já está "
            "rodando). A investigação não usa o medidor antigo: no FiveM ele conta o dobro dos quadros.");
  falha_da_captura_.reset();
  agendar(12);
  // Success after two failures in a row shows that both error paths released the turn.
  EXPECT_TRUE(travadas::investigar_travadas_do_jogo(ambiente(), 30));  // not refused as busy
}

}  // namespace
}  // namespace quelmo::teste
