// The HTTPS client of every back end against the same stand-in: what goes out, each way an exchange
// fails, the certificate and its name, the redirects, the body's receiver and requests at once.
#include "so/contrato_https.hpp"

#include <nlohmann/json.hpp>

#include <thread>
#include <variant>
#include <vector>

namespace quelmo::testes {
// Named, not anonymous: unity batches join this file with others that have helpers of these names.
namespace apoio_https {

using namespace std::chrono_literals;

// Compares ASCII text without regard to case, since HTTP header names are case-insensitive. The
// length check comes first so that b[i] stays in range, and the cast keeps a negative char out of
// std::tolower, where it would be undefined.
bool mesmo_nome(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// One logged request. registro() fills it by position, so the order of the fields is part of its
// use: moving one would swap strings without a compile error.
struct PedidoVisto {
  std::string certificado;  // of the port it reached
  std::string verbo, alvo, corpo;
  // A list of pairs rather than a map, so a header sent twice is kept twice and both copies go
  // through the check for unexpected headers.
  std::vector<std::pair<std::string, std::string>> cabecalhos;

  // Gives the first match. A missing header gives an empty string, the same as a header with an
  // empty value.
  std::string cabecalho(std::string_view nome) const {
    for (const auto& [k, v] : cabecalhos)
      if (mesmo_nome(k, nome)) return v;
    return {};
  }
};

// What reached the stand-in under the case's session, on any of its ports.
std::vector<PedidoVisto> registro(so::ClienteHttps& c, const std::string& endereco) {
  // The log is read through the client it is given, so that client must be able to reach the
  // address. The cases count on this request not being listed itself: two requests followed by
  // registro() must give exactly two entries.
  so::PedidoHttps p;
  p.endereco = endereco;
  const auto r = c.pedir(p);
  EXPECT_TRUE(r) << so::descrever(r.error());
  // EXPECT_TRUE records the failure but goes on, and r->corpo may not be read without a value. A
  // caller that only loops over the result then checks nothing more, but the test has already
  // failed.
  if (!r) return {};
  std::vector<PedidoVisto> vistos;
  for (const auto& j : nlohmann::json::parse(r->corpo)) {
    PedidoVisto v{j["certificado"], j["verbo"], j["alvo"], j["corpo"], {}};
    for (const auto& par : j["cabecalhos"]) v.cabecalhos.emplace_back(par[0], par[1]);
    vistos.push_back(std::move(v));
  }
  return vistos;
}

// Escapes text so that a whole address fits in one query value: '/' becomes %2F and '&' becomes
// %26. '%' is escaped too, which lets a value that is already encoded be nested in another.
std::string codificado(std::string_view t) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string r;
  for (char c : t) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_') {
      r += c;
    } else {
      r += '%';
      // High half first, then the low one: 0x2F gives HEX[2] = '2' and HEX[15] = 'F'. With a
      // signed char, a byte above 0x7F would index outside the table.
      r += HEX[u >> 4];
      r += HEX[u & 15];
    }
  }
  return r;
}

}  // namespace apoio_https

using namespace apoio_https;

TEST_P(ContratoHttps, OQueSaiChegaComoEscrito) {
  auto c = cliente();
  so::PedidoHttps get;
  // The target holds escapes, '&' and '+', and is later compared character by character, so a
  // client that decodes or re-encodes it is caught.
  get.endereco = endereco("ok?a=%C3%A7&b=1+2");
  get.cabecalhos = {{"Accept", "*/*"}, {"User-Agent", "QUELMO/teste"}};
  so::PedidoHttps post;
  post.verbo = "POST";
  post.endereco = endereco("ok");
  post.cabecalhos = {{"Accept", "application/json"}, {"User-Agent", "QUELMO/teste"}, {"Content-Type", "application/json"},
                     {"X-Um", "a b"}};
  // In UTF-8 the 'ç' takes two bytes, so this body has 9 characters but 10 bytes. The
  // Content-Length check wants the bytes.
  post.corpo = R"({"a":"ç"})";
  for (const auto* p : {&get, &post}) {
    const auto r = c->pedir(*p);
    ASSERT_TRUE(r) << so::descrever(r.error());
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->corpo, R"({"ok":true})");
  }

  const auto vistos = registro(*c, endereco("registro"));
  // Stops here on a wrong count, because the lines below index vistos and pair vistos[i] with
  // enviados[i] in sending order.
  ASSERT_EQ(vistos.size(), 2u);
  EXPECT_EQ(vistos[0].verbo, "GET");
  EXPECT_EQ(vistos[0].alvo, caminho("ok?a=%C3%A7&b=1+2"));
  EXPECT_EQ(vistos[0].corpo, "");
  EXPECT_EQ(vistos[1].verbo, "POST");
  EXPECT_EQ(vistos[1].corpo, post.corpo);
  EXPECT_EQ(vistos[1].cabecalho("Content-Length"), std::to_string(post.corpo.size()));
  // The request's own headers, the address's host, and nothing else but the connection's and the
  // body's length.
  const std::vector<const so::PedidoHttps*> enviados = {&get, &post};
  for (std::size_t i = 0; i < vistos.size(); ++i) {
    SCOPED_TRACE(vistos[i].verbo);
    EXPECT_EQ(vistos[i].cabecalho("Host"), HOST);
    for (const auto& [k, v] : enviados[i]->cabecalhos) EXPECT_EQ(vistos[i].cabecalho(k), v) << k;
    for (const auto& [k, v] : vistos[i].cabecalhos) {
      bool esperado = mesmo_nome(k, "Host") || mesmo_nome(k, "Connection") || mesmo_nome(k, "Content-Length");
      // One of the request's own headers passes only with its value unchanged, whereas the three
      // names above pass with any value here; Host has its value checked separately.
      for (const auto& [nome, valor] : enviados[i]->cabecalhos) esperado = esperado || (mesmo_nome(k, nome) && v == valor);
      EXPECT_TRUE(esperado) << "cabeçalho a mais: " << k << ": " << v;
    }
  }
}

TEST_P(ContratoHttps, CadaModoDeFalhaTerminaComoDeve) {
  // The limit is inclusive: a body of 100,000 bytes must arrive with status 200, and one of
  // 100,001 must fail.
  constexpr std::size_t CAP = 100'000;
  struct Caso {
    const char* nome;
    std::string endereco;
    std::variant<int, so::FalhaHttps> esperado;  // the status of an answer, or the failure
    so::Duracao limite = 20s;
    // The row that sets this gives the whole request 600s and each piece 300ms, so a client that
    // ignores the wait per piece would hang on the half-sent body instead of failing quickly.
    std::optional<so::Duracao> espera_por_pedaco{};
    so::Redirecionamentos redirecionamentos = so::Redirecionamentos::MesmaOrigem;
    std::string corpo{};  // sent as a POST when not empty
  };
  const std::string ok = endereco("ok");
  const std::vector<Caso> casos = {
      {"status qualquer", endereco("status/503"), 503},
      {"no limite do corpo", endereco("corpo/" + std::to_string(CAP)), 200},
      {"tamanho anunciado acima do limite", endereco("corpo/" + std::to_string(CAP + 1)), so::FalhaHttps::AcimaDoLimite},
      {"pedaços além do limite", endereco("pedacos/" + std::to_string(3 * CAP)), so::FalhaHttps::AcimaDoLimite},
      {"servidor calado", endereco("parado"), so::FalhaHttps::TempoEsgotado, 300ms},
      {"corpo pela metade no limite", endereco("meio"), so::FalhaHttps::TempoEsgotado, 300ms},
      {"pedaço que não chega", endereco("meio"), so::FalhaHttps::TempoEsgotado, 600s, 300ms},
      {"para outro host", endereco("para/307?local=" + codificado(endereco("ok", OUTRO_HOST))),
       so::FalhaHttps::RedirecionamentoRecusado},
      {"para outra porta",
       endereco("para/307?local=" + codificado("https://" + std::string(HOST) + ":8443" + caminho("ok"))),
       so::FalhaHttps::RedirecionamentoRecusado},
      {"para http", endereco("para/301?local=" + codificado("http://" + std::string(HOST) + caminho("ok"))),
       so::FalhaHttps::RedirecionamentoRecusado},
      {"redirecionamento sem fim", endereco("laco"), so::FalhaHttps::RedirecionamentoRecusado},
      {"redirecionamento que o pedido não aceita", endereco("para/302?local=" + codificado(caminho("ok"))),
       so::FalhaHttps::RedirecionamentoRecusado, 20s, std::nullopt, so::Redirecionamentos::Nenhum},
      // A peer that goes while the body is still being written ends the request, not the program.
      {"conexão fechada durante o envio", endereco("fecha"), so::FalhaHttps::SemConexao, 20s, std::nullopt,
       so::Redirecionamentos::MesmaOrigem, std::string(8u << 20, 'c')},
      {"conexão recusada", endereco("ok", HOST_RECUSADO), so::FalhaHttps::SemConexao},
      {"host sem destino", "https://nao-mapeado.test/", so::FalhaHttps::SemConexao},
      {"endereço http", "http://servidor.quelmo.test/", so::FalhaHttps::EnderecoInvalido},
      {"endereço com usuário", "https://eu@servidor.quelmo.test/", so::FalhaHttps::EnderecoInvalido},
  };
  // One client serves every row, so it must still work after each failure, and the log read at the
  // end goes through it as well.
  auto c = cliente();
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    so::PedidoHttps p;
    p.endereco = caso.endereco;
    p.limite = caso.limite;
    p.limite_do_corpo = CAP;
    p.espera_por_pedaco = caso.espera_por_pedaco;
    p.redirecionamentos = caso.redirecionamentos;
    if (!caso.corpo.empty()) {
      p.verbo = "POST";
      p.corpo = caso.corpo;
    }
    const auto r = c->pedir(p);
    // get_if gives null when the row holds a failure, which picks the other branch.
    if (const auto* status = std::get_if<int>(&caso.esperado)) {
      ASSERT_TRUE(r) << so::descrever(r.error());
      EXPECT_EQ(r->status, *status);
    } else {
      ASSERT_FALSE(r) << r->status;
      EXPECT_EQ(r.error(), std::get<so::FalhaHttps>(caso.esperado)) << so::descrever(r.error());
    }
  }
  // Nothing followed a refused redirect.
  for (const auto& v : registro(*c, endereco("registro"))) EXPECT_NE(v.alvo, caminho("ok")) << v.verbo;
}

TEST_P(ContratoHttps, CertificadoDeOutraCaOuOutroNomeERecusado) {
  // Both ports are reached under the same host name, so only the certificate presented differs.
  // The strings are the names the log uses for each port's certificate.
  const std::pair<const char*, std::uint16_t> portas[] = {{"outro-nome", servidor_.outro_nome},
                                                          {"outra-ca-servidor", servidor_.outra_ca}};
  for (const auto& [certificado, porta] : portas) {
    SCOPED_TRACE(certificado);
    so::PedidoHttps p;
    p.verbo = "POST";
    p.endereco = endereco("ok");
    p.corpo = "segredo";
    // A new client for each port, because the map from host to port is given when the client is
    // made.
    const auto r = cliente(porta)->pedir(p);
    ASSERT_FALSE(r) << r->status;
    EXPECT_EQ(r.error(), so::FalhaHttps::Certificado) << so::descrever(r.error());
  }
  // Nothing of a request reaches a server that did not prove who it is.
  const std::string& porque = GetParam().envia_antes_de_recusar_outra_ca;
  // Read through the port with the good certificate, yet it lists what reached the others. With no
  // reason given, any entry is a failure; with one, entries under "outra-ca-servidor" are
  // tolerated and those under "outro-nome" still fail.
  for (const auto& v : registro(*cliente(), endereco("registro")))
    if (porque.empty() || v.certificado != "outra-ca-servidor") ADD_FAILURE() << v.certificado << " recebeu " << v.verbo;
  // Comes last because GTEST_SKIP returns at once; a failure added by the loop above still counts
  // as a failure.
  if (!porque.empty()) GTEST_SKIP() << "metade da outra CA: " << porque;
}

TEST_P(ContratoHttps, RedirecionamentoNaMesmaOrigemESeguido) {
  struct Caso {
    int codigo;
    const char* verbo_seguinte;  // 307 and 308 repeat the request; the others go on as a GET
  } casos[] = {{301, "GET"}, {302, "GET"}, {303, "GET"}, {307, "POST"}, {308, "POST"}};
  auto c = cliente();
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.codigo);
    // Through a path of the same origin, then the same origin written out in capitals.
    const std::string final = "https://SERVIDOR.quelmo.test" + caminho("ok?depois=" + std::to_string(caso.codigo));
    // Built from the inside out. The escapes in this value are escaped again in p.endereco (%3A
    // becomes %253A), so decoding the outer value once gives this path back intact.
    const std::string meio = caminho("para/" + std::to_string(caso.codigo) + "?local=" + codificado(final));
    so::PedidoHttps p;
    p.verbo = "POST";
    p.endereco = endereco("para/" + std::to_string(caso.codigo) + "?local=" + codificado(meio));
    // Not empty, so the last request shows whether the body was repeated or dropped.
    p.corpo = "{}";
    p.redirecionamentos = so::Redirecionamentos::MesmaOrigem;
    const auto r = c->pedir(p);
    ASSERT_TRUE(r) << so::descrever(r.error());
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->corpo, R"({"ok":true})");
  }
  const auto vistos = registro(*c, endereco("registro"));
  // Each case makes three requests, two to "para" and one to "ok", so five cases leave 15 entries.
  ASSERT_EQ(vistos.size(), 3 * std::size(casos));
  for (std::size_t i = 0; i < std::size(casos); ++i) {
    SCOPED_TRACE(casos[i].codigo);
    // The last of each group of three: for 307, i = 3 and the entry is 11.
    const auto& ultimo = vistos[3 * i + 2];
    EXPECT_EQ(ultimo.alvo, caminho("ok?depois=" + std::to_string(casos[i].codigo)));
    EXPECT_EQ(ultimo.verbo, casos[i].verbo_seguinte);
    // The std::string makes this compare text; two const char* would compare addresses.
    EXPECT_EQ(ultimo.corpo, std::string(casos[i].verbo_seguinte) == "POST" ? "{}" : "");
  }
}

TEST_P(ContratoHttps, ORecebedorLevaOCorpoEPodeParar) {
  constexpr std::size_t TAMANHO = 300'000;
  auto c = cliente();
  for (const bool parar : {false, true}) {
    SCOPED_TRACE(parar ? "para no primeiro pedaço" : "até o fim");
    std::string recebido;
    int pedacos = 0;
    so::PedidoHttps p;
    p.endereco = endereco("pedacos/" + std::to_string(TAMANHO));
    // The receiver writes to locals by reference, so they are declared before the request that
    // holds it. Returning false asks the client to stop, which must still end as a success with
    // status 200, not as a failure.
    p.ao_receber = [&](std::string_view d) {
      recebido += d;
      ++pedacos;
      return !parar;
    };
    const auto r = c->pedir(p);
    ASSERT_TRUE(r) << so::descrever(r.error());
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(r->corpo.empty());
    if (parar) {
      // No further call may follow the one that returned false, and the piece it got must be
      // shorter than the whole body.
      EXPECT_EQ(pedacos, 1);
      EXPECT_LT(recebido.size(), TAMANHO);
    } else {
      EXPECT_EQ(recebido, std::string(TAMANHO, 'x'));
    }
  }
}

TEST_P(ContratoHttps, PedidosAoMesmoTempo) {
  auto c = cliente();
  constexpr int N = 4;
  // Sized in advance so that each thread writes its own element and nothing reallocates. It starts
  // out as failures, so a slot that was never written fails the check below.
  std::vector<so::ResultadoHttps> respostas(N, std::unexpected(so::FalhaHttps::SemConexao));
  {
    // The inner scope ends by destroying the jthreads, which joins them, so all the answers are
    // written before they are read.
    std::vector<std::jthread> threads;
    for (int i = 0; i < N; ++i)
      threads.emplace_back([&, i] {
        so::PedidoHttps p;
        p.endereco = endereco("ok?i=" + std::to_string(i));
        // The client is the only object used by all the threads at once; the request is local and
        // i is captured by value, as the loop goes on changing its own.
        respostas[static_cast<std::size_t>(i)] = c->pedir(p);
      });
  }
  for (const auto& r : respostas) {
    ASSERT_TRUE(r) << so::descrever(r.error());
    EXPECT_EQ(r->corpo, R"({"ok":true})");
  }
}

}  // namespace quelmo::testes
