// The published configuration's side in the shell: the start-up load of the stored kill-list, and
// the invite and presence commands' answers without a reachable host.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ajustes/niveis.hpp"
#include "app/ambiente_do_app.hpp"
#include "app/configuracao.hpp"
#include "comum/danos_de_estado.hpp"
#include "comunidade/publicado.hpp"

namespace quelmo::teste {
namespace {

class ConfiguracaoPublicada : public ComMaquina {
 protected:
  // The list in memory outlives the fixture, so it is emptied here; otherwise the next test would
  // start with these adjustments switched off.
  ~ConfiguracaoPublicada() override { ajustes::substituir_ajustes_desligados({}); }
};

TEST_F(ConfiguracaoPublicada, ArquivoIlegivelFicaDeLadoUmaVezNaAbertura) {
  const std::string caminho = comunidade::obter_caminho_dos_ajustes_desligados();
  EXPECT_EQ(caminho, no_dados("ajustes-desligados.json"));
  // Valid JSON, but the 5 is not a name, so the whole list is refused, including its good entry.
  escrever(caminho, R"(["disable_gamedvr", 5])");
  // Fills the list first, so finding it empty afterwards shows that the load replaced it and did
  // not just leave it alone.
  ajustes::substituir_ajustes_desligados({"mpo_desligado"});
  app::carregar_ajustes_desligados();
  EXPECT_EQ(ajustes::ler_ajustes_desligados(), std::vector<std::string>{});
  EXPECT_FALSE(existe(caminho));
  const auto entradas = so::arquivos().listar(*base::pasta_de(caminho));
  ASSERT_TRUE(entradas);
  int postos_de_lado = 0;
  // Adds one for each name that matches, since true counts as 1.
  for (const auto& e : *entradas) postos_de_lado += e.nome.starts_with("ajustes-desligados.json.ilegivel-");
  EXPECT_EQ(postos_de_lado, 1);
  int avisos = 0;
  for (const auto& l : log()) avisos += l.nivel == "WARN" && l.texto.find("ajustes-desligados.json") != std::string::npos;
  EXPECT_EQ(avisos, 1);
  // The next start finds no file: nothing more is moved or logged.
  app::carregar_ajustes_desligados();
  // The listing was taken after the first load, so an equal count means the second one set nothing
  // else aside.
  EXPECT_EQ(so::arquivos().listar(*base::pasta_de(caminho))->size(), entradas->size());
  avisos = 0;
  for (const auto& l : log()) avisos += l.nivel == "WARN" && l.texto.find("ajustes-desligados.json") != std::string::npos;
  // The log still holds the first start's warning, so the count stays at one instead of dropping
  // to zero.
  EXPECT_EQ(avisos, 1);
}

TEST_F(ConfiguracaoPublicada, CadaDanoFicaDeLadoComAvisoENaoSeSegueUmLink) {
  const std::string caminho = comunidade::obter_caminho_dos_ajustes_desligados();
  for (const auto& d : danos_de_estado()) {
    SCOPED_TRACE(d.nome);
    // The whole log is compared below, so lines from the previous damage must go first.
    quelmo::teste::esvaziar_o_log();
    d.plantar(*pc_.maquina, caminho);
    // Kept from before the load, to show that what was set aside has the same form as what was
    // planted.
    const auto antes = so::arquivos().metadados(caminho);
    ASSERT_TRUE(antes);
    ajustes::substituir_ajustes_desligados({"mpo_desligado"});
    app::carregar_ajustes_desligados();
    EXPECT_EQ(ajustes::ler_ajustes_desligados(), std::vector<std::string>{});
    const auto copias = copias_ilegiveis(caminho);
    ASSERT_EQ(copias.size(), 1u);
    quelmo::teste::esperar_a_mesma_forma(*antes, no_dados(copias[0]));
    EXPECT_EQ(log(), (std::vector<LinhaDoLog>{
                         {"WARN", "ajustes desligados: ajustes-desligados.json não se lia; ficou guardado como " + copias[0]}}));
    // The link's target must keep its bytes. Damages that plant no link may have no target, and
    // the fallback makes the check pass for them.
    EXPECT_EQ(lido(std::string(ALVO_DO_LINK)).value_or(std::string(BYTES_DO_ALVO)), BYTES_DO_ALVO);
    // Clears the damage and its copy, so the next turn again finds exactly one copy.
    limpar_dano(*pc_.maquina, caminho);
  }
}

// Without a host each command still answers: the invite falls back to the one passed in, presence
// is false and the version comparison is NaoSei. Only a missing or mistyped embutido is an error,
// and the message names that field.
TEST_F(ConfiguracaoPublicada, SemHostOConviteEOEmbutidoEADiscordNaoHa) {
  const auto ok = chamar_na_tabela(app::tabela_de_comandos(), "convite_do_discord",
                                   R"({"embutido":"https://convite.test/embutido"})");
  EXPECT_TRUE(ok.ok);
  // The answer is JSON, so the quotes are part of the text.
  EXPECT_EQ(ok.texto, R"("https://convite.test/embutido")");
  for (const char* argumentos : {"{}", R"({"embutido":5})"}) {
    const auto r = chamar_na_tabela(app::tabela_de_comandos(), "convite_do_discord", argumentos);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.texto.find("embutido"), std::string::npos) << r.texto;
  }
  const auto d = chamar_na_tabela(app::tabela_de_comandos(), "discord_disponivel");
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.texto, "false");
  const auto v = chamar_na_tabela(app::tabela_de_comandos(), "versao_mais_nova");
  EXPECT_TRUE(v.ok);
  EXPECT_EQ(v.texto, R"({"comparacao":"NaoSei","versao_publicada":null,"versao_publicada_exibida":null,"pagina":null})");
}

}  // namespace
}  // namespace quelmo::teste
