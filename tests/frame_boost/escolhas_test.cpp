// What Frame Boost keeps per game: the files' shapes and folder, the rewrites that keep an
// unreadable file aside, the unlocked-base list, the choice's label and the two slots.
#include <gtest/gtest.h>

#include "base/textos.hpp"
#include "comum/danos_de_estado.hpp"
#include "frame_boost/escolhas.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::testes {
namespace {

using namespace frame_boost;
namespace sim = so::simulado;

class Escolhas : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_ = sim::MaquinaDeTeste().criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
  }
  // The marker makes a file that can't be read differ from an empty one in a failed comparison.
  // The path must have a value.
  std::string ler(const std::optional<std::string>& caminho) { return so::arquivos().ler(*caminho).value_or("<nada>"); }
  void escrever(const std::optional<std::string>& caminho, std::string_view texto) {
    // On a new machine the data folder may not exist yet, so it is created before the file is
    // planted.
    ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(*caminho)));
    ASSERT_TRUE(so::arquivos().escrever(*caminho, texto));
  }
  std::vector<std::string> ao_lado(const std::optional<std::string>& caminho) {
    std::vector<std::string> nomes;
    for (const auto& e : so::arquivos().listar(*base::pasta_de(*caminho)).value_or(std::vector<so::EntradaDePasta>{}))
      nomes.push_back(e.nome);
    return nomes;
  }
  sim::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

// Reading is all or nothing. In "sem quando" the cs2 entry is complete, yet the faulty apex entry
// empties the whole map; a repeated key or an unknown scale does the same. Unknown keys are
// ignored, and a missing scale or target is read as not set.
TEST_F(Escolhas, LeituraDoArquivoDeEscolhas) {
  const struct {
    const char* nome;
    const char* texto;
    std::map<std::string, Escolha> esperado;
  } casos[] = {
      {"sem escala nem alvo", R"({"cs2":{"multiplicador":3,"manteve_pct":97.5,"quando":10,"outra":1}})",
       {{"cs2", Escolha{3, std::nullopt, std::nullopt, 97.5, 10}}}},
      {"completo", R"({"fivem":{"multiplicador":0,"escala":"Qualidade","alvo_fps":120,"manteve_pct":100,"quando":7}})",
       {{"fivem", Escolha{0, NivelDeEscala::Qualidade, 120, 100, 7}}}},
      {"sem quando", R"({"cs2":{"multiplicador":3,"manteve_pct":97.5,"quando":10},"apex":{"multiplicador":2,"manteve_pct":90}})", {}},
      {"chave repetida", R"({"cs2":{"multiplicador":3,"multiplicador":2,"manteve_pct":97.5,"quando":10}})", {}},
      {"escala desconhecida", R"({"cs2":{"multiplicador":3,"escala":"Maxima","manteve_pct":97.5,"quando":10}})", {}},
      {"não é JSON", "{", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    escrever(caminho_das_escolhas(), c.texto);
    EXPECT_EQ(ler_mapa_de_escolhas(), c.esperado);
  }
}

TEST_F(Escolhas, GuardarMantemOsOutrosEPoeDeLadoOIlegivel) {
  const auto caminho = caminho_das_escolhas();
  ASSERT_TRUE(caminho);
  EXPECT_EQ(*caminho, base::juntar_caminho(base::obter_pasta_de_dados(), "frameboost-jogos.json"));
  ASSERT_TRUE(guardar_escolha_do_frame_boost("fivem", {0, NivelDeEscala::Qualidade, 120, 100, 7}));
  ASSERT_TRUE(guardar_escolha_do_frame_boost("cs2", {3, std::nullopt, std::nullopt, 97.5, 10}));
  // Games come out in key order, not in the order they were saved. Scale and target are written as
  // null when not set, though the reader also accepts them missing, and the percentage keeps its
  // decimal even at 100.
  EXPECT_EQ(ler(caminho),
            "{\n  \"cs2\": {\n    \"multiplicador\": 3,\n    \"escala\": null,\n    \"alvo_fps\": null,\n    \"manteve_pct\": 97.5,\n"
            "    \"quando\": 10\n  },\n  \"fivem\": {\n    \"multiplicador\": 0,\n    \"escala\": \"Qualidade\",\n"
            "    \"alvo_fps\": 120,\n    \"manteve_pct\": 100.0,\n    \"quando\": 7\n  }\n}");
  EXPECT_EQ(ler_escolhas_do_frame_boost("cs2"), (Escolha{3, std::nullopt, std::nullopt, 97.5, 10}));
  // Lookup by game id is case-sensitive, unlike the executable names in the unlocked-base list.
  EXPECT_EQ(ler_escolhas_do_frame_boost("CS2"), std::nullopt);

  escrever(caminho, "estragado");
  ASSERT_TRUE(guardar_escolha_do_frame_boost("cs2", {2, std::nullopt, std::nullopt, 99, 11}));
  // Nothing could be read from the damaged file, so the new map starts from cs2 alone and fivem is
  // gone from it.
  EXPECT_EQ(ler_mapa_de_escolhas().size(), 1u);
  int postos_de_lado = 0;
  for (const auto& n : ao_lado(caminho)) postos_de_lado += n.starts_with("frameboost-jogos.json.ilegivel-");
  // Exactly one: the damaged file was moved aside, and the two earlier saves, over a missing and a
  // readable file, left no copy behind.
  EXPECT_EQ(postos_de_lado, 1);
}

TEST_F(Escolhas, CadaArquivoDanificadoVaiParaOLadoComAvisoAntesDeReescrito) {
  struct Arquivo {
    std::optional<std::string> caminho;
    const char* aceito;  // what its reader takes, planted outside behind a link
    std::function<Resultado<void>()> reescrever;
  };
  const std::vector<Arquivo> arquivos = {
      {caminho_das_escolhas(), "{}", [] { return guardar_escolha_do_frame_boost("cs2", {2, std::nullopt, std::nullopt, 99, 11}); }},
      {caminho_da_base_do_jogo(), "{}",
       [] { return guardar_base_medida("cs2.exe", {58.5, medicao::ModoDeApresentacao::Composta, 9}); }},
      {caminho_da_base_solta(), "[]", [] { return gravar_base_solta("cs2.exe", true); }},
  };
  for (const auto& a : arquivos) {
    auto danos = teste::danos_de_estado();
    // Behind this link is content the reader would accept, so the file is refused for being a link
    // and not for what it says. The capture by reference holds because the list dies within the
    // same turn of the loop.
    danos.push_back({"link para um arquivo aceito", [&a](sim::Maquina& m, const std::string& c) {
                       teste::plantar_link_para_fora(m, c, a.aceito);
                     }});
    for (const auto& d : danos) {
      SCOPED_TRACE(*a.caminho + " " + d.nome);
      // Emptied for each damage, so the warning found below can't be one left by an earlier turn.
      teste::esvaziar_o_log();
      d.plantar(*pc_.maquina, *a.caminho);
      // Taken before the rewrite, because afterwards this path holds the new file and the damaged
      // one has to be compared under its new name.
      const auto antes = so::arquivos().metadados(*a.caminho);
      ASSERT_TRUE(antes);
      // Content of the link's target, or empty when this damage has none. It must be the same
      // after the rewrite: writing through the link would change a file outside the data folder.
      const auto fora = so::arquivos().ler(teste::ALVO_DO_LINK).value_or("");
      ASSERT_TRUE(a.reescrever());
      const auto copias = teste::copias_ilegiveis(*a.caminho);
      ASSERT_EQ(copias.size(), 1u);
      const std::string copia = base::juntar_caminho(*base::pasta_de(*a.caminho), copias[0]);
      teste::esperar_a_mesma_forma(*antes, copia);
      const auto log = so::arquivos().ler(*base::caminho_do_log()).value_or("");
      EXPECT_NE(log.find("[WARN] frame boost: " + *a.caminho + " ilegível, guardado como " + copia), std::string::npos) << log;
      // Each of the three rewrites stores something for cs2, so finding that text shows the new
      // content is in place and not just the old file moved away.
      EXPECT_NE(ler(a.caminho).find("cs2"), std::string::npos);
      EXPECT_EQ(so::arquivos().ler(teste::ALVO_DO_LINK).value_or(""), fora);
      // All damages share one machine, and the next turn again expects a single copy beside the
      // file.
      teste::limpar_dano(*pc_.maquina, *a.caminho);
    }
  }
}

TEST_F(Escolhas, BaseSoltaSemRepetirENoFim) {
  escrever(caminho_da_base_solta(), R"(["cs2.exe","fivem.exe","cs2.exe"])");
  // Removal ignores case and takes out both copies of cs2.exe, leaving fivem.exe.
  ASSERT_TRUE(gravar_base_solta("CS2.exe", false));
  EXPECT_EQ(ler_bases_soltas(), std::vector<std::string>{"fivem.exe"});
  ASSERT_TRUE(gravar_base_solta("apex.exe", true));
  // Already listed, so it moves to the end instead of being added twice: fivem, apex becomes apex,
  // fivem. The name is stored in lower case.
  ASSERT_TRUE(gravar_base_solta("FiveM.exe", true));
  EXPECT_EQ(ler_bases_soltas(), (std::vector<std::string>{"apex.exe", "fivem.exe"}));
  EXPECT_TRUE(esta_com_base_solta("APEX.EXE"));
  EXPECT_FALSE(esta_com_base_solta("cs2.exe"));
  EXPECT_EQ(ler(caminho_da_base_solta()), "[\n  \"apex.exe\",\n  \"fivem.exe\"\n]");

  // One element that is not text discards the list, including the valid name beside it.
  escrever(caminho_da_base_solta(), R"(["cs2.exe", 3])");
  EXPECT_TRUE(ler_bases_soltas().empty()) << "not a list of texts";
}

TEST_F(Escolhas, BaseMedidaPorExecutavelEmMinusculas) {
  ASSERT_TRUE(guardar_base_medida("FiveM.exe", {58.5, medicao::ModoDeApresentacao::Composta, 9}));
  const auto bases = ler_bases_medidas();
  // The key is the executable in lower case with its extension, not the game id used by the
  // choices.
  ASSERT_EQ(bases.count("fivem.exe"), 1u);
  EXPECT_EQ(bases.at("fivem.exe"), (BaseMedida{58.5, medicao::ModoDeApresentacao::Composta, 9}));
  // The time is missing, and as with the choices one incomplete entry empties the map.
  escrever(caminho_da_base_do_jogo(), R"({"fivem.exe":{"mediana":58.5,"apresentacao":"Composta"}})");
  EXPECT_TRUE(ler_bases_medidas().empty());
}

TEST_F(Escolhas, SemPastaDeDadosNadaVaiParaAPastaAtual) {
  // Both variables have to go, since HOME serves as the fallback for APPDATA, as the end of this
  // test shows. With neither, saving returns an error and reading gives an empty list, instead of
  // a relative path being used.
  so::sistema().definir_ambiente("APPDATA", std::nullopt);
  so::sistema().definir_ambiente("HOME", std::nullopt);
  EXPECT_FALSE(caminho_das_escolhas());
  EXPECT_EQ(guardar_escolha_do_frame_boost("cs2", {}).error(), SEM_PASTA_DE_DADOS);
  EXPECT_EQ(gravar_base_solta("cs2.exe", true).error(), SEM_PASTA_DE_DADOS);
  EXPECT_TRUE(ler_bases_soltas().empty());
  so::sistema().definir_ambiente("HOME", R"(C:\Users\jogador)");
  EXPECT_EQ(caminho_da_base_solta(), R"(C:\Users\jogador\brevane\base-solta.json)");
}

TEST(DescreverEscolha, RotuloPorFatorEscalaEAlvo) {
  const struct {
    Escolha e;
    const char* rotulo;
  } casos[] = {
      {{3, std::nullopt, std::nullopt, 100, 0}, "Frame Boost 3×"},
      {{0, NivelDeEscala::Qualidade, 120, 100, 0}, "Frame Boost Auto até 120 FPS com escala Qualidade"},
      {{0, std::nullopt, std::nullopt, 100, 0}, "Frame Boost Auto"},
      {{1, NivelDeEscala::UltraQualidade, std::nullopt, 100, 0}, "Frame Boost: escala Ultra qualidade"},
      {{1, std::nullopt, std::nullopt, 100, 0}, "Frame Boost só escala"},
      {{2, NivelDeEscala::Desempenho, std::nullopt, 100, 0}, "Frame Boost 2× com escala Desempenho"},
  };
  for (const auto& c : casos) EXPECT_EQ(descrever_escolha_do_frame_boost(c.e), c.rotulo);
}

TEST(SlotsDoFrameBoost, MensagemEAlvo) {
  auto pc = so::simulado::MaquinaDeTeste().criar();
  // This test has no fixture, so it installs its own platform. The guard is declared second in
  // order to be destroyed before the machine.
  so::GuardaDePlataforma guarda(pc.plataforma);
  guardar_mensagem_da_base("Base travada em 58 FPS");
  EXPECT_EQ(ler_mensagem_da_base(), "Base travada em 58 FPS");
  guardar_mensagem_da_base(std::nullopt);
  EXPECT_EQ(ler_mensagem_da_base(), std::nullopt);
  guardar_alvo_do_frame_boost(true, 144);
  EXPECT_EQ(ler_alvo_do_frame_boost(), 144u);
  // The flag rules: when it is false the slot is cleared, even though a valid 144 comes with it.
  guardar_alvo_do_frame_boost(false, 144);
  EXPECT_EQ(ler_alvo_do_frame_boost(), std::nullopt);
}

}  // namespace
}  // namespace quelmo::testes
