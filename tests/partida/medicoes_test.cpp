// The match history: the stored form of a record, the strict reading and its repairs, the
// comparable matches, the machine of a match and what game mode did during it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pc_da_partida.hpp"
#include "jogos/catalogo.hpp"
#include "partida/governador.hpp"
#include "partida/medicoes.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::teste {
namespace {

using partida::AcaoDoGovernador;
using partida::GeracaoVista;
using partida::MedicaoAutomatica;

// Leaves low_01pct, the click time, the generators and the generated frames at their defaults, so
// the stored text also shows absent and empty values inside the summary: null, [] and 0.
medicao::Resumo resumo_do_presentmon() {
  medicao::Resumo r;
  r.segundos = 20;
  r.quadros_do_jogo = 1200;
  r.quadros_descartados = 3;
  r.fps_do_jogo_medio = 60;
  r.fps_do_jogo_mediana = 59.9;
  r.fps_exibido = 59.8;
  r.low_1pct = 45.5;
  r.quadro_medio_ms = 16.67;
  r.quadro_p95_ms = 18.2;
  r.quadro_p99_ms = 25;
  r.quadro_desvio_ms = 1.5;
  r.engasgos_por_minuto = 0.5;
  r.modo_de_apresentacao = "Hardware: Independent Flip";
  r.apresentacao = medicao::ModoDeApresentacao::Direta;
  r.api = medicao::ApiGrafica::DirectX;
  r.cpu_ocupada_media_ms = 4;
  r.gpu_ocupada_media_ms = 5;
  r.gargalo = medicao::Gargalo::Gpu;
  r.ate_a_tela_media_ms = 20.5;
  return r;
}

// Fills the optional parts of the record so that the round trip reaches their keys. The stored
// text below is written against these values, so a change here needs the same change there. Tests
// that edit a field inside placa, presentmon or eventos also rely on those parts being present.
MedicaoAutomatica registro_completo() {
  MedicaoAutomatica m;
  m.jogo = "cs2.exe";
  m.quando = 1765000000;
  m.fps = 60;
  m.low_1pct = 45.5;
  m.engasgos_por_minuto = 0.5;
  m.segundos = 20;
  m.confiavel = true;
  m.mudancas_aplicadas = 2;
  m.ambiente = partida::Ambiente{"32.0.15.6094", "22631.4169", "NVIDIA GeForce RTX 4070", "F12 (03/15/2023)", "4.0.1"};
  m.frametime_medio_ms = 16.67;
  m.frametime_p95_ms = 18.2;
  m.frametime_p99_ms = 25;
  medicao::ResumoGpu g;
  g.amostras = 100;
  g.temperatura_max_c = 70;
  g.temperatura_media_c = 65.5;
  g.clock_medio_mhz = 2500;
  g.potencia_media_w = 180.25;
  g.limite_w = 200;
  g.uso_medio_pct = 97;
  g.pct_teto_de_energia = 1.5;
  g.motivos_lidos = true;
  m.placa = g;
  m.cpu_uso_pct = 35.2;
  m.gpu_uso_pct = 97;
  m.trancos_com_disco_pct = 25;
  m.trancos_medidos = 4;
  m.governador = AcaoDoGovernador::Acalmou;
  m.geracao = GeracaoVista::NenhumaVisivel;
  m.presentmon = resumo_do_presentmon();
  m.quadros = 1200;
  m.configuracao_do_jogo = "9f3a";
  m.versao_do_formato = 1;
  // One stutter and one brake, because they are stored differently: the stutter as an object
  // carrying com_disco, the brake as a bare name. After the list come freios_lidos,
  // freando_no_inicio and trancos_com_instante.
  m.eventos = partida::EventosDaPartida{
      {{2.5, partida::TipoDeEvento::Tranco, true}, {7.25, partida::TipoDeEvento::FreioTermico, false}}, true, false, 4};
  m.aplicadas = std::vector<std::string>{"a", "b"};
  m.pid = 4321;
  return m;
}

const std::string TEXTO_COMPLETO =
    R"j([{"jogo":"cs2.exe","quando":1765000000,"fps":60.0,"low_1pct":45.5,"engasgos_por_minuto":0.5,"segundos":20.0,)j"
    R"j("confiavel":true,"mudancas_aplicadas":2,"ambiente":{"driver":"32.0.15.6094","windows":"22631.4169",)j"
    R"j("placa":"NVIDIA GeForce RTX 4070","bios":"F12 (03/15/2023)","quelmo":"4.0.1"},"frametime_medio_ms":16.67,)j"
    R"j("frametime_p95_ms":18.2,"frametime_p99_ms":25.0,"placa":{"amostras":100,"temperatura_max_c":70,)j"
    R"j("temperatura_media_c":65.5,"clock_medio_mhz":2500.0,"potencia_media_w":180.25,"limite_w":200.0,)j"
    R"j("uso_medio_pct":97.0,"pct_termico":0.0,"pct_teto_de_energia":1.5,"pct_freio_de_hardware":0.0,)j"
    R"j("motivos_lidos":true},"cpu_uso_pct":35.2,"gpu_uso_pct":97.0,"trancos_com_disco_pct":25.0,)j"
    R"j("trancos_medidos":4,"governador":"Acalmou","geracao":"NenhumaVisivel","presentmon":{"segundos":20.0,)j"
    R"j("quadros_do_jogo":1200,"quadros_gerados":0,"quadros_descartados":3,"fps_do_jogo_medio":60.0,)j"
    R"j("fps_do_jogo_mediana":59.9,"fps_exibido":59.8,"low_1pct":45.5,"low_01pct":null,"quadro_medio_ms":16.67,)j"
    R"j("quadro_p95_ms":18.2,"quadro_p99_ms":25.0,"quadro_desvio_ms":1.5,"engasgos_por_minuto":0.5,)j"
    R"j("modo_de_apresentacao":"Hardware: Independent Flip","apresentacao":"Direta","api":"DirectX",)j"
    R"j("cpu_ocupada_media_ms":4.0,"gpu_ocupada_media_ms":5.0,"gargalo":"Gpu","ate_a_tela_media_ms":20.5,)j"
    R"j("geradores":[],"clique_ate_a_tela_ms":null,"cliques_medidos":0},"quadros":1200,)j"
    R"j("configuracao_do_jogo":"9f3a","versao_do_formato":1,"eventos":{"lista":[{"segundo":2.5,)j"
    R"j("tipo":{"Tranco":{"com_disco":true}}},{"segundo":7.25,"tipo":"FreioTermico"}],"freios_lidos":true,)j"
    R"j("freando_no_inicio":false,"trancos_com_instante":4},"aplicadas":["a","b"],"pid":4321}])j";

// The required keys alone, as the smallest record a reader accepts.
const std::string MINIMO =
    R"("jogo":"x.exe","quando":1,"fps":60,"low_1pct":40,"engasgos_por_minuto":0,"segundos":1,"confiavel":true,)"
    R"("mudancas_aplicadas":0)";

TEST(RegistroDaPartida, FormaGuardadaIdaEVolta) {
  // Both directions are checked against one literal: writing alone would miss a field the reader
  // drops, and reading alone a change in the written form. Whole reals keep a decimal, as in 60.0,
  // while integers such as temperatura_max_c do not.
  EXPECT_EQ(partida::serializar_medicao_automatica({registro_completo()}), TEXTO_COMPLETO);
  auto lido = partida::ler_medicoes_do_texto(TEXTO_COMPLETO);
  ASSERT_TRUE(lido) << lido.error();
  EXPECT_EQ(*lido, std::vector<MedicaoAutomatica>{registro_completo()});

  // Absent values are written as null, every key every time; a value that is not finite too.
  MedicaoAutomatica vazio;
  vazio.jogo = "a.exe";
  vazio.cpu_uso_pct = std::numeric_limits<double>::quiet_NaN();
  // cpu_uso_pct is NaN here and ends as null like the absent values, so reading the text back
  // gives an absent figure and not a NaN.
  EXPECT_EQ(partida::serializar_medicao_automatica({vazio}),
            R"([{"jogo":"a.exe","quando":0,"fps":0.0,"low_1pct":0.0,"engasgos_por_minuto":0.0,"segundos":0.0,)"
            R"("confiavel":false,"mudancas_aplicadas":0,"ambiente":null,"frametime_medio_ms":null,)"
            R"("frametime_p95_ms":null,"frametime_p99_ms":null,"placa":null,"cpu_uso_pct":null,"gpu_uso_pct":null,)"
            R"("trancos_com_disco_pct":null,"trancos_medidos":null,"governador":null,"geracao":null,)"
            R"("presentmon":null,"quadros":null,"configuracao_do_jogo":null,"versao_do_formato":0,"eventos":null,)"
            R"("aplicadas":null,"pid":null}])");
  EXPECT_EQ(partida::serializar_medicao_automatica({}), "[]");
}

TEST(RegistroDaPartida, LeituraEstrita) {
  struct Caso {
    const char* nome;
    std::string texto;
    std::string erro;  // the reason's beginning; empty: readable
  };
  // An empty erro means the text must be readable. The reader tolerates unknown keys, even nested
  // ones, and integers where a real belongs. It refuses repeated keys at both levels, a missing or
  // null required key, and variant names in another case. A file of zero bytes is an error while
  // "[]" is an empty history. One bad record refuses the whole list, so a partly damaged file is
  // not silently shortened.
  const Caso casos[] = {
      {"vazio em volta e lista vazia", " \r\n[]\t", ""},
      {"só os obrigatórios, inteiros nos reais, chave desconhecida", "[{" + MINIMO + R"(,"nova":[1,{"x":2}]}])", ""},
      {"arquivo de zero bytes", "", "EOF while parsing"},
      {"texto depois da lista", "[] x", "trailing characters"},
      {"chave repetida", "[{" + MINIMO + R"(,"fps":61}])", "duplicate field `fps`"},
      {"chave repetida dentro do resumo", "[{" + MINIMO + R"(,"placa":{"amostras":1,"amostras":2}}])",
       "duplicate field `amostras`"},
      {"sem confiavel", R"([{"jogo":"x.exe","quando":1,"fps":60,"low_1pct":40,"engasgos_por_minuto":0,"segundos":1,)"
                        R"("mudancas_aplicadas":0}])",
       "missing field `confiavel`"},
      {"real obrigatório nulo", R"([{"jogo":"x.exe","quando":1,"fps":null,"low_1pct":40,"engasgos_por_minuto":0,)"
                                R"("segundos":1,"confiavel":true,"mudancas_aplicadas":0}])",
       "invalid type: null, expected f64"},
      {"geração de outra caixa", "[{" + MINIMO + R"(,"geracao":"nenhumavisivel"}])", "unknown variant `nenhumavisivel`"},
      {"tranco sem seus dados", "[{" + MINIMO + R"(,"eventos":{"lista":[{"segundo":1.0,"tipo":"Tranco"}],)"
                                                R"("freios_lidos":false,"freando_no_inicio":false,"trancos_com_instante":1}}])",
       "invalid type"},
      {"um registro ruim derruba o arquivo", "[{" + MINIMO + R"(},{"jogo":1}])", "invalid type"},
  };
  for (const Caso& c : casos) {
    const auto r = partida::ler_medicoes_do_texto(c.texto);
    if (c.erro.empty()) {
      EXPECT_TRUE(r) << c.nome << ": " << r.error();
      continue;
    }
    ASSERT_FALSE(r) << c.nome;
    EXPECT_TRUE(r.error().starts_with(c.erro)) << c.nome << ": " << r.error();
  }

  // What missing optional keys read as.
  auto r = partida::ler_medicoes_do_texto("[{" + MINIMO + "}]");
  ASSERT_TRUE(r) << r.error();
  // A missing versao_do_formato reads as 0, which is also what a default record is written with.
  // Other missing optional keys stay empty instead of taking a value.
  EXPECT_EQ(r->at(0).versao_do_formato, 0u);
  EXPECT_FALSE(r->at(0).geracao);
  EXPECT_FALSE(r->at(0).aplicadas);
}

TEST(RegistroDaPartida, ClasseDaApresentacaoRefeitaDoModo) {
  // The class is derived from the mode when the stored one is missing or Desconhecida. Two modes
  // share the beginning "Composed:" and still differ, Composta for the flip and Copiada for the
  // copy, so the prefix alone cannot decide. A mode that is not recognised stays Desconhecida. A
  // known stored class wins even when the mode suggests another, as in the last case.
  const struct {
    std::string guardada;  // the "apresentacao" key as stored ("" = missing)
    std::string modo;
    std::string lida;
  } casos[] = {
      {R"("Desconhecida")", "Hardware: Independent Flip", "Direta"},
      {"", "Composed: Flip", "Composta"},
      {R"("Desconhecida")", "Composed: Copy with GPU GDI", "Copiada"},
      {R"("Desconhecida")", "Other", "Desconhecida"},
      {R"("Composta")", "Hardware: Independent Flip", "Composta"},  // a stored class stays
  };
  for (const auto& c : casos) {
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(TEXTO_COMPLETO);
    auto& pm = j[0]["presentmon"];
    pm["modo_de_apresentacao"] = c.modo;
    if (c.guardada.empty())
      pm.erase("apresentacao");
    else
      pm["apresentacao"] = nlohmann::ordered_json::parse(c.guardada);
    auto r = partida::ler_medicoes_do_texto(j.dump());
    ASSERT_TRUE(r) << r.error();
    // Checks the class through the written text, so the repaired value is also what a later save
    // would put in the file.
    auto volta = nlohmann::ordered_json::parse(partida::serializar_medicao_automatica(*r));
    EXPECT_EQ(volta[0]["presentmon"]["apresentacao"], c.lida) << c.modo;
  }
}

TEST(RegistroDaPartida, RealObrigatorioQueNaoEFinitoNomeado) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The result is the path of the offending key, or nothing when the record can be stored.
  // Optional reals are exempt: a NaN in cpu_uso_pct becomes null, which the reader accepts, while
  // a null fps would make the stored list unreadable. Infinities count in both signs. The path
  // leaves out the position in a list, so the second event gives "eventos.lista.segundo".
  const struct {
    const char* nome;
    std::function<void(MedicaoAutomatica&)> mudar;
    std::optional<std::string> campo;
  } casos[] = {
      {"tudo finito", [](MedicaoAutomatica&) {}, std::nullopt},
      {"opcional não finito vira null", [&](MedicaoAutomatica& m) { m.cpu_uso_pct = nan; }, std::nullopt},
      {"fps", [&](MedicaoAutomatica& m) { m.fps = nan; }, "fps"},
      {"segundos infinitos", [&](MedicaoAutomatica& m) { m.segundos = inf; }, "segundos"},
      {"na placa", [&](MedicaoAutomatica& m) { m.placa->pct_termico = nan; }, "placa.pct_termico"},
      {"no resumo", [&](MedicaoAutomatica& m) { m.presentmon->fps_exibido = -inf; }, "presentmon.fps_exibido"},
      {"num evento", [&](MedicaoAutomatica& m) { m.eventos->lista[1].segundo = nan; }, "eventos.lista.segundo"},
  };
  for (const auto& c : casos) {
    MedicaoAutomatica m = registro_completo();
    c.mudar(m);
    EXPECT_EQ(partida::real_obrigatorio_nao_finito(m), c.campo) << c.nome;
  }
}

class HistoricoDeMedicoes : public PcDaPartida {};

TEST_F(HistoricoDeMedicoes, ArquivoAusenteVazioOuIlegivel) {
  const auto caminho = partida::montar_caminho_das_medicoes();
  // A missing file is an empty history, while the file of zero bytes below is an error, so a
  // caller can tell a first run from a damaged file.
  auto r = partida::ler_historico_de_medicoes(caminho);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->empty());

  gravar("medicoes.json", "");
  r = partida::ler_historico_de_medicoes(caminho);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("o histórico de medições está ilegível: EOF while parsing a value at line 1 column 0"))
      << r.error();

  // The read is capped: a restored file that grew past the limit is not read whole.
  gravar("medicoes.json", "[" + std::string(partida::LIMITE_DO_HISTORICO_DE_MEDICOES, ' ') + "]");
  // The text is a valid empty list padded with spaces to two bytes over the limit, so its size is
  // the one thing that can refuse it.
  r = partida::ler_historico_de_medicoes(caminho);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("o histórico de medições está ilegível: o arquivo tem ")) << r.error();

  gravar("medicoes.json", TEXTO_COMPLETO);
  // The rule fails one read and is then spent, so the same file reads well at the end. The wording
  // differs from the unreadable case because appending does too: damaged content is set aside,
  // while a failed read leaves the file alone.
  falhar(sim::RegraDeFalha{"arquivos.ler", "*medicoes.json", {}, 1});
  r = partida::ler_historico_de_medicoes(caminho);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("não consegui ler o histórico de medições: ")) << r.error();
  EXPECT_TRUE(partida::ler_historico_de_medicoes(caminho));
}

TEST_F(HistoricoDeMedicoes, ComparaveisSemGeracaoEDoMesmoTipoDaMaisNova) {
  auto com = [](MedicaoAutomatica m, std::optional<GeracaoVista> g, bool pm) {
    m.geracao = g;
    if (pm) m.presentmon = resumo_do_presentmon();
    return m;
  };
  // Matches with generated frames go first, then each game keeps the kind of its newest match, the
  // kind being whether there is a PresentMon summary. For cs2.exe the newest is fps 106 at time
  // 31, with a summary, so 101 and 103 stay and 100 goes. 105 has no summary but is alone in its
  // game and stays. The result keeps file order: 101, 103, 105, 106.
  const std::vector<MedicaoAutomatica> todas = {
      com(partida_de("cs2.exe", 10, 100), GeracaoVista::NenhumaVisivel, false),  // another kind than the newest: out
      com(partida_de("cs2.exe", 20, 101), GeracaoVista::NenhumaVisivel, true),   // kept
      com(partida_de("cs2.exe", 30, 102), GeracaoVista::QuelmoFg, false),        // generated frames: out
      com(partida_de("cs2.exe", 31, 103), std::nullopt, true),                   // written before the field: kept
      com(partida_de("CS2.EXE", 5, 104), GeracaoVista::LosslessScaling, true),   // out
      com(partida_de("FiveM_b3095_GTAProcess.exe", 5, 105), GeracaoVista::NenhumaVisivel, false),  // its own game
      com(partida_de("cs2.exe", 31, 106), GeracaoVista::NenhumaVisivel, true),   // newest (later on a tie): kept
      com(partida_de("cs2", 7, 107), GeracaoVista::IdentificadaNosQuadros, true),  // out
  };
  gravar("medicoes.json", partida::serializar_medicao_automatica(todas));
  auto r = partida::carregar_medicoes_comparaveis();
  ASSERT_TRUE(r) << r.error();
  std::vector<double> fps;
  for (const auto& m : *r) fps.push_back(m.fps);
  EXPECT_EQ(fps, (std::vector<double>{101, 103, 105, 106}));
  // The file keeps every record.
  EXPECT_EQ(partida::ler_historico_de_medicoes(partida::montar_caminho_das_medicoes())->size(), todas.size());

  // Ties on "quando" go to the later record: here the one without a summary.
  const std::vector<MedicaoAutomatica> empate = {com(partida_de("a.exe", 9, 1), std::nullopt, true),
                                                 com(partida_de("a.exe", 9, 2), std::nullopt, false)};
  // The winner has no summary, so its kind excludes the first record and fps 2 is left. Had the
  // tie gone to the earlier one, fps 1 would be left instead.
  EXPECT_EQ(partida::filtrar_medicoes_do_mesmo_tipo(empate).size(), 1u);
  EXPECT_EQ(partida::filtrar_medicoes_do_mesmo_tipo(empate)[0].fps, 2);

  // Valid JSON of the wrong shape. The error reaches the caller, because an empty list would read
  // as no matches yet.
  gravar("medicoes.json", "{}");
  r = partida::carregar_medicoes_comparaveis();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("o histórico de medições está ilegível: invalid type: map")) << r.error();
}

TEST_F(HistoricoDeMedicoes, UltimaParaOColetor) {
  EXPECT_FALSE(partida::ultima_medicao_para_o_coletor());
  // a and c share time 50, so keeping the first maximum would give a. The summary on c alone lets
  // por_presentmon confirm which record was taken.
  MedicaoAutomatica a = partida_de("a.exe", 50, 60), b = partida_de("b.exe", 40, 70), c = partida_de("c.exe", 50, 80);
  c.presentmon = resumo_do_presentmon();
  gravar("medicoes.json", partida::serializar_medicao_automatica({a, b, c}));
  const auto u = partida::ultima_medicao_para_o_coletor();
  ASSERT_TRUE(u);
  EXPECT_EQ(u->jogo, "c");  // equal "quando": the later in the file, by its title
  EXPECT_EQ(u->fps, 80);
  EXPECT_TRUE(u->por_presentmon);
  // The collector gets no reason, so an unreadable history looks the same to it as having no
  // match.
  gravar("medicoes.json", "[{\"jogo\":1}]");
  EXPECT_FALSE(partida::ultima_medicao_para_o_coletor());
}

// The library's newest match shows what PresentMon saw on screen and the click-to-screen time only
// when the record carries them.
TEST(RegistroDaPartida, PartidaDaBibliotecaLevaOPresentmon) {
  MedicaoAutomatica m = registro_completo();
  m.presentmon->fps_exibido = 120;
  m.presentmon->clique_ate_a_tela_ms = 31.5;
  const auto p = partida::partida_da_biblioteca(m);
  const auto sem = partida::partida_da_biblioteca(partida_de("cs2.exe", 1, 60));
  const auto jogos = frame_boost::resumir_medicoes_por_jogo(std::vector{p});
  ASSERT_EQ(jogos.size(), 1u);
  ASSERT_TRUE(jogos[0].ultima);
  EXPECT_EQ(jogos[0].ultima->fps_nativo, 60);
  EXPECT_EQ(jogos[0].ultima->fps_na_tela, 120);
  EXPECT_EQ(jogos[0].ultima->frametime_ms, 16.67);
  EXPECT_EQ(jogos[0].ultima->clique_ms, 31.5);
  EXPECT_FALSE(p.depois || p.fora);
  EXPECT_FALSE(sem.com_presentmon);
  EXPECT_FALSE(sem.clique_ms);
}

TEST_F(HistoricoDeMedicoes, GeradorNasUltimasDezPartidas) {
  EXPECT_FALSE(partida::gerador_de_quadros_em_uso({}));
  std::vector<MedicaoAutomatica> ms;
  MedicaoAutomatica com_lossless = partida_de("a.exe", 1, 60);
  com_lossless.geracao = GeracaoVista::LosslessScaling;
  ms.push_back(com_lossless);
  // Nine later matches make the generator's match the tenth from the end, the last position that
  // still counts.
  for (int i = 0; i < 9; ++i) ms.push_back(partida_de("a.exe", 2 + i, 60));
  gravar("medicoes.json", partida::serializar_medicao_automatica(ms));
  EXPECT_TRUE(partida::gerador_de_quadros_em_uso({}));
  ms.push_back(partida_de("a.exe", 20, 60));  // the generator's match is now the eleventh from the end
  gravar("medicoes.json", partida::serializar_medicao_automatica(ms));
  EXPECT_FALSE(partida::gerador_de_quadros_em_uso({}));
  gravar("medicoes.json", "ilegível");
  EXPECT_FALSE(partida::gerador_de_quadros_em_uso({}));
}

// ---- The machine of a match ----

TEST(PlacaDaPartida, EscolhaEntreOsAdaptadores) {
  // Pads the name with NULs to 128 units, the fixed size of the description in DXGI_ADAPTER_DESC.
  // The picker has to cut at the first NUL, or its result would not equal the short names expected
  // below.
  auto adaptador = [](std::u16string nome, std::uint64_t memoria, std::optional<std::uint64_t> versao,
                      std::uint32_t flags = 0, std::int32_t hr = 0) {
    nome.resize(128, u'\0');
    return partida::CandidatoDxgi{hr, nome, memoria, flags, versao};
  };
  // The driver version is packed as four 16-bit parts, highest first: 32, 0, 15 and 6094 give
  // 32.0.15.6094.
  const std::uint64_t v = (32ull << 48) | (0ull << 32) | (15ull << 16) | 6094ull;
  // Software adapters, those whose description failed and those without a driver version are out.
  // Among the rest the largest memory wins, here 512 over 128 and 12, and on equal memory the
  // first one listed. In the last case B has a version and more memory but a failed result, so
  // nothing is left to choose.
  const struct {
    const char* nome;
    std::vector<partida::CandidatoDxgi> lista;
    std::optional<partida::AdaptadorDaPartida> escolhido;
  } casos[] = {
      {"nenhum", {}, std::nullopt},
      {"só o de software", {adaptador(u"Microsoft Basic Render Driver", 0, v, so::DXGI_ADAPTER_FLAG_SOFTWARE)}, std::nullopt},
      {"a maior memória", {adaptador(u"Intel UHD", 128, v), adaptador(u"  NVIDIA RTX 4070 ", 12, v), adaptador(u"AMD", 512, v)},
       partida::AdaptadorDaPartida{"AMD", 512, "32.0.15.6094"}},
      {"memória igual: o primeiro", {adaptador(u"A", 8, v), adaptador(u"B", 8, v)},
       partida::AdaptadorDaPartida{"A", 8, "32.0.15.6094"}},
      {"sem versão do driver ou sem descrição", {adaptador(u"A", 8, std::nullopt), adaptador(u"B", 9, v, 0, -1)}, std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(partida::escolher_placa(c.lista), c.escolhido) << c.nome;
}

class AmbienteDaPartida : public PcDaPartida {
 protected:
  // Sets a value under HKLM in the simulated registry, or removes it when v is empty. If the key
  // is not there, removal has nothing to do and is passed over.
  void valor(std::string_view chave, std::string_view nome, std::optional<so::ValorDoRegistro> v) {
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      if (v)
        sim::definir_valor(e.registro, so::Raiz::HKLM, chave, nome, *v);
      else if (auto* k = sim::achar_chave(e.registro, so::Raiz::HKLM, chave))
        sim::apagar_valor(*k, nome);
      return {};
    }));
  }
};

TEST_F(AmbienteDaPartida, WindowsEBios) {
  constexpr std::string_view BIOS = "HARDWARE\\DESCRIPTION\\System\\BIOS";
  constexpr std::string_view NT = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  valor(NT, "CurrentBuildNumber", texto("22631"));
  valor(NT, "UBR", dword(4169));
  valor(BIOS, "BIOSVersion", texto("  F12 "));
  valor(BIOS, "BIOSReleaseDate", texto("03/15/2023\t"));
  auto a = partida::montar_ambiente();
  EXPECT_EQ(a.windows, "22631.4169");
  EXPECT_EQ(a.bios, "F12 (03/15/2023)");
  EXPECT_EQ(a.quelmo, "4.0.1");

  // Without UBR the build stands alone. A date of another registry type counts as absent, and the
  // parentheses go with it.
  valor(NT, "UBR", std::nullopt);
  valor(BIOS, "BIOSReleaseDate", dword(2023));
  a = partida::montar_ambiente();
  EXPECT_EQ(a.windows, "22631");
  EXPECT_EQ(a.bios, "F12");

  // Now the main value of each pair has the wrong type and the whole field is empty: a number is
  // not turned into text, even though 22631 would read the same.
  valor(BIOS, "BIOSVersion", dword(12));
  valor(NT, "CurrentBuildNumber", dword(22631));
  a = partida::montar_ambiente();
  EXPECT_FALSE(a.bios);
  EXPECT_FALSE(a.windows);
}

// ---- What game mode did ----

TEST_F(HistoricoDeMedicoes, ModoJogoNaPartida) {
  using E = partida::EstadoDoGovernador;
  // Modes as the cases use them: 0 acts, 1 notes what it would have done, 2 is stopped. The game
  // is stored as the key of its process name, and one calmed program stands for having acted.
  auto estado = [](std::uint8_t modo, std::optional<std::string> processo, bool acalmou, bool teria) {
    E e;
    e.modo = modo;
    if (processo) e.jogo = jogos::obter_chave_do_jogo(*processo);
    if (acalmou) e.acalmados.push_back({1, "Discord.exe", 1, 32, {}});
    e.teria_agido = teria;
    return e;
  };
  // Acalmou needs mode 0 and something calmed; Absteve needs mode 1 and teria_agido. The mark that
  // belongs to the other mode does not count, so mode 1 with a calmed program gives nothing. Games
  // are compared by whole key: CS2.EXE matches cs2.exe, while gta5 does not match gta5_enhanced
  // although one begins with the other.
  const struct {
    const char* nome;
    std::optional<E> estado;
    std::string jogo;
    std::optional<AcaoDoGovernador> acao;
  } casos[] = {
      {"modo jogo desligado", std::nullopt, "cs2.exe", std::nullopt},
      {"sem partida atual", estado(0, std::nullopt, true, false), "cs2.exe", std::nullopt},
      {"acalmou", estado(0, "cs2.exe", true, false), "cs2.exe", AcaoDoGovernador::Acalmou},
      {"nome em maiúsculas", estado(0, "cs2.exe", true, false), "CS2.EXE", AcaoDoGovernador::Acalmou},
      {"outro jogo", estado(0, "cs2.exe", true, false), "cs.exe", std::nullopt},
      {"chave que é só prefixo", estado(0, "gta5.exe", true, false), "gta5_enhanced.exe", std::nullopt},
      {"agindo sem nada acalmado", estado(0, "cs2.exe", false, true), "cs2.exe", std::nullopt},
      {"só anotando, teria agido", estado(1, "cs2.exe", false, true), "cs2.exe", AcaoDoGovernador::Absteve},
      {"só anotando, nada a fazer", estado(1, "cs2.exe", true, false), "cs2.exe", std::nullopt},
      {"parado", estado(2, "cs2.exe", true, true), "cs2.exe", std::nullopt},
  };
  for (const auto& c : casos) {
    {
      // The slot is shared state, so it is filled under its lock. The block closes before
      // modo_jogo_na_partida is called, which leaves the lock free while that function works.
      auto& s = partida::slot_do_governador();
      std::lock_guard g(s.trava);
      s.estado = c.estado;
    }
    EXPECT_EQ(partida::modo_jogo_na_partida(c.jogo), c.acao) << c.nome;
  }
}

}  // namespace
}  // namespace quelmo::teste
