// Picking the game's server out of its established connections.
#include <gtest/gtest.h>

#include "rede/servidor_do_jogo.hpp"

namespace quelmo::testes {
namespace {

TEST(ServidorDoJogo, UmSoCandidatoPublicoForaDasPortasDaWeb) {
  struct Caso {
    const char* saida;
    // Address and port joined by a colon; an IPv6 address gets no brackets, as in
    // 2001:db8::5:27015.
    std::optional<std::string> servidor;
  } casos[] = {
      {R"([{"RemoteAddress":"203.0.113.5","RemotePort":30120},{"RemoteAddress":"198.18.9.9","RemotePort":443}])",
       "203.0.113.5:30120"},
      {R"( [{"RemoteAddress":"203.0.113.5","RemotePort":30120},{"RemotePort":30120,"RemoteAddress":"203.0.113.5"}])",
       "203.0.113.5:30120"},
      {R"([{"RemoteAddress":"203.0.113.5","RemotePort":30120},{"RemoteAddress":"198.51.100.7","RemotePort":27015}])",
       std::nullopt},
      {R"([{"RemoteAddress":"192.168.1.1","RemotePort":1},{"RemoteAddress":"10.1.2.3","RemotePort":1},)"
       R"({"RemoteAddress":"172.20.0.1","RemotePort":1},{"RemoteAddress":"127.0.0.1","RemotePort":1},)"
       R"({"RemoteAddress":"::1","RemotePort":1},{"RemoteAddress":"fe80::1","RemotePort":1},)"
       R"({"RemoteAddress":"169.254.0.1","RemotePort":1},{"RemoteAddress":"239.1.1.1","RemotePort":1},)"
       R"({"RemoteAddress":"255.255.255.255","RemotePort":1},{"RemoteAddress":"fd00::1","RemotePort":1}])",
       std::nullopt},
      {R"([{"RemoteAddress":"172.32.0.1","RemotePort":5000}])", "172.32.0.1:5000"},
      {R"([["100.64.0.1",5000],{"RemoteAddress":"8.8.8.8","RemotePort":3478},{"RemoteAddress":"8.8.4.4","RemotePort":8080}])",
       "100.64.0.1:5000"},
      {R"([{"RemoteAddress":"2001:db8::5","RemotePort":27015}])", "2001:db8::5:27015"},
      {R"([{"RemoteAddress":"203.0.113.5"},{"RemoteAddress":null,"RemotePort":1},{"RemoteAddress":"x","RemotePort":2},)"
       R"({"RemoteAddress":"203.0.113.6:1","RemotePort":3},{"RemoteAddress":"203.0.113.7","RemotePort":4}])",
       "203.0.113.7:4"},
      {"[]", std::nullopt},
      {"", std::nullopt},
      {R"({"RemoteAddress":"203.0.113.5","RemotePort":30120})", std::nullopt},
      {R"([{"RemoteAddress":"203.0.113.5","RemotePort":30120,"RemotePort":1}])", std::nullopt},
      {R"([{"RemoteAddress":"203.0.113.5","RemotePort":30120})", std::nullopt},
  };
  for (const auto& c : casos) {
    // Prints the input with a failure, since the rows share one assertion.
    SCOPED_TRACE(c.saida);
    EXPECT_EQ(rede::servidor_da_lista_de_conexoes(c.saida), c.servidor);
  }
}

}  // namespace
}  // namespace quelmo::testes
