// Undoing the product plan's entry while game power is in force on that plan: the raised processor
// setting goes back before the plan is deleted, so no record is left naming a scheme that is gone.
#include <gtest/gtest.h>

#include "ajustes/aplicar.hpp"
#include "ajustes/desfazer_ajuste.hpp"
#include "ambiente_do_app.hpp"
#include "energia/comandos/energia_de_jogo_no_app.hpp"
#include "energia/energia_de_jogo.hpp"
#include "energia/pasta_de_energia.hpp"
#include "energia/powercfg.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::teste {
namespace {

constexpr std::string_view SUB = "54533251-82be-4824-96c1-47b60b740d00";
constexpr std::string_view MINIMO = "893dee8e-2bef-41e0-89c6-b55d0929964c";

class DesfazerOPlanoComEnergiaDeJogo : public ComMaquina {
 protected:
  // Windows steers this processor: game power raises the minimum state. ×20: each powercfg call's
  // 60 s limit is 3 s of real time (at ×100 a loaded machine overran its 0.6 s).
  DesfazerOPlanoComEnergiaDeJogo()
      : ComMaquina(so::simulado::MaquinaDeTeste("desktop-i5-4690k").fator_do_relogio(20)) {}

  // The history with game power's hook for the undo of the product plan's entry.
  static mudancas::HistoricoCarregado historico() {
    auto h = mudancas::ler_historico_de_mudancas();
    app::preencher_energia_de_jogo_do_desfazer(h.ganchos);
    return h;
  }

  // The product plan applied through its history entry, then game power put in force on it.
  std::string plano_com_energia_de_jogo(mudancas::HistoricoCarregado& h) {
    auto aplicado = ajustes::aplicar_ajuste_por_id(h, "plano_quelmo");
    EXPECT_TRUE(aplicado && aplicado->success) << (aplicado ? aplicado->message : aplicado.error());
    const std::string quelmo = energia::achar_plano_quelmo().value().value_or("");
    EXPECT_EQ(energia::ler_plano_ativo().value_or(""), quelmo);
    EXPECT_TRUE(energia::gravar_energia_de_jogo({true, std::nullopt}));
    EXPECT_TRUE(energia::aplicar_energia_de_jogo("Counter-Strike 2").value_or(std::nullopt));
    const auto e = energia::ler_energia_de_jogo();
    EXPECT_TRUE(e.aplicado && e.aplicado->plano == quelmo);
    EXPECT_EQ(energia::ler_indice_do_plano(quelmo, SUB, MINIMO, false), 100u);
    return quelmo;
  }
};

TEST_F(DesfazerOPlanoComEnergiaDeJogo, DevolveAntesDeApagarENadaFicaSemDono) {
  auto h = historico();
  const std::string quelmo = plano_com_energia_de_jogo(h);
  ASSERT_FALSE(quelmo.empty());
  ASSERT_TRUE(energia::gravar_modo_dinamico(true));

  auto r = ajustes::desfazer_ajuste(h, "plano_quelmo");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->success) << r->message;
  EXPECT_EQ(energia::achar_plano_quelmo().value(), std::nullopt);
  // The dynamic mode kept the deleted plan's profiles in force: it goes off with it.
  EXPECT_FALSE(energia::ler_modo_dinamico());
  EXPECT_EQ(energia::ler_plano_ativo().value_or(""), energia::GUID_EQUILIBRADO);
  EXPECT_TRUE(mudancas::ler_historico_de_mudancas().entradas.empty());
  // Given back, not dropped as the record of a scheme that vanished.
  const auto e = energia::ler_energia_de_jogo();
  EXPECT_TRUE(e.ligado);
  EXPECT_EQ(e.aplicado, std::nullopt);
  for (const auto& l : log()) EXPECT_NE(l.nivel, "WARN") << l.texto;
  // The plan now in force never carried the raise, and the next game applies on it as usual.
  EXPECT_EQ(energia::ler_indice_do_plano(energia::GUID_EQUILIBRADO, SUB, MINIMO, false), 5u);
  EXPECT_TRUE(energia::aplicar_energia_de_jogo("Counter-Strike 2").value_or(std::nullopt));
  EXPECT_EQ(energia::ler_energia_de_jogo().aplicado->plano, energia::GUID_EQUILIBRADO);
}

TEST_F(DesfazerOPlanoComEnergiaDeJogo, DevolucaoQueFalhaDeixaOPlanoEOHistorico) {
  auto h = historico();
  const std::string quelmo = plano_com_energia_de_jogo(h);
  ASSERT_FALSE(quelmo.empty());
  h.ganchos.antes_do_plano_quelmo = []() -> Resultado<void> { return falha("sem powercfg"); };

  auto r = ajustes::desfazer_ajuste(h, "plano_quelmo");
  ASSERT_FALSE(r && r->success);
  EXPECT_EQ(energia::ler_plano_ativo().value_or(""), quelmo);
  ASSERT_EQ(mudancas::ler_historico_de_mudancas().entradas.size(), 1u);
  EXPECT_TRUE(energia::ler_energia_de_jogo().aplicado);
}

}  // namespace
}  // namespace quelmo::teste
