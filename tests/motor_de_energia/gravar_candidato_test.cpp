/*
 * Writes power candidates into the QUELMO plan of a simulated machine and checks the plan, the
 * backup and the active scheme that result. A test first calls usar to install a machine, then
 * bateria to read it and build the candidates, then gravar_candidato_no_plano to write one. Faults
 * injected into the simulated powercfg stand for refused writes and for writes accepted but not
 * stored. The last tests add the marker of a test in progress and let recuperar_teste_interrompido
 * undo the write. Plans, backup, marker and history live on the simulated machine, so the order of
 * the calls matters.
 */
#include "motor_de_energia/gravar_candidato.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <thread>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "comum/na_maquina_de_teste.hpp"
#include "energia/backup.hpp"
#include "energia/pasta_de_energia.hpp"
#include "mudancas/historico.hpp"
#include "motor_de_energia/teste_interrompido.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::motor_de_energia {
namespace {

using so::simulado::EfeitoDeFalha;
using so::simulado::MaquinaDeTeste;
using so::simulado::RegraDeFalha;

// The failure rules put these GUIDs in their command patterns to hit one setting each: PERFEPP1
// and SCHEDPOLICY.
constexpr std::string_view EPP1 = "36687f9e-e3a5-4dbf-b1dc-15eb381c6864";
constexpr std::string_view POLITICA = "93b8b6dc-0698-4d1c-9ee4-0644e900c85d";

// Builds a fault for the start of a process whose command line matches alvo, where * and ? are
// wildcards. Saida makes the command end with the given exit code, while AceitoSemGuardar lets it
// succeed without storing anything.
RegraDeFalha regra(std::string alvo, EfeitoDeFalha::Tipo tipo, std::uint32_t saida = 0) {
  RegraDeFalha r{"processo.iniciar", std::move(alvo), {}, 0};
  r.efeito.tipo = tipo;
  r.efeito.codigo_de_saida = saida;
  r.efeito.saida = "O parâmetro está incorreto.\r\n";
  return r;
}

// The base class supplies usar and the current machine pc_; the helpers here act on that machine,
// so usar has to run first.
class Gravar : public quelmo::teste::NaMaquinaDeTeste {
 protected:
  // Adds a fault to a machine already running, so earlier writes in the same test can succeed.
  // Faults given to MaquinaDeTeste apply from the start.
  void regra_agora(RegraDeFalha r) {
    (void)pc_.maquina->mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.falhas.push_back(r);
      return {};
    });
  }
  // The battery of this machine and its profile "a".
  std::pair<BateriaDeCandidatos, Candidato> bateria() {
    const auto m = energia::retrato_de_energia();
    const auto l = energia::ler_ajustes_do_plano(energia::GUID_EQUILIBRADO).value().ajustes;
    auto b = gerar_candidatos(m, l);
    // The battery is copied, not moved: the braces are evaluated left to right, so a move would
    // empty it before at(1) reads it.
    return {b, b.autoajuste.at(1)};
  }
  std::vector<energia::PlanoDaLista> planos() {
    auto s = acesso::rodar_comando("powercfg", {"/list"}, 60);
    return energia::interpretar_lista_de_planos(s.value());
  }
};

// The first write saves Balanced and activates the QUELMO plan, the second finds nothing to
// change, and the third takes a setting back to Balanced's value.
TEST_F(Gravar, PrimeiraGravacaoGuardaOEquilibradoEASegundaNaoEscreveNada) {
  usar(MaquinaDeTeste("windows11-de-fabrica"));
  const auto [b, a] = bateria();
  auto r = gravar_candidato_no_plano(a, b.controlados);
  ASSERT_TRUE(r) << r.error();
  EXPECT_GT(r->escritos, 0u);
  EXPECT_TRUE(r->ativo);
  EXPECT_TRUE(r->recusados.empty());
  EXPECT_TRUE(r->divergentes.empty());
  const auto backup = energia::ler_backup_de_energia();
  ASSERT_TRUE(backup);
  EXPECT_EQ(backup->plano_anterior, std::string(energia::GUID_EQUILIBRADO));
  EXPECT_EQ(backup->valores.size(), energia::ler_ajustes_do_plano(energia::GUID_EQUILIBRADO)->ajustes.size());
  const auto quelmo = energia::achar_plano_quelmo().value();
  // The outer result tells whether the search worked and the inner optional whether the plan
  // exists, so both are checked.
  ASSERT_TRUE(quelmo);
  EXPECT_EQ(energia::ler_plano_ativo().value(), *quelmo);
  // The reading is held: the pointer points into its list.
  const auto lido = energia::ler_ajustes_do_plano(*quelmo);
  ASSERT_TRUE(lido);
  const auto* epp1 = achar_pelo_alias(lido->ajustes, "PERFEPP1");
  ASSERT_TRUE(epp1);
  EXPECT_EQ(epp1->ac, 0u);

  // Any value write from now on would be refused: the same candidate again writes nothing.
  const auto arquivo = so::arquivos().ler(energia::na_pasta_de_energia("backup.json")).value();
  // The * in the command name covers the mains and battery forms alike. A write attempted now
  // would show up in recusados, so an empty list there confirms that none was tried.
  regra_agora(regra("powercfg.exe -set*valueindex *", EfeitoDeFalha::Tipo::Saida, 1));
  auto de_novo = gravar_candidato_no_plano(a, b.controlados);
  ASSERT_TRUE(de_novo) << de_novo.error();
  EXPECT_EQ(de_novo->escritos, 0u);
  EXPECT_TRUE(de_novo->recusados.empty());
  EXPECT_EQ(so::arquivos().ler(energia::na_pasta_de_energia("backup.json")).value(), arquivo);

  // A controlled setting the next candidate leaves alone goes back to Balanced's value.
  const auto windows = b.autoajuste.at(0);
  (void)pc_.maquina->mudar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // The fault has to go first, or the write that restores Balanced's value would be refused too.
    e.falhas.clear();
    return {};
  });
  // PERFEPP1 is restored because it is in controlados, although this candidate does not mention
  // it.
  auto volta = gravar_candidato_no_plano(windows, b.controlados);
  ASSERT_TRUE(volta) << volta.error();
  EXPECT_EQ(achar_pelo_alias(energia::ler_ajustes_do_plano(*quelmo)->ajustes, "PERFEPP1")->ac,
            achar_pelo_alias(energia::ler_ajustes_do_plano(energia::GUID_EQUILIBRADO)->ajustes, "PERFEPP1")->ac);
}

// Three failures stay apart in a result that still counts as a success. PERFEPP1 has its mains
// write refused, which is enough to list it in recusados. SCHEDPOLICY is accepted but does not
// hold its value, so it lands in divergentes. The activation reports success without taking
// effect, so ativo is false.
TEST_F(Gravar, RecusadoAceitoSemGuardarEAtivacaoNaoTomada) {
  usar(MaquinaDeTeste("windows11-de-fabrica")
           .falha(regra(fmt::format("powercfg.exe -setacvalueindex * {} *", EPP1), EfeitoDeFalha::Tipo::Saida, 1))
           .falha(regra(fmt::format("powercfg.exe -set?cvalueindex * {} *", POLITICA),
                        EfeitoDeFalha::Tipo::AceitoSemGuardar))
           .falha(regra("powercfg.exe /setactive *", EfeitoDeFalha::Tipo::AceitoSemGuardar)));
  const auto [b, a] = bateria();
  auto r = gravar_candidato_no_plano(a, b.controlados);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->recusados, std::vector<std::string>{"PERFEPP1"});
  EXPECT_EQ(r->divergentes, std::vector<std::string>{"SCHEDPOLICY"});
  EXPECT_FALSE(r->ativo);
}

// A candidate sent back by the page: its GUIDs are not trusted and its values must be ones the
// setting takes; anything else is refused before powercfg sees it.
TEST_F(Gravar, CandidatoDeForaSoPassaPelosGuidsEValoresDoEquilibrado) {
  usar(MaquinaDeTeste("pc-16gb-ssd-8-nucleos"));
  const auto [b, a] = bateria();
  const auto equilibrado = energia::ler_ajustes_do_plano(energia::GUID_EQUILIBRADO).value().ajustes;
  const auto* boost = achar_pelo_alias(equilibrado, "PERFBOOSTMODE");
  ASSERT_TRUE(boost);
  const std::string estranho = "00000000-0000-0000-0000-000000000001";
  Candidato c{"da-pagina", PapelDoCandidato::B, {}, {}, {}};
  // PERFBOOSTMODE is valid apart from its GUIDs. PERFEPP has a bad mains value, 500, and
  // CPMINCORES a bad battery value, 101, so one bad half has to refuse the whole setting.
  // INVENTADO does not exist in Balanced.
  c.mudancas = {{"PERFBOOSTMODE", estranho, estranho, 2, 2, MotivoDaMudanca::BoostAgressivoEmTeste},
                {"PERFEPP", estranho, estranho, 500, 0, MotivoDaMudanca::EppDoCandidato},
                {"CPMINCORES", estranho, estranho, 50, 101, MotivoDaMudanca::ReservaDeNucleosAcordada},
                {"INVENTADO", estranho, estranho, 1, 1, MotivoDaMudanca::SobeDireto}};
  std::vector<std::string> aliases = b.controlados;
  // With the invented alias among the controlled ones, its refusal cannot be put down to its
  // absence from that list.
  aliases.push_back("INVENTADO");
  // Fires on any write of a refused value; a rule that fires once is gone from the list.
  regra_agora(regra("powercfg.exe -set?cvalueindex * 500", EfeitoDeFalha::Tipo::Saida, 1));
  regra_agora(regra("powercfg.exe -set?cvalueindex * 101", EfeitoDeFalha::Tipo::Saida, 1));
  regra_agora(regra(fmt::format("powercfg.exe -set?cvalueindex *{}*", estranho), EfeitoDeFalha::Tipo::Saida, 1));
  (void)pc_.maquina->mudar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // A rule limited to one use leaves the list when it fires, so three rules still present at the
    // end mean that none of the forbidden commands was run.
    for (auto& f : e.falhas) f.vezes = 1;
    return {};
  });
  auto r = gravar_candidato_no_plano(c, aliases);
  ASSERT_TRUE(r) << r.error();
  // The comparison depends on order, and this is not the order of the candidate, which has PERFEPP
  // before CPMINCORES.
  EXPECT_EQ(r->recusados, (std::vector<std::string>{"CPMINCORES", "PERFEPP", "INVENTADO"}));
  EXPECT_TRUE(r->divergentes.empty());
  EXPECT_EQ(pc_.maquina->consultar([](const so::simulado::EstadoDaMaquina& e) { return e.falhas.size(); }), 3u)
      << "a refused value or a foreign GUID reached powercfg";
  const auto quelmo = energia::achar_plano_quelmo().value().value();
  const auto escrito = energia::ler_ajustes_do_plano(quelmo).value().ajustes;
  EXPECT_EQ(achar_pelo_alias(escrito, "PERFBOOSTMODE")->ac, 2u) << "written through Balanced's own GUIDs";
  // A refused setting keeps Balanced's value: the acceptable 50 for CPMINCORES is not written
  // either.
  for (std::string_view alias : {"PERFEPP", "CPMINCORES"}) {
    ASSERT_TRUE(achar_pelo_alias(escrito, alias) && achar_pelo_alias(equilibrado, alias)) << alias;
    EXPECT_EQ(achar_pelo_alias(escrito, alias)->ac, achar_pelo_alias(equilibrado, alias)->ac) << alias;
  }
}

TEST_F(Gravar, SemAdministradorNadaMuda) {
  // Reading the plan works without elevation, so the battery can be built; the write is what
  // fails, and it leaves no backup behind.
  usar(MaquinaDeTeste("windows11-de-fabrica").elevado(false));
  const auto [b, a] = bateria();
  EXPECT_EQ(gravar_candidato_no_plano(a, b.controlados).error(),
            "Mudar o plano de energia exige abrir o QUELMO como administrador.");
  EXPECT_FALSE(energia::ler_backup_de_energia());
}

TEST_F(Gravar, DuasGravacoesAoMesmoTempoDeixamUmSoPlano) {
  usar(MaquinaDeTeste("windows11-de-fabrica"));
  const auto [b, a] = bateria();
  // Both slots start as failures, so a thread that stored nothing would be noticed. Each thread
  // assigns its own element and the vector is not resized, so the slots need no lock.
  std::vector<Resultado<AplicacaoDeEnergia>> r(2, falha(std::string("não rodou")));
  std::thread t1([&] { r[0] = gravar_candidato_no_plano(a, b.controlados); });
  std::thread t2([&] { r[1] = gravar_candidato_no_plano(b.autoajuste.at(2), b.controlados); });
  t1.join();
  t2.join();
  ASSERT_TRUE(r[0]) << r[0].error();
  ASSERT_TRUE(r[1]) << r[1].error();
  EXPECT_EQ(r[0]->plano, r[1]->plano);
  int quelmos = 0;
  // The comparison ignores case and adds 0 or 1 per plan, so a second plan spelled differently
  // would also be counted.
  for (const auto& p : planos()) quelmos += base::iguais_sem_caixa_ascii(p.nome, "QUELMO");
  EXPECT_EQ(quelmos, 1);
  // Whichever write came second may have found QUELMO active; the backup must still name Balanced
  // as the plan to return to.
  EXPECT_EQ(energia::ler_backup_de_energia()->plano_anterior, std::string(energia::GUID_EQUILIBRADO));
}

TEST_F(Gravar, BackupIlegivelComOQuelmoAtivoNaoGuardaOProprioQuelmo) {
  usar(MaquinaDeTeste("windows11-de-fabrica"));
  const auto [b, a] = bateria();
  ASSERT_TRUE(gravar_candidato_no_plano(a, b.controlados));
  const auto caminho = energia::na_pasta_de_energia("backup.json");
  // QUELMO is active at this point and the backup is unreadable. Taking the active plan as the
  // previous one would make a later undo return to QUELMO itself, so Balanced is expected instead.
  ASSERT_TRUE(so::arquivos().escrever(caminho, "{quebrado"));
  ASSERT_TRUE(gravar_candidato_no_plano(a, b.controlados));
  const auto backup = energia::ler_backup_de_energia();
  ASSERT_TRUE(backup);
  EXPECT_EQ(backup->plano_anterior, std::string(energia::GUID_EQUILIBRADO));
  bool posto_de_lado = false;
  const auto entradas = so::arquivos().listar(energia::pasta_de_energia()).value();
  // The unreadable file is kept under a new name, not overwritten. The listing is scanned for the
  // prefix because the rest of the name varies.
  for (const auto& e : entradas)
    posto_de_lado |= e.nome.starts_with("backup.json.ilegivel-");
  EXPECT_TRUE(posto_de_lado);
}

// A test cut short: the marker and the written candidate stay; the next start puts things back.
TEST_F(Gravar, TesteInterrompidoDesfeitoNaAbertura) {
  struct Caso {
    const char* nome;
    bool com_plano_quelmo_no_historico;
    bool modo_seguro;
  };
  const Caso casos[] = {{"plano do usuário volta", false, false},
                        {"QUELMO refeito", true, false},
                        {"modo seguro não refaz", true, true}};
  for (const auto& c : casos) {
    // Installs a new machine for each case, so plans, marker and history do not carry over from
    // the previous one.
    usar(MaquinaDeTeste("windows11-de-fabrica"));
    if (c.com_plano_quelmo_no_historico) {
      auto h = mudancas::ler_historico_de_mudancas();
      // This history entry records that the QUELMO plan had been applied before the test, with
      // Balanced as the plan it replaced. Recovery relies on it to decide whether to build QUELMO
      // again.
      ASSERT_TRUE(mudancas::registrar_no_historico(
          h, {"plano_quelmo", "Plano de energia QUELMO", 1, {mudancas::PowerPlan{std::string(energia::GUID_EQUILIBRADO)}}}));
    }
    const auto [b, a] = bateria();
    ASSERT_TRUE(energia::marcar_teste_em_andamento(true));
    ASSERT_TRUE(gravar_candidato_no_plano(a, b.controlados));
    auto r = recuperar_teste_interrompido(c.modo_seguro);
    // The outer value tells whether a recovery took place and the inner one whether it succeeded,
    // so each needs its own check.
    ASSERT_TRUE(r) << c.nome;
    ASSERT_TRUE(*r) << c.nome << ": " << r->error();
    EXPECT_FALSE(energia::teste_em_andamento_existe()) << c.nome;
    EXPECT_FALSE(energia::ler_backup_de_energia()) << c.nome;
    const auto quelmo = energia::achar_plano_quelmo().value();
    // QUELMO is rebuilt when the history holds it and safe mode is off. For example, the third
    // case has the entry but runs in safe mode, so the plan is removed and Balanced becomes
    // active. Marker and backup are gone in all three cases.
    const bool refaz = c.com_plano_quelmo_no_historico && !c.modo_seguro;
    EXPECT_EQ((*r)->quelmo_refeito, refaz) << c.nome;
    EXPECT_EQ(quelmo.has_value(), refaz) << c.nome;
    if (refaz) {
      EXPECT_EQ(energia::ler_plano_ativo().value(), *quelmo) << c.nome;
    } else {
      EXPECT_EQ(energia::ler_plano_ativo().value(), std::string(energia::GUID_EQUILIBRADO)) << c.nome;
    }
  }
}

TEST_F(Gravar, SemDireitosOMarcadorFica) {
  usar(MaquinaDeTeste("windows11-de-fabrica"));
  const auto [b, a] = bateria();
  ASSERT_TRUE(energia::marcar_teste_em_andamento(true));
  ASSERT_TRUE(gravar_candidato_no_plano(a, b.controlados));
  const auto quelmo = energia::achar_plano_quelmo().value();
  (void)pc_.maquina->mudar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Rights are dropped after the write, because writing the candidate itself needs them.
    e.elevado = false;
    return {};
  });
  // No recovery is reported here, and the marker, the backup and the active QUELMO plan all stay
  // in place. Losing the marker now would leave a later start with rights no sign that something
  // remains to be undone.
  EXPECT_FALSE(recuperar_teste_interrompido(false));
  EXPECT_TRUE(energia::teste_em_andamento_existe());
  EXPECT_EQ(energia::ler_plano_ativo().value(), *quelmo);
  EXPECT_TRUE(energia::ler_backup_de_energia());
}

}  // namespace
}  // namespace quelmo::motor_de_energia
