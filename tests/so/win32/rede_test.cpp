// The network on the Win32 back end, on this machine only: echoes to the loopback, its route and
// adapter, a TCP connect to a listener of the test, and the names of this machine.
#include "so/win32/windows.hpp"

#include <algorithm>

#include "so/contrato.hpp"
#include "so/win32/apoio.hpp"

namespace quelmo::testes {
namespace {

using namespace std::chrono_literals;

constexpr so::EnderecoIp LOCAL = so::ipv4(127, 0, 0, 1);

class Win32Rede : public NaPlataformaWin32 {
 protected:
  void SetUp() override {
    NaPlataformaWin32::SetUp();
    ASSERT_NE(so::rede(), nullptr);
  }
};

so::RespostaDeEco eco_local(const so::EnderecoIp& destino) {
  so::PedidoDeEco p;
  p.destino = destino;
  p.dados = std::vector<std::uint8_t>(32, 0x61);
  p.ttl = 64;
  p.tempo_limite_ms = 5000;
  return so::rede()->eco(p);
}

TEST_F(Win32Rede, EcoIpv4NaPropriaMaquina) {
  const auto r = eco_local(LOCAL);
  ASSERT_TRUE(r.handle_aberto) << r.erro;
  ASSERT_EQ(r.respostas, 1u) << "erro " << r.erro << ", status " << r.status;
  EXPECT_EQ(r.status, so::IP_SUCCESS);
  EXPECT_EQ(r.de, LOCAL);
  EXPECT_GT(r.ttl, 0u);
}

TEST_F(Win32Rede, EcoIpv6NaPropriaMaquina) {
  const auto local = *so::ler_endereco_ip("::1");
  const auto r = eco_local(local);
  if (!r.handle_aberto && sob_o_wine()) GTEST_SKIP() << "o Wine não abre Icmp6CreateFile (erro " << r.erro << ")";
  ASSERT_TRUE(r.handle_aberto) << r.erro;
  ASSERT_EQ(r.respostas, 1u) << "erro " << r.erro << ", status " << r.status;
  EXPECT_EQ(r.status, so::IP_SUCCESS);
  EXPECT_EQ(r.de, local);
}

// The loopback's route leads to an adapter of the list; the list's size question comes first.
TEST_F(Win32Rede, RotaEListaDeAdaptadores) {
  const auto indice = so::rede()->melhor_interface(LOCAL);
  ASSERT_TRUE(indice) << indice.error();
  const auto pergunta = so::rede()->adaptadores(0);
  ASSERT_EQ(pergunta.erro, so::ERRO_BUFFER_ESTOURADO);
  ASSERT_GT(pergunta.tamanho_necessario, 0u);
  const auto lista = so::rede()->adaptadores(pergunta.tamanho_necessario);
  ASSERT_EQ(lista.erro, so::ERRO_OK);
  ASSERT_FALSE(lista.adaptadores.empty());
  const auto a = std::find_if(lista.adaptadores.begin(), lista.adaptadores.end(),
                              [&](const so::Adaptador& x) { return x.indice_ipv4 == *indice; });
  ASSERT_NE(a, lista.adaptadores.end()) << "a interface " << *indice << " não está na lista";
  EXPECT_FALSE(a->nome_do_adaptador.empty());
  EXPECT_FALSE(a->nome_amigavel.empty());
}

TEST_F(Win32Rede, ConectarTcpAceitoERecusado) {
  SOCKET ouvinte = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(ouvinte, INVALID_SOCKET);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(ouvinte, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int t = sizeof a;
  ASSERT_EQ(getsockname(ouvinte, reinterpret_cast<sockaddr*>(&a), &t), 0);
  const auto porta = ntohs(a.sin_port);
  ASSERT_EQ(listen(ouvinte, 4), 0);
  const auto aceito = so::rede()->conectar_tcp(LOCAL, porta, 30s);
  EXPECT_TRUE(aceito) << aceito.error();
  if (aceito) {
    EXPECT_GE(aceito->count(), 0);
  }
  closesocket(ouvinte);
  // The port is free now: nobody listens there.
  EXPECT_EQ(codigo(so::rede()->conectar_tcp(LOCAL, porta, 30s)), so::WSAECONNREFUSED);
}

TEST_F(Win32Rede, NomesDestaMaquina) {
  const auto local = so::rede()->resolver_nome("localhost");
  ASSERT_TRUE(local) << local.error();
  EXPECT_TRUE(std::any_of(local->begin(), local->end(), [](const so::EnderecoIp& e) {
    return e == LOCAL || e == *so::ler_endereco_ip("::1");
  }));
  for (std::size_t i = 0; i < local->size(); ++i)
    EXPECT_EQ(std::count(local->begin(), local->end(), (*local)[i]), 1) << "repetido";
  EXPECT_EQ(so::rede()->resolver_nome("127.0.0.1"), so::ResultadoDoSo<std::vector<so::EnderecoIp>>({LOCAL}));
}

// The WLAN client opens and lists its interfaces; each interface answers for its connection and the
// networks it hears, and the background scan goes off and back on.
TEST_F(Win32Rede, ClienteWlan) {
  auto cliente = so::rede()->abrir_wlan();
  if (!cliente && cliente.error() == so::ERRO_SERVICO_PARADO) GTEST_SKIP() << "o serviço de WLAN não está rodando";
  ASSERT_TRUE(cliente) << cliente.error();
  const auto interfaces = (*cliente)->interfaces();
  ASSERT_TRUE(interfaces) << interfaces.error();
  if (interfaces->empty()) GTEST_SKIP() << (sob_o_wine() ? "o Wine não tem interface de WLAN" : "nenhuma placa de WLAN");
  for (const auto& i : *interfaces) {
    const auto conexao = (*cliente)->conexao_atual(i);
    if (conexao && *conexao) {
      EXPECT_LE((*conexao)->ssid.size(), 32u);
      EXPECT_LE((*conexao)->qualidade, 100u);
    }
    const auto lista = (*cliente)->lista_bss(i);
    if (lista && *lista) {
      for (const auto& b : **lista) EXPECT_LE(b.ssid.size(), 32u);
    }
    if ((*cliente)->varredura_de_fundo(i, false)) {
      EXPECT_TRUE((*cliente)->varredura_de_fundo(i, true));
    }
  }
}

}  // namespace
}  // namespace quelmo::testes
