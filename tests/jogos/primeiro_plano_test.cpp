/*
 * Runs the foreground-game detector, its 3D-load reading and the list of games seen against a
 * simulated PC whose windows, processes, GPU load, clock and faults the tests set. The usual path
 * is to open a process with `pc.abrir`, give its pid a load, call
 * `detectar_jogo_em_primeiro_plano` and check the result. A detection also feeds the list of games
 * seen, so later tests read its JSON file and the log. `pc.avancar` moves the clock, which is how
 * readings expire and visits fall due without waiting.
 */
#include "jogos/primeiro_plano.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

#include "comum/danos_de_estado.hpp"
#include "jogos/pc_de_jogo.hpp"
#include "so/log.hpp"

namespace quelmo::jogos {
namespace {

using namespace std::chrono_literals;
using quelmo::teste::TELA_CHEIA;
using so::Retangulo;

const std::string CAMINHO_DO_ELDEN = R"(C:\Jogos\ELDEN RING\Game\eldenring.exe)";

class PrimeiroPlano : public ::testing::Test {
 protected:
  std::string vistos() { return caminho_de_jogos_vistos().value_or(""); }
  // A read error becomes an empty optional, so `EXPECT_FALSE(lido(x))` can check that there is no
  // file to read.
  std::optional<std::string> lido(std::string_view caminho) {
    auto r = so::arquivos().ler(caminho);
    return r ? std::optional<std::string>(*r) : std::nullopt;
  }
  // The log lines that hold `trecho`.
  std::vector<std::string> no_log(std::string_view trecho) {
    std::vector<std::string> r;
    const auto caminho = base::caminho_do_log();
    const auto texto = caminho ? lido(*caminho) : std::nullopt;
    if (!texto) return r;
    std::size_t i = 0;
    while (i < texto->size()) {
      auto fim = texto->find('\n', i);
      // A last line without a line break ends with the text. For `a` and `b` with one break
      // between them, the lines start at 0 and 2; then i = 4 is past the size 3 and the loop ends.
      if (fim == std::string::npos) fim = texto->size();
      const std::string linha = texto->substr(i, fim - i);
      if (linha.find(trecho) != std::string::npos) r.push_back(linha);
      i = fim + 1;
    }
    return r;
  }
  std::uint64_t agora_s() { return static_cast<std::uint64_t>(pc.agora_ns() / 1'000'000'000); }

  quelmo::teste::PcDeJogo pc;
};

// ---- what counts as a game in the foreground ----

struct CasoDeDeteccao {
  // Becomes part of the test's name in gtest, so each must be unique in the suite and hold only
  // letters, digits and underscores.
  const char* caso;
  // From here on the defaults describe a process that passes as a game, so a case names just what
  // it changes and the outcome.
  std::string nome = "eldenring.exe";
  Retangulo janela = TELA_CHEIA;
  std::int64_t idade_s = 60;
  std::optional<double> gpu = 50.0;
  bool jogo = true;
};

class Deteccao : public PrimeiroPlano, public ::testing::WithParamInterface<CasoDeDeteccao> {};

TEST_P(Deteccao, JanelaIdadeNaoJogoEMotor3D) {
  const auto& c = GetParam();
  const std::uint32_t pid = pc.abrir(c.nome, R"(C:\Jogos\)" + c.nome, c.idade_s, c.janela);
  if (c.gpu) pc.gpu().definir(pid, *c.gpu);
  const auto j = detectar_jogo_em_primeiro_plano();
  ASSERT_EQ(j.has_value(), c.jogo);
  if (j) {
    EXPECT_EQ(j->pid, pid);
    EXPECT_EQ(j->executavel, c.nome);
    EXPECT_EQ(j->caminho, R"(C:\Jogos\)" + c.nome);
  }
}

// The cases sit on both sides of each limit. Of a 1920×1080 screen, 1900×1000 covers 91.6% and
// passes, while 1920×961 covers 89.0% and does not. An age of 20 s and a load of 20.0 are enough;
// 19 s and 19.9 are not. A window larger than the screen or at negative coordinates still counts.
// Listed non-games are refused even when window, age and load would pass.
INSTANTIATE_TEST_SUITE_P(
    Casos, Deteccao,
    ::testing::Values(
        CasoDeDeteccao{.caso = "sem_borda"}, CasoDeDeteccao{.caso = "quase_toda", .janela = {0, 0, 1900, 1000}},
        CasoDeDeteccao{.caso = "maximizada", .janela = {0, 0, 1920, 1040}},
        CasoDeDeteccao{.caso = "oitenta_e_nove", .janela = {0, 0, 1920, 961}, .jogo = false},
        CasoDeDeteccao{.caso = "maior_que_a_tela", .janela = {-40, -60, 1980, 1140}},
        CasoDeDeteccao{.caso = "fora_da_tela", .janela = {-1920, 0, 0, 1080}},
        CasoDeDeteccao{.caso = "dezenove_segundos", .idade_s = 19, .jogo = false},
        CasoDeDeteccao{.caso = "vinte_segundos", .idade_s = 20}, CasoDeDeteccao{.caso = "gpu_no_limiar", .gpu = 20.0},
        CasoDeDeteccao{.caso = "gpu_abaixo", .gpu = 19.9, .jogo = false},
        CasoDeDeteccao{.caso = "sem_motor_3d", .gpu = std::nullopt, .jogo = false},
        CasoDeDeteccao{.caso = "obs", .nome = "obs64.exe", .gpu = 80.0, .jogo = false},
        CasoDeDeteccao{.caso = "obs_maiusculo_com_espaco", .nome = "OBS64.EXE ", .gpu = 80.0, .jogo = false},
        CasoDeDeteccao{.caso = "area_de_trabalho", .nome = "explorer.exe", .jogo = false}),
    [](const auto& i) { return std::string(i.param.caso); });

TEST_F(PrimeiroPlano, ForaDoPrimeiroPlanoEscondidaOuSemMedidaNaoEJogo) {
  const std::uint32_t pid = pc.abrir("eldenring.exe", CAMINHO_DO_ELDEN, 60, TELA_CHEIA, /*primeiro_plano=*/false);
  pc.gpu().definir(pid, 90);
  EXPECT_FALSE(detectar_jogo_em_primeiro_plano());

  std::uint64_t janela = 0;
  // Now the window is in front but hidden. `processos.back()` is the process just opened, and its
  // handle is kept for the fault rule further down.
  pc.mudar([&](so::simulado::EstadoDaMaquina& e) {
    e.janelas.primeiro_plano = janela = e.processos.back().janelas.at(0).hwnd;
    e.processos.back().janelas.at(0).visivel = false;
  });
  EXPECT_FALSE(detectar_jogo_em_primeiro_plano());

  pc.mudar([&](so::simulado::EstadoDaMaquina& e) {
    e.processos.back().janelas.at(0).visivel = true;
    e.falhas.push_back({"janelas.retangulo", std::to_string(janela), {}, 0});
  });
  EXPECT_FALSE(detectar_jogo_em_primeiro_plano());
  // With the fault gone the same process is a game, which shows that each refusal above came from
  // the one condition it set up.
  pc.mudar([](so::simulado::EstadoDaMaquina& e) { e.falhas.clear(); });
  EXPECT_TRUE(detectar_jogo_em_primeiro_plano());
}

TEST_F(PrimeiroPlano, NomeDaTabelaOuDerivadoDoExecutavel) {
  const std::uint32_t cs2 = pc.abrir("cs2.exe", R"(C:\Steam\cs2.exe)", 60);
  pc.gpu().definir(cs2, 70);
  auto j = detectar_jogo_em_primeiro_plano();
  ASSERT_TRUE(j);
  EXPECT_EQ(j->nome, "Counter-Strike 2");
  EXPECT_TRUE(j->conhecido);

  const std::uint32_t elden = pc.abrir("eldenring.exe", CAMINHO_DO_ELDEN, 60);
  pc.gpu().definir(elden, 70);
  j = detectar_jogo_em_primeiro_plano();
  ASSERT_TRUE(j);
  EXPECT_EQ(j->nome, "Eldenring");
  EXPECT_FALSE(j->conhecido);
}

TEST_F(PrimeiroPlano, JanelasEPrimeiroPlanoFicamNaPastaDaMaquina) {
  const std::uint32_t pid = pc.abrir("eldenring.exe", CAMINHO_DO_ELDEN, 60, {10, -20, 1930, 1060});
  auto outra = so::simulado::abrir_maquina(pc.pasta());
  ASSERT_TRUE(outra) << outra.error();
  const auto janelas = (*outra)->consultar([](const so::simulado::EstadoDaMaquina& e) { return e.janelas; });
  EXPECT_EQ(janelas, pc.maquina().consultar([](const so::simulado::EstadoDaMaquina& e) { return e.janelas; }));
  ASSERT_EQ(janelas.geometrias.size(), 1u);
  EXPECT_EQ(janelas.geometrias[0].retangulo, (Retangulo{10, -20, 1930, 1060}));
  EXPECT_EQ(so::janelas()->pid_da_janela(janelas.primeiro_plano), pid);
  // Ending the program takes its window and the foreground with it.
  pc.fechar(pid);
  EXPECT_EQ(so::janelas()->em_primeiro_plano(), 0u);
  EXPECT_TRUE(
      pc.maquina().consultar([](const so::simulado::EstadoDaMaquina& e) { return e.janelas.geometrias.empty(); }));
}

TEST(NomeAPartirDoExecutavel, PrimeiraLetraMaiusculaAntesDoUltimoPonto) {
  // The cut is at the last dot, so `my.game.exe` keeps its first one, and a name with nothing
  // before the dot stays whole. The first character is raised by Unicode rules, not ASCII ones:
  // `ß` becomes the two letters `SS`, so the result can be longer than the stem.
  const std::pair<std::string, std::string> casos[] = {
      {"eldenring.exe", "Eldenring"}, {"my.game.exe", "My.game"}, {".exe", ".exe"},      {"", ""},
      {"semponto", "Semponto"},       {"élan.exe", "Élan"},       {"ßeta.exe", "SSeta"}, {"ǆogo.exe", "Ǆogo"},
      {"1942.exe", "1942"},
  };
  for (const auto& [nome, esperado] : casos) EXPECT_EQ(nome_a_partir_do_executavel(nome), esperado) << nome;
}

TEST(NaoJogos, NomeAparadoEMinusculo) {
  // A null pointer means the name is not on the list. After trimming and lowercasing, the whole
  // name is compared: `obs64` lacks the extension and `myobs64.exe` has a prefix, so neither
  // matches.
  ASSERT_NE(motivo_de_nao_ser_jogo("  OBS64.EXE "), nullptr);
  EXPECT_EQ(motivo_de_nao_ser_jogo("obs64.exe")->motivo, "grava a tela: usa o motor 3D em tela cheia igual a um jogo");
  EXPECT_EQ(motivo_de_nao_ser_jogo("Streamlabs OBS.exe")->motivo, "grava a tela");
  EXPECT_EQ(motivo_de_nao_ser_jogo("obs64"), nullptr);
  EXPECT_EQ(motivo_de_nao_ser_jogo("myobs64.exe"), nullptr);
}

// ---- the 3D reading ----

TEST_F(PrimeiroPlano, LeituraDeGpuSomaOsMotores3DDoProcessoComTeto) {
  pc.gpu().definir(100, 35);
  pc.gpu().definir(1000, 70);  // "pid_1000_" must not count for pid 100
  EXPECT_EQ(medir_gpu_3d_do_processo(100), (LeituraDeGpu{true, 35}));
  pc.gpu().definir(100, 180);
  EXPECT_EQ(medir_gpu_3d_do_processo(100), (LeituraDeGpu{true, 100}));
  // A pid without counters gives a failed reading, which callers can tell from a process measured
  // at zero.
  EXPECT_EQ(medir_gpu_3d_do_processo(104), (LeituraDeGpu{false, 0}));
}

TEST_F(PrimeiroPlano, CacheGuardaFalhaPorUmMinutoEJogoPorCincoEOutroPidConsultaJa) {
  const std::uint32_t a = pc.abrir("eldenring.exe", CAMINHO_DO_ELDEN, 60);
  // No counters for the pid: the failed reading is kept 60 s.
  EXPECT_FALSE(detectar_jogo_em_primeiro_plano());
  EXPECT_EQ(pc.gpu().consultas(), 1);
  // The load is now 35, above the limit of 20, yet the stored failure still answers at 59 s and
  // the count stays at 1. At exactly 60 s it has expired.
  pc.gpu().definir(a, 35);
  pc.avancar(59s);
  EXPECT_FALSE(detectar_jogo_em_primeiro_plano());
  EXPECT_EQ(pc.gpu().consultas(), 1);
  pc.avancar(1s);
  EXPECT_TRUE(detectar_jogo_em_primeiro_plano());
  EXPECT_EQ(pc.gpu().consultas(), 2);
  // A game's reading lives 300 s.
  pc.gpu().definir(a, 0);
  // The stored 35 outlives the drop to 0 until 299 s; at 300 s a new query reads 0 and the process
  // stops being a game.
  pc.avancar(299s);
  EXPECT_TRUE(detectar_jogo_em_primeiro_plano());
  EXPECT_EQ(pc.gpu().consultas(), 2);
  pc.avancar(1s);
  EXPECT_FALSE(detectar_jogo_em_primeiro_plano());
  EXPECT_EQ(pc.gpu().consultas(), 3);
  // Another process in front: a query at once.
  const std::uint32_t b = pc.abrir("sekiro.exe", R"(C:\Jogos\Sekiro\sekiro.exe)", 60);
  pc.gpu().definir(b, 60);
  const auto j = detectar_jogo_em_primeiro_plano();
  ASSERT_TRUE(j);
  EXPECT_EQ(j->pid, b);
  // Up from 3 with no time having passed: a stored reading serves only the pid it was taken for.
  EXPECT_EQ(pc.gpu().consultas(), 4);
}

TEST_F(PrimeiroPlano, UmaConsultaPorVezForaDaTravaOsOutrosUsamOUltimoValor) {
  const std::uint32_t pid = 4242;
  pc.gpu().definir(pid, 50);
  // Nothing stored yet and a query running: the second caller does not wait and has no reading.
  pc.gpu().segurar();
  LeituraDeGpu primeira;
  std::thread t([&] { primeira = ler_gpu_3d(pid); });
  // Waits until the thread's query is held. Without this the call below could come first, become
  // the query itself and block.
  ASSERT_TRUE(pc.gpu().esperar_parada());
  EXPECT_EQ(ler_gpu_3d(pid), (LeituraDeGpu{false, 0}));
  pc.gpu().soltar();
  t.join();
  EXPECT_EQ(primeira, (LeituraDeGpu{true, 50}));
  EXPECT_EQ(pc.gpu().consultas(), 1);

  // The stored reading has expired and a new query runs: the others take the old value meanwhile.
  pc.avancar(301s);
  pc.gpu().definir(pid, 10);
  pc.gpu().segurar();
  LeituraDeGpu nova;
  std::thread u([&] { nova = ler_gpu_3d(pid); });
  ASSERT_TRUE(pc.gpu().esperar_parada());
  EXPECT_EQ(ler_gpu_3d(pid), (LeituraDeGpu{true, 50}));
  EXPECT_EQ(ler_gpu_3d(pid + 4), (LeituraDeGpu{false, 0}));
  pc.gpu().soltar();
  u.join();
  EXPECT_EQ(nova, (LeituraDeGpu{true, 10}));
  EXPECT_EQ(ler_gpu_3d(pid), (LeituraDeGpu{true, 10}));
  EXPECT_EQ(pc.gpu().consultas(), 2);
}

// ---- the running game and game mode ----

TEST_F(PrimeiroPlano, JogoRodandoPelaTabelaQuandoNadaEstaNaFrente) {
  EXPECT_FALSE(achar_jogo_rodando());
  const std::uint32_t fivem =
      pc.abrir("FiveM_b2802_GTAProcess.exe", R"(C:\FiveM\FiveM_b2802_GTAProcess.exe)", 600, TELA_CHEIA, false);
  EXPECT_EQ(achar_jogo_rodando(), (JogoRodando{"FiveM", fivem}));
  const std::uint32_t elden = pc.abrir("eldenring.exe", CAMINHO_DO_ELDEN, 60);
  pc.gpu().definir(elden, 90);
  // A game in front wins over one found by name, though FiveM is still running. `Eldenring` is a
  // derived name, so it has to come from the foreground detection.
  EXPECT_EQ(achar_jogo_rodando(), (JogoRodando{"Eldenring", elden}));
}

TEST_F(PrimeiroPlano, ModoJogoPeloEstadoOuPeloHistorico) {
  const auto com = [](std::vector<std::string> ids) {
    std::vector<mudancas::AppliedOptimization> r;
    for (auto& id : ids) r.push_back(mudancas::AppliedOptimization{std::move(id), "x", 0, {}});
    return r;
  };
  // An empty function stands for a state that cannot be asked, which leaves the history to decide.
  const std::function<bool()> sem_estado;
  // The `gamemode:` prefix is not enough: `gamemode:outro` does not count, `gamemode:energia`
  // does.
  EXPECT_FALSE(verificar_modo_jogo_ligado(com({"energia:plano", "gamemode:outro"}), sem_estado));
  EXPECT_TRUE(verificar_modo_jogo_ligado(com({"gamemode:energia"}), sem_estado));
  EXPECT_TRUE(verificar_modo_jogo_ligado({}, [] { return true; }));
  EXPECT_FALSE(verificar_modo_jogo_ligado({}, [] { return false; }));
}

// ---- games seen ----

TEST_F(PrimeiroPlano, UmaVisitaPorHoraEONomeRenovadoNaGravacao) {
  const std::uint32_t pid = pc.abrir("eldenring.exe", CAMINHO_DO_ELDEN, 60);
  pc.gpu().definir(pid, 90);
  ASSERT_TRUE(detectar_jogo_em_primeiro_plano());
  const std::uint64_t t0 = agora_s();
  // Compares the whole file, which fixes the key order, the two-space indent, the escaped
  // backslashes and the lack of a final line break. Doubled braces are fmt's way to write a
  // literal one, and `{0}` puts the same second in both times.
  EXPECT_EQ(lido(vistos()), fmt::format(R"([
  {{
    "nome": "Eldenring",
    "executavel": "C:\\Jogos\\ELDEN RING\\Game\\eldenring.exe",
    "primeira_vez": {0},
    "ultima_vez": {0},
    "vezes": 1
  }}
])",
                                        t0));
  pc.avancar(10min);
  ASSERT_TRUE(detectar_jogo_em_primeiro_plano());
  EXPECT_EQ(ler_jogos_vistos(vistos()).value().at(0).vezes, 1u);

  // 10 + 51 = 61 minutes, or 3660 s, so a second visit is due.
  pc.avancar(51min);
  registrar_jogo_visto(CAMINHO_DO_ELDEN, "Elden Ring");
  const std::uint64_t t2 = agora_s();
  ASSERT_GE(t2 - t0, 3600u);
  const auto l = ler_jogos_vistos(vistos());
  ASSERT_TRUE(l) << l.error();
  // The second visit keeps the first time and moves the last one, and the new name replaces the
  // old in the same entry.
  EXPECT_EQ(*l, (std::vector<JogoVisto>{{"Elden Ring", CAMINHO_DO_ELDEN, t0, t2, 2}}));
  EXPECT_FALSE(lido(vistos() + ".tmp"));
}

TEST_F(PrimeiroPlano, DepoisDeReiniciarAHoraContaDaUltimaVezEDaDeteccao) {
  const std::uint64_t agora = agora_s();
  pc.arquivo(vistos(), escrever_jogos_vistos({{"Sekiro", R"(c:\jogos\SEKIRO.exe)", agora - 7200, agora - 1800, 3}}));
  // Half an hour after the last visit: nothing written, but the detection counts for this run.
  registrar_jogo_visto(R"(C:\Jogos\sekiro.exe)", "Sekiro");
  EXPECT_EQ(ler_jogos_vistos(vistos()).value().at(0).vezes, 3u);
  // An hour since the last visit, but not since that detection (the same path, written otherwise).
  pc.avancar(31min);
  // 1800 + 1860 = 3660 s have passed since the stored visit, but only 1860 s since the detection
  // above, so the count stays at 3.
  registrar_jogo_visto("C:/Jogos//sekiro.exe", "Sekiro");
  EXPECT_EQ(ler_jogos_vistos(vistos()).value().at(0).vezes, 3u);
  // 31 + 29 = 60 minutes since the first detection of this run. The call at 31 minutes did not
  // restart the hour, or the next one would not count.
  pc.avancar(29min);
  registrar_jogo_visto(R"(C:\Jogos\sekiro.exe)", "Sekiro");
  const auto l = ler_jogos_vistos(vistos()).value();
  ASSERT_EQ(l.size(), 1u);  // the stored path matches without regard to ASCII case
  EXPECT_EQ(l[0].vezes, 4u);
  EXPECT_EQ(l[0].executavel, R"(c:\jogos\SEKIRO.exe)");
}

TEST_F(PrimeiroPlano, ContagemParaNoMaximoSemVoltarAZero) {
  const std::uint64_t agora = agora_s();
  // The count starts at the largest 32-bit value and the last visit is two hours old, so a new one
  // is due. Adding 1 would wrap to 0; instead the count stays and only the time moves on.
  pc.arquivo(vistos(), escrever_jogos_vistos({{"Sekiro", R"(C:\Jogos\sekiro.exe)", 1, agora - 7200, 4294967295u}}));
  registrar_jogo_visto(R"(C:\Jogos\sekiro.exe)", "Sekiro");
  const auto l = ler_jogos_vistos(vistos()).value();
  EXPECT_EQ(l.at(0).vezes, 4294967295u);
  EXPECT_EQ(l.at(0).ultima_vez, agora);
}

struct CasoDeArquivoDanificado {
  const char* caso;
  std::string conteudo;
  std::string erro;
};

class ArquivoDanificado : public PrimeiroPlano, public ::testing::WithParamInterface<CasoDeArquivoDanificado> {};

TEST_P(ArquivoDanificado, VaiDeLadoUmaVezEUmaListaNovaComeca) {
  const auto& c = GetParam();
  pc.arquivo(vistos(), c.conteudo);
  const auto l = ler_jogos_vistos(vistos());
  ASSERT_FALSE(l);
  EXPECT_EQ(l.error(), c.erro);

  const std::uint64_t agora = agora_s();
  // The first call sets the damaged file aside and starts a list; the second must add to that list
  // without another copy or warning.
  registrar_jogo_visto(CAMINHO_DO_ELDEN, "Eldenring");
  registrar_jogo_visto(R"(C:\Jogos\sekiro.exe)", "Sekiro");
  EXPECT_EQ(lido(vistos() + ".ilegivel-" + std::to_string(agora)), c.conteudo);
  const auto nova = ler_jogos_vistos(vistos());
  ASSERT_TRUE(nova) << nova.error();
  ASSERT_EQ(nova->size(), 2u);
  EXPECT_EQ(nova->at(0).executavel, CAMINHO_DO_ELDEN);
  const auto linhas = no_log("biblioteca: ");
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_NE(linhas[0].find("[WARN] biblioteca: " + c.erro), std::string::npos) << linhas[0];
}

// The columns count from 1 and mark where the parser gave up. In `sem_vezes` the object closes at
// column 62 with `vezes` still unseen; in `chave_repetida` column 19 is the closing quote of the
// second `nome`; in `vezes_negativa` column 72 is the last digit of -1. The byte 0xFF never occurs
// in UTF-8, so the last case is refused as text, with no position.
INSTANTIATE_TEST_SUITE_P(
    Casos, ArquivoDanificado,
    ::testing::Values(
        CasoDeArquivoDanificado{"json_quebrado", "[{",
                                "jogos_vistos.json ilegível: EOF while parsing an object at line 1 column 2"},
        CasoDeArquivoDanificado{"sem_vezes", R"([{"nome":"a","executavel":"b","primeira_vez":1,"ultima_vez":1}])",
                                "jogos_vistos.json ilegível: missing field `vezes` at line 1 column 62"},
        CasoDeArquivoDanificado{
            "chave_repetida", R"([{"nome":"a","nome":"b","executavel":"b","primeira_vez":1,"ultima_vez":1,"vezes":1}])",
            "jogos_vistos.json ilegível: duplicate field `nome` at line 1 column 19"},
        CasoDeArquivoDanificado{
            "vezes_negativa", R"([{"nome":"a","executavel":"b","primeira_vez":1,"ultima_vez":1,"vezes":-1}])",
            "jogos_vistos.json ilegível: invalid value: integer `-1`, expected u32 at line 1 column 72"},
        CasoDeArquivoDanificado{"nao_e_utf8", "[\xff]", "jogos_vistos.json: o arquivo não é texto UTF-8 válido"}),
    [](const auto& i) { return std::string(i.param.caso); });

TEST_F(PrimeiroPlano, CadaDanoNoLugarDaListaVaiDeLadoComAvisoEUmaListaNovaComeca) {
  auto danos = quelmo::teste::danos_de_estado();
  // The link's target holds `[]`, which the reader would accept by its content, so the link itself
  // has to be the reason for setting it aside.
  danos.push_back({"link para uma lista aceita", [](so::simulado::Maquina& m, const std::string& c) {
                     quelmo::teste::plantar_link_para_fora(m, c, "[]");
                   }});
  for (const auto& d : danos) {
    SCOPED_TRACE(d.nome);
    // Each pass is a new run with an emptied log: the loop registers the same path every time, and
    // the warnings counted below must be this pass's alone.
    pc.nova_execucao();
    quelmo::teste::esvaziar_o_log();
    d.plantar(pc.maquina(), vistos());
    const auto antes = so::arquivos().metadados(vistos());
    ASSERT_TRUE(antes);
    // What lies at the link's target, which may be nothing, is read before and after: setting the
    // link aside must not touch it.
    const auto fora = lido(quelmo::teste::ALVO_DO_LINK);
    registrar_jogo_visto(CAMINHO_DO_ELDEN, "Eldenring");
    const auto copias = quelmo::teste::copias_ilegiveis(vistos());
    ASSERT_EQ(copias.size(), 1u);
    quelmo::teste::esperar_a_mesma_forma(*antes, *base::pasta_de(vistos()) + "\\" + copias[0]);
    const auto linhas = no_log("[WARN] biblioteca: jogos_vistos.json");
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_NE(linhas[0].find("; guardei o arquivo como " + copias[0] + " e comecei uma lista nova"), std::string::npos)
        << linhas[0];
    const auto nova = ler_jogos_vistos(vistos());
    ASSERT_TRUE(nova) << nova.error();
    ASSERT_EQ(nova->size(), 1u);
    EXPECT_EQ(nova->at(0).executavel, CAMINHO_DO_ELDEN);
    EXPECT_EQ(lido(quelmo::teste::ALVO_DO_LINK), fora);
    quelmo::teste::limpar_dano(pc.maquina(), vistos());
  }
}

TEST_F(PrimeiroPlano, ChavesAMaisSaoIgnoradasEArquivoAusenteELista) {
  EXPECT_EQ(ler_jogos_vistos(vistos()).value(), std::vector<JogoVisto>{});
  // Keys may come in any order and `extra` is skipped, unlike a repeated or missing key, which is
  // an error.
  pc.arquivo(vistos(), R"([{"vezes":2,"extra":[1],"nome":"a","executavel":"b","primeira_vez":1,"ultima_vez":3}])");
  EXPECT_EQ(ler_jogos_vistos(vistos()).value(), (std::vector<JogoVisto>{{"a", "b", 1, 3, 2}}));
  EXPECT_EQ(escrever_jogos_vistos({}), "[]");
}

TEST_F(PrimeiroPlano, ArquivoQueNaoAbreFicaComoEstaEOErroVaiUmaVezAoLog) {
  pc.arquivo(vistos(), "[]");
  pc.mudar([&](so::simulado::EstadoDaMaquina& e) {
    so::simulado::RegraDeFalha r;
    r.operacao = "arquivos.ler";
    r.alvo = "*jogos_vistos.json";
    r.efeito.codigo = so::ERRO_ACESSO_NEGADO;
    e.falhas.push_back(r);
  });
  registrar_jogo_visto(CAMINHO_DO_ELDEN, "Eldenring");
  registrar_jogo_visto(R"(C:\Jogos\sekiro.exe)", "Sekiro");
  const auto linhas = no_log("biblioteca: jogos_vistos.json: ");
  EXPECT_EQ(linhas.size(), 1u);
  // The rule would deny the test's own reading too, so it goes first. The file still holds `[]`: a
  // list that cannot be opened stays in place, whereas a damaged one is moved away.
  pc.mudar([](so::simulado::EstadoDaMaquina& e) { e.falhas.clear(); });
  EXPECT_EQ(lido(vistos()), "[]");
}

TEST_F(PrimeiroPlano, SemAppdataAbsolutoNadaEGravadoMasOJogoEDetectado) {
  // The empty string stands for an unset variable; the other two are relative paths. None of them
  // gives the list a place.
  for (const char* appdata : {"", "AppData\\Roaming", "."}) {
    pc.nova_execucao();
    if (*appdata)
      so::sistema().definir_ambiente("APPDATA", appdata);
    else
      so::sistema().definir_ambiente("APPDATA", std::nullopt);
    EXPECT_FALSE(caminho_de_jogos_vistos()) << appdata;
    const std::uint32_t pid = pc.abrir("eldenring.exe", CAMINHO_DO_ELDEN, 60);
    pc.gpu().definir(pid, 90);
    EXPECT_TRUE(detectar_jogo_em_primeiro_plano()) << appdata;
  }
  // `vistos()` gives a path again only with an absolute APPDATA, so it is set before checking that
  // nothing was written there.
  so::sistema().definir_ambiente("APPDATA", R"(C:\Users\jogador\AppData\Roaming)");
  EXPECT_FALSE(lido(vistos()));
  EXPECT_FALSE(lido(R"(AppData\Roaming\brevane\jogos_vistos.json)"));
}

}  // namespace
}  // namespace quelmo::jogos
