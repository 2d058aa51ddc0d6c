/*
 * Checks how powercfg output becomes records and how power plans are read, copied, written and
 * deleted. The plain tests hand text, inline or captured, straight to the parsers and compare the
 * result. The machine tests first install a simulated Windows with usar, and what one call changes
 * there is seen by the next. Some calls that change plans receive a Trava, the plan lock, which
 * several tests hold in an inner block so that it is released before the state is read back.
 */
#include "energia/powercfg.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "comum/na_maquina_de_teste.hpp"
#include "energia/trava_do_plano.hpp"
#include "so/plataforma.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::energia {

// gtest finds this through the argument's namespace, so it stays outside the unnamed one. A failed
// comparison then prints the setting as JSON instead of raw bytes.
void PrintTo(const AjusteLido& a, std::ostream* os) { *os << json::escrever(a).dump(); }

namespace {

using so::simulado::EfeitoDeFalha;
using so::simulado::MaquinaDeTeste;
using so::simulado::RegraDeFalha;

// Puts a carriage return before each line feed, so "a\nb" becomes "a\r\nb". Text that already has
// CRLF would get a second carriage return, so pass bare line feeds.
std::string com_crlf(std::string_view t) {
  std::string r;
  for (char c : t) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

std::string fixture(const std::string& nome) {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/windows/powercfg/" + nome, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The result points into l.ajustes, so l has to outlive it. Settings without an alias are passed
// over, and null means no match.
const AjusteLido* achar(const LeituraDoPlano& l, std::string_view alias) {
  for (const auto& a : l.ajustes)
    if (a.alias && base::iguais_sem_caixa_ascii(*a.alias, alias)) return &a;
  return nullptr;
}

const AjusteLido* pelo_guid(const LeituraDoPlano& l, std::string_view guid) {
  for (const auto& a : l.ajustes)
    if (a.guid == guid) return &a;
  return nullptr;
}

TEST(ListaDePlanos, NomesGuidsELinhasPuladas) {
  // Two of the seven lines survive. The heading and the dashes hold no GUID, and the last three
  // lack the name in parentheses, the colon, or the blank after the colon. The upper-case GUID
  // comes out in lower case, and the name keeps its own inner parentheses.
  const auto l = interpretar_lista_de_planos(com_crlf(
      "Existing Power Schemes (* Active)\n"
      "-----------------------------------\n"
      "Power Scheme GUID: 381B4222-F694-41F0-9685-FF5BB260DF2E  (Balanced) *\n"
      "Power Scheme GUID: 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (Jogo (rápido))\n"
      "Power Scheme GUID: a1841308-3541-4fab-bc81-f71556f20b4a sem parênteses\n"
      "Power Scheme (a1841308-3541-4fab-bc81-f71556f20b4b)\n"
      "GUID:a1841308-3541-4fab-bc81-f71556f20b4c  (Colado)"));
  const std::vector<PlanoDaLista> esperado = {{"381b4222-f694-41f0-9685-ff5bb260df2e", "Balanced"},
                                              {"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", "Jogo (rápido)"}};
  EXPECT_EQ(l, esperado);
}

TEST(ExtrairGuid, SoTokensDe36Bytes) {
  struct Caso {
    std::string_view texto;
    std::optional<std::string> esperado;
  };
  // The token after the colon must be 36 bytes long: 35 and 37 are both refused, as are a line
  // without a colon and one with just blanks after it.
  const Caso casos[] = {
      {"Power Scheme GUID: 381B4222-F694-41F0-9685-FF5BB260DF2E  (Balanced)", "381b4222-f694-41f0-9685-ff5bb260df2e"},
      {"GUID: 381b4222-f694-41f0-9685-ff5bb260df2  (35)", std::nullopt},
      {"GUID: 381b4222-f694-41f0-9685-ff5bb260df2ee  (37)", std::nullopt},
      {"sem dois pontos 381b4222-f694-41f0-9685-ff5bb260df2e", std::nullopt},
      {"GUID:   ", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(extrair_guid(c.texto), c.esperado) << c.texto;
}

// Each case is one /qh text with one setting under test (the scheme and subgroup lines added).
TEST(ConsultaDoPlano, CasosDoInterpretador) {
  // The byte order mark must not hide the scheme line, which is why esquema is checked below. The
  // header ends inside a setting, so the lines of corpo belong to that setting.
  const std::string cabeca =
      "\xEF\xBB\xBFPower Scheme GUID: 11111111-2222-3333-4444-555555555555  (X)\n"
      "  Subgroup GUID: 54533251-82be-4824-96c1-47b60b740d00  (Processor)\n"
      "    GUID Alias: SUB_PROCESSOR\n"
      "    Power Setting GUID: 893dee8e-2bef-41e0-89c6-b55d0929964c  (Min)\n";
  struct Caso {
    const char* nome;
    std::string corpo;
    AjusteLido esperado;
  };
  AjusteLido base;
  base.subgrupo = "54533251-82be-4824-96c1-47b60b740d00";
  base.subgrupo_alias = "SUB_PROCESSOR";
  base.guid = "893dee8e-2bef-41e0-89c6-b55d0929964c";
  auto com = [&](auto f) {
    AjusteLido a = base;
    f(a);
    return a;
  };
  // Indentation and order matter as well as labels. Six spaces introduce the range, unit, alias
  // and listed values; four introduce the AC index and then the DC index, and further numbers
  // there change nothing, even 0x1ffffffff, which does not fit in 32 bits. Once values are listed,
  // the minimum 0 and maximum 2 are dropped and the pairs 0 Off and 1 On remain.
  const Caso casos[] = {
      {"faixa",
       "      GUID Alias: PROCTHROTTLEMIN\n      Minimum Possible Setting: 0x00000000\n"
       "      Maximum Possible Setting: 0x00000064\n      Possible Settings increment: 0x00000001\n"
       "      Possible Settings units: %\n    Current AC Power Setting Index: 0x00000064\n"
       "    Current DC Power Setting Index: 0x00000005\n",
       com([](AjusteLido& a) {
         a.alias = "PROCTHROTTLEMIN";
         a.minimo = 0, a.maximo = 100, a.incremento = 1, a.unidade = "%", a.ac = 100, a.dc = 5;
       })},
      {"valores listados apagam a faixa",
       "      Possible Setting Index: 000\n      Possible Setting Friendly Name: Off\n"
       "      Minimum Possible Setting: 0x00000000\n      Maximum Possible Setting: 0x00000002\n"
       "      Possible Setting Index: 001\n      Possible Setting Friendly Name: On\n",
       com([](AjusteLido& a) { a.possiveis = {{0, "Off"}, {1, "On"}}; })},
      {"terceiro hexadecimal de recuo baixo ignorado",
       "    Current AC Power Setting Index: 0x00000001\n    Current DC Power Setting Index: 0x+2\n"
       "    Outro: 0x00000003\n    Demais: 0x1ffffffff\n",
       com([](AjusteLido& a) { a.ac = 1, a.dc = 2; })},
      {"índice de cinco dígitos vira unidade",
       "      Possible Setting Index: 00001\n      Possible Setting Index: 002\n"
       "      Possible Setting Friendly Name: Dois\n",
       com([](AjusteLido& a) {
         // An index of five digits is read as plain text and fills the unit, while 002 is an index
         // and pairs with the name after it. The next two cases use the same fallback for a name
         // without an index and for a lower-case alias. SUB_NOVO does not replace the subgroup
         // alias already read.
         a.unidade = "00001";
         a.possiveis = {{2, "Dois"}};
       })},
      {"nome sem índice: unidade, depois descartado",
       "      Possible Setting Friendly Name: Solto\n      Possible Setting Friendly Name: Outro\n",
       com([](AjusteLido& a) { a.unidade = "Solto"; })},
      {"alias com minúsculas é texto comum, alias de recuo baixo vai ao subgrupo",
       "      GUID Alias: proc_min\n    GUID Alias: SUB_NOVO\n",
       com([](AjusteLido& a) { a.unidade = "proc_min"; })},
  };
  for (const auto& c : casos) {
    auto r = interpretar_consulta_do_plano(com_crlf(cabeca + c.corpo));
    ASSERT_TRUE(r) << c.nome << ": " << r.error();
    EXPECT_EQ(r->esquema, "11111111-2222-3333-4444-555555555555") << c.nome;
    ASSERT_EQ(r->ajustes.size(), 1u) << c.nome;
    EXPECT_EQ(r->ajustes[0], c.esperado) << c.nome;
  }
}

TEST(ConsultaDoPlano, SoOEsquemaEUmErroEAliasAntesDoSubgrupoSeDescarta) {
  EXPECT_EQ(interpretar_consulta_do_plano("Power Scheme GUID: 11111111-2222-3333-4444-555555555555  (X)\r\n").error(),
            "O powercfg /qh não devolveu nenhum ajuste que desse para ler.");
  // An alias seen before a subgroup must not leak into the subgroup that follows. A missing scheme
  // line is tolerated: the settings are returned and esquema stays empty. Bare line feeds are
  // accepted as well as CRLF.
  auto r = interpretar_consulta_do_plano(
      "    GUID Alias: SOLTO\n  Subgroup GUID: 0012ee47-9041-4b5d-9b77-535fba8b1442\n"
      "    Power Setting GUID: 6738e2c4-e8a5-4a42-b16a-e040e769756e\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ajustes.at(0).subgrupo_alias, std::nullopt);
  EXPECT_EQ(r->esquema, std::nullopt);
}

TEST(ConsultaDoPlano, LeAConsultaRealInteira) {
  auto r = interpretar_consulta_do_plano(com_crlf(fixture("query-scheme-full.en-GB.txt")));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->esquema, "9712253e-f58d-4b9a-a12b-70463d94d896");
  const auto* disco = achar(*r, "DISKIDLE");
  ASSERT_TRUE(disco);
  EXPECT_EQ(disco->subgrupo_alias, "SUB_DISK");
  // The full unsigned 32-bit range has to survive; a signed parse would lose this maximum.
  EXPECT_EQ(disco->maximo, 0xFFFFFFFFu);
  EXPECT_EQ(disco->unidade, "Seconds");
  EXPECT_EQ(disco->dc, 1200u);
  const auto* usb = pelo_guid(*r, "48e6b7a6-50f5-4782-a5d4-53bb8f07e226");
  ASSERT_TRUE(usb);
  EXPECT_EQ(usb->alias, std::nullopt);
  EXPECT_EQ(usb->subgrupo_alias, std::nullopt);
  EXPECT_EQ(usb->possiveis.size(), 2u);
  const auto* min = achar(*r, "PROCTHROTTLEMIN");
  ASSERT_TRUE(min);
  EXPECT_EQ(min->ac, 100u);
  EXPECT_EQ(min->dc, 5u);
  EXPECT_TRUE(min->possiveis.empty());
  // A subgroup without an alias line, and one without a name.
  EXPECT_TRUE(pelo_guid(*r, "10778347-1370-4ee0-8bbd-33bdacaade49"));
}

// A failed command becomes an empty list, which the caller's check for three plans then catches.
std::vector<PlanoDaLista> acesso_lista() {
  auto s = acesso::rodar_comando("powercfg", {"/list"}, 60);
  return s ? interpretar_lista_de_planos(*s) : std::vector<PlanoDaLista>{};
}

class NaMaquina : public quelmo::teste::NaMaquinaDeTeste {};

// The stand-in prints the processor, PCI Express and USB settings as the real tool does: the same
// records as the captured output once the values agree; in Portuguese only the value names differ.
TEST_F(NaMaquina, OSubstitutoLeComoAConsultaReal) {
  const auto real = interpretar_consulta_do_plano(fixture("query-scheme-full.en-GB.txt"));
  ASSERT_TRUE(real);
  const std::vector<std::string> comuns = {
      "48e6b7a6-50f5-4782-a5d4-53bb8f07e226", "ee12f906-d277-404b-b6da-e5fa1a576df5",
      "893dee8e-2bef-41e0-89c6-b55d0929964c", "94d3a615-a899-4ac5-ae2b-e4d8f634367f",
      "bc5038f7-23e0-4960-96da-33abaf5935ec", "6738e2c4-e8a5-4a42-b16a-e040e769756e"};
  for (std::string idioma : {"en-US", "pt-BR"}) {
    usar(MaquinaDeTeste("desktop-gamer").idioma(idioma));
    {
      // The lock covers the writes and ends with this block, before the plan is read back.
      const Trava trava(trava_do_plano_quelmo());
      for (const auto& g : comuns) {
        const auto* a = pelo_guid(*real, g);
        ASSERT_TRUE(a);
        for (auto [opcao, v] : {std::pair{"-setacvalueindex", a->ac}, std::pair{"-setdcvalueindex", a->dc}})
          ASSERT_FALSE(gravar_indice_com_rastro(opcao, GUID_EQUILIBRADO, a->subgrupo, g, *v, trava).erro);
      }
    }
    auto lido = ler_ajustes_do_plano(GUID_EQUILIBRADO);
    ASSERT_TRUE(lido) << lido.error();
    EXPECT_EQ(lido->esquema, std::string(GUID_EQUILIBRADO));
    for (const auto& g : comuns) {
      const auto* a = pelo_guid(*lido, g);
      ASSERT_TRUE(a) << idioma << " " << g;
      AjusteLido esperado = *pelo_guid(*real, g);
      AjusteLido obtido = *a;
      // Value names are translated, so they are blanked on both sides; their indices and count are
      // still compared.
      if (idioma == "pt-BR") {
        for (auto& p : esperado.possiveis) p.second.clear();
        for (auto& p : obtido.possiveis) p.second.clear();
        if (esperado.unidade == "Seconds") esperado.unidade = "Segundos";
      }
      EXPECT_EQ(obtido, esperado) << idioma << " " << g;
    }
  }
}

TEST_F(NaMaquina, PreferenciaSoComControleDeHardwareEVariantesSoNoHibridoIntel) {
  struct Caso {
    const char* modelo;
    bool epp, epp1, politica;
  };
  // Both models show PERFEPP, but just the first has SCHEDPOLICY and the variants ending in 1.
  // CPMINCORES1 shares the epp1 column.
  const Caso casos[] = {{"desktop-gamer", true, true, true}, {"desktop-amd", true, false, false}};
  for (const auto& c : casos) {
    usar(MaquinaDeTeste(c.modelo));
    auto l = ler_ajustes_do_plano(GUID_EQUILIBRADO);
    ASSERT_TRUE(l) << l.error();
    EXPECT_EQ(achar(*l, "PERFEPP") != nullptr, c.epp) << c.modelo;
    EXPECT_EQ(achar(*l, "PERFEPP1") != nullptr, c.epp1) << c.modelo;
    EXPECT_EQ(achar(*l, "CPMINCORES1") != nullptr, c.epp1) << c.modelo;
    EXPECT_EQ(achar(*l, "SCHEDPOLICY") != nullptr, c.politica) << c.modelo;
  }
  // The same model without hwp loses both preference settings, so they depend on that flag and not
  // on the model name.
  usar(MaquinaDeTeste("desktop-gamer").com([](auto& e) { e.cpu.hwp = false; }));
  auto l = ler_ajustes_do_plano(GUID_EQUILIBRADO);
  ASSERT_TRUE(l);
  EXPECT_FALSE(achar(*l, "PERFEPP"));
  EXPECT_FALSE(achar(*l, "PERFEPP1"));
}

TEST_F(NaMaquina, UmArgumentoQueNaoEGuidNaoChegaAoPowercfg) {
  usar(MaquinaDeTeste());
  // Zeroed after the machine is installed, so the final 0 shows that neither refused argument got
  // as far as starting a program.
  so::simulado::zerar_contagem_de_execucoes();
  EXPECT_EQ(ler_ajustes_do_plano("381b4222 & calc").error(), "381b4222 & calc não é um GUID de plano de energia.");
  EXPECT_FALSE(ativar_plano("scheme_max"));
  EXPECT_EQ(so::simulado::contagem_de_execucoes().programas, 0u);
}

TEST_F(NaMaquina, CopiaSemNomeEApagadaEOGuidDeOrigemERecusado) {
  // The duplication succeeds and the rename fails, which leaves a new plan that has to be deleted
  // again. With two rounds, a missing clean-up would leave five plans in the list instead of
  // three.
  RegraDeFalha renomear{"processo.iniciar", "powercfg.exe -changename *", {}, 0};
  usar(MaquinaDeTeste().falha(renomear));
  {
    const Trava trava(trava_do_plano_quelmo());
    for (int i = 0; i < 2; ++i) {
      auto r = duplicar_plano_equilibrado(trava);
      ASSERT_FALSE(r);
      EXPECT_TRUE(r.error().starts_with("O plano foi criado mas não pôde ser nomeado: ")) << r.error();
    }
  }
  auto lista = acesso_lista();
  EXPECT_EQ(lista.size(), 3u);  // Windows' three, no copies left behind

  // Replaces the duplication's output with the source plan's own GUID, in upper case. Taking it
  // for a new plan would direct later writes at Balanced itself, so the comparison must not depend
  // on case.
  RegraDeFalha origem{"processo.iniciar", "powercfg.exe -duplicatescheme *", {}, 0};
  origem.efeito.tipo = EfeitoDeFalha::Tipo::Saida;
  origem.efeito.saida = "Power Scheme GUID: 381B4222-F694-41F0-9685-FF5BB260DF2E  (Balanced)\r\n";
  usar(MaquinaDeTeste().falha(origem));
  const Trava trava(trava_do_plano_quelmo());
  EXPECT_EQ(duplicar_plano_equilibrado(trava).error(),
            "O Windows devolveu o GUID do plano de origem em vez de um plano novo. Nada foi alterado.");
}

TEST_F(NaMaquina, ApagarOPlanoAtivoPoeOEquilibradoAntes) {
  usar(MaquinaDeTeste());
  std::string guid;
  {
    const Trava trava(trava_do_plano_quelmo());
    auto g = duplicar_plano_equilibrado(trava);
    ASSERT_TRUE(g) << g.error();
    guid = *g;
    // With the copy active, deletion has to switch to Balanced first, because Windows refuses to
    // delete the active scheme.
    ASSERT_TRUE(ativar_plano(guid, trava));
  }
  EXPECT_EQ(nome_do_plano(guid), "QUELMO");
  EXPECT_EQ(achar_plano_quelmo().value(), guid);
  auto r = apagar_plano_quelmo();
  ASSERT_TRUE(r) << r.error();
  // True means a plan was deleted. The second deletion below finds none and returns false, which
  // is not an error.
  EXPECT_TRUE(*r);
  EXPECT_EQ(ler_plano_ativo().value(), std::string(GUID_EQUILIBRADO));
  EXPECT_EQ(achar_plano_quelmo().value(), std::nullopt);
  EXPECT_EQ(apagar_plano_quelmo().value(), false);
}

TEST_F(NaMaquina, GravacoesRecusadasTrazemOTextoDoWindows) {
  usar(MaquinaDeTeste());
  const Trava trava(trava_do_plano_quelmo());
  // The machine has no plan with this GUID, so the command is refused. The result still carries
  // the command text and exit code beside the error.
  const auto r = gravar_indice_com_rastro("-setacvalueindex", "11111111-2222-3333-4444-555555555555",
                                          "54533251-82be-4824-96c1-47b60b740d00",
                                          "893dee8e-2bef-41e0-89c6-b55d0929964c", 5, trava);
  EXPECT_EQ(r.comando,
            "powercfg -setacvalueindex 11111111-2222-3333-4444-555555555555 54533251-82be-4824-96c1-47b60b740d00 "
            "893dee8e-2bef-41e0-89c6-b55d0929964c 5");
  ASSERT_TRUE(r.erro);
  EXPECT_TRUE(r.erro->starts_with("o Windows recusou o comando: ")) << *r.erro;
  EXPECT_EQ(r.codigo, 1);
}

TEST_F(NaMaquina, AdministradorExigido) {
  usar(MaquinaDeTeste().elevado(false));
  EXPECT_EQ(exigir_administrador_para_o_plano().error(), std::string(MENSAGEM_DE_ADMINISTRADOR));
  // If the elevation query itself fails, the answer counts as no and the change is refused.
  usar(MaquinaDeTeste().falha("sistema.elevado", "*", so::ERRO_ACESSO_NEGADO));
  EXPECT_FALSE(exigir_administrador_para_o_plano());
}

}  // namespace
}  // namespace quelmo::energia
