// The automatic match measurement: the tick's decisions, the figures derived from a window, the two
// history files, a kill at every machine change of an append, and whole ticks over a simulated PC
// with a game in front.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "comandos/tarefas.hpp"
#include "comum/filho_de_teste.hpp"
#include "jogos/primeiro_plano.hpp"
#include "mudancas/pendencia.hpp"
#include "partida/medicao_automatica.hpp"
#include "partida/portao.hpp"
#include "partida/rede_partidas.hpp"
#include "pc_da_partida.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "so/log.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "so/tempo.hpp"

namespace quelmo::teste {
namespace {

namespace fs = std::filesystem;
using partida::Evento;
using partida::JogoNaFrente;
using partida::MedicaoAutomatica;
using partida::PartidaAcompanhada;
using partida::TipoDeEvento;
using Json = nlohmann::ordered_json;

// ---- The tick ----

TEST(RodadaDaMedicao, QuandoSegueEQuandoMede) {
  constexpr std::uint64_t T0 = 1'765'000'000;
  using Momento = jogos::MomentoDoCs2;
  // Fields left out at the end of a case mean no CS2 state, no measurement, the followed match
  // unchanged and one call to the detector. The cases are filled by position, so a field added in
  // the middle shifts them.
  struct Caso {
    std::string nome;
    PartidaAcompanhada antes;
    std::function<void(partida::SinaisDaRodada&)> sinais;
    std::optional<JogoNaFrente> jogo;
    std::uint64_t agora;
    std::optional<Momento> cs2 = std::nullopt;
    bool mede = false;
    std::optional<PartidaAcompanhada> depois = std::nullopt;  // none: as before
    bool detecta = true;
  };
  // Process 7, followed since T0. The third member is the time of the last measurement; while it
  // is empty the 180 s wait applies, and afterwards the 1200 s one.
  const PartidaAcompanhada seguindo{7, T0, std::nullopt};
  const JogoNaFrente jogo{"eldenring.exe", 7};
  // The capitals check that CS2 is recognised whatever the case of its name. Otherwise the Pausa,
  // Assistindo and Menu cases would measure at T0 + 500 as another game does.
  const JogoNaFrente cs2{"CS2.exe", 7};
  auto sem = [](bool partida::SinaisDaRodada::*campo, bool valor) {
    return [=](partida::SinaisDaRodada& s) { s.*campo = valor; };
  };
  // Both waits are inclusive: 180 s in front, then 1200 s since the last measurement, so T0 + 180
  // leads to T0 + 1380. When the clock went back, T0 + 100 minus T0 + 1000 would wrap in unsigned
  // arithmetic and look long overdue; no measurement is expected. Losing the preference or the
  // elevation clears the followed match, while safe mode and the two running tests keep it. In
  // these five cases the tick stops before the detector is called.
  const std::vector<Caso> casos = {
      {"179 s na frente", seguindo, {}, jogo, T0 + 179},
      {"180 s na frente", seguindo, {}, jogo, T0 + 180, {}, true, PartidaAcompanhada{7, T0, T0 + 180}},
      {"nada seguido: segue", {}, {}, jogo, T0, {}, false, seguindo},
      {"outro pid recomeça a espera", seguindo, {}, JogoNaFrente{"eldenring.exe", 8}, T0 + 500, {}, false,
       PartidaAcompanhada{8, T0 + 500, std::nullopt}},
      {"nenhum jogo na frente esquece", seguindo, {}, std::nullopt, T0 + 500, {}, false, PartidaAcompanhada{}},
      {"medido há 1199 s", {7, T0, T0 + 180}, {}, jogo, T0 + 180 + 1199},
      {"medido há 1200 s", {7, T0, T0 + 180}, {}, jogo, T0 + 1380, {}, true, PartidaAcompanhada{7, T0, T0 + 1380}},
      {"relógio voltou", {7, T0 + 1000, std::nullopt}, {}, jogo, T0 + 100},
      {"preferência desligada esquece", seguindo, sem(&partida::SinaisDaRodada::medir_sozinho, false), jogo, T0 + 500, {}, false,
       PartidaAcompanhada{}, false},
      {"sem elevação esquece", seguindo, sem(&partida::SinaisDaRodada::elevado, false), jogo, T0 + 500, {}, false,
       PartidaAcompanhada{}, false},
      {"modo seguro", seguindo, sem(&partida::SinaisDaRodada::modo_seguro, true), jogo, T0 + 500, {}, false, std::nullopt, false},
      {"prova rodando", seguindo, sem(&partida::SinaisDaRodada::prova, true), jogo, T0 + 500, {}, false, std::nullopt, false},
      {"teste da travada rodando", seguindo, sem(&partida::SinaisDaRodada::travada, true), jogo, T0 + 500, {}, false,
       std::nullopt, false},
      {"CS2 fora do momento ao vivo", seguindo, {}, cs2, T0 + 500, Momento::Pausa},
      {"CS2 assistindo", seguindo, {}, cs2, T0 + 500, Momento::Assistindo},
      {"CS2 no menu", seguindo, {}, cs2, T0 + 500, Momento::Menu},
      {"CS2 jogando", seguindo, {}, cs2, T0 + 500, Momento::Jogando, true, PartidaAcompanhada{7, T0, T0 + 500}},
      {"CS2 sem estado recente", seguindo, {}, cs2, T0 + 500, std::nullopt, true, PartidaAcompanhada{7, T0, T0 + 500}},
      {"outro jogo ignora o estado do CS2", seguindo, {}, jogo, T0 + 500, Momento::Pausa, true,
       PartidaAcompanhada{7, T0, T0 + 500}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    PartidaAcompanhada p = c.antes;
    int deteccoes = 0;
    partida::SinaisDaRodada s;
    s.elevado = true;
    s.detectar = [&] {
      ++deteccoes;
      return c.jogo;
    };
    s.agora = [&] { return c.agora; };
    s.estado_do_cs2 = [&]() -> std::optional<jogos::EstadoDoCs2> {
      if (!c.cs2) return std::nullopt;
      jogos::EstadoDoCs2 e;
      e.momento = *c.cs2;
      return e;
    };
    // Runs after the base signals so that a case can override them. The check is needed because
    // calling an empty std::function throws.
    if (c.sinais) c.sinais(s);
    const auto r = partida::avaliar_rodada(p, s);
    EXPECT_EQ(r.has_value(), c.mede);
    if (r) {
      EXPECT_EQ(r->quando, c.agora);
      EXPECT_EQ(r->jogo.pid, c.jogo->pid);
    }
    EXPECT_EQ(p, c.depois.value_or(c.antes));
    EXPECT_EQ(deteccoes, c.detecta ? 1 : 0);
  }
}

// ---- Figures of a window ----

TEST(FigurasDaJanela, TemposDeQuadro) {
  // The times rise in steps of 1/60, so the k-th smallest is k/60 and a percentile can be checked
  // by its rank. 999 frames are refused and the thousandth is enough. Results come rounded to two
  // decimals.
  std::vector<double> tempos;
  for (int i = 1; i <= 999; ++i) tempos.push_back(i / 60.0);
  EXPECT_FALSE(partida::estatisticas_de_quadros(tempos));
  tempos.push_back(1000 / 60.0);
  const auto e = partida::estatisticas_de_quadros(tempos);
  ASSERT_TRUE(e);
  EXPECT_DOUBLE_EQ(e->medio_ms, 8.34);  // 500.5 / 60 = 8.341666...
  EXPECT_DOUBLE_EQ(e->p95_ms, 15.83);   // the 950th: 15.8333...
  EXPECT_DOUBLE_EQ(e->p99_ms, 16.5);    // the 990th
}

constexpr std::int64_t F = 10'000'000;  // counter ticks per second
// Rounds instead of truncating: if 10.29 * F fell a hair below 102900000 as a double, truncation
// would lose a tick right next to the 0.3 s limit.
std::int64_t s(double segundos) { return std::llround(segundos * F); }

TEST(FigurasDaJanela, TrancosComDisco) {
  using Disco = std::vector<std::pair<std::int64_t, double>>;
  // A stutter counts when its nearest disk sample is within 0.3 s and reads 40 or more. With
  // samples 0.2 s away at 80 and 0.1 s away at 10, the nearer one decides and the result is 0. In
  // the case of three stutters, the first has 40, the second 39.9 and the third no sample nearby;
  // one of three counts, and the third still belongs to the base. Without stutters, samples or a
  // frequency there is no figure at all, which is different from 0.
  const struct {
    const char* nome;
    std::int64_t frequencia;
    std::vector<std::int64_t> trancos;
    Disco disco;
    std::optional<double> pct;
  } casos[] = {
      {"amostra a 0,29 s", F, {s(10)}, {{s(10.29), 80}}, 100},
      {"amostra a 0,31 s", F, {s(10)}, {{s(9.69), 80}}, 0},
      {"a mais perto decide", F, {s(10)}, {{s(10.2), 80}, {s(9.9), 10}}, 0},
      {"empate: a primeira da lista", F, {s(10)}, {{s(10.1), 10}, {s(9.9), 90}}, 0},
      {"40 % exatos contam", F, {s(10), s(20), s(30)}, {{s(10), 40}, {s(20), 39.9}}, 100.0 / 3},
      {"sem amostras de disco", F, {s(10)}, {}, std::nullopt},
      {"sem trancos", F, {}, {{s(10), 90}}, std::nullopt},
      {"sem frequência", 0, {s(10)}, {{s(10), 90}}, std::nullopt},
  };
  for (const auto& c : casos) {
    const auto r = partida::calcular_trancos_com_disco(c.frequencia, c.trancos, c.disco);
    ASSERT_EQ(r.has_value(), c.pct.has_value()) << c.nome;
    if (!r) continue;
    EXPECT_DOUBLE_EQ(r->pct, *c.pct) << c.nome;
    EXPECT_EQ(r->medidos, c.trancos.size()) << c.nome;
  }
}

TEST(FigurasDaJanela, EventosDaPartida) {
  using Freios = std::vector<std::pair<std::int64_t, std::uint64_t>>;
  const std::int64_t fim = s(100);  // the window: 80 s to 100 s
  const auto nenhum = std::vector<std::int64_t>{};
  const auto sem_disco = std::vector<std::pair<std::int64_t, double>>{};

  // Braking from the first sample on: no rising edge, so no event.
  auto e = partida::montar_eventos_da_partida(fim, F, 20, nenhum, sem_disco, Freios{{s(81), 0x40}, {s(82), 0x20}});
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->freios_lidos);
  // The samples go from 0x40 to 0x20, both braking, and that change of bits is no edge either.
  // This flag keeps what the empty list alone would hide.
  EXPECT_TRUE(e->freando_no_inicio);
  EXPECT_TRUE(e->lista.empty());

  // Rising edges only; a thermal sample after a hardware brake is a thermal event; outside the window nothing.
  e = partida::montar_eventos_da_partida(
      fim, F, 20, nenhum, sem_disco,
      Freios{{s(79), 0x20}, {s(80), 0}, {s(81), 0x20}, {s(82), 0x20}, {s(83), 0}, {s(84), 0x08}, {s(85), 0x28}, {s(86), 0x80}, {s(101), 0x20}});
  // The sample at 79 s is left out, so the reading opens with the zero at 80 s, which lies on the
  // window's edge and still counts. The rise at 81 s gives second 1 and the one at 84 s gives
  // second 4. At 85 s the 0x20 bit joins 0x08 and gives second 5. The move to 0x80 at 86 s adds
  // nothing, because braking was already on.
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->freando_no_inicio);
  EXPECT_EQ(e->lista, (std::vector<Evento>{{1, TipoDeEvento::FreioTermico, false},
                                           {4, TipoDeEvento::FreioDeHardware, false},
                                           {5, TipoDeEvento::FreioTermico, false}}));

  // 60 brakes: all kept, no stutter.
  Freios muitos;
  std::vector<std::int64_t> trancos;
  // 121 samples 0.1 s apart alternate between 0 and 0x20, which makes 60 rises, at the odd
  // indexes. The 70 stutters run backwards from 99 s to 85.2 s, so their input order is not time
  // order.
  for (int i = 0; i < 121; ++i) muitos.push_back({s(80) + i * s(0.1), i % 2 ? 0x20u : 0u});
  for (int i = 0; i < 70; ++i) trancos.push_back(s(99) - i * s(0.2));
  e = partida::montar_eventos_da_partida(fim, F, 20, trancos, sem_disco, muitos);
  ASSERT_TRUE(e);
  // Brakes are not cut at the 50 entries that bound the mixed list further down. They take the
  // room first, and the stutters, with none left, are still counted in trancos_com_instante.
  EXPECT_EQ(e->lista.size(), 60u);
  EXPECT_TRUE(std::none_of(e->lista.begin(), e->lista.end(), [](const Evento& x) { return x.tipo == TipoDeEvento::Tranco; }));
  EXPECT_EQ(e->trancos_com_instante, 70u);

  // A few brakes leave room for the earliest stutters, each with its disk mark; the list is in time order.
  trancos.push_back(s(50));  // before the window: not counted
  const std::vector<std::pair<std::int64_t, double>> disco = {{s(85.9) , 90}};
  // The one rise, at 95 s, takes one of the 50 places and leaves 49 for stutters, those from 85.2
  // s to 94.8 s. Later stutters are counted but not listed.
  e = partida::montar_eventos_da_partida(fim, F, 20, trancos, disco, Freios{{s(90), 0}, {s(95), 0x80}});
  ASSERT_TRUE(e);
  EXPECT_EQ(e->trancos_com_instante, 70u);
  ASSERT_EQ(e->lista.size(), 50u);
  EXPECT_EQ(std::count_if(e->lista.begin(), e->lista.end(), [](const Evento& x) { return x.tipo == TipoDeEvento::Tranco; }), 49);
  EXPECT_NEAR(e->lista.front().segundo, 5.2, 1e-9);  // the earliest stutter, 85.2 s
  EXPECT_TRUE(std::is_sorted(e->lista.begin(), e->lista.end(), [](const Evento& a, const Evento& b) { return a.segundo < b.segundo; }));
  const auto com_disco = std::count_if(e->lista.begin(), e->lista.end(), [](const Evento& x) { return x.com_disco; });
  EXPECT_EQ(com_disco, 4);  // 85.6, 85.8, 86.0 and 86.2 are within 0.3 s of 85.9

  // Windows that cannot be placed in time.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(partida::montar_eventos_da_partida(std::nullopt, F, 20, trancos, disco, {}));
  EXPECT_FALSE(partida::montar_eventos_da_partida(fim, 0, 20, trancos, disco, {}));
  EXPECT_FALSE(partida::montar_eventos_da_partida(fim, F, nan, trancos, disco, {}));
  EXPECT_FALSE(partida::montar_eventos_da_partida(fim, F, 0, trancos, disco, {}));
  // Taking 20 s of ticks from an end this close to the smallest int64 would overflow, which is
  // undefined for signed integers, so such a window has to be refused.
  EXPECT_FALSE(partida::montar_eventos_da_partida(std::numeric_limits<std::int64_t>::min() + 5, F, 20, trancos, disco, {}));
  // An empty list of brake samples is valid input. The events exist, and freios_lidos tells
  // braking that was not read from braking that did not happen.
  e = partida::montar_eventos_da_partida(fim, F, 20, nenhum, sem_disco, {});
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->freios_lidos);
}

// ---- The two files ----

class ArquivosDaMedicao : public PcDaPartida {
 protected:
  std::vector<MedicaoAutomatica> lidas() {
    auto r = partida::ler_historico_de_medicoes(partida::montar_caminho_das_medicoes());
    EXPECT_TRUE(r) << r.error();
    return r.value_or(std::vector<MedicaoAutomatica>{});
  }
};

TEST_F(ArquivosDaMedicao, SessentaMedicoesEAsFalhasDeLeituraEGravacao) {
  // The second argument of partida_de is the time and the third the fps, so the 61st append must
  // push out the record of time 1 and keep 2 to 61.
  for (std::uint64_t i = 1; i <= 61; ++i) ASSERT_TRUE(partida::anexar_medicao(partida_de("cs2.exe", i, 100)));
  auto ms = lidas();
  ASSERT_EQ(ms.size(), 60u);
  EXPECT_EQ(ms.front().quando, 2u);
  EXPECT_EQ(ms.back().quando, 61u);
  const auto texto = ler_arquivo("medicoes.json");

  // Not a number where a number is required: refused, the history untouched.
  auto ruim = partida_de("cs2.exe", 62, std::numeric_limits<double>::quiet_NaN());
  // A NaN would be stored as null, which the strict reader rejects for a required real, and one
  // bad record makes the whole history unreadable. The append therefore refuses it up front and
  // names the key.
  auto r = partida::anexar_medicao(ruim);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "a medição tem um valor que não é um número em \"fps\"");
  EXPECT_EQ(ler_arquivo("medicoes.json"), texto);

  // A history that cannot be read is never overwritten.
  falhar(sim::RegraDeFalha{"arquivos.ler", "*medicoes.json", {}, 1});
  r = partida::anexar_medicao(partida_de("cs2.exe", 62, 100));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("não consegui ler o histórico de medições: ")) << r.error();
  EXPECT_EQ(ler_arquivo("medicoes.json"), texto);

  // The append needs a rename to put its content in place. When that step fails, the old file must
  // still be there, whole, and the error must speak of writing rather than reading.
  falhar(sim::RegraDeFalha{"arquivos.renomear", "*medicoes*", {}, 1});
  r = partida::anexar_medicao(partida_de("cs2.exe", 62, 100));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("não consegui gravar o histórico de medições: ")) << r.error();
  EXPECT_EQ(ler_arquivo("medicoes.json"), texto);
}

TEST_F(ArquivosDaMedicao, HistoricoIlegivelPostoDeLadoUmaVez) {
  // A list cut off in the middle. Unlike a failed read, which refuses the append, damaged content
  // is moved aside with its bytes intact and a new list begins.
  gravar("medicoes.json", "[{\"jogo\":");
  ASSERT_TRUE(partida::anexar_medicao(partida_de("cs2.exe", 5, 100)));
  EXPECT_EQ(lidas().size(), 1u);
  const auto lado = na_pasta_comecando("medicoes.json.ilegivel-");
  ASSERT_EQ(lado.size(), 1u);
  EXPECT_EQ(so::arquivos().ler(caminho(lado[0])).value_or(""), "[{\"jogo\":");
  EXPECT_TRUE(no_log_comecando("WARN medicoes.json ilegível (EOF while parsing"));
  ASSERT_TRUE(partida::anexar_medicao(partida_de("cs2.exe", 6, 100)));
  EXPECT_EQ(lidas().size(), 2u);
  EXPECT_EQ(na_pasta_comecando("medicoes.json.ilegivel-").size(), 1u);
}

TEST_F(ArquivosDaMedicao, JanelasDeRede) {
  EXPECT_TRUE(partida::ler_rede_partidas().empty());
  for (std::uint64_t i = 1; i <= 121; ++i) ASSERT_TRUE(partida::anexar_janela_de_rede({"cs2.exe", i, 20.5, 1.25, 0}));
  auto js = partida::ler_rede_partidas();
  ASSERT_EQ(js.size(), 120u);
  EXPECT_EQ(js.front().quando, 2u);
  EXPECT_TRUE(ler_arquivo("rede-partidas.json")->starts_with(
      R"([{"jogo":"cs2.exe","quando":2,"ping_ms":20.5,"variacao_ms":1.25,"perda_pct":0.0},)"));

  // This reader returns a plain list and reports damage as an empty one. An unknown key is
  // accepted, but a required key that is null or absent is not. The last case must stay
  // unreadable, because the append after the loop has to find damaged text on disk.
  const struct {
    const char* nome;
    std::string texto;
    std::size_t lidas;
  } casos[] = {
      {"chave a mais", R"([{"jogo":"a","quando":1,"ping_ms":1,"variacao_ms":0,"perda_pct":0,"x":1}])", 1},
      {"perda nula", R"([{"jogo":"a","quando":1,"ping_ms":1,"variacao_ms":0,"perda_pct":null}])", 0},
      {"sem uma chave", R"([{"jogo":"a","quando":1,"ping_ms":1,"variacao_ms":0}])", 0},
      {"não é JSON", "[", 0},
  };
  for (const auto& c : casos) {
    gravar("rede-partidas.json", c.texto);
    EXPECT_EQ(partida::ler_rede_partidas().size(), c.lidas) << c.nome;
  }
  // An unreadable list is set aside and a new one starts; a window that is not all numbers is not written.
  ASSERT_TRUE(partida::anexar_janela_de_rede({"cs2.exe", 9, 30, 2, 5}));
  EXPECT_EQ(partida::ler_rede_partidas().size(), 1u);
  // One file is expected aside although the loop read several damaged texts: reading leaves the
  // file where it is, and the append is what moves it.
  EXPECT_EQ(na_pasta_comecando("rede-partidas.json.ilegivel-").size(), 1u);
  EXPECT_FALSE(partida::anexar_janela_de_rede({"cs2.exe", 10, std::numeric_limits<double>::infinity(), 2, 5}));
  EXPECT_EQ(partida::ler_rede_partidas().size(), 1u);
}

// Whatever stands at a match file's name that is not a file of its own (a folder, a link to another
// program's file, bytes that are not text) is set aside with a warning and a new file starts; the
// other program's file is never read into the history nor written.
TEST_F(ArquivosDaMedicao, DanoNoLugarDeUmArquivoDaPartidaFicaDeLado) {
  // A second view of the simulated disk, used to turn the PC's paths into real host paths, where
  // the link is made and the leftovers are removed.
  so::posix::ArquivosPosix disco(pc_.maquina->pasta_do_disco(), so::posix::OpcoesDeArquivos{.sem_caixa = true});
  const std::string fora = R"(C:\Users\jogador\Outro\segredo.json)";
  // A valid network list with one window. If a link to it were followed, rede-partidas.json would
  // end with two windows instead of one, so the count reveals a wrong read.
  const std::string de_fora = R"([{"jogo":"a","quando":1,"ping_ms":1,"variacao_ms":0,"perda_pct":0}])";
  ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(fora)));
  ASSERT_TRUE(so::arquivos().escrever(fora, de_fora));
  // motivo is the beginning of the reason the warning must give. An ASSERT inside these lambdas
  // ends just the lambda, so a failed planting is caught by the metadata check in the loop.
  const struct {
    const char* nome;
    std::function<void(const std::string&)> plantar;
    const char* motivo;
  } danos[] = {
      {"pasta no lugar", [](const std::string& c) { ASSERT_TRUE(so::arquivos().criar_pastas(c)); }, "há uma pasta no lugar"},
      {"link para fora",
       [&](const std::string& c) { std::filesystem::create_symlink(*disco.caminho_no_host(fora), *disco.caminho_no_host(c)); },
       "há um atalho (link)"},
      {"UTF-8 ruim", [](const std::string& c) { ASSERT_TRUE(so::arquivos().escrever(c, "[\"\xff\xfe\"]")); },
       "o arquivo não é texto UTF-8 válido"},
  };
  // One rule holds for the three files: the append succeeds over the damage, and the reader then
  // finds the new entry alone.
  const struct {
    const char* nome;
    std::function<Resultado<void>()> anexar;
    std::function<std::size_t()> quantos;
  } arquivos[] = {
      {"medicoes.json", [] { return partida::anexar_medicao(partida_de("cs2.exe", 5, 100)); }, [this] { return lidas().size(); }},
      {"rede-partidas.json", [] { return partida::anexar_janela_de_rede({"cs2.exe", 9, 30, 2, 5}); },
       [] { return partida::ler_rede_partidas().size(); }},
      {"portao.json", [] { return partida::vigiar_mudanca({"disable_gamedvr", "Game DVR", "cs2.exe", 5}); },
       [] { return partida::carregar_portao().vigiados.size(); }},
  };
  ASSERT_TRUE(so::arquivos().criar_pastas(base::obter_pasta_de_dados()));
  for (const auto& a : arquivos)
    for (const auto& d : danos) {
      SCOPED_TRACE(std::string(a.nome) + ": " + d.nome);
      const std::string c = caminho(a.nome);
      d.plantar(c);
      // Described before the append, because afterwards a new file holds this name. The comparison
      // with what was set aside shows that a link was moved as a link and a folder as a folder.
      const auto antes = so::arquivos().metadados(c);
      ASSERT_TRUE(antes);

      const auto r = a.anexar();
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(a.quantos(), 1u);
      const auto lado = na_pasta_comecando(std::string(a.nome) + ".ilegivel-");
      ASSERT_EQ(lado.size(), 1u);
      const auto guardado = so::arquivos().metadados(caminho(lado[0]));
      ASSERT_TRUE(guardado);
      EXPECT_EQ(guardado->link, antes->link);
      EXPECT_EQ(guardado->pasta, antes->pasta);
      bool avisou = false;
      for (const auto& l : log())
        avisou |= l.starts_with(fmt::format("WARN {} ilegível ({}", a.nome, d.motivo)) &&
                  l.ends_with(fmt::format("): guardei como {} e comecei um novo", lado[0]));
      EXPECT_TRUE(avisou);
      EXPECT_EQ(so::arquivos().ler(fora).value_or(""), de_fora);

      // Clears the side copy, the new file and the log, since the next combination counts side
      // files and searches the log from scratch. remove_all deletes a symbolic link and not its
      // target, so the outside file survives.
      std::filesystem::remove_all(*disco.caminho_no_host(caminho(lado[0])));
      std::filesystem::remove_all(*disco.caminho_no_host(c));
      ASSERT_TRUE(so::arquivos().escrever(*base::caminho_do_log(), ""));
    }
}

// ---- Killed at every change of the machine during an append ----

constexpr const char* kVarPasta = "QUELMO_TESTE_MEDICOES_PASTA";

// The body of the child process. The DISABLED_ prefix keeps it out of ordinary runs, and it skips
// without the folder variable, so it works when the test below starts it.
TEST(QuedaNaMedicao, DISABLED_Filho) {
  const char* pasta = std::getenv(kVarPasta);
  if (!pasta) GTEST_SKIP();
  auto m = sim::abrir_maquina(pasta);
  if (!m) std::_Exit(10);
  so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
  (void)partida::anexar_medicao(partida_de("cs2.exe", 99, 144));
  // Leaves without destructors or exit handlers, so nothing tidies the disk after the append. The
  // append's result is dropped because the parent judges by the file.
  std::_Exit(0);
}

TEST(QuedaNaMedicao, MortoEmCadaMudancaDeixaOAntigoOuONovo) {
  const std::string antigo = partida::serializar_medicao_automatica({partida_de("cs2.exe", 1, 100), partida_de("cs2.exe", 2, 110)});
  const std::string novo = partida::serializar_medicao_automatica(
      {partida_de("cs2.exe", 1, 100), partida_de("cs2.exe", 2, 110), partida_de("cs2.exe", 99, 144)});
  int n = 1;
  // Run n is killed after its n-th change of the machine. The first run whose append finishes ends
  // the loop, so the earlier points of interruption have been visited one by one.
  for (bool terminou = false; !terminou; ++n) {
    ASSERT_LT(n, 50) << "o anexo nunca terminou sem queda";
    SCOPED_TRACE("queda depois da mudança " + std::to_string(n));
    const std::string pasta =
        sim::pasta_temporaria_de_teste() + "/quelmo-medicoes-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    fs::remove_all(pasta);
    struct Apagar {
      std::string p;
      ~Apagar() { fs::remove_all(p); }
    } apagar{pasta};
    std::string caminho;
    {
      // The old history is written in a scope of its own, so the platform guard and the machine
      // are gone before the child opens the same folder.
      auto pc = sim::MaquinaDeTeste().na_pasta(pasta).criar();
      so::GuardaDePlataforma guarda(pc.plataforma);
      caminho = partida::montar_caminho_das_medicoes();
      ASSERT_TRUE(so::arquivos().criar_pastas(base::obter_pasta_de_dados()));
      ASSERT_TRUE(so::arquivos().escrever(caminho, antigo));
    }
    const pid_t pid = iniciar_este_teste_como_filho("QuedaNaMedicao.DISABLED_Filho", {"QUELMO_PC_QUEDA=", kVarPasta},
                                                    {std::string(kVarPasta) + "=" + pasta, "QUELMO_PC_QUEDA=" + std::to_string(n)});
    const int saida = esperar_filho(pid);
    ASSERT_TRUE(saida == 0 || saida == sim::CODIGO_DA_QUEDA) << saida;
    terminou = saida == 0;
    // Opens the folder afresh, as a restart after the crash would, so the check sees what reached
    // the disk and not the state of a live process.
    auto m = sim::abrir_maquina(pasta);
    ASSERT_TRUE(m) << m.error();
    so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
    // The fallback text equals neither version, so a missing file fails too: there may be no
    // moment in which the history is gone.
    const auto texto = so::arquivos().ler(caminho).value_or("<sem arquivo>");
    EXPECT_TRUE(texto == antigo || texto == novo) << texto;
    if (terminou) { EXPECT_EQ(texto, novo); }
  }
  // n is raised once more after the last run, so an append that finished on the first run leaves
  // it at 2. A larger value means that at least one run was killed.
  EXPECT_GT(n, 2) << "o anexo mudou a máquina poucas vezes: as quedas não foram exercitadas";
}

// ---- Whole ticks over a simulated PC with a game in front ----

constexpr std::string_view CS2 = R"(D:\Steam\steamapps\common\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)";

MaquinaDeTeste com_cs2(bool elevado = true) {
  sim::ModeloDeQuadros modelo;
  modelo.processo = "cs2.exe";
  modelo.cpu_ms = 2.0;
  modelo.gpu_ms = 2.5;
  // ×10: the event-tracing fallback must keep up with a loaded host.
  MaquinaDeTeste m("windows11-de-fabrica");
  m.fator_do_relogio(10).elevado(elevado).com([modelo](sim::EstadoDaMaquina& e) { e.quadros.jogos.push_back(modelo); });
  return m;
}

class PartidaNaFrente : public PcDaPartida {
 protected:
  explicit PartidaNaFrente(bool elevado = true) : PcDaPartida(com_cs2(elevado)) {
    auto h = sim::ler_hardware(*pc_.maquina);
    // Leaves one display with a single 1920x1080 mode, so the window opened below, which spans 0,0
    // to 1920,1080, covers the whole screen.
    if (h.telas.size() > 1) h.telas.resize(1);
    if (!h.telas.empty()) {
      h.telas[0].atual = so::ModoDeTela{1920, 1080, 32, 144, 0, 0};
      h.telas[0].modos = {*h.telas[0].atual};
    }
    EXPECT_TRUE(sim::definir_hardware(*pc_.maquina, h));
    const std::int64_t agora = so::relogio().utc_ns();
    EXPECT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      pid_ = sim::abrir_programa_com_janela(e, "cs2.exe", std::string(CS2), agora, 600, {0, 0, 1920, 1080}, true);
      return {};
    }));
    servicos_.com_historico = [this](const std::function<void(mudancas::HistoricoCarregado&)>& f) { estado_.historico.com(f); };
    servicos_.emitir = [this](std::string_view nome, const std::string& carga) {
      std::lock_guard g(trava_);
      eventos_.emplace_back(std::string(nome), Json::parse(carga));
    };
    servicos_.bloquear = [this](std::string nome, so::Duracao limite, std::function<void()> t) {
      return rt_.bloquear(std::move(nome), limite, std::move(t));
    };
    servicos_.lancar = [this](std::string nome, std::function<void()> t) { (void)rt_.lancar(std::move(nome), std::move(t)); };
    servicos_.nova_thread = [](std::function<void()> f) { return std::thread(std::move(f)); };
    servicos_.medir_sozinho = [] { return true; };
    servicos_.modo_seguro = [] { return false; };
  }


  // The game has been in front for 180 s already: the next tick measures.
  void ja_na_frente() { memoria_.acompanhada = PartidaAcompanhada{pid_, base::agora_unix() - 180, std::nullopt}; }
  // One tick. memoria_ carries the followed match between calls, so ja_na_frente has to come first
  // when a measurement is wanted; otherwise the tick just starts following.
  void rodada() { partida::medir_partidas_sozinho(memoria_, servicos_); }
  std::vector<std::string> nomes_dos_eventos() {
    std::lock_guard g(trava_);
    std::vector<std::string> r;
    for (const auto& [n, c] : eventos_) r.push_back(n);
    return r;
  }
  // Gives the payload of the first event with that name. The fallback is a string and not null
  // because prova:automatica carries null, and a missing event must not pass for it.
  Json carga(std::string_view nome) {
    std::lock_guard g(trava_);
    for (const auto& [n, c] : eventos_)
      if (n == nome) return c;
    return Json("<sem evento>");
  }

  app::RuntimeDeTarefas rt_;
  partida::ServicosDaMedicao servicos_;
  partida::EstadoDaMedicaoAutomatica memoria_;
  std::uint32_t pid_ = 0;
  std::mutex trava_;
  std::vector<std::pair<std::string, Json>> eventos_;
};

// ordered_json keeps the order of the text, so comparing these lists checks the order of the keys
// on disk as well as their presence.
std::vector<std::string> chaves(const Json& o) {
  std::vector<std::string> r;
  for (auto it = o.begin(); it != o.end(); ++it) r.push_back(it.key());
  return r;
}

TEST_F(PartidaNaFrente, MedeEGravaAPartidaEARede) {
  rodada();  // followed from now
  EXPECT_EQ(memoria_.acompanhada.pid, pid_);
  EXPECT_FALSE(ler_arquivo("medicoes.json"));
  ja_na_frente();
  // Applied before the measuring tick so that the record includes it: mudancas_aplicadas becomes 1
  // and aplicadas lists the id.
  aplicar("disable_gamedvr");
  rodada();
  bool linha = false;
  for (const auto& l : log()) linha |= l.starts_with("INFO medição automática de cs2.exe: ") && l.find(" FPS, 1% piores ") != std::string::npos;
  EXPECT_TRUE(linha);
  EXPECT_EQ(nomes_dos_eventos(), std::vector<std::string>{"prova:automatica"});
  EXPECT_EQ(carga("prova:automatica"), nullptr);

  const auto medicoes = Json::parse(ler_arquivo("medicoes.json").value_or("[]"));
  ASSERT_EQ(medicoes.size(), 1u);
  const auto& m = medicoes[0];
  EXPECT_EQ(chaves(m), (std::vector<std::string>{"jogo", "quando", "fps", "low_1pct", "engasgos_por_minuto", "segundos", "confiavel",
                                                 "mudancas_aplicadas", "ambiente", "frametime_medio_ms", "frametime_p95_ms",
                                                 "frametime_p99_ms", "placa", "cpu_uso_pct", "gpu_uso_pct",
                                                 "trancos_com_disco_pct", "trancos_medidos", "governador", "geracao",
                                                 "presentmon", "quadros", "configuracao_do_jogo", "versao_do_formato",
                                                 "eventos", "aplicadas", "pid"}));
  EXPECT_EQ(m["jogo"], "cs2.exe");
  // The process measured: another run of the game is another match, however soon it comes.
  EXPECT_EQ(m["pid"], pid_);
  EXPECT_GE(m["quadros"].get<std::uint64_t>(), 1000u);
  EXPECT_EQ(m["mudancas_aplicadas"], 1);
  EXPECT_EQ(m["aplicadas"], Json::parse(R"(["disable_gamedvr"])"));
  EXPECT_EQ(m["versao_do_formato"], 1);
  EXPECT_EQ(m["ambiente"]["quelmo"], "4.0.1");
  // The memory, the match record and the network window share one instant, and the next 1200 s
  // wait starts from it.
  EXPECT_EQ(memoria_.acompanhada.medido_em, m["quando"].get<std::uint64_t>());

  const auto rede = Json::parse(ler_arquivo("rede-partidas.json").value_or("[]"));
  ASSERT_EQ(rede.size(), 1u);
  EXPECT_EQ(chaves(rede[0]), (std::vector<std::string>{"jogo", "quando", "ping_ms", "variacao_ms", "perda_pct"}));
  EXPECT_EQ(rede[0]["quando"], m["quando"]);

  // The same process again: not due before 1200 s.
  rodada();
  EXPECT_EQ(Json::parse(ler_arquivo("medicoes.json").value_or("[]")).size(), 1u);
}

TEST_F(PartidaNaFrente, HistoricoQueNaoGravaAvisaSemEventoNemPortao) {
  gravar("medicoes.json", "[]");
  falhar(sim::RegraDeFalha{"arquivos.renomear", "*medicoes*", {}, 5});
  ja_na_frente();
  rodada();
  EXPECT_TRUE(no_log_comecando("WARN medição automática de cs2.exe feita, mas não gravada: não consegui gravar o histórico de medições: "));
  EXPECT_TRUE(nomes_dos_eventos().empty());
  EXPECT_EQ(ler_arquivo("medicoes.json"), "[]");
}

TEST_F(PartidaNaFrente, AmostradorQueNaoNasceEUmaJanelaFalhada) {
  int tentativas = 0;
  // The second thread fails as std::thread does when the system lacks resources. By then the first
  // sampler has been started, and destroying a joinable std::thread ends the process, so that
  // thread must be joined before the failure becomes a log line.
  servicos_.nova_thread = [&](std::function<void()> f) -> std::thread {
    if (++tentativas == 2) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(f));
  };
  ja_na_frente();
  rodada();
  EXPECT_TRUE(no_log_comecando("WARN medição automática de cs2.exe caiu: não consegui iniciar um amostrador: "));
  EXPECT_FALSE(ler_arquivo("medicoes.json"));
  EXPECT_TRUE(memoria_.acompanhada.medido_em);  // tried again when due, like any failed window
}

TEST_F(PartidaNaFrente, PioraForteDesfazAMudancaVigiada) {
  aplicar("disable_gamedvr");
  gravar("portao.json",
         R"({"vigiados":[{"id":"disable_gamedvr","nome":"Game DVR","processo":"cs2.exe","aplicado_em":1000}],"decididos":[]})");
  // Three matches at times 1 to 3, before the change applied at 1000. Their 10000 fps mean 0.1 ms
  // a frame, while the simulated game spends 2.5 ms of GPU on one, so the new match is a strong
  // drop.
  std::string antes;
  for (int q = 1; q <= 3; ++q)
    antes += std::string(q > 1 ? "," : "") + R"({"jogo":"cs2.exe","quando":)" + std::to_string(q) +
             R"(,"fps":10000.0,"low_1pct":9000.0,"engasgos_por_minuto":0.0,"segundos":20.0,"confiavel":true,)"
             R"("mudancas_aplicadas":0,"geracao":"NenhumaVisivel"})";
  gravar("medicoes.json", "[" + antes + "]");
  // With PresentMon failing, the new match is recorded without its summary, like the three written
  // above. Matches are compared within one kind, so a summary here would leave those three out and
  // the verdict without a basis.
  ferramenta_falha_uma_vez("*PresentMon.exe", "");
  ja_na_frente();
  rodada();
  EXPECT_EQ(nomes_dos_eventos(), (std::vector<std::string>{"prova:automatica", "portao:frase", "portao:decidido"}));
  EXPECT_EQ(carga("portao:frase"),
            "O Game DVR foi desligado sozinho: nas partidas medidas o jogo rodou pior com ele. Os programas voltaram ao normal.");
  EXPECT_EQ(carga("portao:decidido")["veredito"], "Desfazer");
  EXPECT_EQ(carga("portao:decidido")["piora_forte"], true);
  EXPECT_TRUE(ids_no_historico().empty());
  EXPECT_TRUE(partida::carregar_portao().vigiados.empty());
}

class PartidaSemElevacao : public PartidaNaFrente {
 protected:
  PartidaSemElevacao() : PartidaNaFrente(false) {}
};

TEST_F(PartidaSemElevacao, NadaAcontece) {
  ja_na_frente();
  rodada();
  // The 180 s were complete, so elevation alone stops this tick. The followed match is cleared,
  // and the wait starts over if the game is followed again.
  EXPECT_EQ(memoria_.acompanhada, PartidaAcompanhada{});
  EXPECT_FALSE(ler_arquivo("medicoes.json"));
  EXPECT_TRUE(nomes_dos_eventos().empty());
}

}  // namespace
}  // namespace quelmo::teste
