// The route test: hops from the echoes, segments along the route, the verdict and its sentences, the
// page's JSON form, and a whole measurement over a fake network.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>

#include "base/json.hpp"
#include "rede/rota.hpp"
#include "so/plataforma.hpp"

namespace quelmo::testes {
namespace {

using rede::Sonda;
using rede::SaltoMedido;
using rede::TipoDeResposta;
using T = rede::TrechoDaRota;
using Tipo = rede::VereditoDoTeste::Tipo;

// An address from a range reserved for documentation. It serves as the target throughout, so a hop
// with this address is the server.
const so::EnderecoIp kDestinoDaRota = so::ipv4(203, 0, 113, 5);

// The result is dereferenced unchecked, so the text must be a valid address.
so::EnderecoIp ip(std::string_view t) { return *so::ler_endereco_ip(t); }

// The default type is a router reporting that the TTL ran out. An answer from the target itself
// needs Respondeu, which is what ends the route in montar_saltos.
Sonda eco_de(std::uint8_t ttl, std::uint32_t ms, so::EnderecoIp de, TipoDeResposta tipo = TipoDeResposta::Expirou) {
  return {ms, de, tipo, ttl};
}
// A lost echo keeps its TTL, so it still counts as sent for that hop.
Sonda eco_perdido(std::uint8_t ttl) { return {std::nullopt, std::nullopt, std::nullopt, ttl}; }

// Variation is the mean step between successive answers in sending order: 10, 30, 20 gives (20 +
// 10) / 2 = 15, where sorted values would give 10. The median does use sorted values, and with an
// even count takes the upper middle one: 10, 20, 30, 40 gives 30.
TEST(MontarSaltos, TemposEnderecoEPerdaDeCadaTtl) {
  const auto r1 = ip("10.0.0.1"), r2 = ip("10.0.0.2");
  struct Caso {
    const char* nome;
    std::vector<Sonda> respostas;
    std::uint32_t enviados, respondidos;
    double perda;
    std::optional<std::uint32_t> melhor, mediana, pior;
    // Empty with fewer than two answers, because there is no difference to average. That is
    // distinct from 0.0, which means equal times.
    std::optional<double> jitter;
    // When several routers answer at one TTL, the most frequent address wins, and on a tie the one
    // that answered first.
    std::optional<so::EnderecoIp> endereco;
  } casos[] = {
      {"10, 30, 20: variação na ordem de envio, mediana dos ordenados",
       {eco_de(1, 10, r1), eco_de(1, 30, r1), eco_de(1, 20, r1)}, 3, 3, 0.0, 10, 20, 30, 15.0, r1},
      {"número par: o de cima dos dois do meio",
       {eco_de(1, 10, r1), eco_de(1, 20, r1), eco_de(1, 30, r1), eco_de(1, 40, r1)}, 4, 4, 0.0, 10, 30, 40, 10.0, r1},
      {"uma resposta: sem variação", {eco_de(1, 7, r1), eco_perdido(1), eco_perdido(1), eco_perdido(1)}, 4, 1, 75.0, 7, 7, 7,
       std::nullopt, r1},
      {"dois roteadores 4 e 6: o mais frequente, embora depois",
       {eco_de(1, 1, r2), eco_de(1, 1, r2), eco_de(1, 1, r2), eco_de(1, 1, r2), eco_de(1, 1, r1),
        eco_de(1, 1, r1), eco_de(1, 1, r1), eco_de(1, 1, r1), eco_de(1, 1, r1), eco_de(1, 1, r1)},
       10, 10, 0.0, 1, 1, 1, 0.0, r1},
      {"empate: o que respondeu primeiro", {eco_perdido(1), eco_de(1, 1, r2), eco_de(1, 1, r1)}, 3, 2, 100.0 / 3, 1, 1,
       1, 0.0, r2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto s = rede::montar_saltos(c.respostas);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].numero, 1);
    EXPECT_EQ(s[0].enviados, c.enviados);
    EXPECT_EQ(s[0].respondidos, c.respondidos);
    EXPECT_DOUBLE_EQ(s[0].perda_pct, c.perda);
    EXPECT_EQ(s[0].melhor_ms, c.melhor);
    EXPECT_EQ(s[0].mediana_ms, c.mediana);
    EXPECT_EQ(s[0].pior_ms, c.pior);
    EXPECT_EQ(s[0].jitter_ms, c.jitter);
    EXPECT_EQ(s[0].endereco, c.endereco);
    // Even a hop that answered leaves montar_saltos with this value. The segment is filled in
    // later by marcar_trechos, which needs the whole route.
    EXPECT_EQ(s[0].trecho, T::sem_resposta);
  }
}

// The list ends at the first TTL where the target answered. If it never did, trailing silent hops
// are dropped, but a silent hop between two that answered stays: answers at 1 and 3 with silence
// at 2, 4 and 5 give 1, 2, 3. A TTL with no echo at all leaves a gap in the numbers, so a hop's
// number is not its index plus one.
TEST(MontarSaltos, QuaisTtlsViramSaltos) {
  const auto r = ip("10.0.0.1");
  const auto R = TipoDeResposta::Respondeu;
  struct Caso {
    const char* nome;
    std::vector<Sonda> respostas;
    std::vector<int> numeros;
  } casos[] = {
      {"nada respondeu nem foi enviado", {}, {}},
      {"o alvo no salto 1: o que passou dele não conta",
       {eco_de(1, 1, kDestinoDaRota, R), eco_de(2, 1, kDestinoDaRota, R), eco_de(3, 1, r), eco_perdido(4)}, {1}},
      {"o alvo respondeu: o salto calado no meio fica",
       {eco_de(1, 1, r), eco_perdido(2), eco_perdido(2), eco_de(3, 1, kDestinoDaRota, R)}, {1, 2, 3}},
      {"sem o alvo: o silêncio do fim sai, o do meio fica",
       {eco_de(1, 1, r), eco_perdido(2), eco_de(3, 1, r), eco_perdido(4), eco_perdido(5)}, {1, 2, 3}},
      {"TTL sem nenhum eco (linha que morreu) falta na lista",
       {eco_de(1, 1, r), eco_de(3, 1, kDestinoDaRota, R)}, {1, 3}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::vector<int> numeros;
    for (const auto& s : rede::montar_saltos(c.respostas)) numeros.push_back(s.numero);
    EXPECT_EQ(numeros, c.numeros);
  }
}

// A null address makes a silent hop. An address without an ASN is a hop whose network is unknown.
SaltoMedido salto_em(const char* endereco, std::optional<std::uint32_t> asn = std::nullopt) {
  SaltoMedido s;
  if (endereco) s.endereco = ip(endereco);
  s.asn = asn;
  return s;
}

TEST(MarcarTrechos, CaminhoDaCasaAteOServidor) {
  struct Caso {
    const char* nome;
    std::vector<SaltoMedido> saltos;
    bool tunel;
    std::vector<T> trechos;
  } casos[] = {
      {"casa, CGNAT e a operadora pelo ASN, depois outra rede",
       {salto_em("192.168.0.1"), salto_em("100.64.0.1"), salto_em("198.18.0.1", 26615), salto_em("198.18.0.9", 26615),
        salto_em("198.19.0.1", 64512), salto_em("203.0.113.5")},
       false, {T::casa, T::operadora, T::operadora, T::operadora, T::caminho, T::servidor}},
      {"o primeiro público sem ASN: o resto é internet",
       {salto_em("192.168.0.1"), salto_em("198.18.0.1"), salto_em("198.18.0.9", 26615), salto_em("198.19.0.1", 64512)},
       false, {T::casa, T::operadora, T::internet, T::internet}},
      {"privado dentro da operadora, e depois de sair dela; salto sem ASN conforme o lado",
       {salto_em("10.0.0.1"), salto_em("198.18.0.1", 1), salto_em("10.9.9.9"), salto_em("198.18.0.2"),
        salto_em("198.19.0.1", 2), salto_em("172.16.0.1"), salto_em("198.18.0.3"), salto_em("198.18.0.4", 1)},
       false, {T::casa, T::operadora, T::operadora, T::internet, T::caminho, T::caminho, T::caminho, T::caminho}},
      {"salto calado não muda o estado",
       {salto_em("192.168.0.1"), salto_em(nullptr), salto_em("192.168.1.1")}, false, {T::casa, T::sem_resposta, T::casa}},
      {"VPN: túnel até um 100.64/10, nunca operadora",
       {salto_em("10.8.0.1"), salto_em("198.18.0.1", 26615), salto_em("10.9.0.1"), salto_em("100.64.0.1"),
        salto_em("10.0.0.1"), salto_em("198.19.0.1", 64512)},
       true, {T::tunel, T::internet, T::tunel, T::internet, T::internet, T::internet}},
      {"IPv6 local e de enlace em casa",
       {salto_em("fe80::1"), salto_em("fd00::1"), salto_em("2001:db8::1", 7)}, false, {T::casa, T::casa, T::operadora}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Copied because marcar_trechos writes the segments into the hops it is given, and the case is
    // const.
    auto saltos = c.saltos;
    rede::marcar_trechos(saltos, kDestinoDaRota, c.tunel);
    std::vector<T> trechos;
    for (const auto& s : saltos) trechos.push_back(s.trecho);
    EXPECT_EQ(trechos, c.trechos);
  }
}

// Hops numbered from 1; `perda` < 0 is a hop without answers.
std::vector<SaltoMedido> rota(std::vector<std::pair<double, std::optional<double>>> valores) {
  std::vector<SaltoMedido> v;
  for (std::size_t i = 0; i < valores.size(); ++i) {
    SaltoMedido s;
    s.numero = static_cast<std::uint8_t>(i + 1);
    s.enviados = 10;
    // Stays at 10 for any hop that answered, whatever loss is set on the next line. The two are
    // set independently, so only zero or nonzero carries meaning here.
    s.respondidos = valores[i].first < 0 ? 0 : 10;
    s.perda_pct = valores[i].first < 0 ? 100.0 : valores[i].first;
    s.jitter_ms = valores[i].second;
    // Every hop that answered is internet, so the expected sentences can ask onde_esta_o_problema
    // for that one segment.
    s.trecho = valores[i].first < 0 ? T::sem_resposta : T::internet;
    v.push_back(s);
  }
  return v;
}

// A loss counts when it lasts to the end of the route, so the search goes back from the last hop
// and skips silent ones. With 0, 0, 20, 30, 30 it starts at hop 3. With 0, 0, 0, 40, 0 it is only
// an observation, since later hops answer in full. Variation works the same way but needs 15 ms at
// the end, while its start may be lower: with 8, none, 12, 20 it begins at the 12.
TEST(JulgarRota, VereditoFraseEObservacao) {
  const auto sem = std::nullopt;
  const std::string poupando = " perda que não continua nos seguintes: é o roteador poupando resposta de ping, não perda.";
  struct Caso {
    const char* nome;
    std::vector<SaltoMedido> saltos;
    // Whether the target answered. If it did not, a loss or variation seen only at the last hop is
    // no problem, because nothing beyond that hop can confirm it. The verdict then becomes
    // ServidorNaoResponde.
    bool chegou;
    Tipo tipo;
    bool de_perda;
    // Also set for ServidorNaoResponde, where it is the last hop that answered. It is empty for
    // Limpa and NaoMediu.
    std::optional<std::uint8_t> salto;
    // The figure at the end of the route, not where the trouble begins: 20, 30, 30 gives 30. It
    // stays unrounded here, and only the sentence rounds it.
    double tamanho;
    // Expected sentences borrow the place from onde_esta_o_problema, whose wording has its own
    // test below, so a change of wording there does not break these cases.
    std::string frase;
    // Names the lossy hops that lie before the start of the problem and are not part of it. With
    // 20, 30, 0, 40, 90 these are 1, 2 and 4. The last hop is left out, since there is no later
    // hop to contrast it with.
    std::optional<std::string> observacao;
  } casos[] = {
      {"nenhum salto", {}, false, Tipo::NaoMediu, false, sem, 0,
       "Nenhum salto respondeu: sem rede agora, ou o ping está bloqueado no seu roteador ou firewall.", sem},
      {"todos calados", rota({{-1, sem}, {-1, sem}}), true, Tipo::NaoMediu, false, sem, 0,
       "Nenhum salto respondeu: sem rede agora, ou o ping está bloqueado no seu roteador ou firewall.", sem},
      {"limpa", rota({{0, 1.0}, {9.99, 14.9}}), true, Tipo::Limpa, false, sem, 0,
       "Rota limpa até o servidor: nenhum trecho perde pacote nem varia a ponto de se sentir no jogo.", sem},
      {"perda 0,0,20,30,30: começa no 3", rota({{0, sem}, {0, sem}, {20, sem}, {30, sem}, {30, sem}}), true, Tipo::Problema,
       true, 3, 30.0, "30% dos pacotes se perdem, e a perda começa " + rede::onde_esta_o_problema(T::internet, 3, sem) + ".", sem},
      {"perda de exatos 10 conta; salto calado é pulado", rota({{0, sem}, {10, sem}, {-1, sem}, {10, sem}}), true,
       Tipo::Problema, true, 2, 10.0, "10% dos pacotes se perdem, e a perda começa " +
       rede::onde_esta_o_problema(T::internet, 2, sem) + ".", sem},
      {"sem o alvo, perda só no último: servidor não responde", rota({{0, sem}, {0, sem}, {50, sem}}), false,
       Tipo::ServidorNaoResponde, false, 3, 0,
       "O servidor não responde ping (comum em servidor de jogo com proteção contra ataque). Até o último salto que respondeu (3), a rota está limpa.",
       sem},
      {"sem o alvo, perda desde dois antes", rota({{0, sem}, {40, sem}, {30, sem}, {40, sem}}), false, Tipo::Problema, true,
       2, 40.0, "40% dos pacotes se perdem, e a perda começa " + rede::onde_esta_o_problema(T::internet, 2, sem) + ".", sem},
      {"perda no meio que não segue", rota({{0, sem}, {0, sem}, {0, sem}, {40, sem}, {0, sem}}), true, Tipo::Limpa, false,
       sem, 0, "Rota limpa até o servidor: nenhum trecho perde pacote nem varia a ponto de se sentir no jogo.",
       "O salto 4 mostra" + poupando},
      {"perda desde o 6, o 3 também perde: só o 3 é nomeado",
       rota({{0, sem}, {0, sem}, {20, sem}, {0, sem}, {0, sem}, {30, sem}, {20, sem}, {30, sem}}), true, Tipo::Problema,
       true, 6, 30.0, "30% dos pacotes se perdem, e a perda começa " + rede::onde_esta_o_problema(T::internet, 6, sem) + ".",
       "O salto 3 mostra" + poupando},
      {"três nomeados; o último nunca", rota({{20, sem}, {30, sem}, {0, sem}, {40, sem}, {90, sem}}), false,
       Tipo::ServidorNaoResponde, false, 5, 0,
       "O servidor não responde ping (comum em servidor de jogo com proteção contra ataque). Até o último salto que respondeu (5), a rota está limpa.",
       "Os saltos 1, 2 e 4 mostram" + poupando},
      {"variação 8, nada, 12, 20: começa no de 12", rota({{0, 8.0}, {0, sem}, {0, 12.0}, {0, 20.0}}), true, Tipo::Problema,
       false, 3, 20.0,
       "O ping varia 20 ms de um pacote para o outro, e a variação começa " + rede::onde_esta_o_problema(T::internet, 3, sem) +
           ".", sem},
      {"variação de exatos 15 conta; 15,5 vira 16", rota({{0, 15.5}}), true, Tipo::Problema, false, 1, 15.5,
       "O ping varia 16 ms de um pacote para o outro, e a variação começa " + rede::onde_esta_o_problema(T::internet, 1, sem) +
           ".", sem},
      {"16,5 vira 16 (metade vai ao par)", rota({{0, 16.5}}), true, Tipo::Problema, false, 1, 16.5,
       "O ping varia 16 ms de um pacote para o outro, e a variação começa " + rede::onde_esta_o_problema(T::internet, 1, sem) +
           ".", sem},
      {"sem o alvo, variação só no último", rota({{0, 1.0}, {0, 30.0}}), false, Tipo::ServidorNaoResponde, false, 2, 0,
       "O servidor não responde ping (comum em servidor de jogo com proteção contra ataque). Até o último salto que respondeu (2), a rota está limpa.",
       sem},
      {"perda só no último sem o alvo, mas variação desde antes", rota({{0, 1.0}, {0, 20.0}, {50, 20.0}}), false,
       Tipo::Problema, false, 2, 20.0,
       "O ping varia 20 ms de um pacote para o outro, e a variação começa " + rede::onde_esta_o_problema(T::internet, 2, sem) +
           ".", sem},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto j = rede::julgar_rota(c.saltos, c.chegou);
    EXPECT_EQ(j.veredito.tipo, c.tipo);
    // Rows with another verdict carry only filler in these two columns, so they are compared for
    // problems alone.
    if (c.tipo == Tipo::Problema) {
      EXPECT_EQ(j.veredito.de_perda, c.de_perda);
      EXPECT_DOUBLE_EQ(j.veredito.tamanho, c.tamanho);
    }
    EXPECT_EQ(j.veredito.salto, c.salto);
    EXPECT_EQ(j.frase, c.frase);
    EXPECT_EQ(j.observacao, c.observacao);
    // The hops built by rota() have no operator, so there is nothing to credit.
    EXPECT_EQ(j.atribuicao, std::nullopt);
  }
}

// The credit depends on the operator field holding a value, not on its text or on the hop having
// answered. This hop is silent, the verdict measures nothing, and the credit is still due.
TEST(JulgarRota, AtribuicaoComQualquerSaltoNomeado) {
  auto saltos = rota({{-1, std::nullopt}});
  saltos[0].operadora = "";
  EXPECT_EQ(rede::julgar_rota(saltos, false).atribuicao, "IP address data is powered by IPinfo");
}

// The operator's name appears only for operadora and caminho; the other segments ignore it even
// when it is given. A present but empty name still prints its parentheses, so callers must pass
// nullopt for an unknown one. servidor leaves out the hop number, and sem_resposta can say no more
// than where the trouble starts.
TEST(OndeEstaOProblema, TextosPorTrecho) {
  struct Caso {
    T trecho;
    std::uint8_t salto;
    std::optional<std::string> operadora;
    std::string texto;
  } casos[] = {
      {T::casa, 1, "X", "na sua casa (salto 1): roteador ou Wi-Fi. Teste no cabo ou perto do roteador; reiniciar o roteador também vale"},
      {T::tunel, 2, std::nullopt,
       "dentro do túnel da VPN (salto 2): pode ser a VPN ou a sua conexão por baixo dela. Desligue a VPN e meça de novo para separar"},
      {T::operadora, 3, "X", "na sua operadora (X) (salto 3): não é o seu PC nem a sua casa. Vale reclamar com ela mostrando este resultado"},
      {T::operadora, 3, std::nullopt,
       "na sua operadora (salto 3): não é o seu PC nem a sua casa. Vale reclamar com ela mostrando este resultado"},
      {T::operadora, 3, "", "na sua operadora () (salto 3): não é o seu PC nem a sua casa. Vale reclamar com ela mostrando este resultado"},
      {T::internet, 4, "X", "fora da sua casa, no salto 4 (na operadora ou depois dela): não é o seu PC nem a sua casa"},
      {T::caminho, 7, "X",
       "no caminho entre a sua operadora e o servidor, na rede X (salto 7): fora da sua casa e da sua operadora; costuma passar sozinho"},
      {T::caminho, 7, std::nullopt,
       "no caminho entre a sua operadora e o servidor (salto 7): fora da sua casa e da sua operadora; costuma passar sozinho"},
      {T::servidor, 9, "X", "no próprio servidor: a rota até ele está limpa"},
      {T::sem_resposta, 12, "X", "a partir do salto 12"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(rede::onde_esta_o_problema(c.trecho, c.salto, c.operadora), c.texto);
  }
}

TEST(EnderecosAConsultar, SoPublicosCadaUmUmaVez) {
  std::vector<Sonda> respostas;
  for (const char* e : {"198.19.0.1", "192.168.0.1", "100.64.0.1", "198.18.0.1", "198.19.0.1", "203.0.113.5",
                        "192.0.2.1", "198.51.100.1", "127.0.0.1", "169.254.1.1", "172.31.0.1", "224.0.0.1",
                        "255.255.255.255", "0.1.2.3", "8.8.8.8", "::1", "fe80::1", "fd00::1", "ff02::1",
                        "2606:4700::1111"})
    respostas.push_back(eco_de(1, 1, ip(e)));
  // An echo without an answer has no address and must be skipped, not dereferenced.
  respostas.push_back(eco_perdido(2));
  std::vector<std::string> textos;
  for (const auto& e : rede::enderecos_a_consultar(respostas)) textos.push_back(e.texto());
  EXPECT_EQ(textos, (std::vector<std::string>{"8.8.8.8", "198.18.0.1", "198.19.0.1", "2606:4700::1111"}));
}

TEST(LerEnderecoDaRota, SoOTextoInteiroComoEndereco) {
  struct Caso {
    const char* texto;
    const char* endereco;  // nullptr: no address
  } casos[] = {
      {"192.0.2.10", "192.0.2.10"},
      {"2001:db8::1", "2001:db8::1"},
      {"::ffff:192.0.2.1", "::ffff:c000:201"},
      {"64:ff9b::203.0.113.5", "64:ff9b::cb00:7105"},
      {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
      {"192.0.2.10:80", nullptr},
      {"[2001:db8::1]", nullptr},
      {"192.0.2.0/24", nullptr},
      {"fe80::1%3", nullptr},
      {"192.0.2.010", nullptr},
      {"256.0.0.1", nullptr},
      {"1:2:3:4:5:6:7:1.2.3.4", nullptr},
      {"2001:db8::1.2.3", nullptr},
      {":1.2.3.4", nullptr},
      {"exemplo.com", nullptr},
      {"", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    const auto e = rede::ler_endereco_da_rota(c.texto);
    if (c.endereco)
      EXPECT_EQ(e ? e->texto() : "nenhum", c.endereco);
    else
      EXPECT_FALSE(e) << e->texto();
  }
}

// Sleeping takes no time: every echo of a measurement goes out at once.
class RelogioParado : public so::Relogio {
 public:
  so::Duracao monotonico() override { return so::Duracao(0); }
  std::int64_t utc_ns() override { return 1'700'000'000'000'000'000; }
  std::int32_t deslocamento_local_s(std::int64_t) override { return 0; }
  void dormir(so::Duracao) override {}
  // Real waits derived from the simulated time also shrink to nothing, not only the sleeps.
  std::chrono::nanoseconds em_tempo_real(so::Duracao) override { return std::chrono::nanoseconds(0); }
  std::int64_t qpc() override { return 0; }
  std::int64_t qpc_frequencia() override { return 10'000'000; }
  void periodo_de_1ms(bool) override {}
};

// The route 192.168.0.1, 100.64.0.1 (loses echoes 1, 4, 7, 9), 198.18.0.1, 198.18.0.9, 198.19.0.1 (loses
// 3 of 10), then the target at TTL 6 (loses 3 of 10); optionally out through a VPN adapter.
class RedeDaRota : public so::Rede {
 public:
  explicit RedeDaRota(bool vpn = false) : vpn_(vpn) {}
  // The answer depends only on the TTL and on how many echoes that TTL has had, so the totals are
  // the same in whatever order the threads of a measurement call it.
  so::RespostaDeEco eco(const so::PedidoDeEco& p) override {
    static const std::array<const char*, 5> roteadores = {"192.168.0.1", "100.64.0.1", "198.18.0.1", "198.18.0.9",
                                                          "198.19.0.1"};
    int i;
    {
      std::lock_guard g(trava_);
      // The lock covers only the counter, the one thing the calls change. TTLs from 31 up share
      // the last slot, which keeps the index inside the array.
      i = contagem_[std::min<int>(p.ttl, 31)]++;
    }
    so::RespostaDeEco r;
    // Counting from 0, ten echoes at TTL 2 lose four, which is 40%. From TTL 5 on, echoes 1, 4 and
    // 7 are lost, which is 30%. The loss at 2 vanishes at 3 and the one at 5 goes on to the
    // target, so one run produces both an observation and a problem.
    const bool perde = (p.ttl == 2 && (i == 1 || i == 4 || i == 7 || i == 9)) || (p.ttl >= 5 && i % 3 == 1 && i < 9);
    if (perde) return r;
    r.respostas = 1;
    // Constant for a given TTL, so the best, median and worst times agree and the variation is
    // 0.0. Only loss can then decide the verdict.
    r.ida_e_volta_ms = 5u * p.ttl;
    if (p.ttl >= 6) {
      r.status = so::IP_SUCCESS;
      r.de = p.destino;
    } else {
      r.status = so::IP_TTL_EXPIRED_TRANSIT;
      // Reached only for TTLs 1 to 5, which map to indexes 0 to 4. A TTL of 0 would fall outside
      // the array.
      r.de = ip(roteadores[p.ttl - 1]);
    }
    return r;
  }
  // Must match the index of the adapter returned below, since that is how the route's adapter is
  // found and recognized as a VPN or not.
  so::ResultadoDoSo<std::uint32_t> melhor_interface(const so::EnderecoIp&) override { return 7u; }
  so::ListaDeAdaptadores adaptadores(std::uint32_t) override {
    so::Adaptador a;
    a.indice_ipv4 = 7;
    a.tipo = vpn_ ? so::IF_PROP_VIRTUAL : so::IF_ETHERNET;
    a.descricao = vpn_ ? u"WireGuard Tunnel" : u"Ethernet";
    return {so::ERRO_OK, 0, {a}};
  }

 private:
  bool vpn_;
  std::mutex trava_;
  // Never reset, so a second measurement over the same object would start at echo 10 and lose
  // nothing. Each measurement needs a new network.
  std::array<int, 32> contagem_{};
};

std::optional<rede::Operadora> operadora_de_teste(const so::EnderecoIp& e) {
  if (e == ip("198.18.0.1") || e == ip("198.18.0.9")) return rede::Operadora{"TIM", 26615};
  if (e == ip("198.19.0.1")) return rede::Operadora{"Exemplo Trânsito", 64512};
  return std::nullopt;
}

// Sets only the clock and the network, the two parts these tests control. The new RedeDaRota
// starts its echo counters at zero.
std::shared_ptr<so::Plataforma> plataforma_da_rota(bool vpn) {
  auto p = std::make_shared<so::Plataforma>();
  p->relogio = std::make_shared<RelogioParado>();
  p->rede = std::make_shared<RedeDaRota>(vpn);
  return p;
}

TEST(MedirRota, RotaInteiraComOperadoras) {
  so::GuardaDePlataforma guarda(plataforma_da_rota(false));
  const auto r = rede::medir_rota(kDestinoDaRota, operadora_de_teste);
  // Hop 2 loses 40% but hop 3 loses nothing, so it goes into the observation. Hops 5 and 6 both
  // lose 30%, so the problem starts at 5, whose ASN 64512 differs from the operator's 26615 and
  // makes it caminho. Missing values are written as null, and whole percentages keep their
  // decimal, as in 30.0.
  const std::string esperado =
      R"({"destino":"203.0.113.5","chegou":true,"saltos":[)"
      R"({"numero":1,"endereco":"192.168.0.1","enviados":10,"respondidos":10,"perda_pct":0.0,"melhor_ms":5,"mediana_ms":5,"pior_ms":5,"jitter_ms":0.0,"trecho":"casa","asn":null,"operadora":null},)"
      R"({"numero":2,"endereco":"100.64.0.1","enviados":10,"respondidos":6,"perda_pct":40.0,"melhor_ms":10,"mediana_ms":10,"pior_ms":10,"jitter_ms":0.0,"trecho":"operadora","asn":null,"operadora":null},)"
      R"({"numero":3,"endereco":"198.18.0.1","enviados":10,"respondidos":10,"perda_pct":0.0,"melhor_ms":15,"mediana_ms":15,"pior_ms":15,"jitter_ms":0.0,"trecho":"operadora","asn":26615,"operadora":"TIM"},)"
      R"({"numero":4,"endereco":"198.18.0.9","enviados":10,"respondidos":10,"perda_pct":0.0,"melhor_ms":20,"mediana_ms":20,"pior_ms":20,"jitter_ms":0.0,"trecho":"operadora","asn":26615,"operadora":"TIM"},)"
      R"({"numero":5,"endereco":"198.19.0.1","enviados":10,"respondidos":7,"perda_pct":30.0,"melhor_ms":25,"mediana_ms":25,"pior_ms":25,"jitter_ms":0.0,"trecho":"caminho","asn":64512,"operadora":"Exemplo Trânsito"},)"
      R"({"numero":6,"endereco":"203.0.113.5","enviados":10,"respondidos":7,"perda_pct":30.0,"melhor_ms":30,"mediana_ms":30,"pior_ms":30,"jitter_ms":0.0,"trecho":"servidor","asn":null,"operadora":null}],)"
      R"("veredito":{"tipo":"problema","problema":"perda","trecho":"caminho","salto":5,"tamanho":30.0,"operadora":"Exemplo Trânsito"},)"
      R"("frase":"30% dos pacotes se perdem, e a perda começa no caminho entre a sua operadora e o servidor, na rede Exemplo Trânsito (salto 5): fora da sua casa e da sua operadora; costuma passar sozinho.",)"
      R"("observacao":"O salto 2 mostra perda que não continua nos seguintes: é o roteador poupando resposta de ping, não perda.",)"
      R"("atribuicao":"IP address data is powered by IPinfo"})";
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(r)), esperado);
}

TEST(MedirRota, SemConsultaOuPelaVpn) {
  struct Caso {
    const char* nome;
    bool vpn;
    std::vector<T> trechos;
    std::string frase;
  } casos[] = {
      {"sem operadoras", false, {T::casa, T::operadora, T::operadora, T::internet, T::internet, T::servidor},
       "30% dos pacotes se perdem, e a perda começa fora da sua casa, no salto 5 (na operadora ou depois dela): não é o "
       "seu PC nem a sua casa."},
      {"pela VPN", true, {T::tunel, T::internet, T::internet, T::internet, T::internet, T::servidor},
       "30% dos pacotes se perdem, e a perda começa fora da sua casa, no salto 5 (na operadora ou depois dela): não é o "
       "seu PC nem a sua casa."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Built anew for each case, so the echo counters restart and both cases see the same losses.
    so::GuardaDePlataforma guarda(plataforma_da_rota(c.vpn));
    const auto r = rede::medir_rota(kDestinoDaRota);
    std::vector<T> trechos;
    for (const auto& s : r.saltos) trechos.push_back(s.trecho);
    EXPECT_EQ(trechos, c.trechos);
    EXPECT_EQ(r.frase, c.frase);
    EXPECT_EQ(r.atribuicao, std::nullopt);
  }
}

}  // namespace
}  // namespace quelmo::testes
