// The match ping series: what one echo asks for, which answers count, how the series is paced
// against its deadline, and the summary of a series into a network window.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>

#include "rede/pings.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

using rede::SerieDePing;

// Time moves only when something sleeps; a sleep is instant.
class RelogioManual : public so::Relogio {
 public:
  so::Duracao monotonico() override { return so::Duracao(mono_.load()); }
  // Wall time is a fixed start plus the monotonic value, so the two clocks cannot drift apart.
  std::int64_t utc_ns() override { return 1'765'000'000'000'000'000 + mono_.load(); }
  std::int32_t deslocamento_local_s(std::int64_t) override { return -3 * 3600; }
  void dormir(so::Duracao d) override { mono_ += d.count(); }
  // Any wait that must block for real takes 1 ms, whatever the simulated span.
  std::chrono::nanoseconds em_tempo_real(so::Duracao) override { return std::chrono::milliseconds(1); }
  // Nanoseconds divided by 100 match the frequency below, 10,000,000 ticks a second. Change one
  // and the other has to follow.
  std::int64_t qpc() override { return mono_.load() / 100; }
  std::int64_t qpc_frequencia() override { return 10'000'000; }
  void periodo_de_1ms(bool) override {}

 private:
  // Atomic because the probing may sleep on a thread other than the one reading the time.
  std::atomic<std::int64_t> mono_{0};
};

// Answers every echo with one scripted reply, taking its round trip (or the whole time-out when it
// carries no reply) on the manual clock; keeps what it was asked.
class RedeFalsa : public so::Rede {
 public:
  RedeFalsa(std::shared_ptr<RelogioManual> relogio, so::RespostaDeEco resposta)
      : relogio_(std::move(relogio)), resposta_(resposta) {}

  // The request is noted under the lock, which is released before the clock moves.
  so::RespostaDeEco eco(const so::PedidoDeEco& p) override {
    {
      std::lock_guard g(trava_);
      pedidos_.push_back(p);
    }
    // A reply costs its round trip; silence costs the time-out the caller asked for, so a lost
    // echo moves the clock by the full 1000 ms.
    const auto ms = resposta_.respostas ? resposta_.ida_e_volta_ms : p.tempo_limite_ms;
    relogio_->dormir(std::chrono::milliseconds(ms));
    return resposta_;
  }

  // Returns a copy made under the lock, so a test can walk it while echoes might still be
  // arriving.
  std::vector<so::PedidoDeEco> pedidos() {
    std::lock_guard g(trava_);
    return pedidos_;
  }

 private:
  std::shared_ptr<RelogioManual> relogio_;
  so::RespostaDeEco resposta_;
  std::mutex trava_;
  std::vector<so::PedidoDeEco> pedidos_;
};

const so::EnderecoIp kAlvo = rede::ALVO_PADRAO_DO_PING;

// respostas = 1 means something came back, even when the status is an error. An expired TTL is
// thus a reply that still must not count as the target's.
so::RespostaDeEco resposta(so::StatusIp status, so::EnderecoIp de, std::uint32_t ms) {
  so::RespostaDeEco r;
  r.respostas = 1;
  r.status = status;
  r.de = de;
  r.ida_e_volta_ms = ms;
  return r;
}

// respostas keeps its default, which RedeFalsa takes as no reply, so this costs the whole
// time-out.
so::RespostaDeEco perdida() {
  so::RespostaDeEco r;
  r.erro = so::IP_REQ_TIMED_OUT;
  return r;
}

struct Cenario {
  std::shared_ptr<RelogioManual> relogio = std::make_shared<RelogioManual>();
  std::shared_ptr<RedeFalsa> rede;
  std::shared_ptr<so::Plataforma> plataforma = std::make_shared<so::Plataforma>();

  explicit Cenario(std::optional<so::RespostaDeEco> r) {
    plataforma->relogio = relogio;
    // Both pointers share one object, so the test can read the requests the platform received.
    // With no reply given, both stay null and the platform has no network at all.
    if (r) plataforma->rede = rede = std::make_shared<RedeFalsa>(relogio, *r);
  }
};

TEST(SondarPing, CadaEcoVaiAoResolvedorCom32BytesTtl64EUmSegundoDeEspera) {
  Cenario c(resposta(so::IP_SUCCESS, kAlvo, 12));
  so::GuardaDePlataforma guarda(c.plataforma);
  (void)rede::pingar_por(std::chrono::seconds(1));
  const auto pedidos = c.rede->pedidos();
  // Without at least one request the loop below would check nothing and still pass.
  ASSERT_FALSE(pedidos.empty());
  for (const auto& p : pedidos) {
    EXPECT_EQ(p.destino, kAlvo);
    EXPECT_EQ(p.destino.texto(), "1.1.1.1");
    EXPECT_EQ(p.dados, std::vector<std::uint8_t>(32, 0x4F));
    EXPECT_EQ(p.ttl, 64);
    EXPECT_EQ(p.tempo_limite_ms, 1000u);
  }
}

TEST(SondarPing, SoOEcoDoProprioAlvoContaComoResposta) {
  so::RespostaDeEco sem_handle = resposta(so::IP_SUCCESS, kAlvo, 12);
  // Everything else in this reply is right, so the closed handle alone must make it count as lost.
  sem_handle.handle_aberto = false;
  struct Caso {
    const char* nome;
    so::RespostaDeEco r;
    bool respondida;
  } casos[] = {
      {"resposta do alvo", resposta(so::IP_SUCCESS, kAlvo, 12), true},
      {"resposta abaixo de 1 ms", resposta(so::IP_SUCCESS, kAlvo, 0), true},
      {"TTL esgotado num roteador", resposta(so::IP_TTL_EXPIRED_TRANSIT, so::ipv4(192, 168, 0, 1), 3), false},
      {"destino inalcançável", resposta(so::IP_DEST_HOST_UNREACHABLE, kAlvo, 5), false},
      {"sucesso vindo de outro endereço", resposta(so::IP_SUCCESS, so::ipv4(8, 8, 8, 8), 12), false},
      {"sucesso com endereço zerado", resposta(so::IP_SUCCESS, so::EnderecoIp{}, 12), false},
      {"handle que não abriu", sem_handle, false},
      {"tempo esgotado", perdida(), false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c(caso.r);
    so::GuardaDePlataforma guarda(c.plataforma);
    // A 1 ms limit yields exactly one probe: the first leaves at time 0, and the pause after it
    // already carries the clock past the end.
    const auto sondas = rede::pingar_por(std::chrono::milliseconds(1));
    ASSERT_EQ(sondas.size(), 1u);
    EXPECT_EQ(sondas[0].has_value(), caso.respondida);
    // A round trip of 0 ms is a valid answer and must not be mistaken for a loss.
    if (caso.respondida) { EXPECT_EQ(*sondas[0], caso.r.ida_e_volta_ms); }
  }
}

// The 250 ms pause is added to whatever the echo took. Lost echoes make rounds of 1.25 s, and the
// seventeenth would start at exactly 20 s, so 16 fit. Instant ones give 20 / 0.25 = 80. With 20 ms
// replies the rounds last 270 ms, the eighth starts at 1.89 s and the ninth would start at 2.16 s,
// past the 2 s limit.
TEST(SondarPing, OPrazoSoEVistoAntesDeCadaEco) {
  struct Caso {
    const char* nome;
    std::optional<so::RespostaDeEco> r;
    std::chrono::milliseconds duracao;
    std::size_t sondas;
  } casos[] = {
      // 1000 ms waiting plus the 250 ms pause: rounds begin at 0, 1.25 s, ... 18.75 s.
      {"todas perdidas em 20 s", perdida(), std::chrono::seconds(20), 16},
      {"respostas instantâneas em 20 s", resposta(so::IP_SUCCESS, kAlvo, 0), std::chrono::seconds(20), 80},
      {"20 ms de ida e volta em 2 s", resposta(so::IP_SUCCESS, kAlvo, 20), std::chrono::seconds(2), 8},
      {"duração zero", resposta(so::IP_SUCCESS, kAlvo, 0), std::chrono::milliseconds(0), 0},
      {"o primeiro eco sai na hora", perdida(), std::chrono::milliseconds(1), 1},
      // No network interface at all: each probe is lost at once, still a quarter second apart.
      {"sem rede na plataforma", std::nullopt, std::chrono::seconds(20), 80},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c(caso.r);
    so::GuardaDePlataforma guarda(c.plataforma);
    const auto sondas = rede::pingar_por(caso.duracao);
    EXPECT_EQ(sondas.size(), caso.sondas);
    // One echo per probe: a loss is recorded as it is and not tried again.
    if (c.rede) { EXPECT_EQ(c.rede->pedidos().size(), caso.sondas); }
  }
}

TEST(SondarPing, NoPcSimuladoOModeloEAsFalhasChegamAsSondas) {
  auto pc = so::simulado::MaquinaDeTeste()
                .com([](so::simulado::EstadoDaMaquina& e) {
                  // With no spread and no loss in the model, the only lost probes are the two
                  // injected failures, and the others must read exactly 20.
                  e.rede.ping.ida_e_volta_ms = 20;
                  e.rede.ping.espalho_ms = 0;
                  e.rede.ping.perda_pct = 0;
                })
                .falha("rede.eco", "1.1.1.1", so::IP_REQ_TIMED_OUT, 2)
                .fator_do_relogio(1)
                .criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // On a real-time clock a loaded machine delaying the probing thread by a few hundred ms still
  // leaves room for more than three probes (the two lost ones take 2.5 s).
  const auto sondas = rede::pingar_por(std::chrono::seconds(4));
  // Stops before indexing; the third probe is the first that can show the model's own time.
  ASSERT_GE(sondas.size(), 3u);
  EXPECT_FALSE(sondas[0]);
  EXPECT_FALSE(sondas[1]);
  for (std::size_t i = 2; i < sondas.size(); ++i) EXPECT_EQ(sondas[i], 20u) << i;
}

std::optional<std::uint32_t> ok(std::uint32_t ms) { return ms; }
const std::optional<std::uint32_t> kPerdida;

// An even count here averages the two middle values, so 10 and 13 give 11.5. Variation follows
// arrival order, not the sorted one: 30, 10, 20 steps by 20 and 10, a mean of 15. A loss between
// two answers is skipped and they still form a pair. A lone answer has a variation of 0.
TEST(ResumirPings, MedianaVariacaoEntreRespostasSeguidasEPerda) {
  struct Caso {
    const char* nome;
    SerieDePing sondas;
    double ping, variacao, perda;
  } casos[] = {
      {"uma perda entre duas respostas não quebra o par", {ok(10), kPerdida, ok(20)}, 15, 10, 100.0 / 3},
      {"par", {ok(10), ok(13)}, 11.5, 3, 0},
      {"uma só resposta entre quatro", {kPerdida, ok(42), kPerdida, kPerdida}, 42, 0, 75},
      {"ímpar fora de ordem", {ok(30), ok(10), ok(20)}, 20, 15, 0},
      {"par fora de ordem", {ok(40), ok(10), ok(30), ok(20)}, 25, (30 + 20 + 10) / 3.0, 0},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const auto j = rede::resumir_pings("cs2.exe", 1765000123, caso.sondas);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->jogo, "cs2.exe");
    EXPECT_EQ(j->quando, 1765000123u);
    EXPECT_DOUBLE_EQ(j->ping_ms, caso.ping);
    EXPECT_DOUBLE_EQ(j->variacao_ms, caso.variacao);
    EXPECT_DOUBLE_EQ(j->perda_pct, caso.perda);
  }
}

// With no answer there is no result at all, rather than a window with a ping of zero that would
// look like a perfect network.
TEST(ResumirPings, SemNenhumaRespostaNaoHaJanela) {
  EXPECT_FALSE(rede::resumir_pings("cs2.exe", 1, {}));
  EXPECT_FALSE(rede::resumir_pings("cs2.exe", 1, {kPerdida, kPerdida}));
  EXPECT_FALSE(rede::mediana_dos_pings({}));
  EXPECT_FALSE(rede::mediana_dos_pings({kPerdida, kPerdida}));
}

}  // namespace
}  // namespace quelmo::testes
