// overlay.json: the strict reading (any fault gives the defaults, whole), the version step, the
// written layout, and the FiveM counter's switch that turns the card on.
#include <gtest/gtest.h>

#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "app/registro_de_comandos.hpp"
#include "casca/casca.hpp"
#include "comum/danos_de_estado.hpp"
#include "jogos/fivem.hpp"
#include "overlay/config_do_overlay.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::overlay {
namespace {

namespace sim = so::simulado;

const std::string kOverlay = R"(C:\Users\jogador\AppData\Roaming\brevane\overlay.json)";

// Whole Config values are compared, so a case fails if any field strays, not just the one named in
// the text. com_boost leaves versao at its default of 2, which is why it matches the text with
// version 2. Texts with no version, 0 or 1 end up equal to the defaults: the switch is dropped and
// the version raised.
TEST(ConfigDoOverlay, LeituraEstrita) {
  Config minimo;
  minimo.modo = ModoDoOverlay::Minimo;
  Config com_boost;
  com_boost.com_frame_boost = true;
  Config sete;
  sete.versao = 7;
  sete.confirmados = {"fivem"};
  Config maior;
  // The largest 32-bit unsigned value. It is kept as read, while 4294967296, one more, counts as a
  // fault and gives the defaults. Version 7 likewise stays 7 and is not lowered to 2.
  maior.versao = 4294967295u;
  const Config padrao;
  // Unknown keys and outer spaces are tolerated, as "outra" and the version 7 text show. A
  // repeated key, a byte order mark, trailing text, 2.0 for an integer and a mode in the wrong
  // case are not.
  const std::pair<std::string, Config> casos[] = {
      {"{}", padrao},
      {R"({"modo":"Minimo","outra":[1,{}]})", minimo},
      {R"({"com_frame_boost":true})", padrao},             // no version: loses it
      {R"({"com_frame_boost":true,"versao":0})", padrao},
      {R"({"com_frame_boost":true,"versao":1})", padrao},
      {R"({"com_frame_boost":true,"versao":2})", com_boost},
      {R"( {"versao":7,"confirmados":["fivem"]} )", sete},
      {R"({"modo":"minimo","confirmados":["fivem"]})", padrao},
      {R"({"canto":"Meio"})", padrao},
      // A field wrong loses the valid ones beside it.
      {R"({"modo":"Minimo","versao":-1})", padrao},
      {R"({"modo":"Minimo","versao":4294967296})", padrao},
      {R"({"versao":4294967295})", maior},
      {R"({"modo":"Minimo","versao":2.0})", padrao},
      {R"({"modo":"Minimo","com_frame_boost":null})", padrao},
      {R"({"modo":"Minimo","modo":"Minimo"})", padrao},
      {"\xEF\xBB\xBF{\"modo\":\"Minimo\"}", padrao},
      {R"({"modo":"Minimo"} x)", padrao},
      {R"({"confirmados":[1]})", padrao},
      {"[]", padrao},
      {"", padrao},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(config_do_overlay_de_texto(texto), esperado) << texto;
}

// An empty list stays on one line, while a filled one puts its items on lines of their own. The
// last check reads the written text back and must get the same Config.
TEST(ConfigDoOverlay, Layout) {
  EXPECT_EQ(config_do_overlay_para_texto({}),
            "{\n  \"modo\": \"Desligado\",\n  \"canto\": \"SuperiorEsquerdo\",\n  \"confirmados\": [],\n"
            "  \"com_frame_boost\": false,\n  \"versao\": 2\n}");
  Config c;
  c.modo = ModoDoOverlay::Minimo;
  c.canto = CantoDoOverlay::InferiorDireito;
  c.confirmados = {"fivem"};
  EXPECT_EQ(config_do_overlay_para_texto(c),
            "{\n  \"modo\": \"Minimo\",\n  \"canto\": \"InferiorDireito\",\n  \"confirmados\": [\n    \"fivem\"\n  ],\n"
            "  \"com_frame_boost\": false,\n  \"versao\": 2\n}");
  EXPECT_EQ(config_do_overlay_de_texto(config_do_overlay_para_texto(c)), c);
}

// One machine serves all the damages, so each round empties the log first and clears its damage
// last; otherwise an earlier warning or copy could satisfy or upset the next round.
TEST(ConfigDoOverlay, CadaDanoVaiParaOLadoComAvisoAntesDaMudanca) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto danos = teste::danos_de_estado();
  danos.push_back({"vazio", [](sim::Maquina&, const std::string& c) { teste::plantar_bytes(c, ""); }});
  for (const auto& d : danos) {
    SCOPED_TRACE(d.nome);
    teste::esvaziar_o_log();
    d.plantar(*pc.maquina, kOverlay);
    // Taken before anything touches the file, to be compared later with the copy set aside.
    const auto antes = so::arquivos().metadados(kOverlay);
    ASSERT_TRUE(antes);
    // Content of the link target before the change. The check near the end compares it again, so a
    // write that followed the link would show.
    const auto fora = so::arquivos().ler(teste::ALVO_DO_LINK).value_or("");
    EXPECT_EQ(ler_config_do_overlay(), Config{});
    auto r = alterar_config_do_overlay([](Config& c) {
      c.modo = ModoDoOverlay::Minimo;
      return true;
    });
    ASSERT_TRUE(r) << r.error();
    // Exactly one copy, although both a read and a change have gone through the damaged file.
    const auto copias = teste::copias_ilegiveis(kOverlay);
    ASSERT_EQ(copias.size(), 1u);
    teste::esperar_a_mesma_forma(*antes, *base::pasta_de(kOverlay) + "\\" + copias[0]);
    const auto log = so::arquivos().ler(*base::caminho_do_log()).value_or("");
    EXPECT_NE(log.find("[WARN] overlay.json ilegível ("), std::string::npos) << log;
    EXPECT_NE(log.find("): guardei como " + copias[0]), std::string::npos) << log;
    EXPECT_EQ(ler_config_do_overlay().modo, ModoDoOverlay::Minimo);
    EXPECT_EQ(so::arquivos().ler(teste::ALVO_DO_LINK).value_or(""), fora);
    teste::limpar_dano(*pc.maquina, kOverlay);
  }
}

class ContadorComOverlay : public ::testing::Test {
 protected:
  ContadorComOverlay() : pc_(sim::MaquinaDeTeste().criar()), guarda_(pc_.plataforma) {}
  // The reply is captured by reference into a local, so the command must answer before
  // executar_comando returns. With no answer the result stays {false, ""}. The name must be one
  // that the registration above adds, as the lookup is dereferenced unchecked.
  std::pair<bool, std::string> chamar(std::string_view nome) {
    app::TabelaDeComandos t;
    app::registrar_comandos_de_arquivos_de_jogos(t);
    std::pair<bool, std::string> r;
    casca::ChamadaDeComando c;
    c.nome = std::string(nome);
    c.argumentos_json = "{}";
    c.janela = std::string(casca::JANELA_PRINCIPAL);
    c.responder = [&](bool ok, std::string texto) { r = {ok, std::move(texto)}; };
    app::executar_comando(*t.achar(nome), std::move(c), nullptr);
    return r;
  }
  // A failed read gives nullopt, which the tests take as absence; an existing empty file gives an
  // empty string instead.
  std::optional<std::string> lido(const std::string& c) {
    auto r = so::arquivos().ler(c);
    return r ? std::optional<std::string>(*r) : std::nullopt;
  }
  sim::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
};

// Turning the counter on writes cl_drawFPS as "false" and turning it off brings back "true", the
// value reported in "antes". The card goes from off to Minimo, but a card already at Detalhado
// keeps its whole configuration.
TEST_F(ContadorComOverlay, LigarAcendeOCartaoDesligadoEMantemOsOutros) {
  auto r = chamar("contador_fivem_ligar");
  ASSERT_TRUE(r.first) << r.second;
  EXPECT_EQ(nlohmann::json::parse(r.second), (nlohmann::json{{"ligado", true}, {"antes", "true"}, {"pendente", false}}));
  EXPECT_EQ(ler_config_do_overlay().modo, ModoDoOverlay::Minimo);
  EXPECT_NE(lido(jogos::caminho_do_fivem_cfg())->find("seta \"cl_drawFPS\" \"false\""), std::string::npos);
  ASSERT_TRUE(chamar("contador_fivem_desligar").first);
  EXPECT_NE(lido(jogos::caminho_do_fivem_cfg())->find("seta \"cl_drawFPS\" \"true\""), std::string::npos);
  EXPECT_EQ(ler_config_do_overlay().modo, ModoDoOverlay::Minimo) << "desligar não mexe no cartão";

  Config detalhado;
  detalhado.modo = ModoDoOverlay::Detalhado;
  ASSERT_TRUE(gravar_config_do_overlay(detalhado));
  ASSERT_TRUE(chamar("contador_fivem_ligar").first);
  EXPECT_EQ(ler_config_do_overlay(), detalhado);
}

// The rule makes renames onto overlay.json fail with access denied, so saving the card's
// configuration cannot finish. The command must then leave no trace: no stored wish, no
// overlay.json and the game's cfg as it was.
TEST_F(ContadorComOverlay, OverlayQueNaoGravaFalhaSemGuardarDesejo) {
  pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    sim::RegraDeFalha f{"arquivos.renomear", "*overlay.json", {}, 5};
    f.efeito.codigo = so::ERRO_ACESSO_NEGADO;
    e.falhas.push_back(f);
    return {};
  });
  const auto cfg = lido(jogos::caminho_do_fivem_cfg());
  auto r = chamar("contador_fivem_ligar");
  EXPECT_FALSE(r.first);
  // A text is required because an unanswered call would also look like a failure, but with an
  // empty string.
  EXPECT_FALSE(r.second.empty());
  EXPECT_FALSE(lido(jogos::caminho_do_contador_fivem())) << "nenhum desejo guardado";
  EXPECT_FALSE(lido(kOverlay));
  EXPECT_EQ(lido(jogos::caminho_do_fivem_cfg()), cfg);
}

}  // namespace
}  // namespace quelmo::overlay
