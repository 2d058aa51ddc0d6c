// The before/after measurement: the comparison's caveats and verdict on one table of cases, the
// stored record's reading, and the three commands over a simulated PC with a running game.
#include <gtest/gtest.h>

#include <chrono>

#include "comando_de_prova.hpp"
#include "prova/medicao_da_prova.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/quadros/estado_quadros.hpp"
#include "so/log.hpp"

namespace quelmo::teste {
namespace {

using prova::Prova;
namespace sim = so::simulado;

medicao::Resumo resumo_com_modo(std::string modo) {
  medicao::Resumo r;
  r.segundos = 10;
  r.quadros_do_jogo = 1000;
  r.fps_do_jogo_medio = 100;
  r.modo_de_apresentacao = std::move(modo);
  return r;
}

Prova medida(double fps) {
  Prova p;
  p.jogo = "cs2.exe";
  p.quando = 100;
  p.fps = fps;
  p.low_1pct = 60;
  p.engasgos_por_minuto = 3;
  p.segundos = 10;
  p.confiavel = true;
  p.presentmon = resumo_com_modo("Hardware: Independent Flip");
  p.geracao = frame_boost::GeracaoVista::NenhumaVisivel;
  return p;
}

// Each caveat by the start of its text, numbered as the comparison orders them.
std::vector<int> numeros_das_ressalvas(const std::vector<std::string>& ressalvas) {
  static const std::vector<std::string> INICIOS = {
      "As duas medições são de jogos diferentes", "As duas medições precisam",  "Uma das medições foi curta",
      "As medições duraram",                      "A geração de quadros",       "Uma das medições foi feita pelo",
      "A configuração gráfica",                   "O jeito de o jogo chegar"};
  std::vector<int> v;
  for (const auto& r : ressalvas) {
    int n = 0;
    for (std::size_t i = 0; i < INICIOS.size(); ++i)
      if (r.starts_with(INICIOS[i])) n = static_cast<int>(i) + 1;
    v.push_back(n);
  }
  return v;
}

TEST(CompararProvas, RessalvasEVereditoPorCaso) {
  struct Caso {
    const char* nome;
    Prova antes, depois;
    std::vector<int> ressalvas;
    std::string veredito;  // the whole text, or its start when `so_o_inicio`
    bool so_o_inicio = false;
    bool vale = false;
  };
  auto com = [](Prova p, auto muda) {
    muda(p);
    return p;
  };
  const Prova cem = medida(100);
  const std::vector<Caso> casos = {
      {"2,9% é ruído, e o texto arredonda", cem, medida(102.9), {2},
       "O FPS médio praticamente não mudou: 100 antes, 103 depois. Uma diferença abaixo de 3% é ruído de medição, não ganho."},
      {"3% já é ganho", cem, medida(103), {2},
       "De 100 para 103 quadros por segundo — +3%. Nos piores momentos (1% mais lento), de 60 para 60.", false, true},
      {"antes em zero: sempre ruído", medida(0), medida(150), {2}, "O FPS médio praticamente não mudou: 0 antes, 150 depois.", true},
      {"10 s e 20 s: não passa de 0,5", cem, com(medida(90), [](Prova& p) { p.segundos = 20; }), {2}, "O FPS CAIU: de 100 para 90 (-10%).", true},
      {"10 s e 21 s", cem, com(medida(90), [](Prova& p) { p.segundos = 21; }), {2, 4}, "O FPS CAIU", true},
      {"0,2 s e 0,6 s dividem por 1", com(medida(100), [](Prova& p) { p.segundos = 0.2; }),
       com(medida(90), [](Prova& p) { p.segundos = 0.6; }), {2}, "O FPS CAIU", true},
      {"engasgos -0,5 ficam fora", cem, com(medida(110), [](Prova& p) { p.engasgos_por_minuto = 2.5; }), {2},
       "De 100 para 110 quadros por segundo — +10%. Nos piores momentos (1% mais lento), de 60 para 60.", false, true},
      {"engasgos -0,6 entram", cem, com(medida(110), [](Prova& p) { p.engasgos_por_minuto = 2.4; }), {2},
       "De 100 para 110 quadros por segundo — +10%. Nos piores momentos (1% mais lento), de 60 para 60. E os engasgos "
       "caíram de 3 para 2 por minuto, que é o que se sente como travada.",
       false, true},
      {"ganho com um lado curto não vale", cem, com(medida(120), [](Prova& p) { p.confiavel = false; }), {2, 3},
       "De 100 para 120", true, false},
      {"GTA5.exe e gta5.exe são o mesmo", com(medida(100), [](Prova& p) { p.jogo = "GTA5.exe"; }),
       com(medida(120), [](Prova& p) { p.jogo = "gta5.exe"; }), {2}, "De 100 para 120", true, true},
      {"GTA5_Enhanced.exe é outro jogo", com(medida(100), [](Prova& p) { p.jogo = "GTA5.exe"; }),
       com(medida(120), [](Prova& p) { p.jogo = "GTA5_Enhanced.exe"; }), {1, 2},
       "Não dá para comparar medições de jogos diferentes."},
      {"geração diferente", cem, com(medida(180), [](Prova& p) { p.geracao = frame_boost::GeracaoVista::LosslessScaling; }),
       {2, 5}, "O FPS do jogo foi de 100 para 180, mas a geração de quadros não estava igual", true},
      {"geração ausente de um lado não diverge", com(medida(100), [](Prova& p) { p.geracao.reset(); }),
       com(medida(120), [](Prova& p) { p.geracao = frame_boost::GeracaoVista::QuelmoFg; }), {2}, "De 100 para 120", true, true},
      {"medidor diferente, por maior que seja", cem, com(medida(200), [](Prova& p) { p.presentmon.reset(); }), {2, 6},
       "As duas medições vieram de medidores diferentes (100 e 200 quadros por segundo)", true},
      {"configuração mudou e ganhou", com(medida(100), [](Prova& p) { p.configuracao_do_jogo = "00000000000000aa"; }),
       com(medida(120), [](Prova& p) { p.configuracao_do_jogo = "00000000000000bb"; }), {2, 7},
       "De 100 para 120 quadros por segundo (+20%), mas a configuração gráfica do jogo mudou", true},
      {"configuração mudou e caiu", com(medida(100), [](Prova& p) { p.configuracao_do_jogo = "00000000000000aa"; }),
       com(medida(80), [](Prova& p) { p.configuracao_do_jogo = "00000000000000bb"; }), {2, 7}, "O FPS CAIU: de 100 para 80 (-20%).", true},
      {"configuração só antes não diverge", com(medida(100), [](Prova& p) { p.configuracao_do_jogo = "00000000000000aa"; }),
       medida(120), {2}, "De 100 para 120", true, true},
      {"modo de apresentação mudou não muda o veredito", cem,
       com(medida(120), [](Prova& p) { p.presentmon = resumo_com_modo("Composed: Flip"); }), {2, 8}, "De 100 para 120", true, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto r = prova::comparar_provas(c.antes, c.depois);
    EXPECT_EQ(numeros_das_ressalvas(r.ressalvas), c.ressalvas);
    if (c.so_o_inicio)
      EXPECT_TRUE(r.veredito.starts_with(c.veredito)) << r.veredito;
    else
      EXPECT_EQ(r.veredito, c.veredito);
    EXPECT_EQ(r.vale_como_prova, c.vale);
    EXPECT_EQ(r.antes, c.antes);
    EXPECT_EQ(r.depois, c.depois);
  }
}

TEST(CompararProvas, TextosComNumerosEBandeiras) {
  auto depois = medida(90);
  depois.segundos = 21;
  depois.presentmon = resumo_com_modo("Composed: Flip");
  depois.jogo = "valorant.exe";
  depois.configuracao_do_jogo = "1";
  const auto r = prova::comparar_provas(medida(100), depois);
  ASSERT_EQ(r.ressalvas.size(), 4u);
  EXPECT_EQ(r.ressalvas[0], "As duas medições são de jogos diferentes: Counter-Strike 2 e Valorant. Não dá para comparar.");
  EXPECT_EQ(r.ressalvas[2], "As medições duraram tempos bem diferentes (10s e 21s).");
  EXPECT_EQ(r.ressalvas[3],
            "O jeito de o jogo chegar à tela mudou: de \"Hardware: Independent Flip\" para \"Composed: Flip\". Isso muda o "
            "atraso, e às vezes o FPS.");
  EXPECT_DOUBLE_EQ(r.fps_pct, -10);
  EXPECT_FALSE(r.mudou_a_configuracao_do_jogo);
  EXPECT_FALSE(r.mudou_a_geracao);
  EXPECT_FALSE(r.mudou_o_medidor);

  auto outro = medida(100);
  outro.presentmon.reset();
  outro.geracao = frame_boost::GeracaoVista::QuelmoFg;
  outro.configuracao_do_jogo = "b";
  auto base = medida(100);
  base.configuracao_do_jogo = "a";
  base.low_1pct = 0;
  const auto t = prova::comparar_provas(base, outro);
  EXPECT_TRUE(t.mudou_a_configuracao_do_jogo && t.mudou_a_geracao && t.mudou_o_medidor);
  EXPECT_DOUBLE_EQ(t.low_pct, 0);
  EXPECT_DOUBLE_EQ(t.low_delta, 60);
}

TEST(LeituraDaProva, ChavesEmQualquerOrdemOpcionaisAusentes) {
  const auto p = prova::ler_prova(
      R"({"extra":1,"confiavel":false,"segundos":3.0,"engasgos_por_minuto":1.5,"low_1pct":50.0,"fps":90.5,"quando":7,"jogo":"cs2.exe"}  )");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->jogo, "cs2.exe");
  EXPECT_DOUBLE_EQ(p->fps, 90.5);
  EXPECT_FALSE(p->geracao);
  EXPECT_FALSE(p->presentmon);
  EXPECT_FALSE(p->configuracao_do_jogo);
  for (const char* ruim :
       {R"({"jogo":"a","quando":1,"low_1pct":1,"engasgos_por_minuto":1,"segundos":1,"confiavel":true})",
        R"({"jogo":"a","quando":1,"fps":1,"low_1pct":1,"engasgos_por_minuto":1,"segundos":1,"confiavel":true} x)",
        R"({"jogo":"a","quando":1,"fps":1,"low_1pct":1,"engasgos_por_minuto":1,"segundos":1,"confiavel":true,"presentmon":{"segundos":1}})",
        R"({"jogo":"a","quando":1,"fps":1,"low_1pct":1,"engasgos_por_minuto":1,"segundos":1,"confiavel":true,"geracao":"Outra"})"})
    EXPECT_FALSE(prova::ler_prova(ruim)) << ruim;
  auto completa = medida(100);
  completa.configuracao_do_jogo = "00000000000000aa";
  EXPECT_EQ(prova::ler_prova(json::escrever_json_indentado(json::escrever(completa))).value(), completa);
}

MaquinaDeTeste pc_com_o_cs2() {
  MaquinaDeTeste m("desktop-gamer");
  m.processo("cs2.exe", R"(C:\Steam\cs2.exe)");
  return m.com([](sim::EstadoDaMaquina& e) {
    sim::ModeloDeQuadros q;
    q.processo = "cs2.exe";
    e.quadros.jogos.push_back(q);
  });
}

class MedirAntesEDepois : public ComandoDeProva {
 protected:
  MedirAntesEDepois() : ComandoDeProva(pc_com_o_cs2()) {}
  Resultado<nlohmann::ordered_json> medir(const std::string& comando, const std::string& processo = "CS2",
                                          nlohmann::json segundos = 0) {
    return chamar(comando, {{"process", processo}, {"seconds", segundos}});
  }
  std::string no_arquivo() { return so::arquivos().ler(prova::caminho_da_prova()).value_or(""); }
  void custos(double cpu, double gpu) {
    ASSERT_TRUE(pc_.maquina().anotar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      for (auto& q : e.quadros.jogos) {
        q.cpu_ms = cpu;
        q.gpu_ms = gpu;
      }
      return {};
    }));
  }
  std::string log() { return so::arquivos().ler(*base::caminho_do_log()).value_or(""); }
  std::size_t deixados_de_lado() {
    std::size_t n = 0;
    for (const auto& e : so::arquivos().listar(base::obter_pasta_de_dados()).value_or(std::vector<so::EntradaDePasta>{}))
      if (e.nome.starts_with("prova.json.ilegivel-")) ++n;
    return n;
  }
};

TEST_F(MedirAntesEDepois, PastaVaziaERecusas) {
  EXPECT_TRUE(chamar("prova_guardada").value().is_null());
  EXPECT_TRUE(chamar("prova_alternada_guardada").value().is_null());
  const auto inicio = so::relogio().monotonico();
  EXPECT_EQ(medir("medir_depois", "ninguem").error(), prova::ERRO_SEM_MEDICAO_INICIAL);
  EXPECT_LT(so::relogio().monotonico() - inicio, std::chrono::seconds(1));
  EXPECT_EQ(medir("medir_antes", "Valorant").error(),
            "Não encontrei nenhum processo com Valorant no nome. Abra o jogo antes de medir.");
  for (nlohmann::json ruim : {nlohmann::json(-5), nlohmann::json(10.5), nlohmann::json("10")})
    EXPECT_TRUE(medir("medir_antes", "cs2", ruim).error().starts_with("invalid args `seconds` for command `medir_antes`"))
        << ruim;
  EXPECT_FALSE(so::arquivos().ler(prova::caminho_da_prova()));
}

TEST_F(MedirAntesEDepois, AntesGuardaEDepoisComparaSemTocarNoArquivo) {
  const auto inicio = so::relogio().monotonico();
  auto antes = medir("medir_antes");
  ASSERT_TRUE(antes) << antes.error();
  EXPECT_GE(so::relogio().monotonico() - inicio, std::chrono::seconds(3));
  EXPECT_EQ((*antes)["jogo"], "cs2.exe");
  EXPECT_NEAR((*antes)["segundos"].get<double>(), 3, 0.3);
  EXPECT_EQ((*antes)["geracao"], "NenhumaVisivel");
  EXPECT_TRUE((*antes)["configuracao_do_jogo"].is_null());
  std::vector<std::string> chaves;
  for (const auto& [k, v] : (*antes)["presentmon"].items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{
                        "segundos", "quadros_do_jogo", "quadros_gerados", "quadros_descartados", "fps_do_jogo_medio",
                        "fps_do_jogo_mediana", "fps_exibido", "low_1pct", "low_01pct", "quadro_medio_ms", "quadro_p95_ms",
                        "quadro_p99_ms", "quadro_desvio_ms", "engasgos_por_minuto", "modo_de_apresentacao",
                        "apresentacao", "api", "cpu_ocupada_media_ms", "gpu_ocupada_media_ms", "gargalo",
                        "ate_a_tela_media_ms", "geradores", "clique_ate_a_tela_ms", "cliques_medidos"}));
  const std::string guardado = no_arquivo();
  EXPECT_EQ(json::escrever(prova::ler_prova(guardado).value()), *antes);
  EXPECT_NE(guardado.find("\n  \"jogo\": \"cs2.exe\""), std::string::npos) << guardado;
  EXPECT_EQ(chamar("prova_guardada").value(), *antes);

  custos(2.0, 2.5);
  auto depois = medir("medir_depois", "cs2", 300);
  ASSERT_TRUE(depois) << depois.error();
  EXPECT_EQ((*depois)["antes"], *antes);
  const auto novo = prova::ler_prova(json::escrever_json_compacto((*depois)["depois"])).value();
  EXPECT_NEAR(novo.segundos, 30, 0.5);
  EXPECT_GT(novo.fps, (*antes)["fps"].get<double>() * 1.3);
  const auto refeito = json::escrever(prova::comparar_provas(prova::ler_prova(guardado).value(), novo));
  EXPECT_EQ(*depois, refeito);
  EXPECT_EQ(depois->size(), 13u);
  EXPECT_EQ(no_arquivo(), guardado);
}

TEST_F(MedirAntesEDepois, SemPresentMonOCanalAntigoMedeEODepoisAvisa) {
  ASSERT_TRUE(medir("medir_antes"));
  ASSERT_TRUE(pc_.maquina().anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    sim::RegraDeFalha r;
    r.operacao = "processo.iniciar";
    r.alvo = "*PresentMon.exe";
    r.efeito.tipo = sim::EfeitoDeFalha::Tipo::Codigo;
    r.efeito.codigo = 2;
    e.falhas.push_back(r);
    return {};
  }));
  auto depois = medir("medir_depois");
  ASSERT_TRUE(depois) << depois.error();
  EXPECT_TRUE((*depois)["depois"]["presentmon"].is_null());
  EXPECT_TRUE((*depois)["mudou_o_medidor"].get<bool>());
  EXPECT_FALSE((*depois)["vale_como_prova"].get<bool>());
  EXPECT_TRUE((*depois)["veredito"].get<std::string>().starts_with("As duas medições vieram de medidores diferentes"));
  // Three seconds of some 200 frames a second are too few frame times to be reliable: caveat 3 too.
  EXPECT_EQ(numeros_das_ressalvas((*depois)["ressalvas"].get<std::vector<std::string>>()), (std::vector<int>{2, 3, 6}));
  EXPECT_NE(log().find("[WARN] prova: PresentMon não mediu ("), std::string::npos);
  EXPECT_NE(log().find("); medindo pelo canal antigo"), std::string::npos);
}

TEST_F(MedirAntesEDepois, IlegivelFicaAteOProximoAntesEVaiParaOLadoUmaVez) {
  gravar("prova.json", "{feito à mão");
  EXPECT_TRUE(chamar("prova_guardada").value().is_null());
  EXPECT_EQ(medir("medir_depois").error(), prova::ERRO_SEM_MEDICAO_INICIAL);
  EXPECT_EQ(no_arquivo(), "{feito à mão");
  EXPECT_EQ(deixados_de_lado(), 0u);
  ASSERT_TRUE(medir("medir_antes"));
  ASSERT_TRUE(medir("medir_antes"));
  EXPECT_EQ(deixados_de_lado(), 1u);
  EXPECT_TRUE(prova::carregar_prova());
  EXPECT_NE(log().find("[WARN] prova.json ilegível"), std::string::npos);
}

TEST_F(MedirAntesEDepois, SemAppdataNemHomeNadaVaiParaAPastaAtual) {
  so::sistema().definir_ambiente("APPDATA", std::nullopt);
  so::sistema().definir_ambiente("HOME", std::nullopt);
  auto r = medir("medir_antes");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("não consegui criar a pasta: ")) << r.error();
  EXPECT_FALSE(so::arquivos().ler(prova::caminho_da_prova()));
  EXPECT_FALSE(so::arquivos().ler(base::juntar_caminho(base::obter_pasta_de_dados(), "prova_alternada.json")));
}

}  // namespace
}  // namespace quelmo::teste
