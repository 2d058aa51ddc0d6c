// What the simulated PC gained for the match pipeline: ICMP echoes from its ping models (with their
// fault rules and machine time), the DXGI adapters' driver versions, the firmware's registry values,
// and a frame model for every game its templates install.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include <filesystem>
#include <fstream>

#include <cmath>
#include <set>

#include "so/plataforma.hpp"
#include "simulado/maquina/estado_json.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "simulado/rede/rede_simulada.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado_comum.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;

so::PedidoDeEco pedido(std::string_view destino, std::uint8_t ttl = 64) {
  so::PedidoDeEco p;
  p.destino = *so::ler_endereco_ip(destino);
  p.dados.assign(32, 0x4F);
  p.ttl = ttl;
  p.tempo_limite_ms = 1000;
  return p;
}

sim::ModeloDePing modelo(double ms, double espalho, double perda, std::uint32_t saltos = 9) {
  sim::ModeloDePing m;
  m.ida_e_volta_ms = ms;
  m.espalho_ms = espalho;
  m.perda_pct = perda;
  m.saltos = saltos;
  return m;
}

// ---- Addresses ----

TEST(EnderecoIp, LeEEscreveAsFormasQueOWindowsUsa) {
  struct Caso {
    const char* entrada;
    const char* texto;  // nullptr: refused
  } casos[] = {
      {"1.1.1.1", "1.1.1.1"},
      {"192.168.0.254", "192.168.0.254"},
      {"0.0.0.0", "0.0.0.0"},
      {"2606:4700:4700::1111", "2606:4700:4700::1111"},
      {"2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
      {"::1", "::1"},
      {"::", "::"},
      {"fe80:0:0:1:0:0:0:1", "fe80:0:0:1::1"},  // the longest run of zeros is shortened
      {"1:0:0:2:0:0:3:4", "1::2:0:0:3:4"},      // on a tie, the first
      {"1.1.1", nullptr},
      {"1.1.1.1.1", nullptr},
      {"256.1.1.1", nullptr},
      {"01.1.1.1", nullptr},
      {"1.1.1.1 ", nullptr},
      {"", nullptr},
      {"1::2::3", nullptr},
      {"1:2:3:4:5:6:7:8:9", nullptr},
      {"12345::1", nullptr},
      {"resolvedor", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    const auto e = so::ler_endereco_ip(c.entrada);
    if (!c.texto) {
      EXPECT_FALSE(e);
      continue;
    }
    ASSERT_TRUE(e);
    EXPECT_EQ(e->texto(), c.texto);
    EXPECT_EQ(so::ler_endereco_ip(e->texto()), e);
  }
  EXPECT_TRUE(so::EnderecoIp{}.zerado());
  EXPECT_FALSE(so::ipv4(0, 0, 0, 1).zerado());
}

// ---- The ping model ----

TEST(EcoSimulado, ODestinoOTtlEOTempoLimiteDecidemAResposta) {
  sim::EstadoDaRede rede;
  rede.ping = modelo(16, 0, 0);
  auto longe = modelo(1500, 0, 0);
  longe.destino = "203.0.113.9";
  auto perdido = modelo(10, 0, 100);
  perdido.destino = "2606:4700:4700:0:0:0:0:1111";
  auto fechado = modelo(20, 0, 0);
  fechado.destino = "198.51.100.7";
  fechado.inalcancavel = so::IP_DEST_HOST_UNREACHABLE;
  rede.destinos = {longe, perdido, fechado};
  struct Caso {
    const char* nome;
    so::PedidoDeEco p;
    so::StatusIp status;
    const char* de;  // nullptr: no answer
    std::uint32_t ms, duracao_ms;
  } casos[] = {
      {"o resolvedor pelo modelo padrão", pedido("1.1.1.1"), so::IP_SUCCESS, "1.1.1.1", 16, 16},
      {"TTL curto expira num roteador no meio", pedido("1.1.1.1", 3), so::IP_TTL_EXPIRED_TRANSIT, "100.64.3.1", 5, 5},
      {"TTL 1 expira no roteador de casa", pedido("1.1.1.1", 1), so::IP_TTL_EXPIRED_TRANSIT, "192.168.0.1", 1, 2},
      {"mais que o tempo limite é perda", pedido("203.0.113.9"), so::IP_REQ_TIMED_OUT, nullptr, 0, 1000},
      {"o destino casa pelo endereço, não pelo texto", pedido("2606:4700:4700::1111"), so::IP_REQ_TIMED_OUT, nullptr,
       0, 1000},
      {"TTL zero é recusado sem esperar", pedido("1.1.1.1", 0), so::IP_GENERAL_FAILURE, nullptr, 0, 0},
      {"destino inalcançável responde pelo último roteador", pedido("198.51.100.7"), so::IP_DEST_HOST_UNREACHABLE,
       "100.64.8.1", 20, 20},
      {"antes dele o TTL ainda expira", pedido("198.51.100.7", 4), so::IP_TTL_EXPIRED_TRANSIT, "100.64.4.1", 8, 9},
      {"outro resolvedor público pelo modelo padrão", pedido("8.8.8.8"), so::IP_SUCCESS, "8.8.8.8", 16, 16},
      {"endereço que nada modela nunca responde", pedido("192.0.2.10"), so::IP_REQ_TIMED_OUT, nullptr, 0, 1000},
      {"nem com o TTL que chegaria nele", pedido("192.0.2.10", 9), so::IP_REQ_TIMED_OUT, nullptr, 0, 1000},
      {"os roteadores até lá respondem", pedido("192.0.2.10", 8), so::IP_TTL_EXPIRED_TRANSIT, "100.64.8.1", 14, 14},
      {"em IPv6 também", pedido("2001:db8::77"), so::IP_REQ_TIMED_OUT, nullptr, 0, 1000},
      {"o próprio computador responde na hora", pedido("127.0.0.1", 1), so::IP_SUCCESS, "127.0.0.1", 0, 0},
      {"também em IPv6", pedido("::1"), so::IP_SUCCESS, "::1", 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto s = sim::simular_eco(rede, c.p, 12345);
    EXPECT_EQ(s.resposta.status, c.status);
    EXPECT_EQ(s.duracao_ms, c.duracao_ms);
    if (c.de) {
      EXPECT_EQ(s.resposta.respostas, 1u);
      EXPECT_EQ(s.resposta.de.texto(), c.de);
      EXPECT_EQ(s.resposta.ida_e_volta_ms, c.ms);
    } else {
      EXPECT_EQ(s.resposta.respostas, 0u);
      EXPECT_TRUE(s.resposta.de.zerado());
      EXPECT_NE(s.resposta.erro, so::ERRO_OK);
    }
  }
}

TEST(EcoSimulado, RotaModeladaPorSaltoEPorEco) {
  sim::EstadoDaRede rede;
  rede.ping = modelo(16, 0, 0);
  sim::RotaSimulada rota;
  rota.destino = "203.0.113.5";
  rota.ms = {30, 31};
  rota.perdidos = {2};
  rota.saltos = {{{"192.168.0.1"}, "expirou", {1}, {}},
                 {{"198.18.0.1"}, "expirou", {9, 10}, {1, 4}},
                 {{}, "silencio", {}, {}},
                 {{"198.19.0.1"}, "inalcancavel", {}, {}}};
  rede.rotas = {rota};
  struct Caso {
    std::uint8_t ttl;
    std::uint32_t indice;
    so::StatusIp status;
    const char* de;  // nullptr: lost
    std::uint32_t ms;
  } casos[] = {
      {1, 0, so::IP_TTL_EXPIRED_TRANSIT, "192.168.0.1", 1},
      {2, 0, so::IP_TTL_EXPIRED_TRANSIT, "198.18.0.1", 9},
      {2, 3, so::IP_TTL_EXPIRED_TRANSIT, "198.18.0.1", 10},  // times in turn
      {2, 1, so::IP_REQ_TIMED_OUT, nullptr, 0},
      {2, 14, so::IP_REQ_TIMED_OUT, nullptr, 0},  // the loss pattern repeats every ten echoes
      {3, 0, so::IP_REQ_TIMED_OUT, nullptr, 0},
      {4, 0, so::IP_DEST_HOST_UNREACHABLE, "198.19.0.1", 16 * 4 / 5},  // no times: the ping model, scaled
      {5, 1, so::IP_SUCCESS, "203.0.113.5", 31},
      {30, 0, so::IP_SUCCESS, "203.0.113.5", 30},
      {5, 2, so::IP_REQ_TIMED_OUT, nullptr, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.ttl) + "/" + std::to_string(c.indice));
    const auto s = sim::simular_eco(rede, pedido("203.0.113.5", c.ttl), 12345, c.indice);
    EXPECT_EQ(s.resposta.status, c.status);
    if (c.de) {
      EXPECT_EQ(s.resposta.de.texto(), c.de);
      EXPECT_EQ(s.resposta.ida_e_volta_ms, c.ms);
    } else {
      EXPECT_EQ(s.resposta.respostas, 0u);
      EXPECT_EQ(s.duracao_ms, 1000u);
    }
  }
  // Another destination keeps its ping model.
  EXPECT_EQ(sim::simular_eco(rede, pedido("1.1.1.1", 1), 12345, 0).resposta.de.texto(), "192.168.0.1");
}

// Every run of as many echoes as the weights add up to gives each router its weight's count; the order
// comes from the network's seed alone, so the same machine repeats it.
TEST(EcoSimulado, RoteadoresDeUmSaltoRespondemPeloPeso) {
  auto ordem = [](std::uint64_t semente, std::vector<sim::RoteadorSimulado> roteadores, std::uint32_t ecos) {
    sim::EstadoDaRede rede;
    rede.semente = semente;
    rede.rotas = {{"203.0.113.5", {{std::move(roteadores), "expirou", {5}, {}}}, {20}, {}}};
    std::string r;
    for (std::uint32_t i = 0; i < ecos; ++i) {
      const auto s = sim::simular_eco(rede, pedido("203.0.113.5", 1), 1000 + i * 7919, i);
      r += s.resposta.de.texto() == "198.18.0.1" ? 'a' : s.resposta.de.texto() == "198.18.0.2" ? 'b' : '?';
    }
    return r;
  };
  const std::vector<sim::RoteadorSimulado> seis_e_quatro = {{"198.18.0.1", 6}, {"198.18.0.2", 4}};
  const std::string uma = ordem(1, seis_e_quatro, 30);
  for (std::size_t dezena = 0; dezena < 3; ++dezena) {
    const std::string d = uma.substr(dezena * 10, 10);
    SCOPED_TRACE(d);
    EXPECT_EQ(std::count(d.begin(), d.end(), 'a'), 6);
    EXPECT_EQ(std::count(d.begin(), d.end(), 'b'), 4);
  }
  EXPECT_EQ(ordem(1, seis_e_quatro, 30), uma);
  EXPECT_NE(ordem(2, seis_e_quatro, 30), uma);
  EXPECT_NE(uma.substr(0, 10), "aaaaaabbbb");  // drawn, not listed in order
  // Plain addresses weigh the same: a pair shares every two echoes.
  const std::string par = ordem(5, {"198.18.0.1", "198.18.0.2"}, 20);
  for (std::size_t i = 0; i < par.size(); i += 2) EXPECT_NE(par[i], par[i + 1]) << par;
}

TEST(EcoSimulado, PerdaEEspalhoSeguemOModelo) {
  sim::EstadoDaRede rede;
  rede.ping = modelo(30, 4, 10);
  const auto p = pedido("1.1.1.1");
  int perdidos = 0;
  std::vector<double> ms;
  for (std::uint64_t k = 0; k < 20000; ++k) {
    const auto s = sim::simular_eco(rede, p, k * 7919);
    if (s.resposta.status == so::IP_SUCCESS) ms.push_back(s.resposta.ida_e_volta_ms);
    else ++perdidos;
  }
  EXPECT_NEAR(perdidos / 20000.0, 0.10, 0.015);
  double soma = 0, soma2 = 0;
  for (double x : ms) soma += x, soma2 += x * x;
  const double media = soma / ms.size();
  const double desvio = std::sqrt(soma2 / ms.size() - media * media);
  // Whole milliseconds, truncated as Windows reports them.
  EXPECT_NEAR(media, 29.5, 0.5);
  EXPECT_NEAR(desvio, 4.0, 0.5);
  std::set<double> distintos(ms.begin(), ms.begin() + 50);
  EXPECT_GT(distintos.size(), 5u) << "each echo draws its own round trip";
}

// ---- Through the seam ----

class RedeSimulada : public ::testing::Test {
 protected:
  sim::MaquinaPronta criar(sim::MaquinaDeTeste m) {
    pc_ = m.com([](sim::EstadoDaMaquina& e) { e.rede.ping = modelo(20, 0, 0); }).criar();
    return pc_;
  }
  so::RespostaDeEco eco(std::string_view destino, so::Duracao* levou = nullptr) {
    auto& r = *pc_.plataforma->relogio;
    const auto antes = r.monotonico();
    auto resposta = pc_.plataforma->rede->eco(pedido(destino));
    if (levou) *levou = r.monotonico() - antes;
    return resposta;
  }
  sim::MaquinaPronta pc_;
};

TEST_F(RedeSimulada, UmEcoPerdidoEsperaOTempoLimiteInteiroEmTempoDaMaquina) {
  criar(sim::MaquinaDeTeste().falha("rede.eco", "1.1.1.1", so::IP_DEST_HOST_UNREACHABLE, 1));
  so::Duracao levou{};
  auto r = eco("1.1.1.1", &levou);
  EXPECT_EQ(r.status, so::IP_DEST_HOST_UNREACHABLE);
  EXPECT_EQ(r.respostas, 0u);
  EXPECT_TRUE(r.de.zerado());
  EXPECT_GE(levou, std::chrono::milliseconds(1000));
  // The rule was used up: the next echo is answered, after its round trip.
  r = eco("1.1.1.1", &levou);
  EXPECT_EQ(r.status, so::IP_SUCCESS);
  EXPECT_EQ(r.de.texto(), "1.1.1.1");
  EXPECT_EQ(r.ida_e_volta_ms, 20u);
  EXPECT_GE(levou, std::chrono::milliseconds(20));
}

TEST_F(RedeSimulada, AsRegrasDeFalhaValemSoParaOEnderecoDelas) {
  criar(sim::MaquinaDeTeste()
            .falha("rede.eco", "8.8.*", so::IP_REQ_TIMED_OUT)
            .falha("rede.abrir", "9.9.9.9", so::ERRO_SEM_MEMORIA));
  EXPECT_EQ(eco("1.1.1.1").status, so::IP_SUCCESS);
  EXPECT_EQ(eco("8.8.4.4").status, so::IP_REQ_TIMED_OUT);
  const auto r = eco("9.9.9.9");
  EXPECT_FALSE(r.handle_aberto);
  EXPECT_EQ(r.erro, so::ERRO_SEM_MEMORIA);
}

TEST_F(RedeSimulada, UmaConexaoTcpAceitaRecusaOuFicaEmSilencio) {
  // ×5: the refusal's bound stays far above a busy host's scheduling delays.
  criar(sim::MaquinaDeTeste()
            .fator_do_relogio(5)
            .com([](sim::EstadoDaMaquina& e) {
              e.rede.portas = {{"203.0.113.20", 30120, "aceita", 40}, {"203.0.113.22", 30120, "recusa", 1},
                               {"203.0.113.23", 30120, "aceita", 2500}};
            })
            .falha("rede.tcp", "203.0.113.24:*", so::ERRO_ACESSO_NEGADO));
  auto& r = *pc_.plataforma->relogio;
  auto conectar = [&](const char* ip, std::uint16_t porta, so::Duracao* levou) {
    const auto antes = r.monotonico();
    auto c = pc_.plataforma->rede->conectar_tcp(*so::ler_endereco_ip(ip), porta, std::chrono::seconds(2));
    *levou = r.monotonico() - antes;
    return c;
  };
  so::Duracao levou{};
  auto c = conectar("203.0.113.20", 30120, &levou);
  ASSERT_TRUE(c);
  EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(*c).count(), 40);  // the default model has no spread
  EXPECT_GE(levou, *c);
  EXPECT_EQ(conectar("203.0.113.22", 30120, &levou).error(), so::WSAECONNREFUSED);
  EXPECT_LT(levou, std::chrono::seconds(1));
  // Not listed, listed on another port, or slower than the limit: the whole limit, then the time-out.
  for (auto [ip, porta] : {std::pair{"203.0.113.21", 30120}, {"203.0.113.20", 30121}, {"203.0.113.23", 30120}}) {
    EXPECT_EQ(conectar(ip, static_cast<std::uint16_t>(porta), &levou).error(), so::WSAETIMEDOUT) << ip;
    EXPECT_GE(levou, std::chrono::seconds(2));
  }
  EXPECT_EQ(conectar("203.0.113.24", 1, &levou).error(), so::ERRO_ACESSO_NEGADO);
}

TEST_F(RedeSimulada, NomesVemDaTabelaDaMaquina) {
  criar(sim::MaquinaDeTeste()
            .com([](sim::EstadoDaMaquina& e) {
              e.rede.nomes = {{"jogo.exemplo", {"203.0.113.5", "2001:db8::5", "203.0.113.5"}}, {"vazio.exemplo", {}}};
            })
            .falha("rede.resolver", "lento.exemplo", so::ERRO_ACESSO_NEGADO));
  auto& rede = *pc_.plataforma->rede;
  const auto r = rede.resolver_nome("JOGO.exemplo");
  ASSERT_TRUE(r);
  std::vector<std::string> textos;
  for (const auto& e : *r) textos.push_back(e.texto());
  EXPECT_EQ(textos, (std::vector<std::string>{"203.0.113.5", "2001:db8::5"}));  // in order, repeats dropped
  for (const char* nome : {"vazio.exemplo", "nao.existe.exemplo", "", "jogo.exemplo."})
    EXPECT_EQ(rede.resolver_nome(nome).error(), so::WSAHOST_NOT_FOUND) << nome;
  EXPECT_EQ(rede.resolver_nome("lento.exemplo").error(), so::ERRO_ACESSO_NEGADO);
  // Without a network no name is found.
  pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.rede.rota.reset();
    return {};
  });
  EXPECT_EQ(rede.resolver_nome("jogo.exemplo").error(), so::WSAHOST_NOT_FOUND);
}

TEST_F(RedeSimulada, HostModeloRespondeSemSoqueteEGuardaSoODigestoDaChave) {
  criar(sim::MaquinaDeTeste().com([](sim::EstadoDaMaquina& e) {
    // The SHA-256 of "segredo".
    e.rede.modelos_https = {{"consulta.test", "a36cac71d1a44a1593a22d98403455bd2d6f737e465c4cf3fcead29381a08335", {{"/lite/198.18.0.1", {200, R"({"as_name":"X"})", 0}},
                                                           {"/lento", {200, "x", 6000}}}}};
  }));
  auto& https = *pc_.plataforma->https;
  auto pedir = [&](std::string caminho, std::string chave, so::Duracao limite = std::chrono::seconds(5)) {
    so::PedidoHttps p;
    p.endereco = "https://Consulta.test" + caminho;
    p.cabecalhos = {{"User-Agent", "QUELMO/4.0.1"}};
    if (!chave.empty()) p.cabecalhos.emplace_back("Authorization", "Bearer " + chave);
    p.limite = limite;
    return https.pedir(p);
  };
  auto r = pedir("/lite/198.18.0.1", "segredo");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->corpo, R"({"as_name":"X"})");
  EXPECT_EQ(pedir("/lite/198.18.0.1", "outra")->status, 401);
  EXPECT_EQ(pedir("/lite/198.18.0.1", "")->status, 401);
  EXPECT_EQ(pedir("/lite/1.2.3.4", "segredo")->status, 404);
  EXPECT_EQ(pedir("/lento", "segredo").error(), so::FalhaHttps::TempoEsgotado);
  const auto log = pc_.maquina->copia().rede.pedidos_aos_modelos;
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], (sim::PedidoAoModelo{"consulta.test", "GET", "/lite/198.18.0.1", "QUELMO/4.0.1",
                                         "a36cac71d1a44a1593a22d98403455bd2d6f737e465c4cf3fcead29381a08335"}));
  EXPECT_EQ(log[2].chave_sha256, "");
  // Nothing of the token in the machine's files.
  for (const auto& f : std::filesystem::recursive_directory_iterator(pc_.pasta)) {
    if (!f.is_regular_file()) continue;
    std::ifstream in(f.path(), std::ios::binary);
    const std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(texto.find("segredo"), std::string::npos) << f.path();
  }
  // A name that is no model host and no stand-in: no connection.
  so::PedidoHttps outro;
  outro.endereco = "https://outro.test/";
  EXPECT_EQ(https.pedir(outro).error(), so::FalhaHttps::SemConexao);
}

TEST_F(RedeSimulada, CadaDestinoETtlContaSeusEcos) {
  criar(sim::MaquinaDeTeste().com([](sim::EstadoDaMaquina& e) {
    sim::RotaSimulada r;
    r.destino = "203.0.113.5";
    r.ms = {30};
    r.perdidos = {1, 4, 7};
    r.saltos = {{{"192.168.0.1"}, "expirou", {1}, {0}}};
    e.rede.rotas = {r};
  }));
  std::string destino, casa;
  for (int i = 0; i < 10; ++i) {
    destino += eco("203.0.113.5").status == so::IP_SUCCESS ? 'o' : '.';
    auto p = pedido("203.0.113.5", 1);
    casa += pc_.plataforma->rede->eco(p).status == so::IP_TTL_EXPIRED_TRANSIT ? 'o' : '.';
  }
  EXPECT_EQ(destino, "o.oo.oo.oo");
  EXPECT_EQ(casa, ".ooooooooo");
}

// The echoes' and connections' noise comes from the machine's seed and its count of sends, never the
// date: the same machine gives the same times on any day, another seed other times.
TEST(RedeDoPcSimulado, ORuidoVemDaSementeDaMaquinaNaoDaData) {
  auto tempos = [](std::uint64_t semente, std::int64_t utc_ns) {
    auto pc = sim::MaquinaDeTeste()
                  .com([&](sim::EstadoDaMaquina& e) {
                    e.rede.semente = semente;
                    e.rede.ping = modelo(30, 6, 20);
                    e.rede.portas = {{"203.0.113.20", 30120, "aceita", 40}};
                    e.ultimo_utc_ns = utc_ns;  // the machine's clock starts there
                  })
                  .criar();
    std::vector<std::int64_t> r;
    for (int i = 0; i < 20; ++i) {
      const auto eco = pc.plataforma->rede->eco(pedido("1.1.1.1"));
      r.push_back(eco.respostas ? eco.ida_e_volta_ms : -1);
      const auto c = pc.plataforma->rede->conectar_tcp(*so::ler_endereco_ip("203.0.113.20"), 30120, std::chrono::seconds(2));
      r.push_back(c ? std::chrono::duration_cast<std::chrono::microseconds>(*c).count() : -1);
    }
    return r;
  };
  constexpr std::int64_t EM_2100 = 4'102'444'800LL * 1'000'000'000, EM_2200 = 7'258'118'400LL * 1'000'000'000;
  const auto uma = tempos(3, EM_2100);
  EXPECT_EQ(tempos(3, EM_2200), uma);
  EXPECT_NE(tempos(4, EM_2100), uma);
}

TEST(RedeDoPcSimulado, PortasConexoesETrafegoSobrevivemAoArquivo) {
  const std::vector<sim::RotaSimulada> rotas = {
      {"203.0.113.5",
       {{{"192.168.0.1"}, "silencio", {1.5}, {3}},
        {{{"198.18.0.1", 6}, {"198.18.0.2", 4}, "198.18.0.3"}, "expirou", {}, {}}},
       {30},
       {1, 4}}};
  auto pc = sim::MaquinaDeTeste()
                .com([&](sim::EstadoDaMaquina& e) {
                  e.rede.portas = {{"203.0.113.5", 27015, "silencio", 3}};
                  e.rede.conexoes = {{"cs2.exe", "203.0.113.5", 27015}};
                  e.rede.trafego = {{"chrome.exe", 0, 0.9, 6.0}, {"", 4, 0.01, 0.2}};
                  e.rede.nomes = {{"jogo.exemplo", {"203.0.113.5", "2001:db8::5"}}};
                  e.rede.rotas = rotas;
                })
                .criar();
  auto aberta = sim::abrir_maquina(pc.pasta);
  ASSERT_TRUE(aberta) << aberta.error();
  const auto rede = (*aberta)->copia().rede;
  EXPECT_EQ(rede.portas, (std::vector<sim::PortaSimulada>{{"203.0.113.5", 27015, "silencio", 3}}));
  EXPECT_EQ(rede.conexoes, (std::vector<sim::ConexaoSimulada>{{"cs2.exe", "203.0.113.5", 27015}}));
  EXPECT_EQ(rede.trafego, (std::vector<sim::TrafegoSimulado>{{"chrome.exe", 0, 0.9, 6.0}, {"", 4, 0.01, 0.2}}));
  EXPECT_EQ(sim::EstadoDaRede{}.trafego, sim::trafego_padrao());
  EXPECT_EQ(rede.nomes, (std::vector<sim::NomeSimulado>{{"jogo.exemplo", {"203.0.113.5", "2001:db8::5"}}}));
  EXPECT_EQ(rede.rotas, rotas);
  // A router of weight one stays a plain address in the file.
  EXPECT_EQ(sim::rede_para_json(rede)["rotas"][0]["saltos"][1]["roteadores"],
            nlohmann::ordered_json::parse(
                R"([{"endereco": "198.18.0.1", "peso": 6}, {"endereco": "198.18.0.2", "peso": 4}, "198.18.0.3"])"));

  struct Caso {
    const char* rede;
    const char* campo;
  } ruins[] = {
      {R"({"portas": [{"destino": "servidor", "porta": 1}]})", "$.rede.portas[0].destino"},
      {R"({"portas": [{"destino": "1.2.3.4", "porta": 70000}]})", "$.rede.portas[0].porta"},
      {R"({"portas": [{"destino": "1.2.3.4", "porta": 1, "estado": "fechada"}]})", "$.rede.portas[0].estado"},
      {R"({"conexoes": [{"programa": "cs2.exe", "remoto": "x"}]})", "$.rede.conexoes[0].remoto"},
      {R"({"trafego": [{"envio_mbps": 1}]})", "$.rede.trafego[0]"},
      {R"({"trafego": [{"programa": "a.exe", "pid": 4}]})", "$.rede.trafego[0]"},
      {R"({"trafego": [{"programa": "a.exe", "recebe_mbps": -1}]})", "$.rede.trafego[0].recebe_mbps"},
      {R"({"nomes": [{"nome": "a.exemplo", "enderecos": ["a.b"]}]})", "$.rede.nomes[0].enderecos"},
      {R"({"nomes": [{"enderecos": []}]})", "$.rede.nomes[0].nome"},
      {R"({"rotas": [{"destino": "203.0.113.5", "perdidos": [10]}]})", "$.rede.rotas[0].perdidos"},
      {R"({"rotas": [{"destino": "203.0.113.5", "saltos": [{"resposta": "some"}]}]})", "$.rede.rotas[0].saltos[0].resposta"},
      {R"({"rotas": [{"destino": "203.0.113.5", "saltos": [{"roteadores": ["x"]}]}]})", "$.rede.rotas[0].saltos[0].roteadores[0]"},
      {R"({"rotas": [{"destino": "203.0.113.5", "saltos": [{"roteadores": ["1.2.3.4", {"endereco": "1.2.3.5", "peso": 0}]}]}]})",
       "$.rede.rotas[0].saltos[0].roteadores[1].peso"},
      {R"({"rotas": [{"destino": "203.0.113.5", "saltos": [{"roteadores": [{"peso": 2}]}]}]})",
       "$.rede.rotas[0].saltos[0].roteadores[0]"},
      {R"({"rotas": [{"destino": "203.0.113.5", "saltos": [{"roteadores": [7]}]}]})", "$.rede.rotas[0].saltos[0].roteadores[0]"},
      {R"({"rotas": [{"destino": "203.0.113.5", "saltos": [{"roteadores": [{"endereco": "1.2.3.4", "peso": 600},
          {"endereco": "1.2.3.5", "peso": 401}]}]}]})", "$.rede.rotas[0].saltos[0].roteadores"},
  };
  for (const auto& c : ruins) {
    SCOPED_TRACE(c.rede);
    const auto r = sim::estado_de_texto(std::string(R"({"schema_version": 1, "rede": )") + c.rede + "}");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(c.campo), std::string::npos) << r.error();
  }
}

TEST(RedeDoPcSimulado, OModeloDoEstadoSobreviveAoArquivoEValoresRuinsNomeiamOCampo) {
  auto pc = sim::MaquinaDeTeste()
                .com([](sim::EstadoDaMaquina& e) {
                  e.rede.ping = modelo(31, 2.5, 1.5, 12);
                  auto d = modelo(80, 9, 4);
                  d.destino = "8.8.8.8";
                  e.rede.destinos = {d};
                  e.rede.semente = 77;
                })
                .criar();
  auto aberta = sim::abrir_maquina(pc.pasta);
  ASSERT_TRUE(aberta) << aberta.error();
  const auto rede = (*aberta)->copia().rede;
  EXPECT_EQ(rede.ping, modelo(31, 2.5, 1.5, 12));
  ASSERT_EQ(rede.destinos.size(), 1u);
  EXPECT_EQ(rede.destinos[0].destino, "8.8.8.8");
  EXPECT_EQ(rede.semente, 77u);

  struct Caso {
    const char* rede;
    const char* campo;
  } ruins[] = {
      {R"({"ping": {"perda_pct": 101}})", "$.rede.ping.perda_pct"},
      {R"({"ping": {"ida_e_volta_ms": -1}})", "$.rede.ping.ida_e_volta_ms"},
      {R"({"ping": {"espalho_ms": "muito"}})", "$.rede.ping.espalho_ms"},
      {R"({"ping": {"saltos": 0}})", "$.rede.ping.saltos"},
      {R"({"destinos": [{"destino": "resolvedor"}]})", "$.rede.destinos[0].destino"},
      {R"({"destinos": {}})", "$.rede.destinos"},
      {R"({"ping": {"inalcancavel": 11010}})", "$.rede.ping.inalcancavel"},
      {R"({"rota": -1})", "$.rede.rota"},
      {R"({"adaptadores": [{"tipo": "cabo"}]})", "$.rede.adaptadores[0].tipo"},
      {R"({"wifi": {"interface": "wlan0"}})", "$.rede.wifi.interface"},
      {R"({"wifi": {"interface": "{6B29FC40-CA47-1067-B31D-00DD010662DA}", "qualidade": 101}})", "$.rede.wifi.qualidade"},
      {R"({"wifi": {"interface": "{6B29FC40-CA47-1067-B31D-00DD010662DA}", "ouvidos": [{"bssid": "zz"}]}})",
       "$.rede.wifi.ouvidos[0].bssid"},
      {R"([])", "$.rede"},
  };
  for (const auto& c : ruins) {
    SCOPED_TRACE(c.rede);
    const auto r = sim::estado_de_texto(std::string(R"({"schema_version": 1, "rede": )") + c.rede + "}");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(c.campo), std::string::npos) << r.error();
  }
}

TEST(RedeDoPcSimulado, CadaCenarioDeRedeSobreviveAoArquivo) {
  for (const char* nome : {"cabo-1000", "cabo-100", "wifi-2-4-canal-6", "wifi-5", "sem-localizacao", "vpn", "sem-rede"}) {
    SCOPED_TRACE(nome);
    std::ifstream f(sim::pasta_dos_modelos() + "/rede/" + nome + ".json");
    std::stringstream texto;
    texto << f.rdbuf();
    const auto j = nlohmann::ordered_json::parse(texto.str());
    sim::EstadoDaRede esperada;
    sim::cenario_de_rede_de_json(j, esperada);
    auto pc = sim::MaquinaDeTeste().com([&](sim::EstadoDaMaquina& e) { e.rede = esperada; }).criar();
    auto aberta = sim::abrir_maquina(pc.pasta);
    ASSERT_TRUE(aberta) << aberta.error();
    EXPECT_TRUE((*aberta)->copia().rede == esperada);
    EXPECT_FALSE(esperada.adaptadores.empty());
  }
}

TEST(RedeDoPcSimulado, UmDestinoListadoHerdaDoPadraoOQueNaoDiz) {
  const auto r = sim::estado_de_texto(
      R"({"schema_version": 1, "rede": {"ping": {"ida_e_volta_ms": 25, "perda_pct": 2},
          "destinos": [{"destino": "8.8.8.8", "ida_e_volta_ms": 40}]}})");
  ASSERT_TRUE(r) << r.error();
  const auto& d = sim::modelo_de_ping(r->rede, "8.8.8.8");
  EXPECT_EQ(d.ida_e_volta_ms, 40);
  EXPECT_EQ(d.perda_pct, 2);
  EXPECT_EQ(sim::modelo_de_ping(r->rede, "1.1.1.1").ida_e_volta_ms, 25);
}

// ---- DXGI, firmware, templates ----

const std::string kClasse = R"(SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318}\0000)";

TEST(DxgiSimulado, AVersaoDoDriverEhADriverVersionInstalada) {
  struct Caso {
    const char* nome;
    std::optional<std::string> driver_version;  // none: as installed by the template
    bool falha;
    std::int32_t hr;
    std::uint64_t versao;
  } casos[] = {
      {"a do modelo", std::nullopt, false, 0, 32ull << 48 | 0ull << 32 | 15ull << 16 | 6094},
      {"atualizada", "32.0.15.6614", false, 0, 32ull << 48 | 15ull << 16 | 6614},
      {"ilegível", "32.0.15", false, so::DXGI_ERROR_UNSUPPORTED, 0},
      {"com parte grande demais", "32.0.15.65536", false, so::DXGI_ERROR_UNSUPPORTED, 0},
      {"regra de falha", std::nullopt, true, static_cast<std::int32_t>(0x887A0005), 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto m = sim::MaquinaDeTeste();
    if (c.driver_version) m.valor(so::Raiz::HKLM, kClasse, "DriverVersion", sim::valor_sz(*c.driver_version));
    if (c.falha) m.falha("dxgi.versao", "NVIDIA*", 0x887A0005u);
    auto pc = m.criar();
    std::vector<so::AdaptadorDxgi> lista;
    ASSERT_EQ(pc.plataforma->contadores->adaptadores_dxgi(lista), 0);
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].hr_da_versao, c.hr);
    EXPECT_EQ(lista[0].versao_do_driver, c.versao);
    // The software renderer answers with the Windows build's own driver.
    EXPECT_EQ(lista[1].flags, so::DXGI_ADAPTER_FLAG_SOFTWARE);
    EXPECT_EQ(lista[1].hr_da_versao, 0);
    EXPECT_EQ(lista[1].versao_do_driver >> 48, 10u);
  }
}

std::optional<std::string> texto_no_registro(so::Plataforma& p, const char* nome) {
  auto v = p.registro->ler(so::Raiz::HKLM, R"(HARDWARE\DESCRIPTION\System\BIOS)", nome);
  if (!v) return std::nullopt;
  return sim::texto_do_valor(*v);
}

TEST(FirmwareSimulado, ABiosFicaNoRegistroComoOWindowsAMontaACadaInicializacao) {
  auto pc = sim::MaquinaDeTeste("pc-8gb-hd-4-nucleos").criar();
  EXPECT_EQ(texto_no_registro(*pc.plataforma, "BIOSVersion"), "P1.50");
  EXPECT_EQ(texto_no_registro(*pc.plataforma, "BIOSReleaseDate"), "07/26/2021");
  EXPECT_EQ(texto_no_registro(*pc.plataforma, "BaseBoardProduct"), "H510M-HVS");
  ASSERT_TRUE(pc.maquina->reiniciar());
  EXPECT_EQ(texto_no_registro(*pc.plataforma, "BIOSVersion"), "P1.50");

  // A firmware that reports no version leaves the value out.
  auto sem = sim::MaquinaDeTeste().com([](sim::EstadoDaMaquina& e) { e.firmware.versao_da_bios.clear(); }).criar();
  EXPECT_FALSE(texto_no_registro(*sem.plataforma, "BIOSVersion"));
  EXPECT_TRUE(texto_no_registro(*sem.plataforma, "BIOSReleaseDate"));
}

TEST(ModelosDePc, CadaJogoInstaladoTemModeloDeQuadrosEDaQuadrosAoAbrir) {
  for (const auto& nome : sim::listar_modelos()) {
    SCOPED_TRACE(nome);
    auto e = sim::ler_modelo(sim::pasta_dos_modelos(), nome);
    ASSERT_TRUE(e) << e.error();
    EXPECT_FALSE(e->firmware.versao_da_bios.empty());
    std::set<std::string> exes;
    for (const auto& a : e->jogos.steam)
      if (!a.executavel.empty() && !a.pasta_apagada) exes.insert(a.executavel.substr(a.executavel.find_last_of('\\') + 1));
    for (const auto& x : e->jogos.epic) exes.insert(x.executavel.substr(x.executavel.find_last_of('/') + 1));
    if (e->jogos.fivem) exes.insert("FiveM_b3095_GTAProcess.exe");
    for (const auto& exe : exes) {
      SCOPED_TRACE(exe);
      sim::ProcessoSimulado p;
      p.pid = 777000;
      p.nome = exe;
      sim::EstadoDaMaquina x = *e;
      x.processos.push_back(p);
      const auto jogos = sim::jogos_em_execucao(x, 60, 777000u);
      ASSERT_EQ(jogos.size(), 1u);
      EXPECT_GT(sim::quadros_do_jogo(jogos[0], 0, 10'000'000, 10'000'000).size(), 20u);
    }
  }
}

}  // namespace
}  // namespace quelmo::testes
