// The program's own frame session: the callback and the stamp arithmetic, measurements of a
// simulated game, each failure's text, one measurement at a time, and the after-match measurement's
// fall back from PresentMon.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "medicao/captura.hpp"
#include "medicao/sessao_de_quadros.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "simulado/rastreamento/rastreamento_simulado.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::testes {
namespace {

using namespace std::chrono_literals;
namespace sim = so::simulado;
using namespace medicao;

constexpr so::Duracao kSessaoSemPressa = std::chrono::hours(1);
const std::string kPresentMonDaSessao = R"(C:\Program Files\QUELMO\PresentMon.exe)";

// ---- The callback and the stamps ----

so::RegistroDeEvento present(ColetaDeQuadros& c, std::uint32_t pid, std::int64_t carimbo, std::uint16_t id = 42) {
  so::RegistroDeEvento r;
  r.provedor = PROVEDOR_DXGI;
  r.id = id;
  r.pid = pid;
  r.carimbo = carimbo;
  r.contexto = &c;
  return r;
}

TEST(EventoDeQuadro, ContaTudoEGuardaAteOLimite) {
  ColetaDeQuadros c;
  c.pid = 100;
  for (std::int64_t i = 0; i < 900'001; ++i) receber_evento_de_quadro(present(c, 100, i * 1000));
  EXPECT_EQ(c.medido.contagem.load(), 900'001u);
  EXPECT_EQ(c.medido.carimbos.size(), MAXIMO_DE_CARIMBOS);
  EXPECT_EQ(tempos_dos_carimbos(c.medido.carimbos, 10'000'000).size(), 899'999u);

  // Not the measured process, no second one, another event, another provider: ignored.
  receber_evento_de_quadro(present(c, 200, 1));
  receber_evento_de_quadro(present(c, 0, 1));
  receber_evento_de_quadro(present(c, 100, 1, 43));
  auto outro = present(c, 100, 1);
  outro.provedor = sim::PROVEDOR_KERNEL_NETWORK;
  receber_evento_de_quadro(outro);
  EXPECT_EQ(c.medido.contagem.load(), 900'001u);
  EXPECT_EQ(c.segundo.contagem.load(), 0u);

  c.segundo_pid = 200;
  receber_evento_de_quadro(present(c, 200, 5));
  {
    // A held buffer is never waited for: the event is counted, its stamp not kept.
    std::lock_guard g(c.segundo.trava);
    receber_evento_de_quadro(present(c, 200, 6));
  }
  EXPECT_EQ(c.segundo.contagem.load(), 2u);
  EXPECT_EQ(c.segundo.carimbos, std::vector<std::int64_t>{5});
}

TEST(Carimbos, TemposEEngasgos) {
  constexpr std::int64_t F = 10'000'000;  // ticks per second
  constexpr std::int64_t MS = F / 1000;
  const struct {
    const char* nome;
    std::vector<std::int64_t> carimbos;
    std::int64_t frequencia;
    std::vector<double> tempos;
    std::vector<std::int64_t> engasgos;
  } casos[] = {
      {"vazio", {}, F, {}, {}},
      {"um só", {5}, F, {}, {}},
      {"sem frequência", {0, 10 * MS, 20 * MS}, 0, {}, {}},
      {"frequência negativa", {0, 10 * MS, 20 * MS}, -1, {}, {}},
      {"ritmo constante", {0, 10 * MS, 20 * MS, 30 * MS}, F, {10, 10, 10}, {}},
      {"gap zero e para trás ficam fora dos tempos", {0, 10 * MS, 10 * MS, 5 * MS, 15 * MS}, F, {10, 10}, {}},
      {"dez segundos não são quadro nem engasgo", {0, 10 * MS, 20 * MS, 20 * MS + 10 * F, 20 * MS + 10 * F + 10 * MS},
       F, {10, 10, 10}, {}},
      // Median gap 10 ms: the floor of 50 ms rules, and a gap of exactly 50 ms is no stutter.
      {"piso de 50 ms", {0, 10 * MS, 20 * MS, 70 * MS, 80 * MS, 141 * MS, 151 * MS}, F, {10, 10, 50, 10, 61, 10},
       {141 * MS}},
      // Median gap 40 ms (the upper middle of 30, 40, 40, 100): twice it is the threshold.
      {"duas vezes a mediana", {0, 30 * MS, 70 * MS, 110 * MS, 210 * MS}, F, {30, 40, 40, 100}, {210 * MS}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto tempos = tempos_dos_carimbos(c.carimbos, c.frequencia);
    ASSERT_EQ(tempos.size(), c.tempos.size());
    for (std::size_t i = 0; i < tempos.size(); ++i) EXPECT_NEAR(tempos[i], c.tempos[i], 1e-9);
    EXPECT_EQ(engasgos_dos_carimbos(c.carimbos, c.frequencia), c.engasgos);
  }
}

// ---- Over the simulated PC ----

sim::ModeloDeQuadros jogo_da_sessao(std::string processo = "Jogo.exe") {
  sim::ModeloDeQuadros m;
  m.processo = std::move(processo);
  m.engasgos_por_minuto = 0;
  return m;
}

class SessaoDeQuadros : public ::testing::Test {
 protected:
  void SetUp() override { usar(com(jogo_da_sessao())); }
  // The clock runs ×10 here, not ×100: a consumer held up by a loaded host for a few hundredths of a
  // second would otherwise fall two machine seconds behind, and the session drops what it cannot hold.
  static sim::MaquinaDeTeste com(sim::ModeloDeQuadros m,
                                 sim::MaquinaDeTeste pc = sim::MaquinaDeTeste().fator_do_relogio(10)) {
    pc.processo(m.processo, R"(D:\Jogos\)" + m.processo);
    return pc.com([m](sim::EstadoDaMaquina& e) { e.quadros.jogos.push_back(m); });
  }
  void usar(sim::MaquinaDeTeste m) {
    guarda_.reset();
    pc_ = m.criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
  }
  std::uint32_t pid_de(std::string_view nome) {
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.nome == nome) return p.pid;
    ADD_FAILURE() << "sem " << nome;
    return 0;
  }
  // Asked by stopping it: only a session that runs can be stopped.
  bool sessao_existe() { return so::rastreamento().parar_sessao(SESSAO_DE_QUADROS).has_value(); }
  void falha(std::string operacao, so::CodigoDoSo codigo, std::uint32_t vezes = 0) {
    ASSERT_TRUE(pc_.maquina->anotar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::RegraDeFalha r;
      r.operacao = operacao;
      r.alvo = std::string(SESSAO_DE_QUADROS);
      r.efeito.codigo = codigo;
      r.vezes = vezes;
      e.falhas.push_back(r);
      return {};
    }));
  }

  sim::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

TEST_F(SessaoDeQuadros, MedeOJogoNoMesmoRelogioDoPresentMon) {
  auto m = jogo_da_sessao();
  m.engasgos_por_minuto = 120;
  usar(com(m));
  const auto pid = pid_de("Jogo.exe");
  const std::int64_t antes = so::relogio().qpc();
  const auto r = medir_quadros_etw_detalhado(pid, "Jogo", std::nullopt, 5);
  const std::int64_t depois = so::relogio().qpc();
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->segundo);
  EXPECT_EQ(r->medido.nome, "Jogo");
  EXPECT_EQ(r->medido.pid, pid);
  EXPECT_NEAR(r->medido.segundos, 5, 0.5);
  EXPECT_NEAR(r->medido.fps, 175, 25);
  EXPECT_NEAR(r->medido.mediana_ms, 5, 0.3);
  EXPECT_GE(r->medido.tempos_ms.size() + 1, r->medido.quadros * 9 / 10);
  // Stutters are counter stamps of this very measurement (raw timestamps, not system time).
  ASSERT_FALSE(r->medido.instantes_qpc.empty());
  for (auto i : r->medido.instantes_qpc) {
    EXPECT_GE(i, antes);
    EXPECT_LE(i, depois);
  }
  EXPECT_FALSE(sessao_existe()) << "the session is stopped at the end";
  // Its frames are the game's frames of that stretch, as the capture sidecar would report them.
  std::uint64_t do_modelo = 0;
  for (const auto& j : sim::jogos_em_execucao(*pc_.maquina, pid))
    for (const auto& q : sim::quadros_do_jogo(j, antes, depois, so::relogio().qpc_frequencia()))
      if (q.tipo == sim::TipoDoQuadroSimulado::Aplicacao) ++do_modelo;
  EXPECT_LE(r->medido.quadros, do_modelo);
  // The stretch also holds the session's set-up and stop, which a loaded machine lengthens on the
  // fast clock: the bound is the model's rate over the time the session listened.
  const double trecho = static_cast<double>(depois - antes) / static_cast<double>(so::relogio().qpc_frequencia());
  EXPECT_GE(static_cast<double>(r->medido.quadros), 0.95 * static_cast<double>(do_modelo) * r->medido.segundos / trecho);

  const auto curto = medir_quadros_etw(pid, "Jogo", 2);
  ASSERT_TRUE(curto) << curto.error();
  EXPECT_TRUE(curto->tempos_ms.empty());
  EXPECT_TRUE(curto->instantes_qpc.empty());
  EXPECT_GT(curto->quadros, 300u);
}

TEST_F(SessaoDeQuadros, SegundoProcessoSoTemResumoQuandoApresenta) {
  auto m = com(jogo_da_sessao("Gerador.exe"), com(jogo_da_sessao()));
  m.processo("Parado.exe", R"(C:\Parado.exe)");
  usar(m);
  const auto pid = pid_de("Jogo.exe");
  const auto com_quadros = medir_quadros_etw_detalhado(pid, "Jogo", SegundoProcesso{pid_de("Gerador.exe"), "Gerador"}, 3);
  ASSERT_TRUE(com_quadros) << com_quadros.error();
  ASSERT_TRUE(com_quadros->segundo);
  EXPECT_EQ(com_quadros->segundo->nome, "Gerador");
  EXPECT_NEAR(com_quadros->segundo->fps, com_quadros->medido.fps, 0.1 * com_quadros->medido.fps);

  const auto parado = medir_quadros_etw_detalhado(pid, "Jogo", SegundoProcesso{pid_de("Parado.exe"), "Parado"}, 2);
  ASSERT_TRUE(parado) << parado.error();
  EXPECT_FALSE(parado->segundo);
}

TEST_F(SessaoDeQuadros, CadaFalhaTemSeuTexto) {
  const struct {
    const char* nome;
    std::function<void()> preparar;
    std::string texto;
  } casos[] = {
      {"sessão presa", [&] { falha("rastreamento.iniciar", so::ERRO_JA_EXISTE); },
       "Já há uma sessão de medição presa no sistema. Reinicie o PC e tente de novo."},
      {"outro código ao iniciar", [&] { falha("rastreamento.iniciar", so::ERRO_ACESSO_NEGADO); },
       "Não foi possível iniciar a medição (código 5)."},
      {"provedor recusado", [&] { falha("rastreamento.habilitar", 1168); },
       "Não foi possível escutar os eventos de quadro (código 1168)."},
      {"consumidor não abre", [&] { falha("rastreamento.abrir", so::ERRO_ACESSO_NEGADO); },
       "Não foi possível ler os eventos de quadro (código 5)."},
      // The stop at the start, at the end and its retry all fail: the consumer never lets go.
      {"sessão que não para", [&] { falha("rastreamento.parar", so::ERRO_ACESSO_NEGADO, 3); },
       "Não foi possível ler os eventos de quadro (código 1460)."},
      {"jogo minimizado",
       [&] {
         ASSERT_TRUE(pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
           e.quadros.jogos.back().minimizado = true;
           return {};
         }));
       },
       "Nenhum quadro foi contado em 2 segundos. O Jogo pode estar minimizado, parado numa tela de carregamento, ou "
       "desenhando por um caminho antigo que este canal não cobre. Preferimos dizer que não medimos a mostrar zero "
       "quadros."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    usar(com(jogo_da_sessao()));
    c.preparar();
    EXPECT_EQ(medir_quadros_etw_detalhado(pid_de("Jogo.exe"), "Jogo", std::nullopt, 2).error(), c.texto);
    // Whatever failed, the next measurement is not refused as busy, and no session is left running.
    ASSERT_TRUE(pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.falhas.clear();
      e.quadros.jogos.back().minimizado = false;
      return {};
    }));
    const auto depois = medir_quadros_etw(pid_de("Jogo.exe"), "Jogo", 1);
    EXPECT_TRUE(depois) << depois.error();
    EXPECT_FALSE(sessao_existe());
  }
}

TEST_F(SessaoDeQuadros, SemAdministradorNemComeca) {
  usar(com(jogo_da_sessao()).elevado(false));
  EXPECT_EQ(medir_quadros_etw(pid_de("Jogo.exe"), "Jogo", 1).error(),
            "Medir quadros exige executar como administrador: o canal de eventos do Windows que informa cada quadro "
            "entregue só é aberto com essa permissão.");
  EXPECT_FALSE(sessao_existe());
}

TEST_F(SessaoDeQuadros, SegundaMedicaoEnquantoUmaRodaERecusada) {
  const auto pid = pid_de("Jogo.exe");
  auto primeira = std::async(std::launch::async, [&] { return medir_quadros_etw(pid, "Jogo", 4); });
  // Until the first one's consumer reads its session (the session may not exist yet at first).
  while (!sim::esperar_consumidores(*pc_.maquina, SESSAO_DE_QUADROS, 1, kSessaoSemPressa)) {
    ASSERT_NE(primeira.wait_for(0s), std::future_status::ready) << primeira.get().error();
    so::relogio().dormir(1ms);
  }
  EXPECT_EQ(medir_quadros_etw(pid, "Jogo", 1).error(), "Já existe uma medição de quadros em andamento.");
  const auto r = primeira.get();
  ASSERT_TRUE(r) << r.error();
  EXPECT_NEAR(r->fps, 200, 20);
  EXPECT_FALSE(sessao_existe());
}

TEST_F(SessaoDeQuadros, EventosLogoNoComecoSaoContadosEGuardados) {
  // A process of no game: only the events injected here are its frames.
  const std::uint32_t pid = 777;
  auto medicao = std::async(std::launch::async, [&] { return medir_quadros_etw_detalhado(pid, "X", std::nullopt, 2); });
  // Injected as soon as the session runs: delivered to its consumer whether it opened yet or not.
  std::int64_t agora = 0;
  for (;;) {
    agora = so::relogio().qpc();
    std::vector<sim::EventoInjetado> eventos;
    for (int i = 0; i < 50; ++i) eventos.push_back({sim::PROVEDOR_DXGI, 42, 0, 1, 0, pid, agora + i * 100'000, {}});
    if (sim::injetar_eventos(*pc_.maquina, SESSAO_DE_QUADROS, std::move(eventos))) break;
    so::relogio().dormir(1ms);
  }
  const auto r = medicao.get();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->medido.quadros, 50u);
  ASSERT_EQ(r->medido.tempos_ms.size(), 49u);
  for (double t : r->medido.tempos_ms) EXPECT_NEAR(t, 10, 1e-9);
}

// The WARN lines of the log.
std::vector<std::string> avisos() {
  std::vector<std::string> r;
  const auto caminho = base::caminho_do_log();
  if (!caminho) return r;
  const auto texto = so::arquivos().ler(*caminho);
  if (!texto) return r;
  std::string_view resto = *texto;
  while (!resto.empty()) {
    const auto nl = resto.find('\n');
    const std::string_view linha = resto.substr(0, nl);
    resto = nl == std::string_view::npos ? std::string_view() : resto.substr(nl + 1);
    if (const auto i = linha.find("] [WARN] "); i != std::string_view::npos) r.emplace_back(linha.substr(i + 9));
  }
  return r;
}

TEST_F(SessaoDeQuadros, PartidaMedidaPeloPresentMonOuPeloCanalDeEventosComAviso) {
  const auto pid = pid_de("Jogo.exe");
  const auto antes = avisos().size();
  const auto pelo_presentmon = medir_quadros_da_partida("Jogo", pid);
  ASSERT_TRUE(pelo_presentmon) << pelo_presentmon.error();
  ASSERT_TRUE(pelo_presentmon->presentmon);
  EXPECT_NEAR(pelo_presentmon->quadros.segundos, 20, 1);
  EXPECT_EQ(avisos().size(), antes);

  ASSERT_TRUE(so::arquivos().apagar(kPresentMonDaSessao));
  const auto pelo_canal = medir_quadros_da_partida("Jogo", pid);
  ASSERT_TRUE(pelo_canal) << pelo_canal.error();
  EXPECT_FALSE(pelo_canal->presentmon);
  EXPECT_NEAR(pelo_canal->quadros.segundos, 20, 1);
  EXPECT_NEAR(pelo_canal->quadros.fps, pelo_presentmon->quadros.fps, 0.1 * pelo_presentmon->quadros.fps);
  const auto linhas = avisos();
  ASSERT_EQ(linhas.size(), antes + 1);
  EXPECT_EQ(linhas.back(), "PresentMon não mediu (o PresentMon não está junto do QUELMO: reinstale o programa); "
                           "medindo pelo canal antigo");
}

TEST_F(SessaoDeQuadros, AvisoComTextoDoPresentMonFicaNumaLinhaSo) {
  ASSERT_TRUE(pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    sim::RegraDeFalha r;
    r.operacao = "presentmon.capturar";
    r.efeito.codigo = so::ERRO_ACESSO_NEGADO;  // a message of several lines on standard error
    e.falhas.push_back(r);
    return {};
  }));
  const auto antes = avisos().size();
  const auto r = medir_quadros_da_partida("Jogo", pid_de("Jogo.exe"));
  ASSERT_TRUE(r) << r.error();
  auto linhas = avisos();
  ASSERT_EQ(linhas.size(), antes + 1);
  linhas.erase(linhas.begin(), linhas.begin() + static_cast<std::ptrdiff_t>(antes));
  EXPECT_TRUE(linhas[0].starts_with("PresentMon não mediu (o PresentMon não conseguiu medir: error: failed to start "
                                    "trace session: access denied."))
      << linhas[0];
  EXPECT_NE(linhas[0].find("Performance Log Users"), std::string::npos);
  EXPECT_TRUE(linhas[0].ends_with("); medindo pelo canal antigo"));
}

}  // namespace
}  // namespace quelmo::testes
