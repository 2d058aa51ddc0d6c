// The game server's ping during play: the series' summary, the address split, and runs over the
// simulated PC where the server drops pings, or is really gone, or no game is open.
#include <gtest/gtest.h>

#include "hardware/jogo_aberto.hpp"
#include "rede/ping_do_servidor.hpp"
#include "so/plataforma.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

using rede::RespostaPing;
using rede::TipoDeSituacao;
using so::simulado::EstadoDaMaquina;
using so::simulado::MaquinaDeTeste;

// The flag says whether an answer came, separately from the time, because a reply can arrive
// without one.
RespostaPing eco(double ms) { return {ms, true}; }
const RespostaPing PERDIDO{std::nullopt, false};

// Lost pings are skipped before the figures are taken: 30, 34, 31 sort to a median of 31, and the
// steps between neighbours, 4 and 3, average to 3.5. With an even count the upper middle value is
// taken, so 40 and 50 give 50. A single time has no neighbour, so jitter is absent rather than
// zero.
TEST(PingDoServidor, ResumoDaSerie) {
  struct Caso {
    std::vector<RespostaPing> serie;
    std::optional<double> mediana, jitter;
    std::uint32_t perdidas;
  } casos[] = {
      {{eco(30), PERDIDO, eco(34), PERDIDO, eco(31)}, 31.0, 3.5, 2},
      {{eco(40), eco(50)}, 50.0, 10.0, 0},
      {{eco(12)}, 12.0, std::nullopt, 0},
      {{PERDIDO, PERDIDO}, std::nullopt, std::nullopt, 2},
      {{{std::nullopt, true}, eco(20)}, 20.0, std::nullopt, 0},  // answered without a time
  };
  for (const auto& c : casos) {
    const auto m = rede::resumir_serie_do_servidor("203.0.113.5:27015", c.serie);
    EXPECT_EQ(m.mediana_ms, c.mediana);
    EXPECT_EQ(m.jitter_ms, c.jitter);
    // Loss follows the flag and not the missing time, so the answer without a time is not counted
    // as lost.
    EXPECT_EQ(m.situacao.perdidas, c.perdidas);
    EXPECT_EQ(m.situacao.tentativas, c.serie.size());
    // A series in which everything was lost is still a measurement. An empty series is what counts
    // as no data.
    EXPECT_EQ(m.situacao.tipo, TipoDeSituacao::Medida);
  }
  EXPECT_EQ(rede::resumir_serie_do_servidor("x", {}).situacao.tipo, TipoDeSituacao::SemDados);
}

TEST(PingDoServidor, SaidaDoScriptEEndereco) {
  // ok is mandatory in each item, while ms may be null or left out. A repeated key or a time given
  // as text makes the whole output unreadable.
  EXPECT_EQ(rede::ler_respostas_de_ping(R"([{"ms":12.0,"ok":true},{"ms":null,"ok":false},{"ok":false}])")->size(), 3u);
  for (const char* ruim : {"", "{}", R"([{"ms":1}])", R"([{"ms":1,"ok":true,"ok":true}])", R"([{"ms":"1","ok":true}])", "[1]"})
    EXPECT_FALSE(rede::ler_respostas_de_ping(ruim)) << ruim;

  // The port is what follows the last colon, which lets an unbracketed IPv6 address be split:
  // 2001:db8::10:30120 gives 2001:db8::10 and 30120. A port above 65535 is dropped and the host
  // kept. The host must itself be an IP address, so names and text with a quote or a command in it
  // give nothing.
  struct Caso {
    const char* texto;
    std::optional<std::string> host;
    std::optional<std::uint16_t> porta;
  } casos[] = {
      {"203.0.113.5:27015", "203.0.113.5", 27015},
      {"2001:db8::10:30120", "2001:db8::10", 30120},
      {"203.0.113.5", "203.0.113.5", std::nullopt},
      {"203.0.113.5:+443", "203.0.113.5", 443},
      {"203.0.113.5:70000", "203.0.113.5", std::nullopt},
      {"servidor.exemplo:27015", std::nullopt, std::nullopt},
      {"203.0.113.5'; calc:1", std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    const auto p = rede::ler_ponto_do_servidor(c.texto);
    // Stops before the comparison below dereferences a side that is empty.
    ASSERT_EQ(p.has_value(), c.host.has_value());
    if (p) {
      EXPECT_EQ(p->host, *c.host);
      EXPECT_EQ(p->porta, c.porta);
    }
  }
}

class PingNoPc : public ::testing::Test {
 protected:
  void usar(const std::string& estado_da_porta, double perda_pct) {
    // Tests call this several times. The old guard must go before pc_ is replaced, or it would
    // outlive the machine whose platform it installed.
    guarda_.reset();
    pc_ = MaquinaDeTeste()
              .processo("cs2.exe")
              .com([&](EstadoDaMaquina& e) {
                // The game holds two connections, and the tests expect the one on 27015 to be
                // taken as its server rather than the one on 443.
                e.rede.conexoes = {{"cs2.exe", "203.0.113.5", 27015}, {"cs2.exe", "198.18.9.9", 443}};
                e.rede.destinos.push_back({"203.0.113.5", 35, 1.5, perda_pct, 9, 0});
                // An empty state adds no entry for the port, which makes it silent instead of open
                // or refused.
                if (!estado_da_porta.empty()) e.rede.portas = {{"203.0.113.5", 27015, estado_da_porta, 35}};
              })
              .criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
    // The simulated machine assigns the pid, so it is looked up by name after the machine is
    // built.
    std::uint32_t pid = 0;
    for (const auto& p : pc_.maquina->copia().processos)
      if (p.nome == "cs2.exe") pid = p.pid;
    hardware::JogoAberto j;
    j.pid = pid;
    j.executavel = "cs2.exe";
    j.nome = "Counter-Strike 2";
    hardware::guardar_jogo_aberto(j);
  }
  so::simulado::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

TEST_F(PingNoPc, ServidorQueDescartaPingMasAceitaAPorta) {
  struct Caso {
    const char* porta;
    double perda;
    TipoDeSituacao tipo;
    std::uint32_t tentativas, perdidas;
  } casos[] = {
      {"aceita", 100, TipoDeSituacao::DescartaPing, 5, 5},
      {"recusa", 100, TipoDeSituacao::Medida, 5, 5},
      {"", 100, TipoDeSituacao::Medida, 5, 5},  // silent port: the 2 s limit
      {"aceita", 0, TipoDeSituacao::Medida, 20, 0},
  };
  // With every ping lost, the port decides: if it accepts, the server is alive and merely drops
  // pings; if it refuses or stays silent, the loss stands as measured. A run that gets no answer
  // ends at 5 attempts, a healthy one goes on to 20.
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.porta) + " " + std::to_string(c.perda));
    usar(c.porta, c.perda);
    const auto m = rede::pingar_servidor_do_jogo();
    EXPECT_EQ(m.servidor, std::optional<std::string>("203.0.113.5:27015"));
    EXPECT_EQ(m.situacao.tipo, c.tipo);
    EXPECT_EQ(m.situacao.tentativas, c.tentativas);
    EXPECT_EQ(m.situacao.perdidas, c.perdidas);
    EXPECT_EQ(m.mediana_ms.has_value(), c.perda == 0);
    if (m.mediana_ms) { EXPECT_NEAR(*m.mediana_ms, 35, 4); }
  }
}

TEST_F(PingNoPc, SemJogoNadaSeMedeENenhumScriptRoda) {
  usar("aceita", 0);
  // Has to come after usar, which stores an open game. The server still answers pings, so the lack
  // of data can come only from having no game.
  hardware::guardar_jogo_aberto(std::nullopt);
  // Zeroed after the set-up, so that the count covers the measurement alone.
  so::simulado::zerar_contagem_de_execucoes();
  const auto m = rede::pingar_servidor_do_jogo();
  EXPECT_EQ(m, rede::MedidaDoServidor{});
  EXPECT_EQ(m.situacao.tipo, TipoDeSituacao::SemDados);
  EXPECT_EQ(so::simulado::contagem_de_execucoes().scripts, 0u);
}

}  // namespace
}  // namespace quelmo::testes
