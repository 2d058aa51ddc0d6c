// The thermal guard's judgement over its window of four samples: which warning, its sentence, the
// repeat filter, the watch after a hot tweak; and the sample read from the machine's sensors.
#include <gtest/gtest.h>

#include "medicao/amostrador_gpu.hpp"
#include "overlay/guarda_termica.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::overlay {
namespace {

// Both brake readings are set to an explicit Nao, so a warning in these tests can come from
// nothing but the temperature. A default-built AmostraTermica leaves them unknown instead, which
// the end of OrdemDosTiposETrocaDeTipo relies on.
AmostraTermica quente(std::uint32_t c) {
  AmostraTermica a;
  a.temperatura = c;
  a.processador_freado = Leitura::Nao;
  a.placa_freada = Leitura::Nao;
  return a;
}

const std::optional<std::string> CS2 = "Counter-Strike 2";

// One sample is not enough to warn: 84 alone stays silent, and the second hot sample brings the
// warning. The sentence quotes 90, the newer and higher of the two.
TEST(GuardaTermica, PlacaQuenteDuasVezesAvisaUmaVez) {
  GuardaTermica g;
  std::uint64_t t = 1'800'000'000;
  EXPECT_FALSE(g.julgar(quente(84), CS2, {}, t));
  // t moves on to the moment of the warning, so s in the loop below counts seconds since it was
  // given, up to 585, the last step of 15 before 600.
  auto a = g.julgar(quente(90), CS2, {}, t += 15);
  ASSERT_TRUE(a);
  EXPECT_EQ(aviso_termico_em_json(*a),
            R"({"tipo":"placa_quente","frase":"A placa de vídeo chegou a 90 °C no Counter-Strike 2, perto de onde )"
            R"(ela começa a se frear. Fico de olho.","tom":"atencao","jogo":"Counter-Strike 2"})");
  // The same condition: quiet up to 599 s, again from 600 s.
  for (std::uint64_t s = 15; s <= 585; s += 15) EXPECT_FALSE(g.julgar(quente(90), CS2, {}, t + s)) << s;
  EXPECT_TRUE(g.julgar(quente(90), CS2, {}, t + 600));
}

TEST(GuardaTermica, OrdemDosTiposETrocaDeTipo) {
  GuardaTermica g;
  std::uint64_t t = 1'800'000'000;
  // All three conditions hold at once, so the kind returned shows the order of precedence and not
  // which one happened to be present.
  AmostraTermica tudo = quente(95);
  tudo.processador_freado = Leitura::Sim;
  tudo.placa_freada = Leitura::Sim;
  EXPECT_FALSE(g.julgar(tudo, CS2, {}, t));
  auto a = g.julgar(tudo, CS2, {}, t += 15);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->tipo, TipoDeAvisoTermico::ProcessadorFreado) << "the processor comes first";
  EXPECT_EQ(a->tom, "perigo");

  AmostraTermica placa;
  placa.placa_freada = Leitura::Sim;
  // The window is now processor, processor, card. The processor still wins with two samples, and
  // its warning was given 15 s ago, so the repeat filter keeps it quiet. The next call fills the
  // window with two of each and ends the same way.
  EXPECT_FALSE(g.julgar(placa, CS2, {}, t += 15)) << "still two processor samples in the window";
  EXPECT_FALSE(g.julgar(placa, CS2, {}, t += 15));
  a = g.julgar(placa, CS2, {}, t += 15);
  ASSERT_TRUE(a) << "another kind goes out at once";
  EXPECT_EQ(a->tipo, TipoDeAvisoTermico::PlacaFreada);
  // placa carries no temperature. The 95 comes from the one sample of tudo still in the window of
  // four.
  EXPECT_EQ(a->frase,
            "A placa de vídeo está sendo freada por temperatura no Counter-Strike 2 (95 °C). Limpe a poeira das "
            "ventoinhas ou limite o FPS um pouco acima do seu monitor.");

  GuardaTermica sem_sensor;
  EXPECT_FALSE(sem_sensor.julgar(placa, CS2, {}, t));
  a = sem_sensor.julgar(placa, CS2, {}, t + 15);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->frase,
            "A placa de vídeo está sendo freada por temperatura no Counter-Strike 2. Limpe a poeira das ventoinhas ou "
            "limite o FPS um pouco acima do seu monitor.")
      << "no temperature read in the window: no temperature part";

  GuardaTermica desconhecido;
  AmostraTermica nada;
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(desconhecido.julgar(nada, CS2, {}, t + 15u * i)) << "unknown never counts";
}

TEST(GuardaTermica, SemJogoDepoisDoAjuste) {
  GuardaTermica g;
  const std::uint64_t t = 1'800'000'000;
  // The first field is the end of the watch and is itself outside it: at t + 1200 exactly there is
  // nothing left to sample for.
  const VigiaDoAjuste vigia{t + 1200, std::string("Plano de energia QUELMO")};
  EXPECT_FALSE(g.deve_amostrar(false, t + 1200, vigia)) << "the watch is over";
  ASSERT_TRUE(g.deve_amostrar(false, t, vigia));
  AmostraTermica freado;
  freado.processador_freado = Leitura::Sim;
  EXPECT_FALSE(g.julgar(freado, std::nullopt, vigia, t));
  auto a = g.julgar(freado, std::nullopt, vigia, t + 15);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->jogo, std::nullopt);
  EXPECT_EQ(a->frase,
            "O processador está sendo freado por temperatura. O FPS vai cair aos poucos: confira se a saída de ar está "
            "livre e, no notebook, use uma base ou levante a parte de trás. Começou depois do ajuste \"Plano de "
            "energia QUELMO\": se continuar, desfaça ele no Histórico.");
  // Going idle empties the window: one more limited sample is not two.
  EXPECT_FALSE(g.deve_amostrar(false, t + 5000, vigia));
  // The last warning was 5985 s ago, far beyond the 600 s filter, so the silence here can come
  // only from the emptied window.
  EXPECT_FALSE(g.julgar(freado, CS2, {}, t + 6000));
}

TEST(GuardaTermica, AmostraDosSensoresDaMaquina) {
  auto pc = so::simulado::MaquinaDeTeste()
                .com([](so::simulado::EstadoDaMaquina& e) {
                  e.contadores.flags_de_limite = 1;
                  e.contadores.nvml_motivos = 0x40;
                })
                .criar();
  // amostrar_temperaturas takes no machine, so the simulated platform has to be the current one
  // before the call. The guard keeps it so until the end of the test.
  so::GuardaDePlataforma guarda(pc.plataforma);
  const auto a = amostrar_temperaturas();
  EXPECT_EQ(a.processador_freado, Leitura::Sim);
  EXPECT_EQ(a.placa_freada, Leitura::Sim);
  EXPECT_TRUE(a.temperatura);
}

}  // namespace
}  // namespace quelmo::overlay
