// The real HTTPS client on the simulated PC against stand-ins on 127.0.0.1: what goes out, the time
// limit counted on the machine's clock from connecting to the last body byte, the certificate and the
// redirects; and the refusal texts read from an error answer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../comum/servidor_substituto.hpp"
#include "comunidade/servidor.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::comunidade {
namespace {

using namespace std::chrono_literals;
using teste::RespostaSubstituta;
using teste::ServidorSubstituto;

constexpr const char* HOST = "servidor.quelmo.test";
constexpr const char* RECEITAS = "/v1/comunidade/receitas";

// A code counts only under its own status: sem_backup gives its text with 404, not with 400 or
// 500. The body must be one whole JSON object with the code spelled exactly and no repeated key;
// extra fields do no harm. With 429 the text is the same whether the body is empty, HTML or JSON.
TEST(ErroDoServidor, TextoPorStatusECodigo) {
  // 31 bytes before the filler and 2 after it make 65,569 bytes: valid JSON with a known code,
  // refused for its size alone.
  const std::string grande = R"({"erro":"backup_invalido","x":")" + std::string(64 * 1024, 'a') + "\"}";
  struct Caso {
    int status;
    std::string corpo;
    std::string_view texto;
  } casos[] = {
      {400, R"({"erro":"backup_invalido"})", TEXTO_BACKUP_GRANDE},
      {400, R"({"erro":"backup_invalido","detalhe":1,"outro":[]})", TEXTO_BACKUP_GRANDE},
      {400, R"({"erro":"backup_invalido "})", TEXTO_SEM_CONTATO},
      {400, "", TEXTO_SEM_CONTATO},
      {400, R"({"erro":"sem_backup"})", TEXTO_SEM_CONTATO},
      {400, R"({"erro":"backup_invalido","erro":"backup_invalido"})", TEXTO_SEM_CONTATO},
      {400, R"({"erro":"backup_invalido"} x)", TEXTO_SEM_CONTATO},
      {400, grande, TEXTO_SEM_CONTATO},
      {404, R"({"erro":"sem_backup"})", TEXTO_SEM_BACKUP},
      {404, R"({"erro":1})", TEXTO_SEM_CONTATO},
      {404, "não é json", TEXTO_SEM_CONTATO},
      {429, "", TEXTO_MUITOS_PEDIDOS},
      {429, "<html>", TEXTO_MUITOS_PEDIDOS},
      {429, R"({"erro":"qualquer"})", TEXTO_MUITOS_PEDIDOS},
      {500, R"({"erro":"sem_backup"})", TEXTO_SEM_CONTATO},
      {302, "", TEXTO_SEM_CONTATO},
  };
  // The body is cut to 80 characters in the message, or a failure on `grande` would print more
  // than 64 KiB.
  for (const auto& c : casos) EXPECT_EQ(ler_erro_do_servidor(c.status, c.corpo), c.texto) << c.status << " " << c.corpo.substr(0, 80);
  // Exactly at the cap the code still counts.
  const std::string no_limite = R"({"erro":"backup_invalido","x":")" + std::string(64 * 1024 - 33, 'a') + "\"}";
  // The 33 taken off above is the JSON around the filler (31 + 2). If that text changes and the
  // number does not, this stops the test before it checks the wrong boundary.
  ASSERT_EQ(no_limite.size(), 64u * 1024);
  EXPECT_EQ(ler_erro_do_servidor(400, no_limite), TEXTO_BACKUP_GRANDE);
  // A trailing space is legal JSON, so only the size, now 65,537 bytes, can cause the refusal.
  EXPECT_EQ(ler_erro_do_servidor(400, no_limite + " "), TEXTO_SEM_CONTATO);
}

// Accepted addresses come out normalised: host in lower case, port 443 when none is written, "/"
// for a missing path (also before a bare query) and no fragment. An empty port, 0 and 65536 are
// refused, not replaced by the default.
TEST(EnderecoHttps, SoHttpsSemUsuarioComPortaValida) {
  using E = so::EnderecoHttps;
  const std::vector<std::pair<std::string, std::optional<E>>> casos = {
      {"https://Servidor.Quelmo.test/v1/x?a=1", E{"servidor.quelmo.test", 443, "/v1/x?a=1"}},
      {"HTTPS://h.test:8443", E{"h.test", 8443, "/"}},
      {"https://h.test?q", E{"h.test", 443, "/?q"}},
      {"https://h.test/a#frag", E{"h.test", 443, "/a"}},
      {"http://h.test/", std::nullopt},
      {"https://user@h.test/", std::nullopt},
      {"https://h.test:0/", std::nullopt},
      {"https://h.test:65536/", std::nullopt},
      {"https://h.test:/", std::nullopt},
      {"https:///x", std::nullopt},
      {"https://h_t.test/", std::nullopt},
      {"//h.test/", std::nullopt},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(so::ler_endereco_https(texto), esperado) << texto;
}

class ClienteHttps : public ::testing::Test {
 protected:
  // ×10: the stand-in's delays and the client's limit are tenths of a second apart in real time.
  explicit ClienteHttps(double fator = 10)
      : pc_(so::simulado::MaquinaDeTeste().fator_do_relogio(fator).criar()), guarda_(pc_.plataforma) {}

  ServidorSubstituto& servidor(const std::string& certificado = "servidor") {
    servidores_.push_back(std::make_unique<ServidorSubstituto>(pc_.maquina->relogio_compartilhado(), certificado));
    teste::mapear(*pc_.maquina, HOST, *servidores_.back());
    return *servidores_.back();
  }

  // `consulta` brings its own "?". The client is made anew on each call, so it sees the machine as
  // the test has just left it.
  so::ResultadoHttps receitas(std::string consulta = {}) {
    auto c = cliente_do_servidor();
    EXPECT_TRUE(c) << c.error();
    return c->get(std::string(endereco_do_servidor()) + RECEITAS + consulta);
  }

  so::simulado::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
  std::vector<std::unique_ptr<ServidorSubstituto>> servidores_;
};

TEST_F(ClienteHttps, ConsultaChegaInteiraEComAsChavesNaOrdem) {
  auto& s = servidor();
  s.rota("GET", RECEITAS, {.corpo = R"({"receitas":[],"minimo":5})"});
  // Ends in characters that mean something in a query: "F & +" must travel as "F+%26+%2B", with
  // the space as "+" and the real plus sign escaped.
  const std::string cpu = "Intel(R) Core(TM) i5-12400F & +";
  const auto r = receitas("?" + codificar_consulta({{"cpu", cpu}, {"gpu", "RTX 4060 Ti/8GB=sim"}, {"jogo", "Força"}}));
  ASSERT_TRUE(r) << so::descrever(r.error());
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->corpo, R"({"receitas":[],"minimo":5})");
  const auto log = s.pedidos();
  ASSERT_EQ(log.size(), 1u);
  // The order of the keys can be checked only on the raw target, since the decoded multimap sorts
  // them.
  EXPECT_EQ(log[0].alvo, std::string(RECEITAS) +
                             "?cpu=Intel%28R%29+Core%28TM%29+i5-12400F+%26+%2B&gpu=RTX+4060+Ti%2F8GB%3Dsim&jogo=For%C3%A7a");
  const std::multimap<std::string, std::string> esperada = {{"cpu", cpu}, {"gpu", "RTX 4060 Ti/8GB=sim"}, {"jogo", "Força"}};
  EXPECT_EQ(log[0].consulta, esperada);
  EXPECT_EQ(ServidorSubstituto::problemas(log[0]), std::vector<std::string>{});
}

TEST_F(ClienteHttps, PostLevaJsonCompactoESoOsCabecalhosDoPrograma) {
  auto& s = servidor();
  s.rota("POST", "/v1/nuvem/ler", {.status = 404, .corpo = R"({"erro":"sem_backup"})"});
  auto c = cliente_do_servidor();
  ASSERT_TRUE(c);
  // nlohmann::json sorts object keys, so "chave" is sent before "maquina" whatever the order here;
  // the spaces inside " k " must survive.
  const nlohmann::json corpo = {{"maquina", "m-1"}, {"chave", " k "}};
  const auto r = c->post_json(std::string(endereco_do_servidor()) + "/v1/nuvem/ler", corpo.dump());
  // A 404 is still an answer: the client fails only when no usable response came, and the status
  // is judged afterwards by `ler_erro_do_servidor`.
  ASSERT_TRUE(r);
  EXPECT_EQ(ler_erro_do_servidor(r->status, r->corpo), TEXTO_SEM_BACKUP);
  const auto log = s.pedidos();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].corpo, R"({"chave":" k ","maquina":"m-1"})");
  EXPECT_EQ(ServidorSubstituto::problemas(log[0]), std::vector<std::string>{});
}

TEST_F(ClienteHttps, CadaModoDeFalhaTerminaComoDeve) {
  const std::string grande(16u * 1024 * 1024 + 1, 'x');
  struct Caso {
    const char* nome;
    RespostaSubstituta resposta;
    std::optional<so::FalhaHttps> falha;  // none: answered with the route's status
  };
  // In the slow body, ten pieces of 20 bytes leave 3.8 s apart, from 5.8 s to 40 s. No single gap
  // is long, so only a limit over the whole request ends it. The last case redirects to itself and
  // must end as a refusal, not loop.
  const std::vector<Caso> casos = {
      {"cabeçalhos depois do limite", {.cabecalhos_em = 25s}, so::FalhaHttps::TempoEsgotado},
      {"corpo aos poucos além do limite", {.corpo = std::string(200, 'a'), .cabecalhos_em = 2s, .corpo_completo_em = 40s},
       so::FalhaHttps::TempoEsgotado},
      {"parado", {.parado = true}, so::FalhaHttps::TempoEsgotado},
      {"status qualquer", {.status = 503, .corpo = "<html>"}, std::nullopt},
      {"acima do limite", {.corpo = grande}, so::FalhaHttps::AcimaDoLimite},
      {"307 para outra origem", {.status = 307, .para = "https://outro.quelmo.test/v1/comunidade/receitas"},
       so::FalhaHttps::RedirecionamentoRecusado},
      {"307 para outra porta", {.status = 307, .para = "https://servidor.quelmo.test:8443/v1/comunidade/receitas"},
       so::FalhaHttps::RedirecionamentoRecusado},
      {"301 para http", {.status = 301, .para = "http://servidor.quelmo.test/v1/comunidade/receitas"},
       so::FalhaHttps::RedirecionamentoRecusado},
      {"redirecionamento sem fim", {.status = 302, .para = RECEITAS}, so::FalhaHttps::RedirecionamentoRecusado},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Lives for one case only: its destructor wakes a handler still stalled or sleeping after the
    // client gave up, so the next case starts with a fresh server and an empty log.
    ServidorSubstituto s(pc_.maquina->relogio_compartilhado());
    teste::mapear(*pc_.maquina, HOST, s);
    s.rota("GET", RECEITAS, c.resposta);
    const auto r = receitas();
    if (c.falha) {
      ASSERT_FALSE(r) << r->status;
      EXPECT_EQ(r.error(), *c.falha) << so::descrever(r.error());
    } else {
      ASSERT_TRUE(r) << so::descrever(r.error());
      EXPECT_EQ(r->status, c.resposta.status);
      EXPECT_EQ(ler_erro_do_servidor(r->status, r->corpo), TEXTO_SEM_CONTATO);
    }
  }
}

TEST_F(ClienteHttps, LimiteContaAteOUltimoByteDoCorpo) {
  auto& s = servidor();
  const std::string corpo(100, 'b');
  // Both routes send their headers at 10 s, so only the body tells them apart: pieces every 0.5 s
  // up to 15 s here, every 2 s up to 30 s in the next. A limit that stopped at the headers would
  // let both through.
  s.rota("GET", "/quinze", {.corpo = corpo, .cabecalhos_em = 10s, .corpo_completo_em = 15s});
  s.rota("GET", "/trinta", {.corpo = corpo, .cabecalhos_em = 10s, .corpo_completo_em = 30s});
  auto c = cliente_do_servidor();
  ASSERT_TRUE(c);
  const auto a = c->get(std::string(endereco_do_servidor()) + "/quinze");
  ASSERT_TRUE(a) << so::descrever(a.error());
  EXPECT_EQ(a->corpo, corpo);
  const auto b = c->get(std::string(endereco_do_servidor()) + "/trinta");
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error(), so::FalhaHttps::TempoEsgotado);
}

TEST_F(ClienteHttps, CertificadoDeOutraCaOuOutroNomeERecusado) {
  // The first has the right names from a CA the client does not trust, the second a trusted CA
  // with the wrong name: each check has to refuse on its own.
  for (const char* certificado : {"outra-ca-servidor", "outro-nome"}) {
    SCOPED_TRACE(certificado);
    auto& s = servidor(certificado);
    s.rota("GET", RECEITAS, {.corpo = "{}"});
    const auto r = receitas();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), so::FalhaHttps::Certificado);
    // The log is filled only once a request has been read, so an empty one shows the client gave
    // up during the TLS handshake.
    EXPECT_TRUE(s.pedidos().empty()) << "nada do pedido chega a quem não provou quem é";
  }
}

TEST_F(ClienteHttps, RedirecionamentoNaMesmaOrigemESeguido) {
  auto& s = servidor();
  s.rota("POST", "/v1/velho", {.status = 301, .para = "/v1/novo"});
  // An absolute address with the host in capitals is still the same origin, as host names ignore
  // case.
  s.rota("GET", "/v1/novo", {.status = 307, .para = "https://SERVIDOR.quelmo.test/v1/final"});
  s.rota("GET", "/v1/final", {.corpo = R"({"ok":true})"});
  auto c = cliente_do_servidor();
  ASSERT_TRUE(c);
  const auto r = c->post_json(std::string(endereco_do_servidor()) + "/v1/velho", "{}");
  ASSERT_TRUE(r) << so::descrever(r.error());
  EXPECT_EQ(r->corpo, R"({"ok":true})");
  const auto log = s.pedidos();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].alvo, "/v1/final");
}

TEST_F(ClienteHttps, SemConexaoForaDosNomesMapeados) {
  auto& s = servidor();
  s.rota("GET", RECEITAS, {.corpo = "{}"});
  auto c = cliente_do_servidor();
  ASSERT_TRUE(c);
  const auto fora = c->get("https://nao-mapeado.test/v1/comunidade/receitas");
  ASSERT_FALSE(fora);
  EXPECT_EQ(fora.error(), so::FalhaHttps::SemConexao);
  // The host is mapped and its server is up, so this refusal comes from the scheme alone, with an
  // error different from a failed connection.
  const auto http = c->get("http://servidor.quelmo.test/v1/comunidade/receitas");
  ASSERT_FALSE(http);
  EXPECT_EQ(http.error(), so::FalhaHttps::EnderecoInvalido);

  pc_.maquina->mudar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.falhas.push_back({"https.pedido", HOST, {}, 1});
    return {};
  });
  const auto regra = receitas();
  ASSERT_FALSE(regra);
  EXPECT_EQ(regra.error(), so::FalhaHttps::SemConexao);

  // Stopping by hand closes the port while the object stays alive for its log to be read; the
  // destructor's later call finds it stopped and returns.
  s.parar();
  const auto parado = receitas();
  ASSERT_FALSE(parado);
  EXPECT_EQ(parado.error(), so::FalhaHttps::SemConexao);
  EXPECT_TRUE(s.pedidos().empty());
}

TEST(ClienteSemPlataformaHttps, NaoPreparaAConexao) {
  auto pc = so::simulado::MaquinaDeTeste().criar();
  // A copy of the platform, so dropping its HTTPS part leaves the pointer held by `pc` untouched.
  // The failure must come when the client is made, before there is an address to call.
  auto p = std::make_shared<so::Plataforma>(*pc.plataforma);
  p->https.reset();
  so::GuardaDePlataforma g(p);
  const auto c = cliente_do_servidor();
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), TEXTO_SEM_PREPARO);
}

}  // namespace
}  // namespace quelmo::comunidade
