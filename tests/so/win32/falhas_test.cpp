// An access violation no handler takes reaches the installed callback, on the faulting thread, with
// Windows' code and a stack that names this program and its faulting function; then the process still
// ends. The suite is stripped as quelmo.exe is: the names come from the debug file beside it, and a
// copy of the program without that file still gives each frame's offset in it.
#include "so/win32/windows.hpp"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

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

// The crash of the program at `programa`: its exit code and what it printed.
std::pair<std::optional<std::uint32_t>, std::string> quebrar(const std::string& programa) {
  so::PedidoDeProcesso p;
  p.programa = programa;
  p.argumentos = {"--gtest_also_run_disabled_tests", "--gtest_filter=FalhasWin32.DISABLED_AcessoInvalido"};
  auto f = so::processos().iniciar(p);
  if (!f) return {std::nullopt, "o Windows não iniciou o programa: código " + std::to_string(f.error())};
  std::string saida;
  for (auto s = (*f)->ler_saida(); !s.empty(); s = (*f)->ler_saida()) saida += s;
  return {(*f)->esperar(120s), saida};
}

constexpr std::string_view FUNCAO_QUE_FALHOU = "FalhasWin32_DISABLED_AcessoInvalido_Test::TestBody()+0x";

TEST(FalhasWin32, ExcecaoNaoTratadaChegaComCodigoEPilha) {
  auto plataforma = so::win32::plataforma_win32();
  so::GuardaDePlataforma guarda(plataforma);
  const std::string programa = so::processos().executavel_proprio();
  // Stripped, with its debug file beside it.
  ASSERT_TRUE(so::arquivos().metadados(programa + ".debug")) << programa;
  const auto [fim, saida] = quebrar(programa);
  ASSERT_TRUE(fim.has_value()) << saida;
  EXPECT_EQ(*fim, 0xC0000005u) << saida;
  EXPECT_NE(saida.find("\ntipo=1 codigo=C0000005|pilha|#0 0x"), std::string::npos) << saida;
  EXPECT_NE(saida.find("testes_so_win32.exe+0x"), std::string::npos) << saida;
  EXPECT_NE(saida.find(FUNCAO_QUE_FALHOU), std::string::npos) << saida;
}

TEST(FalhasWin32, SemOArquivoDeDepuracaoAPilhaDizOsDeslocamentos) {
  auto plataforma = so::win32::plataforma_win32();
  so::GuardaDePlataforma guarda(plataforma);
  const std::string pasta = so::win32::estreito(std::filesystem::temp_directory_path().wstring()) + "quelmo_sem_depuracao";
  const std::string copia = pasta + "\\testes_so_win32.exe";
  std::error_code e;
  std::filesystem::remove_all(std::filesystem::path(so::win32::largo(pasta)), e);
  ASSERT_TRUE(so::arquivos().criar_pastas(pasta));
  ASSERT_TRUE(CopyFileW(so::win32::largo(so::processos().executavel_proprio()).c_str(), so::win32::largo(copia).c_str(), TRUE));
  const auto [fim, saida] = quebrar(copia);
  std::filesystem::remove_all(std::filesystem::path(so::win32::largo(pasta)), e);
  ASSERT_TRUE(fim.has_value()) << saida;
  EXPECT_EQ(*fim, 0xC0000005u) << saida;
  EXPECT_NE(saida.find("quelmo_sem_depuracao\\testes_so_win32.exe+0x"), std::string::npos) << saida;
  EXPECT_EQ(saida.find(FUNCAO_QUE_FALHOU), std::string::npos) << saida;
}

}  // namespace
}  // namespace quelmo::testes
