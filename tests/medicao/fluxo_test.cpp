// Live PresentMon streams: the bounded channel, the reader over scripted output, and streams of a
// simulated game through the stand-in, with their end closing the trace session.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <future>

#include "medicao/fluxo_ao_vivo.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"

namespace quelmo::testes {
namespace {

using namespace std::chrono_literals;
namespace sim = so::simulado;
using namespace medicao;

// Machine time: long enough for any loaded host at ×100.
constexpr so::Duracao kSemPressa = std::chrono::hours(1);
const std::string kPresentMon = R"(C:\Program Files\QUELMO\PresentMon.exe)";

// ---- The channel ----

TEST(CanalDeQuadros, DonoAtrasadoPerdeOsMaisVelhosENaoCresce) {
  CanalDeQuadros c(4);
  for (std::int64_t i = 1; i <= 6; ++i) EXPECT_TRUE(c.enviar(i));
  EXPECT_EQ(c.descartados(), 2u);
  EXPECT_EQ(c.receber_todos(), (std::vector<std::int64_t>{3, 4, 5, 6}));
  EXPECT_EQ(c.tentar_receber(), std::nullopt);
  EXPECT_TRUE(c.enviar(7));
  c.fechar_remetente();
  EXPECT_FALSE(c.remetente_ativo());
  // What was sent before the end is still delivered; then the end shows as nothing, without waiting.
  EXPECT_EQ(c.receber(kSemPressa), 7);
  EXPECT_EQ(c.receber(kSemPressa), std::nullopt);
  c.fechar_destinatario();
  EXPECT_FALSE(c.enviar(8));
}

// ---- The reader over scripted output ----

// A sidecar whose output comes in the given pieces.
class FilhoRoteirizado : public so::Filho {
 public:
  explicit FilhoRoteirizado(std::deque<std::string> partes) : partes_(std::move(partes)) {}
  std::uint32_t pid() const override { return 1234; }
  std::string ler_saida() override {
    if (partes_.empty()) return {};
    std::string p = std::move(partes_.front());
    partes_.pop_front();
    return p;
  }
  std::string ler_erro() override { return {}; }
  so::ResultadoDoSo<void> escrever_entrada(std::string_view) override { return std::unexpected(so::ERRO_HANDLE_INVALIDO); }
  void fechar_entrada() override {}
  std::optional<std::uint32_t> esperar(so::Duracao) override { return 0; }
  void matar_arvore() override {}

 private:
  std::deque<std::string> partes_;
};

std::vector<std::int64_t> ler(std::deque<std::string> partes, bool so_exibidos) {
  auto canal = std::make_shared<CanalDeQuadros>();
  ler_transmissao_ao_vivo(std::make_shared<FilhoRoteirizado>(std::move(partes)), canal, so_exibidos);
  EXPECT_FALSE(canal->remetente_ativo());
  return canal->receber_todos();
}

TEST(LeitorAoVivo, ContaSoOQueOModoPede) {
  const std::string cab = "Application,FrameType,CPUStartQPC,DisplayedTime\r\n";
  const std::string linhas =
      "g.exe,Application,100,16.6\r\n"
      "g.exe, Application ,101,NA\r\n"
      "g.exe,Repeated,102,16.6\r\n"
      "g.exe,AMD AFMF,103,8.3\r\n"
      "g.exe,NA,104,0\r\n"
      "g.exe,,105,-1\r\n"
      "g.exe,application,106,8.3\r\n"
      "g.exe,Application,abc,16.6\r\n"
      "g.exe,Application\r\n"
      "g.exe,Application,+107,16.6\r\n";
  const struct {
    const char* nome;
    std::deque<std::string> partes;
    bool so_exibidos;
    std::vector<std::int64_t> esperado;
  } casos[] = {
      {"quadros do jogo", {cab + linhas}, false, {100, 101, 104, 105, 107}},
      {"quadros na tela, gerados também", {cab + linhas}, true, {100, 102, 103, 106, 107}},
      {"linhas partidas entre leituras", {cab.substr(0, 9), cab.substr(9) + "g.exe,Applica", "tion,100,1\r", "\n"}, false,
       {100}},
      {"última linha sem fim de linha", {cab + "g.exe,Application,100,1"}, false, {100}},
      {"sem FrameType, tudo é do jogo", {"Application,CPUStartQPC\r\nx,5\r\nx,6\r\n"}, false, {5, 6}},
      {"na tela sem DisplayedTime", {"Application,FrameType,CPUStartQPC\r\nx,Application,5\r\n"}, true, {}},
      {"sem CPUStartQPC", {"Application,FrameType\r\nx,Application\r\n"}, false, {}},
      {"primeira linha em branco não é pulada", {"\r\n" + cab + linhas}, false, {}},
      {"nada escrito", {}, false, {}},
      {"linha comprida demais é deixada de lado",
       {cab, "g.exe,Application,1," + std::string(70'000, '9'), std::string(10'000, '9') + "\r\n",
        "g.exe,Application,200,1\r\n"},
       false,
       {200}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(ler(c.partes, c.so_exibidos), c.esperado);
  }
}

// A sidecar that never stops writing rows.
class FilhoSemFim : public FilhoRoteirizado {
 public:
  FilhoSemFim() : FilhoRoteirizado({}) {}
  std::string ler_saida() override {
    if (!cabecalho_) {
      cabecalho_ = true;
      return "FrameType,CPUStartQPC\r\n";
    }
    return "Application," + std::to_string(++n_) + "\r\n";
  }

 private:
  bool cabecalho_ = false;
  std::int64_t n_ = 0;
};

TEST(LeitorAoVivo, TerminaQuandoODonoSeFoiMesmoComOPresentMonEscrevendo) {
  auto canal = std::make_shared<CanalDeQuadros>(8);
  auto leitor = std::async(std::launch::async, [canal] { ler_transmissao_ao_vivo(std::make_shared<FilhoSemFim>(), canal, false); });
  while (canal->descartados() == 0) std::this_thread::yield();  // it runs, and a full channel does not hold it
  canal->fechar_destinatario();
  EXPECT_EQ(leitor.wait_for(60s), std::future_status::ready);
  EXPECT_FALSE(canal->remetente_ativo());
}

// ---- Streams of a simulated game ----

sim::ModeloDeQuadros jogo() {
  sim::ModeloDeQuadros m;
  m.processo = "Jogo.exe";
  m.engasgos_por_minuto = 0;
  return m;
}

class FluxoAoVivo : public ::testing::Test {
 protected:
  // ×10: the closing run's limit of 10 machine seconds is one real second on a loaded host.
  void usar(sim::ModeloDeQuadros m, sim::MaquinaDeTeste pc = sim::MaquinaDeTeste().fator_do_relogio(10)) {
    guarda_.reset();
    pc.processo(m.processo, R"(D:\Jogos\)" + m.processo);
    pc.com([m](sim::EstadoDaMaquina& e) { e.quadros.jogos.push_back(m); });
    pc_ = pc.criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
  }
  void SetUp() override { usar(jogo()); }
  void TearDown() override {
    // Streams end on threads of their own: none may outlive this test's machine.
    for (auto& f : fins_) EXPECT_EQ(f.wait_for(60s), std::future_status::ready);
  }
  std::uint32_t pid_de(std::string_view nome) {
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.nome == nome) return p.pid;
    return 0;
  }
  std::vector<sim::SessaoDoPresentMon> sessoes() {
    return pc_.maquina->consultar([](const sim::EstadoDaMaquina& e) { return e.quadros.sessoes_do_presentmon; });
  }
  std::vector<std::int64_t> colher(TransmissaoAoVivo& t, std::size_t quantos) {
    std::vector<std::int64_t> r;
    while (r.size() < quantos) {
      auto v = t.receber(kSemPressa);
      if (!v) break;
      r.push_back(*v);
    }
    return r;
  }
  std::shared_future<void> encerrar(TransmissaoAoVivo& t) {
    auto f = encerrar_presentmon_ao_vivo(t);
    fins_.push_back(f);
    return f;
  }

  sim::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
  std::vector<std::shared_future<void>> fins_;
};

TEST_F(FluxoAoVivo, EntregaOsInstantesDosQuadrosEEncerraComASessao) {
  const auto pid = pid_de("Jogo.exe");
  auto t = iniciar_presentmon_ao_vivo(pid, SESSAO_DO_OVERLAY, false);
  ASSERT_TRUE(t) << t.error();
  const auto instantes = colher(*t, 300);
  ASSERT_EQ(instantes.size(), 300u);
  EXPECT_TRUE(std::is_sorted(instantes.begin(), instantes.end()));
  // They are the game's frames, on the machine's counter.
  std::vector<std::int64_t> do_modelo;
  for (const auto& j : sim::jogos_em_execucao(*pc_.maquina))
    for (const auto& q : sim::quadros_do_jogo(j, instantes.front() - 1, instantes.back() + 1'000'000,
                                              so::relogio().qpc_frequencia()))
      do_modelo.push_back(q.inicio_qpc);
  std::sort(do_modelo.begin(), do_modelo.end());
  for (auto i : instantes) EXPECT_TRUE(std::binary_search(do_modelo.begin(), do_modelo.end(), i)) << i;

  ASSERT_EQ(sessoes().size(), 1u);
  EXPECT_EQ(sessoes()[0].nome, "QuelmoOverlay");
  EXPECT_EQ(sessoes()[0].pid, t->pid_do_presentmon());

  auto fim = encerrar(*t);
  EXPECT_EQ(t->tentar_receber(), std::nullopt);  // the owner sees the end at once
  ASSERT_EQ(fim.wait_for(60s), std::future_status::ready);
  EXPECT_FALSE(t->lendo()) << "the reader thread is gone";
  EXPECT_TRUE(sessoes().empty()) << "--terminate_existing_session closed it";
  EXPECT_EQ(pid_de("PresentMon.exe"), 0u);
  EXPECT_EQ(encerrar(*t).wait_for(0s), std::future_status::ready);  // a second end is the same one
}

TEST_F(FluxoAoVivo, NaTelaContaTambemOsQuadrosGerados) {
  auto m = jogo();
  m.gerador = "Intel XEFG";
  usar(m);
  const auto pid = pid_de("Jogo.exe");
  auto do_jogo = iniciar_presentmon_ao_vivo(pid, SESSAO_DO_GERADOR, false);
  auto na_tela = iniciar_presentmon_ao_vivo(pid, SESSAO_NA_TELA, true);
  ASSERT_TRUE(do_jogo && na_tela);
  auto ritmo = [](const std::vector<std::int64_t>& v) {
    return static_cast<double>(v.size() - 1) * 1e7 / static_cast<double>(v.back() - v.front());
  };
  const double proprios = ritmo(colher(*do_jogo, 400));
  const double exibidos = ritmo(colher(*na_tela, 800));
  EXPECT_NEAR(exibidos, 2 * proprios, 0.1 * exibidos);
  EXPECT_EQ(sessoes().size(), 2u);
  encerrar(*do_jogo);
  encerrar(*na_tela);
}

TEST_F(FluxoAoVivo, JogoQueFechaEncerraOPresentMonEOLeitor) {
  const auto pid = pid_de("Jogo.exe");
  auto t = iniciar_presentmon_ao_vivo(pid, SESSAO_DO_OVERLAY, false);
  ASSERT_TRUE(t) << t.error();
  ASSERT_EQ(colher(*t, 10).size(), 10u);
  ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    std::erase_if(e.processos, [&](const sim::ProcessoSimulado& p) { return p.pid == pid; });
    return {};
  }));
  while (t->receber(kSemPressa)) {
  }
  EXPECT_FALSE(t->lendo());
  EXPECT_TRUE(sessoes().empty());
  encerrar(*t);
}

TEST_F(FluxoAoVivo, EncerrarVoltaNaHoraMesmoComOPresentMonTravado) {
  // The stuck closing run lasts its 10 s limit, a real second: long enough to be seen.
  const auto pid = pid_de("Jogo.exe");
  auto t = iniciar_presentmon_ao_vivo(pid, SESSAO_DO_OVERLAY, false);
  ASSERT_TRUE(t) << t.error();
  ASSERT_EQ(colher(*t, 5).size(), 5u);
  ASSERT_TRUE(pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    sim::RegraDeFalha r;
    r.operacao = "processo.iniciar";
    r.alvo = "presentmon.exe";
    r.efeito.tipo = sim::EfeitoDeFalha::Tipo::Travar;
    e.falhas.push_back(r);
    return {};
  }));
  auto fim = encerrar(*t);
  EXPECT_EQ(fim.wait_for(0s), std::future_status::timeout) << "the caller did not wait for the closing run";
  ASSERT_EQ(fim.wait_for(60s), std::future_status::ready);  // its 10 s limit ends it
  EXPECT_FALSE(t->lendo());
}

TEST_F(FluxoAoVivo, FalhasAoIniciar) {
  EXPECT_EQ(iniciar_presentmon_ao_vivo(1, "QUELMO", false).error(), "sessão do PresentMon desconhecida: QUELMO");
  ASSERT_TRUE(so::arquivos().apagar(kPresentMon));
  EXPECT_EQ(iniciar_presentmon_ao_vivo(1, SESSAO_DO_OVERLAY, false).error(), "o PresentMon não está junto do QUELMO");
  ASSERT_TRUE(so::arquivos().escrever(kPresentMon, "MZ"));
  ASSERT_TRUE(pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    sim::RegraDeFalha r;
    r.operacao = "processo.iniciar";
    r.alvo = "presentmon.exe";
    r.efeito.codigo = so::ERRO_ACESSO_NEGADO;
    e.falhas.push_back(r);
    return {};
  }));
  const auto r = iniciar_presentmon_ao_vivo(1, SESSAO_DO_OVERLAY, false);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("o PresentMon não abriu: ")) << r.error();
  EXPECT_NE(r.error().find("(os error 5)"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace quelmo::testes
