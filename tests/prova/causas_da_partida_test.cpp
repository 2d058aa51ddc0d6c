// The rules that turn the last match's windows into causes and gaps, and the hidden-cap slot.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "janelas_de_teste.hpp"
#include "prova/causas_da_partida.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::prova {
namespace {

using medicao::Gargalo;
using quelmo::teste::Janela;
using quelmo::teste::T;

// The gap these cases expect from windows made by lida with no eventos set. Windows that do carry
// eventos get another gap or none.
constexpr std::string_view FREIO_ANTIGO =
    "Estas partidas foram medidas antes de o QUELMO registrar o freio da placa: a próxima partida já traz.";

// Judges the windows as one match; unless a case says otherwise there are no known caps and the
// monitor runs at 144 Hz. p holds pointers into v, so v stays in a local that lives until
// julgar_partida has returned.
DiagnosticoDaPartida julgar(const std::vector<Janela>& js, TetosConhecidos tetos = {{}, 144}) {
  const auto v = quelmo::teste::janelas(js);
  JanelasDaPartida p;
  for (const auto& m : v) p.push_back(&m);
  return julgar_partida(p, tetos);
}

// A window with its bottleneck already read. Fields not set here keep Janela's defaults, and
// windows made without quando share the instant T.
Janela lida(Gargalo g, double fps = 100, std::uint64_t quando = T) {
  Janela j;
  j.gargalo = g;
  j.fps_pm = fps;
  j.quando = quando;
  return j;
}

// Keeps the order of the causes, so comparing the result also checks how they were ranked.
std::vector<TipoDeCausa> tipos(const DiagnosticoDaPartida& d) {
  std::vector<TipoDeCausa> r;
  for (const auto& c : d.causas) r.push_back(c.tipo);
  return r;
}

TEST(CausasDaPartida, ProcessadorPrecisaDeMaisDaMetadeDasJanelasLidas) {
  Janela cpu = lida(Gargalo::Cpu);
  // The expected 90% and 55% come from these times over a 10 ms frame: 9.0 / 10 and 5.5 / 10.
  cpu.cpu_ms = 9.0;
  cpu.gpu_ms = 5.5;
  Janela gpu = lida(Gargalo::Gpu);
  gpu.cpu_ms = 9.0;
  gpu.gpu_ms = 5.5;
  // 3 of 4 windows is 75%, enough for Processador. The single Gpu window is 25% and adds no cause
  // of its own.
  const auto d = julgar({cpu, cpu, cpu, gpu});
  ASSERT_EQ(d.causas.size(), 1u);
  EXPECT_EQ(d.causas[0].tipo, TipoDeCausa::Processador);
  EXPECT_EQ(d.causas[0].confianca, ConfiancaDaCausa::Alta);
  EXPECT_EQ(d.causas[0].janelas, 3u);
  EXPECT_EQ(d.causas[0].evidencia, "Em 3 de 4 janelas: processador ocupado em 90% de cada quadro, placa de vídeo em 55%.");
  EXPECT_EQ(d.causas[0].ajuda, (std::vector<Ajuda>{Ajuda::MenosCargaNoProcessador, Ajuda::PlanoDeEnergiaQuelmo,
                                                   Ajuda::FecharProgramasPesados}));
  EXPECT_EQ(d.lacunas, std::vector<std::string>{std::string(FREIO_ANTIGO)});
  EXPECT_EQ(d.janelas_lidas, 4u);

  // Exactly half is not more than half: at 2 of 4 each, neither the processor nor the video card
  // becomes a cause.
  EXPECT_TRUE(julgar({cpu, cpu, gpu, gpu}).causas.empty());
  // One window of one: only "Media"; a share above 100% counts as 100; no busy time: "pelo PresentMon".
  Janela acima = cpu;
  // 30 ms over a 10 ms frame would read 300%, which the text holds at 100%.
  acima.cpu_ms = 30;
  const auto so_uma = julgar({acima});
  ASSERT_EQ(so_uma.causas.size(), 1u);
  EXPECT_EQ(so_uma.causas[0].confianca, ConfiancaDaCausa::Media);
  EXPECT_EQ(so_uma.causas[0].evidencia, "Em 1 de 1 janelas: processador ocupado em 100% de cada quadro, placa de vídeo em 55%.");
  Janela sem_quadro = cpu;
  // With a zero frame time there is nothing to divide by, so the evidence drops both percentages
  // but the cause stays.
  sem_quadro.quadro_ms = 0;
  EXPECT_EQ(julgar({sem_quadro}).causas[0].evidencia, "Em 1 de 1 janelas: pelo PresentMon.");
}

TEST(CausasDaPartida, TaxaDoMonitorELimiteDeFps) {
  // The NVIDIA cap shared by the cases that differ only in the measured FPS.
  const std::vector<jogos::TetoEscondido> nvidia60{jogos::LimiteGlobalNvidia{60}};
  struct Caso {
    std::string nome;
    std::vector<double> fps;
    std::vector<jogos::TetoEscondido> tetos;
    std::vector<TipoDeCausa> tipos;
    std::string evidencia;  // of the first cause
    ConfiancaDaCausa confianca;
  };
  // Every window here waits on neither processor nor card. The monitor rule is tried against 144
  // Hz, with a band from 0.94 × 144 = 135.36 to 1.02 × 144 = 146.88: 135 and 147 fall outside, 136
  // and 146.8 inside. It wins even over a matching 140 FPS cap. Outside the band the confidence
  // depends on the cap: Alta when the FPS confirms it, Media when a cap exists but does not match,
  // Hipotese when none is known. For a cap of 60, 58.3 still matches and 57.9 does not.
  const std::vector<Caso> casos{
      {"preso em 144 Hz, sem limite mesmo com teto", {140, 141, 139}, {jogos::LimiteGlobalNvidia{140}},
       {TipoDeCausa::PresoNaTaxaDoMonitor},
       "Em 3 de 3 janelas o jogo ficou na taxa do monitor (144 Hz) ou logo abaixo dela, com o processador e a placa "
       "folgados (pelo PresentMon). A tela já mostra o máximo que consegue: vazezevr aqui não aparece como FPS a mais.",
       ConfiancaDaCausa::Alta},
      {"60 da NVIDIA em 2 de 3", {59.5, 60.8, 57.9}, nvidia60, {TipoDeCausa::LimiteDeFps},
       "Em 2 de 3 janelas o jogo ficou em 60 FPS com o processador e a placa folgados, o mesmo número do limite "
       "encontrado (limite de 60 FPS no painel da NVIDIA).",
       ConfiancaDaCausa::Alta},
      {"60 da NVIDIA em 3 de 3", {59.5, 60.8, 58.3}, nvidia60, {TipoDeCausa::LimiteDeFps},
       "Em 3 de 3 janelas o jogo ficou em 60 FPS com o processador e a placa folgados, o mesmo número do limite "
       "encontrado (limite de 60 FPS no painel da NVIDIA).",
       ConfiancaDaCausa::Alta},
      {"limite que o FPS não confirma", {45, 46, 44}, nvidia60, {TipoDeCausa::LimiteDeFps},
       "Em 3 de 3 janelas nem o processador nem a placa estavam no limite, e há limite de 60 FPS no painel da NVIDIA; "
       "o FPS medido não confirma que é ele.",
       ConfiancaDaCausa::Media},
      {"sem limite conhecido", {45, 46, 44}, {}, {TipoDeCausa::LimiteDeFps},
       "Em 3 de 3 janelas nem o processador nem a placa estavam no limite, e nenhum limite conhecido foi encontrado: "
       "pode ser V-Sync ou limite do próprio jogo.",
       ConfiancaDaCausa::Hipotese},
      // Two numeric caps matching as many windows: the later one is quoted.
      {"empate: vale o último", {60, 60, 61}, {jogos::LimiteGlobalNvidia{60}, jogos::LimiteNoJogo{"cs2", 61, "a.ini"}},
       {TipoDeCausa::LimiteDeFps},
       "Em 3 de 3 janelas o jogo ficou em 61 FPS com o processador e a placa folgados, o mesmo número do limite "
       "encontrado (limite de 60 FPS no painel da NVIDIA e limite de 61 FPS na configuração do jogo).",
       ConfiancaDaCausa::Alta},
      {"135 fica abaixo de 0,94 × 144", {135, 135, 135}, {}, {TipoDeCausa::LimiteDeFps}, "", ConfiancaDaCausa::Hipotese},
      {"136 conta", {136, 136, 146.8}, {}, {TipoDeCausa::PresoNaTaxaDoMonitor}, "", ConfiancaDaCausa::Alta},
      {"147 passa de 1,02 × 144", {147, 147, 147}, {}, {TipoDeCausa::LimiteDeFps}, "", ConfiancaDaCausa::Hipotese},
  };
  for (const auto& c : casos) {
    std::vector<Janela> js;
    for (double f : c.fps) js.push_back(lida(Gargalo::Espera, f));
    // The caps pass through the game filter first, as an entry named "cs2" has to be tied to
    // "cs2.exe" before it can be quoted.
    const auto d = julgar(js, {tetos_do_jogo(c.tetos, "cs2.exe"), 144});
    EXPECT_EQ(tipos(d), c.tipos) << c.nome;
    // The comparison above has already reported a wrong empty list; this keeps causas[0] from
    // being read on it.
    if (d.causas.empty()) continue;
    // An empty evidencia means the case checks only the cause and its confidence, not the
    // sentence.
    if (!c.evidencia.empty()) { EXPECT_EQ(d.causas[0].evidencia, c.evidencia) << c.nome; }
    EXPECT_EQ(d.causas[0].confianca, c.confianca) << c.nome;
  }
}

TEST(CausasDaPartida, CadaTetoDescritoESoOsQueTocamOJogo) {
  // One entry per kind of cap, plus a second RobloxLimitado with no number, which must be
  // described as the default limit instead of by a figure.
  const std::vector<std::pair<jogos::TetoEscondido, std::string>> casos{
      {jogos::LimiteGlobalNvidia{90}, "limite de 90 FPS no painel da NVIDIA"},
      {jogos::VsyncForcadoNvidia{}, "V-Sync forçado no painel da NVIDIA"},
      {jogos::Rtss{}, "RivaTuner (RTSS) aberto, que costuma limitar o FPS"},
      {jogos::LimiteNoJogo{"Roblox", 90, "x.ini"}, "limite de 90 FPS na configuração do jogo"},
      {jogos::VsyncNoJogo{"roblox", "x.ini"}, "V-Sync ligado na configuração do jogo"},
      {jogos::RobloxLimitado{90, "g.xml"}, "limite de 90 FPS no Roblox"},
      {jogos::RobloxLimitado{std::nullopt, "g.xml"}, "o limite padrão do Roblox"},
  };
  for (const auto& [teto, descricao] : casos) {
    // 45 FPS is far from the 90 FPS caps and from the 144 Hz band, so each case gets the
    // unconfirmed sentence and only the description varies.
    std::vector<Janela> js(3, lida(Gargalo::Espera, 45));
    for (auto& j : js) j.jogo = "RobloxPlayerBeta.exe";
    const std::vector<jogos::TetoEscondido> um{teto};
    const auto d = julgar(js, {tetos_do_jogo(um, "RobloxPlayerBeta.exe"), 144});
    ASSERT_EQ(d.causas.size(), 1u) << descricao;
    EXPECT_EQ(d.causas[0].evidencia, "Em 3 de 3 janelas nem o processador nem a placa estavam no limite, e há " +
                                         descricao + "; o FPS medido não confirma que é ele.");
  }
  // Rtss is tied to no game and stays for all of them. The others stay only if their game matches:
  // "cs2" fits "CS2.exe" despite the capitals and the extension, while "!!", "Valorant" and the
  // Roblox limit are dropped.
  const std::vector<jogos::TetoEscondido> todos{jogos::Rtss{}, jogos::RobloxLimitado{60, "g"},
                                                jogos::LimiteNoJogo{"cs2", 60, "a"}, jogos::VsyncNoJogo{"!!", "b"},
                                                jogos::LimiteNoJogo{"Valorant", 60, "c"}};
  EXPECT_EQ(tetos_do_jogo(todos, "CS2.exe"),
            (std::vector<jogos::TetoEscondido>{jogos::Rtss{}, jogos::LimiteNoJogo{"cs2", 60, "a"}}));
  // With no game known, nothing tied to a game can match, so just the general cap is left.
  EXPECT_EQ(tetos_do_jogo(todos, std::nullopt), std::vector<jogos::TetoEscondido>{jogos::Rtss{}});
}

TEST(CausasDaPartida, DiscoFreioECopiaComSeusLimites) {
  Janela disco = lida(Gargalo::Gpu);
  // 40% of 10 stutters gives the 4 quoted in the evidence. Ten is enough to judge; the same window
  // with 9, all of them on a busy disk, adds no disk cause.
  disco.trancos_medidos = 10;
  disco.trancos_com_disco_pct = 40;
  auto d = julgar({disco});
  ASSERT_EQ(tipos(d), (std::vector<TipoDeCausa>{TipoDeCausa::PlacaDeVideo, TipoDeCausa::DiscoNosTrancos}));
  EXPECT_EQ(d.causas[1].evidencia,
            "4 de 10 trancos aconteceram com o disco ocupado: é carregamento (textura, shader, mapa), não falta de FPS.");
  disco.trancos_medidos = 9;
  disco.trancos_com_disco_pct = 100;
  EXPECT_EQ(tipos(julgar({disco})), std::vector<TipoDeCausa>{TipoDeCausa::PlacaDeVideo});

  Janela freou = lida(Gargalo::Gpu);
  // This window has eventos but only a stutter in its list, so it counts as read and not as
  // braked. The next one adds a FreioTermico, which gives 1 of 2, and with eventos in both no gap
  // is left.
  freou.eventos = partida::EventosDaPartida{{{3.0, partida::TipoDeEvento::Tranco, false}}, true, false, 0};
  Janela quente = freou;
  quente.eventos->lista.push_back({4.0, partida::TipoDeEvento::FreioTermico, false});
  d = julgar({freou, quente});
  ASSERT_EQ(d.causas.size(), 2u);
  EXPECT_EQ(d.causas[1].evidencia, "Com a placa de vídeo no limite, ela freou por calor ou energia em 1 de 2 janelas lidas.");
  EXPECT_TRUE(d.lacunas.empty());

  // How the frame is presented is judged apart from the bottleneck: a window whose bottleneck
  // could not be told still yields QuadroCopiado.
  Janela copiada = lida(Gargalo::NaoDeuParaSaber);
  copiada.apresentacao = medicao::ModoDeApresentacao::Copiada;
  EXPECT_EQ(tipos(julgar({copiada})), std::vector<TipoDeCausa>{TipoDeCausa::QuadroCopiado});
  Janela gerada = copiada;
  // One window with frame generation seen removes the cause for the whole match, even though the
  // other two were copied without it.
  gerada.geracao = partida::GeracaoVista::LosslessScaling;
  EXPECT_TRUE(julgar({copiada, copiada, gerada}).causas.empty());
}

TEST(CausasDaPartida, QuatroCausasFicamTresNaOrdemDeConfiancaEJanelas) {
  // Processador Alta (3), DiscoNosTrancos Media (4 windows), QuadroCopiado Media (3), CalorOuEnergia Media (1).
  Janela j = lida(Gargalo::Cpu);
  j.apresentacao = medicao::ModoDeApresentacao::Copiada;
  // 5 stutters in each of three windows make 15. The minimum applies to the match's sum, since a
  // single window with 9 was refused above.
  j.trancos_medidos = 5;
  j.trancos_com_disco_pct = 100;
  Janela g = lida(Gargalo::Gpu);
  g.trancos_medidos = 0;
  g.trancos_com_disco_pct = 0;
  g.eventos = partida::EventosDaPartida{{}, true, true, 0};
  const auto d = julgar({j, j, j, g});
  // Confidence comes before window count: Processador leads with 3 windows over the disk's 4.
  // Among the Media ones the count decides, so the heat cause, with 1, is the one cut by the limit
  // of three.
  EXPECT_EQ(tipos(d), (std::vector<TipoDeCausa>{TipoDeCausa::Processador, TipoDeCausa::DiscoNosTrancos,
                                                TipoDeCausa::QuadroCopiado}));
}

TEST(CausasDaPartida, LacunasNaOrdemCadaUmaUmaVez) {
  Janela antiga;  // no PresentMon summary
  antiga.eventos = partida::EventosDaPartida{{}, false, false, 3};
  // Two equal windows and no monitor rate: each gap must appear once, in this fixed order, not
  // once per window.
  const auto d = julgar({antiga, antiga}, {{}, std::nullopt});
  EXPECT_EQ(d.lacunas, (std::vector<std::string>{
                           "A última partida foi medida pelo canal antigo, que não separa processador de placa.",
                           "Não deu para ler a taxa do monitor.",
                           "Freio da placa não lido (só placas NVIDIA informam).",
                           "Parte dos trancos não foi cruzada com o disco nesta partida.",
                       }));
  // Windows without a PresentMon summary are not counted as read, though they do produce gaps.
  EXPECT_EQ(d.janelas_lidas, 0u);
  // A rate of 0 skips the rule without a gap.
  EXPECT_EQ(julgar({lida(Gargalo::Espera, 0)}, {{}, 0}).lacunas, std::vector<std::string>{std::string(FREIO_ANTIGO)});
  // With no windows the missing match is the only gap; the unknown monitor rate is not reported
  // beside it.
  EXPECT_EQ(julgar({}, {{}, std::nullopt}).lacunas, std::vector<std::string>{std::string(LACUNA_SEM_PARTIDA)});
}

// Wraps the cache around a scan the case controls. The counter goes up before the throw, so failed
// scans are counted too, and cache_ comes last because its scan uses the fields above it.
class CacheDosTetos : public ::testing::Test {
 protected:
  so::simulado::MaquinaPronta pc_ = so::simulado::MaquinaDeTeste().fator_do_relogio(2000).criar();
  so::GuardaDePlataforma guarda_{pc_.plataforma};
  int procuras_ = 0;
  bool lancar_ = false;
  CacheDeTetos cache_{[this] {
    ++procuras_;
    if (lancar_) throw std::runtime_error("driver");
    jogos::TetosEscondidos t;
    t.monitor_hz = 144;
    t.tetos.push_back(jogos::Rtss{});
    return t;
  }};
};

// The first call scans and the one a minute later reuses the result. By the third the result is
// eleven minutes old and is scanned again, although that call brings no windows: the caps are
// asked for even when there is no match to judge.
TEST_F(CacheDosTetos, UmMinutoReusaDezMinutosProcuraDeNovo) {
  const auto js = quelmo::teste::janelas({lida(Gargalo::Cpu)});
  (void)diagnosticar_partida(js, cache_);
  so::relogio().dormir(std::chrono::minutes(1));
  (void)diagnosticar_partida(js, cache_);
  EXPECT_EQ(procuras_, 1);
  so::relogio().dormir(std::chrono::minutes(10));
  (void)diagnosticar_partida({}, cache_);
  EXPECT_EQ(procuras_, 2);
}

TEST_F(CacheDosTetos, ProcuraQueLancaDeixaOSlotComoEstavaEATravaSolta) {
  lancar_ = true;
  // The slot is still empty, so there is no older result to fall back on and the exception reaches
  // the caller.
  EXPECT_THROW(cache_.obter(), std::runtime_error);
  lancar_ = false;
  // This call would not return if the failed scan had kept the lock.
  EXPECT_EQ(cache_.obter().monitor_hz, 144u);
  so::relogio().dormir(std::chrono::minutes(10));
  lancar_ = true;
  // A stale result does not hide the failure either: the caller gets the exception, not the old
  // caps.
  EXPECT_THROW(cache_.obter(), std::runtime_error);
  lancar_ = false;
  // The old result was kept and is still old: the next call scans again and answers.
  const auto t = cache_.obter();
  // Two scans that threw and two that answered: 1 throws, 2 fills the slot, 3 throws on the stale
  // slot, 4 refreshes it.
  EXPECT_EQ(procuras_, 4);
  EXPECT_EQ(t.tetos.size(), 1u);
}

TEST(PartidasDoJogo, SeparadasPorMaisDe2700SegundosSemCaixa) {
  CacheDeTetos cache([] { return jogos::TetosEscondidos{144, {}, {}}; });
  so::simulado::MaquinaPronta pc = so::simulado::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  Janela a = lida(Gargalo::Cpu, 100, T);
  // A gap of exactly 2700 seconds still joins the two windows; at 2701 below they become two
  // matches and the diagnosis reads only the newer one.
  Janela b = lida(Gargalo::Cpu, 100, T + 2700);
  b.jogo = "CS2.EXE";
  Janela outro = lida(Gargalo::Gpu, 100, T + 100);
  // Another game's window between the two in time neither counts as read nor splits the match.
  outro.jogo = "valorant.exe";
  auto d = diagnosticar_partida(quelmo::teste::janelas({b, outro, a}), cache);
  EXPECT_EQ(d.jogo, "CS2.EXE");
  EXPECT_EQ(d.janelas_lidas, 2u);
  b.quando = T + 2701;
  d = diagnosticar_partida(quelmo::teste::janelas({b, outro, a}), cache);
  EXPECT_EQ(d.janelas_lidas, 1u);
  EXPECT_EQ(separar_partidas_do_jogo("cs2.exe", quelmo::teste::janelas({b, outro, a})).size(), 2u);
}

// The game closed and opened again is another match, however soon; windows written before the process
// was kept go by the gap alone.
TEST(PartidasDoJogo, UmProcessoDoJogoPorPartida) {
  // a is the earlier window and b the later one, intervalo seconds apart; partidas is how many
  // matches they must form.
  struct Caso {
    const char* nome;
    std::optional<std::uint32_t> pid_a, pid_b;
    std::uint64_t intervalo;
    std::size_t partidas;
  };
  // Two known and different processes split at any distance, even at 200 s; 27 min is 1620 s,
  // which the gap alone would have joined. The same process does not hold a match together past
  // 2700 s. If either side has no process, only the gap decides, and 1200 s joins.
  const Caso casos[] = {
      {"outro processo 27 min depois", 10, 11, 27 * 60, 2},
      {"outro processo logo depois", 10, 11, 200, 2},
      {"o mesmo processo 20 min depois", 10, 10, 1200, 1},
      {"o mesmo processo depois de 45 min", 10, 10, 2701, 2},
      {"a primeira sem processo", std::nullopt, 11, 1200, 1},
      {"nenhuma com processo", std::nullopt, std::nullopt, 1200, 1},
  };
  for (const auto& c : casos) {
    Janela a;
    a.pid = c.pid_a;
    Janela b;
    b.pid = c.pid_b;
    b.quando = T + c.intervalo;
    EXPECT_EQ(separar_partidas_do_jogo("cs2.exe", quelmo::teste::janelas({b, a})).size(), c.partidas) << c.nome;
  }
}

}  // namespace
}  // namespace quelmo::prova
