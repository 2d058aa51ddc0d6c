// The latency commands as the page calls them.
#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "app/ambiente_do_app.hpp"
#include "comandos/comandos.hpp"
#include "comum/esperar_no_relogio.hpp"
#include "travadas/captura_de_dpc.hpp"

namespace quelmo::teste {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// Goes through the command table, so argument parsing and the JSON answer are tested along with
// the work. Arguments are JSON text, and an empty object stands for none.
RespostaDoApp chamar_latencia(std::string_view nome, std::string argumentos = "{}") {
  return chamar_na_tabela(app::tabela_de_comandos(), nome, std::move(argumentos));
}

// Captures started here use the same process-wide running mark as direct calls, which is how one
// command can refuse another.
class ComandosDeLatencia : public ComMaquina {
 protected:
  // ×5: a capture ends late by however long the host takes to stop it, and the lengths are checked to
  // the second.
  ComandosDeLatencia() : ComMaquina(so::simulado::MaquinaDeTeste("latencia").fator_do_relogio(5)) {}
};

TEST_F(ComandosDeLatencia, SegundosDaCapturaLimitados) {
  // A missing or null length becomes 30 s, and others are held between 5 and 60: 3 gives 5, and 61
  // gives 60. Each range allows less than one second of lateness.
  const struct {
    const char* argumentos;
    double de, ate;
  } casos[] = {
      {"{}", 30, 31}, {R"({"segundos":null})", 30, 31}, {R"({"segundos":0})", 5, 6},
      {R"({"segundos":3})", 5, 6}, {R"({"segundos":61})", 60, 61},
  };
  for (const auto& c : casos) {
    const auto r = chamar_latencia("dpc_capturar", c.argumentos);
    ASSERT_TRUE(r.ok) << c.argumentos << r.texto;
    const auto j = ordered_json::parse(r.texto);
    ASSERT_EQ(j["estado"], "Medido") << c.argumentos << r.texto;
    const double d = j["relatorio"]["duracao_s"];
    EXPECT_GE(d, c.de) << c.argumentos;
    EXPECT_LT(d, c.ate) << c.argumentos;
  }
  // A negative, fractional or quoted number is refused instead of being adjusted, unlike 0, which
  // is raised to 5. The error has to name the field.
  for (const char* ruim : {R"({"segundos":-1})", R"({"segundos":1.5})", R"({"segundos":"10"})"}) {
    const auto r = chamar_latencia("dpc_capturar", ruim);
    EXPECT_FALSE(r.ok) << ruim;
    EXPECT_NE(r.texto.find("segundos"), std::string::npos) << r.texto;
  }
}

TEST_F(ComandosDeLatencia, CancelarEOutraCapturaAoMesmoTempo) {
  EXPECT_EQ(chamar_latencia("dpc_cancelar").texto, "null");
  // Written by the other thread and read only after the join, which makes the access ordered.
  RespostaDoApp longa;
  std::thread t(so::na_plataforma_atual([&] { longa = chamar_latencia("dpc_capturar", R"({"segundos":60})"); }));
  // Without this wait the short capture could start first, and the long one would be the one
  // refused.
  EXPECT_TRUE(quelmo::teste::ate_no_relogio([] { return travadas::capturando_dpc.load(); }));
  so::relogio().dormir(3s);
  const auto outra = chamar_latencia("dpc_capturar", R"({"segundos":5})");
  // The refusal arrives as an ordinary state in the JSON, with no report.
  EXPECT_EQ(outra.texto, R"({"estado":"JaEmAndamento","texto":"Já há uma captura de DPC em andamento."})");
  EXPECT_EQ(chamar_latencia("dpc_cancelar").texto, "null");
  t.join();
  ASSERT_TRUE(longa.ok);
  const auto j = ordered_json::parse(longa.texto);
  ASSERT_EQ(j["estado"], "Medido");
  // Well under the 60 s asked, so the cancel reached the capture on the other thread.
  EXPECT_LT(j["relatorio"]["duracao_s"].get<double>(), 30.0);
}

TEST_F(ComandosDeLatencia, SemAdministradorEDepoisElevado) {
  ASSERT_TRUE(pc_.maquina->anotar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.elevado = false;
    return {};
  }));
  const auto j = ordered_json::parse(chamar_latencia("dpc_capturar", R"({"segundos":5})").texto);
  EXPECT_EQ(j["estado"], "PrecisaDeAdministrador");
  ASSERT_TRUE(pc_.maquina->anotar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.elevado = true;
    return {};
  }));
  // The same machine now succeeds, so the refused attempt left nothing behind that blocks a
  // capture.
  EXPECT_EQ(ordered_json::parse(chamar_latencia("dpc_capturar", R"({"segundos":5})").texto)["estado"], "Medido");
}

TEST_F(ComandosDeLatencia, TaxaDoMouse) {
  const auto r = chamar_latencia("mouse_taxa", R"({"segundos":4})");
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = ordered_json::parse(r.texto);
  EXPECT_EQ(j["taxa_hz"], 1000.0);
  EXPECT_EQ(j["nominal"], 1000);
  EXPECT_EQ(j["estavel_pct"], 100.0);
  EXPECT_EQ(j["frase"], "Seu mouse está mandando 1000 relatos por segundo (1000 Hz). Está bom para jogo.");
  // Here the length is required, whereas dpc_capturar falls back to 30 s.
  EXPECT_FALSE(chamar_latencia("mouse_taxa", "{}").ok);
}

TEST_F(ComandosDeLatencia, CaminhoDoMouse) {
  auto texto = [](std::string_view t) {
    so::ValorDoRegistro v{so::REG_SZ, {}};
    // Registry text is UTF-16 in little-endian order, so each character is followed by a zero byte
    // and two zeros end the string: "14" becomes 31 00 34 00 00 00 in hex. This widening is right
    // for ASCII only.
    for (char c : t) v.dados.insert(v.dados.end(), {static_cast<std::uint8_t>(c), 0});
    v.dados.insert(v.dados.end(), {0, 0});
    return v;
  };
  (void)so::registro().criar_chave(so::Raiz::HKCU, "Control Panel\\Mouse");
  ASSERT_TRUE(so::registro().gravar(so::Raiz::HKCU, "Control Panel\\Mouse", "MouseSpeed", texto("1")));
  ASSERT_TRUE(so::registro().gravar(so::Raiz::HKCU, "Control Panel\\Mouse", "MouseSensitivity", texto("14")));
  // An empty list is valid and means that no rate was measured, so the rate is null and one item
  // is reported as missing. Leaving the key out is an error, as the last loop checks.
  const auto r = chamar_latencia("caminho_do_mouse", R"({"intervalosUs":[]})");
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = ordered_json::parse(r.texto);
  EXPECT_EQ(j["caminho"]["aceleracao"], true);
  EXPECT_EQ(j["caminho"]["barra"], 14);
  EXPECT_TRUE(j["caminho"]["taxa_hz"].is_null());
  EXPECT_EQ(j["caminho"]["achados"], ordered_json::parse(R"(["AceleracaoLigada","BarraAcimaDoMeio"])"));
  EXPECT_EQ(j["caminho"]["falta"].size(), 1u);
  ASSERT_EQ(j["achados"].size(), 2u);
  // The readable findings follow the order of the codes above, so index 1 is the speed bar.
  EXPECT_EQ(j["achados"][1]["titulo"], "Barra de velocidade acima do meio");
  for (const char* ruim : {R"({"intervalosUs":[1.5]})", R"({"intervalosUs":[-1]})", "{}"})
    EXPECT_FALSE(chamar_latencia("caminho_do_mouse", ruim).ok) << ruim;
}

}  // namespace
}  // namespace quelmo::teste
