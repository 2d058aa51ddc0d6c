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
  EXPECT_EQ(rede::frase_da_prova(0, 0),
            "Esta placa já está como o teste deixaria, ou o driver não mostra essas opções. Nada a mudar.");
  EXPECT_EQ(rede::formatar_variacao(3.45), "3.5");
  EXPECT_EQ(rede::formatar_variacao(12), "12.0");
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
  EXPECT_EQ(json::escrever_json_compacto(rede::prova_da_placa_para_json(p)),
            R"({"placa":"Ethernet","tentativas":[{"nome":"Moderação de interrupção","desfecho":"Ficou",)"
            R"("variacao_antes_ms":3.125,"variacao_depois_ms":1.0625,"frase":"Ficou: …"},{"nome":"Controle de fluxo",)"
            R"("desfecho":"Recusado","variacao_antes_ms":null,"variacao_depois_ms":null,)"
            R"("frase":"O driver da placa recusou: x"}],"frase":"1 de 2"})");
}

}  // namespace
}  // namespace quelmo::testes
