/*
 * Checks how the backup of the earlier power plan is read, kept and used to go back, along with
 * the dynamic mode switch and the marker of a test in progress that live in the same folder. The
 * fixture tests first call usar to start a simulated machine, then plant files or use the writers,
 * and finally restore or forget. Some machines accept a powercfg command without carrying it out,
 * which shows whether the result is checked afterwards. Damaged files are expected under another
 * name, with a warning in the log.
 */
#include "energia/backup.hpp"

#include <gtest/gtest.h>

#include "comum/danos_de_estado.hpp"
#include "comum/na_maquina_de_teste.hpp"
#include "energia/pasta_de_energia.hpp"
#include "energia/plano_quelmo.hpp"
#include "energia/powercfg.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::energia {
namespace {

using so::simulado::MaquinaDeTeste;

// The Balanced plan that comes with Windows; it is the one restaurar_padrao_do_windows goes back
// to below.
constexpr std::string_view G = "381b4222-f694-41f0-9685-ff5bb260df2e";

TEST(LeituraDoBackup, Casos) {
  struct Caso {
    const char* nome;
    std::string texto;
    bool le;
    std::string trecho;  // of the error
  };
  // Leaves out the alias and both numbers, which are optional; the three names are present.
  const std::string valor = R"({"plano":"p","subgrupo":"s","ajuste":"a"})";
  // A GUID in capitals is accepted, while capturado_em and valores are required. 4294967296 is one
  // past the largest 32-bit unsigned number, and a repeated key is an error even though either
  // value alone would do.
  const Caso casos[] = {
      {"opcionais ausentes", R"({"plano_anterior":"381B4222-F694-41F0-9685-FF5BB260DF2E","capturado_em":5,"valores":[)" + valor + "]}",
       true, ""},
      {"forma de array", R"(["381b4222-f694-41f0-9685-ff5bb260df2e",null,5,[["p","s","a",null,1,2]]])", true, ""},
      {"sem capturado_em", R"({"plano_anterior":"381b4222-f694-41f0-9685-ff5bb260df2e","valores":[]})", false,
       "capturado_em"},
      {"sem valores", R"({"plano_anterior":"381b4222-f694-41f0-9685-ff5bb260df2e","capturado_em":5})", false, "valores"},
      {"chave repetida", R"({"plano_anterior":"381b4222-f694-41f0-9685-ff5bb260df2e","capturado_em":5,"capturado_em":6,"valores":[]})",
       false, "duplicate"},
      {"plano que não é GUID", R"({"plano_anterior":"scheme_max","capturado_em":5,"valores":[]})", false, "scheme_max"},
      {"ac fora de u32", R"({"plano_anterior":"381b4222-f694-41f0-9685-ff5bb260df2e","capturado_em":5,"valores":[{"plano":"p","subgrupo":"s","ajuste":"a","ac":4294967296}]})",
       false, "u32"},
  };
  for (const auto& c : casos) {
    auto r = interpretar_backup(c.texto);
    EXPECT_EQ(r.has_value(), c.le) << c.nome << ": " << (r ? "" : r.error());
    if (!r) {
      EXPECT_NE(r.error().find(c.trecho), std::string::npos) << c.nome << ": " << r.error();
    }
  }
  // An absent dc has to come back absent and not as 0, which would read as a real setting.
  const auto escrito = json::escrever(Backup{std::string(G), "Equilibrado", 7, {{std::string(G), "s", "a", "X", 1, std::nullopt}}});
  EXPECT_EQ(interpretar_backup(escrito.dump()).value().valores.at(0).dc, std::nullopt);
}

// Adds nothing to the shared fixture; it gives these tests their own suite name.
class Restaurar : public quelmo::teste::NaMaquinaDeTeste {};

TEST_F(Restaurar, SemBackupEComBackupDoEquilibrado) {
  usar(MaquinaDeTeste("windows11-de-fabrica"));
  EXPECT_EQ(existe_backup_de_energia().value(), false);
  EXPECT_EQ(restaurar_plano_anterior(false).error(),
            "Não há backup do plano anterior: o motor nunca mudou o plano nesta máquina.");
  // Going back to the Windows default needs no backup, unlike the restore just above.
  EXPECT_EQ(restaurar_padrao_do_windows().value(), (RestauracaoDoPlano{std::string(G), {}, false, false}));

  // A backup of Balanced taken now, then two of its values changed and one setting it never had.
  auto leitura = ler_ajustes_do_plano(G).value();
  Backup b{std::string(G), "Equilibrado", 1, {}};
  for (const auto& a : leitura.ajustes) b.valores.push_back({std::string(G), a.subgrupo, a.guid, a.alias, a.ac, a.dc});
  // The plan has a number here and the backup now has none, which the restore reports as a
  // divergence.
  b.valores.at(0).dc = std::nullopt;
  // This setting does not exist in the plan and has no alias, so it is reported by its GUID; the
  // one above goes by its alias.
  b.valores.push_back({std::string(G), "s", "00000000-0000-0000-0000-000000000000", std::nullopt, 1, 1});
  ASSERT_TRUE(gravar_backup_de_energia(b));
  ASSERT_TRUE(marcar_teste_em_andamento(true));
  EXPECT_EQ(existe_backup_de_energia().value(), true);
  auto r = restaurar_plano_anterior(false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->plano_ativo, std::string(G));
  EXPECT_EQ(r->divergentes, (std::vector<std::string>{*leitura.ajustes.at(0).alias, "00000000-0000-0000-0000-000000000000"}));
  // A restore that worked clears the marker set above and drops the backup, even with divergent
  // settings to report.
  EXPECT_FALSE(teste_em_andamento_existe());
  EXPECT_FALSE(ler_backup_de_energia());
}

TEST_F(Restaurar, ErrosDoBackupEDaPastaDeEnergia) {
  usar(MaquinaDeTeste("windows11-de-fabrica"));
  ASSERT_TRUE(so::arquivos().criar_pastas(pasta_de_energia()));
  ASSERT_TRUE(so::arquivos().escrever(na_pasta_de_energia("backup.json"), R"({"plano_anterior":"381b4222-f694-41f0-9685-ff5bb260df2e","valores":[]})"));
  auto e = existe_backup_de_energia();
  ASSERT_FALSE(e);
  EXPECT_NE(e.error().find("capturado_em"), std::string::npos) << e.error();
  EXPECT_NE(e.error().find("line 1"), std::string::npos) << e.error();
  // This reader gives nothing for a backup it cannot read; existe_backup_de_energia is the one
  // that tells why.
  EXPECT_FALSE(ler_backup_de_energia());
  // A plan Windows does not keep active.
  so::simulado::RegraDeFalha nao_fica{"processo.iniciar", "powercfg.exe /setactive *", {}, 0};
  // The command reports success but the active plan stays as it was.
  nao_fica.efeito.tipo = so::simulado::EfeitoDeFalha::Tipo::AceitoSemGuardar;
  usar(MaquinaDeTeste("windows11-de-fabrica").falha(nao_fica));
  ASSERT_TRUE(gravar_backup_de_energia({"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", std::nullopt, 1, {}}));
  // The restore reads the active plan again after setting it, so an accepted command is not taken
  // as proof.
  EXPECT_EQ(restaurar_plano_anterior(false).error(), "O Windows aceitou, mas o plano ativo continua " + std::string(G) + ".");
  // The backup stays, as the earlier plan has not come back and another attempt will need it.
  EXPECT_TRUE(ler_backup_de_energia());
}

// A damaged backup still names the plan from before QUELMO's: it is set aside with a warning, never
// deleted (not even by the undo of the product plan), and the restore says so instead of claiming the
// engine never changed the plan.
TEST_F(Restaurar, BackupIlegivelFicaDeLadoEARestauracaoDizAVerdade) {
  usar(MaquinaDeTeste("windows11-de-fabrica"));
  // Cut right after the colon: the plan's GUID is still legible to a person, but the text does not
  // parse.
  const std::string estragado = R"({"plano_anterior":"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c","capturado_em":)";
  ASSERT_TRUE(so::arquivos().criar_pastas(pasta_de_energia()));
  ASSERT_TRUE(so::arquivos().escrever(na_pasta_de_energia("backup.json"), estragado));
  // Forgetting normally removes the backup; one that does not read is moved aside instead.
  esquecer_backup_de_energia();
  // Gives the copy's name without the folder, hence the call that joins them below.
  const auto copia = copia_ilegivel_na_pasta_de_energia("backup.json");
  ASSERT_TRUE(copia);
  EXPECT_EQ(so::arquivos().ler(na_pasta_de_energia(*copia)).value_or(""), estragado);
  const std::string log = so::arquivos().ler(*base::caminho_do_log()).value_or("");
  EXPECT_NE(log.find("[WARN] motor de energia: backup.json não pôde ser lido (EOF while parsing"), std::string::npos) << log;
  EXPECT_NE(log.find("; guardado como " + *copia), std::string::npos) << log;
  const auto r = restaurar_plano_anterior(false);
  ASSERT_FALSE(r);
  // backup.json is no longer there, so the restore has to notice the copy; otherwise it would
  // answer that the engine never changed the plan.
  EXPECT_EQ(r.error(), "O backup do plano anterior não pôde ser lido e foi guardado como " + *copia +
                           ": não sei a qual plano voltar. Use \"Restaurar padrão do Windows\".");
}

TEST_F(Restaurar, ModoDinamicoEMarcador) {
  usar(MaquinaDeTeste());
  EXPECT_FALSE(ler_modo_dinamico());
  EXPECT_FALSE(teste_em_andamento_existe());
  ASSERT_TRUE(marcar_teste_em_andamento(false));  // nothing there: nothing to do
  ASSERT_TRUE(marcar_teste_em_andamento(true));
  EXPECT_EQ(so::arquivos().ler(na_pasta_de_energia("teste_em_andamento")).value(), "1");
  ASSERT_TRUE(gravar_modo_dinamico(true));
  EXPECT_EQ(so::arquivos().ler(na_pasta_de_energia("dinamico.json")).value(), "{\n  \"ligado\": true\n}");
  EXPECT_TRUE(ler_modo_dinamico());
  // Text in place of a boolean counts as off, without an error to the caller.
  ASSERT_TRUE(so::arquivos().escrever(na_pasta_de_energia("dinamico.json"), R"({"ligado":"sim"})"));
  EXPECT_FALSE(ler_modo_dinamico());
  ASSERT_TRUE(so::arquivos().escrever(na_pasta_de_energia("dinamico.json"), R"({"ligado":true})"));
  // One call clears the whole folder's state: the switch just written as on and the marker set
  // earlier are both gone after it.
  esquecer_backup_de_energia();
  EXPECT_FALSE(ler_modo_dinamico());
  EXPECT_FALSE(teste_em_andamento_existe());
}

// The marker's presence is what it says: a damaged one still says a test was cut short (so the plan
// from before comes back), is set aside with a warning and never deleted, not even by the end of a test.
TEST_F(Restaurar, MarcadorDeTesteDanificadoAindaContaEFicaDeLado) {
  usar(MaquinaDeTeste());
  const std::string marcador = na_pasta_de_energia(MARCADOR_DE_TESTE);
  auto danos = teste::danos_de_estado();
  // Readable files can be damaged too: the marker holds exactly "1", so an empty one or a "0" is
  // treated like the other damages.
  danos.push_back({"vazio", [](so::simulado::Maquina&, const std::string& c) { teste::plantar_bytes(c, ""); }});
  danos.push_back({"outro conteúdo", [](so::simulado::Maquina&, const std::string& c) { teste::plantar_bytes(c, "0"); }});
  for (const auto& d : danos) {
    SCOPED_TRACE(d.nome);
    // Each damage is planted twice, once met by the question asked at opening and once by the end
    // of a test, as both have to set it aside.
    for (const bool terminar : {false, true}) {
      SCOPED_TRACE(terminar ? "fim do teste" : "abertura");
      quelmo::teste::esvaziar_o_log();
      d.plantar(*pc_.maquina, marcador);
      const auto antes = so::arquivos().metadados(marcador);
      ASSERT_TRUE(antes);
      if (terminar) {
        ASSERT_TRUE(marcar_teste_em_andamento(false));
        // The end of the test leaves no marker, yet the damaged one is still kept as a copy.
        EXPECT_FALSE(teste_em_andamento_existe());
      } else {
        EXPECT_TRUE(teste_em_andamento_existe());
        // The damaged marker was moved away, so a good one is written in its place; otherwise the
        // next look would find nothing and the interrupted test would be forgotten.
        EXPECT_EQ(so::arquivos().ler(marcador).value_or(""), "1");
      }
      const auto copias = teste::copias_ilegiveis(marcador);
      ASSERT_EQ(copias.size(), 1u);
      const auto depois = so::arquivos().metadados(na_pasta_de_energia(copias[0]));
      ASSERT_TRUE(depois);
      // Same size and same kind, folder or link included: the thing itself was moved, not its
      // content copied into a new file.
      EXPECT_EQ(depois->tamanho, antes->tamanho);
      EXPECT_EQ(depois->pasta, antes->pasta);
      EXPECT_EQ(depois->link, antes->link);
      const std::string log = so::arquivos().ler(*base::caminho_do_log()).value_or("");
      EXPECT_NE(log.find("[WARN] motor de energia: teste_em_andamento não pôde ser lido ("), std::string::npos) << log;
      EXPECT_NE(log.find("; guardado como " + copias[0]), std::string::npos) << log;
      // With no link planted the target may not exist, and the fallback makes the check pass;
      // where it exists, its bytes must be untouched.
      EXPECT_EQ(so::arquivos().ler(teste::ALVO_DO_LINK).value_or(std::string(teste::BYTES_DO_ALVO)), teste::BYTES_DO_ALVO);
      // Takes this round's copy away, since the next one expects to find exactly one.
      teste::limpar_dano(*pc_.maquina, marcador);
    }
  }
}

TEST_F(Restaurar, RefazerOPlanoQuelmoSoContaQuandoOGuidENovo) {
  usar(MaquinaDeTeste("windows11-de-fabrica"));
  ASSERT_TRUE(montar_plano_quelmo(false));
  // The outer value is the search that worked, the inner one the plan it found; either missing
  // would throw.
  const std::string antigo = achar_plano_quelmo().value().value();
  // With true the QUELMO plan is deleted and built again, so a new GUID is the proof that it was
  // really remade.
  auto r = restaurar_plano_anterior(true);
  ASSERT_TRUE(r) << r.error();
  const std::string novo = achar_plano_quelmo().value().value();
  EXPECT_NE(novo, antigo);
  EXPECT_EQ(*r, (RestauracaoDoPlano{novo, {}, true, true}));

  // A delete Windows accepts and does not carry out: the build finds the old plan again.
  so::simulado::RegraDeFalha nao_apaga{"processo.iniciar", "powercfg.exe -delete *", {}, 0};
  // Windows reports the delete as done and the plan stays.
  nao_apaga.efeito.tipo = so::simulado::EfeitoDeFalha::Tipo::AceitoSemGuardar;
  usar(MaquinaDeTeste("windows11-de-fabrica").falha(nao_apaga));
  ASSERT_TRUE(montar_plano_quelmo(false));
  r = restaurar_plano_anterior(true);
  ASSERT_TRUE(r) << r.error();
  // The delete was accepted, so it counts as deleted, but the build came back with the same GUID
  // and the plan does not count as remade.
  EXPECT_TRUE(r->plano_quelmo_apagado);
  EXPECT_FALSE(r->quelmo_refeito);
}

}  // namespace
}  // namespace quelmo::energia
