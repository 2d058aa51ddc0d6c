// GTA V's and FiveM's graphics settings file: its fingerprint, the three profiles, the refresh-rate
// target, the write with its journal and undo record, and a kill at every change of the machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/ambiente_do_app.hpp"
#include "app/construcao_do_estado.hpp"
#include "comum/filho_de_teste.hpp"
#include "estado/estado.hpp"
#include "jogos/configuracoes_gta.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pendencia.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::jogos {
namespace {

namespace sim = so::simulado;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const std::string kDoFiveM = R"(C:\Users\jogador\AppData\Roaming\CitizenFX\gta5_settings.xml)";
const std::string kDoGta = R"(C:\Users\jogador\Documents\Rockstar Games\GTA V\settings.xml)";

// The bytes come back with their CRLF endings, which the line-by-line comparison of the
// competitive profile relies on.
std::string fixture(const std::string& relativo) {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/jogos/" + relativo, std::ios::binary);
  EXPECT_TRUE(f) << relativo;
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The primary display offering `principal` at 1920x1080, another one offering `outra`, and the card's
// dedicated memory (0: the driver does not say).
void definir_telas(sim::Maquina& m, const std::vector<std::uint32_t>& principal, const std::vector<std::uint32_t>& outra,
                   std::uint64_t memoria) {
  // Starts from the machine's current hardware and changes just the displays and the card's
  // memory, so a test can call it again with other rates.
  auto h = sim::ler_hardware(m);
  const auto modos = [](const std::vector<std::uint32_t>& taxas) {
    std::vector<so::ModoDeTela> v;
    for (auto hz : taxas) v.push_back({1920, 1080, 32, hz, 0, 0});
    return v;
  };
  // Drops any second display left by an earlier call, so displays do not pile up from case to
  // case.
  h.telas.resize(1);
  h.telas[0].modos = modos(principal);
  // The first rate in the list is the one in use and the others are merely offered. The list must
  // therefore not be empty.
  h.telas[0].atual = so::ModoDeTela{1920, 1080, 32, principal.front(), 0, 0};
  if (!outra.empty()) {
    // The second display starts as a copy of the first and then gets its own device name, a state
    // without the primary mark, a position 1920 pixels to the right and empty monitor instances,
    // so the two are not taken for the same screen.
    auto segunda = h.telas[0];
    segunda.dispositivo = R"(\\.\DISPLAY2)";
    segunda.estado = so::TELA_NA_AREA_DE_TRABALHO;
    segunda.modos = modos(outra);
    segunda.atual = so::ModoDeTela{1920, 1080, 32, outra.front(), 1920, 0};
    for (auto& mon : segunda.monitores) mon.instancia.clear();
    h.telas.push_back(std::move(segunda));
  }
  h.placas[0].memoria_bytes = memoria;
  ASSERT_TRUE(sim::definir_hardware(m, h));
  // Runs after the hardware is set. A stored size of 0 and a missing size are different things to
  // a reader, and the second is the one wanted, so the value is deleted in both registry places.
  if (memoria == 0) {
    // A driver that leaves its memory size out.
    for (const std::string& chave : {std::string(so::CHAVE_DA_CLASSE_DE_VIDEO) + "\\" + h.placas[0].classe,
                                     R"(SYSTEM\CurrentControlSet\Control\Video\)" + h.placas[0].video + R"(\0000)"})
      (void)so::registro().apagar_valor(so::Raiz::HKLM, chave, "HardwareInformation.qwMemorySize");
  }
}

// ---- Pure pieces ----

TEST(ImpressaoDaConfig, Fnv1aDe64Bits) {
  // Known inputs pin both the algorithm and its text form, 16 lower-case hex digits. Changing
  // either would make fingerprints of the same file stop comparing equal.
  const std::pair<std::string, std::string> casos[] = {
      {"", "cbf29ce484222325"}, {"a", "af63dc4c8601ec8c"}, {"foobar", "85944171f73967e8"}};
  for (const auto& [bytes, hex] : casos) EXPECT_EQ(impressao_fnv1a(bytes), hex) << bytes;
}

TEST(ValorXml, LidoETrocadoComoTexto) {
  // "MSAA" is also the end of "ReflectionMSAA", so a search that did not match the whole element
  // name could pick the wrong line. The last element's quote is never closed.
  const std::string xml = "<a>\r\n  <MSAA value=\"4\" />\r\n  <ReflectionMSAA value=\" 0 \" />\r\n  <Quebrado value=\"1 />\r\n";
  EXPECT_EQ(ler_valor_xml(xml, "MSAA"), std::optional<std::string>("4"));
  // The value comes back as written, spaces included; interpreting it is left to the caller.
  EXPECT_EQ(ler_valor_xml(xml, "ReflectionMSAA"), std::optional<std::string>(" 0 "));
  EXPECT_EQ(ler_valor_xml(xml, "msaa"), std::nullopt) << "a caixa das letras conta";
  EXPECT_EQ(ler_valor_xml(xml, "Quebrado"), std::nullopt);
  EXPECT_EQ(ler_valor_xml(xml, "Outro"), std::nullopt);
  EXPECT_EQ(trocar_valor_xml(xml, "MSAA", "0"),
            std::optional<std::string>("<a>\r\n  <MSAA value=\"0\" />\r\n  <ReflectionMSAA value=\" 0 \" />\r\n  <Quebrado value=\"1 />\r\n"));
  // Without a closing quote there is no telling where the value ends, so nothing is replaced and
  // the caller gets no text at all.
  EXPECT_EQ(trocar_valor_xml(xml, "Quebrado", "0"), std::nullopt);
}

TEST(LinhasDoPerfil, CadaPerfilComAsSuasChaves) {
  const auto chaves = [](PerfilGrafico p, std::optional<double> gib) {
    std::vector<std::string> r;
    for (const auto& l : linhas_do_perfil_grafico(p, true, gib)) r.emplace_back(l.chave);
    return r;
  };
  const std::vector<std::string> teto = {"VSync", "VSyncMode", "FPSLimit", "MaxFPS"};
  // The profiles build on one another: the balanced one has every line of the uncapped one, and
  // the competitive one every line of the balanced one, in the same order.
  auto equilibrado = teto;
  for (const char* k : {"MSAA", "ReflectionMSAA", "Tessellation", "SSAO", "MotionBlurStrength", "DoF", "HdStreamingInFlight", "Windowed"})
    equilibrado.emplace_back(k);
  auto competitivo = equilibrado;
  for (const char* k : {"ReflectionQuality", "ShadowQuality", "WaterQuality", "ParticleQuality", "PostFX", "GrassQuality",
                        "ShaderQuality", "LodScale", "PedLodBias", "VehicleLodBias"})
    competitivo.emplace_back(k);
  // The texture line comes last, and the memory test further down relies on that when it looks at
  // the end of the answer.
  auto com_texturas = competitivo;
  com_texturas.emplace_back("TextureQuality");
  EXPECT_EQ(chaves(PerfilGrafico::SemTeto, 2.0), teto);
  EXPECT_EQ(chaves(PerfilGrafico::Equilibrado, 2.0), equilibrado);
  // Textures are lowered for small cards. These cases put the limit above 4 GiB and no higher than
  // 6: a 6 GiB card keeps its textures and a 4 GiB one does not.
  EXPECT_EQ(chaves(PerfilGrafico::Competitivo, 8.0), competitivo);
  EXPECT_EQ(chaves(PerfilGrafico::Competitivo, 6.0), competitivo);
  EXPECT_EQ(chaves(PerfilGrafico::Competitivo, 4.0), com_texturas);
  EXPECT_EQ(chaves(PerfilGrafico::Competitivo, std::nullopt), com_texturas) << "memória desconhecida conta como 0";
  // Profile names are matched with their letter case, so the capital C makes this one unknown.
  EXPECT_EQ(ler_perfil_grafico("Competitivo").error(), "perfil desconhecido: Competitivo");
}

// ---- Over a machine ----

class ConfigGrafica : public teste::ComMaquina {
 protected:
  // The base case has FiveM's file alone, a 60 Hz screen that can do 144, and 8 GiB of video
  // memory, enough for the competitive profile to leave the textures as they are.
  ConfigGrafica() {
    (void)so::arquivos().apagar(kDoGta);
    escrever(kDoFiveM, fixture("gta/gta5_settings.xml"));
    definir_telas(*pc_.maquina, {60, 144}, {}, 8ull << 30);
    historico_ = mudancas::ler_historico_de_mudancas();
  }
  std::string arquivo(const std::string& c) { return lido(c).value_or("<sem arquivo>"); }
  // Goes through the fixture's history and hooks, so a test has to set a hook before calling this.
  Resultado<std::vector<std::string>> aplicar(std::string_view perfil) {
    return aplicar_perfil_grafico_gta(perfil, historico_, ganchos_);
  }

  mudancas::HistoricoCarregado historico_;
  GanchosDoPerfilGrafico ganchos_;
};

TEST_F(ConfigGrafica, CompetitivoMudaSoAsChavesDasLinhasEODesfazerDevolveOArquivo) {
  const std::string original = arquivo(kDoFiveM);
  std::vector<VigiaDaMudanca> vigias;
  // Collects the watch requests so the test can count them and see which process is to be watched.
  ganchos_.vigiar = [&](const VigiaDaMudanca& v) -> Resultado<void> {
    vigias.push_back(v);
    return {};
  };
  auto linhas = aplicar("competitivo");
  ASSERT_TRUE(linhas) << linhas.error();
  // The refresh rate leads the list although it is not one of the profile's own lines. The
  // profile's other keys follow in its order; those that led to no change in this file, such as
  // `HdStreamingInFlight`, are left out.
  const std::vector<std::string> chaves = {
      "RefreshRate", "VSync", "MSAA", "Tessellation", "SSAO", "MotionBlurStrength", "DoF", "Windowed", "ReflectionQuality",
      "ShadowQuality", "WaterQuality", "ParticleQuality", "PostFX", "GrassQuality", "ShaderQuality", "LodScale", "PedLodBias"};
  // Motion blur reads "0 → 0" because the text in the file changed while both spellings mean 0 to
  // the player. What decides a change is the written text, not the number shown.
  const std::vector<std::string> esperadas = {
      "Taxa de atualização: 60 Hz → 144 Hz", "Sincronização vertical (V-Sync): ligado → desligado",
      "Suavização de serrilhado (MSAA): 4x → desligado", "Tesselação: muito alto → desligado",
      "Oclusão de ambiente: alto → desligado",
      "Desfoque de movimento: 0 → 0", "Profundidade de campo: ligado → desligado", "Modo de tela: janela → tela cheia",
      "Qualidade dos reflexos: alto → desligado", "Qualidade das sombras: alto → desligado", "Qualidade da água: 1 → 0",
      "Qualidade das partículas: 2 → 0", "Efeitos de pós-processamento: 2 → 0", "Qualidade da grama: 2 → 0",
      "Qualidade dos shaders: 2 → 0", "Distância de detalhe: 1 → 0", "Detalhe das pessoas ao longe: 0,2 → 0"};
  EXPECT_EQ(*linhas, esperadas);

  // Line by line: only the elements named in the answer changed, and only inside their value.
  const std::string depois = arquivo(kDoFiveM);
  std::set<std::string> mudadas;
  std::istringstream a(original), b(depois);
  // Splitting at the line feed leaves the carriage return at the end of each line, which is why
  // the expected line below ends in "\r".
  for (std::string la, lb; std::getline(a, la) && std::getline(b, lb);) {
    if (la == lb) continue;
    // The key is what stands between "<" and the next space: "  <MSAA value=..." gives MSAA.
    const auto k = la.find('<') + 1;
    const std::string chave = la.substr(k, la.find(' ', k) - k);
    mudadas.insert(chave);
    // Rebuilds the expected line from the old one up to and including `value="`, seven characters,
    // then the new value and the fixed tail. Any change to indentation or spacing fails here.
    EXPECT_EQ(lb, la.substr(0, la.find("value=\"") + 7) + *ler_valor_xml(depois, chave) + "\" />\r") << chave;
  }
  const std::set<std::string> nomeadas(chaves.begin(), chaves.end());
  // Comparing the sets works both ways: no unannounced change in the file and no announced change
  // missing from it.
  EXPECT_EQ(mudadas, nomeadas);
  // The loop stops at the end of the shorter text, so lines added or lost at the end would go
  // unnoticed without this count.
  EXPECT_EQ(std::count(depois.begin(), depois.end(), '\n'), std::count(original.begin(), original.end(), '\n'));

  ASSERT_EQ(historico_.entradas.size(), 1u);
  const auto& e = historico_.entradas[0];
  EXPECT_EQ(e.optimization_id, "config_jogo_competitivo");
  EXPECT_EQ(e.name, "Configuração do FiveM · perfil competitivo");
  // The record keeps the whole earlier text of the file, not the separate values, so undoing puts
  // back the exact bytes.
  EXPECT_EQ(e.changes, std::vector<mudancas::ChangeRecord>{(mudancas::GameConfig{kDoFiveM, original, "FiveM"})});
  EXPECT_EQ(mudancas::ler_historico_de_mudancas().entradas, historico_.entradas) << "gravado em changes.json";
  // The journal exists for the time of the write alone. One left behind after success would look
  // like an interrupted change to the recovery.
  EXPECT_FALSE(existe(mudancas::caminho_do_diario()));
  ASSERT_EQ(vigias.size(), 1u);
  EXPECT_EQ(vigias[0].id, "config_jogo_competitivo");
  EXPECT_EQ(vigias[0].nome, "FiveM");
  EXPECT_EQ(vigias[0].processo, "fivem_");

  // Applied again: nothing left to change, nothing written or recorded.
  const auto historico_antes = historico_.entradas;
  auto de_novo = aplicar("competitivo");
  ASSERT_TRUE(de_novo);
  EXPECT_EQ(*de_novo, std::vector<std::string>{});
  EXPECT_EQ(historico_.entradas, historico_antes);
  EXPECT_EQ(vigias.size(), 1u);

  auto desfeito = mudancas::desfazer_do_historico("config_jogo_competitivo", historico_);
  ASSERT_TRUE(desfeito) << desfeito.error();
  EXPECT_EQ(arquivo(kDoFiveM), original);
  EXPECT_TRUE(historico_.entradas.empty());
}

TEST_F(ConfigGrafica, PelaPaginaComOHistoricoDoApp) {
  // This test uses the history inside the app's state, not the fixture's `historico_`, because the
  // page's commands work on that one.
  auto estado = app::construir_app_state();
  app::TabelaDeComandos t;
  app::registrar_comandos_de_arquivos_de_jogos(t);
  const auto chamar = [&](std::string_view nome, std::string args) {
    teste::RespostaDoApp r;
    casca::ChamadaDeComando c;
    c.nome = std::string(nome);
    c.argumentos_json = std::move(args);
    c.responder = [&](bool ok, std::string texto) { r = {ok, std::move(texto)}; };
    app::executar_comando(*t.achar(nome), std::move(c), estado.get());
    return r;
  };
  // The preview must not write: the apply right after it still finds the same two changes to make.
  // The rows hold the name, the present value and the target.
  auto r = chamar("preview_game_profile", R"({"perfil":"sem_teto"})");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, R"x([["Taxa de atualização","60 Hz","144 Hz",""],["Sincronização vertical (V-Sync)","ligado","desligado",""]])x");
  r = chamar("apply_game_profile", R"({"perfil":"sem_teto"})");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, R"x(["Taxa de atualização: 60 Hz → 144 Hz","Sincronização vertical (V-Sync): ligado → desligado"])x");
  EXPECT_EQ(estado->historico.com([](auto& h) { return h.entradas.size(); }), 1u);
  // After applying, the file is at its targets, so the preview is empty.
  EXPECT_EQ(chamar("preview_game_profile", R"({"perfil":"sem_teto"})").texto, "[]");
  r = chamar("apply_game_profile", R"({"perfil":"turbo"})");
  EXPECT_EQ(r.texto, "perfil desconhecido: turbo");
}

TEST_F(ConfigGrafica, OArquivoDoFiveMPrimeiroDepoisODoGtaV) {
  // With both files present the profile goes to FiveM's alone. GTA V's file gets its turn when
  // FiveM's is gone.
  escrever(kDoGta, fixture("gta/gta5_settings.xml"));
  const std::string gta = arquivo(kDoGta);
  ASSERT_TRUE(aplicar("sem_teto"));
  EXPECT_EQ(arquivo(kDoGta), gta) << "o do GTA V fica como estava";
  EXPECT_NE(arquivo(kDoFiveM), gta);

  ASSERT_TRUE(so::arquivos().apagar(kDoFiveM));
  auto r = aplicar("equilibrado");
  ASSERT_TRUE(r) << r.error();
  EXPECT_NE(arquivo(kDoGta), gta);
  // The entry names the game whose file was really changed, both in its title and in the record
  // used to undo it.
  EXPECT_EQ(historico_.entradas.back().name, "Configuração do GTA V · perfil equilibrado");
  EXPECT_EQ(std::get<mudancas::GameConfig>(historico_.entradas.back().changes[0]).jogo, "GTA V");

  ASSERT_TRUE(so::arquivos().apagar(kDoGta));
  r = aplicar("equilibrado");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Não encontrei a configuração de nenhum jogo conhecido neste computador.");
}

TEST_F(ConfigGrafica, RecusadoEnquantoOJogoRoda) {
  const std::string original = arquivo(kDoFiveM);
  for (const char* exe : {"FiveM.exe", "FiveM_b3095_GTAProcess.exe", "GTA5.exe", "GTA5_Enhanced.exe"}) {
    // The same number is used in every round, which works because the process is taken out again
    // before the next one is added.
    const std::uint32_t pid = 77000;
    (void)pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::ProcessoSimulado p;
      p.pid = pid;
      p.nome = exe;
      p.threads.resize(1);
      e.processos.push_back(std::move(p));
      return {};
    });
    // The refusal must come before any write, since the file is checked for each program right
    // after.
    auto r = aplicar("competitivo");
    ASSERT_FALSE(r) << exe;
    EXPECT_EQ(r.error(), TEXTO_JOGO_ABERTO) << exe;
    EXPECT_EQ(arquivo(kDoFiveM), original) << exe;
    (void)pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      std::erase_if(e.processos, [&](const sim::ProcessoSimulado& p) { return p.pid == pid; });
      return {};
    });
  }
  EXPECT_TRUE(historico_.entradas.empty());
  // With the last process gone the same call succeeds, which shows the refusals came from the
  // running games and not from the file.
  EXPECT_TRUE(aplicar("competitivo"));
}

TEST_F(ConfigGrafica, TaxaMaisAltaDeQualquerMonitor) {
  struct Caso {
    std::vector<std::uint32_t> principal, outra;
    std::string no_arquivo;
    std::optional<std::pair<std::string, std::uint32_t>> alvo;
  };
  // The target is the highest rate offered by any display, returned with the file's own text: "
  // +120 " keeps its spaces and sign, while its number is still compared with 144. Nothing is
  // returned when the file already has the highest rate, or when its value is not a whole number,
  // as with 59.940.
  const Caso casos[] = {
      {{60, 144}, {}, "60", std::pair<std::string, std::uint32_t>{"60", 144}},
      {{60, 144}, {}, " +120 ", std::pair<std::string, std::uint32_t>{" +120 ", 144}},
      {{60, 144}, {}, "144", std::nullopt},
      {{60, 144}, {}, "59.940", std::nullopt},
      {{30, 50}, {}, "24", std::nullopt},  // a target below 60 is no target
      // The game may run on either display: the faster second one is the target.
      {{60}, {60, 240}, "60", std::pair<std::string, std::uint32_t>{"60", 240}},
      {{60, 165}, {60, 144}, "60", std::pair<std::string, std::uint32_t>{"60", 165}},
      {{60, 165}, {60, 240}, "165", std::pair<std::string, std::uint32_t>{"165", 240}},
  };
  for (const auto& c : casos) {
    definir_telas(*pc_.maquina, c.principal, c.outra, 8ull << 30);
    EXPECT_EQ(alvo_do_refresh_rate("<RefreshRate value=\"" + c.no_arquivo + "\" />"), c.alvo) << c.no_arquivo;
  }
  // A file without the element gets no target; the line is not invented.
  EXPECT_EQ(alvo_do_refresh_rate("<Outra value=\"60\" />"), std::nullopt);
}

TEST(ConfigGraficaParaOJogador, NomeEValorComoOJogadorLe) {
  struct Caso {
    const char* chave;
    const char* valor;
    const char* lido;
  } casos[] = {
      {"LodScale", "1.000000", "1"},           {"LodScale", "0.000000", "0"},
      {"PedLodBias", "0.200000", "0,2"},       {"MotionBlurStrength", "0.0", "0"},
      {"MotionBlurStrength", "-0.250", "-0,25"}, {"LodScale", " 1.5 ", "1,5"},
      {"LodScale", "1.2.3", "1.2.3"},          {"LodScale", "abc", "abc"},
      {"DoF", "true", "ligado"},               {"DoF", "FALSE", "desligado"},
      {"HdStreamingInFlight", "1", "ligado"},  {"VSync", "2", "na metade da taxa"},
      {"MSAA", "0", "desligado"},              {"MSAA", "8", "8x"},
      {"Windowed", "2", "janela sem bordas"},  {"RefreshRate", "144", "144 Hz"},
      {"OutraChave", "1.000000", "1"},
      // The levels in the words the expensive-settings card shows for the same keys ("Tesselação: muito alto").
      {"Tessellation", "3", "muito alto"},     {"Tessellation", "0", "desligado"},
      {"SSAO", "1", "normal"},                 {"ShadowQuality", "2", "alto"},
      {"ReflectionQuality", "7", "muito alto"}, {"ShadowQuality", "alto", "alto"},
  };
  for (const auto& c : casos) EXPECT_EQ(valor_grafico_para_o_jogador(c.chave, c.valor), c.lido) << c.chave << " " << c.valor;
  EXPECT_EQ(mudanca_grafica_para_o_jogador("LodScale", "1.000000", "0.000000"), "Distância de detalhe: 1 → 0");
  // A key without a translation appears under its own name, so no change disappears from the
  // answer.
  EXPECT_EQ(nome_do_ajuste_grafico("OutraChave"), "OutraChave");
}

TEST_F(ConfigGrafica, TexturasComPoucaMemoriaOuDesconhecida) {
  const std::pair<std::uint64_t, bool> casos[] = {{8ull << 30, false}, {4ull << 30, true}, {0, true}};
  const std::string original = arquivo(kDoFiveM);
  for (const auto& [memoria, texturas] : casos) {
    // Each round needs the untouched file: after the first profile the remaining rounds would have
    // nothing left to change, and the answer would have no last line to look at.
    escrever(kDoFiveM, original);
    historico_.entradas.clear();
    definir_telas(*pc_.maquina, {60, 144}, {}, memoria);
    auto r = aplicar("competitivo");
    ASSERT_TRUE(r) << r.error();
    // Checked in both directions: the line must be there at 4 GiB and with unknown memory, and
    // must be absent at 8 GiB.
    EXPECT_EQ(r->back() == "Qualidade das texturas: 2 → 0", texturas) << memoria;
  }
}

TEST_F(ConfigGrafica, ComGeradorDeQuadrosATelaCheiaNaoEGravada) {
  (void)pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    sim::ProcessoSimulado p;
    p.pid = 77100;
    // The frame generator is recognised by its running process as long as no hook answers in its
    // place.
    p.nome = "LosslessScaling.exe";
    p.threads.resize(1);
    e.processos.push_back(std::move(p));
    return {};
  });
  auto r = aplicar("equilibrado");
  ASSERT_TRUE(r) << r.error();
  // The file keeps its windowed mode, because full screen would get in the generator's way, while
  // the profile's other lines are still written. The notice comes last in the answer.
  EXPECT_EQ(ler_valor_xml(arquivo(kDoFiveM), "Windowed"), std::optional<std::string>("1"));
  EXPECT_EQ(r->back(), AVISO_DO_GERADOR);
  for (const auto& l : *r) EXPECT_FALSE(l.starts_with("Windowed")) << l;

  // Windowed already 0: nothing to tell.
  escrever(kDoFiveM, trocar_valor_xml(fixture("gta/gta5_settings.xml"), "Windowed", "0").value());
  historico_.entradas.clear();
  r = aplicar("equilibrado");
  ASSERT_TRUE(r);
  EXPECT_NE(r->back(), AVISO_DO_GERADOR);
  // The frame-generation area's own answer replaces the process check.
  ganchos_.gerador_em_uso = [] { return false; };
  EXPECT_FALSE(gerador_de_quadros_em_uso(ganchos_));
}

TEST_F(ConfigGrafica, DoisPerfisNoMesmoArquivoDesfeitosEmQualquerOrdemVoltamAoOriginal) {
  const std::string original = arquivo(kDoFiveM);
  for (bool mais_novo_primeiro : {false, true}) {
    SCOPED_TRACE(mais_novo_primeiro ? "o mais novo primeiro" : "o mais velho primeiro");
    escrever(kDoFiveM, original);
    historico_.entradas.clear();
    // Clearing the list in memory is not enough: the emptied history is saved too, so the second
    // round does not meet the first one's entry on disk.
    ASSERT_TRUE(mudancas::gravar_historico(historico_));
    ASSERT_TRUE(aplicar("sem_teto"));
    const std::string so_teto = arquivo(kDoFiveM);
    ASSERT_TRUE(aplicar("competitivo"));
    // One record for the file, holding what it was before the first profile.
    ASSERT_EQ(historico_.entradas.size(), 1u);
    EXPECT_EQ(historico_.entradas[0].optimization_id, "config_jogo_competitivo");
    // Had the second profile recorded what it found, this would be `so_teto`, and undoing would
    // stop halfway. The next check makes sure the two texts really differ.
    EXPECT_EQ(std::get<mudancas::GameConfig>(historico_.entradas[0].changes[0]).anterior, original);
    EXPECT_NE(so_teto, original);
    const char* ordem[2] = {"config_jogo_sem_teto", "config_jogo_competitivo"};
    if (mais_novo_primeiro) std::swap(ordem[0], ordem[1]);
    // There is a single record, under the newer profile's name, yet both undo calls must succeed
    // in either order: the player may press either button, and the file must end at the original.
    for (const char* id : ordem) ASSERT_TRUE(mudancas::desfazer_do_historico(id, historico_)) << id;
    EXPECT_EQ(arquivo(kDoFiveM), original);
  }
}

TEST_F(ConfigGrafica, RegistroQueFalhaDevolveOArquivo) {
  const std::string original = arquivo(kDoFiveM);
  (void)pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Fails the rename that puts changes.json in place. By then the profile's file has been
    // written, so the code has to take its own change back.
    e.falhas.push_back({"arquivos.renomear", "*changes.json", sim::EfeitoDeFalha{}, 0});
    return {};
  });
  auto r = aplicar("competitivo");
  ASSERT_FALSE(r);
  EXPECT_EQ(arquivo(kDoFiveM), original) << "sem registro não há desfazer: o arquivo volta";
  EXPECT_TRUE(historico_.entradas.empty()) << "nem na memória";
  EXPECT_FALSE(existe(mudancas::caminho_do_diario()));
  // An unfinished batch left marked as running would outlive the failed call, so both the journal
  // and this mark must be gone.
  EXPECT_FALSE(mudancas::lote_em_andamento());
}

TEST_F(ConfigGrafica, VigiaQueNaoGravaSoAvisa) {
  // The watch is an extra after the change. Its failure must not undo or hide a profile that is
  // already written and recorded, so it ends up as a warning.
  ganchos_.vigiar = [](const VigiaDaMudanca&) -> Resultado<void> { return falha("disco cheio"); };
  auto r = aplicar("sem_teto");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(historico_.entradas.size(), 1u);
  EXPECT_EQ(log().back(), (teste::LinhaDoLog{"WARN", "portão: não gravei a vigília de config_jogo_sem_teto: disco cheio"}));
}

TEST_F(ConfigGrafica, ImpressaoPeloExecutavel) {
  // A short text different from FiveM's file, so each fingerprint shows which of the two files was
  // read.
  escrever(kDoGta, "<gta/>");
  // The program's name picks the file, given alone or with its full path. A game without a known
  // settings file has no fingerprint.
  const std::pair<std::string, std::optional<std::string>> casos[] = {
      {"FiveM_b3095_GTAProcess.exe", impressao_fnv1a(fixture("gta/gta5_settings.xml"))},
      {R"(D:\SteamLibrary\steamapps\common\Grand Theft Auto V\GTA5.exe)", impressao_fnv1a("<gta/>")},
      {"GTAV.exe", impressao_fnv1a("<gta/>")},
      {"cs2.exe", std::nullopt},
  };
  for (const auto& [exe, impressao] : casos) EXPECT_EQ(calcular_impressao_da_config_do_jogo(exe), impressao) << exe;
  // A missing file gives no fingerprint either; it is not hashed as if it were empty.
  ASSERT_TRUE(so::arquivos().apagar(kDoGta));
  EXPECT_EQ(calcular_impressao_da_config_do_jogo("GTA5.exe"), std::nullopt);
}

// ---- Killed at every change of the machine ----
//
// A child (this binary again) writes the profile and is ended right after its N-th change to the
// machine, for every N. What it leaves must be the file as it was with nothing recorded, or the
// profile recorded, or a journal the recovery resolves; undoing what is recorded gives the file back.

constexpr const char* kVarPasta = "QUELMO_TESTE_PERFIL_PASTA";
// "recuperar" runs the recovery; any other text applies the profile.
constexpr const char* kVarModo = "QUELMO_TESTE_PERFIL_MODO";

// The DISABLED_ prefix keeps this out of a normal run, since it is the child's program and not a
// test of its own. Run by hand without the folder variable, it skips.
TEST(QuedaNoPerfil, DISABLED_Filho) {
  const char* pasta = std::getenv(kVarPasta);
  if (!pasta) GTEST_SKIP();
  auto m = sim::abrir_maquina(pasta);
  // 10 is neither success nor the kill code the parent accepts, so a folder that fails to open is
  // not taken for a finished round.
  if (!m) std::_Exit(10);
  so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
  auto h = mudancas::ler_historico_de_mudancas();
  // `rodar_filho` sets the mode together with the folder, which this line needs: a null pointer
  // cannot become a string view.
  if (std::string_view(std::getenv(kVarModo)) == "recuperar")
    (void)mudancas::terminar_pendencia(h);
  else
    (void)aplicar_perfil_grafico_gta("competitivo", h, {});
  // Leaves at once, without destructors or the test framework's own ending. Code 0 says the child
  // got here without being killed, not that the profile was applied.
  std::_Exit(0);
}

// `queda` is the number of the machine change after which the child is ended. The recovery run
// passes 0 and is expected to finish normally.
int rodar_filho(const std::string& pasta, int queda, const std::string& modo) {
  const pid_t pid = teste::iniciar_este_teste_como_filho(
      "QuedaNoPerfil.DISABLED_Filho", {"QUELMO_PC_QUEDA=", "QUELMO_TESTE_PERFIL_"},
      {std::string(kVarPasta) + "=" + pasta, std::string(kVarModo) + "=" + modo, "QUELMO_PC_QUEDA=" + std::to_string(queda)});
  return teste::esperar_filho(pid);
}

TEST(QuedaNoPerfil, MortoEmCadaMudancaARecuperacaoResolve) {
  const std::string original = fixture("gta/gta5_settings.xml");
  int n = 1;
  // Each round kills one change later. The first child that finishes by itself shows that `n` has
  // passed the last change, and that ends the loop.
  for (bool terminou = false; !terminou; ++n) {
    // Stops a test that would otherwise run without end if the profile kept changing the machine.
    ASSERT_LT(n, 200) << "o perfil nunca terminou sem queda";
    SCOPED_TRACE("queda depois da mudança " + std::to_string(n));
    // The process number and the round keep the folder separate from those of other rounds and of
    // test runs going on at the same time.
    const std::string pasta =
        sim::pasta_temporaria_de_teste() + "/quelmo-perfil-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    fs::remove_all(pasta);
    // Clears the folder even when an ASSERT leaves the function early. Being declared before the
    // machine and its guard, it is destroyed after them, once the folder is no longer in use.
    struct Apagar {
      std::string p;
      ~Apagar() { fs::remove_all(p); }
    } apagar{pasta};
    {
      // The machine is built in its own block so that it is closed before the child opens the same
      // folder.
      auto pc = sim::MaquinaDeTeste().na_pasta(pasta).criar();
      so::GuardaDePlataforma guarda(pc.plataforma);
      ASSERT_TRUE(so::arquivos().escrever(kDoFiveM, original));
      (void)so::arquivos().apagar(kDoGta);
    }
    const int saida = rodar_filho(pasta, n, "aplicar");
    ASSERT_TRUE(saida == 0 || saida == sim::CODIGO_DA_QUEDA) << saida;
    terminou = saida == 0;

    // The machine is opened again from the folder, so what is checked is what survived the kill
    // and not anything held in memory.
    auto m = sim::abrir_maquina(pasta);
    ASSERT_TRUE(m) << m.error();
    so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
    const auto arquivo = [] { return so::arquivos().ler(kDoFiveM).value_or("<sem arquivo>"); };
    {
      auto h = mudancas::ler_historico_de_mudancas();
      // The history must be readable after a kill at any point; a half-written changes.json would
      // fail here.
      ASSERT_EQ(h.estado.tipo, mudancas::EstadoDoHistorico::Tipo::Ok) << h.estado.motivo;
      auto diario = mudancas::ler_diario();
      ASSERT_TRUE(diario) << diario.error();
      // With no entry and no journal nothing could bring the file back, so it must not have
      // changed yet. This is what forces the journal to be written before the file.
      if (h.entradas.empty() && !*diario) { EXPECT_EQ(arquivo(), original) << "mudança sem registro"; }
      if (*diario) {
        // The journal already holds the complete earlier text, so the recovery needs nothing else.
        EXPECT_EQ((*diario)->mudancas, std::vector<mudancas::ChangeRecord>{(mudancas::GameConfig{kDoFiveM, original, "FiveM"})});
      }
    }
    if (mudancas::ler_diario().value_or(std::nullopt)) {
      // The recovery runs in a new process, as it would after a restart, and without a kill.
      const int r = rodar_filho(pasta, 0, "recuperar");
      ASSERT_EQ(r, 0);
      EXPECT_EQ(arquivo(), original) << "a recuperação põe o arquivo de volta";
      EXPECT_FALSE(mudancas::ler_diario().value_or(std::nullopt));
    }
    // Read again because the recovery ran in another process and may have changed the history on
    // disk.
    auto h = mudancas::ler_historico_de_mudancas();
    if (!h.entradas.empty()) {
      ASSERT_TRUE(mudancas::desfazer_do_historico("config_jogo_competitivo", h));
    }
    // Every path ends here with the original bytes: never written, put back by the recovery, or
    // undone from the history.
    EXPECT_EQ(arquivo(), original);
    EXPECT_TRUE(h.entradas.empty());
  }
  // `n` goes up once more after the finishing round. With three changes the kills take rounds 1 to
  // 3, round 4 finishes and `n` ends at 5, so fewer than three changes fail here.
  EXPECT_GT(n, 4) << "o perfil mudou a máquina poucas vezes: as quedas não foram exercitadas";
}

}  // namespace
}  // namespace quelmo::jogos
