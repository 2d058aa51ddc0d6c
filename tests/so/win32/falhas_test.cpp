// An access violation no handler takes reaches the installed callback, on the faulting thread, with
// Windows' code and a stack that names this program; then the process still ends.
#include "so/win32/windows.hpp"

#include <cstdio>
#include <string>

#include "so/contrato.hpp"
#include "so/win32/apoio.hpp"
#include "so/win32/falhas_win32.hpp"

namespace quelmo::testes {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<so::FalhasFatais>& falhas_do_auxiliar() {
  static auto f = so::win32::falhas_fatais_win32();
  return f;
}

// Run in a process of its own by the test below.
TEST(FalhasWin32, DISABLED_AcessoInvalido) {
  SetErrorMode(SEM_NOGPFAULTERRORBOX);  // no debugger after the filter: the process just ends
  falhas_do_auxiliar()->instalar([](const so::FalhaFatal& f) {
    std::printf("\ntipo=%d codigo=%08X|pilha|%s", static_cast<int>(f.tipo), static_cast<unsigned>(f.codigo),
                falhas_do_auxiliar()->pilha().c_str());
    std::fflush(stdout);
  });
  volatile int* nulo = nullptr;
  *nulo = 1;
}

TEST(FalhasWin32, ExcecaoNaoTratadaChegaComCodigoEPilha) {
  auto plataforma = so::win32::plataforma_win32();
  so::GuardaDePlataforma guarda(plataforma);
  so::PedidoDeProcesso p;
  p.programa = so::processos().executavel_proprio();
  p.argumentos = {"--gtest_also_run_disabled_tests", "--gtest_filter=FalhasWin32.DISABLED_AcessoInvalido"};
  auto f = so::processos().iniciar(p);
  ASSERT_TRUE(f) << f.error();
  std::string saida;
  for (auto s = (*f)->ler_saida(); !s.empty(); s = (*f)->ler_saida()) saida += s;
  const auto fim = (*f)->esperar(120s);
  ASSERT_TRUE(fim.has_value());
  EXPECT_EQ(*fim, 0xC0000005u) << saida;
  EXPECT_NE(saida.find("\ntipo=1 codigo=C0000005|pilha|#0 0x"), std::string::npos) << saida;
  EXPECT_NE(saida.find("testes_so_win32.exe"), std::string::npos) << saida;
}

}  // namespace
}  // namespace quelmo::testes
