// The current boot entry through the simulated bcdedit: the limit parser over real and made-up
// listings, the limits a tweak may record, and values set and removed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mudancas/setters.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using namespace mudancas;

// Relative to HKLM. Seeding a value here puts a limit into the simulated boot entry without going
// through gravar_valor_de_boot.
const std::string kElementos = R"(BCD00000000\Objects\{current}\Elements)";

// The loop ends because the parser moves texto past what it has read. The view is passed by value,
// so the caller's text is untouched.
std::vector<LimiteDeBoot> todos(std::string_view texto) {
  std::vector<LimiteDeBoot> r;
  while (auto l = interpretar_limite_de_boot(texto)) r.push_back(*l);
  return r;
}

TEST(LimitesDeBoot, LinhasQueNomeiamLimites) {
  EXPECT_EQ(todos("truncatememory          0x100000000\r\n"),
            (std::vector<LimiteDeBoot>{{"truncatememory", "0x100000000"}}));
  // A name with no value still comes out of the parser, with an empty string. Dropping it is left
  // to ler_limites_de_boot.
  EXPECT_EQ(todos("numproc\n"), (std::vector<LimiteDeBoot>{{"numproc", ""}}));
  // The limit's name has to open the line: removememory inside a description gives nothing, even
  // with a number after it.
  EXPECT_EQ(todos("description   Windows removememory 10\n"), std::vector<LimiteDeBoot>{});
  // Names come back in lower case, surrounding spaces are trimmed, and the nx line between the two
  // limits is skipped without ending the search.
  EXPECT_EQ(todos("  NumProc   4  \r\nnx OptIn\r\nREMOVEMEMORY 512\r\n"),
            (std::vector<LimiteDeBoot>{{"numproc", "4"}, {"removememory", "512"}}));
  EXPECT_EQ(todos(""), std::vector<LimiteDeBoot>{});
}

TEST(LimitesDeBoot, ListagemRealSemLimitesNaoDaNenhum) {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/windows/bcdedit/enum-active-win10.en-US.txt");
  std::stringstream ss;
  ss << f.rdbuf();
  // A fixture that failed to open would also give no limits, so without this check the next line
  // could pass on empty text.
  ASSERT_FALSE(ss.str().empty());
  EXPECT_EQ(todos(ss.str()), std::vector<LimiteDeBoot>{});
  EXPECT_EQ(todos(ss.str() + "numproc                 8\n"), (std::vector<LimiteDeBoot>{{"numproc", "8"}}));
}

// A limit printed without a value could never be set back, so it is not handed out for recording.
TEST(LimitesDeBoot, LimiteSemValorNaoEGravado) {
  auto pc = sim::MaquinaDeTeste()
                .valor(so::Raiz::HKLM, kElementos, "numproc", sim::valor_sz(""))
                .valor(so::Raiz::HKLM, kElementos, "truncatememory", sim::valor_sz("0x100000000"))
                .criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto r = ler_limites_de_boot();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, (std::vector<LimiteDeBoot>{{"truncatememory", "0x100000000"}}));
}

TEST(ValoresDeBoot, GravadoApagadoELidoEmQualquerIdioma) {
  for (const char* idioma : {"pt-BR", "en-US"}) {
    SCOPED_TRACE(idioma);
    auto pc = sim::MaquinaDeTeste().idioma(idioma).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    // The "?" fallback keeps a failed read apart from an absent value: a failure would yield "?"
    // and not match nullopt.
    EXPECT_EQ(ler_valor_de_boot("disabledynamictick").value_or(std::optional<std::string>("?")), std::nullopt);
    ASSERT_TRUE(gravar_valor_de_boot("disabledynamictick", "yes"));
    // pt-BR bcdedit prints "Sim"; what is read back is what /set takes everywhere.
    EXPECT_EQ(ler_valor_de_boot("disabledynamictick").value_or(std::nullopt), "Yes");
    ASSERT_TRUE(gravar_valor_de_boot("numproc", "4"));
    auto limites = ler_limites_de_boot();
    ASSERT_TRUE(limites);
    // disabledynamictick is also set at this point, yet it is not listed: only the elements that
    // count as limits are returned.
    EXPECT_EQ(*limites, (std::vector<LimiteDeBoot>{{"numproc", "4"}}));
    ASSERT_TRUE(apagar_valor_de_boot("disabledynamictick"));
    ASSERT_TRUE(apagar_valor_de_boot("numproc"));
    EXPECT_EQ(ler_valor_de_boot("disabledynamictick").value_or(std::optional<std::string>("?")), std::nullopt);
    // Already gone (a retry after a crash): nothing to do, and nothing changes.
    const std::uint64_t mudancas = pc.maquina->mudancas();
    EXPECT_TRUE(apagar_valor_de_boot("numproc"));
    EXPECT_EQ(pc.maquina->mudancas(), mudancas);
  }
}

TEST(ValoresDeBoot, ElementosEValoresForaDaListaSaoRecusados) {
  // Any start of bcdedit.exe would fail with access denied, so getting the messages below shows
  // that the refusal comes before the process is launched.
  auto pc = sim::MaquinaDeTeste().falha("processo.iniciar", "bcdedit.exe", so::ERRO_ACESSO_NEGADO).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  EXPECT_EQ(gravar_valor_de_boot("testsigning", "on").error(),
            "testsigning não é um valor de boot que o QUELMO muda.");
  EXPECT_EQ(apagar_valor_de_boot("nointegritychecks").error(),
            "nointegritychecks não é um valor de boot que o QUELMO muda.");
  // numproc itself is accepted, so here it is the value that is refused: one carries a space and a
  // second switch, the next is empty.
  EXPECT_EQ(gravar_valor_de_boot("numproc", "4 /set").error(), "O valor de numproc no histórico não é válido.");
  EXPECT_EQ(gravar_valor_de_boot("numproc", "").error(), "O valor de numproc no histórico não é válido.");
}

}  // namespace
}  // namespace quelmo::testes
