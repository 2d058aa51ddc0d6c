/*
 * Checks how the program works out who sets the processor's frequency, and the wider energy report
 * built around that answer. The first test feeds pure functions from a table: an index gives a
 * governor, and governor, maker and processor name give the text. The others install a simulated
 * machine with usar and then call diagnosticar_energia, so the latest usar decides what the report
 * sees. Failures are injected for single commands or registry keys, to show that one failing probe
 * leaves the others standing.
 */
#include "energia/diagnostico_de_energia.hpp"

#include <gtest/gtest.h>

#include "acesso/sondas.hpp"
#include "comum/na_maquina_de_teste.hpp"
#include "so/plataforma.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::energia {
namespace {

using G = GovernoDoProcessador;
using so::simulado::MaquinaDeTeste;
using std::nullopt;

// The expected texts are written out in full, so a change of wording in the product must be
// repeated here. A full explanation is one base text for the governor plus, for some processors,
// one note.
constexpr std::string_view TEXTO_DO_PROCESSADOR =
    "O Windows respondeu que o processador escolhe a própria frequência nesta máquina. Nesse modo, o ajuste que manda "
    "é a preferência entre energia e desempenho (EPP), e o estado mínimo do processador quase não muda nada.";
constexpr std::string_view TEXTO_DO_WINDOWS =
    "O Windows respondeu que é ELE quem escolhe a frequência nesta máquina. Aqui o estado mínimo do processador "
    "governa de verdade, e é ele que evita a frequência cair entre um quadro e outro.";
constexpr std::string_view TEXTO_ILEGIVEL =
    "Não deu para ler quem escolhe a frequência nesta máquina. Os dois ajustes são aplicados assim mesmo — nenhum faz "
    "mal no caso do outro —, e o QUELMO não vai prometer qual deles está pesando aqui.";
// The notes open with a space because they are joined straight onto the base text, which ends at
// its full stop.
constexpr std::string_view NOTA_ANTES_DA_6 =
    " Este é um Intel de 4ª geração. O Speed Shift chegou na 6ª, então neste processador a preferência de energia (EPP) "
    "é gravada e conferida, mas não tem a quem obedecer — quem governa aqui é o estado mínimo.";
constexpr std::string_view NOTA_DESLIGADO_13 =
    " Vale saber: este é um Intel de 13ª geração e TEM Speed Shift — o modo em que o próprio processador escolhe a "
    "frequência, que costuma responder mais rápido. Ele está desligado no plano de energia desta máquina. O QUELMO não "
    "liga isso sozinho: trocar quem comanda o processador por cima do que o fabricante entregou é decisão de quem usa, "
    "não efeito de um clique.";
constexpr std::string_view NOTA_ATIVO_14 =
    " Este é um Intel de 14ª geração, que tem Speed Shift — e ele está ativo aqui, que é o modo em que a preferência de "
    "energia manda.";
constexpr std::string_view NOTA_RYZEN_7000 =
    " Este é um Ryzen da série 7000. Nos Ryzen recentes o próprio processador negocia a frequência com o Windows, pelo "
    "CPPC.";
constexpr std::string_view AVISO_ADMIN =
    "O QUELMO não está rodando como administrador. Nenhum plano de energia pode ser criado assim.";
constexpr std::string_view AVISO_POWERCFG =
    "O powercfg não respondeu. Sem ele não há como criar nem ativar plano de energia nesta máquina.";

// Index 1 gives the processor, 0 gives Windows, and both no value and an unexpected 2 count as
// unreadable. The Intel generation comes from the digits after the family: 14600 has five, so the
// first two give 14; 4690 has four, so the first gives 4; three or six digits give no note.
TEST(GovernoDoProcessador, IndiceGeracaoENotaComoUmaTabela) {
  using F = acesso::FabricanteDaCpu;
  struct Caso {
    std::optional<std::uint32_t> autonomo;
    F fabricante;
    std::string_view cpu;
    G governo;
    std::string_view base, nota;
  };
  const Caso casos[] = {
      {1, F::Intel, "Intel(R) Core(TM) i5-14600K", G::OProcessador, TEXTO_DO_PROCESSADOR, NOTA_ATIVO_14},
      {0, F::Intel, "Intel(R) Core(TM) i9-13900K", G::OWindows, TEXTO_DO_WINDOWS, NOTA_DESLIGADO_13},
      // Below the 6th generation the note does not depend on who governs.
      {0, F::Intel, "Intel(R) Core(TM) i5-4690K CPU @ 3.50GHz", G::OWindows, TEXTO_DO_WINDOWS, NOTA_ANTES_DA_6},
      {nullopt, F::Intel, "INTEL CORE I5-4690K", G::NaoDeuParaLer, TEXTO_ILEGIVEL, NOTA_ANTES_DA_6},
      {2, F::Intel, "Intel(R) Core(TM) i7-920", G::NaoDeuParaLer, TEXTO_ILEGIVEL, ""},  // three digits
      {1, F::Intel, "Intel(R) Core(TM) i7-123456", G::OProcessador, TEXTO_DO_PROCESSADOR, ""},  // six digits
      // "i5-" is looked for before "i7-": its digits decide even when they give nothing.
      {1, F::Intel, "i7-8700 rebatizado i5-X", G::OProcessador, TEXTO_DO_PROCESSADOR, ""},
      {0, F::Intel, "i7-8700 e i9-9900K", G::OWindows, TEXTO_DO_WINDOWS,
       " Vale saber: este é um Intel de 8ª geração e TEM Speed Shift — o modo em que o próprio processador escolhe a "
       "frequência, que costuma responder mais rápido. Ele está desligado no plano de energia desta máquina. O QUELMO "
       "não liga isso sozinho: trocar quem comanda o processador por cima do que o fabricante entregou é decisão de "
       "quem usa, não efeito de um clique."},
      {nullopt, F::Intel, "Intel(R) Pentium(R) Gold G6400", G::NaoDeuParaLer, TEXTO_ILEGIVEL, ""},
      {1, F::Amd, "AMD Ryzen 7 7800X3D 8-Core Processor", G::OProcessador, TEXTO_DO_PROCESSADOR, NOTA_RYZEN_7000},
      {1, F::Amd, "AMD FX-8350", G::OProcessador, TEXTO_DO_PROCESSADOR, ""},
      // The model number matters only with the maker that goes with it.
      {1, F::Outro, "i7-12700 emulado", G::OProcessador, TEXTO_DO_PROCESSADOR, ""},
  };
  for (const auto& c : casos) {
    // All rows share the same checks, so the processor name is what tells which row failed.
    SCOPED_TRACE(c.cpu);
    const G g = governo_pelo_indice(c.autonomo);
    EXPECT_EQ(g, c.governo);
    acesso::TipoDaMaquina m;
    m.fabricante_da_cpu = c.fabricante;
    m.cpu = std::string(c.cpu);
    EXPECT_EQ(explicar_o_governo(g, m), std::string(c.base) + std::string(c.nota));
  }
}

class Diagnostico : public quelmo::teste::NaMaquinaDeTeste {};

// A machine where every probe answers, used to fix the shape of the report as well as its values.
TEST_F(Diagnostico, DesktopComSpeedShiftAtivoETodosOsAjustes) {
  usar(MaquinaDeTeste("desktop-gamer"));
  // Cleared just before the call, so the count checked at the end holds only the commands the
  // report itself runs.
  so::simulado::zerar_contagem_de_execucoes();
  // Checked through the written JSON rather than the struct, because field names, their order and
  // the text form of the governor are part of the result.
  const auto j = json::escrever(diagnosticar_energia());
  EXPECT_EQ(j["elevado"], true);
  EXPECT_EQ(j["powercfg_responde"], true);
  EXPECT_EQ(j["planos_legiveis"], true);
  EXPECT_EQ(j["planos"][0], json::JsonOrdenado::array({"381b4222-f694-41f0-9685-ff5bb260df2e", "Equilibrado"}));
  EXPECT_EQ(j["plano_quelmo_existe"], false);
  EXPECT_EQ(j["registro_de_energia_legivel"], true);
  EXPECT_EQ(j["ajustes_suportados"], 12);
  EXPECT_EQ(j["ajustes_totais"], 12);
  EXPECT_EQ(j["ajustes_ausentes"], json::JsonOrdenado::array());
  EXPECT_EQ(j["processo_64_bits"], true);
  EXPECT_EQ(j["governo_do_processador"], "OProcessador");
  EXPECT_EQ(j["explicacao_do_governo"], std::string(TEXTO_DO_PROCESSADOR) + std::string(NOTA_ATIVO_14));
  EXPECT_EQ(j["avisos"], json::JsonOrdenado::array());
  std::vector<std::string> chaves;
  // Collecting the keys in a vector checks their order too: a new, renamed or moved field makes
  // this fail.
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"maquina", "elevado", "powercfg_responde", "planos_legiveis", "planos",
                                              "plano_quelmo_existe", "registro_de_energia_legivel",
                                              "ajustes_suportados", "ajustes_totais", "ajustes_ausentes",
                                              "processo_64_bits", "governo_do_processador", "explicacao_do_governo",
                                              "avisos"}));
  // Only the list and the active scheme: it reads, never writes.
  EXPECT_EQ(so::simulado::contagem_de_execucoes().por_nome["powercfg.exe"], 2u);
}

TEST_F(Diagnostico, IntelSemSpeedShiftERyzen) {
  usar(MaquinaDeTeste("desktop-i5-4690k"));
  auto d = diagnosticar_energia();
  // No hardware control: Windows shows neither the preference nor the autonomous mode.
  EXPECT_EQ(d.governo, G::NaoDeuParaLer);
  EXPECT_EQ(d.explicacao_do_governo, std::string(TEXTO_ILEGIVEL) + std::string(NOTA_ANTES_DA_6));
  // The missing setting is listed by its display name and stands alone: the autonomous mode, also
  // hidden on this machine, does not count among the product's settings.
  EXPECT_EQ(d.ajustes_ausentes, std::vector<std::string>{"Preferência entre energia e desempenho (EPP)"});

  usar(MaquinaDeTeste("desktop-amd"));
  d = diagnosticar_energia();
  EXPECT_EQ(d.governo, G::OProcessador);
  EXPECT_EQ(d.explicacao_do_governo, std::string(TEXTO_DO_PROCESSADOR) + std::string(NOTA_RYZEN_7000));
}

TEST_F(Diagnostico, OAtivoSemOModoAutonomoCaiNoEquilibradoEOValorDoAtivoVale) {
  // A value set on the active scheme is read there, not in Balanced's defaults.
  usar(MaquinaDeTeste("windows11-de-fabrica").valor(
      so::Raiz::HKLM,
      R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes\381b4222-f694-41f0-9685-ff5bb260df2e\54533251-82be-4824-96c1-47b60b740d00\8baa4a8a-14c6-4451-8e8b-14bdbd197537)",
      "ACSettingIndex", so::simulado::valor_dword(0)));
  // The stored 0 is the plugged-in index under the active scheme's own key, and 0 means Windows
  // governs. A read that went only to the defaults would miss it.
  EXPECT_EQ(diagnosticar_energia().governo, G::OWindows);
}

TEST_F(Diagnostico, SemAdministradorESemPowercfgCadaSondaSeDizSozinha) {
  // The pattern covers any powercfg command, so both the list and the active scheme fail, while
  // the registry is left alone.
  usar(MaquinaDeTeste("desktop-gamer").elevado(false).falha("processo.iniciar", "powercfg.exe *",
                                                             so::ERRO_ARQUIVO_NAO_ENCONTRADO));
  const auto d = diagnosticar_energia();
  EXPECT_FALSE(d.elevado);
  EXPECT_FALSE(d.powercfg_responde);
  EXPECT_FALSE(d.planos_legiveis);
  EXPECT_TRUE(d.planos.empty());
  // The same machine gives OProcessador when powercfg answers; here the readable registry alone is
  // not enough to name a governor.
  EXPECT_EQ(d.governo, G::NaoDeuParaLer);
  // The registry still answers.
  EXPECT_TRUE(d.registro_de_energia_legivel);
  // The whole list is compared: administrator first, powercfg second, and no third warning for the
  // plans that could not be read as a consequence.
  EXPECT_EQ(d.avisos, (std::vector<std::string>{std::string(AVISO_ADMIN), std::string(AVISO_POWERCFG)}));
}

// Two separate causes are set up: without hardware control one setting does not exist, and the
// root key of the settings refuses access. The rule names that key with no wildcard, so keys
// beneath it still answer.
TEST_F(Diagnostico, PowercfgQueNaoListaNadaEArvoreIlegivel) {
  usar(MaquinaDeTeste("desktop-amd")
           .com([](auto& e) { e.cpu.cppc = false; })
           .falha("registro.existe_chave", R"(HKLM\SYSTEM\CurrentControlSet\Control\Power\PowerSettings)",
                  so::ERRO_ACESSO_NEGADO));
  const auto d = diagnosticar_energia();
  EXPECT_FALSE(d.registro_de_energia_legivel);
  // The unreadable tree says nothing of the settings beneath it; the missing one is still missing.
  EXPECT_EQ(d.ajustes_suportados, 11u);
  // Both warnings appear, the tree first. The count in the second is 12 settings minus the 11
  // found, so 1.
  EXPECT_EQ(d.avisos,
            (std::vector<std::string>{"A árvore de energia do registro não pôde ser lida. Sem ela não dá para saber "
                                      "quais ajustes existem neste Windows.",
                                      "1 ajuste(s) do produto não existem neste Windows. O plano é montado sem eles, e "
                                      "isso não é falha."}));
}

}  // namespace
}  // namespace quelmo::energia
