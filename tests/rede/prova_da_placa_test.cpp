// The adapter test's rules: the keep rule at its limits, a property reading taken apart, the summary
// and the history id.
#include <gtest/gtest.h>

#include <limits>

#include "rede/prova_da_placa.hpp"

namespace quelmo::testes {
namespace {

rede::JanelaDeRede janela(double ping, double variacao, double perda) { return {"Ethernet", 0, ping, variacao, perda}; }

TEST(ProvaDaPlaca, RegraDeFicar) {
  const auto antes = janela(20, 10.0, 1.0);
  struct Caso {
    std::optional<rede::JanelaDeRede> depois;
    bool fica;
  } casos[] = {
      {janela(22, 8.5, 1.0), true},    // exactly 15 % less, median exactly 2 ms higher
      {janela(20, 8.6, 1.0), false},   // not enough of a fall
      {janela(22.1, 5, 1.0), false},   // median 2.1 ms higher
      {janela(20, 5, 1.6), false},     // loss 0.6 points higher
      {janela(20, 5, 1.5), true},      // loss 0.5 points higher
      {std::nullopt, false},           // no answer after the change
  };
  for (const auto& c : casos) EXPECT_EQ(rede::mudanca_fica(antes, c.depois), c.fica) << (c.depois ? c.depois->variacao_ms : -1);
  EXPECT_FALSE(rede::mudanca_fica(janela(20, 0, 0), janela(20, 0, 0)));  // a steady ping keeps nothing
}

// Pings of 20 ms between peaks that cycle through `picos`: the successive differences are the peaks,
// each twice, so their mean and spread are the pattern's.
rede::SerieDePing entre_picos(std::initializer_list<std::uint32_t> picos, int voltas = 10) {
  rede::SerieDePing s;
  for (int v = 0; v < voltas; ++v)
    for (std::uint32_t p : picos) {
      s.push_back(20);
      s.push_back(20 + p);
    }
  s.push_back(20);
  return s;
}

// A fall of 15 % or more is kept only when it stands out of both windows' noise.
TEST(ProvaDaPlaca, QuedaAlemDoRuido) {
  struct Caso {
    const char* nome;
    rede::SerieDePing antes, depois;
    bool fica;
  } casos[] = {
      {"variação cai à metade, constante", entre_picos({9, 11}), entre_picos({4, 6}), true},
      {"20 % a menos dentro do ruído", entre_picos({1, 19}), entre_picos({0, 16}), false},
      {"firme mas menos de 15 %", entre_picos({9, 11}), entre_picos({9, 10}), false},
      {"sem resposta depois", entre_picos({9, 11}), rede::SerieDePing(10, std::nullopt), false},
  };
  for (const auto& c : casos) EXPECT_EQ(rede::mudanca_provada(c.antes, c.depois), c.fica) << c.nome;
}

TEST(ProvaDaPlaca, LeituraDaPropriedade) {
  using L = rede::LeituraDaPropriedade;
  EXPECT_EQ(rede::ler_propriedade_da_placa(" 1 |0, 1,,2 "), (L{"1", {"0", "1", "2"}}));
  EXPECT_EQ(rede::ler_propriedade_da_placa("1|"), (L{"1", {}}));
  EXPECT_EQ(rede::ler_propriedade_da_placa("3|0,1|2"), (L{"3", {"0", "1|2"}}));
  EXPECT_EQ(rede::ler_propriedade_da_placa("1"), std::nullopt);
  EXPECT_EQ(rede::ler_propriedade_da_placa(" |0,1"), std::nullopt);
}

TEST(ProvaDaPlaca, FrasesEId) {
  EXPECT_EQ(rede::frase_da_prova(3, 1), "1 de 3 mudanças melhoraram o ping nesta placa e ficaram (no histórico, com desfazer).");
  EXPECT_EQ(rede::frase_da_prova(2, 0), "Nenhuma mudança melhorou o ping nesta placa: tudo voltou como estava.");
  // A run that kept one option and then could not put another back: the kept one, then that one.
  EXPECT_EQ(rede::frase_da_prova_com_volta_falha(2, 1, "Não consegui voltar a opção como estava (x): …"),
            "1 de 2 mudanças melhoraram o ping nesta placa e ficaram (no histórico, com desfazer). Não consegui voltar a "
            "opção como estava (x): …");
  EXPECT_EQ(rede::frase_da_prova_com_volta_falha(1, 0, "Não consegui voltar a opção como estava (x): …"),
            "Não consegui voltar a opção como estava (x): …");
  EXPECT_EQ(rede::frase_da_prova(0, 0),
            "Esta placa já está como o teste deixaria, ou o driver não mostra essas opções. Nada a mudar.");
  EXPECT_EQ(rede::formatar_variacao(3.45), "3,5");
  EXPECT_EQ(rede::formatar_variacao(12), "12,0");
  EXPECT_EQ(rede::id_da_prova_da_placa("*InterruptModeration"), "placa_prova:InterruptModeration");
  EXPECT_EQ(rede::id_da_prova_da_placa("EEELinkAdvertisement"), "placa_prova:EEELinkAdvertisement");
}

// Variations unrounded, a missing or non-finite one null, fields in the page's order.
TEST(ProvaDaPlaca, RespostaEmJson) {
  rede::ProvaDaPlaca p{"Ethernet",
                       {{"Moderação de interrupção", rede::Desfecho::Ficou, 3.125, 1.0625, "Ficou: …"},
                        {"Controle de fluxo", rede::Desfecho::Recusado, std::numeric_limits<double>::infinity(),
                         std::nullopt, "O driver da placa recusou: x"}},
                       "1 de 2"};
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(p)),
            R"({"placa":"Ethernet","tentativas":[{"nome":"Moderação de interrupção","desfecho":"Ficou",)"
            R"("variacao_antes_ms":3.125,"variacao_depois_ms":1.0625,"frase":"Ficou: …"},{"nome":"Controle de fluxo",)"
            R"("desfecho":"Recusado","variacao_antes_ms":null,"variacao_depois_ms":null,)"
            R"("frase":"O driver da placa recusou: x"}],"frase":"1 de 2"})");
}

}  // namespace
}  // namespace quelmo::testes
