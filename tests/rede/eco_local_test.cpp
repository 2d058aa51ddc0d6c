// Echoes on the real network stack, never off this machine: the refusal rule, that a refused address
// gets no socket at all, and real loopback answers. Then a match series over the simulated PC's loss.
#include <gtest/gtest.h>

#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "rede/pings.hpp"
#include "rede/placa_da_internet.hpp"
#include "so/plataforma.hpp"
#include "so/posix/plataforma_posix.hpp"
#include "so/posix/rede_posix.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

so::EnderecoIp v6(std::initializer_list<std::uint8_t> bytes) {
  so::EnderecoIp e;
  e.v6 = true;
  std::size_t i = 0;
  for (auto b : bytes) e.bytes[i++] = b;
  return e;
}

const so::EnderecoIp kMapeado127 = v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1});

TEST(EcoLocal, SoLoopbackPodeSerSondado) {
  struct Caso {
    const char* nome;
    so::EnderecoIp e;
    bool permitido;
  } casos[] = {
      {"127.0.0.1", so::ipv4(127, 0, 0, 1), true},
      {"127.255.255.254", so::ipv4(127, 255, 255, 254), true},
      {"128.0.0.1", so::ipv4(128, 0, 0, 1), false},
      {"126.255.255.255", so::ipv4(126, 255, 255, 255), false},
      {"1.1.1.1", so::ipv4(1, 1, 1, 1), false},
      {"0.0.0.0", so::ipv4(0, 0, 0, 0), false},
      {"10.0.0.1", so::ipv4(10, 0, 0, 1), false},
      {"::1", *so::ler_endereco_ip("::1"), true},
      {"::", *so::ler_endereco_ip("::"), false},
      {"::2", *so::ler_endereco_ip("::2"), false},
      {"fe80::1", *so::ler_endereco_ip("fe80::1"), false},
      {"1::1", *so::ler_endereco_ip("1::1"), false},
      {"::ffff:127.0.0.1", kMapeado127, false},
  };
  for (const auto& c : casos) EXPECT_EQ(so::posix::destino_de_eco_permitido(c.e), c.permitido) << c.nome;
}

// The posix resolver answers only this machine's names and addresses; anything else never becomes a
// query to an outside resolver.
TEST(EcoLocal, NomesSoDestaMaquina) {
  for (const char* n : {"localhost", "LocalHost.", "jogo.localhost", "127.0.0.1", "::1"})
    EXPECT_TRUE(so::posix::nome_local(n)) << n;
  for (const char* n : {"exemplo.com", "localhost.exemplo.com", "", "127.0.0.1:80", "notlocalhost"})
    EXPECT_FALSE(so::posix::nome_local(n)) << n;
  auto rede = so::posix::criar_rede_posix();
  const auto r = rede->resolver_nome("localhost");
  ASSERT_TRUE(r);
  ASSERT_FALSE(r->empty());
  for (const auto& e : *r) EXPECT_TRUE(so::posix::destino_de_eco_permitido(e)) << e.texto();
  EXPECT_EQ(rede->resolver_nome("exemplo.com").error(), so::WSAHOST_NOT_FOUND);
  EXPECT_EQ(rede->resolver_nome("10.0.0.1").error(), so::WSAHOST_NOT_FOUND);  // resolved, not permitted
}

TEST(EcoLocal, EnderecoRecusadoNuncaChegaAoSoquete) {
  int soquetes = 0;
  auto rede = so::posix::criar_rede_posix([&](int, int, int) {
    ++soquetes;
    return -1;
  });
  for (const auto& destino : {so::ipv4(1, 1, 1, 1), so::ipv4(192, 168, 0, 1), kMapeado127, *so::ler_endereco_ip("2606:4700::1111")}) {
    so::PedidoDeEco p;
    p.destino = destino;
    p.ttl = 64;
    const auto r = rede->eco(p);
    EXPECT_FALSE(r.handle_aberto) << destino.texto();
    EXPECT_EQ(r.erro, so::ERRO_REDE_NEGADA);
  }
  EXPECT_EQ(soquetes, 0);
  // The rule comes first; a loopback address does reach socket creation.
  so::PedidoDeEco p;
  p.destino = so::ipv4(127, 0, 0, 1);
  EXPECT_FALSE(rede->eco(p).handle_aberto);
  EXPECT_GT(soquetes, 0);
}

// A listener on an ephemeral loopback port; closed with the object.
struct Escuta {
  int fd = -1;
  std::uint16_t porta = 0;
  explicit Escuta(bool escutar) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), n) < 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) < 0 || (escutar && ::listen(fd, 4) < 0))
      return;
    porta = ntohs(a.sin_port);
  }
  ~Escuta() {
    if (fd >= 0) ::close(fd);
  }
};

TEST(ConexaoLocal, SoLoopbackEAsRespostasDoSoquete) {
  int soquetes = 0;
  auto rede = so::posix::criar_rede_posix([&](int d, int t, int p) {
    ++soquetes;
    return ::socket(d, t, p);
  });
  EXPECT_EQ(rede->conectar_tcp(so::ipv4(203, 0, 113, 5), 30120, std::chrono::seconds(2)).error(), so::ERRO_REDE_NEGADA);
  EXPECT_EQ(rede->conectar_tcp(so::ipv4(192, 168, 0, 1), 80, std::chrono::seconds(2)).error(), so::ERRO_REDE_NEGADA);
  EXPECT_EQ(soquetes, 0);

  const Escuta aberta(true);
  ASSERT_NE(aberta.porta, 0);
  const auto c = rede->conectar_tcp(so::ipv4(127, 0, 0, 1), aberta.porta, std::chrono::seconds(2));
  ASSERT_TRUE(c) << c.error();
  EXPECT_GE(c->count(), 0);
  // Bound but not listening: the kernel refuses the connection.
  const Escuta fechada(false);
  ASSERT_NE(fechada.porta, 0);
  EXPECT_EQ(rede->conectar_tcp(so::ipv4(127, 0, 0, 1), fechada.porta, std::chrono::seconds(2)).error(),
            so::WSAECONNREFUSED);
}

bool tem_ipv6_de_loopback() {
  std::ifstream f("/proc/net/if_inet6");
  std::string linha;
  while (std::getline(f, linha))
    if (linha.starts_with("00000000000000000000000000000001")) return true;
  return false;
}

// Datagram ICMP needs the machine's ping group range, raw ICMP the privilege: a machine that grants
// neither cannot run these.
bool pode_abrir_icmp() {
  for (int tipo : {SOCK_DGRAM, SOCK_RAW}) {
    const int fd = ::socket(AF_INET, tipo | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}

class EcoDeVerdade : public ::testing::Test {
 protected:
  EcoDeVerdade() : guarda_(so::posix::plataforma_posix()) {}
  void SetUp() override {
    if (!pode_abrir_icmp()) GTEST_SKIP() << "esta máquina não abre soquetes ICMP";
  }
  so::GuardaDePlataforma guarda_;
};

TEST_F(EcoDeVerdade, LoopbackRespondeDoProprioEndereco) {
  std::vector<so::EnderecoIp> alvos{so::ipv4(127, 0, 0, 1)};
  if (tem_ipv6_de_loopback()) alvos.push_back(*so::ler_endereco_ip("::1"));
  for (const auto& alvo : alvos) {
    SCOPED_TRACE(alvo.texto());
    const auto s = rede::ecoar(alvo, 64);
    ASSERT_EQ(s.tipo, rede::TipoDeResposta::Respondeu);
    EXPECT_EQ(s.de, alvo);
    EXPECT_EQ(s.ttl, 64);
    EXPECT_LT(*s.ms, 1000u);
  }
}

TEST_F(EcoDeVerdade, ForaDoLoopbackNaoHaResposta) {
  const auto s = rede::ecoar(so::ipv4(1, 1, 1, 1), 64);
  EXPECT_FALSE(s.tipo);
  EXPECT_FALSE(s.ms);
  EXPECT_EQ(s.ttl, 64);
}

TEST_F(EcoDeVerdade, DoisSegundosContraOLoopback) {
  rede::definir_alvo_do_ping(so::ipv4(127, 0, 0, 1));
  const auto serie = rede::pingar_por(std::chrono::seconds(2));
  // One probe every 250 ms after the previous one ends: about eight in two seconds (fewer on a busy machine).
  EXPECT_GE(serie.size(), 4u);
  EXPECT_LE(serie.size(), 9u);
  const auto j = rede::resumir_pings("loopback", 0, serie);
  ASSERT_TRUE(j);
  EXPECT_EQ(j->perda_pct, 0);
}

TEST_F(EcoDeVerdade, ARotaDoLoopbackSaiPelaPlacaDeLoopback) {
  // Netlink and the interface list only: nothing is sent.
  const auto p = rede::achar_placa_da_internet(so::ipv4(127, 0, 0, 1));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->nome_do_adaptador, "lo");
  EXPECT_EQ(p->tipo, rede::TipoDePlaca::Outra);
  auto wlan = so::rede()->abrir_wlan();
  EXPECT_FALSE(wlan);
}

TEST(PingDaPartida, PerdaNoSaltoDoAlvoNoPcSimulado) {
  auto pc = so::simulado::MaquinaDeTeste()
                .com([](so::simulado::EstadoDaMaquina& e) {
                  e.rede.ping.ida_e_volta_ms = 30;
                  e.rede.ping.espalho_ms = 4;
                  e.rede.ping.perda_pct = 25;
                })
                .criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  const auto serie = rede::pingar_por(std::chrono::seconds(20));
  std::vector<double> respondidas;
  for (const auto& s : serie)
    if (s) respondidas.push_back(*s);
  ASSERT_GT(respondidas.size(), 1u);
  ASSERT_LT(respondidas.size(), serie.size());
  const auto j = rede::resumir_pings("cs2.exe", 1, serie);
  ASSERT_TRUE(j);
  EXPECT_DOUBLE_EQ(j->perda_pct, static_cast<double>(serie.size() - respondidas.size()) * 100.0 / serie.size());
  double soma = 0;
  for (std::size_t i = 1; i < respondidas.size(); ++i) soma += std::abs(respondidas[i] - respondidas[i - 1]);
  EXPECT_DOUBLE_EQ(j->variacao_ms, soma / static_cast<double>(respondidas.size() - 1));
  // Lost probes wait out the whole second: between 16 and 80 rounds fit in 20 s.
  EXPECT_GE(serie.size(), 16u);
  EXPECT_LE(serie.size(), 80u);
}

}  // namespace
}  // namespace quelmo::testes
