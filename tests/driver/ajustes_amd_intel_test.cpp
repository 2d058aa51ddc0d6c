// The AMD and Intel options and panels over the recording fakes: the option texts, what reaches the
// driver, what the history keeps, and the vendor lock that a fault leaves broken.
// Machines run on a real-time clock unless a test times a hung call: the drivers' 5 s deadline is machine
// time, and a loaded host must not turn a slow save into "não respondeu a tempo".
#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <future>
#include <limits>
#include <optional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "comum/esperar_no_relogio.hpp"
#include "driver/ajustes_amd_intel.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/drivers.hpp"
#include "mudancas/historico.hpp"
#include "so/plataforma.hpp"
#include "simulado/hardware/drivers_simulados.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using mudancas::HistoricoCarregado;

// The simulated driver keeps its 3D features in a map keyed by the enum's numeric value, so both
// constants serve as keys into `recursos`.
constexpr std::uint32_t kFrtc = static_cast<std::uint32_t>(so::Recurso3dAmd::FrameRateTargetControl);
constexpr std::uint32_t kAntiLag = static_cast<std::uint32_t>(so::Recurso3dAmd::AntiLag);

// Gives a printable text either way. A call that unexpectedly succeeds then fails the comparison
// showing "(sucesso)", instead of asking a successful result for an error it does not hold.
template <class T>
std::string erro_em(const Resultado<T>& r) {
  return r ? std::string("(sucesso)") : r.error();
}

// Member order matters: the machine is built first, the guard then installs its platform, and only
// then is the history read, because `ler_historico_de_mudancas` takes no machine and works on
// whichever platform is installed. Moving `h` above `guarda` would read it before this machine is
// in place. Destruction runs in reverse, so the guard lets go before the machine dies.
struct NaAmd {
  sim::MaquinaPronta pc;
  so::GuardaDePlataforma guarda{pc.plataforma};
  HistoricoCarregado h = mudancas::ler_historico_de_mudancas();
  explicit NaAmd(sim::MaquinaDeTeste m = sim::MaquinaDeTeste("desktop-amd").fator_do_relogio(1)) : pc(m.criar()) {}
  sim::AmdSimulada amd() { return sim::ler_amd_simulada(*pc.maquina); }
  void definir(const sim::AmdSimulada& a) { sim::definir_amd_simulada(*pc.maquina, a); }
  std::vector<std::string> chamadas() { return sim::chamadas_do_driver(pc.plataforma->driver_amd.get()); }
  // Counts only calls that change the driver. Reads such as `esta_ligado` do not start with either
  // prefix, so a test can allow reading and still demand zero writes.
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
  // Two limits act in turn. The text must hold a number from 20 to 1000, otherwise it is unknown;
  // an accepted number is then brought into the driver's own range of 30 to 300. So 20 is written
  // as 30 and 1000 as 300, while 19 and 1001 are refused. Spaces around the whole text are
  // dropped, but one after the colon is not, and a number too large for 32 bits is refused, not
  // wrapped.
  for (const Caso& c : {Caso{"amd-frtc:20", 30}, Caso{"amd-frtc:1000", 300}, Caso{"amd-frtc:+60", 60},
                        Caso{"amd-frtc:060", 60}, Caso{" amd-frtc:90 ", 90}, Caso{"amd-frtc:19", {}},
                        Caso{"amd-frtc:1001", {}}, Caso{"amd-frtc:-60", {}}, Caso{"amd-frtc:", {}},
                        Caso{"amd-frtc:+", {}}, Caso{"amd-frtc: 60", {}}, Caso{" amd-frtc: 60", {}},
                        Caso{"amd-frtc:99999999999", {}}, Caso{"AMD-RSR", {}}}) {
    SCOPED_TRACE(c.texto);
    // A new machine for each case: an entry recorded by one limit would otherwise still be in the
    // history when the next text is tried.
    NaAmd d;
    auto r = driver::aplicar_opcao_amd(c.texto, d.h);
    if (!c.escrito) {
      // The refusal quotes the text exactly as it was given, leading space included, as the case "
      // amd-frtc: 60" shows.
      EXPECT_EQ(erro_em(r), std::string("não conheço o ajuste AMD \"") + c.texto + "\".");
      // The text is judged before the library is touched, so not even the load shows up among the
      // calls.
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
  // The second value is the on/off state and the third the number: the limiter starts switched off
  // but remembers 144. Both must survive, which is why the record further down reads "0:144" and
  // not just "0".
  a.recursos[kFrtc] = {true, false, 144};
  d.definir(a);
  ASSERT_TRUE(driver::aplicar_opcao_amd("amd-frtc:60", d.h));
  ASSERT_TRUE(driver::aplicar_opcao_amd("amd-frtc:90", d.h));
  // The second limit reuses the first one's entry. Had it recorded its own previous value, undoing
  // would stop at 60 and the user's 144 would be lost.
  ASSERT_EQ(d.h.entradas.size(), 1u);
  EXPECT_EQ(std::get<mudancas::DriverAmd>(d.h.entradas[0].changes[0]).valor_anterior, "0:144");
  EXPECT_EQ(d.amd().recursos.at(kFrtc).numero, 90);
  ASSERT_TRUE(mudancas::desfazer_do_historico("amd-frtc", d.h));
  EXPECT_EQ(d.amd().recursos.at(kFrtc), (sim::Recurso3dSimuladoAmd{true, false, 144}));
}

TEST(OpcaoAmd, FaixaImpossivelNaoMexeEmNada) {
  NaAmd d;
  sim::AmdSimulada a;
  // Minimum 300 over maximum 30 leaves no value that a request for 60 could be brought to, so the
  // apply must stop after reading the range and before writing. That is why only writes are
  // counted as zero here, not calls in general.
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
  // Anti-Lag starts switched on, so the record must say "1": an undo then has the user's own state
  // to go back to and does not switch off something that was on before QUELMO came.
  a.recursos[kAntiLag] = {true, true, 0};
  a.recursos[static_cast<std::uint32_t>(so::Recurso3dAmd::RadeonSuperResolution)] = {true, false, 0, false};
  d.definir(a);
  auto r = driver::aplicar_opcao_amd("amd-antilag", d.h);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->changes, (std::vector<std::string>{"driver AMD · amd-antilag (antes: ligado)"}));
  EXPECT_EQ(std::get<mudancas::DriverAmd>(d.h.entradas[0].changes[0]).valor_anterior, "1");
  // Taken after the first apply, so the equality below proves that the repeat is answered from the
  // history alone, without a single driver call.
  const auto antes = d.chamadas().size();
  auto de_novo = driver::aplicar_opcao_amd("amd-antilag", d.h);
  ASSERT_TRUE(de_novo);
  EXPECT_EQ(de_novo->message, "Este ajuste já está aplicado pelo QUELMO.");
  EXPECT_EQ(de_novo->changes_count, 0u);
  EXPECT_EQ(d.chamadas().size(), antes);
  // The leading space is accepted, so the refusal comes from the missing feature and not from an
  // unknown text. The history still holds only the Anti-Lag entry afterwards.
  EXPECT_EQ(erro_em(driver::aplicar_opcao_amd(" amd-rsr", d.h)),
            "Radeon Super Resolution não existe nesta placa ou neste driver.");
  EXPECT_EQ(d.h.entradas.size(), 1u);
}

TEST(OpcaoAmd, HistoricoQueNaoGravaDevolveODriverETiraDaMemoria) {
  // The driver write succeeds and the history save fails afterwards, when its file is renamed into
  // place. Code 5 is what surfaces as "os error 5" in the expected text.
  NaAmd d(sim::MaquinaDeTeste("desktop-amd").fator_do_relogio(1).falha("arquivos.renomear", "*changes*", 5, 1));
  const auto antes = d.amd();
  EXPECT_EQ(erro_em(driver::aplicar_opcao_amd("amd-frtc:60", d.h)), "Failed to replace change log: Acesso negado. (os error 5)");
  // The feature is compared whole, so both the on/off state and the number have to be back at
  // their starting values.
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
  // This second machine is built while `d` is still alive. Its guard takes over the installed
  // platform, so the panel and option calls from here on see a computer without an AMD card.
  NaAmd nvidia(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1));
  const auto sem = driver::painel_amd({"amd-afmf"});
  EXPECT_EQ(sem["estado"], "SemPlacaAmd");
  EXPECT_EQ(sem["nota"], "Estes ajustes são para placas AMD Radeon.");
  EXPECT_TRUE(sem["ajustes"].is_null());
  // The applied list is echoed even without a card, so changes recorded earlier remain visible in
  // the panel.
  EXPECT_EQ(sem["aplicados"].dump(), R"(["amd-afmf"])");
  EXPECT_EQ(erro_em(driver::aplicar_opcao_amd("amd-antilag", nvidia.h)), "Estes ajustes são para placas AMD Radeon.");
}

// The open keeps the first discrete GPU (else the first one obtained), asks for the lower of the
// runtime's version and 2.0.0.125, and hands every other interface back; what fails is kept for good.
TEST(AberturaAmd, PlacaGuardadaVersaoPedidaEInterfacesDevolvidas) {
  constexpr std::uint32_t I = so::GPUTYPE_INTEGRATED, D = so::GPUTYPE_DISCRETE, U = so::GPUTYPE_UNDEFINED;
  struct Caso {
    std::vector<std::uint32_t> gpus;
    std::optional<std::uint64_t> versao;
    const char* falha;  // an "amd.<call> <alvo>" rule, or empty
    const char* estado;
    const char* guardada;   // the servicos_3d call, or empty
    const char* pedida;     // the inicializar call
  };
  for (const Caso& c : {
           Caso{{I, D}, so::VERSAO_DA_ADLX, "", "Disponivel", "servicos_3d 1", "inicializar 0x000200000000007D"},
           Caso{{D, D}, 0x0002000000000050ULL, "", "Disponivel", "servicos_3d 0", "inicializar 0x0002000000000050"},
           Caso{{I, I}, 0x0003000000000001ULL, "", "Disponivel", "servicos_3d 0", "inicializar 0x000200000000007D"},
           Caso{{I, D}, std::nullopt, "amd.tipo_da_gpu 1", "Disponivel", "servicos_3d 0", "inicializar 0x000200000000007D"},
           Caso{{D, I}, 0, "amd.obter_gpu 0", "Disponivel", "servicos_3d 1", "inicializar 0x000200000000007D"},
           Caso{{D}, so::VERSAO_DA_ADLX, "amd.obter_gpu 0", "SemPlacaAmd", "", "inicializar 0x000200000000007D"},
           Caso{{}, so::VERSAO_DA_ADLX, "", "SemPlacaAmd", "", "inicializar 0x000200000000007D"},
           Caso{{U, D}, so::VERSAO_DA_ADLX, "amd.servicos_3d *", "NaoCarregou", "servicos_3d 1",
                "inicializar 0x000200000000007D"},
           Caso{{D}, so::VERSAO_DA_ADLX, "amd.listar_gpus *", "NaoCarregou", "", "inicializar 0x000200000000007D"},
       }) {
    SCOPED_TRACE(std::string(c.estado) + " " + c.guardada + " " + c.falha);
    auto m = sim::MaquinaDeTeste("desktop-amd").fator_do_relogio(1);
    // The rule text is cut at its first space: "amd.tipo_da_gpu 1" becomes the operation
    // `amd.tipo_da_gpu` and the target "1". An empty text adds no fault.
    if (*c.falha) {
      const std::string f = c.falha;
      m.falha(f.substr(0, f.find(' ')), f.substr(f.find(' ') + 1), 3);
    }
    NaAmd d(m);
    sim::AmdSimulada a;
    a.gpus = c.gpus;
    a.versao = c.versao;
    d.definir(a);
    // This state query makes the open happen, and the panel on the next line has to reuse its
    // outcome. That is what the single "carregar" below confirms, for failed opens too.
    EXPECT_EQ(mudancas::nome_do_estado_amd(mudancas::estado_da_adlx()), c.estado);
    EXPECT_EQ(driver::painel_amd({})["estado"], c.estado) << "kept, not opened again";
    const auto chamadas = d.chamadas();
    EXPECT_EQ(std::count(chamadas.begin(), chamadas.end(), "carregar"), 1);
    EXPECT_EQ(std::count(chamadas.begin(), chamadas.end(), std::string(c.pedida)), 1);
    const bool guardou = std::any_of(chamadas.begin(), chamadas.end(), [](const std::string& x) { return x.starts_with("servicos_3d"); });
    // Asking for the 3D services is what marks a card as kept. With {U, D} and a failing
    // `servicos_3d` the call is still made for card 1, but the state ends as NaoCarregou; without
    // a usable card it is never made.
    EXPECT_EQ(guardou, *c.guardada != 0);
    if (*c.guardada) { EXPECT_EQ(std::count(chamadas.begin(), chamadas.end(), std::string(c.guardada)), 1); }
    // Checked for every case, because an open that gives up halfway must also hand back what it
    // had already obtained.
    EXPECT_EQ(sim::interfaces_em_aberto(d.pc.plataforma->driver_amd.get()), std::vector<std::string>{});
  }
}

// The panel's sensors: one sample of the kept GPU, a failed or non-finite read as null, null as a
// whole without performance monitoring; every interface handed back after the reading and an apply.
TEST(PainelAmd, SensoresDaPlacaGuardada) {
  // Three ways for a reading to be absent are set up together: a clock read that fails, a hot spot
  // that is not a number, and a power value the card does not offer. Each must become null alone,
  // leaving its neighbours with their values.
  NaAmd d(sim::MaquinaDeTeste("desktop-amd").fator_do_relogio(1).falha("amd.ler_metrica", "clock", 3));
  sim::AmdSimulada a;
  a.sensores.ponto_quente = std::numeric_limits<double>::quiet_NaN();
  a.sensores.potencia = std::nullopt;
  d.definir(a);
  const auto p = driver::painel_amd({});
  EXPECT_EQ(p["sensores"].dump(), R"({"uso_pct":97.0,"temperatura_c":68.0,"ponto_quente_c":null,"clock_mhz":null,)"
                                  R"("potencia_w":null,"vram_usada_mb":7340})");
  // An apply after the panel reading takes interfaces of its own, so the empty list on the next
  // line covers both paths.
  ASSERT_TRUE(driver::aplicar_opcao_amd("amd-frtc:60", d.h));
  EXPECT_EQ(sim::interfaces_em_aberto(d.pc.plataforma->driver_amd.get()), std::vector<std::string>{});

  NaAmd sem;
  sim::AmdSimulada b;
  // Without performance monitoring only `sensores` becomes null. The settings are still read, so
  // the two parts of the panel fail independently.
  b.desempenho = false;
  sem.definir(b);
  const auto q = driver::painel_amd({});
  EXPECT_TRUE(q["sensores"].is_null());
  EXPECT_FALSE(q["ajustes"].is_null());
  EXPECT_EQ(sim::interfaces_em_aberto(sem.pc.plataforma->driver_amd.get()), std::vector<std::string>{});
}

// Intel adapters: the first non-null handle is the one used; only null handles is no Intel card, and
// no feature call goes to a null handle. The panel's reads come in their order.
TEST(AberturaIntel, AdaptadorNuloNaoContaComoPlaca) {
  struct Caso {
    std::vector<so::AdaptadorIntel> adaptadores;
    const char* estado;
    const char* usado;  // the usar_adaptador call, or empty
  };
  // With {0, 7} the null handle is skipped and 7 is used; with {3, 9} the first one wins. {0, 0}
  // has two entries and still counts as no Intel card, exactly like the empty list.
  for (const Caso& c : {Caso{{0, 7}, "Disponivel", "usar_adaptador 7"}, Caso{{3, 9}, "Disponivel", "usar_adaptador 3"},
                        Caso{{0, 0}, "SemPlacaIntel", ""}, Caso{{}, "SemPlacaIntel", ""}}) {
    SCOPED_TRACE(c.estado + std::string(" ") + c.usado);
    auto pc = sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    sim::IntelSimulada i;
    i.adaptadores = c.adaptadores;
    sim::definir_intel_simulada(*pc.maquina, i);
    auto h = mudancas::ler_historico_de_mudancas();
    // The panel must run before the apply: the positions 2, 3 and 4 checked below belong to the
    // open and to the panel's reads, and the apply's own calls come after them.
    const auto painel = driver::painel_intel({});
    EXPECT_EQ(painel["estado"], c.estado);
    auto r = driver::aplicar_ajuste_intel("intel-latencia", h);
    const auto chamadas = sim::chamadas_do_driver(pc.plataforma->driver_intel.get());
    if (*c.usado) {
      EXPECT_TRUE(r) << erro_em(r);
      EXPECT_EQ(chamadas.at(2), c.usado);
      // The panel reads the frame limit, then the low latency.
      EXPECT_TRUE(chamadas.at(3).starts_with("get_set_3d 2 get ")) << chamadas.at(3);
      EXPECT_TRUE(chamadas.at(4).starts_with("get_set_3d 16 get ")) << chamadas.at(4);
      EXPECT_FALSE(painel["ajustes"]["baixa_latencia"].is_null());
    } else {
      EXPECT_EQ(erro_em(r), "Estes ajustes são para placas de vídeo Intel.");
      EXPECT_TRUE(painel["ajustes"].is_null());
      EXPECT_TRUE(std::none_of(chamadas.begin(), chamadas.end(),
                               [](const std::string& x) { return x.starts_with("get_set_3d") || x.starts_with("usar"); }));
    }
  }
}

// Runs `f` on a thread and waits for it: a vendor mutex left held would hang the call, and that is
// a failure here, not a stuck suite.
template <class F>
auto sem_esperar_para_sempre(F f) {
  // The explicit launch policy matters: a deferred task would not start until `get`, and
  // `wait_for` would report it as deferred instead of ready. Sixty seconds of real time leaves
  // ample room above the drivers' 5 s deadline.
  auto futuro = std::async(std::launch::async, std::move(f));
  EXPECT_EQ(futuro.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "a vendor lock stayed held";
  return futuro.get();
}

// Builds a rule whose effect is to throw from inside the library call, as opposed to returning an
// error code. With the default target it applies whatever the call's argument is.
sim::RegraDeFalha lanca(std::string operacao, std::string alvo = "*") {
  sim::RegraDeFalha r{std::move(operacao), std::move(alvo), {}, 0};
  r.efeito.tipo = sim::EfeitoDeFalha::Tipo::Lancar;
  return r;
}

// A library call that throws inside (the open or a read or a write) breaks that vendor's access for
// good: the answer is the vendor's text, no write lands, nothing is recorded, the mutex is free (later
// calls answer at once) and the library is not opened again.
TEST(TravaDoFornecedor, FalhaDentroDaChamadaQuebraATravaSemMudarNada) {
  struct Caso {
    const char* operacao;
    bool na_abertura;
  };
  // The flag tells which path meets the fault first. A fault during the open is met by the state
  // query, which answers NaoCarregou; a fault in a read or a write is met by the first apply,
  // which answers the vendor's text.
  for (const Caso& c : {Caso{"amd.listar_gpus", true}, Caso{"amd.esta_ligado", false}, Caso{"amd.ligar", false},
                        Caso{"intel.iniciar", true}, Caso{"intel.get_set_3d", false}}) {
    SCOPED_TRACE(c.operacao);
    const bool amd = std::string_view(c.operacao).starts_with("amd.");
    auto pc = sim::MaquinaDeTeste("desktop-amd").fator_do_relogio(1).falha(lanca(c.operacao)).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    // Adds an Intel adapter to the AMD computer, so one machine serves the cases of both vendors.
    sim::definir_intel_simulada(*pc.maquina, sim::IntelSimulada{});
    const auto amd_antes = sim::ler_amd_simulada(*pc.maquina);
    const auto intel_antes = sim::ler_intel_simulada(*pc.maquina);
    auto h = mudancas::ler_historico_de_mudancas();
    const std::string travou = amd ? "o acesso ao driver AMD travou" : "o acesso ao driver Intel travou";
    const auto aplicar = [&](const char* opcao) {
      return sem_esperar_para_sempre([&] {
        return amd ? driver::aplicar_opcao_amd(opcao, h) : driver::aplicar_ajuste_intel(opcao, h);
      });
    };
    if (c.na_abertura) {
      const auto painel = sem_esperar_para_sempre([&] { return amd ? driver::painel_amd({}) : driver::painel_intel({}); });
      EXPECT_EQ(painel["estado"], "NaoCarregou");
    } else {
      EXPECT_EQ(erro_em(aplicar(amd ? "amd-antilag" : "intel-latencia")), travou);
    }
    // A different option from the first one, and it gets the same text: the whole vendor is shut
    // off, not just the feature that threw.
    EXPECT_EQ(erro_em(aplicar(amd ? "amd-rsr" : "intel-limite:60")), travou);
    const auto painel = sem_esperar_para_sempre([&] { return amd ? driver::painel_amd({}) : driver::painel_intel({}); });
    EXPECT_EQ(painel["estado"], "NaoCarregou");
    EXPECT_TRUE(painel["ajustes"].is_null());
    if (amd) { EXPECT_TRUE(painel["sensores"].is_null()); }
    // Both vendors are compared with their snapshots whichever one threw, so a write to the other
    // driver would be noticed too.
    EXPECT_EQ(sim::ler_amd_simulada(*pc.maquina), amd_antes);
    EXPECT_EQ(sim::ler_intel_simulada(*pc.maquina), intel_antes);
    EXPECT_TRUE(h.entradas.empty());
    const auto chamadas = amd ? sim::chamadas_do_driver(pc.plataforma->driver_amd.get())
                              : sim::chamadas_do_driver(pc.plataforma->driver_intel.get());
    EXPECT_EQ(std::count(chamadas.begin(), chamadas.end(), "carregar"), 1);
  }
}

// A call that never answers fails under the deadline and leaves the lock: the vendor answers at once
// while it hangs, and works again once it returns.
TEST(TravaDoFornecedor, ChamadaQueNaoRespondeSoltaATrava) {
  // The count of 1 makes the hang hit a single call, so once it is released later calls go through
  // normally.
  sim::RegraDeFalha amd{"amd.obter_recurso", "*", {}, 1};
  amd.efeito.tipo = sim::EfeitoDeFalha::Tipo::Travar;
  sim::RegraDeFalha intel{"intel.get_set_3d", "*", {}, 1};
  intel.efeito.tipo = sim::EfeitoDeFalha::Tipo::Travar;
  // The clock runs 20 times faster, so the 5 s deadline passes in about a quarter of a second of
  // real time.
  auto pc = sim::MaquinaDeTeste("desktop-amd").fator_do_relogio(20).falha(amd).falha(intel).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  sim::definir_intel_simulada(*pc.maquina, sim::IntelSimulada{});
  auto h = mudancas::ler_historico_de_mudancas();
  const std::string amd_sem_resposta = "o driver AMD não respondeu a tempo. Nada foi alterado.";
  const std::string intel_sem_resposta = "o driver Intel não respondeu a tempo. Nada foi alterado.";
  EXPECT_EQ(erro_em(driver::aplicar_opcao_amd("amd-antilag", h)), amd_sem_resposta);
  // The first call is still hanging here. Another option of the same vendor gets the same answer,
  // which shows that it was turned away and did not queue behind the hung call.
  EXPECT_EQ(erro_em(driver::aplicar_opcao_amd("amd-rsr", h)), amd_sem_resposta);
  EXPECT_EQ(erro_em(driver::aplicar_ajuste_intel("intel-latencia", h)), intel_sem_resposta);
  EXPECT_TRUE(driver::painel_amd({})["ajustes"].is_null());
  EXPECT_TRUE(h.entradas.empty());
  // Let go until both vendors answer again (the deadline may come before the calls even hang).
  Resultado<mudancas::OptimizationResult> r = falha(std::string("ainda não"));
  // Hangs are released again on every round, since a single release could come before the call has
  // reached the point where it hangs. `r` starts as an error, keeps the last answer, and the loop
  // ends at the first success.
  quelmo::teste::ate_no_relogio([&] {
    pc.maquina->liberar_travamentos();
    r = driver::aplicar_opcao_amd("amd-antilag", h);
    return bool(r);
  });
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(sim::ler_amd_simulada(*pc.maquina).recursos.at(kAntiLag).ligado);
  Resultado<mudancas::OptimizationResult> intel_de_volta = falha(std::string("ainda não"));
  quelmo::teste::ate_no_relogio([&] {
    pc.maquina->liberar_travamentos();
    intel_de_volta = driver::aplicar_ajuste_intel("intel-latencia", h);
    return bool(intel_de_volta);
  });
  EXPECT_TRUE(intel_de_volta) << intel_de_volta.error();
}

// The state query's open is a call like any other: one that never answers gives NaoCarregou at the
// deadline instead of keeping the panel, and the vendor's lock, for good; its outcome counts once it
// comes (here the machine's hung call ends in a time-out: the library did not start).
TEST(TravaDoFornecedor, AberturaQueNaoRespondeDaNaoCarregouNoPrazo) {
  struct Caso {
    const char* operacao;
    bool amd;
    const char* sem_resposta;
  };
  for (const Caso& c : {Caso{"amd.listar_gpus", true, "o driver AMD não respondeu a tempo. Nada foi alterado."},
                        Caso{"intel.iniciar", false, "o driver Intel não respondeu a tempo. Nada foi alterado."}}) {
    SCOPED_TRACE(c.operacao);
    sim::RegraDeFalha regra{c.operacao, "*", {}, 1};
    regra.efeito.tipo = sim::EfeitoDeFalha::Tipo::Travar;
    // Fast clock again, because this test also waits for the 5 s deadline to run out.
    auto pc = sim::MaquinaDeTeste("desktop-amd").fator_do_relogio(20).falha(regra).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    sim::definir_intel_simulada(*pc.maquina, sim::IntelSimulada{});
    auto h = mudancas::ler_historico_de_mudancas();
    const auto estado = [&] {
      return sem_esperar_para_sempre([&] { return c.amd ? driver::painel_amd({}) : driver::painel_intel({}); })["estado"];
    };
    const auto aplicar = [&] {
      return erro_em(sem_esperar_para_sempre([&] {
        return c.amd ? driver::aplicar_opcao_amd("amd-antilag", h) : driver::aplicar_ajuste_intel("intel-latencia", h);
      }));
    };
    EXPECT_EQ(estado(), "NaoCarregou");
    // The open is still pending, so an apply reports that the driver did not answer in time, and
    // not yet that it failed to load. The loop below relies on this difference between the two
    // texts.
    EXPECT_EQ(aplicar(), c.sem_resposta);
    const std::string nao_carregou = c.amd ? mudancas::nota_do_driver_amd(mudancas::EstadoAmd::NaoCarregou)
                                           : mudancas::nota_do_driver_intel(mudancas::EstadoIntel::NaoCarregou);
    // Repeats the apply until its error turns into the NaoCarregou note. That change of text shows
    // that the late outcome of the open was taken in, replacing the time-out answer.
    EXPECT_TRUE(quelmo::teste::ate_no_relogio([&] {
      pc.maquina->liberar_travamentos();
      return aplicar() == nao_carregou;
    }));
    EXPECT_EQ(estado(), "NaoCarregou");
    EXPECT_TRUE(h.entradas.empty());
  }
}

// ---- Intel ----

struct NaIntel {
  // The same order as in `NaAmd` applies: machine, guard, then history. The constructor body sets
  // the Intel state only after all three exist, yet before any driver call is made.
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
  // The spaces around "set" are needed: every feature call is logged as `get_set_3d`, reads
  // included, so searching for plain "set" would count the reads as writes.
  std::size_t escritas() {
    std::size_t n = 0;
    for (const auto& c : sim::chamadas_do_driver(pc.plataforma->driver_intel.get())) n += c.find(" set ") != std::string::npos;
    return n;
  }
};

TEST(AjusteIntel, BaixaLatenciaJaLigadaNaoEscreveEGuardaOModo) {
  // Mode 2 already counts as low latency switched on, so the apply leaves it alone. The record
  // keeps the exact mode as "e:2", because a plain on/off note could not tell it from mode 1.
  NaIntel d({{so::CTL_3D_FEATURE_LOW_LATENCY, 2}});
  auto r = driver::aplicar_ajuste_intel("intel-latencia", d.h);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(d.escritas(), 0u);
  EXPECT_EQ(std::get<mudancas::DriverIntel>(d.h.entradas[0].changes[0]).valor_anterior, "e:2");
  auto de_novo = driver::aplicar_ajuste_intel(" intel-latencia", d.h);
  ASSERT_TRUE(de_novo);
  EXPECT_EQ(de_novo->message, "Este ajuste já está aplicado pelo QUELMO.");

  // No feature value is set here. The option writes mode 1, and the undo writes 0, so the entry
  // remains in the map with the off value.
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
  // The frame limit packs two fields into 64 bits: 1 in the low half for switched on, and the FPS
  // in the high half. 144 with the limiter on is therefore 1 | (144 << 32), which the history
  // stores as "l:1:144".
  const std::uint64_t antes = 1ull | (static_cast<std::uint64_t>(144) << 32);
  NaIntel d({{so::CTL_3D_FEATURE_FRAME_LIMIT, antes}});
  ASSERT_TRUE(driver::aplicar_ajuste_intel("intel-limite:+60", d.h));
  // Read as decimal 90 despite the leading zero. It replaces 60 in the same history entry, so the
  // previous value stays the user's 144.
  ASSERT_TRUE(driver::aplicar_ajuste_intel("intel-limite:090", d.h));
  ASSERT_EQ(d.h.entradas.size(), 1u);
  EXPECT_EQ(std::get<mudancas::DriverIntel>(d.h.entradas[0].changes[0]).valor_anterior, "l:1:144");
  EXPECT_EQ(d.intel().recursos.at(so::CTL_3D_FEATURE_FRAME_LIMIT), 1ull | (90ull << 32));
  // Comparing the whole text also fixes the order of the keys. The low latency was never set on
  // this machine and reads as 0, not as null, because the adapter does answer for it.
  const auto p = driver::painel_intel(driver::ajustes_aplicados_com_prefixo(d.h, "intel-"));
  EXPECT_EQ(p.dump(), R"({"estado":"Disponivel","nota":"Encontrei o driver da Intel. Cada ajuste volta ao que era pelo )"
                      R"(Desfazer.","ajustes":{"baixa_latencia":0,"limite_ligado":true,"limite_fps":90},)"
                      R"("aplicados":["intel-limite"]})");
}

}  // namespace
}  // namespace quelmo::testes
