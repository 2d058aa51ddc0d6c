// Pinning a game to the strong card: the value's other pairs kept, one entry per executable whatever
// the case, the exact old value back on undo, and a bad path or a failed save leaving nothing behind.
#include "driver/placa_preferida.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "acesso/registro.hpp"
#include "jogos/instalados.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/historico.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

namespace fs = std::filesystem;
namespace sim = so::simulado;
using mudancas::TipoDeValorAnterior;

constexpr const char* CS2 = R"(C:\Games\cs2.exe)";

// The first GpuPreference pair is rewritten where it stands and later ones are dropped:
// "GpuPreference=1;X=1;GpuPreference=2;" with 0 gives "GpuPreference=0;X=1;". The name matches
// whatever its case or the spaces around it, a missing pair goes at the end, and the result closes
// with a semicolon.
TEST(TextoComPreferencia, SoOParDaPlacaMuda) {
  const struct {
    const char* antes;
    unsigned n;
    const char* depois;
  } casos[] = {
      {"", 2, "GpuPreference=2;"},
      {"SwapEffectUpgradeEnable=1;GpuPreference=1;", 2, "SwapEffectUpgradeEnable=1;GpuPreference=2;"},
      {"SwapEffectUpgradeEnable=1;", 0, "SwapEffectUpgradeEnable=1;GpuPreference=0;"},
      {" gpupreference = 1 ;AutoHDREnable=1", 2, "GpuPreference=2;AutoHDREnable=1;"},
      {"GpuPreference=1;X=1;GpuPreference=2;", 0, "GpuPreference=0;X=1;"},
  };
  for (const auto& c : casos) EXPECT_EQ(driver::texto_com_preferencia(c.antes, c.n), c.depois) << c.antes;
}

// The history is read while the guard is in place, so h has to stay declared after guarda.
struct ComJogo {
  sim::MaquinaPronta pc = sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1).criar();
  so::GuardaDePlataforma guarda{pc.plataforma};
  mudancas::HistoricoCarregado h = mudancas::ler_historico_de_mudancas();
  // Puts the executable on the simulated disk at the path CS2 names, since a game that does not
  // exist is refused. Two bytes are enough here.
  ComJogo() {
    const fs::path p = fs::path(pc.maquina->pasta_do_disco()) / "C/Games/cs2.exe";
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "MZ";
  }
  // A missing value and one that is not text both give nullopt, so comparing with the expected
  // string fails in either case.
  std::optional<std::string> valor(const char* nome = CS2) {
    auto v = acesso::ler_valor_do_registro("HKCU", jogos::CHAVE_DAS_PREFERENCIAS_DE_PLACA, nome);
    if (!v || v->kind != TipoDeValorAnterior::Text) return std::nullopt;
    return v->texto;
  }
  std::size_t entradas_da_placa() {
    std::size_t n = 0;
    for (const auto& e : h.entradas) n += e.optimization_id.starts_with("placa:");
    return n;
  }
  // Adds a rule to the machine's state that makes the matching operation fail from then on.
  void falhar(std::string operacao, std::string alvo) {
    (void)pc.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.falhas.push_back({operacao, alvo, {}, 0});
      return {};
    });
  }
};

TEST(PlacaPreferida, FixaGuardaUmaEntradaEDesfazExato) {
  ComJogo m;
  const std::string original = "SwapEffectUpgradeEnable=1;GpuPreference=1;";
  // Planted before the first pin, so this is the text the undo has to bring back.
  ASSERT_TRUE(acesso::gravar_texto_no_registro("HKCU", jogos::CHAVE_DAS_PREFERENCIAS_DE_PLACA, CS2, original));

  auto r = driver::definir_placa_preferida(m.h, CS2, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(m.valor(), "SwapEffectUpgradeEnable=1;GpuPreference=2;");
  // The id holds the path in lower case, which is how another spelling of it finds the same entry;
  // the shown name keeps the case it was given.
  EXPECT_EQ(r->id, R"(placa:c:\games\cs2.exe)");
  EXPECT_EQ(r->name, "cs2.exe");
  EXPECT_TRUE(r->success && r->applied);
  EXPECT_EQ(r->changes_count, 1u);
  EXPECT_EQ(r->message,
            "cs2.exe passa a usar a placa de desempenho. Vale na próxima vez que o jogo abrir — se ele estiver aberto "
            "agora, feche e abra de novo.");
  ASSERT_EQ(m.h.entradas.size(), 1u);
  EXPECT_EQ(m.h.entradas[0].name, "cs2.exe na placa de desempenho");

  // The same game in capitals: still one entry, whose earlier state is the value before the first pin.
  r = driver::definir_placa_preferida(m.h, R"(C:\GAMES\CS2.EXE)", false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(m.entradas_da_placa(), 1u);
  EXPECT_EQ(m.valor(), "SwapEffectUpgradeEnable=1;GpuPreference=0;");
  EXPECT_NE(r->message.find("passa a usar a decidida pelo Windows."), std::string::npos) << r->message;
  EXPECT_EQ(m.h.entradas[0].name, "CS2.EXE na decidida pelo Windows");

  auto d = mudancas::desfazer_do_historico(m.h.entradas[0].optimization_id, m.h);
  ASSERT_TRUE(d) << d.error();
  // Back to preference 1, not to the 2 left by the first pin: the second change kept the entry's
  // earlier state.
  EXPECT_EQ(m.valor(), original);
  EXPECT_EQ(m.entradas_da_placa(), 0u);
}

TEST(PlacaPreferida, CaminhoRuimNaoDesfazOQueHavia) {
  ComJogo m;
  // A good pin comes first so the refused calls have something to spoil. They pass false, so a
  // write that slipped through would turn the 2 into 0.
  ASSERT_TRUE(driver::definir_placa_preferida(m.h, CS2, true));
  const struct {
    const char* caminho;
    const char* erro;
  } casos[] = {
      {"cs2.exe", "O caminho do jogo precisa ser completo."},
      {R"(Games\cs2.exe)", "O caminho do jogo precisa ser completo."},
      {R"(C:\Games\nada.exe)", "C:\\Games\\nada.exe não existe. Só dá para escolher a placa de um jogo instalado."},
      // Looked up, a server's path would contact that server.
      {R"(\\evil-host\share\x.exe)", base::TEXTO_DE_CAMINHO_DE_REDE.data()},
      {R"(\\?\UNC\evil-host\share\x.exe)", base::TEXTO_DE_CAMINHO_DE_REDE.data()},
  };
  for (const auto& c : casos) {
    auto r = driver::definir_placa_preferida(m.h, c.caminho, false);
    ASSERT_FALSE(r) << c.caminho;
    EXPECT_EQ(r.error(), c.erro);
    EXPECT_EQ(m.valor(), "GpuPreference=2;") << c.caminho;
    EXPECT_EQ(m.entradas_da_placa(), 1u) << c.caminho;
  }
}

TEST(PlacaPreferida, SalvarFalhouDevolveOValor) {
  ComJogo m;
  ASSERT_TRUE(acesso::gravar_texto_no_registro("HKCU", jogos::CHAVE_DAS_PREFERENCIAS_DE_PLACA, CS2, "X=1;"));
  // Saving the history ends in a rename onto a name containing "changes", so this breaks the save
  // and leaves the registry write working.
  m.falhar("arquivos.renomear", "*changes*");
  auto r = driver::definir_placa_preferida(m.h, CS2, true);
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
  // The registry had to be put back by the call itself, and the entry must also be gone from the
  // history in memory.
  EXPECT_EQ(m.valor(), "X=1;");
  EXPECT_EQ(m.entradas_da_placa(), 0u);
}

}  // namespace
}  // namespace quelmo::testes
