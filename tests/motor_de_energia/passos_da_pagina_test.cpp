// The engine's single steps the power page drives: which settings the panel shows, what a candidate
// test writes and leaves behind, and the per-game list's removal.
#include "motor_de_energia/passos_da_pagina.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "comum/na_maquina_de_teste.hpp"
#include "energia/pasta_de_energia.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::motor_de_energia {
namespace {

using so::simulado::MaquinaDeTeste;

energia::AjusteLido ajuste(std::optional<std::string> alias) {
  energia::AjusteLido a;
  a.subgrupo = "54533251-82be-4824-96c1-47b60b740d00";
  // Must come before the move below, which leaves `alias` without a value to rely on.
  a.guid = "g-" + alias.value_or("sem");
  a.alias = std::move(alias);
  return a;
}

TEST(PainelDeEnergia, ConfiguracoesDoProcessadorPciEUsbNaOrdemDaLista) {
  // VIDEOIDLE, a setting with no alias and a bare "1" stay out. PERFEPP1 and CPMINCORES11 count as
  // their settings while PERFEPP2 does not, and the lower-case perfboostmode is taken as well.
  const std::vector<energia::AjusteLido> leitura = {
      ajuste("PERFEPP"), ajuste("VIDEOIDLE"), ajuste("PERFEPP1"), ajuste("PERFEPP2"), ajuste(std::nullopt),
      ajuste("perfboostmode"), ajuste("CPMINCORES11"), ajuste("ASPM"), ajuste("1"), ajuste("USBSELECTIVESUSPEND")};
  std::vector<std::string> escolhidos;
  // The dereference holds because settings without an alias are not selected.
  for (const auto& a : selecionar_ppm(leitura)) escolhidos.push_back(*a.alias);
  EXPECT_EQ(escolhidos, (std::vector<std::string>{"PERFEPP", "PERFEPP1", "perfboostmode", "CPMINCORES11", "ASPM",
                                                  "USBSELECTIVESUSPEND"}));
}

// The fixed list comes first and the candidate's new aliases follow in their own order. Letter
// case counts here, unlike in the panel: CPMINCORES is already listed and skipped, but cpmincores
// is added.
TEST(AliasesDoTeste, OsDoCandidatoEntramDepoisComparadosPorInteiro) {
  Candidato c;
  c.mudancas = {{"CPMINCORES", "", "", 1, 1, {}}, {"cpmincores", "", "", 1, 1, {}}, {"NOVO", "", "", 1, 1, {}}};
  EXPECT_EQ(aliases_do_teste({"CPMINCORES", "PERFEPP"}, c),
            (std::vector<std::string>{"CPMINCORES", "PERFEPP", "cpmincores", "NOVO"}));
}

// A measurement scripted per case: what the frame source was asked for and whether the game is found.
struct MedidaRoteirizada {
  bool jogo_aberto = true;
  std::mutex trava;
  std::vector<std::uint64_t> segundos;

  FerramentasDeMedicao ferramentas() {
    FerramentasDeMedicao f;
    f.dormir = [](so::Duracao) {};
    // No bursts here and no samples further down: these tests look at the plan, the marker and the
    // seconds asked for, so the summaries may stay unset.
    f.sondar_resposta = [] { return std::vector<std::vector<double>>{}; };
    f.achar_processo = [this](std::string_view) -> std::optional<ProcessoMedido> {
      if (!jogo_aberto) return std::nullopt;
      return ProcessoMedido{42, "cs2.exe"};
    };
    f.presentmon = [this](std::uint32_t, const std::string&, std::uint64_t s) -> Resultado<QuadrosDaRepeticao> {
      std::lock_guard l(trava);
      segundos.push_back(s);
      // 200 times, so a single repetition already passes the 100 that a frame summary needs.
      return QuadrosDaRepeticao{100, std::vector<double>(200, 10.0)};
    };
    // The same recorder for both sources, so a fall back to the second one would add an entry to
    // `segundos` too.
    f.canal_antigo = f.presentmon;
    f.gargalo = [](std::uint64_t) { return std::optional<UsoDuranteOJogo>{}; };
    f.amostrar = [](medicao::SinalDeParada&) { return std::vector<medicao::AmostraDoProcessador>{}; };
    f.unidades_por_fatia = [] { return std::uint64_t{1}; };
    f.carga_sintetica = [](std::uint32_t, std::uint64_t) { return medicao::RajadasMedidas{}; };
    return f;
  }
};

class NoPc : public quelmo::teste::NaMaquinaDeTeste {
 protected:
  // Takes the first neighbour of a base setting, a real candidate whose id is "refino-1", instead
  // of one written by hand.
  Candidato refino() {
    Parametros p;
    p.epp_bruto = 16;
    auto v = candidatos_vizinhos(p);
    // EXPECT and not ASSERT, because the ASSERT macros work only in functions that return void.
    EXPECT_TRUE(v && !v->empty());
    return v->at(0);
  }
};

// Measured or not, the marker stays and what was written is not undone. `segundos` is held between
// 10 and 60 before it reaches the frame source: 0 becomes 10 and 3600 becomes 60.
TEST_F(NoPc, TesteDoCandidatoDeixaOPlanoEOMarcadorEmQualquerDesfecho) {
  struct Caso {
    const char* nome;
    bool elevado;
    bool jogo_aberto;
    std::uint64_t segundos;
    const char* erro;  // nullptr: measured
    std::uint64_t medidos;
  };
  const Caso casos[] = {
      {"medido com o mínimo", true, true, 0, nullptr, 10},
      {"medido com o máximo", true, true, 3600, nullptr, 60},
      {"jogo fechado", true, false, 30, "Não encontrei Counter-Strike 2 aberto. Abra o jogo para medir com ele.", 0},
      {"sem direitos", false, true, 30, "Mudar o plano de energia exige abrir o QUELMO como administrador.", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new machine for each row, so no plan or marker carries over from the one before.
    usar(MaquinaDeTeste("pc-16gb-ssd-8-nucleos").elevado(c.elevado));
    MedidaRoteirizada m;
    m.jogo_aberto = c.jogo_aberto;
    const auto candidato = refino();
    const auto r = testar_candidato(m.ferramentas(), candidato, std::string("cs2.exe"), c.segundos, 1);
    // Holds for the row without rights too, so the marker is set before the step that needs them.
    EXPECT_TRUE(energia::teste_em_andamento_existe()) << "the marker stays until an apply or a restore";
    // Two layers: `value()` opens the result of the search, and the optional inside is empty when
    // no such plan exists.
    const auto quelmo = energia::achar_plano_quelmo().value();
    if (c.erro) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.erro);
      EXPECT_TRUE(m.segundos.empty());
      // With the game closed, the plan was already written when the measurement failed; without
      // rights it was never created.
      EXPECT_EQ(quelmo.has_value(), c.elevado) << "a failed measurement leaves the candidate written";
      continue;
    }
    ASSERT_TRUE(r) << r.error();
    // One repetition, so one entry.
    EXPECT_EQ(m.segundos, std::vector<std::uint64_t>{c.medidos});
    EXPECT_EQ(r->resultado.candidato, "refino-1");
    ASSERT_TRUE(r->aplicacao);
    ASSERT_TRUE(quelmo);
    EXPECT_EQ((*r->aplicacao)["plano"], *quelmo);
    EXPECT_EQ((*r->aplicacao)["candidato"], "refino-1");
    EXPECT_EQ((*r->aplicacao)["ativo"], true);
    EXPECT_EQ(energia::ler_plano_ativo().value(), *quelmo);
    ASSERT_TRUE(energia::ler_backup_de_energia());
    // The backup names the plan that was active before the test, Balanced on this machine, which
    // is what a later restore needs.
    EXPECT_EQ(energia::ler_backup_de_energia()->plano_anterior, std::string(energia::GUID_EQUILIBRADO));
  }
}

// Balanced is read before anything is written, so a failure there leaves no marker, no backup and
// no plan.
TEST_F(NoPc, EquilibradoIlegivelNaoMarcaNemGrava) {
  // Makes the powercfg query of the Balanced plan end with code 1 and this text; the text must
  // reach the caller in the error.
  so::simulado::RegraDeFalha regra{"processo.iniciar", "powercfg.exe /qh 381b4222-f694-41f0-9685-ff5bb260df2e", {}, 0};
  regra.efeito.tipo = so::simulado::EfeitoDeFalha::Tipo::Saida;
  regra.efeito.codigo_de_saida = 1;
  regra.efeito.saida = "Parâmetro inválido.\r\n";
  // Elevated, so a lack of rights cannot be what refuses the test.
  usar(MaquinaDeTeste("pc-16gb-ssd-8-nucleos").elevado(true).falha(regra));
  MedidaRoteirizada m;
  Candidato c;
  c.id = "x";
  const auto r = testar_candidato(m.ferramentas(), c, std::nullopt, 10, 1);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("Parâmetro inválido."), std::string::npos) << r.error();
  EXPECT_FALSE(energia::teste_em_andamento_existe());
  EXPECT_FALSE(energia::ler_backup_de_energia());
  EXPECT_EQ(energia::achar_plano_quelmo().value(), std::nullopt);
  EXPECT_FALSE(montar_painel_de_energia()) << "the panel needs Balanced too";
}

PerfilDeJogo perfil_simples(std::string exe) { return {std::move(exe), {}, std::nullopt, 7}; }

// Keeps the list's order, so comparing names also checks where each entry sits.
std::vector<std::string> nomes(const std::vector<PerfilDeJogo>& l) {
  std::vector<std::string> r;
  for (const auto& p : l) r.push_back(p.executavel);
  return r;
}

// Only A to Z are folded and the whole name is compared, so a suffix, a trailing space or an
// accented letter makes another game.
TEST_F(NoPc, RemoverPerfilPelaCaixaAsciiDoNomeInteiro) {
  usar(MaquinaDeTeste());
  // "Jogo.EXE" replaces "JOGO.exe" when it is saved, so the list holds five entries before the
  // removal and four after it.
  for (const char* n : {"JOGO.exe", "jogo.exe.bak", "Jogo.EXE", "jogo.exe ", "JOGÃO.exe", "outro.exe"})
    ASSERT_TRUE(guardar_perfil_de_jogo(perfil_simples(n)));
  const auto r = remover_perfil_de_jogo("jogo.exe");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(nomes(*r), (std::vector<std::string>{"jogo.exe.bak", "jogo.exe ", "JOGÃO.exe", "outro.exe"}));
  EXPECT_EQ(nomes(ler_perfis_de_jogo()), nomes(*r));
  // The accented capital does not match its small letter, so nothing is removed. That is no error:
  // the list comes back as it was.
  EXPECT_EQ(nomes(remover_perfil_de_jogo("jogão.exe").value()), nomes(*r)) << "only A to Z fold";
}

TEST_F(NoPc, RemoverDeUmaListaIlegivelGuardaElaDeLadoEGravaVazia) {
  usar(MaquinaDeTeste());
  const auto caminho = energia::na_pasta_de_energia("jogos.json");
  // Nothing has been saved yet on this machine, so the folder has to be made before the file can
  // be written by hand.
  ASSERT_TRUE(so::arquivos().criar_pastas(energia::pasta_de_energia()));
  ASSERT_TRUE(so::arquivos().escrever(caminho, "[{quebrado"));
  ASSERT_TRUE(remover_perfil_de_jogo("x.exe").value().empty());
  // An emptied list is written as an empty array; the file is not deleted.
  EXPECT_EQ(so::arquivos().ler(caminho).value(), "[]");
  int de_lado = 0;
  const auto entradas = so::arquivos().listar(energia::pasta_de_energia()).value();
  // Adds 1 for each name with the prefix. What follows the dash is not pinned.
  for (const auto& e : entradas) de_lado += e.nome.starts_with("jogos.json.ilegivel-");
  EXPECT_EQ(de_lado, 1);
}

// Saves and a removal at once: each one's change survives the others.
TEST_F(NoPc, SalvarERemoverAoMesmoTempoNaoPerdemNada) {
  usar(MaquinaDeTeste());
  ASSERT_TRUE(guardar_perfil_de_jogo(perfil_simples("velho.exe")));
  std::vector<std::thread> t;
  // Each save reads the list, changes it and writes it back; if two could overlap, the later write
  // would drop the other's entry. `i` is captured by value because the loop moves on while the
  // threads run.
  for (int i = 0; i < 8; ++i) t.emplace_back([i] { (void)guardar_perfil_de_jogo(perfil_simples("jogo" + std::to_string(i) + ".exe")); });
  t.emplace_back([] { (void)remover_perfil_de_jogo("velho.exe"); });
  // All writers must be done before the list is read.
  for (auto& x : t) x.join();
  auto finais = nomes(ler_perfis_de_jogo());
  // The saves land in whatever order the threads ran, so the names are sorted first. With single
  // digits, text order is also number order.
  std::sort(finais.begin(), finais.end());
  std::vector<std::string> esperados;
  for (int i = 0; i < 8; ++i) esperados.push_back("jogo" + std::to_string(i) + ".exe");
  EXPECT_EQ(finais, esperados);
}

}  // namespace
}  // namespace quelmo::motor_de_energia
