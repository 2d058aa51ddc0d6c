// The quick frame measurement: which process is measured, for how long, and what the page gets.
#include "monitor/quadros_rapidos.hpp"

#include "comando_do_monitor.hpp"
#include "simulado/quadros/estado_quadros.hpp"

namespace quelmo::monitor {
namespace {

namespace sim = so::simulado;

// The shift turns MiB into bytes: 900 becomes 943,718,400. The name is also used to build the
// path, so it is copied, not moved.
sim::ProcessoSimulado processo(std::string nome, std::uint64_t mib) {
  sim::ProcessoSimulado p;
  p.nome = nome;
  p.caminho = "D:\\Jogos\\" + nome;
  p.usuario = "jogador";
  p.memoria_bytes = mib << 20;
  return p;
}

TEST(QuadrosRapidos, DuracaoLimitadaDe3A30) {
  // Each pair is the requested and the measured time. Requests below 3 seconds are raised to 3 and
  // those above 30 lowered to 30; 0 is therefore valid and means the shortest run.
  for (auto [pedido, medido] : {std::pair<std::uint64_t, std::uint64_t>{0, 3}, {2, 3}, {3, 3}, {17, 17}, {30, 30},
                                {31, 30}, {600, 30}})
    EXPECT_EQ(segundos_da_medicao_rapida(pedido), medido) << pedido;
}

// The clock runs ×10: the frame session's consumer must keep up with the machine's frames.
sim::MaquinaDeTeste maquina_com_jogos(bool elevado = true) {
  // Three processes contain GTA when case is ignored, with 50, 900 and 300 MiB. The frame model is
  // tied to gta5.exe alone, the largest, so the tests can tell whether the right one was picked.
  return sim::MaquinaDeTeste("desktop-gamer")
      .fator_do_relogio(10)
      .elevado(elevado)
      .processo(processo("GTAVLauncher.exe", 50))
      .processo(processo("gta5.exe", 900))
      .processo(processo("GTA5.exe", 300))
      .com([](sim::EstadoDaMaquina& e) {
        sim::ModeloDeQuadros m;
        m.processo = "gta5.exe";
        m.engasgos_por_minuto = 0;
        e.quadros.jogos.push_back(m);
      });
}

class MeasureFrames : public teste::ComandoDoMonitor {
 protected:
  MeasureFrames() : ComandoDoMonitor(maquina_com_jogos()) {}
};

TEST_F(MeasureFrames, TrechoDoNomeAchaOQueTemMaisMemoria) {
  // Matching ignores case, and memory breaks the tie: 900 MiB beats both the launcher and the
  // process spelled in capitals.
  const auto a = achar_processo_por_trecho("GTA");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->nome, "gta5.exe");
  EXPECT_FALSE(achar_processo_por_trecho("cs2"));
}

TEST_F(MeasureFrames, MedeOJogoAchadoComAsChavesNaOrdem) {
  // Asking for 0 seconds also exercises the lower limit through the command: the answer reports
  // about 3.
  auto r = chamar("measure_frames", {{"process", "GTA"}, {"seconds", 0}});
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> chaves;
  // The answer keeps its keys in insertion order, so this loop sees the order in which the command
  // wrote them.
  for (const auto& [k, v] : r->items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"fps", "frames", "seconds", "process", "pid", "frametime_mediano_ms",
                                              "low_1pct", "engasgos_por_minuto", "detalhe_confiavel", "saude"}));
  EXPECT_EQ((*r)["process"], "gta5.exe");
  EXPECT_EQ((*r)["pid"], achar_processo_por_trecho("gta5")->pid);
  EXPECT_NEAR((*r)["seconds"].get<double>(), 3, 0.5);
  // More than 100 frames in about 3 seconds only shows that frames are really arriving; the exact
  // rate isn't pinned.
  EXPECT_GT((*r)["frames"].get<std::uint64_t>(), 100u);
  ASSERT_TRUE((*r)["saude"].is_object());
  EXPECT_GT((*r)["saude"]["fps_medio"].get<double>(), 0);
}

// A process that isn't found gets a message for the player, while a fractional number of seconds
// or a missing process name is refused as an invalid argument, naming the argument and the
// command.
TEST_F(MeasureFrames, TextosDeRecusa) {
  auto nenhum = chamar("measure_frames", {{"process", "cs2"}, {"seconds", 5}});
  ASSERT_FALSE(nenhum);
  EXPECT_EQ(nenhum.error(), "Não encontrei nenhum processo com cs2 no nome. Abra o jogo antes de medir.");
  auto fracao = chamar("measure_frames", {{"process", "gta"}, {"seconds", 2.5}});
  ASSERT_FALSE(fracao);
  EXPECT_TRUE(fracao.error().starts_with("invalid args `seconds` for command `measure_frames`")) << fracao.error();
  auto sem_processo = chamar("measure_frames", {{"seconds", 5}});
  ASSERT_FALSE(sem_processo);
  EXPECT_TRUE(sem_processo.error().starts_with("invalid args `process` for command `measure_frames`"));
}

class MeasureFramesSemAdministrador : public teste::ComandoDoMonitor {
 protected:
  // The same machine and games with elevation turned off, so the missing permission is the only
  // difference from the fixture above.
  MeasureFramesSemAdministrador() : ComandoDoMonitor(maquina_com_jogos(false)) {}
};

TEST_F(MeasureFramesSemAdministrador, ExigeAdministrador) {
  // The game is running and the time is valid, which leaves the lack of administrator rights as
  // the one reason to refuse.
  auto r = chamar("measure_frames", {{"process", "GTA"}, {"seconds", 3}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "Medir quadros exige executar como administrador: o canal de eventos do Windows que informa cada quadro "
            "entregue só é aberto com essa permissão.");
}

}  // namespace
}  // namespace quelmo::monitor
