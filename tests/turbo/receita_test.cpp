/*
 * Checks how a measurement becomes a recipe and how recipes and the Turbo's marks are kept on
 * disk. The storage tests run on a simulated machine and share one JSON file, with the recipes by
 * game and the menor_atraso choices, beside two small marker files, turbo_energia and turbo_base.
 * Saving one game must keep the other entries, and content that cannot be read is set aside before
 * it is replaced. The remaining tests need no machine: receita_da_medida picks the recipe from the
 * reading, and receita_efetiva then reduces a recipe when the scale is not allowed.
 */
#include "turbo/receita.hpp"

#include <gtest/gtest.h>

#include "comum/danos_de_estado.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "turbo/turbo_no_jogo.hpp"

namespace quelmo::turbo {
namespace {

using frame_boost::LimiteDeDesempenho;

class Loja : public ::testing::Test {
 protected:
  Loja() : pc_(so::simulado::MaquinaDeTeste().criar()), guarda_(pc_.plataforma) {}
  // The placeholder tells a missing file apart from an empty one.
  std::string texto() { return so::arquivos().ler(caminho_do_arquivo_turbo()).value_or("<nada>"); }
  void escrever(std::string_view t) {
    ASSERT_TRUE(so::arquivos().criar_pastas(pasta_do_turbo()));
    ASSERT_TRUE(so::arquivos().escrever(caminho_do_arquivo_turbo(), t));
  }
  // Members are built in the order they are declared, and the guard takes its platform from the
  // machine, so pc_ has to stay first. Destruction runs the other way, which ends the guard while
  // the machine still exists.
  so::simulado::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
};

Perfil perfil_placa() {
  Perfil p;
  p.receita = {Gargalo::Placa, NivelDeEscala::Qualidade, 0, true, false, "x"};
  p.fps_antes = 45.5;
  p.medido_em = 1700000000;
  return p;
}

TEST_F(Loja, GuardaUmJogoNumArquivoNovoEmFormaIndentadaEReleIgual) {
  EXPECT_FALSE(ler_perfil_turbo_do_jogo("cyberpunk"));
  ASSERT_TRUE(guardar_receita_do_jogo("cyberpunk", perfil_placa()));
  // The exact text fixes the on-disk form: two-space indentation, key order, an absent prova
  // written as null, an empty menor_atraso still present, and no final newline. A change to any of
  // these shows up here even if the file still reads back the same.
  EXPECT_EQ(texto(),
            "{\n  \"jogos\": {\n    \"cyberpunk\": {\n      \"receita\": {\n        \"gargalo\": \"Placa\",\n"
            "        \"escala\": \"Qualidade\",\n        \"multiplicador\": 0,\n        \"energia\": true,\n"
            "        \"memoria\": false,\n        \"explicacao\": \"x\"\n      },\n      \"fps_antes\": 45.5,\n"
            "      \"medido_em\": 1700000000,\n      \"prova\": null\n    }\n  },\n  \"menor_atraso\": {}\n}");
  EXPECT_EQ(ler_perfil_turbo_do_jogo("cyberpunk"), perfil_placa());
  // Game keys are compared with their case, so callers have to pass the same lower-case key that
  // was used to save.
  EXPECT_FALSE(ler_perfil_turbo_do_jogo("Cyberpunk"));
}

TEST_F(Loja, OpcionaisAusentesLidosComoNadaEUmObrigatorioFaltandoEsvaziaOArquivo) {
  // The scale, multiplier, fps_antes and prova are left out and must read as absent, not as zero
  // or false. The unknown keys versao and extra are ignored.
  escrever(R"({"versao":3,"jogos":{"a":{"receita":{"gargalo":"Processador","energia":true,"memoria":false,
              "explicacao":"e","extra":1},"medido_em":5}},"menor_atraso":{"a":false}})");
  const auto p = ler_arquivo_turbo();
  ASSERT_EQ(p.jogos.size(), 1u);
  EXPECT_FALSE(p.jogos.at("a").prova);
  EXPECT_FALSE(p.jogos.at("a").fps_antes);
  EXPECT_FALSE(p.jogos.at("a").receita.escala);
  EXPECT_FALSE(p.jogos.at("a").receita.multiplicador);
  EXPECT_FALSE(p.menor_atraso.at("a"));

  // One bad field rejects the file as a whole, not just its game. The cases are a missing energia,
  // a gargalo in the wrong case, a negative time, text after the object and a leading byte order
  // mark.
  for (std::string_view ruim :
       {R"({"jogos":{"a":{"receita":{"gargalo":"Placa","memoria":false,"explicacao":"e"},"medido_em":5}}})",
        R"({"jogos":{"a":{"receita":{"gargalo":"placa","energia":true,"memoria":false,"explicacao":"e"},"medido_em":5}}})",
        R"({"jogos":{"a":{"receita":{"gargalo":"Placa","energia":true,"memoria":false,"explicacao":"e"},"medido_em":-1}}})",
        R"({"jogos":{}} x)", "\xef\xbb\xbf{}"}) {
    escrever(ruim);
    EXPECT_TRUE(ler_arquivo_turbo().jogos.empty()) << ruim;
  }
}

TEST_F(Loja, GuardarMantemOsOutrosJogosEPoeDeLadoUmArquivoIlegivel) {
  ASSERT_TRUE(guardar_receita_do_jogo("b", perfil_placa()));
  // Adds an entry in the other section of the file, so that saving game "a" next has both a recipe
  // and a choice to preserve.
  ASSERT_TRUE(mudar_arquivo_turbo([](Perfis& p) {
    p.menor_atraso["cs2"] = false;
    return true;
  }));
  ASSERT_TRUE(guardar_receita_do_jogo("a", perfil_placa()));
  const auto p = ler_arquivo_turbo();
  EXPECT_EQ(p.jogos.size(), 2u);
  EXPECT_FALSE(p.menor_atraso.at("cs2"));
  // Games are written in key order and not in the order of saving: "a" was saved after "b" but
  // comes first.
  EXPECT_LT(texto().find("\"a\""), texto().find("\"b\""));

  // A Piorou verdict in a file that no longer reads is kept beside the new one.
  escrever("{\"jogos\": {\"cs2\": {\"prova\": \"Piorou\"");
  ASSERT_TRUE(guardar_receita_do_jogo("a", perfil_placa()));
  auto lista = so::arquivos().listar(pasta_do_turbo());
  ASSERT_TRUE(lista);
  bool posto_de_lado = false;
  for (const auto& e : *lista) posto_de_lado = posto_de_lado || e.nome.starts_with("turbo.json.ilegivel-");
  EXPECT_TRUE(posto_de_lado);
  // Nothing is salvaged from the unreadable content, so the new file holds just the game being
  // saved.
  EXPECT_EQ(ler_arquivo_turbo().jogos.size(), 1u);
}

TEST_F(Loja, MenorAtrasoGuardadoOuDoJogoCompetitivo) {
  // With nothing stored, cs2 gets the lower delay by default because it is a competitive game. The
  // lookup is exact, so "CS2" does not.
  EXPECT_TRUE(menor_atraso_do_jogo("cs2"));
  EXPECT_FALSE(menor_atraso_do_jogo("CS2"));
  EXPECT_FALSE(menor_atraso_do_jogo("cyberpunk"));
  ASSERT_TRUE(mudar_arquivo_turbo([](Perfis& p) {
    p.menor_atraso["cs2"] = false;
    p.menor_atraso["cyberpunk"] = true;
    return true;
  }));
  // A stored choice wins over the default in both directions: cs2 is now off and cyberpunk on.
  EXPECT_FALSE(menor_atraso_do_jogo("cs2"));
  EXPECT_TRUE(menor_atraso_do_jogo("cyberpunk"));
}

TEST_F(Loja, MarcasDaEnergiaEDaBase) {
  EXPECT_FALSE(turbo_ligou_a_energia());
  marcar_energia_do_turbo(true);
  EXPECT_TRUE(turbo_ligou_a_energia());
  marcar_energia_do_turbo(false);
  EXPECT_FALSE(turbo_ligou_a_energia());

  EXPECT_FALSE(id_da_base_do_turbo());
  gravar_base_do_turbo("Cyberpunk2077.exe");
  // The marker holds the bare process name in lower case, and the "limite_nvidia:" prefix is added
  // on reading to form the history id.
  EXPECT_EQ(so::arquivos().ler(no_turbo("turbo_base")).value_or(""), "cyberpunk2077.exe");
  EXPECT_EQ(id_da_base_do_turbo(), "limite_nvidia:cyberpunk2077.exe");
  // Reading tolerates spaces, line ends and capitals, and a name that already has the prefix does
  // not get it twice. Content made of whitespace alone means no base.
  for (auto [conteudo, id] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"  CS2.EXE \r\n", "limite_nvidia:cs2.exe"},
           {"limite_nvidia:cs2.exe", "limite_nvidia:cs2.exe"},
           {" \n\t", std::nullopt}}) {
    ASSERT_TRUE(so::arquivos().escrever(no_turbo("turbo_base"), conteudo));
    EXPECT_EQ(id_da_base_do_turbo(), id) << conteudo;
  }
  gravar_base_do_turbo(std::nullopt);
  EXPECT_FALSE(so::arquivos().ler(no_turbo("turbo_base")));
}

// Each damaged form of the store and of the two markers is set aside with a warning before anything
// replaces or deletes it. The power marker's presence is all it says, so a damaged one still counts.
TEST_F(Loja, ArquivosDanificadosFicamDeLadoComAviso) {
  struct Arquivo {
    std::string caminho;
    std::function<void()> usar;  // reads it, then writes or deletes it
  };
  // The turbo_base marker appears three times because reading, deleting and writing must each set
  // a damaged file aside. The last two rows do not read first, so a copy can only come from the
  // writer itself.
  const Arquivo arquivos[] = {
      {caminho_do_arquivo_turbo(),
       [] {
         EXPECT_TRUE(ler_arquivo_turbo().jogos.empty());
         ASSERT_TRUE(guardar_receita_do_jogo("a", perfil_placa()));
         EXPECT_EQ(ler_arquivo_turbo().jogos.size(), 1u);
       }},
      {no_turbo("turbo_energia"),
       [] {
         // The mark still counts as set after damage, and reading it puts an empty file back in
         // its place. Without that replacement the mark would be lost along with the damaged file.
         EXPECT_TRUE(turbo_ligou_a_energia());
         EXPECT_EQ(so::arquivos().ler(no_turbo("turbo_energia")).value_or("<nada>"), "");
         marcar_energia_do_turbo(false);
         EXPECT_FALSE(turbo_ligou_a_energia());
       }},
      {no_turbo("turbo_base"),
       [] {
         EXPECT_FALSE(id_da_base_do_turbo());
         gravar_base_do_turbo("cs2.exe");
         EXPECT_EQ(id_da_base_do_turbo(), "limite_nvidia:cs2.exe");
       }},
      {no_turbo("turbo_base"), [] { gravar_base_do_turbo(std::nullopt); }},
      {no_turbo("turbo_base"), [] { gravar_base_do_turbo("cs2.exe"); }},
  };
  auto danos = quelmo::teste::danos_de_estado();
  // These bytes can be read well enough, but they do not name a game process, so turbo_base has to
  // treat them as damage too.
  danos.push_back({"sem nome de jogo", [](so::simulado::Maquina&, const std::string& c) { quelmo::teste::plantar_bytes(c, "jogo.txt"); }});
  for (const auto& a : arquivos) {
    for (const auto& d : danos) {
      SCOPED_TRACE(a.caminho + ": " + d.nome);
      // A store or marker with a plain name is right for the other files.
      if (std::string_view(d.nome) == "sem nome de jogo" && !a.caminho.ends_with("turbo_base")) continue;
      // Each pair of file and damage starts with an empty log, or a warning from an earlier pair
      // could satisfy the searches below.
      quelmo::teste::esvaziar_o_log();
      d.plantar(*pc_.maquina, a.caminho);
      // The path is replaced or deleted by the next step, so what the copy is compared with has to
      // be recorded now.
      const auto antes = so::arquivos().metadados(a.caminho);
      ASSERT_TRUE(antes);
      a.usar();
      const auto copias = quelmo::teste::copias_ilegiveis(a.caminho);
      // One copy, even where the step reads, writes and reads again: once the damage is aside,
      // later calls find a good file or none.
      ASSERT_EQ(copias.size(), 1u);
      const auto depois = so::arquivos().metadados(no_turbo(copias[0]));
      ASSERT_TRUE(depois);
      EXPECT_EQ(depois->tamanho, antes->tamanho);
      EXPECT_EQ(depois->pasta, antes->pasta);
      EXPECT_EQ(depois->link, antes->link);
      const std::string log = so::arquivos().ler(*base::caminho_do_log()).value_or("");
      EXPECT_NE(log.find("[WARN] " + base::nome_de(a.caminho) + " ilegível ("), std::string::npos) << log;
      EXPECT_NE(log.find("guardei como " + copias[0] + "\n"), std::string::npos) << log;
      // Passes when the link's target is absent or unchanged. It fails if a write went through the
      // link into the target.
      EXPECT_EQ(so::arquivos().ler(quelmo::teste::ALVO_DO_LINK).value_or(std::string(quelmo::teste::BYTES_DO_ALVO)), quelmo::teste::BYTES_DO_ALVO);
      quelmo::teste::limpar_dano(*pc_.maquina, a.caminho);
    }
  }
}

TEST(ReceitaEfetiva, SemAEscalaOQueSobraEDito) {
  const Receita com_geracao{Gargalo::Placa, NivelDeEscala::Qualidade, 2, true, false, "x"};
  EXPECT_EQ(receita_efetiva(com_geracao, true), com_geracao);
  const Receita e = receita_efetiva(com_geracao, false);
  EXPECT_FALSE(e.escala);
  // Multiplier 2 survives the loss of the scale, because frame generation does not depend on it.
  // In the next case, multiplier 1 has no generation to keep and becomes absent.
  EXPECT_EQ(e.multiplicador, std::uint8_t{2});
  EXPECT_EQ(e.explicacao, std::string(INICIO_SEM_ESCALA) +
                              "a geração de quadros completa o monitor, sem mexer na resolução do jogo.");
  // The scale alone goes with its scale.
  const Receita so_escala = receita_efetiva({Gargalo::Placa, NivelDeEscala::Qualidade, 1, true, false, "x"}, false);
  EXPECT_FALSE(so_escala.multiplicador);
  EXPECT_TRUE(so_escala.explicacao.ends_with("o Turbo fica com a energia de jogo, sem mexer na resolução do jogo."));
  // With game power off as well, nothing is left to switch on, and the explanation has to say so
  // instead of promising power.
  EXPECT_TRUE(receita_efetiva({Gargalo::Placa, NivelDeEscala::Qualidade, 1, false, false, "x"}, false)
                  .explicacao.ends_with("sem a escala, não sobra o que ligar para a placa."));
  const Receita sem_escala{Gargalo::Processador, std::nullopt, 0, true, false, "p"};
  // A recipe that never had a scale comes back untouched, its explanation included, although the
  // scale is not allowed.
  EXPECT_EQ(receita_efetiva(sem_escala, false), sem_escala);
  EXPECT_EQ(leitura_da_prova_do_turbo(DesfechoDaProva::SemComparacaoJusta, "do juiz"), "do juiz");
}

// The card load defaults to 90. The table below passes 0 or 30 where nothing is at its limit,
// which is what separates Nenhum from Jogo.
MedidaDoJogo medida(LimiteDeDesempenho l, std::optional<double> fps, std::optional<std::uint32_t> hz, double placa = 90) {
  MedidaDoJogo m;
  m.limite = l;
  m.fps = fps;
  m.hz = hz;
  m.placa = placa;
  return m;
}

TEST(DecisaoDaReceita, CadaGargaloDaSuaReceita) {
  struct Caso {
    MedidaDoJogo m;
    bool menor, escala_permitida;
    Gargalo gargalo;
    std::optional<NivelDeEscala> escala;
    std::optional<std::uint8_t> multiplicador;
    bool energia;
    std::string_view explicacao_comeca;
  };
  // With the card at its limit, the scale follows the gap to the monitor: 40 fps at 144 Hz gives
  // Equilibrado, 45 gives Qualidade, and 100 at 120 Hz gives UltraQualidade with multiplier 1.
  // With a low card load, 60 fps at 144 Hz still gets multiplier 0, but 140 is close enough to get
  // none. Zero and absent are different answers and are compared as such.
  const Caso casos[] = {
      {medida(LimiteDeDesempenho::Gpu, 40, 144), false, true, Gargalo::Placa, NivelDeEscala::Equilibrado, 0, true,
       "A placa de vídeo está no limite: o jogo passa a renderizar menos pixels (FPS real a mais)"},
      {medida(LimiteDeDesempenho::Gpu, 100, 120), false, true, Gargalo::Placa, NivelDeEscala::UltraQualidade, 1, true,
       "A placa de vídeo está no limite: o jogo passa a renderizar menos pixels, e pela estimativa isso já basta"},
      {medida(LimiteDeDesempenho::Gpu, 45, 144), false, false, Gargalo::Placa, std::nullopt, 0, true,
       INICIO_SEM_ESCALA},
      {medida(LimiteDeDesempenho::Gpu, 45, 144), false, true, Gargalo::Placa, NivelDeEscala::Qualidade, 0, true, ""},
      {medida(LimiteDeDesempenho::CpuTodos, 60, 144), true, true, Gargalo::Processador, std::nullopt, std::nullopt, true,
       "O processador está no limite"},
      {medida(LimiteDeDesempenho::MemoriaRam, 60, 144), false, true, Gargalo::Memoria, std::nullopt, std::nullopt, true,
       "A memória está acabando"},
      {medida(LimiteDeDesempenho::NaoIdentificado, 60, 144, 0), false, true, Gargalo::Nenhum, std::nullopt,
       std::nullopt, false, "Nada está no limite: o jogo já roda"},
      {medida(LimiteDeDesempenho::NaoIdentificado, 60, 144, 30), false, true, Gargalo::Jogo, std::nullopt, 0, false,
       "Nada está no limite, mas o jogo fica em 60 fps num monitor de 144 Hz"},
      {medida(LimiteDeDesempenho::NaoIdentificado, 140, 144, 30), false, true, Gargalo::Jogo, std::nullopt,
       std::nullopt, false, "Nada está no limite: o jogo já roda"},
  };
  for (const auto& c : casos) {
    const Receita r = receita_da_medida(c.m, c.menor, c.escala_permitida);
    EXPECT_EQ(r.gargalo, c.gargalo) << r.explicacao;
    EXPECT_EQ(r.escala, c.escala) << r.explicacao;
    EXPECT_EQ(r.multiplicador, c.multiplicador) << r.explicacao;
    EXPECT_EQ(r.energia, c.energia) << r.explicacao;
    // Only the start of the explanation is compared, so an empty string in the table accepts any
    // text. The full explanation is printed on failure to show which row it was.
    EXPECT_TRUE(r.explicacao.starts_with(c.explicacao_comeca)) << r.explicacao;
  }
}

TEST(DecisaoDaReceita, SemFpsNemMonitorAEscalaPadraoEOsDoisAvisos) {
  // With no fps there is nothing to calculate the scale from, so it falls back to Qualidade, and
  // the unknown monitor is counted as 60 Hz. Both guesses must be told to the user, the missing
  // FPS first.
  const Receita r = receita_da_medida(medida(LimiteDeDesempenho::Gpu, std::nullopt, std::nullopt), false, true);
  EXPECT_EQ(r.escala, NivelDeEscala::Qualidade);
  EXPECT_EQ(r.multiplicador, std::uint8_t{1});
  EXPECT_TRUE(r.explicacao.ends_with(
      " Sem o FPS do jogo (o PresentMon não mediu): o nível da escala é o padrão, não o calculado. Não consegui ler o "
      "monitor: contei 60 Hz."));
  // No multiplier, no 60 Hz sentence.
  EXPECT_EQ(receita_da_medida(medida(LimiteDeDesempenho::CpuUmNucleo, 50, std::nullopt), true, true)
                .explicacao.find("60 Hz"),
            std::string::npos);
}

}  // namespace
}  // namespace quelmo::turbo
