// FiveM server pings: how a pasted entry is read, how the list's reply is read (names, endpoints, the
// endpoints never connected to), and a call over the simulated PC's endpoints, nearest first.
#include <gtest/gtest.h>

#include <map>

#include "../comum/servidor_substituto.hpp"
#include "app/ambiente_do_app.hpp"
#include "comandos/comandos.hpp"
#include "rede/servidores_fivem.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::teste {
namespace {

using rede::CodigoLido;
using rede::DestinoDoServidor;
using rede::EnderecoLido;
using rede::EntradaLida;
using rede::NaoReconhecida;

// A bare word or a cfx.re/join link gives a code with its letter case kept, while a host with a
// dot gives an address whose port defaults to 30120. The blanks trimmed include the ideographic
// space U+3000, and a doubled scheme or a doubled "connect" is tolerated. After "connect" an
// address is read but a join link is not. A port may carry a plus sign or leading zeros, so 00030
// is 30, but an empty port or 65536 refuses the entry instead of falling back to the default.
TEST(EntradaDoFivem, Leitura) {
  struct Caso {
    const char* texto;
    EntradaLida lida;
  } casos[] = {
      {"https://cfx.re/join/abc123/", CodigoLido{"abc123"}},
      {"http://cfx.re/join/abc123", CodigoLido{"abc123"}},
      {"  cfx.re/join/AbC123 \u3000", CodigoLido{"AbC123"}},
      {"https://https://cfx.re/join/abc123", CodigoLido{"abc123"}},
      {"cfx.re/join/abc", NaoReconhecida{}},
      {"cfx.re/join/abcdefghijk", NaoReconhecida{}},
      {"cfx.re/join/abc-12", NaoReconhecida{}},
      {"cfx.re/join/abc1/x", NaoReconhecida{}},
      {"abc123", CodigoLido{"abc123"}},
      {"localhost", CodigoLido{"localhost"}},
      {"abc", NaoReconhecida{}},
      {"203.0.113.21", EnderecoLido{"203.0.113.21", 30120}},
      {"203.0.113.21:", NaoReconhecida{}},
      {"203.0.113.21:+", NaoReconhecida{}},
      {"203.0.113.21:-1", NaoReconhecida{}},
      {"203.0.113.21:+30120", EnderecoLido{"203.0.113.21", 30120}},
      {"203.0.113.21:00030", EnderecoLido{"203.0.113.21", 30}},
      {"203.0.113.21:65536", NaoReconhecida{}},
      {"connect 203.0.113.22:30120", EnderecoLido{"203.0.113.22", 30120}},
      {"connect connect 203.0.113.22", EnderecoLido{"203.0.113.22", 30120}},
      {"connect cfx.re/join/abc123", NaoReconhecida{}},
      {"rp.exemplo-br.com:30125", EnderecoLido{"rp.exemplo-br.com", 30125}},
      {"bad_host.x", NaoReconhecida{}},
      {"servidor.ação", NaoReconhecida{}},
      {"2001:db8::1", NaoReconhecida{}},
      {"203.0.113.5'; calc", NaoReconhecida{}},
  };
  // The pasted text is streamed after the comparison so that a failing row can be told apart.
  for (const auto& c : casos) EXPECT_EQ(rede::ler_entrada_de_servidor(c.texto), c.lida) << c.texto;
}

TEST(EntradaDoFivem, NomesEPontosDaLista) {
  // A caret followed by a digit is a colour mark and goes away; the last caret has no digit after
  // it, so it stays. The two spaces become one.
  EXPECT_EQ(rede::limpar_nome_do_servidor("^1Servidor ^7Brasil  RP^"), "Servidor Brasil RP^");
  // The first caret is followed by another caret, so it is kept, and the pair "^1" after it is
  // removed. The tabs shrink to one space and the trailing space is cut.
  EXPECT_EQ(rede::limpar_nome_do_servidor("^^1A\t\tB "), "^A B");
  // Colour marks and blanks alone leave an empty name, which resolver_entrada then reports as no
  // name at all.
  EXPECT_EQ(rede::limpar_nome_do_servidor("^1 ^2 "), "");

  // A URL means the connection goes through a proxy: the port is 443 even though 8080 is written,
  // and the last field is true. A plain address keeps the game's default port and false.
  EXPECT_EQ(rede::ponto_de_conexao_da_lista("https://proxy.cfx.re:8080/x"),
            (DestinoDoServidor{"proxy.cfx.re", 443, true}));
  EXPECT_EQ(rede::ponto_de_conexao_da_lista("http:///x"), std::nullopt);
  EXPECT_EQ(rede::ponto_de_conexao_da_lista("203.0.113.20"), (DestinoDoServidor{"203.0.113.20", 30120, false}));
  EXPECT_EQ(rede::ponto_de_conexao_da_lista("nada"), std::nullopt);

  const std::string nao_deu = "A lista do FiveM não deu o endereço desse servidor.";
  const std::string nao_respondeu = "A lista do FiveM não respondeu. Tente de novo, ou cole o endereço (ip:porta).";
  struct Caso {
    // No value stands for a lookup that got no reply at all, as opposed to a reply with an error
    // status.
    std::optional<rede::RespostaDaLista> resposta;
    std::optional<std::string> nome;
    std::optional<DestinoDoServidor> destino;
    // Compared in rows without a destination; where a destination is given, the text here is
    // ignored and no error is expected.
    std::optional<std::string> erro;
  } casos[] = {
      {rede::RespostaDaLista{200, R"({"Data":{"hostname":"^1A","connectEndPoints":[5,"https://p.x/","1.2.3.4:1"]}})"},
       "A", DestinoDoServidor{"p.x", 443, true}, nao_deu},
      {rede::RespostaDaLista{200, R"({"Data":{"hostname":"^1 ","connectEndPoints":["198.51.100.9"]}})"}, std::nullopt,
       DestinoDoServidor{"198.51.100.9", 30120, false}, nao_deu},
      {rede::RespostaDaLista{200, R"({"Data":{"hostname":"B","connectEndPoints":["nada","1.2.3.4:1"]}})"}, "B",
       std::nullopt, nao_deu},
      // The list never sends the measurement to this machine or to a group address.
      {rede::RespostaDaLista{200, R"({"Data":{"hostname":"C","connectEndPoints":["127.0.0.1:30120"]}})"}, "C",
       std::nullopt, nao_deu},
      {rede::RespostaDaLista{200, R"({"Data":{"connectEndPoints":["0.0.0.0:30120"]}})"}, std::nullopt, std::nullopt,
       nao_deu},
      {rede::RespostaDaLista{200, R"({"Data":{"connectEndPoints":["239.1.2.3:30120"]}})"}, std::nullopt, std::nullopt,
       nao_deu},
      {rede::RespostaDaLista{200, R"({"Data":{"connectEndPoints":["255.255.255.255:30120"]}})"}, std::nullopt,
       std::nullopt, nao_deu},
      {rede::RespostaDaLista{200, R"({"Data":{"connectEndPoints":["http://localhost/"]}})"}, std::nullopt, std::nullopt,
       nao_deu},
      {rede::RespostaDaLista{200, R"({"data":{}})"}, std::nullopt, std::nullopt, nao_deu},
      {rede::RespostaDaLista{404, ""}, std::nullopt, std::nullopt,
       "Esse código não está na lista do FiveM agora (servidor fora do ar ou código errado)."},
      {rede::RespostaDaLista{500, "{}"}, std::nullopt, std::nullopt, nao_respondeu},
      {rede::RespostaDaLista{200, "<html>"}, std::nullopt, std::nullopt, nao_respondeu},
      {rede::RespostaDaLista{200, std::string(rede::TETO_DA_RESPOSTA_DA_LISTA + 1, ' ')}, std::nullopt, std::nullopt,
       nao_respondeu},
      {std::nullopt, std::nullopt, std::nullopt, nao_respondeu},
  };
  for (const auto& c : casos) {
    // The body is cut to 80 characters because one row holds a body one byte over the size cap.
    SCOPED_TRACE(c.resposta ? c.resposta->corpo.substr(0, 80) : "sem resposta");
    // The lookup ignores the code it gets and returns the row's reply; "abc123" merely has to read
    // as a code so that the lookup is reached.
    const auto r = rede::resolver_entrada([&](std::string_view) { return c.resposta; }, "abc123");
    EXPECT_EQ(r.nome, c.nome);
    if (c.destino) {
      EXPECT_EQ(r.destino, c.destino);
      EXPECT_EQ(r.erro, std::nullopt);
    } else {
      // The name is checked before this branch because it can survive without a destination, as in
      // the rows named B and C.
      EXPECT_EQ(r.destino, std::nullopt);
      EXPECT_EQ(r.erro, c.erro);
    }
  }
}

class PingsDoFivem : public ComMaquina {
 protected:
  // Both parameters have defaults because TEST_F builds the fixture without arguments; a derived
  // fixture can still choose another clock.
  explicit PingsDoFivem(double fator_do_relogio = 100, bool de_parede = false)
      : ComMaquina(comecar(fator_do_relogio, de_parede).com([](so::simulado::EstadoDaMaquina& e) {
          // Address, port, behaviour and delay in milliseconds of the simulated endpoints. The
          // refusing one has the shortest delay, so a refusal wrongly counted as a ping would come
          // out first in the nearest-first test.
          e.rede.portas = {{"203.0.113.20", 30120, "aceita", 40},
                           {"203.0.113.21", 30120, "aceita", 12},
                           {"203.0.113.22", 30120, "recusa", 1}};
        })) {}

 private:
  // Static because it runs while the base class is still being constructed, when no member
  // function of the fixture may be called yet.
  static so::simulado::MaquinaDeTeste comecar(double fator, bool de_parede) {
    auto m = so::simulado::MaquinaDeTeste().fator_do_relogio(fator);
    return de_parede ? m.relogio_de_parede() : m;
  }
};

// Six entries go in and five rows come out, as the blank one is dropped. Rows with a ping come
// first, 12 ms before 40 ms, and the three without one follow in the order they were pasted.
TEST_F(PingsDoFivem, DoMaisPertoAoMaisLonge) {
  // The transparent comparator std::less<> lets find take the string_view key without building a
  // string.
  const std::map<std::string, rede::RespostaDaLista, std::less<>> lista = {
      {"abc123", {200, R"({"Data":{"hostname":"^1Servidor ^7Brasil  RP^","connectEndPoints":["203.0.113.20:30120"]}})"}},
      {"zzzz99", {404, "Not Found"}},
  };
  std::vector<std::string> pedidos;
  const rede::BuscarNaLista buscar = [&](std::string_view codigo) -> std::optional<rede::RespostaDaLista> {
    static std::mutex m;
    // The lock keeps the record of requests intact if lookups arrive from several threads at once.
    std::lock_guard g(m);
    pedidos.emplace_back(codigo);
    auto it = lista.find(codigo);
    if (it == lista.end()) return std::nullopt;
    return it->second;
  };
  const auto r = rede::pingar_servidores({"https://cfx.re/join/abc123", " 203.0.113.21 ", "", "zzzz99",
                                          "connect 203.0.113.22:30120", "bad_host.x"},
                                         buscar);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 5u);
  const auto& v = *r;
  // The entry comes back trimmed: it was pasted with a space on either side.
  EXPECT_EQ(v[0].entrada, "203.0.113.21");
  EXPECT_EQ(v[0].endereco, std::optional<std::string>("203.0.113.21:30120"));
  ASSERT_TRUE(v[0].ping_ms);
  // The ping is measured on a running clock, so a margin of 3 ms is allowed around the simulated
  // delay.
  EXPECT_NEAR(*v[0].ping_ms, 12, 3);
  EXPECT_EQ(v[0].falhas_pct, 0);
  EXPECT_EQ(v[1].entrada, "https://cfx.re/join/abc123");
  EXPECT_EQ(v[1].nome, std::optional<std::string>("Servidor Brasil RP^"));
  ASSERT_TRUE(v[1].ping_ms);
  EXPECT_NEAR(*v[1].ping_ms, 40, 3);
  EXPECT_EQ(v[2].entrada, "zzzz99");
  EXPECT_EQ(v[2].erro, std::optional<std::string>(
                           "Esse código não está na lista do FiveM agora (servidor fora do ar ou código errado)."));
  // No connection was attempted for an unknown code, so its failure rate is 0 and not 100.
  EXPECT_EQ(v[2].falhas_pct, 0);
  EXPECT_EQ(v[2].endereco, std::nullopt);
  EXPECT_EQ(v[3].entrada, "connect 203.0.113.22:30120");
  // Here there was an address to try and it refused, so the rate is 100, there is no ping, and the
  // address is still reported.
  EXPECT_EQ(v[3].falhas_pct, 100);
  EXPECT_EQ(v[3].ping_ms, std::nullopt);
  EXPECT_EQ(v[3].erro, std::optional<std::string>("O servidor não aceitou conexão (fora do ar, ou a porta não é a do jogo)."));
  EXPECT_EQ(v[3].endereco, std::optional<std::string>("203.0.113.22:30120"));
  EXPECT_EQ(v[4].entrada, "bad_host.x");
  EXPECT_EQ(v[4].erro, std::optional<std::string>("Não reconheci: cole o link cfx.re/join/\u2026 ou o endereço (ip:porta)."));
  // Sorted first because the order in which the lookups arrive is not part of the contract. The
  // list then shows that just the two codes were looked up, once apiece; addresses and unreadable
  // text never reach the lookup.
  std::sort(pedidos.begin(), pedidos.end());
  EXPECT_EQ(pedidos, (std::vector<std::string>{"abc123", "zzzz99"}));
}

// Blank entries are dropped before the limit applies. Of 30 entries 15 are blank, and the first 12
// of the others, nao_0 to nao_11, are kept in order.
TEST_F(PingsDoFivem, DozeEntradasNoMaximoEOComandoRecusaOVazio) {
  std::vector<std::string> entradas;
  for (int i = 0; i < 15; ++i) {
    entradas.push_back("  ");
    entradas.push_back("nao_" + std::to_string(i));
  }
  const auto r = rede::pingar_servidores(entradas, {});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 12u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ((*r)[i].entrada, "nao_" + std::to_string(i));

  // A list holding nothing but blanks is refused with the same message as an empty one.
  for (const char* args : {R"({"entradas":["  "]})", R"({"entradas":[]})"}) {
    const auto c = chamar_na_tabela(app::tabela_de_comandos(), "fivem_servidores_ping", args);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.texto, "Cole pelo menos um servidor.");
  }
  const auto c = chamar_na_tabela(app::tabela_de_comandos(), "fivem_servidores_ping", R"({"entradas":["203.0.113.21"]})");
  ASSERT_TRUE(c.ok) << c.texto;
  const auto j = nlohmann::ordered_json::parse(c.texto);
  ASSERT_EQ(j.size(), 1u);
  // ordered_json keeps insertion order, so this checks the order of the keys as well as their
  // presence. They are all there even for a plain address.
  std::vector<std::string> chaves;
  for (auto it = j[0].begin(); it != j[0].end(); ++it) chaves.push_back(it.key());
  EXPECT_EQ(chaves, (std::vector<std::string>{"entrada", "nome", "endereco", "ping_ms", "falhas_pct", "por_proxy", "erro"}));
  // An element that is not a string fails the whole command instead of being skipped.
  EXPECT_FALSE(chamar_na_tabela(app::tabela_de_comandos(), "fivem_servidores_ping", R"({"entradas":[5]})").ok);
}

// The list's stand-in is a real TLS server: on the wall clock in real time its 8 s limit is never the
// handshake's time on a loaded machine (×100 would leave 80 ms).
class ListaDoFivem : public PingsDoFivem {
 protected:
  // Factor 1 and the wall clock; the simulated ports of the base fixture stay in place, so the
  // endpoint the list returns can still be pinged.
  ListaDoFivem() : PingsDoFivem(1, true) {}
};

// The command looks join codes up in the list's service through the platform's client.
TEST_F(ListaDoFivem, CodigoBuscadoNaListaPeloCliente) {
  ServidorSubstituto s(pc_.maquina->relogio_compartilhado());
  mapear(*pc_.maquina, std::string(rede::HOST_DA_LISTA_DO_FIVEM), s);
  s.rota("GET", "/api/servers/single/abc123",
         {.corpo = R"({"Data":{"hostname":"^1Servidor ^7Brasil  RP^","connectEndPoints":["203.0.113.20:30120"]}})"});
  // The name alone fills the cap, so the JSON around it pushes the body past the limit.
  s.rota("GET", "/api/servers/single/grande1",
         {.corpo = R"({"Data":{"hostname":")" + std::string(rede::TETO_DA_RESPOSTA_DA_LISTA, 'a') + "\"}}"});
  // The target of the redirect is a code that resolves. Following it would give a name and a ping
  // instead of the expected error.
  s.rota("GET", "/api/servers/single/volta1", {.status = 302, .para = "/api/servers/single/abc123"});
  const auto c = chamar_na_tabela(app::tabela_de_comandos(), "fivem_servidores_ping",
                                  R"({"entradas":["https://cfx.re/join/abc123","zzzz99","grande1","volta1"]})");
  ASSERT_TRUE(c.ok) << c.texto;
  const auto j = nlohmann::ordered_json::parse(c.texto);
  ASSERT_EQ(j.size(), 4u);
  EXPECT_EQ(j[0]["entrada"], "https://cfx.re/join/abc123");
  EXPECT_EQ(j[0]["nome"], "Servidor Brasil RP^");
  EXPECT_EQ(j[0]["endereco"], "203.0.113.20:30120");
  EXPECT_TRUE(j[0]["ping_ms"].is_number());
  const std::string nao_respondeu = "A lista do FiveM não respondeu. Tente de novo, ou cole o endereço (ip:porta).";
  std::map<std::string, std::string> erros;
  // Collected by entry, so the order among the failed rows does not matter. Row 0 is left out
  // because it has a ping; converting a null error to a string would throw.
  for (std::size_t i = 1; i < j.size(); ++i) erros[j[i]["entrada"]] = j[i]["erro"];
  EXPECT_EQ(erros["zzzz99"], "Esse código não está na lista do FiveM agora (servidor fora do ar ou código errado).");
  EXPECT_EQ(erros["grande1"], nao_respondeu);  // past the cap
  EXPECT_EQ(erros["volta1"], nao_respondeu);   // redirects are not followed
  std::vector<std::string> alvos;
  for (const auto& p : s.pedidos()) {
    alvos.push_back(p.alvo);
    EXPECT_EQ(p.cabecalho("User-Agent"), "QUELMO/4.0.1");
  }
  // One request per code. A second abc123 in the list would mean that the redirect had been
  // followed.
  std::sort(alvos.begin(), alvos.end());
  EXPECT_EQ(alvos, (std::vector<std::string>{"/api/servers/single/abc123", "/api/servers/single/grande1",
                                              "/api/servers/single/volta1", "/api/servers/single/zzzz99"}));

  // The list's service out of reach: a code is answered with the list's silence.
  s.parar();
  const auto d = chamar_na_tabela(app::tabela_de_comandos(), "fivem_servidores_ping", R"({"entradas":["abc123"]})");
  // The command itself still succeeds; the failure travels in the row's "erro" field.
  ASSERT_TRUE(d.ok) << d.texto;
  EXPECT_EQ(nlohmann::ordered_json::parse(d.texto)[0]["erro"], nao_respondeu);
}

}  // namespace
}  // namespace quelmo::teste
