// The busiest programs grouped by name, and the monitoring switch, as the page reads them.
#include "monitor/processos_ocupados.hpp"

#include <chrono>

#include "comando_do_monitor.hpp"
#include "so/plataforma.hpp"

namespace quelmo::monitor {
namespace {

medicao::TabelaDeProcessos::Linha linha(std::uint32_t pid, std::string nome, double cpu_de_um, std::uint64_t mib = 1) {
  medicao::TabelaDeProcessos::Linha l;
  l.processo.pid = pid;
  l.processo.nome = std::move(nome);
  l.processo.memoria_bytes = mib * 1048576;
  l.cpu_de_um_pct = cpu_de_um;
  return l;
}

TEST(ProcessosOcupados, InstanciasSomadasOrdemEstavelEOsOitoPrimeiros) {
  medicao::TabelaDeProcessos t;
  // Four logical processors: 40 % of one is 10 % of the machine.
  t.linhas = {linha(0, "System Idle Process", 380), linha(4, "System", 8),    linha(100, "chrome.exe", 40, 300),
              linha(101, "chrome.exe", 20, 200),    linha(102, "chrome.exe", 4, 100), linha(200, "Discord.exe", 8),
              linha(300, "a.exe", 0),               linha(301, "b.exe", 0),     linha(302, "c.exe", 0),
              linha(303, "d.exe", 0),               linha(304, "e.exe", 0),     linha(305, "f.exe", 0),
              linha(306, "g.exe", 0)};
  const auto r = agrupar_processos_ocupados(t, 4, {"discord.exe"});
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0], (ProcessoAgrupado{"chrome.exe", 16, 600, 3, false}));
  EXPECT_EQ(r[1], (ProcessoAgrupado{"Discord.exe", 2, 1, 1, true}));  // the Run key's name in another case
  // Ties keep the order the names were first met; pids 0 to 4 never appear.
  std::vector<std::string> resto;
  for (std::size_t i = 2; i < r.size(); ++i) resto.push_back(r[i].name);
  EXPECT_EQ(resto, (std::vector<std::string>{"a.exe", "b.exe", "c.exe", "d.exe", "e.exe", "f.exe"}));
}

TEST(ProcessosOcupados, PoucosNomesListamTodosEJson) {
  medicao::TabelaDeProcessos t;
  t.linhas = {linha(10, "x.exe", 50, 2), linha(11, "y.exe", 100, 1)};
  const auto j = json::escrever(agrupar_processos_ocupados(t, 0, {}));
  EXPECT_EQ(j.dump(), R"([{"name":"y.exe","cpu_percent":100.0,"ram_mb":1.0,"instances":1,"in_startup":false},)"
                      R"({"name":"x.exe","cpu_percent":50.0,"ram_mb":2.0,"instances":1,"in_startup":false}])");
}

so::simulado::ProcessoSimulado chrome(double cpu) {
  so::simulado::ProcessoSimulado p;
  p.nome = "chrome.exe";
  p.caminho = "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe";
  p.usuario = "jogador";
  p.cpu_pct = cpu;
  p.memoria_bytes = 100ull << 20;
  return p;
}

class TopProcesses : public teste::ComandoDoMonitor {
 protected:
  TopProcesses()
      // Real time: the use is a difference over the window, and at a fast clock the host's delay
      // between the machine's reading and the table's own stamp is a visible share of it.
      : ComandoDoMonitor(teste::MaquinaDeTeste("desktop-gamer")
                             .fator_do_relogio(1)
                             .com([](so::simulado::EstadoDaMaquina& e) {  // the template's own browser goes
                               std::erase_if(e.processos, [](const auto& p) { return p.nome == "chrome.exe"; });
                             })
                             .processo(chrome(10))
                             .processo(chrome(5))
                             .processo(chrome(1))) {}
};

TEST_F(TopProcesses, UsoEntreDuasLeiturasAgrupadoPorNome) {
  estado_.sistema.valor.executaveis_de_inicio = {"chrome.exe"};
  ASSERT_TRUE(chamar("top_processes"));
  so::relogio().dormir(std::chrono::seconds(3));
  auto r = chamar("top_processes");
  ASSERT_TRUE(r) << r.error();
  ASSERT_LE(r->size(), 8u);
  const nlohmann::ordered_json* c = nullptr;
  double anterior = 101;
  for (const auto& e : *r) {
    EXPECT_LE(e["cpu_percent"].get<double>(), anterior);
    anterior = e["cpu_percent"].get<double>();
    if (e["name"] == "chrome.exe") c = &e;
  }
  ASSERT_NE(c, nullptr) << r->dump();
  EXPECT_NEAR((*c)["cpu_percent"].get<double>(), 16, 0.2);
  EXPECT_EQ((*c)["instances"], 3);
  EXPECT_EQ((*c)["ram_mb"], 300.0);
  EXPECT_EQ((*c)["in_startup"], true);
}

TEST_F(TopProcesses, ChaveDeMonitoramento) {
  auto ligar = chamar("start_monitoring");
  ASSERT_TRUE(ligar);
  EXPECT_EQ(ligar->dump(), R"("Monitoring started")");
  EXPECT_TRUE(estado_.coletor.valor.monitorando);
  auto desligar = chamar("stop_monitoring");
  ASSERT_TRUE(desligar);
  EXPECT_EQ(desligar->dump(), R"("Monitoring stopped")");
  EXPECT_FALSE(estado_.coletor.valor.monitorando);
}

}  // namespace
}  // namespace quelmo::monitor
