// What the system says about itself on the Win32 back end: processors' load and clock, volumes,
// network adapters' counters and loaded drivers.
#include "so/win32/windows.hpp"

#include <algorithm>
#include <set>

#include "base/textos.hpp"
#include "so/contrato.hpp"
#include "so/win32/apoio.hpp"

namespace quelmo::testes {
namespace {

namespace w32 = so::win32;

class Win32Informacao : public NaPlataformaWin32 {};

std::uint64_t tempo_de_cpu_da_thread_100ns() {
  FILETIME criada, fim, kernel, usuario;
  GetThreadTimes(GetCurrentThread(), &criada, &fim, &kernel, &usuario);
  return (static_cast<std::uint64_t>(usuario.dwHighDateTime) << 32 | usuario.dwLowDateTime) +
         (static_cast<std::uint64_t>(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime);
}

// One entry per logical processor; the first call has nothing to compare with, and work done
// between two calls shows on some processor.
TEST_F(Win32Informacao, CargaPorProcessadorEntreDuasLeituras) {
  auto& info = so::informacao();
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const auto primeira = info.carga_por_cpu();
  ASSERT_EQ(primeira.size(), si.dwNumberOfProcessors);
  for (const auto& c : primeira) EXPECT_EQ(c.uso_pct, 0.0) << "sem leitura anterior";
  // Busy until this thread has had a fifth of a second of processor, however long that takes.
  const auto inicio = tempo_de_cpu_da_thread_100ns();
  volatile std::uint64_t x = 0;
  while (tempo_de_cpu_da_thread_100ns() - inicio < 2'000'000)
    for (int i = 0; i < 100'000; ++i) x = x + static_cast<std::uint64_t>(i);
  const auto segunda = info.carga_por_cpu();
  ASSERT_EQ(segunda.size(), si.dwNumberOfProcessors);
  double maior = 0;
  for (const auto& c : segunda) {
    EXPECT_GE(c.uso_pct, 0.0);
    EXPECT_LE(c.uso_pct, 100.0);
    EXPECT_GT(c.mhz, 0u);
    maior = std::max(maior, c.uso_pct);
  }
  EXPECT_GT(maior, 0.0) << "o trabalho desta thread não apareceu em processador nenhum";
}

TEST_F(Win32Informacao, VolumesComODoSistema) {
  const auto volumes = so::informacao().volumes();
  wchar_t janelas[MAX_PATH];
  ASSERT_GT(GetSystemWindowsDirectoryW(janelas, MAX_PATH), 0u);
  const std::string raiz_do_sistema = w32::estreito(std::wstring_view(janelas, 1)) + ":\\";
  std::set<std::string> raizes;
  bool achou = false;
  for (const auto& v : volumes) {
    SCOPED_TRACE(v.raiz);
    EXPECT_TRUE(v.raiz.size() == 3 && v.raiz.ends_with(":\\"));
    EXPECT_TRUE(raizes.insert(v.raiz).second) << "repetido";
    EXPECT_GT(v.total_bytes, 0u);
    EXPECT_LE(v.livre_bytes, v.total_bytes);
    EXPECT_EQ(v.sistema, base::iguais_sem_caixa_ascii(v.raiz, raiz_do_sistema));
    if (v.sistema) {
      achou = true;
      EXPECT_FALSE(v.sistema_de_arquivos.empty());
      EXPECT_FALSE(v.removivel);
      EXPECT_FALSE(v.somente_leitura);
    }
  }
  EXPECT_TRUE(achou) << "o volume de " << raiz_do_sistema << " não foi listado";
}

// The adapters by their names, each once (the readings pair them by name), the loopback never.
TEST_F(Win32Informacao, InterfacesPorNomeSemALocal) {
  const auto lista = so::informacao().interfaces();
  std::set<std::string> nomes;
  for (const auto& i : lista) {
    EXPECT_FALSE(i.nome.empty());
    EXPECT_TRUE(nomes.insert(i.nome).second) << i.nome;
  }
  MIB_IF_TABLE2* t = nullptr;
  ASSERT_EQ(GetIfTable2(&t), static_cast<DWORD>(NO_ERROR));
  for (ULONG i = 0; i < t->NumEntries; ++i)
    if (t->Table[i].Type == IF_TYPE_SOFTWARE_LOOPBACK) {
      std::size_t n = 0;
      while (n < std::size(t->Table[i].Alias) && t->Table[i].Alias[n]) ++n;
      EXPECT_FALSE(nomes.contains(w32::estreito(std::wstring_view(t->Table[i].Alias, n))));
    }
  FreeMibTable(t);
}

TEST_F(Win32Informacao, DriversCarregados) {
  const auto drivers = so::informacao().drivers_carregados();
  ASSERT_TRUE(drivers) << drivers.error();
  if (drivers->empty() && sob_o_wine()) GTEST_SKIP() << "o Wine não tem drivers de núcleo para listar";
  ASSERT_FALSE(drivers->empty());
  EXPECT_TRUE(std::any_of(drivers->begin(), drivers->end(), [](const so::DriverCarregado& d) {
    return d.base != 0 && base::iguais_sem_caixa_ascii(d.nome, "ntoskrnl.exe");
  }));
}

}  // namespace
}  // namespace quelmo::testes
