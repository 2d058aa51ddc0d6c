/*
 * Checks how the running game is found, remembered and reported on a simulated PC. A probe
 * receives the process known from the previous pass and answers Igual, Abriu or Fechou, so the
 * tests feed each result back in to play successive passes. The probe also keeps a shared record
 * of the open game, which the commands read and the tests compare with the answer. The last tests
 * run whole rounds of the watcher and follow that record into events, command replies, the list of
 * games seen and the log.
 */
#include "comandos/execucao.hpp"
#include "hardware/jogo_aberto.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "app/inicio.hpp"
#include "app/vigia_de_sessoes.hpp"
#include "hardware/jogo_aberto.hpp"
#include "jogos/pc_de_jogo.hpp"
#include "jogos/primeiro_plano.hpp"
#include "maquina_de_hardware.hpp"
#include "so/log.hpp"

namespace quelmo::hardware {
namespace {

using namespace std::chrono_literals;
using quelmo::teste::TELA_CHEIA;
using TipoDaSondagem = ResultadoDaSondagem::Tipo;

const std::string PASTA_DO_CS2 = R"(C:\Steam\steamapps\common\Counter-Strike Global Offensive\game\bin\win64)";
const std::string CS2 = PASTA_DO_CS2 + R"(\cs2.exe)";

class ComPcDeJogo : public ::testing::Test {
 protected:
  // The options are a parameter so that a derived fixture can choose another clock and GPU source
  // before the PC is built.
  explicit ComPcDeJogo(quelmo::teste::OpcoesDoPc o = {.modelo = "desktop-nvidia"}) : pc(o) {}

  // Opens a process that is already 120 s old with a GPU load of 80, so age and load do not turn
  // it down and a test can vary just the window or the name.
  std::uint32_t jogo(std::string nome, std::string caminho, so::Retangulo janela = TELA_CHEIA, bool frente = true) {
    const std::uint32_t pid = pc.abrir(std::move(nome), std::move(caminho), 120, janela, frente);
    pc.gpu().definir(pid, 80);
    return pid;
  }
  // A process is known by its pid together with its start time, because Windows may give the same
  // pid to a later program.
  std::optional<ProcessoDoJogo> processo(const ResultadoDaSondagem& r) {
    if (!r.jogo) return std::nullopt;
    return ProcessoDoJogo{r.jogo->pid, r.jogo->inicio_unix};
  }
  // The foreground goes to the desktop (the game stays running behind).
  void desktop() {
    pc.mudar([](so::simulado::EstadoDaMaquina& e) { e.janelas.primeiro_plano = 0; });
  }

  quelmo::teste::PcDeJogo pc;
};

// The pointer leads into the record passed in and is valid only while that record lives. It is
// null when the feature is not listed.
const ItemDeCompatibilidade* item(const JogoAberto& j, Recurso r) {
  for (const auto& i : j.recursos)
    if (i.recurso == r) return &i;
  return nullptr;
}

// ---- frame generation of the game's own ----

TEST(ArquivosDeGeracao, NomeInteiroDepoisDeMinusculas) {
  // The name is lowered and then compared whole: a suffix such as .bak, a leading space or the
  // missing g of nvngx_dlss.dll gives no technology.
  const std::pair<const char*, std::optional<std::string_view>> casos[] = {
      {"NVNGX_DLSSG.DLL", "DLSS Frame Generation"},
      {"sl.dlss_g.dll", "DLSS Frame Generation"},
      {"amd_fidelityfx_dx12.dll", "FSR Frame Generation"},
      {"ffx_frameinterpolation_x64.dll", "FSR Frame Generation"},
      {"libxess_fg.dll", "XeSS Frame Generation"},
      {"nvngx_dlssg.dll.bak", std::nullopt},
      {"nvngx_dlss.dll", std::nullopt},
      {" libxess_fg.dll", std::nullopt},
  };
  for (const auto& [nome, tecnologia] : casos) EXPECT_EQ(tecnologia_do_arquivo(nome), tecnologia) << nome;
}

TEST_F(ComPcDeJogo, GeracaoPropriaDaPastaEDaDeCimaOrdenadaSemRepetir) {
  pc.arquivo(PASTA_DO_CS2 + R"(\nvngx_dlssg.dll)");
  pc.arquivo(PASTA_DO_CS2 + R"(\NVNGX_DLSSG.DLL.bak)");
  const std::string acima = R"(C:\Steam\steamapps\common\Counter-Strike Global Offensive\game\bin)";
  pc.arquivo(acima + R"(\sl.dlss_g.dll)");
  pc.arquivo(acima + R"(\libxess_fg.dll)");
  // The DLSS file beside the game and the one in the folder above give a single entry, and the
  // .bak file gives none.
  EXPECT_EQ(geracao_propria_do_jogo(CS2), (std::vector<std::string>{"DLSS Frame Generation", "XeSS Frame Generation"}));
  // Two levels up is not looked at; a folder that is not there adds nothing.
  EXPECT_EQ(geracao_propria_do_jogo(acima + R"(\nada\jogo.exe)"),
            (std::vector<std::string>{"DLSS Frame Generation", "XeSS Frame Generation"}));
  EXPECT_EQ(geracao_propria_do_jogo(R"(C:\Outro\Lugar\jogo.exe)"), std::vector<std::string>{});
  // A bare file name has no folder to search, and the answer is an empty list, not an error.
  EXPECT_EQ(geracao_propria_do_jogo("jogo.exe"), std::vector<std::string>{});
}

// ---- the probe ----

TEST_F(ComPcDeJogo, AbreFicaIgualEmSegundoPlanoEFechaQuandoOProcessoAcaba) {
  // With no game before and none now there is nothing to report, so the answer is Igual and not
  // Fechou.
  EXPECT_EQ(sondar_jogo_aberto(std::nullopt).tipo, TipoDaSondagem::Igual);
  EXPECT_EQ(serializar_jogo_aberto(ler_jogo_aberto()), nullptr);

  const std::uint32_t pid = jogo("cs2.exe", CS2);
  const auto aberto = sondar_jogo_aberto(std::nullopt);
  ASSERT_EQ(aberto.tipo, TipoDaSondagem::Abriu);
  ASSERT_TRUE(aberto.jogo);
  const JogoAberto& j = *aberto.jogo;
  EXPECT_EQ(j.pid, pid);
  EXPECT_EQ(j.executavel, "cs2.exe");
  EXPECT_EQ(j.nome, "Counter-Strike 2");
  EXPECT_TRUE(j.no_catalogo);
  EXPECT_EQ(j.perfil.id, "cs2");
  EXPECT_FALSE(aberto.fechou_o_anterior);
  // The order is compared as well as the content, because readers may go by position: the watcher
  // test below takes Smooth Motion from index 1.
  std::vector<Recurso> ordem;
  for (const auto& i : j.recursos) ordem.push_back(i.recurso);
  EXPECT_EQ(ordem,
            (std::vector<Recurso>{Recurso::FrameBoostDoJogo, Recurso::FrameBoostSmoothMotion, Recurso::FrameBoostAfmf,
                                  Recurso::FrameBoostQuelmo, Recurso::BaixaLatenciaDoDriver, Recurso::MiraNaTela,
                                  Recurso::MiraNaConfiguracaoDoJogo, Recurso::CoresDoMonitor}));
  EXPECT_EQ(item(j, Recurso::MiraNaConfiguracaoDoJogo)->suporte, Suporte::suportado());
  // The overlay crosshair is partial, not refused, because this game's own crosshair can be
  // written instead.
  EXPECT_EQ(item(j, Recurso::MiraNaTela)->suporte,
            Suporte::parcial("Este jogo tem mira própria configurável: o QUELMO grava nela, sem sobreposição."));
  ASSERT_TRUE(ler_jogo_aberto());
  // What the probe stored and what it returned are compared in their serialized form, the one the
  // commands hand out.
  EXPECT_EQ(serializar_jogo_aberto(ler_jogo_aberto()), serializar_jogo_aberto(j));

  // The same game on the next pass, and behind another window: nothing to report, the record stays.
  EXPECT_EQ(sondar_jogo_aberto(processo(aberto)).tipo, TipoDaSondagem::Igual);
  desktop();
  EXPECT_EQ(sondar_jogo_aberto(processo(aberto)).tipo, TipoDaSondagem::Igual);
  EXPECT_TRUE(ler_jogo_aberto());

  // Losing the foreground did not close the game; the end of its process does, and the stored
  // record goes with it.
  pc.fechar(pid);
  EXPECT_EQ(sondar_jogo_aberto(processo(aberto)).tipo, TipoDaSondagem::Fechou);
  EXPECT_FALSE(ler_jogo_aberto());
}

TEST_F(ComPcDeJogo, DeUmJogoDiretoParaOutroOPrimeiroFechaAntes) {
  jogo("cs2.exe", CS2);
  const auto a = sondar_jogo_aberto(std::nullopt);
  ASSERT_EQ(a.tipo, TipoDaSondagem::Abriu);
  // The first game is still running when the second takes the front. One pass gives one answer, so
  // the closing travels as a flag on the opening.
  const std::uint32_t b = jogo("r5apex.exe", R"(C:\EA\Apex\r5apex.exe)");
  const auto r = sondar_jogo_aberto(processo(a));
  ASSERT_EQ(r.tipo, TipoDaSondagem::Abriu);
  EXPECT_TRUE(r.fechou_o_anterior);
  EXPECT_EQ(r.jogo->pid, b);
  EXPECT_EQ(ler_jogo_aberto()->perfil.id, "apex");
}

TEST_F(ComPcDeJogo, PidReaproveitadoPorOutroProcessoNaoEOMesmoJogo) {
  const std::uint32_t pid = jogo("cs2.exe", CS2);
  const auto a = sondar_jogo_aberto(std::nullopt);
  ASSERT_EQ(a.tipo, TipoDaSondagem::Abriu);
  // The game ends and Windows hands its pid to a new program, started later.
  pc.mudar([&](so::simulado::EstadoDaMaquina& e) {
    // Keeps the pid but changes the name and moves the start by 60 s (60'000'000'000 ns), so the
    // known pair of pid and start no longer matches a live process.
    for (auto& p : e.processos)
      if (p.pid == pid) {
        p.nome = "notepad.exe";
        p.inicio_utc_ns += 60'000'000'000;
      }
    e.janelas.primeiro_plano = 0;
  });
  EXPECT_EQ(sondar_jogo_aberto(processo(a)).tipo, TipoDaSondagem::Fechou);

  // The same pid, again a game, but a process other than the one known: it opens anew.
  const auto b = sondar_jogo_aberto(std::nullopt);
  // Nothing is known on this call and a notepad with no window in front is not a game, so there is
  // neither an opening nor a closing.
  EXPECT_EQ(b.tipo, TipoDaSondagem::Igual);
  pc.mudar([&](so::simulado::EstadoDaMaquina& e) {
    for (auto& p : e.processos)
      if (p.pid == pid) {
        p.nome = "cs2.exe";
        // Puts the process's own window back in front, so the foreground rules can take it as a
        // game again.
        e.janelas.primeiro_plano = p.janelas.at(0).hwnd;
      }
  });
  // Passes the old identity on purpose. The pid is equal and the start differs, so the probe must
  // report the old game closed and the new one opened, not Igual.
  const auto c = sondar_jogo_aberto(processo(a));
  ASSERT_EQ(c.tipo, TipoDaSondagem::Abriu);
  EXPECT_TRUE(c.fechou_o_anterior);
  EXPECT_EQ(c.jogo->pid, pid);
  EXPECT_NE(c.jogo->inicio_unix, a.jogo->inicio_unix);
}

TEST_F(ComPcDeJogo, JogoForaDoCatalogoLevaOPerfilGenerico) {
  jogo("eldenring.exe", R"(C:\Jogos\ELDEN RING\Game\eldenring.exe)");
  const auto r = sondar_jogo_aberto(std::nullopt);
  ASSERT_EQ(r.tipo, TipoDaSondagem::Abriu);
  EXPECT_FALSE(r.jogo->no_catalogo);
  // The name comes from the executable, eldenring.exe, without its extension and with a capital
  // first letter; the folder, ELDEN RING, is not used.
  EXPECT_EQ(r.jogo->nome, "Eldenring");
  const auto j = serializar_jogo_aberto(r.jogo);
  EXPECT_EQ(j["perfil"]["id"], "outro");
  // A game outside the catalog gets this same warning on both features that draw over it. They
  // stay partial: an unknown anticheat is a reason to warn, not to refuse.
  const std::string generico =
      "Não conheço o anticheat deste jogo. Se ele tiver um de núcleo, uma janela por cima pode ser mal vista.";
  EXPECT_EQ(item(*r.jogo, Recurso::FrameBoostQuelmo)->suporte, Suporte::parcial(generico));
  EXPECT_EQ(item(*r.jogo, Recurso::MiraNaTela)->suporte, Suporte::parcial(generico));
}

TEST_F(ComPcDeJogo, DllDeGeracaoNaPastaEscolheAGeracaoDoJogo) {
  const std::string pasta = R"(C:\Jogos\Cyberpunk 2077\bin\x64)";
  // Written before the probe, which looks at the folder while it builds the game's record.
  pc.arquivo(pasta + R"(\sl.dlss_g.dll)");
  jogo("Cyberpunk2077.exe", pasta + R"(\Cyberpunk2077.exe)");
  const auto r = sondar_jogo_aberto(std::nullopt);
  ASSERT_EQ(r.tipo, TipoDaSondagem::Abriu);
  EXPECT_EQ(r.jogo->geracao_propria, std::vector<std::string>{"DLSS Frame Generation"});
  EXPECT_EQ(item(*r.jogo, Recurso::FrameBoostDoJogo)->suporte, Suporte::suportado());
  // With its own frame generation found, the automatic choice is the game's. For Counter-Strike 2
  // without such a file, the watcher test below expects the QUELMO one.
  EXPECT_EQ(json::escrever_json_compacto(serializar_jogo_aberto(r.jogo)["frame_boost_auto"]),
            R"({"recurso":"FrameBoostDoJogo","nome":"Geração de quadros do jogo","suporte":{"estado":"Suportado"}})");
}

TEST_F(ComPcDeJogo, VanguardAbertoBarraAJanelaPorCima) {
  // Opened behind, so it does not compete for the foreground. The game in front is Counter-Strike
  // 2, which shows that the running anticheat is enough to bar the overlay, whichever game is
  // open.
  pc.abrir("vgc.exe", R"(C:\Program Files\Riot Vanguard\vgc.exe)", 3600, TELA_CHEIA, false);
  jogo("cs2.exe", CS2);
  const auto r = sondar_jogo_aberto(std::nullopt);
  ASSERT_EQ(r.tipo, TipoDaSondagem::Abriu);
  const auto& s = item(*r.jogo, Recurso::FrameBoostQuelmo)->suporte;
  EXPECT_EQ(s.estado, Suporte::Estado::NaoSuportado);
  EXPECT_NE(s.motivo.find("o Riot Vanguard está aberto"), std::string::npos) << s.motivo;
}

// The defaults describe a case that opens: a catalog game behind other windows, measurable, in a
// window of 1280 × 720 (1380 - 100 by 820 - 100). Rows override what they put to the test.
struct CasoPorJanela {
  const char* caso;
  std::string nome = "cs2.exe";
  so::Retangulo janela{100, 100, 1380, 820};
  bool medivel = true;
  bool frente = false;
  double gpu = 80;
  bool abre = true;
};

class SemNadaNaFrente : public ComPcDeJogo, public ::testing::WithParamInterface<CasoPorJanela> {};

TEST_P(SemNadaNaFrente, AMaiorJanelaDeUmJogoDoCatalogo) {
  const auto& c = GetParam();
  const std::uint32_t pid = jogo(c.nome, R"(C:\Jogos\)" + c.nome, c.janela, c.frente);
  // Replaces the load of 80 that jogo() has just set, so a row can ask for an idle engine.
  pc.gpu().definir(pid, c.gpu);
  // The last geometry belongs to the window just opened, so this must come after the game is
  // created.
  if (!c.medivel) pc.mudar([](so::simulado::EstadoDaMaquina& e) { e.janelas.geometrias.back().medivel = false; });
  const auto r = sondar_jogo_aberto(std::nullopt);
  EXPECT_EQ(r.tipo, c.abre ? TipoDaSondagem::Abriu : TipoDaSondagem::Igual);
  if (c.abre) {
    ASSERT_TRUE(r.jogo);
    EXPECT_EQ(r.jogo->pid, pid);
  }
}

// The case text becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Casos, SemNadaNaFrente,
    ::testing::Values(
        CasoPorJanela{.caso = "janela_normal"},
        // 320 × 200 of client area is not played; 321 × 200 is.
        CasoPorJanela{.caso = "pequena", .janela = {0, 0, 320, 200}, .abre = false},
        CasoPorJanela{.caso = "pouco_maior", .janela = {0, 0, 321, 200}},
        CasoPorJanela{.caso = "fora_do_catalogo", .nome = "eldenring.exe", .abre = false},
        CasoPorJanela{.caso = "conhecido_mas_fora_do_catalogo", .nome = "dota2.exe", .abre = false},
        CasoPorJanela{.caso = "sem_medida", .medivel = false, .abre = false},
        // In front but turned down by the foreground rules: not taken by its window either.
        CasoPorJanela{
            .caso = "na_frente_com_motor_ocioso", .janela = TELA_CHEIA, .frente = true, .gpu = 5, .abre = false}),
    [](const auto& i) { return std::string(i.param.caso); });

// The areas are 480,000, 1,440,000 and 786,432 pixels. The largest is opened second, so a rule
// that took the first or the last window found would fail here.
TEST_F(ComPcDeJogo, EntreCandidatosGanhaAMaiorArea) {
  jogo("cs2.exe", CS2, {0, 0, 800, 600}, false);
  const std::uint32_t apex = jogo("r5apex.exe", R"(C:\EA\r5apex.exe)", {0, 0, 1600, 900}, false);
  jogo("gta5.exe", R"(C:\GTA\gta5.exe)", {0, 0, 1024, 768}, false);
  const auto r = sondar_jogo_aberto(std::nullopt);
  ASSERT_EQ(r.tipo, TipoDaSondagem::Abriu);
  EXPECT_EQ(r.jogo->pid, apex);
  EXPECT_EQ(r.jogo->nome, "Apex Legends");
}

// A game just opened is too young for the watcher, yet the commands already see (and protect) it; the
// watcher's record, once there, is what they take.
TEST_F(ComPcDeJogo, OsComandosVeemOJogoAntesDaVigiaEDepoisOQueElaGuardou) {
  EXPECT_FALSE(jogo_em_execucao());
  // At 3 s the process is below the watcher's minimum age of 20 s, so the probe reports nothing
  // and stores nothing, while the direct lookup already finds it.
  const std::uint32_t cs2 = pc.abrir("cs2.exe", CS2, 3);
  pc.gpu().definir(cs2, 80);
  EXPECT_EQ(sondar_jogo_aberto(std::nullopt).tipo, TipoDaSondagem::Igual);
  ASSERT_FALSE(ler_jogo_aberto());
  auto j = jogo_em_execucao();
  ASSERT_TRUE(j);
  EXPECT_EQ(j->pid, cs2);
  EXPECT_EQ(j->executavel, "cs2.exe");

  // This game is behind and in a small window, so a live search would prefer the one in front.
  // Getting its pid back proves that the stored record was used.
  const std::uint32_t gta = jogo("gta5.exe", R"(C:\GTA\gta5.exe)", {0, 0, 800, 600}, false);
  JogoAberto guardado;
  guardado.pid = gta;
  guardado.executavel = "gta5.exe";
  guardar_jogo_aberto(guardado);
  j = jogo_em_execucao();
  ASSERT_TRUE(j);
  EXPECT_EQ(j->pid, gta);
}

// ---- the watcher over the whole simulated PC (its clock, counters and probes) ----

class AplicacaoQueAnota : public casca::Aplicacao {
 public:
  // Returns a copy made under the lock, so a caller can walk the events without holding it.
  std::vector<std::pair<std::string, std::string>> copia() {
    std::lock_guard g(trava_);
    return eventos_;
  }
  std::shared_ptr<casca::Janela> janela(std::string_view) override { return nullptr; }
  void emitir(std::string_view nome, std::string payload) override {
    std::lock_guard g(trava_);
    eventos_.emplace_back(nome, std::move(payload));
  }
  Resultado<void> criar_bandeja(const casca::DefinicaoDaBandeja&) override { return {}; }
  Resultado<void> bandeja_figura(const std::vector<std::uint8_t>&, std::uint32_t, std::uint32_t) override { return {}; }
  Resultado<void> bandeja_dica(std::string_view) override { return {}; }
  Resultado<void> pedir_saida(std::optional<std::int32_t>) override { return {}; }
  // The interface promises that this call does not return, so a test that reaches it ends in an
  // abort.
  [[noreturn]] void sair_direto(std::int32_t) override { std::abort(); }
  Resultado<void> reiniciar() override { return {}; }
  // Runs the function at once on the calling thread instead of queuing it, so its effects are
  // there when postar returns.
  void postar(std::function<void()> f) override { f(); }
  Resultado<void> abrir_externo(std::string_view) override { return {}; }

 private:
  std::mutex trava_;
  std::vector<std::pair<std::string, std::string>> eventos_;
};

class Vigia : public ComPcDeJogo {
 protected:
  Vigia() : ComPcDeJogo({.modelo = "desktop-nvidia", .relogio_manual = false, .gpu_falsa = false}) {
    // The member initializers run before this body, so aplicacao already points to an object when
    // it is published.
    EXPECT_TRUE(app::publicar_app_global(aplicacao));
  }

  std::vector<std::string> sessoes() {
    std::vector<std::string> r;
    for (const auto& [nome, carga] : aplicacao->copia())
      if (nome == "jogo:sessao") r.push_back(carga);
    return r;
  }
  // Returns the log lines about games, from the word jogo onwards. A log that has no path or
  // cannot be read counts as no lines.
  std::vector<std::string> log_de_jogo() {
    std::vector<std::string> r;
    const auto caminho = base::caminho_do_log();
    if (!caminho) return r;
    auto texto = so::arquivos().ler(*caminho);
    if (!texto) return r;
    std::size_t i = 0;
    while (i < texto->size()) {
      auto fim = texto->find('\n', i);
      // A last line without a line break is taken up to the end of the text.
      if (fim == std::string::npos) fim = texto->size();
      const std::string linha = texto->substr(i, fim - i);
      // The tag [INFO] and its space are 7 characters, so the text kept starts at jogo: a line
      // ending in "[INFO] jogo fechou" gives "jogo fechou".
      if (const auto p = linha.find("[INFO] jogo "); p != std::string::npos) r.push_back(linha.substr(p + 7));
      i = fim + 1;
    }
    return r;
  }

  std::shared_ptr<AplicacaoQueAnota> aplicacao = std::make_shared<AplicacaoQueAnota>();
  // The same object goes into every round of a test, as the rounds of one running program would
  // share it.
  app::Execucao execucao;
};

TEST_F(Vigia, Cs2EmTelaCheiaAbreComPerfilEVisitaEFechaAoTerminar) {
  const std::uint32_t pid = pc.abrir("cs2.exe", CS2, 0);
  app::rodada_da_vigia_de_sessoes(execucao);  // younger than 20 s: not a game yet
  EXPECT_TRUE(sessoes().empty());
  // Takes the process from age 0 to just past the 20 s minimum, so the next round accepts what the
  // first one ignored.
  so::relogio().dormir(21s);
  app::rodada_da_vigia_de_sessoes(execucao);
  const auto eventos = sessoes();
  ASSERT_EQ(eventos.size(), 1u);
  const auto carga = nlohmann::ordered_json::parse(eventos[0]);
  EXPECT_EQ(carga["pid"], pid);
  EXPECT_EQ(carga["perfil"], jogos::serializar_jogo_do_catalogo(*jogos::jogo_do_catalogo_pelo_executavel("cs2.exe")));
  // The NVIDIA RTX 40 card of the template: Smooth Motion is there, through the NVIDIA App.
  EXPECT_EQ(carga["recursos"][1].dump(),
            R"({"recurso":"FrameBoostSmoothMotion","nome":"NVIDIA Smooth Motion","suporte":{"estado":"Parcial",)"
            R"("motivo":"Liga no NVIDIA App, no perfil do jogo. O QUELMO mostra onde e mede o resultado."}})");
  // Smooth Motion is listed as partial because it is switched on in another program, and the
  // automatic choice goes to the QUELMO feature instead.
  EXPECT_EQ(carga["frame_boost_auto"]["recurso"], "FrameBoostQuelmo");

  const auto resposta = quelmo::teste::chamar_comando_de_jogos("jogo_aberto");
  ASSERT_TRUE(resposta.ok) << resposta.texto;
  // The command replies with exactly the text of the event, so a caller gets the same record by
  // asking or by listening.
  EXPECT_EQ(resposta.texto, eventos[0]);
  const auto vistos = jogos::ler_jogos_vistos(jogos::caminho_de_jogos_vistos().value());
  ASSERT_TRUE(vistos) << vistos.error();
  ASSERT_EQ(vistos->size(), 1u);
  EXPECT_EQ(vistos->at(0).executavel, CS2);
  // The opening counts as one visit in the list of games seen, stored under the full path of the
  // executable.
  EXPECT_EQ(vistos->at(0).vezes, 1u);
  EXPECT_EQ(ler_jogo_aberto()->pid, pid);

  // A round that finds the same game emits no second event.
  app::rodada_da_vigia_de_sessoes(execucao);
  EXPECT_EQ(sessoes().size(), 1u);

  pc.fechar(pid);
  app::rodada_da_vigia_de_sessoes(execucao);
  EXPECT_EQ(quelmo::teste::chamar_comando_de_jogos("jogo_aberto").texto, "null");
  EXPECT_FALSE(ler_jogo_aberto());
  // The log has one line for the opening and one for the closing, although three rounds saw the
  // game alive or gone after it was accepted.
  EXPECT_EQ(log_de_jogo(), (std::vector<std::string>{"jogo aberto: Counter-Strike 2 (cs2.exe)", "jogo fechou"}));
}

TEST_F(Vigia, SobreposicaoJanelaDe89PorCentoJogoNovoEMotorOcioso) {
  // A screen recorder in full screen, drawing with the 3D engine.
  const std::uint32_t obs = pc.abrir("obs64.exe", R"(C:\Program Files\obs-studio\bin\64bit\obs64.exe)", 600);
  // Gives the recorder a busy 3D engine, so an idle engine is not what turns it down.
  pc.mudar([](so::simulado::EstadoDaMaquina& e) { e.contadores.cargas.push_back({"obs64.exe", 5, 80, 400, 1}); });
  app::rodada_da_vigia_de_sessoes(execucao);
  pc.fechar(obs);
  // A game in a window that covers 89 % of the monitor.
  const std::uint32_t janela = pc.abrir("cs2.exe", CS2, 600, {0, 0, 1920, 961});
  app::rodada_da_vigia_de_sessoes(execucao);
  pc.fechar(janela);
  // A game that just started.
  const std::uint32_t novo = pc.abrir("cs2.exe", CS2, 5);
  app::rodada_da_vigia_de_sessoes(execucao);
  // Each candidate is closed after its round, so the next one is judged alone.
  pc.fechar(novo);
  // A game whose 3D engine sits below the threshold.
  pc.mudar([](so::simulado::EstadoDaMaquina& e) { e.contadores.cargas.push_back({"cs2.exe", 10, 8, 400, 1}); });
  // Old enough and in full screen, so the load of 8 is what keeps it out.
  pc.abrir("cs2.exe", CS2, 600);
  app::rodada_da_vigia_de_sessoes(execucao);

  // Checked once after the four rounds: had one of them accepted its candidate, an event would be
  // left here.
  EXPECT_TRUE(sessoes().empty());
  EXPECT_EQ(quelmo::teste::chamar_comando_de_jogos("jogo_aberto").texto, "null");
  EXPECT_TRUE(log_de_jogo().empty());
}

TEST_F(Vigia, TrocaDiretaDeJogoRegistraOFechamentoAntesDaAbertura) {
  int passes = 0;
  // The added function runs once per round, whatever the round finds, so two rounds give 2.
  app::acrescentar_a_vigia(execucao, [&] { ++passes; });
  pc.abrir("cs2.exe", CS2, 600);
  app::rodada_da_vigia_de_sessoes(execucao);
  // Counter-Strike 2 is not closed first: the new game takes the front while the old one is still
  // running.
  pc.abrir("r5apex.exe", R"(C:\EA\Apex\r5apex.exe)", 600);
  app::rodada_da_vigia_de_sessoes(execucao);
  EXPECT_EQ(log_de_jogo(), (std::vector<std::string>{"jogo aberto: Counter-Strike 2 (cs2.exe)", "jogo fechou",
                                                     "jogo aberto: Apex Legends (r5apex.exe)"}));
  // Two openings give two session events; the closing between them shows up in the log alone.
  EXPECT_EQ(sessoes().size(), 2u);
  EXPECT_EQ(passes, 2);
}

}  // namespace
}  // namespace quelmo::hardware
