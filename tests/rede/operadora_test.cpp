// The provider lookup: the reply's reading, the display-name rules, the token's sources, and the
// requests to a stand-in of the service (what is sent, each refusal's text, the run's cache).
#include <gtest/gtest.h>

#include "../comum/servidor_substituto.hpp"
#include "app/ambiente_do_app.hpp"
#include "base/textos.hpp"
#include "rede/operadora.hpp"
#include "simulado/maquina/maquina.hpp"
#include "so/pastas.hpp"

namespace quelmo::teste {
namespace {

// Dereferences the parse without a check, so pass it only literals that are valid addresses.
so::EnderecoIp ip(const char* t) { return *so::ler_endereco_ip(t); }

// Reading has two stages that fail differently: ler_resposta_lite refuses text of the wrong shape,
// and registro_da_resposta refuses a well-formed reply that names no owner.
TEST(Operadora, NomeENumeroDaResposta) {
  struct Caso {
    const char* corpo;
    const char* nome;  // nullptr: the failure below
    std::optional<std::uint32_t> asn;
    const char* falha;
  } casos[] = {
      {R"({"asn":"AS26615","as_name":"TIM S A"})", "TIM", 26615, nullptr},  // the number decides
      {R"({"as_name":"TELEFÔNICA BRASIL S.A"})", "Vivo", std::nullopt, nullptr},
      {R"({"asn":"AS64512","as_name":"Exemplo Telecom Ltda."})", "Exemplo Telecom", 64512, nullptr},
      {R"({"as_name":"Provedor Exemplo LTDA - ME"})", "Provedor Exemplo", std::nullopt, nullptr},
      {R"({"asn":"as12345","as_name":"tim s/a"})", "TIM", 12345, nullptr},
      {R"({"asn":"AS","as_name":"Claro NXT Telecomunicacoes"})", "Claro", std::nullopt, nullptr},
      {R"({"asn":" AS+7738 ","as_name":"x"})", "Oi", 7738, nullptr},
      {R"({"asn":"AS4294967296","as_name":"Rede Grande Inc"})", "Rede Grande", std::nullopt, nullptr},
      {R"({"asn":"AS-5","as_name":"Rede, Ltd."})", "Rede", std::nullopt, nullptr},
      {R"({"as_name":"...","country_code":"BR","outro":[1]})", "...", std::nullopt, nullptr},
      {R"({"asn":"AS1","as_name":null})", nullptr, std::nullopt, "o IPinfo não conhece o dono deste endereço"},
      {R"({"as_name":"  "})", nullptr, std::nullopt, "o IPinfo não conhece o dono deste endereço"},
  };
  // Where the number does not settle the name, known names are matched regardless of case (tim s/a
  // gives TIM) and company endings are cut (Provedor Exemplo LTDA - ME gives Provedor Exemplo). A
  // number that cannot be used is dropped without losing the reply: 4294967296 is one past the
  // 32-bit maximum, and AS-5 is negative. Blanks and a plus sign around the digits are accepted.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.corpo);
    const auto lida = rede::ler_resposta_lite(c.corpo);
    // Holds even for the cases that end in failure: a null or blank as_name is still a readable
    // reply.
    ASSERT_TRUE(lida) << lida.error();
    const auto r = rede::registro_da_resposta(*lida);
    if (c.nome) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(r->nome, c.nome);
      EXPECT_EQ(r->asn, c.asn);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.falha);
    }
  }
  // Refused at the first stage: a repeated key, a number where asn must be text, a body that is
  // not JSON, an array, and anything left after the object.
  for (const char* ilegivel : {R"({"as_name":"a","as_name":"b"})", R"({"asn":26615,"as_name":"x"})", "<html>", "[]",
                               R"({"as_name":"x"} x)"})
    EXPECT_FALSE(rede::ler_resposta_lite(ilegivel)) << ilegivel;
}

TEST(Operadora, QuaisEnderecosValemAConsulta) {
  for (const char* fora : {"10.1.2.3", "100.64.0.1", "100.127.255.255", "127.0.0.1", "169.254.1.1", "172.31.0.1",
                           "192.168.0.1", "192.0.2.10", "198.51.100.1", "203.0.113.5", "224.0.0.1", "255.255.255.255",
                           "0.1.2.3", "::", "::1", "ff02::1", "fe80::1", "fd00::1"})
    EXPECT_FALSE(rede::vale_consultar_operadora(ip(fora))) << fora;
  for (const char* dentro : {"198.18.0.1", "100.128.0.1", "172.32.0.1", "8.8.8.8", "2001:db8::1", "2800:3f0::1"})
    EXPECT_TRUE(rede::vale_consultar_operadora(ip(dentro))) << dentro;
}

constexpr const char* CAMINHO_DA_CHAVE = "rede\\ipinfo_token.txt";

class ConsultaDaOperadora : public ComPc {
 protected:
  ConsultaDaOperadora()
      // Real time: the stand-in is a real TLS server, and the lookup's 5 s on a ×100 clock would be
      // 50 ms for the handshake on a loaded machine.
      : ComPc(so::simulado::MaquinaDeTeste().fator_do_relogio(1).ambiente("QUELMO_IPINFO_TOKEN", "chave-do-ambiente")),
        s_(pc_.maquina->relogio_compartilhado()) {
    mapear(*pc_.maquina, std::string(rede::host_do_ipinfo()), s_);
  }
  void chave_no_arquivo(std::string_view texto) {
    guardado(base::juntar_caminho(base::obter_pasta_de_dados(), CAMINHO_DA_CHAVE), texto);
  }
  ServidorSubstituto s_;
};

// Two addresses with the same reply are needed because an answer is kept for the run: asking for
// the first one again with a new token would send nothing, and the second header could not be
// seen.
TEST_F(ConsultaDaOperadora, ChaveDoArquivoOuDoAmbiente) {
  s_.rota("GET", "/lite/198.18.1.1", {.corpo = R"({"asn":"AS26615","as_name":"TIM S A"})"});
  s_.rota("GET", "/lite/198.18.1.2", {.corpo = R"({"asn":"AS26615","as_name":"TIM S A"})"});
  // Only blanks in the file: the environment's token.
  chave_no_arquivo(" \r\n");
  auto r = rede::consultar_operadora(ip("198.18.1.1"));
  ASSERT_TRUE(std::holds_alternative<rede::Encontrada>(r));
  EXPECT_EQ(std::get<rede::Encontrada>(r).registro, (rede::RegistroDaOperadora{"TIM", 26615}));
  // The file wins over the environment once it holds something, and the line ending must be
  // trimmed or it would end up inside the Authorization header.
  chave_no_arquivo("chave-do-arquivo\r\n");
  r = rede::consultar_operadora(ip("198.18.1.2"));
  ASSERT_TRUE(std::holds_alternative<rede::Encontrada>(r));
  const auto pedidos = s_.pedidos();
  // Stops here if a request is missing, since the lines below index both.
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].cabecalho("Authorization"), "Bearer chave-do-ambiente");
  EXPECT_EQ(pedidos[1].cabecalho("Authorization"), "Bearer chave-do-arquivo");
  EXPECT_EQ(pedidos[1].alvo, "/lite/198.18.1.2");
  EXPECT_EQ(pedidos[1].cabecalho("User-Agent"), "QUELMO/4.0.1");

  // Asked once per run: neither token nor service is needed again.
  chave_no_arquivo("");
  // With the file blank and the variable removed, no token is left, so the success that follows
  // has to come from the kept answer.
  so::sistema().definir_ambiente("QUELMO_IPINFO_TOKEN", std::nullopt);
  EXPECT_EQ(rede::ler_chave_do_ipinfo(), std::nullopt);
  r = rede::consultar_operadora(ip("198.18.1.1"));
  ASSERT_TRUE(std::holds_alternative<rede::Encontrada>(r));
  // An address not asked before does need the token and ends as SemChave. The private address on
  // the next line gives NaoPublico even without a token, so the address is judged before the token
  // is.
  EXPECT_TRUE(std::holds_alternative<rede::SemChave>(rede::consultar_operadora(ip("198.18.1.3"))));
  EXPECT_TRUE(std::holds_alternative<rede::NaoPublico>(rede::consultar_operadora(ip("192.168.0.1"))));
  // Still the two requests from the start: the kept answer, the missing token and the private
  // address sent nothing.
  EXPECT_EQ(s_.pedidos().size(), 2u);
}

// The redirect is refused instead of followed, the 100 KiB body is stopped by the size limit
// before it is judged as JSON, and headers delayed by 6 s outlast the lookup's 5 s, which takes
// real time on this clock.
TEST_F(ConsultaDaOperadora, CadaRecusaComSeuTexto) {
  struct Caso {
    const char* endereco;
    teste::RespostaSubstituta resposta;
    std::string texto;
  } casos[] = {
      {"198.18.2.1", {.status = 401}, "o IPinfo recusou a chave"},
      {"198.18.2.2", {.status = 403}, "o IPinfo recusou a chave"},
      {"198.18.2.3", {.status = 429}, "o IPinfo pediu para esperar"},
      {"198.18.2.4", {.status = 500}, "o IPinfo respondeu 500"},
      {"198.18.2.5", {.status = 302, .para = "/lite/198.18.2.6"}, "sem resposta do IPinfo: redirecionamento recusado"},
      {"198.18.2.7", {.corpo = "<html>", .tipo = "text/html"}, "resposta ilegível: "},
      {"198.18.2.8", {.corpo = R"({"asn":"AS1"})"}, "o IPinfo não conhece o dono deste endereço"},
      {"198.18.2.9", {.corpo = std::string(100 << 10, ' ')}, "resposta acima do limite"},
      {"198.18.2.10", {.cabecalhos_em = std::chrono::seconds(6)}, "sem resposta do IPinfo: tempo esgotado"},
  };
  // Each case has its own address, so no result can come from an earlier one.
  for (auto& c : casos) {
    s_.rota("GET", std::string("/lite/") + c.endereco, c.resposta);
    const auto r = rede::consultar_operadora(ip(c.endereco));
    ASSERT_TRUE(std::holds_alternative<rede::FalhaDaConsulta>(r)) << c.endereco;
    EXPECT_TRUE(std::get<rede::FalhaDaConsulta>(r).texto.starts_with(c.texto)) << std::get<rede::FalhaDaConsulta>(r).texto;
    // The token was sent with the request but must not show up in a text that may reach the screen
    // or a log.
    EXPECT_EQ(std::get<rede::FalhaDaConsulta>(r).texto.find("chave-do-ambiente"), std::string::npos);
  }
  // A failure is not kept: the next lookup asks again.
  s_.rota("GET", "/lite/198.18.2.1", {.corpo = R"({"as_name":"Algar Telecom S/A"})"});
  const auto r = rede::consultar_operadora(ip("198.18.2.1"));
  ASSERT_TRUE(std::holds_alternative<rede::Encontrada>(r));
  EXPECT_EQ(std::get<rede::Encontrada>(r).registro.nome, "Algar");
  s_.parar();
  // A new address is required: the one just found would be answered from memory and the stopped
  // server would go unnoticed.
  const auto sem = rede::consultar_operadora(ip("198.18.2.11"));
  ASSERT_TRUE(std::holds_alternative<rede::FalhaDaConsulta>(sem));
  EXPECT_EQ(std::get<rede::FalhaDaConsulta>(sem).texto, "sem resposta do IPinfo: sem conexão");
}

}  // namespace
}  // namespace quelmo::teste
