/*
 * Saves, reads and forgets cpuset results on a simulated machine, and checks both the returned map
 * and the text on disk. The fixture puts that machine's platform in place, so the store's calls
 * and the tests' own so::arquivos() calls meet in the same files. Two tests damage the store, by
 * editing saved text or by planting a fault. One faulty record makes reading give nothing, and the
 * next save sets the old file aside before it writes a fresh one.
 */
#include "turbo/resultados_cpuset.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "comum/danos_de_estado.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::turbo {
namespace {

using medicao::repeticoes::Diferenca;

// The values are fixed, so two records built with the same arguments compare equal. The
// differences agree with the raw numbers: 110.5 - 100 is the 10.5 of the Real result, and 61 - 60
// is the 1 of the Indistinguivel one.
ResultadoCpuSet registro(std::string exe, EscolhaDeNucleos e = EscolhaDeNucleos::SoDesempenho) {
  ResultadoCpuSet r;
  r.executavel = std::move(exe);
  r.quando = 1700000000;
  r.escolha = e;
  r.fps_todos = 100;
  r.fps_desempenho = 110.5;
  r.low_todos = 60;
  r.low_desempenho = 61;
  r.diferenca_fps = Diferenca{Diferenca::Real{10.5, 10.5, 2}};
  r.diferenca_low = Diferenca{Diferenca::Indistinguivel{1, 0.5}};
  return r;
}

class Cpuset : public ::testing::Test {
 protected:
  // pc_ must be declared before guarda_: members are built in declaration order and the guard
  // takes the machine's platform. They end in reverse, so the guard goes first.
  Cpuset() : pc_(so::simulado::MaquinaDeTeste().criar()), guarda_(pc_.plataforma) {}
  std::string texto() { return so::arquivos().ler(caminho_do_cpuset()).value_or("<nada>"); }
  // A failed ASSERT leaves only this helper, not the test that called it.
  void escrever(std::string_view t) { ASSERT_TRUE(so::arquivos().escrever(caminho_do_cpuset(), t)); }
  so::simulado::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
};

TEST_F(Cpuset, GuardaOrdenadoReleEEsquece) {
  EXPECT_TRUE(ler_resultados_cpuset().empty());
  ASSERT_TRUE(guardar_resultado_cpuset(registro("valorant.exe")));
  ASSERT_TRUE(guardar_resultado_cpuset(registro("cs2.exe", EscolhaDeNucleos::TodosOsNucleos)));
  // Same key as the save above, so it replaces that record: the size stays at 2 and the
  // SoDesempenho choice is the one read back.
  ASSERT_TRUE(guardar_resultado_cpuset(registro("cs2.exe")));
  const auto m = ler_resultados_cpuset();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m.begin()->first, "cs2.exe");
  EXPECT_EQ(m.at("cs2.exe"), registro("cs2.exe"));
  EXPECT_LT(texto().find("\"cs2.exe\""), texto().find("\"valorant.exe\""));

  // The names differ from the stored keys only in case, so this fails if forgetting compares them
  // exactly.
  ASSERT_TRUE(esquecer_resultado_cpuset("CS2.EXE"));
  ASSERT_TRUE(esquecer_resultado_cpuset("VALORANT.exe"));
  EXPECT_EQ(texto(), "{}");
  ASSERT_TRUE(esquecer_resultado_cpuset("nada.exe"));
  EXPECT_EQ(texto(), "{}");
}

TEST_F(Cpuset, UmRegistroRuimEsvaziaTudo) {
  ASSERT_TRUE(guardar_resultado_cpuset(registro("cs2.exe")));
  ASSERT_TRUE(guardar_resultado_cpuset(registro("dota2.exe")));
  const std::string bom = texto();
  struct Caso {
    const char* nome;
    std::string de, para;
    bool legivel;
  };
  // Each case edits only the first match in the text, so one of the two records stays good. A size
  // of 0 therefore shows that one bad record discards its neighbour too.
  const std::vector<Caso> casos = {
      {"sem quando", "\"quando\": 1700000000,", "", false},
      {"escolha em outra caixa", "\"SoDesempenho\"", "\"sodesempenho\"", false},
      {"membro a mais", "\"quando\": 1700000000,", "\"quando\": 1700000000, \"extra\": [1],", true},
      {"membro repetido", "\"quando\": 1700000000,", "\"quando\": 1700000000, \"quando\": 1,", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string t = bom;
    // The pattern must match the writer's spacing exactly: on a miss, find gives npos and replace
    // throws std::out_of_range.
    t.replace(t.find(c.de), c.de.size(), c.para);
    escrever(t);
    EXPECT_EQ(ler_resultados_cpuset().size(), c.legivel ? 2u : 0u);
  }
  escrever(R"({"cs2.exe": 1, "cs2.exe": 2})");
  EXPECT_TRUE(ler_resultados_cpuset().empty());
  // The unreadable file is kept aside before a save replaces it.
  ASSERT_TRUE(guardar_resultado_cpuset(registro("cs2.exe")));
  const auto copias = quelmo::teste::copias_ilegiveis(caminho_do_cpuset());
  ASSERT_FALSE(copias.empty());
  EXPECT_EQ(so::arquivos().ler(base::juntar_caminho(*base::pasta_de(caminho_do_cpuset()), copias.back())).value_or(""),
            R"({"cs2.exe": 1, "cs2.exe": 2})");
  EXPECT_EQ(ler_resultados_cpuset().size(), 1u);
}

// Every damaged store is kept beside the new one, with a warning, and no copy replaces an older one.
TEST_F(Cpuset, CadaArquivoDanificadoFicaDeLadoSemSubstituirOAnterior) {
  const std::string caminho = caminho_do_cpuset();
  const std::string pasta = *base::pasta_de(caminho);
  std::vector<std::string> vistas;
  for (const auto& d : quelmo::teste::danos_de_estado()) {
    SCOPED_TRACE(d.nome);
    quelmo::teste::esvaziar_o_log();
    std::filesystem::remove(quelmo::teste::no_host_da_maquina(*pc_.maquina, caminho));  // the store the last case saved
    d.plantar(*pc_.maquina, caminho);
    // Taken before the save moves the damaged entry. Equal size, folder flag and link flag
    // afterwards show that the entry itself was set aside.
    const auto antes = so::arquivos().metadados(caminho);
    ASSERT_TRUE(antes);
    ASSERT_TRUE(guardar_resultado_cpuset(registro("cs2.exe")));
    EXPECT_EQ(ler_resultados_cpuset().size(), 1u);
    const auto copias = quelmo::teste::copias_ilegiveis(caminho);
    // After three earlier cases there must be four copies; a copy that overwrote an older one
    // would leave the count short.
    ASSERT_EQ(copias.size(), vistas.size() + 1);
    std::string nova;
    for (const auto& c : copias)
      if (std::find(vistas.begin(), vistas.end(), c) == vistas.end()) nova = c;
    ASSERT_FALSE(nova.empty());
    vistas.push_back(nova);
    const auto depois = so::arquivos().metadados(base::juntar_caminho(pasta, nova));
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->tamanho, antes->tamanho);
    EXPECT_EQ(depois->pasta, antes->pasta);
    EXPECT_EQ(depois->link, antes->link);
    const std::string log = so::arquivos().ler(*base::caminho_do_log()).value_or("");
    EXPECT_NE(log.find("[WARN] cpuset.json ilegível ("), std::string::npos) << log;
    EXPECT_NE(log.find("guardei como " + nova + "\n"), std::string::npos) << log;
    // The fallback lets the check pass when there is no link target; it fails only if a target
    // exists with other bytes.
    EXPECT_EQ(so::arquivos().ler(quelmo::teste::ALVO_DO_LINK).value_or(std::string(quelmo::teste::BYTES_DO_ALVO)), quelmo::teste::BYTES_DO_ALVO);
  }
}

}  // namespace
}  // namespace quelmo::turbo
