// The AMD and Intel options and panels over the recording fakes: the option texts, what reaches the
// driver, what the history keeps, and the vendor lock that a fault leaves broken.
// Machines run on a real-time clock unless a test times a hung call: the drivers' 5 s deadline is machine
// time, and a loaded host must not turn a slow save into "não respondeu a tempo".
#include <gtest/gtest.h>


#include <algorithm>
#include <memory>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "driver/ajustes_amd_intel.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/historico.hpp"
#include "so/plataforma.hpp"
#include "so/simulado/drivers_simulados.hpp"
#include "so/simulado/maquina.hpp"
#include "so/simulado/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using mudancas::HistoricoCarregado;

constexpr std::uint32_t kFrtc = static_cast<std::uint32_t>(so::Recurso3dAmd::FrameRateTargetControl);
constexpr std::uint32_t kAntiLag = static_cast<std::uint32_t>(so::Recurso3dAmd::AntiLag);

template <class T>
std::string erro_em(const Resultado<T>& r) {
  return r ? std::string("(sucesso)") : r.error();
}

struct NaAmd {
  sim::MaquinaPronta pc;
  so::GuardaDePlataforma guarda{pc.plataforma};
  HistoricoCarregado h = mudancas::ler_historico_de_mudancas();
  explicit NaAmd(sim::MaquinaDeTeste m = sim::MaquinaDeTeste("desktop-amd").fator_do_relogio(1)) : pc(m.criar()) {}
  sim::AmdSimulada amd() { return sim::ler_amd_simulada(*pc.maquina); }
  void definir(const sim::AmdSimulada& a) { sim::definir_amd_simulada(*pc.maquina, a); }
  std::vector<std::string> chamadas() { return sim::chamadas_do_driver(pc.plataforma->driver_amd.get()); }
  std::size_t escritas() {
    std::size_t n = 0;
    for (const auto& c : chamadas()) n += c.starts_with("ligar") || c.starts_with("definir_numero");
    return n;
  }
};

TEST(OpcaoAmd, TextosDoLimiteEOQueChegaAoDriver) {
  struct Caso {
    const char* texto;
    std::optional<std::int32_t> escrito;  // none: refused as unknown
  };
  for (const Caso& c : {Caso{"amd-frtc:20", 30}, Caso{"amd-frtc:1000", 300}, Caso{"amd-frtc:+60", 60},
                        Caso{"amd-frtc:060", 60}, Caso{" amd-frtc:90 ", 90}, Caso{"amd-frtc:19", {}},
                        Caso{"amd-frtc:1001", {}}, Caso{"amd-frtc:-60", {}}, Caso{"amd-frtc:", {}},
                        Caso{"amd-frtc:+", {}}, Caso{"amd-frtc: 60", {}}, Caso{" amd-frtc: 60", {}},
                        Caso{"amd-frtc:99999999999", {}}, Caso{"AMD-RSR", {}}}) {
    SCOPED_TRACE(c.texto);
    NaAmd d;
    auto r = driver::aplicar_opcao_amd(c.texto, d.h);
    if (!c.escrito) {
      EXPECT_EQ(erro_em(r), std::string("não conheço o ajuste AMD \"") + c.texto + "\".");
      EXPECT_TRUE(d.chamadas().empty());
      continue;
    }
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(d.amd().recursos.at(kFrtc).numero, *c.escrito);
    EXPECT_TRUE(d.amd().recursos.at(kFrtc).ligado);
  }
}

TEST(OpcaoAmd, LimiteTrocadoGuardaOValorDeAntesDoPrimeiro) {
  NaAmd d;
  sim::AmdSimulada a;
  a.recursos[kFrtc] = {true, false, 144};
  d.definir(a);
  ASSERT_TRUE(driver::aplicar_opcao_amd("amd-frtc:60", d.h));
  ASSERT_TRUE(driver::aplicar_opcao_amd("amd-frtc:90", d.h));
  ASSERT_EQ(d.h.entradas.size(), 1u);
  EXPECT_EQ(std::get<mudancas::DriverAmd>(d.h.entradas[0].changes[0]).valor_anterior, "0:144");
  EXPECT_EQ(d.amd().recursos.at(kFrtc).numero, 90);
  ASSERT_TRUE(mudancas::desfazer_do_historico("amd-frtc", d.h));
  EXPECT_EQ(d.amd().recursos.at(kFrtc), (sim::Recurso3dSimuladoAmd{true, false, 144}));
}

TEST(OpcaoAmd, FaixaImpossivelNaoMexeEmNada) {
  NaAmd d;
  sim::AmdSimulada a;
  a.faixa_minima = 300;
  a.faixa_maxima = 30;
  d.definir(a);
  EXPECT_EQ(erro_em(driver::aplicar_opcao_amd("amd-frtc:60", d.h)),
            "O driver informou uma faixa de FPS impossível. Nada foi alterado.");
  EXPECT_EQ(d.escritas(), 0u);
  EXPECT_TRUE(d.h.entradas.empty());
}

TEST(OpcaoAmd, LigadoAntesRegistraUmERepetirNaoTocaODriver) {
  NaAmd d;
  sim::AmdSimulada a;
  a.recursos[kAntiLag] = {true, true, 0};
  a.recursos[static_cast<std::uint32_t>(so::Recurso3dAmd::RadeonSuperResolution)] = {true, false, 0, false};
  d.definir(a);
  auto r = driver::aplicar_opcao_amd("amd-antilag", d.h);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->changes, (std::vector<std::string>{"driver AMD · amd-antilag (antes: ligado)"}));
  EXPECT_EQ(std::get<mudancas::DriverAmd>(d.h.entradas[0].changes[0]).valor_anterior, "1");
  const auto antes = d.chamadas().size();
  auto de_novo = driver::aplicar_opcao_amd("amd-antilag", d.h);
  ASSERT_TRUE(de_novo);
  EXPECT_EQ(de_novo->message, "Este ajuste já está aplicado pelo QUELMO.");
  EXPECT_EQ(de_novo->changes_count, 0u);
  EXPECT_EQ(d.chamadas().size(), antes);
  EXPECT_EQ(erro_em(driver::aplicar_opcao_amd(" amd-rsr", d.h)),
            "Radeon Super Resolution não existe nesta placa ou neste driver.");
  EXPECT_EQ(d.h.entradas.size(), 1u);
}

TEST(OpcaoAmd, HistoricoQueNaoGravaDevolveODriverETiraDaMemoria) {
  NaAmd d(sim::MaquinaDeTeste("desktop-amd").fator_do_relogio(1).falha("arquivos.renomear", "*changes*", 5, 1));
  const auto antes = d.amd();
  EXPECT_EQ(erro_em(driver::aplicar_opcao_amd("amd-frtc:60", d.h)), "Failed to replace change log: Acesso negado. (os error 5)");
  EXPECT_EQ(d.amd().recursos.at(kFrtc), (sim::Recurso3dSimuladoAmd{true, false, 0}));
  EXPECT_TRUE(d.h.entradas.empty());
  EXPECT_TRUE(driver::painel_amd(driver::ajustes_aplicados_com_prefixo(d.h, "amd-"))["aplicados"].empty());
}

TEST(PainelAmd, FaixaDoLimiteEMaquinaSemAmd) {
  NaAmd d;
  const auto p = driver::painel_amd({"amd-rsr"});
  EXPECT_EQ(p["estado"], "Disponivel");
  EXPECT_EQ(p["ajustes"]["limite_faixa"].dump(), "[30,300]");
  EXPECT_EQ(p["aplicados"].dump(), R"(["amd-rsr"])");
  NaAmd nvidia(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1));
  const auto sem = driver::painel_amd({"amd-afmf"});
  EXPECT_EQ(sem["estado"], "SemPlacaAmd");
  EXPECT_EQ(sem["nota"], "Estes ajustes são para placas AMD Radeon.");
  EXPECT_TRUE(sem["ajustes"].is_null());
  EXPECT_EQ(sem["aplicados"].dump(), R"(["amd-afmf"])");
  EXPECT_EQ(erro_em(driver::aplicar_opcao_amd("amd-antilag", nvidia.h)), "Estes ajustes são para placas AMD Radeon.");
}

// A library call that throws leaves the vendor's lock broken: every later use says so, nothing opened again.
struct AmdQueLanca : so::DriverAmd {
  int aberturas = 0;
  std::uint32_t abrir() override {
    ++aberturas;
    return 0;
  }
  so::ResultadoAdlx obter_recurso(so::Recurso3dAmd) override { throw std::runtime_error("driver caiu"); }
  so::ResultadoAdlx ligar(so::Recurso3dAmd, bool) override { return so::ADLX_OK; }
  so::ResultadoAdlx definir_numero(so::Recurso3dAmd, std::int32_t) override { return so::ADLX_OK; }
  void soltar_recurso(so::Recurso3dAmd) override {}
};
struct IntelQueLanca : so::DriverIntel {
  std::uint32_t abrir() override { return 0; }
  so::ResultadoIgcl get_set_3d(so::Pedido3dIntel&) override { throw std::runtime_error("driver caiu"); }
};

TEST(TravaDoFornecedor, FalhaDentroDaChamadaQuebraATrava) {
  auto pc = sim::MaquinaDeTeste("desktop-amd").fator_do_relogio(1).criar();
  auto amd = std::make_shared<AmdQueLanca>();
  pc.plataforma->driver_amd = amd;
  pc.plataforma->driver_intel = std::make_shared<IntelQueLanca>();
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto h = mudancas::ler_historico_de_mudancas();
  EXPECT_EQ(erro_em(driver::aplicar_opcao_amd("amd-antilag", h)), "o acesso ao driver AMD travou");
  EXPECT_EQ(erro_em(driver::aplicar_opcao_amd("amd-rsr", h)), "o acesso ao driver AMD travou");
  EXPECT_EQ(driver::painel_amd({})["estado"], "NaoCarregou");
  EXPECT_EQ(amd->aberturas, 1);
  EXPECT_EQ(erro_em(driver::aplicar_ajuste_intel("intel-latencia", h)), "o acesso ao driver Intel travou");
  EXPECT_EQ(driver::painel_intel({})["estado"], "NaoCarregou");
  EXPECT_TRUE(h.entradas.empty());
}

// A call that never answers fails under the deadline and leaves the lock: the vendor answers at once
// while it hangs, and works again once it returns.
TEST(TravaDoFornecedor, ChamadaQueNaoRespondeSoltaATrava) {
  sim::RegraDeFalha amd{"amd.obter_recurso", "*", {}, 1};
  amd.efeito.tipo = sim::EfeitoDeFalha::Tipo::Travar;
  sim::RegraDeFalha intel{"intel.get_set_3d", "*", {}, 1};
  intel.efeito.tipo = sim::EfeitoDeFalha::Tipo::Travar;
  auto pc = sim::MaquinaDeTeste("desktop-amd").fator_do_relogio(20).falha(amd).falha(intel).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  sim::definir_intel_simulada(*pc.maquina, sim::IntelSimulada{});
  auto h = mudancas::ler_historico_de_mudancas();
  const std::string amd_sem_resposta = "o driver AMD não respondeu a tempo. Nada foi alterado.";
  const std::string intel_sem_resposta = "o driver Intel não respondeu a tempo. Nada foi alterado.";
  EXPECT_EQ(erro_em(driver::aplicar_opcao_amd("amd-antilag", h)), amd_sem_resposta);
  EXPECT_EQ(erro_em(driver::aplicar_opcao_amd("amd-rsr", h)), amd_sem_resposta);
  EXPECT_EQ(erro_em(driver::aplicar_ajuste_intel("intel-latencia", h)), intel_sem_resposta);
  EXPECT_TRUE(driver::painel_amd({})["ajustes"].is_null());
  EXPECT_TRUE(h.entradas.empty());
  // Let go until both vendors answer again (the deadline may come before the calls even hang).
  Resultado<mudancas::OptimizationResult> r = falha(std::string("ainda não"));
  for (int i = 0; i < 500 && !r; ++i) {
    pc.maquina->liberar_travamentos();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    r = driver::aplicar_opcao_amd("amd-antilag", h);
  }
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(sim::ler_amd_simulada(*pc.maquina).recursos.at(kAntiLag).ligado);
  Resultado<mudancas::OptimizationResult> intel_de_volta = falha(std::string("ainda não"));
  for (int i = 0; i < 500 && !intel_de_volta; ++i) {
    pc.maquina->liberar_travamentos();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    intel_de_volta = driver::aplicar_ajuste_intel("intel-latencia", h);
  }
  EXPECT_TRUE(intel_de_volta) << intel_de_volta.error();
}

// ---- Intel ----

struct NaIntel {
  sim::MaquinaPronta pc;
  so::GuardaDePlataforma guarda{pc.plataforma};
  HistoricoCarregado h = mudancas::ler_historico_de_mudancas();
  explicit NaIntel(std::map<std::uint32_t, std::uint64_t> recursos = {})
      : pc(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1).criar()) {
    sim::IntelSimulada i;
    i.recursos = std::move(recursos);
    sim::definir_intel_simulada(*pc.maquina, i);
  }
  sim::IntelSimulada intel() { return sim::ler_intel_simulada(*pc.maquina); }
  std::size_t escritas() {
    std::size_t n = 0;
    for (const auto& c : sim::chamadas_do_driver(pc.plataforma->driver_intel.get())) n += c.find(" set ") != std::string::npos;
    return n;
  }
};

TEST(AjusteIntel, BaixaLatenciaJaLigadaNaoEscreveEGuardaOModo) {
  NaIntel d({{so::CTL_3D_FEATURE_LOW_LATENCY, 2}});
  auto r = driver::aplicar_ajuste_intel("intel-latencia", d.h);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(d.escritas(), 0u);
  EXPECT_EQ(std::get<mudancas::DriverIntel>(d.h.entradas[0].changes[0]).valor_anterior, "e:2");
  auto de_novo = driver::aplicar_ajuste_intel(" intel-latencia", d.h);
  ASSERT_TRUE(de_novo);
  EXPECT_EQ(de_novo->message, "Este ajuste já está aplicado pelo QUELMO.");

  NaIntel desligada;
  ASSERT_TRUE(driver::aplicar_ajuste_intel("intel-latencia", desligada.h));
  EXPECT_EQ(desligada.intel().recursos.at(so::CTL_3D_FEATURE_LOW_LATENCY), 1u);
  ASSERT_TRUE(mudancas::desfazer_do_historico("intel-latencia", desligada.h));
  EXPECT_EQ(desligada.intel().recursos.at(so::CTL_3D_FEATURE_LOW_LATENCY), 0u);
}

TEST(AjusteIntel, TextosDoLimiteETrocaDoLimite) {
  for (const char* ruim : {"intel-limite:19", "intel-limite:1001", "intel-limite:-60", "intel-limite:+",
                           "intel-limite:", "intel-limite: 60", "intel-outro"}) {
    NaIntel d;
    EXPECT_EQ(erro_em(driver::aplicar_ajuste_intel(ruim, d.h)), std::string("não conheço o ajuste Intel \"") + ruim + "\".");
    EXPECT_EQ(d.escritas(), 0u);
  }
  const std::uint64_t antes = 1ull | (static_cast<std::uint64_t>(144) << 32);
  NaIntel d({{so::CTL_3D_FEATURE_FRAME_LIMIT, antes}});
  ASSERT_TRUE(driver::aplicar_ajuste_intel("intel-limite:+60", d.h));
  ASSERT_TRUE(driver::aplicar_ajuste_intel("intel-limite:090", d.h));
  ASSERT_EQ(d.h.entradas.size(), 1u);
  EXPECT_EQ(std::get<mudancas::DriverIntel>(d.h.entradas[0].changes[0]).valor_anterior, "l:1:144");
  EXPECT_EQ(d.intel().recursos.at(so::CTL_3D_FEATURE_FRAME_LIMIT), 1ull | (90ull << 32));
  const auto p = driver::painel_intel(driver::ajustes_aplicados_com_prefixo(d.h, "intel-"));
  EXPECT_EQ(p.dump(), R"({"estado":"Disponivel","nota":"Encontrei o driver da Intel. Cada ajuste volta ao que era pelo )"
                      R"(Desfazer.","ajustes":{"baixa_latencia":0,"limite_ligado":true,"limite_fps":90},)"
                      R"("aplicados":["intel-limite"]})");
}

}  // namespace
}  // namespace quelmo::testes
