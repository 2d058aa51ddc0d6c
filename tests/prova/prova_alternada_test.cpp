// The proof record's two JSON forms and its reader, and the share text of the saved alternating
// proof with its three refusals.
#include <gtest/gtest.h>

#include "comando_de_prova.hpp"
#include "prova/prova_alternada.hpp"
#include "turbo/resultado_da_prova.hpp"

namespace quelmo::teste {
namespace {

using turbo::DesfechoDaProva;
using turbo::LadoDaRodada;
namespace rep = medicao::repeticoes;

turbo::ResultadoDaProva prova_de_cs2() {
  turbo::ResultadoDaProva r;
  r.jogo = "cs2.exe";
  r.quando = 1'765'800'000;  // midday UTC: the same calendar day in every zone
  r.segundos_por_rodada = 45;
  for (int i = 0; i < 8; ++i) {
    turbo::Rodada x;
    x.lado = i % 2 ? LadoDaRodada::ComQuelmo : LadoDaRodada::SemQuelmo;
    x.fps_do_jogo = i % 2 ? 152 : 140;
    x.quadros = 6000;
    x.pelo_presentmon = true;
    r.rodadas.push_back(x);
  }
  r.fps_sem = rep::Resumo{"sem", 4, 140, 140, 1.0, 1.3};
  r.fps_com = rep::Resumo{"com", 4, 152, 152, 1.0, 1.3};
  r.diferenca_fps = rep::Diferenca{rep::Diferenca::Real{12, 8.5714, 9.4}};
  r.desfecho = DesfechoDaProva::Ganhou;
  r.leitura = "ganhou";
  return r;
}

class ProvaAlternada : public ComandoDeProva {
 protected:
  void salvar(const turbo::ResultadoDaProva& r) { gravar("prova_alternada.json", turbo::resultado_da_prova_no_arquivo(r)); }
  std::vector<std::string> linhas() {
    auto r = chamar("resultado_para_compartilhar");
    EXPECT_TRUE(r) << r.error();
    std::vector<std::string> l;
    if (!r) return l;
    const std::string t = r->get<std::string>();
    for (std::size_t i = 0;;) {
      const auto fim = t.find('\n', i);
      l.push_back(t.substr(i, fim - i));
      if (fim == std::string::npos) break;
      i = fim + 1;
    }
    return l;
  }
};

TEST_F(ProvaAlternada, TextoParaCompartilharDaProvaGuardada) {
  salvar(prova_de_cs2());
  const auto l = linhas();
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], "QUELMO · prova no jogo — cs2");
  EXPECT_EQ(l[1], "plano de energia de antes × plano QUELMO, 8 rodadas de 45 s alternadas com o jogo aberto.");
  EXPECT_EQ(l[2], "FPS do jogo: 140 ± 2 → 152 ± 2 (+8,6%)");
  EXPECT_EQ(l[3], "Resultado: ganho no FPS, além da margem de erro (intervalos de 95% sem sobreposição); o 1% piores "
                  "ficou dentro da margem.");
  EXPECT_TRUE(l[4].starts_with("PC: ")) << l[4];
  EXPECT_TRUE(l[4].ends_with(" · 15/12/2025")) << l[4];
  EXPECT_EQ(l[5], "Medido com PresentMon. Outro PC pode ter outro resultado.");
}

TEST_F(ProvaAlternada, LadosRotulosEPiora) {
  auto r = prova_de_cs2();
  r.contra_o_equilibrado = true;
  r.desfecho = DesfechoDaProva::Piorou;
  r.falha_ao_desfazer = "acesso negado";
  r.low_sem = rep::Resumo{"sem", 4, 99.6, 99, 0.2, 0.25};
  r.low_com = rep::Resumo{"com", 4, 101.2, 101, 0.2, 0.25};
  r.jogo = "FiveM_b2944_GTAProcess.exe";
  salvar(r);
  const auto l = linhas();
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "QUELMO · prova no jogo — FiveM");
  EXPECT_TRUE(l[1].starts_with("Equilibrado do Windows × plano QUELMO, ")) << l[1];
  EXPECT_EQ(l[3], "1% piores quadros: 100 ± 0,3 → 101 ± 0,3");
  EXPECT_EQ(l[4], "Resultado: o plano QUELMO piorou este jogo neste PC, e desfazer falhou: ele ainda está ligado.");
}

TEST_F(ProvaAlternada, TresRecusas) {
  auto sem_margem = prova_de_cs2();
  sem_margem.fps_com->margem.reset();
  auto injusta = prova_de_cs2();
  injusta.desfecho = DesfechoDaProva::SemComparacaoJusta;
  const std::string sem_leitura = [] {
    auto j = json::escrever(prova_de_cs2());
    j.erase("leitura");
    return j.dump();
  }();
  const std::vector<std::pair<std::optional<std::string>, std::string_view>> casos = {
      {std::nullopt, prova::TEXTO_SEM_PROVA},
      {"{não é json", prova::TEXTO_SEM_PROVA},
      {sem_leitura, prova::TEXTO_SEM_PROVA},
      {turbo::resultado_da_prova_no_arquivo(injusta), prova::TEXTO_SEM_COMPARACAO_JUSTA},
      {turbo::resultado_da_prova_no_arquivo(sem_margem), prova::TEXTO_SEM_MARGEM},
  };
  for (const auto& [arquivo, texto] : casos) {
    SCOPED_TRACE(texto);
    if (arquivo) gravar("prova_alternada.json", *arquivo);
    auto r = chamar("resultado_para_compartilhar");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), texto);
  }
}

TEST(ResultadoDaProva, FormasComTodasAsChavesNaOrdem) {
  turbo::ResultadoDaProva r;
  r.jogo = "cs2.exe";
  r.rodadas.push_back({LadoDaRodada::ComQuelmo, 100.5, std::nullopt, std::nullopt, 800, std::nullopt, std::nullopt, false});
  r.desfecho = DesfechoDaProva::Indistinguivel;
  r.leitura = "igual";
  EXPECT_EQ(json::escrever(r).dump(),
            R"({"jogo":"cs2.exe","quando":0,"segundos_por_rodada":0,"rodadas":[{"lado":"ComQuelmo","fps_do_jogo":100.5,)"
            R"("low_1pct":null,"fps_exibido":null,"quadros":800,"geracao":null,"configuracao_do_jogo":null,)"
            R"("pelo_presentmon":false}],"fps_sem":null,"fps_com":null,"low_sem":null,"low_com":null,)"
            R"("diferenca_fps":null,"diferenca_low":null,"desfecho":"Indistinguivel","leitura":"igual",)"
            R"("contra_o_equilibrado":false,"ficou_com_quelmo":false,"falha_ao_desfazer":null})");
  EXPECT_TRUE(turbo::resultado_da_prova_no_arquivo(r).starts_with("{\n  \"jogo\": \"cs2.exe\",\n"));
  // Both forms read back the same record, and a whole proof survives the file.
  EXPECT_EQ(turbo::ler_resultado_da_prova(json::escrever(r).dump()).value(), r);
  EXPECT_EQ(turbo::ler_resultado_da_prova(turbo::resultado_da_prova_no_arquivo(prova_de_cs2())).value(), prova_de_cs2());

  // Optional keys may be missing; required ones may not.
  auto j = json::escrever(r);
  j.erase("falha_ao_desfazer");
  j.erase("low_sem");
  EXPECT_TRUE(turbo::ler_resultado_da_prova(j.dump()));
  for (const char* chave : {"desfecho", "leitura", "rodadas", "ficou_com_quelmo"}) {
    auto k = json::escrever(r);
    k.erase(chave);
    EXPECT_FALSE(turbo::ler_resultado_da_prova(k.dump())) << chave;
  }
}

}  // namespace
}  // namespace quelmo::teste
