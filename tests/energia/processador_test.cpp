/*
 * Checks how the processor is classified from CPUID, how cores are counted from the system's
 * records, and how both end up in the power snapshot. The machine tests describe a computer
 * through usar and then read it back, so usar has to come before the call under test. The two
 * plain tests pass bytes or a name directly and need no machine. Data that can't be read is
 * expected to give empty or neutral values, not an error.
 */
#include "energia/processador.hpp"

#include <gtest/gtest.h>

#include "comum/na_maquina_de_teste.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::energia {
namespace {

using so::simulado::MaquinaDeTeste;
using Classes = std::vector<std::pair<std::uint8_t, std::uint32_t>>;

class Modelo : public quelmo::teste::NaMaquinaDeTeste {};

// The processor as CPUID states it, read through the seam and classified.
TEST_F(Modelo, ArquiteturaEControlePelaCpuid) {
  struct Caso {
    const char* fabricante;
    std::uint32_t familia, modelo;
    bool hwp, cppc, hibrido;
    ArquiteturaDaCpu arquitetura;
    ControleDaCpu controle;
  };
  using A = ArquiteturaDaCpu;
  using C = ControleDaCpu;
  // Several rows sit on a boundary. AMD family 0x17 is legacy at model 0x2F and Zen 2 at 0x30, and
  // with cppc set in both, just the second gets hardware control. A hybrid Intel without hwp keeps
  // its architecture but falls back to the operating system. For the unknown vendor both flags are
  // set and still ignored.
  const Caso casos[] = {
      {"GenuineIntel", 6, 0xB7, true, false, true, A::IntelHibrida, C::HardwareHwp},
      {"GenuineIntel", 6, 0x97, false, false, true, A::IntelHibrida, C::SistemaOperacional},
      {"GenuineIntel", 6, 0xA5, true, false, false, A::IntelModerna, C::HardwareHwp},
      {"GenuineIntel", 6, 0x3D, false, false, false, A::IntelLegada, C::SistemaOperacional},
      {"AuthenticAMD", 0x17, 0x2F, false, true, false, A::AmdLegada, C::SistemaOperacional},
      {"AuthenticAMD", 0x17, 0x30, false, true, false, A::Zen2, C::HardwareCppc},
      {"AuthenticAMD", 0x19, 0x10, false, true, false, A::Zen4, C::HardwareCppc},
      {"AuthenticAMD", 0x19, 0x61, false, true, false, A::Zen4, C::HardwareCppc},
      {"AuthenticAMD", 0x19, 0xA5, false, true, false, A::Zen4, C::HardwareCppc},
      {"AuthenticAMD", 0x19, 0x21, false, true, false, A::Zen3, C::HardwareCppc},
      {"AuthenticAMD", 0x19, 0x50, false, false, false, A::Zen3, C::SistemaOperacional},
      {"AuthenticAMD", 0x1A, 0x44, false, true, false, A::Zen5Mais, C::HardwareCppc},
      {"AuthenticAMD", 0x18, 0x00, false, true, false, A::AmdLegada, C::SistemaOperacional},
      {"AuthenticAMD", 0x15, 0x02, false, true, false, A::AmdLegada, C::SistemaOperacional},
      {"CentaurHauls", 6, 0x0F, true, true, false, A::Desconhecida, C::SistemaOperacional},
  };
  for (const auto& c : casos) {
    usar(MaquinaDeTeste().com([&](auto& e) {
      e.processador.fabricante = c.fabricante;
      e.cpu.familia = c.familia;
      e.cpu.modelo = c.modelo;
      e.cpu.hwp = c.hwp;
      e.cpu.cppc = c.cppc;
      e.cpu.hibrido = c.hibrido;
    }));
    const auto r = montar_modelo_da_maquina();
    const std::string onde = std::string(c.fabricante) + " " + std::to_string(c.familia) + "/" + std::to_string(c.modelo);
    EXPECT_EQ(r.cpuid.familia, c.familia) << onde;
    EXPECT_EQ(r.cpuid.modelo, c.modelo) << onde;
    EXPECT_EQ(r.arquitetura, c.arquitetura) << onde;
    EXPECT_EQ(r.controle, c.controle) << onde;
  }
}

TEST_F(Modelo, FolhasAusentesDeixamAsMarcasFalsas) {
  usar(MaquinaDeTeste().com([](auto& e) {
    // The flags are set in the machine, but the highest leaves stop short of those that report
    // them: 6 and 7 for the Intel ones, 0x80000008 for cppc. Reading past the limit can return
    // unrelated data, so the maximum must be checked first.
    e.cpu.maior_folha = 5;
    e.cpu.maior_folha_estendida = 0x80000004u;
    e.cpu.hwp = e.cpu.hwp_epp = e.cpu.preferidos = e.cpu.hibrido = e.cpu.cppc = true;
  }));
  const CpuId c = ler_cpuid();
  EXPECT_EQ(c.fabricante_bruto, "GenuineIntel");
  EXPECT_FALSE(c.hwp || c.hwp_epp || c.nucleos_preferidos_intel || c.hibrido || c.cppc);
}

TEST_F(Modelo, TopologiaDosModelos) {
  struct Caso {
    const char* modelo;
    std::uint32_t fisicos, logicos;
    Classes classes;
    FormatoDaMaquina formato;
    ControleDaCpu controle;
  };
  // Classes pair an efficiency class with its number of cores, lowest class first: 8 and 6 make
  // the 14 cores of the first model. The last has 128 logical processors, more than one Windows
  // processor group of 64 can hold.
  const Caso casos[] = {
      {"desktop-gamer", 14, 20, {{0, 8}, {1, 6}}, FormatoDaMaquina::Desktop, ControleDaCpu::HardwareHwp},
      {"notebook-intel-sem-hwp", 2, 4, {{0, 2}}, FormatoDaMaquina::Notebook, ControleDaCpu::SistemaOperacional},
      {"estacao-128-processadores", 64, 128, {{0, 64}}, FormatoDaMaquina::Desktop, ControleDaCpu::HardwareCppc},
  };
  for (const auto& c : casos) {
    usar(MaquinaDeTeste(c.modelo));
    const auto r = retrato_de_energia();
    EXPECT_EQ(r.topologia.nucleos_fisicos, c.fisicos) << c.modelo;
    EXPECT_EQ(r.topologia.processadores_logicos, c.logicos) << c.modelo;
    EXPECT_EQ(r.topologia.classes, c.classes) << c.modelo;
    EXPECT_EQ(r.formato, c.formato) << c.modelo;
    EXPECT_EQ(r.controle, c.controle) << c.modelo;
  }
}

TEST_F(Modelo, TopologiaNeutraQuandoAConsultaFalha) {
  // A failure at either target must give the whole neutral topology, not a partly filled one.
  for (const char* alvo : {"tamanho", "leitura"}) {
    usar(MaquinaDeTeste().falha("sistema.nucleos_do_processador", alvo, so::ERRO_ACESSO_NEGADO));
    EXPECT_EQ(montar_modelo_da_maquina().topologia, TopologiaDaCpu{}) << alvo;
  }
}

TEST(TopologiaDosRegistros, TamanhoZeroParaEMascaraForaDoBufferSeIgnora) {
  // The first record's mask 0x0F has four bits set, which gives 4 logical processors. The shorter
  // second record still counts as a core of class 0 but adds no logical processors, hence 2 cores
  // and 4 processors.
  std::vector<std::uint8_t> b(48 + 32, 0);
  b[4] = 48, b[9] = 1, b[30] = 1, b[32] = 0x0F;
  // The second record claims two group masks but ends inside the first.
  b[48 + 4] = 32, b[48 + 9] = 0, b[48 + 30] = 2;
  EXPECT_EQ(topologia_dos_registros(b), (TopologiaDaCpu{2, 4, {{0, 1}, {1, 1}}}));
  std::vector<std::uint8_t> parado(96, 0);
  // A record of size zero would not advance the walk, so reading has to stop there instead of
  // looping forever.
  parado[4] = 0;
  EXPECT_EQ(topologia_dos_registros(parado), TopologiaDaCpu{});
}

TEST_F(Modelo, RetratoSemPlanoAtivoLegivelMantemORestante) {
  usar(MaquinaDeTeste().falha("processo.iniciar", "powercfg.exe /getactivescheme", so::ERRO_ACESSO_NEGADO));
  // Failing to read the active plan empties just the two plan fields; the topology is still filled
  // in.
  const auto r = retrato_de_energia();
  EXPECT_EQ(r.plano_ativo, std::nullopt);
  EXPECT_EQ(r.plano_ativo_nome, std::nullopt);
  EXPECT_EQ(r.topologia.nucleos_fisicos, 14u);
  usar(MaquinaDeTeste("notebook"));
  const auto n = retrato_de_energia();
  EXPECT_EQ(n.plano_ativo, "381b4222-f694-41f0-9685-ff5bb260df2e");
  EXPECT_EQ(n.plano_ativo_nome, "Equilibrado");
  EXPECT_EQ(n.na_tomada, false);
}

TEST(GeracaoRyzen, PeloNome) {
  // The generation is the first digit of a four-digit number that follows Ryzen: 5800X3D gives 5.
  // Five digits, three digits, or a number placed before the name give no value.
  const std::pair<const char*, std::optional<std::uint32_t>> casos[] = {
      {"AMD Ryzen 7 5800X3D 8-Core Processor", 5u}, {"AMD Ryzen 9 7950X", 7u},      {"AMD Ryzen 5 3600", 3u},
      {"AMD Ryzen 7 58000", std::nullopt},          {"AMD Ryzen AI 9 HX 370", std::nullopt},
      {"Intel(R) Core(TM) i5-14600K", std::nullopt}, {"5800 AMD RYZEN", std::nullopt}};
  for (const auto& [nome, esperado] : casos) EXPECT_EQ(geracao_ryzen_pelo_nome(nome), esperado) << nome;
}

}  // namespace
}  // namespace quelmo::energia
