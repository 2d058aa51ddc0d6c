#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/trava_por_ordem.hpp"

using quelmo::base::TravaPorOrdem;

namespace {
void esperar_fila(TravaPorOrdem& t, std::uint64_t n) {
  while (t.esperando() < n) std::this_thread::yield();
}
}  // namespace

TEST(TravaPorOrdem, QuemPediuAntesEntraAntes) {
  TravaPorOrdem trava;
  std::mutex m;
  std::string ordem;
  trava.lock();
  std::vector<std::jthread> threads;
  // Each asks only once the one before is queued: the asking order is fixed, the scheduling is not.
  for (char nome : std::string("ABCD")) {
    threads.emplace_back([&, nome] {
      std::lock_guard g(trava);
      std::lock_guard o(m);
      ordem += nome;
    });
    esperar_fila(trava, static_cast<std::uint64_t>(threads.size()));
  }
  trava.unlock();
  threads.clear();
  EXPECT_EQ(ordem, "ABCD");
  EXPECT_EQ(trava.esperando(), 0u);
}

TEST(TravaPorOrdem, QuemSoltaEPedeDeNovoVaiDepoisDeQuemEsperavaETentarNaoFura) {
  TravaPorOrdem trava;
  ASSERT_TRUE(trava.try_lock());
  EXPECT_FALSE(trava.try_lock());
  std::mutex m;
  std::string ordem;
  std::jthread espera([&] {
    std::lock_guard g(trava);
    std::lock_guard o(m);
    ordem += 'E';
  });
  esperar_fila(trava, 1);
  EXPECT_FALSE(trava.try_lock());
  trava.unlock();
  trava.lock();
  {
    std::lock_guard o(m);
    ordem += 'M';
  }
  trava.unlock();
  espera.join();
  EXPECT_EQ(ordem, "EM");
  EXPECT_TRUE(trava.try_lock());
  trava.unlock();
}
