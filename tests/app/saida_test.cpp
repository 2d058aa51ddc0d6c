/*
 * Drives the ways the program can close on a simulated machine holding two paused programs: run
 * events, Windows sign-out messages and a direct exit. Tests judge them by the log lines in order,
 * the closed mark in the session file, and whether suspensos.json and the paused threads were
 * dealt with. SaidaPedida runs a first closing pass; Saiu logs the end of the loop, runs the pass
 * again and, unless a restart was asked for, leaves the session closed. The fixture opens one
 * session per test, so tests that loop over cases set up session, pauses and record again
 * themselves.
 */
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <algorithm>

#include "ambiente_do_app.hpp"
#include "aplicacao_falsa.hpp"
#include "app/saida.hpp"
#include "app/sessao.hpp"
#include "app/suspensos.hpp"
#include "casca/casca.hpp"
#include "simulado/telas/estado_janelas.hpp"

namespace quelmo::teste {
namespace {

using casca::EventoDeExecucao;
using casca::TipoDeEventoDeExecucao;

// Whole log lines, compared as exact text; GERADOR and CONFERIDOS make up one closing pass, which
// a full exit runs twice.
const std::string PEDIDA_SEM_CODIGO = "fechando: saída pedida (código None)";
const std::string GERADOR = "fechando: gerador de quadros desligado";
const std::string CONFERIDOS = "fechando: programas suspensos conferidos";
const std::string LACO = "fechando: o laço da janela terminou, gravando a sessão";

so::simulado::ProcessoSimulado pausado(std::string nome) {
  so::simulado::ProcessoSimulado p;
  p.nome = std::move(nome);
  p.usuario = "jogador";
  p.threads = {{0, 1}, {0, 0}};
  return p;
}

class Saida : public ComMaquina {
 protected:
  Saida()
      : ComMaquina(so::simulado::MaquinaDeTeste().processo(pausado("Pausado-A.exe")).processo(pausado("Pausado-B.exe"))) {
    app::abrir_sessao();
  }

  // False also when the file is missing or does not parse, so false says only that no closed
  // session is on record.
  bool sessao_fechada() {
    auto texto = so::arquivos().ler(*app::caminho_da_sessao());
    if (!texto) return false;
    auto s = app::sessao_do_json(*texto);
    return s && s->fechou_normalmente;
  }

  // suspensos.json naming the two paused programs, shown to the person as A and B.
  void registrar_pausados() {
    std::string entradas;
    // Pid and start time are taken from the running list, so each entry describes a process the
    // machine really holds; visivel is the name the log uses later.
    const auto processos = so::informacao().processos().value();
    for (const auto& p : processos) {
      const char* visivel = p.nome == "Pausado-A.exe" ? "A" : p.nome == "Pausado-B.exe" ? "B" : nullptr;
      if (!visivel) continue;
      if (!entradas.empty()) entradas += ",";
      entradas += fmt::format(R"({{"pid":{},"nome":"{}","visivel":"{}","inicio":{}}})", p.pid, p.nome, visivel,
                              p.inicio_unix);
    }
    escrever(app::caminho_dos_suspensos(), R"({"suspensos":[)" + entradas + "]}");
  }

  // Each giving back resumes the threads; a case that needs them paused again pauses them here.
  void pausar_de_novo() {
    const auto processos = so::informacao().processos().value();
    for (const auto& p : processos) {
      if (p.nome.rfind("Pausado-", 0) != 0) continue;
      const auto threads = so::controle().threads(p.pid).value();
      // Only threads at zero are suspended, so repeated calls do not pile up: a thread already at
      // 1 stays at 1.
      for (const auto& t : threads)
        if (t.suspensoes == 0) (void)so::controle().suspender_thread(t.tid);
    }
  }

  // Programs paused right now, by name.
  std::vector<std::string> pausados_agora() {
    std::vector<std::string> r;
    // Held by name: a range-for over value() of a temporary would read the list after it was freed.
    const auto processos = so::informacao().processos().value();
    for (const auto& p : processos) {
      if (p.nome.rfind("Pausado-", 0) != 0) continue;
      const auto threads = so::controle().threads(p.pid).value();
      // One suspended thread is enough to count as paused. The result follows the order of the
      // process list, on which the expected A before B depends.
      if (std::any_of(threads.begin(), threads.end(), [](const auto& t) { return t.suspensoes > 0; }))
        r.push_back(p.nome);
    }
    return r;
  }

  // The operator's sign-out on the machine (what `quelmo-pc fim-da-sessao` does): how many windows got it.
  std::size_t sair_do_windows(bool cancelada) {
    std::size_t n = 0;
    EXPECT_TRUE(pc_.maquina->mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      n = so::simulado::pedir_fim_da_sessao(e, cancelada);
      return {};
    }));
    return n;
  }

  // Until the listening window has handled every message sent to it, within a minute of the machine's time.
  bool tudo_entregue() {
    const auto limite = so::relogio().monotonico() + std::chrono::minutes(1);
    // Polls the simulated queue every 20 ms; past the limit it gives false, so a stuck listener
    // fails the test instead of hanging it.
    while (!pc_.maquina->consultar([](const so::simulado::EstadoDaMaquina& e) { return e.janelas.mensagens.empty(); })) {
      if (so::relogio().monotonico() > limite) return false;
      so::relogio().dormir(std::chrono::milliseconds(20));
    }
    return true;
  }

  std::size_t janelas_que_escutam() {
    return pc_.maquina->consultar([](const so::simulado::EstadoDaMaquina& e) {
      std::size_t n = 0;
      for (const auto& p : e.processos)
        for (const auto& w : p.janelas) n += w.classe == so::CLASSE_DA_JANELA_DO_FIM_DA_SESSAO;
      return n;
    });
  }

  void evento(TipoDeEventoDeExecucao tipo, std::optional<std::int32_t> codigo = std::nullopt) {
    app::tratar_evento_de_execucao(EventoDeExecucao{tipo, codigo});
  }
};

TEST_F(Saida, FechamentoSimplesAnotaAsDuasPassadasEmOrdemEFechaASessaoSoNoFim) {
  evento(TipoDeEventoDeExecucao::SaidaPedida);
  EXPECT_FALSE(sessao_fechada());
  evento(TipoDeEventoDeExecucao::Outro);
  evento(TipoDeEventoDeExecucao::Saiu);
  EXPECT_TRUE(sessao_fechada());
  EXPECT_EQ(textos_do_log(),
            (std::vector<std::string>{PEDIDA_SEM_CODIGO, GERADOR, CONFERIDOS, LACO, GERADOR, CONFERIDOS}));
}

TEST_F(Saida, CodigoDaSaidaNaLinha) {
  // Zero is a code like any other: only an absent one reads None.
  const std::vector<std::pair<std::optional<std::int32_t>, std::string>> casos = {
      {std::nullopt, "None"}, {0, "Some(0)"}, {1, "Some(1)"}, {2147483647, "Some(2147483647)"}, {-1, "Some(-1)"}};
  for (const auto& [codigo, texto] : casos) EXPECT_EQ(app::codigo_na_linha(codigo), texto);
  evento(TipoDeEventoDeExecucao::SaidaPedida, 2147483647);
  EXPECT_EQ(textos_do_log().front(), "fechando: saída pedida (código Some(2147483647))");
}

TEST_F(Saida, ComReinicioPedidoOFimDoLacoNaoFechaASessao) {
  app::reinicio_pedido() = true;
  evento(TipoDeEventoDeExecucao::SaidaPedida, 2147483647);
  evento(TipoDeEventoDeExecucao::Saiu);
  EXPECT_FALSE(sessao_fechada());
  EXPECT_EQ(textos_do_log()[3], LACO);
}

TEST_F(Saida, ProgramasSuspensosVoltamNaPrimeiraPassadaENaoNaSegunda) {
  registrar_pausados();
  evento(TipoDeEventoDeExecucao::SaidaPedida);
  evento(TipoDeEventoDeExecucao::Saiu);
  // The first pass gives the programs back and removes suspensos.json, so the second finds no
  // entries and writes no second "Devolvi" line.
  EXPECT_EQ(textos_do_log(),
            (std::vector<std::string>{PEDIDA_SEM_CODIGO, GERADOR, CONFERIDOS,
                                      "Devolvi programas suspensos antes de fechar: A, B", LACO, GERADOR, CONFERIDOS}));
  EXPECT_FALSE(existe(app::caminho_dos_suspensos()));
}

TEST_F(Saida, FimDaSessaoDoWindowsDevolveESoMarcaQuandoTerminaDeVerdade) {
  struct Caso {
    std::uint32_t mensagem;
    std::uintptr_t wparam;
    bool devolve;
    bool fecha;
  };
  // Only WM_ENDSESSION with a nonzero wparam marks the session closed, yet the programs go back on
  // all three sign-out rows, even the cancelled one.
  const Caso casos[] = {
      {app::WM_QUERYENDSESSION, 0, true, false},  // the person may still cancel the sign-out
      {app::WM_ENDSESSION, 0, true, false},       // cancelled
      {app::WM_ENDSESSION, 1, true, true},
      {0x0010 /* WM_CLOSE */, 1, false, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(fmt::format("mensagem {:#x}, wparam {}", c.mensagem, c.wparam));
    (void)so::arquivos().apagar(*app::caminho_da_sessao());
    // Each case needs a fresh session: the closed mark left by the third would otherwise still be
    // there for WM_CLOSE, which expects it open.
    app::abrir_sessao();
    pausar_de_novo();
    registrar_pausados();
    app::tratar_fim_da_sessao(c.mensagem, c.wparam);
    EXPECT_EQ(!existe(app::caminho_dos_suspensos()), c.devolve);
    EXPECT_EQ(sessao_fechada(), c.fecha);
  }
  EXPECT_TRUE(textos_do_log().empty());
}

TEST_F(Saida, SaidaDoWindowsNaMaquinaChegaAoProgramaPelaEscutaDaAbertura) {
  struct Caso {
    const char* nome;
    bool cancelada;
    bool com_registro;
    std::vector<std::string> pausados_depois;
    bool fecha;
  };
  const Caso casos[] = {
      {"saída", false, true, {}, true},
      {"saída cancelada", true, true, {}, false},
      // Programs paused by someone else are not this program's to resume.
      {"nada suspenso", false, false, {"Pausado-A.exe", "Pausado-B.exe"}, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    (void)so::arquivos().apagar(*app::caminho_da_sessao());
    app::abrir_sessao();
    pausar_de_novo();
    if (c.com_registro) registrar_pausados();
    // The returned object keeps the listening window alive: it must exist before the sign-out, and
    // reset() below takes the window away.
    auto escuta = app::escutar_fim_da_sessao();
    ASSERT_NE(escuta, nullptr);
    EXPECT_EQ(sair_do_windows(c.cancelada), 1u);
    // Messages may still be queued when sair_do_windows returns; checking before the queue is
    // empty could read a half-finished answer.
    ASSERT_TRUE(tudo_entregue());
    EXPECT_EQ(pausados_agora(), c.pausados_depois);
    EXPECT_FALSE(existe(app::caminho_dos_suspensos()));
    EXPECT_EQ(sessao_fechada(), c.fecha);
    escuta.reset();
    EXPECT_EQ(janelas_que_escutam(), 0u);
  }
  // With nobody listening the sign-out reaches no window and leaves nothing waiting for the next start.
  EXPECT_EQ(sair_do_windows(false), 0u);
  EXPECT_TRUE(tudo_entregue());
  EXPECT_TRUE(textos_do_log().empty());
}

TEST_F(Saida, SaidaDiretaAindaMarcaASessaoComoFechada) {
  AplicacaoFalsa app;
  try {
    app::sair_direto_com_a_sequencia(app, 0);
    // The exit shows up here as a thrown SaidaDireta, so reaching this line means the call came
    // back.
    FAIL() << "sair_direto_com_a_sequencia voltou";
  } catch (const SaidaDireta& s) {
    EXPECT_EQ(s.codigo, 0);
  }
  EXPECT_TRUE(sessao_fechada());
  // One pass and no LACO line, as no window loop ends here; the session is closed all the same.
  EXPECT_EQ(textos_do_log(),
            (std::vector<std::string>{"fechando: saída pedida (código Some(0))", GERADOR, CONFERIDOS}));
}

}  // namespace
}  // namespace quelmo::teste
