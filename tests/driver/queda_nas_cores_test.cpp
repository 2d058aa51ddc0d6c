// A colour apply killed at each of its changes to the machine: with per-game colours on, the next
// start gives every display and output its own colours back and leaves no kept values behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "../comum/filho_de_teste.hpp"
#include "driver/aplicacao_das_cores.hpp"
#include "so/plataforma.hpp"
#include "simulado/hardware/drivers_simulados.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"
#include "simulado/telas/telas_simulado.hpp"

namespace quelmo::driver {
namespace {

namespace fs = std::filesystem;
namespace sim = so::simulado;

constexpr const char* PASTA_DAS_CORES = "QUELMO_TESTE_CORES_PASTA";

TEST(QuedaNasCores, DISABLED_Filho) {
  const char* pasta = std::getenv(PASTA_DAS_CORES);
  if (!pasta) GTEST_SKIP();
  auto m = sim::abrir_maquina(pasta);
  if (!m) std::_Exit(10);
  so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
  (void)aplicar_cores({90, 30, -20, 120, 0});
  std::_Exit(0);
}

TEST(QuedaNasCores, AAberturaSeguinteDevolveAsCoresDeQualquerPonto) {
  bool terminou = false;
  int quedas = 0;
  for (int n = 1; n < 100 && !terminou; ++n) {
    const std::string pasta = sim::pasta_temporaria_de_teste() + "/quelmo-cores-" + std::to_string(::getpid()) + "-" +
                              std::to_string(n);
    fs::remove_all(pasta);
    struct Apagar {
      std::string p;
      ~Apagar() { fs::remove_all(p); }
    } apagar{pasta};
    {
      // Real time: the driver deadline counts on the machine's clock, and every process here reloads
      // the machine the other one changed.
      auto pc = sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1).na_pasta(pasta).criar();
      so::GuardaDePlataforma g(pc.plataforma);
      ASSERT_TRUE(salvar_perfil_de_cores(caminho_dos_perfis_de_cores(), "cs2", Ajuste{70, 0, 0, 100, 0}, true));
    }
    const pid_t pid = teste::iniciar_este_teste_como_filho("QuedaNasCores.DISABLED_Filho", {"QUELMO_PC_QUEDA=", PASTA_DAS_CORES},
                                                           {std::string(PASTA_DAS_CORES) + "=" + pasta,
                                                            "QUELMO_PC_QUEDA=" + std::to_string(n)});
    const int saida = teste::esperar_filho(pid);
    terminou = saida == 0;
    ASSERT_TRUE(terminou || saida == sim::CODIGO_DA_QUEDA) << "queda " << n << ": saída " << saida;
    if (!terminou) ++quedas;
    auto m = sim::abrir_maquina(pasta);
    ASSERT_TRUE(m) << m.error();
    so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
    devolver_cores_na_abertura();
    EXPECT_FALSE(so::arquivos().metadados(caminho_das_cores_originais())) << "queda " << n;
    for (const auto& [dispositivo, rampa] : sim::rampas_simuladas(**m))
      EXPECT_EQ(rampa, sim::rampa_identidade()) << "queda " << n << " " << dispositivo;
    for (const auto& s : sim::ler_nvidia_simulada(**m).saidas) EXPECT_EQ(s.atual, s.padrao) << "queda " << n;
  }
  EXPECT_TRUE(terminou) << "a aplicação nunca chegou ao fim";
  EXPECT_GT(quedas, 0) << "nenhuma queda caiu dentro da aplicação";
}

}  // namespace
}  // namespace quelmo::driver
