// Performance counters and the DXGI adapter list on the Win32 back end. Wine's pdh.dll knows two
// counters (the total processor time and the system's up time) without their real values, and has
// no wildcard arrays; its DXGI needs a GL display. What it lacks is skipped by name with the reason.
#include "so/win32/windows.hpp"

#include "so/contrato.hpp"
#include "so/win32/apoio.hpp"

namespace quelmo::testes {
namespace {


class Win32Contadores : public NaPlataformaWin32 {
 protected:
  void SetUp() override {
    NaPlataformaWin32::SetUp();
    ASSERT_NE(so::contadores(), nullptr);
    ASSERT_EQ(so::contadores()->abrir_consulta(consulta_), so::PDH_OK);
    ASSERT_NE(consulta_, 0u);
  }
  void TearDown() override {
    if (consulta_) {
      EXPECT_EQ(so::contadores()->fechar_consulta(consulta_), so::PDH_OK);
    }
  }
  so::ConsultaPdh consulta_ = 0;
};

// A counter whose value can be checked against another clock: the system's up time, in seconds.
TEST_F(Win32Contadores, TempoLigadoBateComOSistema) {
  auto& c = *so::contadores();
  so::ContadorPdh ligado = 0;
  ASSERT_EQ(c.adicionar_contador(consulta_, "\\System\\System Up Time", ligado), so::PDH_OK);
  ASSERT_NE(ligado, 0u);
  const double antes = static_cast<double>(so::sistema().tempo_ligado_ms()) / 1000;
  ASSERT_EQ(c.coletar(consulta_), so::PDH_OK);
  so::ValorPdh v;
  ASSERT_EQ(c.valor(ligado, so::PDH_FMT_DOUBLE, v), so::PDH_OK);
  const double depois = static_cast<double>(so::sistema().tempo_ligado_ms()) / 1000;
  EXPECT_EQ(v.status, so::PDH_CSTATUS_VALID_DATA);
  if (sob_o_wine() && !(v.valor >= antes - 2 && v.valor <= depois + 2))
    GTEST_SKIP() << "o pdh do Wine aceita o contador e a coleta, mas não formata o valor (" << v.valor << ")";
  EXPECT_GE(v.valor, antes - 2);
  EXPECT_LE(v.valor, depois + 2);
}

// A rate needs two collections; the total processor time then lies between 0 and 100 %.
TEST_F(Win32Contadores, ProcessadorTotalEntreDuasColetas) {
  auto& c = *so::contadores();
  so::ContadorPdh total = 0;
  ASSERT_EQ(c.adicionar_contador(consulta_, "\\Processor(_Total)\\% Processor Time", total), so::PDH_OK);
  ASSERT_EQ(c.coletar(consulta_), so::PDH_OK);
  Sleep(100);
  ASSERT_EQ(c.coletar(consulta_), so::PDH_OK);
  so::ValorPdh v;
  ASSERT_EQ(c.valor(total, so::PDH_FMT_DOUBLE, v), so::PDH_OK);
  EXPECT_EQ(v.status, so::PDH_CSTATUS_VALID_DATA);
  EXPECT_GE(v.valor, 0.0);
  EXPECT_LE(v.valor, 100.0);
}

TEST_F(Win32Contadores, CaminhosRuinsEHandlesInvalidos) {
  auto& c = *so::contadores();
  for (const char* ruim : {"\\Nada Disso\\Coisa Nenhuma", "\\System\\Contador Que Nao Existe", "lixo", ""}) {
    so::ContadorPdh contador = 123;
    EXPECT_NE(c.adicionar_contador(consulta_, ruim, contador), so::PDH_OK) << ruim;
    EXPECT_EQ(contador, 0u) << ruim;
  }
  so::ValorPdh v;
  v.status = so::PDH_CSTATUS_VALID_DATA;
  EXPECT_NE(c.valor(0, so::PDH_FMT_DOUBLE, v), so::PDH_OK);
  EXPECT_NE(v.status, so::PDH_CSTATUS_VALID_DATA) << "a falha da chamada vai no status do valor";
  EXPECT_NE(c.coletar(0), so::PDH_OK);
}

// One item per instance of a wildcard counter, each with its name, and the vector reused.
TEST_F(Win32Contadores, InstanciasDeUmCuringa) {
  auto& c = *so::contadores();
  so::ContadorPdh cada = 0;
  const auto s = c.adicionar_contador(consulta_, "\\Processor(*)\\% Processor Time", cada);
  if (s != so::PDH_OK && sob_o_wine())
    GTEST_SKIP() << "o pdh do Wine não conhece curingas nem PdhGetFormattedCounterArrayW";
  ASSERT_EQ(s, so::PDH_OK);
  ASSERT_EQ(c.coletar(consulta_), so::PDH_OK);
  Sleep(100);
  ASSERT_EQ(c.coletar(consulta_), so::PDH_OK);
  std::vector<so::ItemDoContador> itens(50, so::ItemDoContador{u"sobra", false, so::PDH_OK, 1});
  ASSERT_EQ(c.valores(cada, so::PDH_FMT_DOUBLE | so::PDH_FMT_NOCAP100, itens), so::PDH_OK);
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  EXPECT_EQ(itens.size(), si.dwNumberOfProcessors + 1) << "um por processador e o _Total";
  bool total = false;
  for (const auto& i : itens) {
    EXPECT_FALSE(i.sem_nome);
    EXPECT_NE(i.nome, u"sobra");
    total = total || i.nome == u"_Total";
  }
  EXPECT_TRUE(total);
}

TEST_F(Win32Contadores, AdaptadoresDxgi) {
  std::vector<so::AdaptadorDxgi> lista(3);
  const auto hr = so::contadores()->adaptadores_dxgi(lista);
  if (hr != 0) {
    EXPECT_TRUE(lista.empty()) << "sem fábrica, nenhum adaptador";
    if (sob_o_wine() && hr == so::DXGI_ERROR_UNSUPPORTED)
      GTEST_SKIP() << "o DXGI do Wine precisa de uma tela com GL, que o driver nulo não tem";
    FAIL() << "CreateDXGIFactory1: " << std::hex << hr;
  }
  ASSERT_FALSE(lista.empty()) << "o Windows sempre lista ao menos o adaptador básico";
  for (const auto& a : lista) {
    EXPECT_EQ(a.hr_da_descricao, 0);
    EXPECT_EQ(a.descricao.size(), 128u) << "o WCHAR[128] inteiro";
    EXPECT_NE(a.descricao[0], u'\0');
  }
}

}  // namespace
}  // namespace quelmo::testes
