// The card pin as the page sends it, undone by the history's own revert command.
#include <filesystem>
#include <fstream>

#include "acesso/registro.hpp"
#include "comandos_de_mudancas.hpp"
#include "jogos/instalados.hpp"

namespace quelmo::teste {
namespace {

namespace fs = std::filesystem;

// Pins a game's graphics card through the handler registered for the page, undoes the pin with
// revert_optimization, and checks the registry string after each step. pinar runs on the fixture's
// estado_, so the history entry it records is the one chamar reverts later. The steps of the test
// build on one another and can't be reordered.
const app::TabelaDeComandos& tabela_das_cores() {
  static const app::TabelaDeComandos t = [] {
    app::TabelaDeComandos x;
    app::registrar_comandos_de_cores(x);
    return x;
  }();
  return t;
}

class PlacaPeloComando : public ComandosDeMudancas {
 protected:
  PlacaPeloComando() : ComandosDeMudancas(MaquinaDeTeste("desktop-nvidia")) {
    const fs::path p = fs::path(pc_.maquina->pasta_do_disco()) / "C/Games/cs2.exe";
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "MZ";
  }
  Resultado<nlohmann::ordered_json> pinar(nlohmann::json argumentos) {
    const app::LinhaDeComando* linha = tabela_das_cores().achar("set_gpu_preference");
    if (!linha) return falha("sem a linha");
    app::ArgumentosDoComando a("set_gpu_preference", argumentos);
    app::ContextoDoComando c{estado_, nullptr, a, *estado_.execucao};
    return linha->tratador(c);
  }
  std::optional<std::string> valor() {
    auto v = acesso::ler_valor_do_registro("HKCU", jogos::CHAVE_DAS_PREFERENCIAS_DE_PLACA, R"(C:\Games\cs2.exe)");
    // A value of another kind reads like an absent one, so comparing it with a text fails.
    if (!v || v->kind != mudancas::TipoDeValorAnterior::Text) return std::nullopt;
    return v->texto;
  }
};

TEST_F(PlacaPeloComando, FixaEORevertDevolveOValorExato) {
  // The neighbouring setting in the string has to survive: the pin turns GpuPreference from 1 to
  // 2, and the revert must bring back 1, not delete the value.
  ASSERT_TRUE(acesso::gravar_texto_no_registro("HKCU", jogos::CHAVE_DAS_PREFERENCIAS_DE_PLACA, R"(C:\Games\cs2.exe)",
                                               "SwapEffectUpgradeEnable=1;GpuPreference=1;"));
  auto r = pinar({{"caminho", R"(C:\Games\cs2.exe)"}, {"desempenho", true}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["id"], R"(placa:c:\games\cs2.exe)");
  EXPECT_EQ((*r)["success"], true);
  EXPECT_EQ(valor(), "SwapEffectUpgradeEnable=1;GpuPreference=2;");

  // A bare file name is refused before any write, so the string still holds 2.
  auto bare = pinar({{"caminho", "cs2.exe"}, {"desempenho", false}});
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error(), "O caminho do jogo precisa ser completo.");
  EXPECT_EQ(valor(), "SwapEffectUpgradeEnable=1;GpuPreference=2;");

  auto d = chamar("revert_optimization", {{"id", R"(placa:c:\games\cs2.exe)"}});
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ((*d)["success"], true);
  EXPECT_EQ(valor(), "SwapEffectUpgradeEnable=1;GpuPreference=1;");
  EXPECT_TRUE(ids_no_historico().empty());

  // Leaving out desempenho is an error naming the argument, not a silent false.
  auto sem = pinar({{"caminho", R"(C:\Games\cs2.exe)"}});
  ASSERT_FALSE(sem);
  EXPECT_NE(sem.error().find("desempenho"), std::string::npos) << sem.error();
}

}  // namespace
}  // namespace quelmo::teste
