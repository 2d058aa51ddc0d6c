// The counter samplers, the NVIDIA sensors and the load probes: parsing of what PDH and NVML hand
// out (over a scripted counter library where the case needs exact items), their summaries, the
// sampler threads over the simulated PC, and the simulated PC's counters themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "base/textos.hpp"
#include "comum/esperar_no_relogio.hpp"
#include "medicao/amostrador_cpu.hpp"
#include "medicao/amostrador_gpu.hpp"
#include "medicao/contadores_ao_vivo.hpp"
#include "medicao/sondas_de_carga.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/plataforma.hpp"
#include "so/posix/relogio_escalado.hpp"

namespace quelmo::medicao {
namespace {

using so::simulado::EstadoDaMaquina;
using so::simulado::MaquinaDeTeste;

// A counter library that answers what the case scripted per English path, and caps percent values
// without PDH_FMT_NOCAP100 the way PDH does.
class PdhRoteirizado : public so::Contadores {
 public:
  // What one path answers: valor serves single counters, itens serves wildcard ones, and
  // percentual marks the values subject to the cap at 100.
  struct Resposta {
    std::optional<so::ValorPdh> valor;
    std::vector<so::ItemDoContador> itens;
    bool percentual = false;
  };
  // The handles given out are addresses of the values in this map. std::map does not move its
  // elements when others are inserted, so a case may script more paths, or change an answer, after
  // the counters are open; erasing an entry would leave its handle dangling.
  std::map<std::string, Resposta> respostas;
  std::vector<so::AdaptadorDxgi> adaptadores;
  int coletas = 0;

  void valor(const std::string& caminho, double v, bool percentual = false) {
    respostas[caminho].valor = so::ValorPdh{so::PDH_CSTATUS_VALID_DATA, v};
    respostas[caminho].percentual = percentual;
  }
  // Appends to the path's list, so a case that wants different items later has to clear itens
  // first.
  void item(const std::string& caminho, std::string_view nome, double v, so::StatusPdh status = so::PDH_CSTATUS_VALID_DATA) {
    respostas[caminho].itens.push_back({base::para_utf16(nome), false, status, v});
  }

  so::StatusPdh abrir_consulta(so::ConsultaPdh& q) override {
    q = 1;
    return so::PDH_OK;
  }
  // A path the case did not script is reported as an absent object, which is how a test takes a
  // counter away from the machine. The comparison is exact, including case and wildcards.
  so::StatusPdh adicionar_contador(so::ConsultaPdh, std::string_view caminho, so::ContadorPdh& c) override {
    auto it = respostas.find(std::string(caminho));
    if (it == respostas.end()) return so::PDH_CSTATUS_NO_OBJECT;
    c = reinterpret_cast<so::ContadorPdh>(&it->second);
    caminhos_[c] = std::string(caminho);
    return so::PDH_OK;
  }
  so::StatusPdh coletar(so::ConsultaPdh) override {
    ++coletas;
    return so::PDH_OK;
  }
  // A path scripted only with items has no single value and answers PDH_INVALID_DATA. The cap
  // depends on the format asked for: a percentage scripted as 120 reads 100 without
  // PDH_FMT_NOCAP100 and 120 with it.
  so::StatusPdh valor(so::ContadorPdh c, std::uint32_t formato, so::ValorPdh& saida) override {
    const auto& r = *reinterpret_cast<Resposta*>(c);
    if (!r.valor) return so::PDH_INVALID_DATA;
    saida = *r.valor;
    if (r.percentual && !(formato & so::PDH_FMT_NOCAP100)) saida.valor = std::min(saida.valor, 100.0);
    return so::PDH_OK;
  }
  // Hands over every scripted item untouched, including those with a bad status, a null name or a
  // NaN, so discarding them is left to the sampler under test.
  so::StatusPdh valores(so::ContadorPdh c, std::uint32_t, std::vector<so::ItemDoContador>& itens) override {
    itens = reinterpret_cast<Resposta*>(c)->itens;
    return so::PDH_OK;
  }
  so::StatusPdh fechar_consulta(so::ConsultaPdh) override { return so::PDH_OK; }
  std::int32_t adaptadores_dxgi(std::vector<so::AdaptadorDxgi>& saida) override {
    saida = adaptadores;
    return 0;
  }

 private:
  std::map<so::ContadorPdh, std::string> caminhos_;
};

class ComPdh : public ::testing::Test {
 protected:
  void SetUp() override { montar(MaquinaDeTeste()); }
  // The previous guard goes first, so the old platform is no longer installed when its machine is
  // replaced. The scripted counters are put in place before the new guard installs the platform.
  // Calling it again changes the machine but keeps pdh_ and what was scripted.
  void montar(MaquinaDeTeste m) {
    guarda_.reset();
    pc_ = m.criar();
    pc_.plataforma->contadores = pdh_;
    guarda_.emplace(pc_.plataforma);
  }
  std::shared_ptr<PdhRoteirizado> pdh_ = std::make_shared<PdhRoteirizado>();
  so::simulado::MaquinaPronta pc_;
  // Declared after pc_ so that it is destroyed before it: the platform is uninstalled while its
  // machine still exists.
  std::optional<so::GuardaDePlataforma> guarda_;
};

// The scripted library matches paths letter by letter, so these have to be exactly the ones the
// samplers ask for.
const std::string DESEMPENHO = R"(\Processor Information(_Total)\% Processor Performance)";
const std::string FREQUENCIA = R"(\Processor Information(_Total)\Processor Frequency)";
const std::string TEMPO = R"(\Processor Information(_Total)\% Processor Time)";
const std::string LIMITE = R"(\Processor Information(_Total)\% Performance Limit)";
const std::string FLAGS = R"(\Processor Information(_Total)\Performance Limit Flags)";
const std::string ESTACIONAMENTO = R"(\Processor Information(*)\Parking Status)";
const std::string ZONAS = R"(\Thermal Zone Information(*)\Temperature)";

TEST_F(ComPdh, AmostraDoProcessadorLeSoOQueEValido) {
  pdh_->valor(DESEMPENHO, 120, true);
  pdh_->valor(FREQUENCIA, 3000);
  pdh_->valor(TEMPO, 50, true);
  pdh_->valor(FLAGS, -3);
  // Zones report kelvin. 393 K gives 393 - 273.15 = 119.85 °C, the maximum expected below; 394 K
  // would give 120.85 °C, so that result also shows the reading above the accepted range was
  // dropped.
  for (auto [nome, k] : {std::pair{"\\_TZ.A", 0.0}, {"\\_TZ.B", 278.0}, {"\\_TZ.C", 279.0}, {"\\_TZ.D", 393.0}, {"\\_TZ.E", 394.0}})
    pdh_->item(ZONAS, nome, k);
  // A zone PDH marks invalid carries a leftover number: it is no reading.
  pdh_->item(ZONAS, "\\_TZ.F", 380.0, so::PDH_CSTATUS_INVALID_DATA);
  pdh_->item(ZONAS, "\\_TZ.G", std::nan(""));
  // Entries ending in _Total are sums, not cores, and must not be counted. That leaves 0,0, 0,1
  // and 1,0: three cores, of which 0,1 is parked (value 1), so two are awake. The invalid 1,1
  // below counts in neither figure.
  for (auto [nome, v] : {std::pair{"_Total", 0.0}, {"0,_Total", 0.0}, {"1,_Total", 0.0}, {"0,0", 0.0}, {"0,1", 1.0}, {"1,0", 0.0}})
    pdh_->item(ESTACIONAMENTO, nome, v);
  pdh_->item(ESTACIONAMENTO, "1,1", 0.0, so::PDH_CSTATUS_INVALID_DATA);
  // A name that is not valid UTF-16 (an unpaired surrogate) and a null name are skipped.
  pdh_->respostas[ESTACIONAMENTO].itens.push_back({std::u16string(1, char16_t(0xD800)), false, so::PDH_CSTATUS_VALID_DATA, 0});
  pdh_->respostas[ESTACIONAMENTO].itens.push_back({u"", true, so::PDH_CSTATUS_VALID_DATA, 0});

  auto consulta = open_cpu_counters();
  ASSERT_TRUE(consulta);
  EXPECT_FALSE(consulta->contadores[3]);  // % Performance Limit is not on this machine
  EXPECT_EQ(pdh_->coletas, 1);            // primed at opening
  const auto a = sample_cpu_counters(*consulta);
  EXPECT_EQ(a.desempenho_pct, 120.0);  // boost is not capped at 100
  EXPECT_EQ(a.frequencia_mhz, 3000.0);
  EXPECT_FALSE(a.limite_pct);
  // The scripted -3 saturates to zero; a wrapped conversion would turn on nearly every flag.
  EXPECT_EQ(a.flags_de_limite, 0u);
  ASSERT_TRUE(a.temperatura_c);
  EXPECT_NEAR(*a.temperatura_c, 119.85, 1e-9);
  EXPECT_EQ(a.nucleos_total, 3u);
  EXPECT_EQ(a.nucleos_acordados, 2u);
}

// Converting a negative, NaN or too large double to an unsigned integer is undefined in C++, so
// each of these needs a defined result: zero for the first two, the largest value for the last.
// Fractions are cut, not rounded.
TEST(ConversaoDeFlags, SaturaETrunca) {
  EXPECT_EQ(para_u64_saturado(-1), 0u);
  EXPECT_EQ(para_u64_saturado(std::nan("")), 0u);
  EXPECT_EQ(para_u64_saturado(6.9), 6u);
  EXPECT_EQ(para_u64_saturado(1e30), std::numeric_limits<std::uint64_t>::max());
}

// Leaves temperature, limit and flags empty, so each case fills in just the readings it is about.
AmostraDoProcessador amostra(double desempenho, double freq, double uso) {
  AmostraDoProcessador a;
  a.desempenho_pct = desempenho;
  a.frequencia_mhz = freq;
  a.uso_pct = uso;
  return a;
}

TEST(ResumoDoProcessador, ClocksEDescartadas) {
  // The reported clock is frequency times performance: 3000 x 120 % = 3600 and 3000 x 100 % =
  // 3000. The effective clock also multiplies by usage: 3600 x 50 % = 1800 and 3000 x 100 % =
  // 3000.
  std::vector<AmostraDoProcessador> v{amostra(120, 3000, 50), amostra(100, 3000, 100)};
  // A sample without frequency is discarded whole: neither its usage of 90, its 99 degrees nor its
  // limit of 10 may reach the summary. When it is the only sample, there is no summary at all.
  AmostraDoProcessador sem_frequencia = amostra(100, 0, 90);
  sem_frequencia.frequencia_mhz.reset();
  sem_frequencia.temperatura_c = 99;
  sem_frequencia.limite_pct = 10;
  v.push_back(sem_frequencia);
  const auto r = summarize_cpu_samples(v);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->amostras, 2u);
  EXPECT_EQ(r->amostras_descartadas, 1u);
  EXPECT_EQ(r->clock_reportado_mhz, 3300.0);  // (3600 + 3000) / 2
  EXPECT_EQ(r->clock_efetivo_mhz, 2400.0);    // (1800 + 3000) / 2
  EXPECT_EQ(r->uso_medio_pct, 75.0);
  EXPECT_FALSE(r->temperatura_max_c);
  EXPECT_FALSE(r->limite_medio_pct);
  EXPECT_FALSE(summarize_cpu_samples(std::vector<AmostraDoProcessador>{sem_frequencia}));
}

TEST(ResumoDoProcessador, TempoLimitadoECausas) {
  using Leituras = std::vector<std::pair<std::optional<std::uint64_t>, std::optional<double>>>;  // flags, limit %
  // An empty expectation means the machine did not give the reading, which is different from a
  // measured zero or false.
  struct Caso {
    Leituras leituras;
    std::optional<double> tempo_limitado;
    std::optional<bool> termico, eletrico;
  };
  // Runs of readings with the same flags (bit 1 thermal, bit 2 electric), all at a 100 % limit.
  const auto seguidas = [](std::initializer_list<std::pair<std::uint64_t, std::size_t>> grupos) {
    Leituras v;
    for (auto [flags, n] : grupos) v.insert(v.end(), n, {flags, 100.0});
    return v;
  };
  int n = 0;
  for (const auto& c : {
           // With no flags, a limit of 96 % does not count as limited and one of 94 % does. Any
           // flag also counts, even at 100 %, as with flag 4, which names neither cause. A cause
           // is reported from one reading in five: 1 of 5 is 20 % and passes, 1 of 6 rounds to 17
           // % and does not.
           Caso{{{0, 96}}, 0.0, false, false},
           Caso{{{0, 94}}, 100.0, false, false},
           Caso{{{4, 100}}, 100.0, false, false},
           Caso{{{2, 100}, {0, 100}, {0, 100}, {0, 100}, {0, 100}}, 20.0, false, true},
           Caso{{{2, 100}, {0, 100}, {0, 100}, {0, 100}, {0, 100}, {0, 100}}, 17.0, false, false},
           Caso{{{std::nullopt, std::nullopt}}, std::nullopt, std::nullopt, std::nullopt},
           // Each cause at one reading in five, just under and just over; alone and together.
           Caso{seguidas({{1, 1}, {0, 4}}), 20.0, true, false},
           Caso{seguidas({{1, 1}, {0, 5}}), 17.0, false, false},
           Caso{seguidas({{1, 2}, {0, 7}}), 22.0, true, false},
           Caso{seguidas({{3, 1}, {0, 4}}), 20.0, true, true},
           Caso{seguidas({{3, 1}, {0, 5}}), 17.0, false, false},
           Caso{seguidas({{3, 2}, {0, 7}}), 22.0, true, true},
           Caso{seguidas({{3, 1}, {1, 1}, {0, 8}}), 20.0, true, false},
           Caso{seguidas({{3, 1}, {2, 1}, {0, 8}}), 20.0, false, true},
       }) {
    SCOPED_TRACE(::testing::Message() << "caso " << ++n);
    std::vector<AmostraDoProcessador> v;
    for (auto [f, l] : c.leituras) {
      // Performance and frequency are filled in on every sample so that none is discarded and the
      // shares are taken over the full count.
      auto a = amostra(100, 3000, 20);
      a.flags_de_limite = f;
      a.limite_pct = l;
      v.push_back(a);
    }
    const auto r = summarize_cpu_samples(v);
    EXPECT_EQ(r->tempo_limitado_pct, c.tempo_limitado);
    EXPECT_EQ(r->limite_termico, c.termico);
    EXPECT_EQ(r->limite_eletrico, c.eletrico);
  }
}

// A temperature that never moves under load is taken for a stuck sensor and left out. It takes
// both eight readings and a usage of at least 10 %: eight at 9.9 %, or seven at 50 %, still report
// the value, with 27.85 rounded to 28.
TEST(ResumoDoProcessador, ZonaTravadaSoComOitoLeiturasECarga) {
  auto serie = [](int n, double uso) {
    std::vector<AmostraDoProcessador> v;
    for (int i = 0; i < n; ++i) {
      auto a = amostra(100, 3000, uso);
      a.temperatura_c = 27.85;
      v.push_back(a);
    }
    return summarize_cpu_samples(v)->temperatura_max_c;
  };
  EXPECT_FALSE(serie(8, 10));
  EXPECT_EQ(serie(8, 9.9), 28.0);
  EXPECT_EQ(serie(7, 50), 28.0);
}

// ---- Graphics and disk ----

const std::string MOTORES = R"(\GPU Engine(*)\Utilization Percentage)";
const std::string DEDICADA = R"(\GPU Adapter Memory(*)\Dedicated Usage)";
const std::string COMPARTILHADA = R"(\GPU Adapter Memory(*)\Shared Usage)";

TEST_F(ComPdh, AmostraDaPlacaSomaMotores3DEEscolheAPlaca) {
  // The two valid 3D items of the adapter add up to 130 and are capped at 100. The video decode
  // engine is not 3D, and the 99 has an invalid status, so neither enters the sum.
  pdh_->item(MOTORES, "pid_10_luid_0x00000000_0x0000C5F1_phys_0_eng_0_engtype_3D", 60);
  pdh_->item(MOTORES, "pid_11_luid_0x00000000_0x0000C5F1_phys_0_eng_0_engtype_3D", 70);
  pdh_->item(MOTORES, "pid_11_luid_0x00000000_0x0000C5F1_phys_0_eng_3_engtype_VideoDecode", 90);
  pdh_->item(MOTORES, "pid_12_luid_0x00000000_0x0000C5F1_phys_0_eng_0_engtype_3D", 99, so::PDH_CSTATUS_INVALID_DATA);
  // Both adapters use the same dedicated memory, and the shared list names them in the opposite
  // order. Getting 300 and not 900 shows that the shared figure is looked up by the chosen
  // adapter's key, not by its position.
  pdh_->item(DEDICADA, "luid_0x00000000_0x0000C5F1_phys_0", 2048.0 * 1048576);
  pdh_->item(DEDICADA, "luid_0x00000000_0x0000D2A4_phys_0", 2048.0 * 1048576);
  pdh_->item(COMPARTILHADA, "luid_0x00000000_0x0000D2A4_phys_0", 900.0 * 1048576);
  pdh_->item(COMPARTILHADA, "luid_0x00000000_0x0000C5F1_phys_0", 300.0 * 1048576);
  pdh_->valor(R"(\PhysicalDisk(_Total)\% Disk Time)", 130);
  // The counter is in seconds: 0.004 s becomes 4 ms.
  pdh_->valor(R"(\PhysicalDisk(_Total)\Avg. Disk sec/Transfer)", 0.004);
  auto c = abrir_contadores_da_placa();
  ASSERT_TRUE(c);
  const auto a = amostrar_contadores_da_placa(*c);
  EXPECT_EQ(a.gpu_3d_pct, 100.0);
  EXPECT_EQ(a.vram_dedicada_mb, 2048.0);
  EXPECT_EQ(a.vram_compartilhada_mb, 300.0);  // the first adapter of the tie
  EXPECT_EQ(a.disco_ocupado_pct, 100.0);
  EXPECT_DOUBLE_EQ(*a.disco_latencia_ms, 4.0);

  // A name only in the dedicated list gives no shared figure; no 3D engine gives no usage.
  pdh_->respostas[MOTORES].itens.clear();
  pdh_->item(MOTORES, "pid_11_luid_0x00000000_0x0000C5F1_phys_0_eng_1_engtype_Copy", 5);
  pdh_->respostas[COMPARTILHADA].itens.clear();
  const auto b = amostrar_contadores_da_placa(*c);
  EXPECT_FALSE(b.gpu_3d_pct);
  EXPECT_EQ(b.vram_dedicada_mb, 2048.0);
  EXPECT_FALSE(b.vram_compartilhada_mb);
}

TEST(ResumoDaPlaca, MotivosEMedias) {
  auto leitura = [](std::optional<std::uint64_t> motivos, std::uint32_t t) {
    LeituraNvml l;
    l.motivos = motivos;
    l.temperatura_c = t;
    l.potencia_w = 215.5;
    return l;
  };
  // The reading without reasons still counts for the temperature, (70 + 74 + 72 + 80) / 4 = 74,
  // but not for the reason shares, whose base is the three others. Each of those falls under a
  // single heading: 0x60 thermal, 0x88 hardware brake, 0x4 power cap, a third each. Two bits of
  // the same heading count once.
  const std::vector<LeituraNvml> v{leitura(0x60, 70), leitura(0x88, 74), leitura(0x4, 72), leitura(std::nullopt, 80)};
  const auto r = summarize_gpu_samples(v, 220.0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->amostras, 4u);
  EXPECT_EQ(r->temperatura_max_c, 80u);
  EXPECT_DOUBLE_EQ(*r->temperatura_media_c, 74.0);
  EXPECT_DOUBLE_EQ(*r->potencia_media_w, 215.5);
  EXPECT_FALSE(r->clock_medio_mhz);
  EXPECT_EQ(r->limite_w, 220.0);
  EXPECT_NEAR(r->pct_termico, 100.0 / 3, 1e-9);
  EXPECT_NEAR(r->pct_freio_de_hardware, 100.0 / 3, 1e-9);
  EXPECT_NEAR(r->pct_teto_de_energia, 100.0 / 3, 1e-9);
  EXPECT_TRUE(r->motivos_lidos);
  const auto sem = summarize_gpu_samples(std::vector<LeituraNvml>{leitura(std::nullopt, 90)}, std::nullopt);
  // The share is zero both when nothing was throttled and when the reasons could not be read;
  // motivos_lidos is what tells the two apart.
  EXPECT_FALSE(sem->motivos_lidos);
  EXPECT_EQ(sem->pct_termico, 0.0);
  EXPECT_FALSE(summarize_gpu_samples({}, 1.0));
}

// ---- NVML over the simulated PC ----

class Nvml : public ::testing::Test {
 protected:
  // The old guard is released before its machine is replaced, then the new platform is installed.
  // Counters swapped in pc_.plataforma after this call are seen by the samplers a test starts
  // later.
  void com(MaquinaDeTeste m) {
    guarda_.reset();
    pc_ = m.criar();
    guarda_.emplace(pc_.plataforma);
  }
  void TearDown() override {
    guarda_.reset();
  }
  so::simulado::MaquinaPronta pc_;
  std::optional<so::GuardaDePlataforma> guarda_;
};

TEST_F(Nvml, CarregaSoPorCaminhoCompletoDasPastasConhecidas) {
  struct Caso {
    std::optional<std::string> onde;  // where the machine's nvml.dll is
    bool carrega;
  };
  for (const auto& c : {Caso{std::nullopt, true},  // the driver's System32 copy
                        Caso{R"(C:\Program Files\NVIDIA Corporation\NVSMI\nvml.dll)", true},
                        Caso{R"(C:\Users\jogador\Downloads\nvml.dll)", false},
                        Caso{"nvml.dll", false},
                        Caso{"", false}}) {
    SCOPED_TRACE(c.onde.value_or("padrão"));
    // An empty text stands for a machine without the library, and no value for the driver's usual
    // place.
    com(MaquinaDeTeste().com([&](EstadoDaMaquina& e) { e.contadores.nvml = c.onde; }));
    EXPECT_EQ(!carregar_nvml().vazia(), c.carrega);
    const auto l = read_nvml_sensors(true);
    EXPECT_EQ(l.has_value(), c.carrega);
    if (l) {
      // Asking with true includes the throttle reasons; with false they are left empty, as a later
      // test checks.
      EXPECT_TRUE(l->potencia_w && l->temperatura_c && l->clock_mhz && l->uso_pct && l->motivos);
    }
  }
  // A bare file name would let Windows look in the application's and other folders, so each
  // candidate has to be a full path.
  for (const auto& caminho : caminhos_do_nvml()) EXPECT_TRUE(base::e_absoluto_windows(caminho)) << caminho;
}

TEST_F(Nvml, PastaDeProgramasRelativaNaoEntraNaBusca) {
  // Neither relative value may become a search path: the list falls back to the standard Program
  // Files folder, and only once, although both variables are bad.
  com(MaquinaDeTeste().ambiente("ProgramW6432", "Arquivos").ambiente("ProgramFiles", "Arquivos"));
  const auto caminhos = caminhos_do_nvml();
  ASSERT_EQ(caminhos.size(), 2u);
  EXPECT_EQ(caminhos[0], R"(C:\Windows\System32\nvml.dll)");
  EXPECT_EQ(caminhos[1], R"(C:\Program Files\NVIDIA Corporation\NVSMI\nvml.dll)");
}

TEST_F(Nvml, SemBibliotecaOuSemDriverAsLeiturasFaltamSemQuebrar) {
  // The two ways to have no sensors: the library is not there, or it loads and its initialisation
  // returns an error code. Both must leave the table empty instead of half filled.
  for (auto mudar : std::vector<std::function<void(EstadoDaMaquina&)>>{
           [](EstadoDaMaquina& e) { e.contadores.nvml = ""; },
           [](EstadoDaMaquina& e) {
             e.falhas.push_back({"nvml.iniciar", "*", {so::simulado::EfeitoDeFalha::Tipo::Codigo, 9, "", 0}, 0});
           }}) {
    com(MaquinaDeTeste().com(mudar));
    EXPECT_TRUE(carregar_nvml().vazia());
    EXPECT_FALSE(read_nvml_sensors(true));
    EXPECT_FALSE(limite_de_potencia_nvml());
    SinalDeParada parar;
    parar.parar();
    const auto coleta = rodar_amostrador_da_placa(parar);
    // The counters do exist on this machine, so the sampler returns a collection; only its
    // graphics card part is missing.
    ASSERT_TRUE(coleta);
    EXPECT_FALSE(coleta->resumo_da_placa);
    EXPECT_TRUE(coleta->motivos_da_placa.empty());
  }
}

TEST_F(Nvml, SemAFuncaoAntigaUsaADeEventos) {
  com(MaquinaDeTeste().com([](EstadoDaMaquina& e) {
    e.contadores.nvml_motivos_antigos = false;
    e.contadores.nvml_motivos = 0x20;
  }));
  ASSERT_FALSE(carregar_nvml().vazia());
  // Without the older function the table notes that the newer one is in use, and the reason bits
  // come through with the same meaning.
  EXPECT_EQ(carregar_nvml().motivos, TabelaNvml::Motivos::Novos);
  const auto l = read_nvml_sensors(true);
  ASSERT_TRUE(l && l->motivos);
  EXPECT_TRUE(*l->motivos & 0x20);
  EXPECT_FALSE(read_nvml_sensors(false)->motivos);
}

// ---- Sampler threads ----

// Counts the collections of the platform's counters, so a test knows how far a sampler got.
class ContandoColetas : public so::Contadores {
 public:
  explicit ContandoColetas(std::shared_ptr<so::Contadores> d) : d_(std::move(d)) {}
  // Atomic because the sampler's thread increments it while the test's thread reads it.
  std::atomic<int> coletas{0};
  so::StatusPdh abrir_consulta(so::ConsultaPdh& q) override { return d_->abrir_consulta(q); }
  so::StatusPdh adicionar_contador(so::ConsultaPdh q, std::string_view c, so::ContadorPdh& h) override {
    return d_->adicionar_contador(q, c, h);
  }
  so::StatusPdh coletar(so::ConsultaPdh q) override {
    const auto r = d_->coletar(q);
    // Counted after the real collection returns, so a test that sees n knows that n collections
    // have finished.
    ++coletas;
    return r;
  }
  so::StatusPdh valor(so::ContadorPdh c, std::uint32_t f, so::ValorPdh& v) override { return d_->valor(c, f, v); }
  so::StatusPdh valores(so::ContadorPdh c, std::uint32_t f, std::vector<so::ItemDoContador>& i) override {
    return d_->valores(c, f, i);
  }
  so::StatusPdh fechar_consulta(so::ConsultaPdh q) override { return d_->fechar_consulta(q); }
  std::int32_t adaptadores_dxgi(std::vector<so::AdaptadorDxgi>& s) override { return d_->adaptadores_dxgi(s); }

 private:
  std::shared_ptr<so::Contadores> d_;
};

bool esperar_coletas(const ContandoColetas& c, int n) {
  return quelmo::teste::ate_no_relogio([&] { return c.coletas >= n; });
}

// A hung NVML: the call ends at its deadline as a missing reading, the table's lock is free for the
// next caller, and the sampler keeps ticking; once the driver answers the readings come back.
so::simulado::RegraDeFalha travar_uma_vez(std::string operacao) {
  // The final 1 lets the rule act on a single call, after which it leaves the machine's list of
  // faults. One test relies on that to know that the call is already stuck.
  so::simulado::RegraDeFalha r{std::move(operacao), "*", {}, 1};
  r.efeito.tipo = so::simulado::EfeitoDeFalha::Tipo::Travar;
  return r;
}

// Whether `f` came back within the machine's limit; a hung one is let go so no thread outlives the test.
template <class T>
bool voltou(so::simulado::Maquina& m, std::future<T>& f) {
  const bool a_tempo =
      quelmo::teste::ate_no_relogio([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  // The result stays false even if releasing the call ends it. The release is needed because
  // destroying a future from std::async waits for its thread, and a call left hanging would hang
  // the whole test program. It is repeated so that a call that gets stuck later is let go too.
  if (!a_tempo) {
    quelmo::teste::ate_no_relogio([&] {
      m.liberar_travamentos();
      return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
  }
  return a_tempo;
}

TEST_F(Nvml, CargaQueNaoRespondeDeixaATabelaVaziaSemPrenderNinguem) {
  for (const char* operacao : {"nvml.iniciar", "nvml.dispositivo"}) {
    SCOPED_TRACE(operacao);
    com(MaquinaDeTeste().fator_do_relogio(20).falha(travar_uma_vez(operacao)));
    // Runs on another thread, so a load that never returned would fail the check below instead of
    // blocking the test. For the same reason voltou has to come before get, which waits without
    // limit.
    auto primeira = std::async(std::launch::async, [] { return carregar_nvml().vazia(); });
    ASSERT_TRUE(voltou(*pc_.maquina, primeira));
    EXPECT_TRUE(primeira.get());
    // The lock was not kept by the hung load: the next user gets the empty table at once.
    auto segunda = std::async(std::launch::async, [] { return read_nvml_sensors(true).has_value(); });
    ASSERT_TRUE(voltou(*pc_.maquina, segunda));
    EXPECT_FALSE(segunda.get());
    // A late answer does not fill the table: no NVML for the rest of the run.
    quelmo::teste::ate_no_relogio([&] {
      pc_.maquina->liberar_travamentos();
      return true;
    });
    // The hung call has been released by now, yet the table must stay as the first load left it.
    EXPECT_TRUE(carregar_nvml().vazia());
    EXPECT_FALSE(limite_de_potencia_nvml());
  }
}

TEST_F(Nvml, LeituraQueNaoRespondeFaltaNaAmostraEOAmostradorSegue) {
  for (const char* operacao : {"nvml.temperatura", "nvml.limite"}) {
    SCOPED_TRACE(operacao);
    com(MaquinaDeTeste().processo("cs2.exe").fator_do_relogio(20).falha(travar_uma_vez(operacao)));
    // Swapped in before the sampler starts, because it has to open its query through the counting
    // wrapper for the ticks to be visible here.
    auto contando = std::make_shared<ContandoColetas>(pc_.plataforma->contadores);
    pc_.plataforma->contadores = contando;
    // Loading the table beforehand makes the hang fall on the reading itself and not on the load,
    // which has its own test.
    ASSERT_FALSE(carregar_nvml().vazia());
    SinalDeParada parar;
    auto placa = std::async(std::launch::async, [&] { return rodar_amostrador_da_placa(parar); });
    // Ticks go on while the call is still out, and another reader is answered at once without it.
    const bool seguiu = esperar_coletas(*contando, 4);
    auto outra = std::async(std::launch::async, [] { return read_nvml_sensors(false).has_value(); });
    const bool outra_voltou = voltou(*pc_.maquina, outra);
    EXPECT_TRUE(seguiu);
    EXPECT_TRUE(outra_voltou);
    // The driver answers again: the later ticks carry readings.
    const int depois = contando->coletas + 3;
    const bool voltaram = quelmo::teste::ate_no_relogio([&] {
      pc_.maquina->liberar_travamentos();
      return contando->coletas >= depois;
    });
    parar.parar();
    // Released once more after the stop signal, so that no call still inside the driver delays the
    // sampler's return.
    pc_.maquina->liberar_travamentos();
    ASSERT_TRUE(voltou(*pc_.maquina, placa));
    EXPECT_TRUE(voltaram);
    const auto coleta = placa.get();
    ASSERT_TRUE(coleta && coleta->resumo_da_placa);
    EXPECT_TRUE(coleta->resumo_da_placa->temperatura_max_c);
    EXPECT_TRUE(coleta->resumo_da_placa->potencia_media_w);
    // Only the start's read of the limit was hung.
    EXPECT_EQ(coleta->resumo_da_placa->limite_w.has_value(), std::string_view(operacao) != "nvml.limite");
  }
}

// Two readers at once (a measurement's sampler and the live diagnosis tick on the same instants): the
// one that finds the other's call inside, still in time, waits for it and gets its own reading, so how
// many samples a summary holds does not depend on which thread the host ran first.
TEST_F(Nvml, LeituraQueEncontraOutraEmCursoEsperaPelaVezEGanhaASua) {
  com(MaquinaDeTeste().processo("cs2.exe").falha(travar_uma_vez("nvml.temperatura")));
  // The table is filled first so that both readers go straight to the reading, where the hang is
  // waiting.
  ASSERT_FALSE(carregar_nvml().vazia());
  auto primeira = std::async(std::launch::async, [] { return read_nvml_sensors(false); });
  // The first is inside the driver once it took the hang.
  ASSERT_TRUE(quelmo::teste::ate_no_relogio(
      [&] { return pc_.maquina->consultar([](const EstadoDaMaquina& e) { return e.falhas.empty(); }); }));
  auto segunda = std::async(std::launch::async, [] { return read_nvml_sensors(false); });
  // A second of the machine, well inside the first call's deadline: the second reader has asked by then.
  (void)quelmo::teste::ate_no_relogio(
      [&] { return segunda.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, std::chrono::seconds(1));
  // Let go before the first call's deadline; past it, that reader would get a missing reading
  // instead of a partial one.
  pc_.maquina->liberar_travamentos();
  ASSERT_TRUE(voltou(*pc_.maquina, primeira));
  ASSERT_TRUE(voltou(*pc_.maquina, segunda));
  const auto a = primeira.get();
  const auto b = segunda.get();
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  // The let-go call answered without its temperature; the second one read it.
  EXPECT_FALSE(a->temperatura_c);
  EXPECT_TRUE(b->temperatura_c);
}

TEST_F(Nvml, OAmostradorDoProcessadorParaLogoQueOSinalChega) {
  com(MaquinaDeTeste().processo("cs2.exe"));
  auto contando = std::make_shared<ContandoColetas>(pc_.plataforma->contadores);
  pc_.plataforma->contadores = contando;
  // An interval of hours of this clock: a sampler that waited it out would not end within the limit.
  SinalDeParada parar;
  auto cpu = std::async(std::launch::async, [&] { return rodar_amostrador_do_processador(parar, std::chrono::hours(10)); });
  // Waits until the sampler has opened and primed its counters, so the signal reaches it during
  // the long wait and not before it starts.
  ASSERT_TRUE(esperar_coletas(*contando, 1));
  parar.parar();
  ASSERT_EQ(cpu.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const auto amostras = cpu.get();
  // The signal may land before or after the first sample, depending on thread timing, so none and
  // one are both right. What matters is that it did not wait out the interval.
  ASSERT_LE(amostras.size(), 1u);
  if (!amostras.empty()) {
    EXPECT_TRUE(amostras[0].desempenho_pct && amostras[0].frequencia_mhz && amostras[0].uso_pct);
  }
}

TEST_F(Nvml, OAmostradorDaPlacaJuntaContadoresESensores) {
  com(MaquinaDeTeste().processo("cs2.exe"));
  auto contando = std::make_shared<ContandoColetas>(pc_.plataforma->contadores);
  pc_.plataforma->contadores = contando;
  SinalDeParada parar;
  auto placa = std::async(std::launch::async, [&] { return rodar_amostrador_da_placa(parar); });
  ASSERT_TRUE(esperar_coletas(*contando, 3));  // primed, then two ticks
  parar.parar();
  ASSERT_EQ(placa.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const auto coleta = placa.get();
  ASSERT_TRUE(coleta && coleta->gpu_3d_medio_pct && coleta->resumo_da_placa);
  // The game in the simulated process list is what puts load on the 3D engine.
  EXPECT_GT(*coleta->gpu_3d_medio_pct, 50.0);
  EXPECT_GE(coleta->resumo_da_placa->amostras, 2u);
  EXPECT_TRUE(coleta->resumo_da_placa->motivos_lidos);
  EXPECT_FALSE(coleta->motivos_da_placa.empty());
  // Disk and card are read in the same tick, so both series have to be equally long.
  EXPECT_EQ(coleta->disco_ocupado.size(), coleta->resumo_da_placa->amostras);
  EXPECT_EQ(coleta->resumo_da_placa->limite_w, 220.0);
}

// The signal is checked before the first sample. The card's sampler still returns a collection, an
// empty one, because its counters did open.
TEST_F(Nvml, SinalAntesDeComecarNaoTiraAmostra) {
  com(MaquinaDeTeste());
  SinalDeParada parar;
  parar.parar();
  EXPECT_TRUE(rodar_amostrador_do_processador(parar, std::chrono::hours(10)).empty());
  const auto coleta = rodar_amostrador_da_placa(parar);
  ASSERT_TRUE(coleta);
  EXPECT_FALSE(coleta->gpu_3d_medio_pct);
  EXPECT_TRUE(coleta->disco_ocupado.empty());
  EXPECT_FALSE(coleta->resumo_da_placa);
}

// With no counters the card's sampler returns no collection at all, unlike the empty one given
// when it is stopped early; callers can tell the two situations apart.
TEST_F(Nvml, SemContadoresOAmostradorVoltaNaHora) {
  com(MaquinaDeTeste().com([](EstadoDaMaquina& e) { e.contadores.pdh = false; }));
  SinalDeParada parar;
  EXPECT_TRUE(rodar_amostrador_do_processador(parar, std::chrono::hours(10)).empty());
  EXPECT_FALSE(rodar_amostrador_da_placa(parar));
  EXPECT_FALSE(open_cpu_counters());
}

// ---- The simulated PC's counters ----

TEST_F(Nvml, ContadoresDoPcSimuladoSeguemOJogoEOsContadoresDeTaxa) {
  com(MaquinaDeTeste());
  auto& pdh = *so::contadores();
  so::ConsultaPdh q = 0;
  ASSERT_EQ(pdh.abrir_consulta(q), so::PDH_OK);
  so::ContadorPdh tres_d = 0, desempenho = 0, ausente = 0;
  // The path the foreground-game detection uses, with a partial wildcard.
  ASSERT_EQ(pdh.adicionar_contador(q, R"(\GPU Engine(*engtype_3D)\Utilization Percentage)", tres_d), so::PDH_OK);
  ASSERT_EQ(pdh.adicionar_contador(q, DESEMPENHO, desempenho), so::PDH_OK);
  // The object exists and the counter does not, which gives a different status from that of an
  // unknown object.
  EXPECT_EQ(pdh.adicionar_contador(q, R"(\Processor Information(_Total)\Inventado)", ausente), so::PDH_CSTATUS_NO_COUNTER);
  so::ValorPdh v;
  pdh.coletar(q);
  // A rate needs two collections.
  EXPECT_EQ(pdh.valor(desempenho, so::PDH_FMT_DOUBLE, v), so::PDH_INVALID_DATA);

  (void)pc_.maquina->mudar([&](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    so::simulado::ProcessoSimulado p;
    p.pid = so::simulado::novo_id(e);
    p.nome = "cs2.exe";
    p.threads.resize(1);
    p.threads[0].tid = so::simulado::novo_id(e);
    e.processos.push_back(p);
    return {};
  });
  // The new process was appended, so it is the last of the list.
  const auto pid = pc_.maquina->consultar([](const EstadoDaMaquina& e) { return e.processos.back().pid; });
  pdh.coletar(q);
  std::vector<so::ItemDoContador> itens;
  ASSERT_EQ(pdh.valores(tres_d, so::PDH_FMT_DOUBLE, itens), so::PDH_OK);
  // The closing underscore keeps the match to the whole number: pid_12_ does not match an item of
  // process 123.
  const std::u16string do_jogo = base::para_utf16("pid_" + std::to_string(pid) + "_");
  // Returns a pointer into the list it was given, which stops being valid when the list is
  // refilled; that is why it is called again after each reading.
  auto do_jogo_em = [&](const std::vector<so::ItemDoContador>& lista) -> const so::ItemDoContador* {
    for (const auto& i : lista)
      if (i.nome.starts_with(do_jogo)) return &i;
    return nullptr;
  };
  // The game's engine appeared since the previous collection: no rate yet.
  ASSERT_NE(do_jogo_em(itens), nullptr);
  EXPECT_EQ(do_jogo_em(itens)->status, so::PDH_CSTATUS_INVALID_DATA);
  pdh.coletar(q);
  ASSERT_EQ(pdh.valores(tres_d, so::PDH_FMT_DOUBLE, itens), so::PDH_OK);
  EXPECT_EQ(do_jogo_em(itens)->status, so::PDH_CSTATUS_VALID_DATA);
  EXPECT_GT(do_jogo_em(itens)->valor, 50.0);
  // The engine's adapter is one DXGI lists.
  std::vector<so::AdaptadorDxgi> adaptadores;
  ASSERT_EQ(pdh.adaptadores_dxgi(adaptadores), 0);
  // One side is cut out of the counter's instance name, the other is built from DXGI's two
  // numbers. They have to be written identically, since comparing these texts is how a counter is
  // tied to a card.
  EXPECT_EQ(chave_luid(do_jogo_em(itens)->nome, true), luid_em_texto(adaptadores[0].luid_alto, adaptadores[0].luid_baixo));
  // A boosting processor: capped at 100 unless asked not to.
  ASSERT_EQ(pdh.valor(desempenho, so::PDH_FMT_DOUBLE, v), so::PDH_OK);
  EXPECT_EQ(v.valor, 100.0);
  ASSERT_EQ(pdh.valor(desempenho, so::PDH_FMT_DOUBLE | so::PDH_FMT_NOCAP100, v), so::PDH_OK);
  EXPECT_GT(v.valor, 100.0);
  EXPECT_EQ(pdh.fechar_consulta(q), so::PDH_OK);
  // A closed query is refused by its status instead of being collected again.
  EXPECT_EQ(pdh.coletar(q), so::PDH_INVALID_HANDLE);
}

// ---- Live-diagnosis sampler ----

class TabelaFixa : public FonteDeProcessos {
 public:
  explicit TabelaFixa(std::vector<UsoDeProcesso> p) : p_(std::move(p)) {}
  void atualizar() override { ++atualizacoes; }
  const std::vector<UsoDeProcesso>& processos() const override { return p_; }
  int atualizacoes = 0;

 private:
  std::vector<UsoDeProcesso> p_;
};

const std::string UTILIDADE = R"(\Processor Information(*)\% Processor Utility)";
const std::string OCIOSO = R"(\PhysicalDisk(_Total)\% Idle Time)";

TEST_F(ComPdh, AoVivoPorPlacaENucleo) {
  // Eight logical processors set the divisor for the process shares checked below.
  montar(MaquinaDeTeste().com([](EstadoDaMaquina& e) { e.processador.logicos = 8; }));
  // The card to pick is the last one listed, after a software renderer and an adapter with 128 MB,
  // so position cannot decide it. Descriptions come as fixed buffers: the name ends at the first
  // null character, which drops the "lixo" after it, and outer spaces are trimmed. 12 << 30 bytes
  // are 12288 MB.
  pdh_->adaptadores = {
      {0, std::u16string(u"  Microsoft Basic Render Driver\0\0", 32), 0x1414, 0, 0, 0, 1ull << 30, 0, 0xD2A4, 2},
      {0, std::u16string(u"Intel(R) UHD\0lixo", 17), 0x8086, 0, 128ull << 20, 0, 0, 0, 0x1111, 0},
      {0, std::u16string(u" NVIDIA GeForce RTX 4070 \0", 26), 0x10DE, 0, 12ull << 30, 0, 0, 0, 0xC5F1, 0},
  };
  // On the monitored card the 3D engines give 30 + 20 = 50, with the -40 adding nothing. Copy
  // gives 70 even though its name is in upper case, so overall usage is 70, the busier of the two.
  // The 99 on the other adapter must not appear in either.
  pdh_->item(MOTORES, "pid_1_luid_0x00000000_0x0000C5F1_phys_0_eng_0_engtype_3D", 30);
  pdh_->item(MOTORES, "pid_2_luid_0x00000000_0x0000C5F1_phys_0_eng_0_engtype_3D", 20);
  pdh_->item(MOTORES, "pid_2_LUID_0X00000000_0X0000C5F1_PHYS_0_ENG_1_ENGTYPE_COPY", 70);
  pdh_->item(MOTORES, "pid_3_luid_0x00000000_0x00001111_phys_0_eng_0_engtype_3D", 99);
  pdh_->item(MOTORES, "pid_4_luid_00000000_0000C5F1_phys_0_eng_0_engtype_3D", 99);  // not a LUID: ignored
  pdh_->item(MOTORES, "pid_5_luid_0x00000000_0x0000C5F1_phys_0_eng_2_engtype_3D", -40);
  pdh_->item(DEDICADA, "luid_0x00000000_0x0000C5F1_phys_0", 6144.0 * 1048576);
  pdh_->item(DEDICADA, "luid_0x00000000_0x00001111_phys_0", 9999.0 * 1048576);
  // Only 0,0 and 0,1 are cores. The first is capped from 120 to 100, and the core count comes from
  // this list, two, not from the machine's eight.
  for (auto [nome, v] : {std::pair{"_Total", 50.0}, {"0,_Total", 50.0}, {"0,0", 120.0}, {"0,1", 10.0}}) pdh_->item(UTILIDADE, nome, v);
  pdh_->valor(R"(\Processor Information(_Total)\% Processor Utility)", 104);
  pdh_->valor(DESEMPENHO, 130);
  pdh_->valor(FREQUENCIA, 3000);
  // Busy time is what idle time leaves of 100, kept between 0 and 100: an idle of 103 gives 0, and
  // the -2 used later gives 100.
  pdh_->valor(OCIOSO, 103);
  pdh_->valor(R"(\Memory\% Committed Bytes In Use)", 101);

  auto c = abrir_contadores();
  ASSERT_TRUE(c) << c.error();
  ASSERT_TRUE(c->placa);
  EXPECT_EQ(*c->placa, (PlacaMonitorada{"NVIDIA GeForce RTX 4070", "0x00000000_0x0000c5f1", 12288}));
  // The sampler must leave out this program, the System process and the process in
  // pid_deixado_de_fora, here the game.
  const std::uint32_t proprio = so::processos().pid_proprio();
  auto tabela = std::make_unique<TabelaFixa>(std::vector<UsoDeProcesso>{
      {100, "jogo.exe", 400}, {4, "System", 90}, {proprio, "QUELMO.exe", 80}, {200, "a.exe", 50}, {201, "b.exe", 25},
      {202, "c.exe", 10}, {203, "d.exe", 5}});
  // Ownership moves to the counters on the next line; this plain pointer stays valid only until
  // the table is reset further down.
  auto* t = tabela.get();
  c->tabela = std::move(tabela);
  c->pid_deixado_de_fora = 100;

  const auto a = amostrar_contadores(*c);
  EXPECT_EQ(a.gpu_3d_pct, 50.0);
  EXPECT_EQ(a.gpu_pct, 70.0);
  EXPECT_EQ(a.vram_usada_mb, 6144.0);
  EXPECT_FALSE(a.vram_compartilhada_mb);
  EXPECT_EQ(a.uso_por_nucleo, (std::vector<double>{100, 10}));
  EXPECT_EQ(a.nucleos, 2u);
  EXPECT_EQ(a.cpu_nucleo_max_pct, 100.0);
  EXPECT_EQ(a.cpu_total_pct, 100.0);
  // 3000 MHz x 130 % = 3900.
  EXPECT_EQ(a.clock_efetivo_mhz, 3900.0);
  EXPECT_EQ(a.clock_nominal_mhz, 3000.0);
  EXPECT_EQ(a.disco_ocupado_pct, 0.0);
  // Unlike the processor figures, the commit percentage is passed on above 100.
  EXPECT_EQ(a.commit_pct, 101.0);
  EXPECT_FALSE(a.ram_disponivel_mb);
  // Usage is in percent of one core and becomes a share of the whole processor: 50 / 100 / 8 =
  // 0.0625. Only the three heaviest are kept, so d.exe is cut.
  EXPECT_EQ(a.processos, (std::vector<ProcessoPesado>{{"a.exe", 0.0625}, {"b.exe", 0.03125}, {"c.exe", 0.0125}}));
  EXPECT_EQ(t->atualizacoes, 1);

  pdh_->valor(OCIOSO, -2);
  // A frequency of zero is no reading, so both clocks are missing instead of being shown as 0 MHz.
  pdh_->valor(FREQUENCIA, 0);
  c->tabela.reset();
  const auto b = amostrar_contadores(*c);
  EXPECT_EQ(b.disco_ocupado_pct, 100.0);
  EXPECT_FALSE(b.clock_efetivo_mhz);
  EXPECT_FALSE(b.clock_nominal_mhz);
  EXPECT_TRUE(b.processos.empty());
  const auto j = json::escrever(b);
  // The process list is written as an empty array and not omitted. The per-core values are not
  // written, although the cores are still scripted.
  EXPECT_TRUE(j["processos"].is_array());
  EXPECT_FALSE(j.contains("uso_por_nucleo"));
}

TEST_F(ComPdh, AoVivoSemPlacaMonitoradaUsaAMaisOcupada) {
  pdh_->item(MOTORES, "pid_1_luid_0x00000000_0x0000AAAA_phys_0_eng_0_engtype_3D", 40);
  pdh_->item(MOTORES, "pid_1_luid_0x00000000_0x0000BBBB_phys_0_eng_0_engtype_3D", 40);
  pdh_->item(DEDICADA, "luid_0x00000000_0x0000AAAA_phys_0", 1.0 * 1048576);
  pdh_->item(DEDICADA, "luid_0x00000000_0x0000BBBB_phys_0", 2.0 * 1048576);
  auto c = abrir_contadores();
  ASSERT_TRUE(c);
  // DXGI lists nothing in this case, so there is no card to monitor and each sample has to choose
  // an adapter from the counters alone.
  EXPECT_FALSE(c->placa);
  const auto a = amostrar_contadores(*c);
  EXPECT_EQ(a.gpu_pct, 40.0);
  EXPECT_EQ(a.vram_usada_mb, 2.0);  // the last adapter in key order among equals
}

TEST(ChaveLuid, Formas) {
  // The key is written in lower case so that it compares equal whatever case the counter used.
  // Names that are cut short, lack the luid part or lack the 0x marks give no key.
  EXPECT_EQ(chave_luid(u"pid_4321_luid_0x00000000_0x0000C5F1_phys_0_eng_0_engtype_3D", true), "0x00000000_0x0000c5f1");
  EXPECT_EQ(chave_luid(u"luid_0x00000000_0x0000C5F1_phys_0", false), "0x00000000_0x0000c5f1");
  EXPECT_EQ(chave_luid(u"luid_0x1", false), std::nullopt);
  EXPECT_EQ(chave_luid(u"pid_1_eng_0", true), std::nullopt);
  EXPECT_EQ(chave_luid(u"luid_ab_cd_phys", true), std::nullopt);
  // The high half is signed; -1 has to come out as its eight hexadecimal digits, without a minus
  // sign.
  EXPECT_EQ(luid_em_texto(-1, 0xC5F1), "0xffffffff_0x0000c5f1");
}

TEST(AoVivoSemPlataforma, SemContadoresDizQueNaoAbriram) {
  auto pc = MaquinaDeTeste().com([](EstadoDaMaquina& e) { e.contadores.pdh = false; }).criar();
  so::GuardaDePlataforma g(pc.plataforma);
  auto c = abrir_contadores();
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), "Os contadores de desempenho do Windows não abriram nesta máquina.");
}

// ---- Load probes ----

TEST(SondasDeCarga, PassoDeCargaEDeterministico) {
  // Repeats the 2000 rounds here instead of calling shared code, so any change to the load is
  // noticed. Timings of the step are comparable only while it does exactly the same work.
  std::uint64_t x = SEMENTE_DA_CARGA;
  for (int i = 0; i < 2000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    x *= 0x9E3779B97F4A7C15ull;
  }
  EXPECT_EQ(passo_de_carga(SEMENTE_DA_CARGA), x);
}

TEST(SondasDeCarga, RajadasDevolvemOPeriodoDoTemporizador) {
  auto pc = MaquinaDeTeste().criar();
  so::GuardaDePlataforma g(pc.plataforma);
  // The count of 1 ms timer requests still open is read from this clock type, so the cast is
  // checked before it is used.
  auto* relogio = dynamic_cast<so::posix::RelogioEscalado*>(&pc.maquina->relogio());
  ASSERT_NE(relogio, nullptr);
  // Zero duration gives no cycles and a rate of 0, not the result of a division by zero, and
  // leaves no timer request open.
  const auto zero = sondar_rajadas(0, 10);
  EXPECT_TRUE(zero.ciclos_ms.empty());
  EXPECT_EQ(zero.ciclos_por_segundo, 0.0);
  EXPECT_EQ(relogio->periodos_de_1ms(), 0);

  const auto so_sono = sondar_rajadas(1, 0);
  ASSERT_FALSE(so_sono.ciclos_ms.empty());
  // With no work asked for, a cycle is only its sleep, which may run long but not under 3 ms.
  for (double ms : so_sono.ciclos_ms) EXPECT_GE(ms, 3.0);
  EXPECT_GT(so_sono.ciclos_por_segundo, 0.0);
  EXPECT_EQ(relogio->periodos_de_1ms(), 0);
}

TEST(SondasDeCarga, RespostaTemCincoRodadasDeDuzentas) {
  auto pc = MaquinaDeTeste().criar();
  so::GuardaDePlataforma g(pc.plataforma);
  const auto r = sondar_resposta_do_processador();
  ASSERT_EQ(r.size(), 5u);
  for (const auto& rodada : r) {
    ASSERT_EQ(rodada.size(), 200u);
    // A rate of zero would mean a step that was not timed, so each of the 200 values in a round
    // has to be positive.
    for (double taxa : rodada) EXPECT_GT(taxa, 0.0);
  }
}

}  // namespace
}  // namespace quelmo::medicao
