// The quick bottleneck: the verdict over hand-made readings, the script's output read back, and the
// command over the simulated PC.
#include "monitor/gargalo_rapido.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "acesso/powershell.hpp"
#include "comando_do_monitor.hpp"
#include "medicao/contadores_ao_vivo.hpp"
#include "scripts/gargalo_ps.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"
#include "simulado/hardware/estado_contadores.hpp"

namespace quelmo::monitor {
namespace {

namespace sim = so::simulado;

// The summary comes last and has a default, so a row that checks only the limit can leave it out.
struct CasoDeGargalo {
  const char* nome;
  LeiturasDoGargalo leituras;
  LimiteDeDesempenho limite;
  const char* resumo = nullptr;  // checked when given
};

// Builds one window holding a single reading of each kind. A nullopt for the card or the disk
// leaves that list empty, meaning never read, which the verdict treats differently from a reading
// of 0.
LeiturasDoGargalo leituras(double total, double maximo, std::optional<double> gpu, std::optional<double> disco,
                           double disponivel_gb = 8, std::optional<double> vram = std::nullopt,
                           std::optional<double> vram_total = std::nullopt) {
  LeiturasDoGargalo l;
  l.totais = {total};
  l.maximos = {maximo};
  if (gpu) l.gpus = {*gpu};
  if (disco) l.discos = {*disco};
  l.menor_disponivel_gb = disponivel_gb;
  l.vram_usada_mb = vram;
  l.vram_total_mb = vram_total;
  l.ram_total_gb = 16;
  // One script run is recorded even when it gave neither card nor disk. That separates "ran but
  // could not read", which ends as NaoIdentificado, from the default readings of the next test,
  // which are judged idle.
  l.scripts_rodados = 1;
  return l;
}

TEST(GargaloRapido, PrimeiraRegraQueValeDecide) {
  // Several rows meet more than one condition and so fix the order of the rules. Idle wins over
  // 0.4 GB of free RAM; low RAM wins over a full processor, card and disk; a disk at 92 wins over
  // a card at 99, and so does nearly full video memory. That last threshold lies between the two
  // neighbouring rows: 3900 / 4096 is 95.2 % and 3890 / 4096 is 94.97 %. A core at 97 counts as a
  // single-core limit with the average at 35, but no longer at 60.
  const CasoDeGargalo casos[] = {
      {"parada", leituras(5, 9, 3, 2), LimiteDeDesempenho::SemCarga, "A máquina está praticamente parada."},
      {"disco a 20 não é parada", leituras(10, 12, 10, 20), LimiteDeDesempenho::NaoIdentificado,
       "Nenhum recurso chegou perto do limite na janela medida."},
      {"placa a 96", leituras(12, 20, 96, 3), LimiteDeDesempenho::Gpu, "A placa de vídeo é o limite, trabalhando a 96%."},
      {"um núcleo a 97 com média 35", leituras(35, 97, 40, 3), LimiteDeDesempenho::CpuUmNucleo,
       "O processador é o limite, e por um núcleo só: o mais carregado está em 97% enquanto o conjunto fica em 35%."},
      {"um núcleo a 97 com média 60", leituras(60, 97, 40, 3), LimiteDeDesempenho::NaoIdentificado},
      {"todos a 95", leituras(95, 99, 40, 3), LimiteDeDesempenho::CpuTodos,
       "O processador é o limite: todos os núcleos em 95%."},
      {"3900 de 4096 MiB, mesmo com a placa a 99", leituras(40, 50, 99, 3, 8, 3900, 4096), LimiteDeDesempenho::MemoriaVideo},
      {"3890 de 4096 MiB: a placa decide", leituras(40, 50, 99, 3, 8, 3890, 4096), LimiteDeDesempenho::Gpu},
      {"memória da placa desconhecida", leituras(40, 50, 99, 3, 8, 3900, std::nullopt), LimiteDeDesempenho::Gpu},
      {"0.4 GiB livres antes do processador", leituras(99, 100, 99, 99, 0.4), LimiteDeDesempenho::MemoriaRam},
      {"ociosa com pouca memória ainda é parada", leituras(5, 9, 3, 2, 0.4), LimiteDeDesempenho::SemCarga},
      {"disco a 92", leituras(40, 50, 99, 92), LimiteDeDesempenho::Disco, "O disco é o limite."},
      // The script ran but never gave the card nor the disk: not an idle machine.
      {"sem placa nem disco", leituras(5, 9, std::nullopt, std::nullopt), LimiteDeDesempenho::NaoIdentificado,
       "Não consegui ler a placa de vídeo e o disco nesta medição."},
      {"sem placa nem disco, mas um núcleo no limite", leituras(30, 97, std::nullopt, std::nullopt),
       LimiteDeDesempenho::CpuUmNucleo},
      {"só o disco faltou", leituras(5, 9, 3, std::nullopt), LimiteDeDesempenho::SemCarga},
  };
  for (const auto& c : casos) {
    const auto a = decidir_gargalo(c.leituras);
    // The names are compared instead of the enum values so that a failure prints readable words.
    EXPECT_EQ(nome_do_limite(a.limite), nome_do_limite(c.limite)) << c.nome;
    if (c.resumo) { EXPECT_EQ(a.summary, c.resumo) << c.nome; }
    // Advice is required for every verdict in the table, including the ones that found no limit.
    EXPECT_FALSE(a.advice.empty()) << c.nome;
  }
}

// With no samples there is nothing to average or take a minimum of, and the result must still be a
// complete answer.
TEST(GargaloRapido, SemAmostraNenhumaEParadaComTudoZero) {
  const auto a = decidir_gargalo(LeiturasDoGargalo{});
  EXPECT_EQ(a.limite, LimiteDeDesempenho::SemCarga);
  EXPECT_EQ(a.samples, 0u);
  const auto j = json::escrever(a);
  // Free RAM that was never read comes out as 0.0, while an unknown video memory total comes out
  // as null. A reader of the JSON has to treat the two differently.
  EXPECT_EQ(j["ram_available_gb"], 0.0);
  EXPECT_TRUE(j["vram_total_mb"].is_null());
  std::vector<std::string> chaves;
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"limite", "summary", "advice", "cpu_total", "cpu_max_core", "gpu_percent",
                                              "vram_used_mb", "vram_total_mb", "ram_available_gb", "ram_total_gb",
                                              "disk_percent", "samples", "seconds"}));
  auto nao_finito = a;
  // JSON has no NaN or infinity. nlohmann would keep them as float values and write null only when
  // dumping, so is_null on the object shows that json::escrever itself already turned them into
  // null.
  nao_finito.cpu_total = std::nan("");
  nao_finito.vram_total_mb = std::numeric_limits<double>::infinity();
  const auto n = json::escrever(nao_finito);
  EXPECT_TRUE(n["cpu_total"].is_null());
  EXPECT_TRUE(n["vram_total_mb"].is_null());
}

TEST(GargaloRapido, SaidaDoScriptLida) {
  // Surrounding blanks and the line ending are accepted, an unknown key is ignored, and a null
  // counts as a reading that was not obtained.
  auto r = ler_raw_contadores("  {\"Gpu\":42.5,\"VramMb\":3000,\"Disco\":null,\"Outro\":1}\r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->gpu, 42.5);
  EXPECT_EQ(r->vram_mb, 3000);
  EXPECT_FALSE(r->disco);
  // Keys that are missing altogether read the same as null ones, so a partial answer is still a
  // valid one.
  auto parcial = ler_raw_contadores(R"({"Gpu":null})");
  ASSERT_TRUE(parcial);
  EXPECT_FALSE(parcial->gpu || parcial->vram_mb || parcial->disco);
  // Anything but a complete JSON object is refused: empty text, a bare null, an array, a cut-off
  // object, or an error message printed in place of the result.
  for (const char* ruim : {"", "null", "[1]", "{\"Gpu\":", "Get-CimInstance : erro"}) EXPECT_FALSE(ler_raw_contadores(ruim)) << ruim;
}

TEST(GargaloRapido, DuracaoLimitadaDe4A30) {
  // The length is clamped, not refused: 0 and 3 give 4, and 100 gives 30.
  for (auto [pedido, usado] : {std::pair<std::uint64_t, std::uint64_t>{0, 4}, {3, 4}, {4, 4}, {30, 30}, {100, 30}})
    EXPECT_EQ(segundos_do_gargalo(pedido), usado) << pedido;
}

class AnalyzeBottleneck : public teste::ComandoDoMonitor {
 protected:
  explicit AnalyzeBottleneck(sim::MaquinaDeTeste m = sim::MaquinaDeTeste("desktop-gamer")) : ComandoDoMonitor(std::move(m)) {}
};

TEST_F(AnalyzeBottleneck, ParadaComUmSoProcessoDePowerShell) {
  auto r = chamar("analyze_bottleneck", {{"seconds", 0}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["limite"], "SemCarga") << r->dump();
  // The 0 asked for was raised to the 4-second minimum, and the answer reports the time really
  // spent, which may be longer.
  EXPECT_GE((*r)["seconds"].get<double>(), 4);
  // How many samples fit in the window depends on how busy the machine running the test is.
  EXPECT_GE((*r)["samples"].get<std::uint64_t>(), 1u);
  EXPECT_EQ((*r)["vram_total_mb"].get<double>(), medicao::escolher_placa_monitorada()->vram_total_mb);
}

TEST_F(AnalyzeBottleneck, DezSegundosNumSoPowerShell) {
  // The counts are cleared first so that only the runs started by this command are compared below.
  sim::zerar_contagem_de_execucoes();
  auto r = chamar("analyze_bottleneck", {{"seconds", 10}});
  ASSERT_TRUE(r) << r.error();
  const auto contagem = sim::contagem_de_execucoes();
  // A name that never ran has no entry in the map and counts as 0.
  auto vezes = [&](const std::string& nome) {
    const auto it = contagem.por_nome.find(nome);
    return it == contagem.por_nome.end() ? 0u : it->second;
  };
  const auto scripts = vezes("script:" + std::string(ID_SCRIPT_DO_GARGALO));
  // A busy machine running the test fits fewer samples in the window; two already share the host.
  EXPECT_GE(scripts, 2u);
  // The stand-in runs each script block in a scope child of its own: one host plus one per script,
  // where one-shot runs would start two per script.
  EXPECT_LE(vezes("powershell.exe"), scripts + 1);
  // The host outlives the command, so it can still be found in the process list below.
  EXPECT_TRUE(acesso::host_powershell_ligado());
  std::uint32_t do_programa = 0;
  for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
    if (p.nome == "powershell.exe" && p.pai == so::processos().pid_proprio()) ++do_programa;
  EXPECT_EQ(do_programa, 1u);

  // The length has no default: leaving it out is an argument error.
  auto sem = chamar("analyze_bottleneck");
  ASSERT_FALSE(sem);
  EXPECT_TRUE(sem.error().starts_with("invalid args `seconds` for command `analyze_bottleneck`")) << sem.error();
}

class AnalyzeBottleneckComJogo : public AnalyzeBottleneck {
 protected:
  AnalyzeBottleneckComJogo()
      : AnalyzeBottleneck(sim::MaquinaDeTeste("desktop-gamer").processo("cs2.exe", "D:\\Jogos\\cs2.exe").com([](sim::EstadoDaMaquina& e) {
          e.contadores.cargas.push_back(sim::CargaSimulada{"cs2.exe", 30, 96, 2000, 3});
        })) {}
};

TEST_F(AnalyzeBottleneckComJogo, PlacaNoLimite) {
  auto r = chamar("analyze_bottleneck", {{"seconds", 4}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["limite"], "Gpu") << r->dump();
  // The measured percentage is not known beforehand, so the expected sentence is built from the
  // one in the answer, rounded to a whole number.
  EXPECT_EQ((*r)["summary"], fmt::format("A placa de vídeo é o limite, trabalhando a {:.0f}%.", (*r)["gpu_percent"].get<double>()));
  // The game's load alone puts 2000 MB on the card; the reading must be above that because it
  // covers the whole card, not just the game.
  EXPECT_GT((*r)["vram_used_mb"].get<double>(), 2000);
}

class AnalyzeBottleneckSemScript : public AnalyzeBottleneck {
 protected:
  AnalyzeBottleneckSemScript()
      : AnalyzeBottleneck(sim::MaquinaDeTeste("desktop-gamer").falha("script.gargalo", "*", so::ERRO_ACESSO_NEGADO)) {}
};

// A script that fails each time does not fail the command, and the otherwise quiet machine must
// not be called idle. The 0.0 for card and disk here means not read, so only the limit and the
// summary tell it from a true zero.
TEST_F(AnalyzeBottleneckSemScript, ScriptQueSempreFalhaNaoEParada) {
  auto r = chamar("analyze_bottleneck", {{"seconds", 4}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["limite"], "NaoIdentificado") << r->dump();
  EXPECT_EQ((*r)["summary"], "Não consegui ler a placa de vídeo e o disco nesta medição.");
  EXPECT_EQ((*r)["gpu_percent"], 0.0);
  EXPECT_EQ((*r)["disk_percent"], 0.0);
}

}  // namespace
}  // namespace quelmo::monitor
