// The platform cell: what a thread that pinned a platform hands on, and what a run's platform owns.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "so/plataforma.hpp"

namespace quelmo::so {
namespace {

// Counts its living instances in the test's own int, which must therefore outlive them; the test
// declares it before the platforms that own them.
struct Contador {
  explicit Contador(int& vivos) : vivos_(vivos) { ++vivos_; }
  ~Contador() { --vivos_; }
  int& vivos_;
};

TEST(PlataformaDaThread, QuemFixouUmaPlataformaAEntregaAdianteMesmoComOutraInstalada) {
  auto da_tarefa = std::make_shared<Plataforma>();
  auto do_proximo_teste = std::make_shared<Plataforma>();
  GuardaDePlataforma instalada(do_proximo_teste);
  std::shared_ptr<Plataforma> entregue, entregue_pelo_fundo;
  {
    PlataformaDaThread fixa(da_tarefa);
    entregue = plataforma_atual();
    // Work handed to a background thread from inside the pinned task.
    std::thread t(na_plataforma_atual([&] { entregue_pelo_fundo = plataforma_atual(); }));
    // Joined before the pin ends and before the result is read below. The wrapper was made on the
    // pinned thread, so it carries that platform and not the installed one.
    t.join();
  }
  EXPECT_EQ(entregue, da_tarefa);
  EXPECT_EQ(entregue_pelo_fundo, da_tarefa);
  EXPECT_EQ(plataforma_atual(), do_proximo_teste);
}

TEST(PlataformaDaThread, FixacoesAninhadasVoltamUmaAUma) {
  auto fora = std::make_shared<Plataforma>();
  auto dentro = std::make_shared<Plataforma>();
  PlataformaDaThread a(fora);
  {
    PlataformaDaThread b(dentro);
    EXPECT_EQ(plataforma_atual(), dentro);
    EXPECT_EQ(&plataforma(), dentro.get());
  }
  EXPECT_EQ(plataforma_atual(), fora);
  EXPECT_EQ(&plataforma(), fora.get());
}

TEST(PertencesDaExecucao, UmPorPlataformaQueVaiComElaEUmaCopiaComecaSemNenhum) {
  int vivos = 0;
  auto p = std::make_shared<Plataforma>();
  auto& um = p->pertences.obter<Contador>([&] { return std::make_shared<Contador>(vivos); });
  // The factory must not run again here: with the copy's, two living counters are expected below,
  // not three.
  auto& de_novo = p->pertences.obter<Contador>([&] { return std::make_shared<Contador>(vivos); });
  EXPECT_EQ(&um, &de_novo);
  auto copia = std::make_shared<Plataforma>(*p);
  auto& da_copia = copia->pertences.obter<Contador>([&] { return std::make_shared<Contador>(vivos); });
  EXPECT_NE(&da_copia, &um);
  EXPECT_EQ(vivos, 2);
  const auto antes = plataformas_vivas();
  // Drops the last reference to the first platform, so its counter goes too, and `um` and
  // `de_novo` dangle from here on. The live count is compared with an earlier one, as other
  // platforms may exist in the process.
  p.reset();
  EXPECT_EQ(vivos, 1);
  EXPECT_EQ(plataformas_vivas(), antes - 1);
}

}  // namespace
}  // namespace quelmo::so
