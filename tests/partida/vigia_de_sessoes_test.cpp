// The game-session watcher over a probe the case drives: the order of the events at each change of
// game, the length of a match, the launch window of `jogar`, the exit from the tray and safe mode.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>

#include "driver/aplicacao_das_cores.hpp"
#include "driver/dados_das_cores.hpp"
#include "jogos/pedido_de_jogar.hpp"
#include "partida/vigia_de_sessoes.hpp"
#include "pc_da_partida.hpp"
#include "so/plataforma.hpp"
#include "simulado/telas/telas_simulado.hpp"
#include "turbo/jogar.hpp"

namespace quelmo::teste {
namespace {

using namespace std::chrono_literals;
using Tipo = hardware::ResultadoDaSondagem::Tipo;

// Drives the watcher one round at a time and checks what it sends, launches and leaves behind. A
// case queues probe answers with abre or fecha and calls rodada_da_vigia; the fixture's callbacks
// collect the events, the launched task names and the exits for the checks. Launched tasks run
// inside the call, so their effects are visible when the round returns. The request to play and
// the match in progress are read through free functions, not through the fixture, which is why the
// fixture empties the request before a case starts.
MaquinaDeTeste com_jogos() {
  MaquinaDeTeste m("desktop-gamer");
  m.processo("cs2.exe", R"(C:\Steam\steamapps\common\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)")
      .processo("r5apex.exe", R"(C:\EA\Apex\r5apex.exe)");
  return m;
}

class VigiaDeSessoes : public PcDaPartida {
 protected:
  // Wires the watcher's services to the members below. The callbacks read them through this when
  // called, so a case can change seguro or na_bandeja between rounds.
  explicit VigiaDeSessoes(MaquinaDeTeste m = com_jogos()) : PcDaPartida(std::move(m)) {
    // Replaces what an earlier case may have left, then consumes it with the largest possible
    // clock, far past the 480 s a request lasts, so that the case starts with none.
    jogos::registrar_pedido_de_jogar({});
    (void)jogos::consumir_pedido_de_jogar("", "", so::Duracao::max());
    // Stores the name, a space and the payload in compact form. Parsing into ordered JSON keeps
    // the key order and fails loudly if the payload is not valid JSON.
    s.emitir = [this](std::string_view nome, const std::string& carga) {
      eventos.push_back(std::string(nome) + " " + json::JsonOrdenado::parse(carga).dump());
    };
    s.modo_seguro = [this] { return seguro; };
    s.com_historico = [this](const std::function<void(mudancas::HistoricoCarregado&)>& f) { estado_.historico.com(f); };
    // The game passed in is ignored: answers come from the queue in order, and an empty queue
    // gives the default result, which the watcher treats as no change.
    s.sondar = [this](std::optional<hardware::ProcessoDoJogo>) {
      if (respostas.empty()) return hardware::ResultadoDaSondagem{};
      auto r = respostas.front();
      respostas.pop_front();
      return r;
    };
    s.so_na_bandeja = [this] { return na_bandeja; };
    // Counts the request to exit, so the test process goes on and the case can check it.
    s.sair = [this] { ++saidas; };
    // Runs the body at once on the same thread. The name is recorded first, so the list keeps
    // launch order even if a body launches something itself.
    s.lancar = [this](std::string nome, std::function<void()> corpo) {
      lancados.push_back(nome);
      corpo();
    };
  }
  // Takes the pid and start time from the simulated process list, so the watcher sees a game that
  // matches a running process. With no process of that exact name, both keep their defaults.
  hardware::JogoAberto jogo(std::string exe, std::string nome) {
    hardware::JogoAberto j;
    // Held by name: a range-for over value() of a temporary would read the list after it was freed.
    const auto processos = so::informacao().processos().value();
    for (const auto& p : processos)
      if (p.nome == exe) {
        j.pid = p.pid;
        j.inicio_unix = p.inicio_unix;
      }
    j.executavel = std::move(exe);
    j.nome = std::move(nome);
    return j;
  }
  // Set trocou when the game replaces another one that was open; no fecha is queued in between.
  void abre(hardware::JogoAberto j, bool trocou = false) { respostas.push_back({Tipo::Abriu, std::move(j), trocou}); }
  void fecha() { respostas.push_back({Tipo::Fechou, std::nullopt, false}); }
  // Cuts at the first space, the separator that emitir puts in, so event names must not contain
  // one.
  std::vector<std::string> nomes_dos_eventos() {
    std::vector<std::string> r;
    for (const auto& e : eventos) r.push_back(e.substr(0, e.find(' ')));
    return r;
  }
  // An index past the end throws and fails the case, instead of reading something that is not
  // there.
  nlohmann::json carga(std::size_t i) { return nlohmann::json::parse(eventos.at(i).substr(eventos.at(i).find(' ') + 1)); }

  partida::ServicosDaVigia s;
  std::deque<hardware::ResultadoDaSondagem> respostas;
  std::vector<std::string> eventos;
  std::vector<std::string> lancados;
  bool seguro = false;
  bool na_bandeja = false;
  int saidas = 0;
};

TEST_F(VigiaDeSessoes, AberturaTrocaEFechamentoMandamOsEventosNaOrdemComODuracaoDaPartida) {
  const auto cs2 = jogo("cs2.exe", "Counter-Strike 2");
  abre(cs2);
  // Taken before the opening round, so the time measured from here can only be longer than the
  // match itself.
  const auto antes = so::relogio().monotonico();
  partida::rodada_da_vigia(s);
  ASSERT_EQ(nomes_dos_eventos(), (std::vector<std::string>{"jogo:sessao"}));
  EXPECT_EQ(carga(0)["pid"], cs2.pid);
  EXPECT_EQ(carga(0)["executavel"], "cs2.exe");
  EXPECT_EQ(carga(0)["nome"], "Counter-Strike 2");

  partida::rodada_da_vigia(s);  // no change: nothing is sent
  EXPECT_EQ(eventos.size(), 1u);

  so::relogio().dormir(37s);
  // A direct change from one game to the other, which has to end the first match without a close
  // from the probe.
  abre(jogo("r5apex.exe", "Apex Legends"), true);
  partida::rodada_da_vigia(s);
  // The machine's clock runs fast, so a loaded host adds seconds beyond the 37 slept.
  const auto decorrido = std::chrono::duration_cast<std::chrono::seconds>(so::relogio().monotonico() - antes);
  // The new game's session goes out before the old match's end.
  ASSERT_EQ(nomes_dos_eventos(), (std::vector<std::string>{"jogo:sessao", "jogo:sessao", "partida:terminou"}));
  EXPECT_EQ(carga(1)["executavel"], "r5apex.exe");
  const auto fim = carga(2);
  EXPECT_EQ(fim["jogo"], "Counter-Strike 2");
  EXPECT_EQ(fim["executavel"], "cs2.exe");
  // The helper jogo sets no path; this one is the path registered for the process in com_jogos.
  EXPECT_EQ(fim["caminho"], R"(C:\Steam\steamapps\common\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)");
  EXPECT_GE(fim["segundos"].get<int>(), 37);
  // The match lies within the measured span and both are cut to whole seconds, so the upper bound
  // holds even when the clock runs ahead.
  EXPECT_LE(fim["segundos"].get<int>(), decorrido.count());
  // No request to play was recorded in this case.
  EXPECT_EQ(fim["pelo_jogar"], false);

  fecha();
  partida::rodada_da_vigia(s);
  ASSERT_EQ(eventos.size(), 5u);
  // A close sends the session event with a null payload before the end of the match.
  EXPECT_EQ(eventos[3], "jogo:sessao null");
  EXPECT_EQ(carga(4)["executavel"], "r5apex.exe");
  EXPECT_FALSE(partida::partida_em_curso());
  EXPECT_EQ(saidas, 0);
}

// Compared as text because the order of the keys matters here. The case sets no chave: cs2 follows
// the executable, not the display name, which would give counterstrike2. The start is 10 s, so a
// clock of 14 s gives 4.
TEST_F(VigiaDeSessoes, PartidaTerminadaLevaAsChavesNaOrdem) {
  partida::PartidaEmCurso p{"Counter-Strike 2", "cs2.exe", std::nullopt, 10s, true};
  EXPECT_EQ(partida::carga_da_partida_terminada(p, 14s).dump(),
            R"({"jogo":"Counter-Strike 2","executavel":"cs2.exe","chave":"cs2","caminho":null,"segundos":4,"pelo_jogar":true})");
  // A clock read earlier than the start gives 0, not a wrapped count.
  EXPECT_EQ(partida::carga_da_partida_terminada(p, 3s)["segundos"], 0);
}

// One request against one opened game. The flags are separate because a request that does not
// match may either stay or be dropped.
struct CasoDoPedido {
  const char* nome;
  std::string chave;
  std::optional<std::string> executavel;
  so::Duracao idade;
  std::string jogo;  // the game's display name
  std::string exe;   // the game's executable
  bool casa;
  bool fica;  // the record stays for a later game
};

TEST(PedidoDeJogar, RegraDoLancamento) {
  // This case has no fixture, so it builds its own machine and installs it as the platform for as
  // long as the guard lives.
  auto pc = MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // At 480 s the request still matches; at 481 s it is dropped without matching, while a mere
  // mismatch leaves it waiting. A key of four letters may match as part of the game's key, one of
  // two may not. A name in Japanese gives no key, and since an empty text is contained in all
  // others, it must be refused explicitly.
  const std::vector<CasoDoPedido> casos = {
      {"480 s ainda vale", "counterstrike2", std::nullopt, 480s, "Counter-Strike 2", "cs2.exe", true, false},
      {"481 s esvazia", "counterstrike2", std::nullopt, 481s, "Counter-Strike 2", "cs2.exe", false, false},
      {"outro jogo deixa o pedido", "counterstrike2", std::nullopt, 10s, "Apex Legends", "r5apex.exe", false, true},
      {"executável pelo nome do arquivo, sem caixa", "", std::string(R"(D:\Jogos\CS2.EXE)"), 10s, "x", "cs2.exe", true, false},
      {"executável vazio casa só pela chave", "apexlegends", std::string(), 10s, "Apex Legends", "r5apex.exe", true, false},
      {"chave contida", "apex", std::nullopt, 10s, "Apex Legends", "r5apex.exe", true, false},
      {"chave curta não é contida", "ap", std::nullopt, 10s, "Apex Legends", "r5apex.exe", false, true},
      {"jogo sem chave não casa com todo pedido", "apexlegends", std::nullopt, 10s, "日本語", "game.exe", false, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const so::Duracao agora = 1000s;
    // Overwrites the request that the previous row may have left. The fixed clock of 1000 s is
    // larger than the ages used, so the recorded time stays positive.
    jogos::registrar_pedido_de_jogar({c.chave, c.executavel, agora - c.idade});
    EXPECT_EQ(jogos::consumir_pedido_de_jogar(c.jogo, c.exe, agora), c.casa);
    EXPECT_EQ(jogos::ler_pedido_de_jogar().has_value(), c.fica);
  }
}

TEST_F(VigiaDeSessoes, PartidaPeloJogarIniciaATarefaDeJogar) {
  // Stamped with the simulated clock that the watcher also reads, so the request is fresh when the
  // game opens.
  jogos::registrar_pedido_de_jogar({"counterstrike2", std::nullopt, so::relogio().monotonico()});
  abre(jogo("cs2.exe", "Counter-Strike 2"));
  partida::rodada_da_vigia(s);
  ASSERT_TRUE(partida::partida_em_curso());
  EXPECT_TRUE(partida::partida_em_curso()->pelo_jogar);
  // The network marking is launched before the task. The task has already run by now, which is why
  // its prepared event is in the list checked next.
  EXPECT_EQ(lancados, (std::vector<std::string>{"marcar_prioridade_na_rede", "tarefa_de_jogar"}));
  ASSERT_EQ(nomes_dos_eventos(), (std::vector<std::string>{"jogo:sessao", "partida:preparada"}));
  EXPECT_EQ(carga(1)["jogo"], "Counter-Strike 2");
  // The opening used the request up, so a later game cannot match it again.
  EXPECT_FALSE(jogos::ler_pedido_de_jogar());
}

TEST_F(VigiaDeSessoes, JogoQueFechaComOConsoleSoNaBandejaEncerraOPrograma) {
  struct Caso {
    bool na_bandeja;
    int saidas;
  };
  // Both rows share one fixture and one log. The row without the tray must come first, because the
  // exit line would still be found in the log after the other.
  for (const Caso c : {Caso{false, 0}, Caso{true, 1}}) {
    SCOPED_TRACE(c.na_bandeja);
    saidas = 0;
    na_bandeja = c.na_bandeja;
    abre(jogo("cs2.exe", "Counter-Strike 2"));
    partida::rodada_da_vigia(s);
    EXPECT_EQ(saidas, 0);  // a change of game never exits
    fecha();
    partida::rodada_da_vigia(s);
    EXPECT_EQ(saidas, c.saidas);
    EXPECT_EQ(no_log("INFO o jogo fechou e o QUELMO estava só na bandeja: saindo"), c.na_bandeja);
  }
}

TEST_F(VigiaDeSessoes, ModoSeguroSegueOJogoSemTocarNoPedidoDePerfilNemNaRede) {
  seguro = true;
  // Left pending on purpose: safe mode must neither apply nor consume it.
  ASSERT_TRUE(turbo::gravar_pedido_de_perfil_do_jogo("competitivo"));
  jogos::registrar_pedido_de_jogar({"counterstrike2", std::nullopt, so::relogio().monotonico()});
  abre(jogo("cs2.exe", "Counter-Strike 2"));
  partida::rodada_da_vigia(s);
  fecha();
  partida::rodada_da_vigia(s);
  EXPECT_EQ(turbo::ler_pedido_de_perfil_do_jogo(), "competitivo");
  // The network marking is missing from the list, while the task for the requested match still
  // runs.
  EXPECT_EQ(lancados, (std::vector<std::string>{"tarefa_de_jogar"}));
  ASSERT_EQ(nomes_dos_eventos(),
            (std::vector<std::string>{"jogo:sessao", "partida:preparada", "jogo:sessao", "partida:terminou"}));
  // No recipe: nothing to refuse; the match's own recipe measurement is what the task starts.
  EXPECT_EQ(carga(1)["recusa"], nullptr);
  EXPECT_EQ(carga(1)["sem_receita"], true);
  EXPECT_FALSE(no_log_comecando("INFO FPS por cima do jogo"));
}

// The rounds here have no probe answers queued, so the pending profile is handled even when no
// game opens or closes.
TEST_F(VigiaDeSessoes, PedidoDePerfilEsperaOGtaFecharEDepoisEConsumido) {
  ASSERT_TRUE(turbo::gravar_pedido_de_perfil_do_jogo("equilibrado"));
  // Adds a running GTA5.exe directly to the machine's state. While it is there, the round must
  // leave the request alone.
  const auto gta = pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    sim::ProcessoSimulado p;
    p.nome = "GTA5.exe";
    p.pid = 7777;
    e.processos.push_back(p);
    return {};
  });
  ASSERT_TRUE(gta);
  partida::rodada_da_vigia(s);
  EXPECT_EQ(turbo::ler_pedido_de_perfil_do_jogo(), "equilibrado");
  ASSERT_TRUE(pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Removes the process by the pid given above, so the next round finds the game closed.
    std::erase_if(e.processos, [](const sim::ProcessoSimulado& p) { return p.pid == 7777; });
    return {};
  }));
  partida::rodada_da_vigia(s);
  EXPECT_FALSE(turbo::ler_pedido_de_perfil_do_jogo());
  EXPECT_TRUE(no_log_comecando("INFO turbo: perfil equilibrado do jogo"));
}

// Real time: the colour roads call the drivers under a deadline on the machine's clock.
class VigiaDasCores : public VigiaDeSessoes {
 protected:
  VigiaDasCores() : VigiaDeSessoes(com_jogos().fator_do_relogio(1)) {}
  // True as soon as one screen's ramp differs from the identity ramp, so after a close it also
  // catches a screen that was not restored.
  bool cores_do_jogo() {
    for (const auto& [d, r] : so::simulado::rampas_simuladas(*pc_.maquina))
      if (r != so::simulado::rampa_identidade()) return true;
    return false;
  }
};

TEST_F(VigiaDasCores, JogoComPerfilDeCoresAplicaAoAbrirEDevolveAoFechar) {
  // Saved under cs2, the same key that the end-of-match payload carries for this executable.
  ASSERT_TRUE(driver::salvar_perfil_de_cores(driver::caminho_dos_perfis_de_cores(), "cs2",
                                             driver::Ajuste{70, 10, 0, 120, 0}, true));
  abre(jogo("cs2.exe", "Counter-Strike 2"));
  partida::rodada_da_vigia(s);
  EXPECT_TRUE(cores_do_jogo());
  fecha();
  partida::rodada_da_vigia(s);
  EXPECT_FALSE(cores_do_jogo());
  // The file with the original colours must be gone once they are restored.
  EXPECT_FALSE(so::arquivos().metadados(driver::caminho_das_cores_originais()));

  // Safe mode: the opening applies nothing; a close still gives back what an apply left.
  seguro = true;
  abre(jogo("cs2.exe", "Counter-Strike 2"));
  partida::rodada_da_vigia(s);
  EXPECT_FALSE(cores_do_jogo());
  // Applied directly, since the watcher applies nothing in safe mode and the close needs something
  // to give back.
  ASSERT_TRUE(driver::aplicar_cores({50, 20, 0, 100, 0}));
  fecha();
  partida::rodada_da_vigia(s);
  EXPECT_FALSE(cores_do_jogo());
}

}  // namespace
}  // namespace quelmo::teste
