// One echo read into a probe, the paced loop of one hop of a route test, and the fixed busy work.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "rede/pings.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::testes {
namespace {

using rede::TipoDeResposta;

// Time moves only when something sleeps, or by a step on every read; it can be put back.
class RelogioDeSaltos : public so::Relogio {
 public:
  explicit RelogioDeSaltos(std::int64_t passo_por_leitura_ns = 0) : passo_(passo_por_leitura_ns) {}
  // fetch_add returns the value before the step, so the first read after por(x) gives exactly x
  // and only later reads show the step.
  so::Duracao monotonico() override { return so::Duracao(mono_.fetch_add(passo_) ); }
  std::int64_t utc_ns() override { return mono_.load(); }
  std::int32_t deslocamento_local_s(std::int64_t) override { return 0; }
  // Adds to the clock without blocking, so a run of ten one-second rounds ends at once and each
  // wake-up falls exactly on its slot.
  void dormir(so::Duracao d) override { mono_ += d.count(); }
  std::chrono::nanoseconds em_tempo_real(so::Duracao) override { return std::chrono::milliseconds(1); }
  // 100 ns ticks, which agrees with the 10,000,000 per second given as the frequency.
  std::int64_t qpc() override { return mono_.load() / 100; }
  std::int64_t qpc_frequencia() override { return 10'000'000; }
  void periodo_de_1ms(bool) override {}
  void por(so::Duracao d) { mono_ = d.count(); }

 private:
  std::atomic<std::int64_t> mono_{0};
  std::int64_t passo_;
};

const so::EnderecoIp kDestino = so::ipv4(203, 0, 113, 9);

// A route whose target lies `distancia` hops away: nearer TTLs expire at router 10.0.0.<ttl>. Keeps the
// moment and TTL of every echo.
class RedeDeSaltos : public so::Rede {
 public:
  RedeDeSaltos(std::shared_ptr<RelogioDeSaltos> r, std::uint8_t distancia) : relogio_(std::move(r)), distancia_(distancia) {}
  so::RespostaDeEco eco(const so::PedidoDeEco& p) override {
    {
      // The lock covers the list alone; envios() takes the same one and hands out a copy.
      std::lock_guard g(trava_);
      // Kept in whole milliseconds, cut and not rounded: a slot at 857.14 ms is stored as 857,
      // which matches the integer division in the expectations.
      envios_.emplace_back(p.ttl, std::chrono::duration_cast<std::chrono::milliseconds>(relogio_->monotonico()).count());
    }
    so::RespostaDeEco r;
    r.respostas = 1;
    r.ida_e_volta_ms = 5;
    // A TTL larger than the distance also reaches the target, so hop 8 of a 7-hop route would
    // answer just like hop 7.
    if (p.ttl >= distancia_) {
      r.status = so::IP_SUCCESS;
      r.de = p.destino;
    } else {
      r.status = so::IP_TTL_EXPIRED_TRANSIT;
      r.de = so::ipv4(10, 0, 0, p.ttl);
    }
    return r;
  }
  std::vector<std::pair<int, std::int64_t>> envios() {
    std::lock_guard g(trava_);
    return envios_;
  }

 private:
  std::shared_ptr<RelogioDeSaltos> relogio_;
  std::uint8_t distancia_;
  std::mutex trava_;
  std::vector<std::pair<int, std::int64_t>> envios_;
};

// Answers every echo with one fixed reply.
class RedeDeUmaResposta : public so::Rede {
 public:
  explicit RedeDeUmaResposta(so::RespostaDeEco r) : r_(r) {}
  so::RespostaDeEco eco(const so::PedidoDeEco&) override { return r_; }

 private:
  so::RespostaDeEco r_;
};

// The status alone picks the type, except that a zeroed address or an unopened handle turns even
// IP_SUCCESS into no answer. The protocol-unreachable status counts as silence, unlike the net,
// host and port ones.
TEST(Ecoar, OStatusDaRespostaDizOTipo) {
  const auto roteador = so::ipv4(10, 0, 0, 1);
  struct Caso {
    const char* nome;
    so::StatusIp status;
    so::EnderecoIp de;
    bool handle = true;
    std::optional<TipoDeResposta> tipo;
  } casos[] = {
      {"sucesso", so::IP_SUCCESS, kDestino, true, TipoDeResposta::Respondeu},
      {"TTL esgotado", so::IP_TTL_EXPIRED_TRANSIT, roteador, true, TipoDeResposta::Expirou},
      {"rede inalcançável", so::IP_DEST_NET_UNREACHABLE, roteador, true, TipoDeResposta::Inalcancavel},
      {"máquina inalcançável", so::IP_DEST_HOST_UNREACHABLE, roteador, true, TipoDeResposta::Inalcancavel},
      {"porta inalcançável", so::IP_DEST_PORT_UNREACHABLE, kDestino, true, TipoDeResposta::Inalcancavel},
      {"protocolo inalcançável não é resposta", so::IP_DEST_PROT_UNREACHABLE, kDestino, true, std::nullopt},
      {"tempo esgotado", so::IP_REQ_TIMED_OUT, kDestino, true, std::nullopt},
      {"sucesso de endereço zerado", so::IP_SUCCESS, so::EnderecoIp{}, true, std::nullopt},
      {"handle que não abriu", so::IP_SUCCESS, kDestino, false, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    so::RespostaDeEco r;
    r.respostas = 0;  // the call's count is not consulted
    r.status = c.status;
    r.de = c.de;
    r.ida_e_volta_ms = 7;
    r.handle_aberto = c.handle;
    auto p = std::make_shared<so::Plataforma>();
    p->relogio = std::make_shared<RelogioDeSaltos>();
    p->rede = std::make_shared<RedeDeUmaResposta>(r);
    so::GuardaDePlataforma guarda(p);
    const auto s = rede::ecoar(kDestino, 13);
    EXPECT_EQ(s.ttl, 13);
    EXPECT_EQ(s.tipo, c.tipo);
    // Time and sender are present exactly when there is a type: every case supplies 7 ms, yet the
    // silent ones must not pass it on.
    EXPECT_EQ(s.ms.has_value(), c.tipo.has_value());
    EXPECT_EQ(s.de.has_value(), c.tipo.has_value());
    if (c.tipo) {
      EXPECT_EQ(*s.ms, 7u);
      EXPECT_EQ(*s.de, c.de);
    }
  }
}

TEST(Ecoar, EcoRecusadoPeloSistemaDeixaUmaLinhaDeErro) {
  auto pc = so::simulado::MaquinaDeTeste().falha("rede.abrir", "203.0.113.9", so::ERRO_REDE_NEGADA).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  EXPECT_FALSE(rede::ecoar(kDestino, 64).tipo);
  EXPECT_TRUE(rede::ecoar(so::ipv4(127, 0, 0, 1), 64).tipo.has_value());
  const auto log = so::arquivos().ler(*base::caminho_do_log()).value_or("");
  const std::string linha = "[ERROR] eco para 203.0.113.9 recusado";
  ASSERT_NE(log.find(linha), std::string::npos) << log;
  // Searching again from one character past the first match proves the line was written once.
  EXPECT_EQ(log.find(linha, log.find(linha) + 1), std::string::npos);
  EXPECT_EQ(log.find("eco para 127.0.0.1"), std::string::npos);
}

// Round i of a hop is due at i * 1000 + (ttl - 1) * 1000 / ceiling ms, so the hops share out each
// second. The ceiling is read anew as the rounds go on, which is why the target's first echo and
// its later ones use different divisors.
TEST(SondarSalto, AlvoNoSetimoSaltoParaOsDepoisEEspalhaOsAntesPorSete) {
  auto relogio = std::make_shared<RelogioDeSaltos>();
  auto rede_falsa = std::make_shared<RedeDeSaltos>(relogio, 7);
  auto p = std::make_shared<so::Plataforma>();
  p->relogio = relogio;
  p->rede = rede_falsa;
  so::GuardaDePlataforma guarda(p);
  rede::TetoDeSaltos teto{30};
  const so::Duracao inicio{0};

  // The target's own hop runs first: its first echo, at its slot under a ceiling of 30, lowers it to 7.
  const auto alvo = rede::sondar_salto(inicio, teto, 10, kDestino, 7);
  ASSERT_EQ(alvo.size(), 10u);
  EXPECT_EQ(teto.load(), 7);
  auto envios = rede_falsa->envios();
  // 6000 / 30 = 200 ms for the first echo; with the ceiling at 7 the next ones use 6000 / 7 = 857,
  // giving 1857, 2857 and so on.
  EXPECT_EQ(envios[0].second, 6 * 1000 / 30);
  for (std::size_t i = 1; i < envios.size(); ++i) EXPECT_EQ(envios[i].second, std::int64_t(i) * 1000 + 6 * 1000 / 7) << i;

  for (std::uint8_t ttl : {8, 15, 30}) {
    // The clock is shared and the previous hop's sleeps left it near 10 s. Without putting it
    // back, this hop's slots would all be overdue and its echoes would go out together.
    relogio->por(inicio);
    EXPECT_TRUE(rede::sondar_salto(inicio, teto, 10, kDestino, ttl).empty()) << int(ttl);
  }
  // Still the target's ten: hops beyond the ceiling return empty without sending anything.
  EXPECT_EQ(rede_falsa->envios().size(), 10u);

  for (std::uint8_t ttl = 1; ttl < 7; ++ttl) {
    relogio->por(inicio);
    // The network's list keeps growing across hops, so this index marks where the current hop's
    // ten echoes begin.
    const auto antes = rede_falsa->envios().size();
    const auto s = rede::sondar_salto(inicio, teto, 10, kDestino, ttl);
    ASSERT_EQ(s.size(), 10u);
    for (const auto& sonda : s) EXPECT_EQ(sonda.tipo, TipoDeResposta::Expirou);
    envios = rede_falsa->envios();
    // For TTL 4 the offset is 3000 / 7 = 428, so the echoes go at 428, 1428, up to 9428 ms.
    for (std::size_t i = 0; i < 10; ++i)
      EXPECT_EQ(envios[antes + i].second, std::int64_t(i) * 1000 + (ttl - 1) * 1000 / 7) << int(ttl) << " " << i;
  }
  EXPECT_EQ(teto.load(), 7);
}

TEST(SondarSalto, VagaJaPassadaSaiNaHoraETetoNuncaSobe) {
  auto relogio = std::make_shared<RelogioDeSaltos>();
  auto rede_falsa = std::make_shared<RedeDeSaltos>(relogio, 3);
  auto p = std::make_shared<so::Plataforma>();
  p->relogio = relogio;
  p->rede = rede_falsa;
  so::GuardaDePlataforma guarda(p);
  rede::TetoDeSaltos teto{2};  // a nearer hop already answered
  relogio->por(std::chrono::milliseconds(5500));
  // Hop 3 lies above the ceiling of 2, so it sends nothing and cannot raise it.
  EXPECT_TRUE(rede::sondar_salto(so::Duracao{0}, teto, 10, kDestino, 3).empty());
  // Raised by hand to let hop 3 run; its first answer then brings the ceiling down to 3.
  teto = 30;
  const auto s = rede::sondar_salto(so::Duracao{0}, teto, 3, kDestino, 3);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(teto.load(), 3);
  const auto envios = rede_falsa->envios();
  // Rounds 0 to 2 were due before 5.5 s: they go at once, one after another.
  for (const auto& e : envios) EXPECT_EQ(e.second, 5500);
}

TEST(ContarGiros, MultiploDe4096ENadaComPrazoVencido) {
  auto relogio = std::make_shared<RelogioDeSaltos>(1'000'000);  // 1 ms per read
  auto p = std::make_shared<so::Plataforma>();
  p->relogio = relogio;
  so::GuardaDePlataforma guarda(p);
  // The first read gives 10 ms, equal to the deadline, and that already counts as expired. The
  // read leaves the clock later still, so the 5 ms deadline below has passed too.
  relogio->por(std::chrono::milliseconds(10));
  EXPECT_EQ(rede::contar_giros_ate(std::chrono::milliseconds(10)), 0u);
  EXPECT_EQ(rede::contar_giros_ate(std::chrono::milliseconds(5)), 0u);
  relogio->por(std::chrono::milliseconds(0));
  // One clock read per 4096 steps: reads at 0, 1, 2 and 3 ms pass, the one at 4 ms ends it.
  EXPECT_EQ(rede::contar_giros_ate(std::chrono::milliseconds(4)), 4u * 4096u);
}

}  // namespace
}  // namespace quelmo::testes
