/*
 * Exercises the power change made only while a game is open, from choosing the setting to putting
 * it back. The first tests cover pure functions: a choice yields Guardado entries with the values
 * before and the new ones, and a sentence is derived from them. The fixture then runs the cycle on
 * simulated machines: applying leaves a record in a file and changes the active scheme, and giving
 * back uses that record and clears it. That file is the state the calls share, so a value changed
 * without a record could not be restored from it.
 */
#include "energia/energia_de_jogo.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "comum/na_maquina_de_teste.hpp"
#include "energia/backup.hpp"
#include "energia/pasta_de_energia.hpp"
#include "energia/plano_quelmo.hpp"
#include "energia/processador.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::energia {
namespace {

using so::simulado::EfeitoDeFalha;
using so::simulado::MaquinaDeTeste;
using so::simulado::RegraDeFalha;
using std::nullopt;

constexpr std::string_view SUB = "54533251-82be-4824-96c1-47b60b740d00";
constexpr std::string_view MINIMO = "893dee8e-2bef-41e0-89c6-b55d0929964c";
constexpr std::string_view EPP = "36687f9e-e3a5-4dbf-b1dc-15eb381c6863";
constexpr std::string_view FRASE_DO_MINIMO =
    "Estado mínimo do processador: 5% → 100% só com o jogo aberto. A frequência não cai entre um quadro e outro.";

// Builds a setting as if read from Windows. An alias other than the two spellings of PERFEPP gets
// the minimum state's identifier. The identifier is picked before alias is moved from, so these
// lines must keep their order.
AjusteLido lido(std::string alias, std::optional<std::uint32_t> ac, std::optional<std::uint32_t> dc) {
  AjusteLido a;
  a.subgrupo = std::string(SUB);
  a.guid = alias == "PERFEPP" || alias == "perfepp" ? std::string(EPP) : std::string(MINIMO);
  a.alias = std::move(alias);
  a.ac = ac;
  a.dc = dc;
  return a;
}

// When the processor decides, the preference goes to 0; otherwise the minimum state goes to 100.
// The plugged-in value settles whether to act. With 5 and 100 read on a desktop, only the
// plugged-in side gets a target, as the battery side is there already; with 33 and 50 both sides
// get 0. In the notebook rows the battery target stays empty.
TEST(EscolhaDaEnergiaDeJogo, MaquinaValoresEAlvoComoUmaTabela) {
  struct Caso {
    bool processador_decide, notebook;
    std::vector<AjusteLido> ajustes;
    std::optional<Guardado> esperado;
  };
  const std::string sub(SUB), minimo(MINIMO), epp(EPP);
  const Caso casos[] = {
      {false, false, {lido("PROCTHROTTLEMIN", 5, 100)}, Guardado{"PROCTHROTTLEMIN", sub, minimo, 5, 100, 100, nullopt}},
      {false, false, {lido("PROCTHROTTLEMIN", 100, 100)}, nullopt},
      // An unknown value is never taken as the target.
      {false, false, {lido("PROCTHROTTLEMIN", nullopt, 100)}, Guardado{"PROCTHROTTLEMIN", sub, minimo, nullopt, 100, 100, nullopt}},
      {false, true, {lido("PROCTHROTTLEMIN", 5, 5)}, Guardado{"PROCTHROTTLEMIN", sub, minimo, 5, 5, 100, nullopt}},
      {false, true, {lido("PROCTHROTTLEMIN", 100, 5)}, nullopt},  // the battery side is the notebook's own
      {false, true, {lido("PROCTHROTTLEMIN", nullopt, 5)}, Guardado{"PROCTHROTTLEMIN", sub, minimo, nullopt, 5, 100, nullopt}},
      {true, false, {lido("PROCTHROTTLEMIN", 5, 5), lido("perfepp", 33, 50)}, Guardado{"PERFEPP", sub, epp, 33, 50, 0, 0}},
      // Already there plugged in: a desktop has no battery for the other value to matter.
      {true, false, {lido("PERFEPP", 0, 50)}, nullopt},
      {false, false, {lido("PROCTHROTTLEMIN", 100, 5)}, nullopt},
      {true, true, {lido("PROCTHROTTLEMIN", 5, 5)}, nullopt},  // the setting is not shown
      {true, true, {lido("PERFEPP", 0, 70)}, nullopt},
  };
  for (const auto& c : casos) {
    const auto r = escolher_ajuste_de_jogo(c.processador_decide, c.notebook, c.ajustes);
    // One expected entry against the whole vector also proves that no second setting is chosen.
    // The row number printed is the distance from the start of the array, which works because c is
    // a reference and not a copy.
    if (c.esperado) EXPECT_EQ(r, std::vector<Guardado>{*c.esperado}) << &c - casos;
    else EXPECT_TRUE(r.empty()) << &c - casos;
  }
}

TEST(EscolhaDaEnergiaDeJogo, FraseEMaquinaModesta) {
  EXPECT_EQ(frase_da_energia_de_jogo({}), nullopt);
  EXPECT_EQ(frase_da_energia_de_jogo({Guardado{"PROCTHROTTLEMIN", "", "", 5, 5, 100, 100}}), std::string(FRASE_DO_MINIMO));
  EXPECT_EQ(frase_da_energia_de_jogo({Guardado{"PERFEPP", "", "", nullopt, 5, 0, 0}}),
            "Preferência de energia do processador: ? → 0 (desempenho total) só com o jogo aberto. Ele sobe de "
            "frequência na hora em vez de esperar a carga se firmar.");
  // A record that changed only the battery side says nothing, never "0 → 0" nor a battery a desktop lacks.
  EXPECT_EQ(frase_da_energia_de_jogo({Guardado{"PERFEPP", "", "", 0, 50, nullopt, 0}}), nullopt);
  EXPECT_EQ(frase_da_energia_de_jogo({Guardado{"PROCTHROTTLEMIN", "", "", 100, 5, nullopt, 100}}), nullopt);
  // The comparison is exact: any other spelling is the minimum state's sentence.
  EXPECT_EQ(frase_da_energia_de_jogo({Guardado{"perfepp", "", "", 5, 5, 0, 0}}), std::string(FRASE_DO_MINIMO));

  // With 8 logical processors the memory limit is 8.5 GiB: 17 * GIB / 2 is exactly 9126805504
  // bytes, and one byte more is no longer modest. With 4 processors even 16 GiB is modest. Zero
  // for both gives false.
  constexpr std::uint64_t GIB = 1ull << 30;
  struct Caso {
    std::uint32_t logicos;
    std::uint64_t memoria;
    bool modesta;
  };
  const Caso casos[] = {{4, 16 * GIB, true}, {8, 17 * GIB / 2, true}, {8, 17 * GIB / 2 + 1, false},
                        {8, 16 * GIB, false}, {0, 0, false},         {1, 0, true}};
  for (const auto& c : casos) EXPECT_EQ(maquina_modesta(c.logicos, c.memoria), c.modesta) << &c - casos;
}

class EnergiaDeJogo : public quelmo::teste::NaMaquinaDeTeste {
 protected:
  // The raw text, so tests can check the file itself apart from its reader. A missing file and a
  // failed read both give nullopt.
  std::optional<std::string> arquivo() {
    auto t = so::arquivos().ler(na_pasta_de_energia(ARQUIVO_DA_ENERGIA_DE_JOGO));
    return t ? std::optional<std::string>(*t) : nullopt;
  }
  // Plugged-in value first, battery second, read from the Balanced scheme unless another is named.
  std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>> minimo(std::string_view plano = GUID_EQUILIBRADO) {
    return {ler_indice_do_plano(plano, SUB, MINIMO, false), ler_indice_do_plano(plano, SUB, MINIMO, true)};
  }
};

TEST_F(EnergiaDeJogo, SituacaoSemArquivoPeloTipoDeMaquina) {
  usar(MaquinaDeTeste("desktop-i5-4690k"));
  // With no file, on or off is taken from the machine. The exact text also fixes the field order
  // and that absent values are written as null.
  EXPECT_EQ(json::escrever(estado_da_energia_de_jogo()).dump(),
            R"({"ligado":true,"agindo_em":null,"impedimento":null,"o_que_muda":")" + std::string(FRASE_DO_MINIMO) + R"("})");
  EXPECT_EQ(arquivo(), nullopt);

  usar(MaquinaDeTeste("desktop-gamer"));
  EXPECT_FALSE(estado_da_energia_de_jogo().ligado);

  usar(MaquinaDeTeste("pc-8gb-hd-4-nucleos"));
  EXPECT_EQ(estado_da_energia_de_jogo().o_que_muda,
            "Preferência de energia do processador: 33 → 0 (desempenho total) só com o jogo aberto. Ele sobe de "
            "frequência na hora em vez de esperar a carga se firmar.");
}

TEST_F(EnergiaDeJogo, AplicarGuardaAntesEDevolverPoeOsValoresDeVolta) {
  usar(MaquinaDeTeste("desktop-i5-4690k"));
  auto r = aplicar_energia_de_jogo("Counter-Strike 2");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, std::string(FRASE_DO_MINIMO));
  // The record keeps both sides before and after, since giving back needs 5 and 5 once the scheme
  // already reads 100 and 100. The comparison is with the exact text on disk, indentation
  // included.
  EXPECT_EQ(arquivo(), R"({
  "ligado": true,
  "aplicado": {
    "plano": "381b4222-f694-41f0-9685-ff5bb260df2e",
    "jogo": "Counter-Strike 2",
    "valores": [
      {
        "alias": "PROCTHROTTLEMIN",
        "subgrupo": "54533251-82be-4824-96c1-47b60b740d00",
        "ajuste": "893dee8e-2bef-41e0-89c6-b55d0929964c",
        "antes_ac": 5,
        "antes_dc": 5,
        "novo_ac": 100,
        "novo_dc": 100
      }
    ]
  }
})");
  EXPECT_EQ(minimo(), std::pair(std::optional<std::uint32_t>(100), std::optional<std::uint32_t>(100)));
  // In force already: a second game keeps the first one's record.
  EXPECT_EQ(aplicar_energia_de_jogo("Outro").value(), nullopt);
  EXPECT_EQ(ler_energia_de_jogo().aplicado->jogo, "Counter-Strike 2");

  // True means something was put back. The second call below finds no record and returns false,
  // which is a success and not an error.
  EXPECT_EQ(devolver_energia_de_jogo().value(), true);
  EXPECT_EQ(minimo(), std::pair(std::optional<std::uint32_t>(5), std::optional<std::uint32_t>(5)));
  EXPECT_EQ(ler_energia_de_jogo(), (EstadoDaEnergiaDeJogo{true, nullopt}));
  EXPECT_EQ(devolver_energia_de_jogo().value(), false);
}

TEST_F(EnergiaDeJogo, SemAdministradorNadaMudaNemSeGrava) {
  usar(MaquinaDeTeste("desktop-i5-4690k").elevado(false));
  auto d = definir_energia_de_jogo(true, {});
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error(), std::string(MENSAGEM_DE_ADMINISTRADOR_DA_ENERGIA));
  // Turning it on reports the lack of rights as an error, but a game starting just gets an empty
  // success; the reason is left to the impedimento of the state.
  EXPECT_EQ(aplicar_energia_de_jogo("Counter-Strike 2").value(), nullopt);
  EXPECT_EQ(arquivo(), nullopt);
  EXPECT_EQ(estado_da_energia_de_jogo().impedimento, std::string(MENSAGEM_DE_ADMINISTRADOR_DA_ENERGIA));
}

TEST_F(EnergiaDeJogo, LigarDuranteOJogoAplicaJaEDesligarDevolve) {
  usar(MaquinaDeTeste("desktop-gamer"));
  // The query keeps answering with the same game, so turning off must give the values back
  // although the game is still open.
  const ConsultasDaEnergiaDeJogo em_partida{[] { return std::optional<std::string>("Counter-Strike 2"); }};
  auto s = definir_energia_de_jogo(true, em_partida);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->agindo_em, "Counter-Strike 2");
  s = definir_energia_de_jogo(false, em_partida);
  ASSERT_TRUE(s) << s.error();
  EXPECT_FALSE(s->ligado);
  EXPECT_EQ(s->agindo_em, nullopt);
  EXPECT_EQ(ler_indice_do_plano(GUID_EQUILIBRADO, SUB, EPP, false), 33u);
}

TEST_F(EnergiaDeJogo, ArquivoIlegivelOuSuspeitoFicaDeLadoUmaVez) {
  // Three ways to be refused: text that is not JSON, an alias outside the accepted ones, and a
  // plan that is not an identifier. The last two are well-formed JSON, so it is the content check
  // that stops them.
  const std::vector<std::string> textos = {
      "{ligado",
      R"({"ligado":true,"aplicado":{"plano":"381b4222-f694-41f0-9685-ff5bb260df2e","jogo":"x","valores":[{"alias":"PROCFREQMAX","subgrupo":"54533251-82be-4824-96c1-47b60b740d00","ajuste":"75b0ae3f-bce0-45a7-8c89-c9611c25e100","novo_ac":1}]}})",
      R"({"ligado":true,"aplicado":{"plano":"& del","jogo":"x","valores":[]}})",
  };
  for (const auto& t : textos) {
    SCOPED_TRACE(t);
    // A new machine per text, or the file set aside by the previous one would spoil the count of 1
    // below.
    usar(MaquinaDeTeste("desktop-gamer"));
    const std::string caminho = na_pasta_de_energia(ARQUIVO_DA_ENERGIA_DE_JOGO);
    ASSERT_TRUE(so::arquivos().criar_pastas(pasta_de_energia()));
    ASSERT_TRUE(so::arquivos().escrever(caminho, t));
    EXPECT_EQ(ler_energia_de_jogo(), (EstadoDaEnergiaDeJogo{false, nullopt}));
    EXPECT_EQ(arquivo(), nullopt);
    const auto lista = so::arquivos().listar(pasta_de_energia()).value();
    // The one file left is the bad text set aside: it is kept, but no longer read as the record.
    EXPECT_EQ(lista.size(), 1u);
    EXPECT_EQ(devolver_energia_de_jogo().value(), false);
  }
  // Only the two texts and the two aliases of game power are trusted; the array form reads too.
  EXPECT_EQ(interpretar_energia_de_jogo(R"([true, null])").value(), (EstadoDaEnergiaDeJogo{true, nullopt}));
  EXPECT_EQ(interpretar_energia_de_jogo(R"({"ligado":true})").value(), (EstadoDaEnergiaDeJogo{true, nullopt}));
}

TEST_F(EnergiaDeJogo, ValorNaoGuardadoFicaNoRegistroEPlanoQueSumiuEDescartado) {
  RegraDeFalha regra{"processo.iniciar", "powercfg.exe -setacvalueindex *", {}, 0};
  // The command reports success and stores nothing. Only the plugged-in write is matched, so
  // rereading gives 5 there and 100 on battery.
  regra.efeito.tipo = EfeitoDeFalha::Tipo::AceitoSemGuardar;
  usar(MaquinaDeTeste("desktop-i5-4690k").falha(regra));
  auto r = aplicar_energia_de_jogo("Counter-Strike 2");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "O comando foi aceito, mas o valor relido não é o pedido (tomada: 5, bateria: 100).");
  // The record survives the failure because the battery side did change and still has to be put
  // back.
  ASSERT_TRUE(ler_energia_de_jogo().aplicado);

  // The scheme the record names is gone: dropped, not tried again at every game end.
  usar(MaquinaDeTeste("desktop-i5-4690k"));
  ASSERT_TRUE(gravar_energia_de_jogo(
      {true, Aplicado{"6f1c0e2a-9d3b-4c55-a1e2-0b7d5c3e9f10", "x",
                      {Guardado{"PROCTHROTTLEMIN", std::string(SUB), std::string(MINIMO), 5, 5, 100, 100}}}}));
  EXPECT_EQ(devolver_energia_de_jogo().value(), false);
  EXPECT_EQ(ler_energia_de_jogo().aplicado, nullopt);
}

TEST_F(EnergiaDeJogo, DesligarEJogoAoMesmoTempoNuncaDeixamValorMudadoSemRegistro) {
  usar(MaquinaDeTeste("desktop-i5-4690k"));
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(gravar_energia_de_jogo({true, nullopt}));
    std::thread jogo([] { (void)aplicar_energia_de_jogo("Counter-Strike 2"); });
    std::thread desligar([] { (void)definir_energia_de_jogo(false, {}); });
    jogo.join();
    desligar.join();
    const auto e = ler_energia_de_jogo();
    // The rule goes one way: no record means the plugged-in minimum must be 5, while a record
    // still present allows 100.
    if (!e.aplicado) { EXPECT_EQ(minimo().first, 5u) << i; }
    (void)devolver_energia_de_jogo();
  }
}

TEST_F(EnergiaDeJogo, RestaurarOWindowsDevolveAntesDeApagarOPlanoQuelmo) {
  usar(MaquinaDeTeste("desktop-i5-4690k"));
  ASSERT_TRUE(montar_plano_quelmo(false));
  const std::string quelmo = achar_plano_quelmo().value().value();
  ASSERT_TRUE(aplicar_energia_de_jogo("Counter-Strike 2").value());
  // The game acted on the QUELMO plan, which is about to be deleted. If the values were not given
  // back first, the record would point at a scheme that no longer exists.
  ASSERT_EQ(ler_energia_de_jogo().aplicado->plano, quelmo);
  auto r = restaurar_padrao_do_windows();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->plano_quelmo_apagado);
  EXPECT_EQ(ler_energia_de_jogo().aplicado, nullopt);
  // The next game applies on Balanced as usual.
  EXPECT_EQ(aplicar_energia_de_jogo("Counter-Strike 2").value(), std::string(FRASE_DO_MINIMO));
  EXPECT_EQ(minimo().first, 100u);
}

}  // namespace
}  // namespace quelmo::energia
