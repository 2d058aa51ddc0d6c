// The simulated processor's answer to the probe and the synthetic load, and the games' frames, under
// the processor settings of the scheme in force.
#include <gtest/gtest.h>

#include <numeric>

#include "so/plataforma.hpp"
#include "so/simulado/maquina.hpp"
#include "so/simulado/maquina_de_teste.hpp"
#include "so/simulado/modelo_de_quadros.hpp"
#include "so/simulado/registro_guardado.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;

constexpr const char* EQUILIBRADO = "381b4222-f694-41f0-9685-ff5bb260df2e";

std::string chave_do_ajuste(std::string_view guid) {
  return std::string(R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes\)") + EQUILIBRADO +
         R"(\54533251-82be-4824-96c1-47b60b740d00\)" + std::string(guid);
}

double media(const std::vector<double>& v, std::size_t de, std::size_t ate) {
  return std::accumulate(v.begin() + de, v.begin() + ate, 0.0) / static_cast<double>(ate - de);
}

TEST(CargaSimulada, RajadasSeguemOPlanoAtivo) {
  struct Caso {
    const char* nome;
    std::vector<std::pair<std::string, std::uint32_t>> valores;  // (setting GUID, AC value)
    double primeira_max, primeira_min;  // first slice over the sustained speed
    double sustentado_relativo;         // against the Balanced scheme's defaults
  };
  const std::vector<Caso> casos = {
      {"equilibrado como vem", {}, 0.5, 0.25, 1.0},
      {"minimo 100: ja começa no alto", {{"893dee8e-2bef-41e0-89c6-b55d0929964c", 100}}, 1.05, 0.95, 1.0},
      {"sem boost: sustenta menos", {{"be337238-0d82-4146-a960-4f3749d470c7", 0}}, 0.5, 0.25, 0.82},
      {"maximo 50: metade", {{"bc5038f7-23e0-4960-96da-33abaf5935ec", 50}}, 0.65, 0.25, 0.5},
  };
  double sustentado_padrao = 0;
  for (const auto& c : casos) {
    sim::MaquinaDeTeste m;
    for (const auto& [guid, v] : c.valores) m.valor(so::Raiz::HKLM, chave_do_ajuste(guid), "ACSettingIndex", sim::valor_dword(v));
    auto pc = m.fator_do_relogio(1000).criar();
    so::GuardaDePlataforma g(pc.plataforma);
    ASSERT_NE(so::carga(), nullptr);
    const auto rajadas = so::carga()->rajadas_de_resposta();
    ASSERT_EQ(rajadas.size(), 5u) << c.nome;
    for (const auto& r : rajadas) ASSERT_EQ(r.size(), 200u) << c.nome;
    const double sustentado = media(rajadas[0], 140, 200);
    const double primeira = rajadas[0][0] / sustentado;
    EXPECT_LE(primeira, c.primeira_max) << c.nome;
    EXPECT_GE(primeira, c.primeira_min) << c.nome;
    if (c.valores.empty()) sustentado_padrao = sustentado;
    EXPECT_NEAR(sustentado / sustentado_padrao, c.sustentado_relativo, 0.03) << c.nome;
  }
}

TEST(CargaSimulada, CargaSinteticaOcupaOTempoPedidoNoRelogioDaMaquina) {
  auto pc = sim::MaquinaDeTeste().fator_do_relogio(1000).criar();
  so::GuardaDePlataforma g(pc.plataforma);
  const auto antes = so::relogio().monotonico();
  const auto t = so::carga()->carga_em_tiques(3, so::carga()->unidades_em_4ms());
  const double passados = std::chrono::duration<double>(so::relogio().monotonico() - antes).count();
  EXPECT_GE(passados, 2.9);
  const double soma = std::accumulate(t.duracoes_ms.begin(), t.duracoes_ms.end(), 0.0);
  EXPECT_GE(soma, 3000);
  // 3 ms of sleep plus 4 ms of work at full speed, a little more while the clock climbs.
  EXPECT_GT(t.por_segundo, 100);
  EXPECT_LT(t.por_segundo, 145);
  EXPECT_TRUE(so::carga()->carga_em_tiques(0, 10).duracoes_ms.empty());
}

TEST(QuadrosSobOPlano, AjustesDaAtivacaoENucleosDeDesempenhoMudamOFps) {
  struct Caso {
    const char* nome;
    std::vector<std::pair<std::string, std::uint32_t>> ajustes_ativados;
    std::uint64_t afinidade;
    double fator_esperado;  // of the frame rate
  };
  const std::vector<Caso> casos = {
      {"nada ativado", {}, 0, 1.0},
      {"um ajuste que o jogo premia", {{"PERFINCTHRESHOLD", 30}}, 0, 1.03},
      {"os dois", {{"PERFINCTHRESHOLD", 30}, {"CPMINCORES", 50}}, 0, 1.03 * 1.02},
      {"outro valor nao conta", {{"PERFINCTHRESHOLD", 60}}, 0, 1.0},
      {"so nos nucleos de desempenho", {}, 4095, 1.1},
      {"desempenho mais um de eficiencia: nao", {}, 4095 | (1ull << 12), 1.0},
  };
  for (const auto& c : casos) {
    auto pc = sim::MaquinaDeTeste()
                  .processo("cs2.exe")
                  .com([&](sim::EstadoDaMaquina& e) {
                    for (auto& j : e.quadros.jogos)
                      if (j.processo == "cs2.exe") {
                        j.efeito_por_ajuste = {{"CPMINCORES", 50, 1.02}, {"PERFINCTHRESHOLD", 30, 1.03}};
                        j.fps_nos_nucleos_de_desempenho = 1.1;
                      }
                    if (!c.ajustes_ativados.empty())
                      e.quadros.ativacoes_de_plano.push_back({EQUILIBRADO, e.inicializado_utc_ns, true, c.ajustes_ativados});
                    for (auto& p : e.processos)
                      if (p.nome == "cs2.exe") p.afinidade = c.afinidade;
                  })
                  .criar();
    const auto jogos = sim::jogos_em_execucao(*pc.maquina);
    ASSERT_EQ(jogos.size(), 1u) << c.nome;
    const auto& j = jogos[0];
    EXPECT_NEAR(sim::fator_do_plano_em(j, 5'000'000'000) * j.fator_dos_nucleos, c.fator_esperado, 1e-9) << c.nome;
  }
}

// The clock ceiling a scheme leaves (boost, maximum state) slows the processor's part of a frame:
// a game the processor holds back loses frames, one the graphics card holds back does not.
TEST(QuadrosSobOPlano, TetoDoProcessadorSoFreiaOQueOProcessadorSegura) {
  struct Caso {
    const char* nome;
    std::vector<std::pair<std::string, std::uint32_t>> ajustes_ativados;
    bool mantida;
    double cpu_ms, gpu_ms;
    double fps_esperado;
  };
  const std::vector<Caso> casos = {
      {"equilibrado", {{"PERFBOOSTMODE", 2}, {"PROCTHROTTLEMAX", 100}}, true, 5, 2, 200},
      {"sem boost", {{"PERFBOOSTMODE", 0}}, true, 5, 2, 200 * 0.82},
      {"estado maximo 50", {{"PROCTHROTTLEMAX", 50}}, true, 5, 2, 100},
      {"ativacao que o Windows nao manteve", {{"PERFBOOSTMODE", 0}}, false, 5, 2, 200},
      {"a placa segura o jogo", {{"PERFBOOSTMODE", 0}}, true, 2, 5, 200},
  };
  constexpr std::int64_t frequencia = 10'000'000;
  for (const auto& c : casos) {
    auto pc = sim::MaquinaDeTeste()
                  .processo("cs2.exe")
                  .com([&](sim::EstadoDaMaquina& e) {
                    for (auto& j : e.quadros.jogos)
                      if (j.processo == "cs2.exe") {
                        j.cpu_ms = c.cpu_ms, j.gpu_ms = c.gpu_ms, j.ruido = 0.01, j.engasgos_por_minuto = 0;
                        j.custo_da_disputa = 0;
                      }
                    e.carga_base_pct = 0;
                    e.quadros.ativacoes_de_plano.push_back(
                        {EQUILIBRADO, e.inicializado_utc_ns + 1'000'000'000, c.mantida, c.ajustes_ativados});
                  })
                  .criar();
    const auto jogos = sim::jogos_em_execucao(*pc.maquina);
    ASSERT_EQ(jogos.size(), 1u) << c.nome;
    const auto quadros = sim::quadros_do_jogo(jogos[0], 10 * frequencia, 20 * frequencia, frequencia);
    EXPECT_NEAR(static_cast<double>(quadros.size()) / 10.0, c.fps_esperado, c.fps_esperado * 0.02) << c.nome;
  }
}

}  // namespace
}  // namespace quelmo::testes
