/*
 * Checks the mouse measurement in three layers: the arithmetic on report intervals, a timed
 * measurement on a simulated PC, and the pointer settings read from the registry. Intervals are in
 * microseconds, and the median of the nonzero ones becomes a rate, a nominal rate if one fits, a
 * share of steady reports and a sentence for the player. A timed measurement gathers those
 * intervals from simulated mice and goes through the same judgement. It holds the shared flag
 * medindo_o_mouse while it runs, so two cannot overlap, and each way out has to release it.
 */
#include "travadas/mouse.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/ambiente_do_app.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::travadas {
namespace {

using so::simulado::EstadoDaMaquina;
using so::simulado::MaquinaDeTeste;
using so::simulado::MouseSimulado;
using so::simulado::MovimentoDoMouse;

std::vector<std::uint64_t> repetido(std::size_t n, std::uint64_t v) { return std::vector<std::uint64_t>(n, v); }

std::vector<std::uint64_t> junto(std::vector<std::uint64_t> a, const std::vector<std::uint64_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Zero intervals are dropped before the minimum of 200 is checked, so 150 good ones among 250 are
// too few. An even count averages the middle two: 1000 and 2000 give 1500, or about 667 Hz. That
// row puts the larger values first, so it needs sorting. With 201 values the middle one is 8000,
// which is 125 Hz.
TEST(TaxaDosIntervalos, ZerosMinimoEMediana) {
  const struct {
    const char* caso;
    std::vector<std::uint64_t> intervalos;
    std::optional<double> taxa;
  } casos[] = {
      {"150 e 100 zeros", junto(repetido(150, 1000), repetido(100, 0)), std::nullopt},
      {"199", repetido(199, 1000), std::nullopt},
      {"200 de 1000", repetido(200, 1000), 1000.0},
      {"metade 1000, metade 2000", junto(repetido(100, 2000), repetido(100, 1000)), 1'000'000.0 / 1500},
      {"ímpar", junto(repetido(100, 4000), repetido(101, 8000)), 125.0},
  };
  for (const auto& c : casos) EXPECT_EQ(taxa_dos_intervalos(c.intervalos), c.taxa) << c.caso;
}

// An interval of 909 is about 1100 Hz and is still called 1000, while 5333 (187.5 Hz) and 2500
// (400 Hz) match no nominal rate and are shown rounded with "cerca de". 400 Hz is already good
// enough for the sentence. Steadiness is judged apart: 240 of 300 at the median is exactly 80% and
// passes, 200 of 300 is 67% and gets the advice on wireless.
TEST(AvaliarIntervalosDoMouse, NominalEstabilidadeEFrase) {
  const struct {
    const char* caso;
    std::vector<std::uint64_t> intervalos;
    std::optional<std::uint32_t> nominal;
    std::string frase;
  } casos[] = {
      {"1000 Hz", repetido(300, 1000), 1000,
       "Seu mouse está mandando 1000 relatos por segundo (1000 Hz). Está bom para jogo."},
      {"cerca de 188 Hz", repetido(300, 5333), std::nullopt,
       "Seu mouse está mandando cerca de 188 relatos por segundo. É pouco para jogo de mira: no programa do mouse, "
       "procure \"polling rate\" ou \"taxa de relatório\" e suba para 1000 Hz."},
      {"1100 Hz", repetido(300, 909), 1000,
       "Seu mouse está mandando 1000 relatos por segundo (1000 Hz). Está bom para jogo."},
      {"400 Hz exatos", repetido(300, 2500), std::nullopt,
       "Seu mouse está mandando cerca de 400 relatos por segundo. Está bom para jogo."},
      {"80% estável exatos", junto(repetido(240, 1000), repetido(60, 3000)), 1000,
       "Seu mouse está mandando 1000 relatos por segundo (1000 Hz). Está bom para jogo."},
      {"oscila", junto(repetido(200, 1000), repetido(100, 3000)), 1000,
       "Seu mouse está mandando 1000 relatos por segundo (1000 Hz). A taxa oscila: no sem-fio, aproxime o receptor do "
       "mouse (extensor USB na mesa) e use uma porta USB de trás do PC."},
  };
  for (const auto& c : casos) {
    const auto m = avaliar_intervalos_do_mouse(c.intervalos);
    EXPECT_EQ(m.nominal, c.nominal) << c.caso;
    EXPECT_EQ(m.frase, c.frase) << c.caso;
    EXPECT_EQ(m.relatos, c.intervalos.size()) << c.caso;
  }
  const auto poucos = avaliar_intervalos_do_mouse(repetido(199, 1000));
  // Below the minimum every figure is absent, so no rate is shown on thin evidence.
  EXPECT_FALSE(poucos.taxa_hz || poucos.estavel_pct || poucos.nominal);
  EXPECT_EQ(poucos.frase, "Poucos relatos do mouse: mexa sem parar, em círculos, até a medida terminar.");
}

// ---- Measured over the simulated PC ----

class MouseNoPc : public teste::ComPc {
 protected:
  // Unless a test replaces them, the mice are those of the "latencia" machine, where one moves at
  // 1000 Hz.
  explicit MouseNoPc(MaquinaDeTeste m = MaquinaDeTeste("latencia")) : ComPc(std::move(m)) {}
  // Replaces the whole list of mice. It returns void because ASSERT_TRUE needs that; a failure
  // leaves this helper but not the test that called it.
  void mouses(std::vector<MouseSimulado> m) {
    ASSERT_TRUE(pc_.maquina->anotar([&](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.latencia.mouses = m;
      return {};
    }));
  }
};

TEST_F(MouseNoPc, MouseDe1000HzMexendo) {
  const auto m = medir_taxa_do_mouse(4);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->taxa_hz, 1000.0);
  EXPECT_EQ(m->nominal, 1000u);
  EXPECT_EQ(m->estavel_pct, 100.0);
  // 4 s at 1000 Hz is about 4000 reports; the bound leaves room for the start and end of the
  // measurement.
  EXPECT_GT(m->relatos, 3000u);
  EXPECT_EQ(m->frase, "Seu mouse está mandando 1000 relatos por segundo (1000 Hz). Está bom para jogo.");
  // The flag must be down again after a success, or the next measurement would be refused.
  EXPECT_FALSE(medindo_o_mouse.load());
}

TEST_F(MouseNoPc, SoOMouseQueMaisMandouEMedido) {
  // Over 3 s the first mouse sends about 562 reports and the second 375. Mixing them would give
  // intervals that belong to neither. The third, at 1000 Hz but with its last field set, does not
  // win.
  mouses({{1, 187.5, 0}, {2, 125, 0}, {3, 1000, 0, MovimentoDoMouse::Movendo, true}});
  const auto m = medir_taxa_do_mouse(3);
  ASSERT_TRUE(m) << m.error();
  EXPECT_NEAR(*m->taxa_hz, 187.5, 0.1);
  EXPECT_FALSE(m->nominal);
  EXPECT_TRUE(m->frase.starts_with("Seu mouse está mandando cerca de 188 relatos por segundo. É pouco para jogo de mira"));
}

TEST_F(MouseNoPc, SemFioLongeOscila) {
  mouses({{9, 1000, 400}});  // each report up to 0.4 ms early or late
  const auto m = medir_taxa_do_mouse(3);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->nominal, 1000u);
  // The jitter moves single intervals but not their median, so the nominal rate holds while the
  // steady share falls below 80%.
  EXPECT_LT(*m->estavel_pct, 80.0);
  EXPECT_TRUE(m->frase.ends_with(" A taxa oscila: no sem-fio, aproxime o receptor do mouse (extensor USB na mesa) e use "
                                 "uma porta USB de trás do PC."));
}

TEST_F(MouseNoPc, PoucosRelatos) {
  for (auto movimento : {MovimentoDoMouse::Parado, MovimentoDoMouse::Rajadas}) {
    mouses({{7, 1000, 0, movimento}});
    // A still mouse and one that moves in bursts both end in a successful result without a rate;
    // too few reports is advice to the player, not an error.
    const auto m = medir_taxa_do_mouse(0);  // 2 s
    ASSERT_TRUE(m) << m.error();
    EXPECT_FALSE(m->taxa_hz);
    EXPECT_EQ(m->frase, "Poucos relatos do mouse: mexa sem parar, em círculos, até a medida terminar.");
  }
}

TEST_F(MouseNoPc, JanelaERegistroRecusados) {
  ASSERT_TRUE(pc_.maquina->anotar([](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Each rule fails once, and the window is created before the input is registered. The first
    // measurement stops at the window, the second gets past it and stops at the registration, and
    // the third meets no failure.
    e.falhas.push_back({"entrada.criar_janela", "*", {}, 1});
    e.falhas.push_back({"entrada.registrar", "*", {}, 1});
    return {};
  }));
  EXPECT_EQ(medir_taxa_do_mouse(2).error(), "O Windows não deixou abrir a janela de medida.");
  EXPECT_EQ(medir_taxa_do_mouse(2).error(), "O Windows não deixou ler a entrada do mouse.");
  // This one succeeds only if both failed attempts lowered the flag on their way out.
  EXPECT_TRUE(medir_taxa_do_mouse(2)) << "nothing was left behind";
}

TEST_F(MouseNoPc, SegundaMedidaEnquantoUmaRodaERecusada) {
  // Raised by hand to look like a measurement in progress.
  medindo_o_mouse = true;
  EXPECT_EQ(medir_taxa_do_mouse(2).error(), "A medida do mouse já está rodando: espere terminar.");
  // The refused call must leave the flag alone: it belongs to the measurement that is running, and
  // lowering it would let a third one in.
  EXPECT_TRUE(medindo_o_mouse.load());
  // The flag outlives the test, so leaving it up would refuse the measurements of later ones.
  medindo_o_mouse = false;
}

// ---- Pointer path ----

class CaminhoNoPc : public teste::ComPc {
 protected:
  // An absent value is deleted rather than skipped, because the rows of a test share one simulated
  // PC and the previous row's value would still be there.
  void valores(std::optional<so::ValorDoRegistro> velocidade, std::optional<so::ValorDoRegistro> sensibilidade) {
    for (auto [nome, v] : {std::pair{"MouseSpeed", velocidade}, std::pair{"MouseSensitivity", sensibilidade}}) {
      (void)so::registro().criar_chave(so::Raiz::HKCU, "Control Panel\\Mouse");
      if (v)
        ASSERT_TRUE(so::registro().gravar(so::Raiz::HKCU, "Control Panel\\Mouse", nome, *v));
      else
        (void)so::registro().apagar_valor(so::Raiz::HKCU, "Control Panel\\Mouse", nome);
    }
  }
};

// A registry string as raw bytes: UTF-16 with the low byte first, then a two-byte terminator. "0"
// becomes 30 00 00 00 in hexadecimal.
so::ValorDoRegistro texto(std::string_view t) {
  so::ValorDoRegistro v{so::REG_SZ, {}};
  for (char16_t c : base::para_utf16(t)) {
    v.dados.push_back(static_cast<std::uint8_t>(c));
    v.dados.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  v.dados.push_back(0);
  v.dados.push_back(0);
  return v;
}

// Only the low byte is filled in, so `x` must stay below 256.
so::ValorDoRegistro dword(std::uint32_t x) { return {so::REG_DWORD, {static_cast<std::uint8_t>(x), 0, 0, 0}}; }

// Blanks around the number and one sign are accepted, so " -0 " reads as 0. Two signs, letters, a
// number too large to hold, a bar position of 21 or a negative one give no value, and so does a
// DWORD, even with the right number in it. Unreadable is kept apart from off: it yields no finding
// and is listed as missing. The bar's middle is 10, and a speed of 1 or 2 counts as acceleration
// on.
TEST_F(CaminhoNoPc, LeituraEstritaDosValores) {
  const struct {
    const char* caso;
    std::optional<so::ValorDoRegistro> velocidade, sensibilidade;
    std::optional<bool> aceleracao;
    std::optional<std::int64_t> barra;
    std::vector<AchadoDoMouse> achados;
  } casos[] = {
      {"0 e 10", texto("0"), texto("10"), false, 10, {}},
      {"1 e 14", texto("1"), texto("14"), true, 14, {AchadoDoMouse::AceleracaoLigada, AchadoDoMouse::BarraAcimaDoMeio}},
      {"2 e 6", texto("2"), texto("6"), true, 6, {AchadoDoMouse::AceleracaoLigada, AchadoDoMouse::BarraAbaixoDoMeio}},
      {"brancos e sinal", texto(" -0 "), texto(" +10\t"), false, 10, {}},
      {"DWORD", dword(1), dword(10), std::nullopt, std::nullopt, {}},
      {"fora da barra", texto("+-1"), texto("21"), std::nullopt, std::nullopt, {}},
      {"estouro e negativo", texto("99999999999999999999"), texto("-5"), std::nullopt, std::nullopt, {}},
      {"letras", texto("1a"), texto("dez"), std::nullopt, std::nullopt, {}},
      {"ausentes", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : casos) {
    valores(c.velocidade, c.sensibilidade);
    const auto r = examinar_caminho_do_mouse({});
    EXPECT_EQ(r.aceleracao, c.aceleracao) << c.caso;
    EXPECT_EQ(r.barra, c.barra) << c.caso;
    EXPECT_EQ(r.achados, c.achados) << c.caso;
    std::vector<std::string> falta;
    if (!c.aceleracao) falta.emplace_back("a chave da precisão aprimorada do ponteiro não pôde ser lida");
    if (!c.barra) falta.emplace_back("a posição da barra de velocidade do ponteiro não pôde ser lida");
    // No intervals are passed in this loop, so the rate is missing in each row and comes last,
    // after the two registry values.
    falta.emplace_back("a taxa de varredura do mouse exige capturar entrada bruta na janela do aplicativo, que ainda não "
                       "está ligada");
    EXPECT_EQ(r.falta, falta) << c.caso;
  }
  valores(texto("0"), texto("10"));
  // 200 intervals are just enough for a rate; with both settings readable, nothing is left to list
  // as missing.
  const auto com_taxa = examinar_caminho_do_mouse(std::vector<std::uint64_t>(200, 1000));
  EXPECT_EQ(com_taxa.taxa_hz, 1000.0);
  EXPECT_TRUE(com_taxa.falta.empty());
}

}  // namespace
}  // namespace quelmo::travadas
