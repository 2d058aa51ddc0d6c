// The windows over a game through the commands and the display-less host's in-memory windows, as the
// terminal prints them: the gate, overlay.json, the FPS card's feed thread and the crosshair's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/ambiente_do_app.hpp"
#include "comandos/comandos.hpp"
#include "casca/nucleo.hpp"
#include "comum/esperar_no_relogio.hpp"
#include "hardware/jogo_aberto.hpp"
#include "jogos/catalogo.hpp"
#include "jogos/fivem.hpp"
#include "overlay/ao_abrir_o_jogo.hpp"
#include "overlay/cartao_de_fps.hpp"
#include "overlay/config_do_overlay.hpp"
#include "overlay/mira.hpp"
#include "overlay/portao_da_sobreposicao.hpp"
#include "so/plataforma.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "simulado/quadros/estado_quadros.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::overlay {
namespace {

namespace sim = so::simulado;
using nlohmann::json;

const std::string SERVICOS = "SYSTEM\\CurrentControlSet\\Services\\";

// What the terminal would print for the windows, one line each.
class Linhas final : public casca::Observador {
 public:
  // Every stored line starts with its source, "evento" or "janela" and a label, so tests can wait
  // for or count lines by prefix alone.
  void evento(std::string_view n, std::string_view p) override { guardar("evento " + std::string(n) + " " + std::string(p)); }
  void script(std::string_view r, std::string_view s) override { guardar("janela " + std::string(r) + " " + std::string(s)); }
  void acao_da_janela(std::string_view r, std::string_view a) override {
    guardar("janela " + std::string(r) + " " + std::string(a));
  }
  void bandeja(std::string_view) override {}
  void aviso(std::string_view) override {}

  // Returns a copy taken under the lock, because the card and crosshair threads may add lines
  // while a test is still walking through the list.
  std::vector<std::string> todas() {
    std::lock_guard g(trava_);
    return linhas_;
  }
  std::size_t contar(std::string_view prefixo) {
    auto v = todas();
    return static_cast<std::size_t>(std::count_if(v.begin(), v.end(), [&](const std::string& l) { return l.starts_with(prefixo); }));
  }
  // `vezes` is the total since the start or the last limpar(), not the number of new lines. To
  // wait for something to happen again, a test either clears first or asks for one more than it
  // has already seen.
  bool esperar(std::string_view prefixo, std::size_t vezes = 1, so::Duracao limite = std::chrono::seconds(60)) {
    return quelmo::teste::ate_no_relogio([&] { return contar(prefixo) >= vezes; }, limite);
  }
  void limpar() {
    std::lock_guard g(trava_);
    linhas_.clear();
  }

 private:
  void guardar(std::string l) {
    std::lock_guard g(trava_);
    linhas_.push_back(std::move(l));
  }
  std::mutex trava_;
  std::vector<std::string> linhas_;
};

class SobreOJogo : public ::testing::Test {
 protected:
  // The platform is created and made current in the initialiser list, before the core is built and
  // published, so whatever the body starts already finds the simulated machine. Derived fixtures
  // pass their own machine here.
  explicit SobreOJogo(sim::MaquinaDeTeste m = sim::MaquinaDeTeste().elevado(true))
      : pc_(m.criar()), guarda_(pc_.plataforma) {
    nucleo_ = std::make_shared<casca::Nucleo>(linhas_, std::vector<std::string>{});
    (void)app::tabela_de_comandos();
    // The commands take no handle from the tests; they reach the core through this global one,
    // which alca_global() also reads.
    app::publicar_app_global(nucleo_);
  }
  // The window threads use the platform and write to linhas_, both members of this fixture. They
  // are told to stop and then waited for here, before any member is destroyed; a thread still
  // running after that would touch freed objects.
  ~SobreOJogo() override {
    if (auto a = alca_global()) {
      parar_overlay(*a);
      parar_mira(*a);
    }
    EXPECT_TRUE(overlay::teste::esperar_fim_dos_cartoes());
    EXPECT_TRUE(overlay::teste::esperar_fim_das_miras());
  }

  // Goes through the command table with the arguments as JSON text, so the reading of arguments
  // and the wording of errors are tested along with the command itself.
  quelmo::teste::RespostaDoApp chamar(std::string_view nome, const json& args = json::object()) {
    return quelmo::teste::chamar_na_tabela(app::tabela_de_comandos(), nome, args.dump());
  }

  // The game's window at `r`, in front unless told, and the watcher's record of it.
  std::uint32_t abrir_jogo(std::string exe, so::Retangulo r = {0, 0, 1920, 1080}, bool frente = true,
                           std::optional<jogos::Sobreposicao> veredito = std::nullopt) {
    // A running game has two halves that must agree: the process with its window in the simulated
    // machine, and the record that the watcher would have stored. The card finds its window
    // through the first and learns that the game is running from the second.
    std::uint32_t pid = 0;
    const auto t = so::relogio().utc_ns();
    EXPECT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      pid = sim::abrir_programa_com_janela(e, exe, "D:\\Jogos\\" + exe, t, 60, r, frente);
      return {};
    }));
    hardware::JogoAberto j;
    j.pid = pid;
    j.executavel = exe;
    // A program in the catalogue takes its profile and name from there. Any other keeps the
    // default profile and is called "Jogo", the name the answers then show.
    if (const auto* p = jogos::jogo_do_catalogo_pelo_executavel(exe)) {
      j.perfil = *p;
      j.no_catalogo = true;
      j.nome = std::string(p->nome);
    } else {
      j.nome = "Jogo";
    }
    // Applied last, so a given verdict replaces the catalogue's as well as the default one.
    if (veredito) j.perfil.sobreposicao = *veredito;
    hardware::guardar_jogo_aberto(j);
    return pid;
  }

  // Undoes both halves of abrir_jogo: the process goes first and then the record.
  void fechar_jogo(std::uint32_t pid) {
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::fechar_processo(e, pid);
      return {};
    }));
    hardware::guardar_jogo_aberto(std::nullopt);
  }

  void em_frente(std::uint64_t hwnd) {
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.janelas.primeiro_plano = hwnd;
      return {};
    }));
  }

  // Empty when the file cannot be read, so a false result here is how the tests state that a
  // refused command stored nothing.
  std::optional<std::string> lido(const std::string& c) {
    auto r = so::arquivos().ler(c);
    return r ? std::optional<std::string>(*r) : std::nullopt;
  }

  // The order of these members matters. They are destroyed from last to first, so the core goes
  // before the observer it reports to, and the platform guard before the machine behind it.
  sim::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
  Linhas linhas_;
  std::shared_ptr<casca::Nucleo> nucleo_;
};

TEST_F(SobreOJogo, EstadoGravarEArgumentos) {
  auto r = chamar("overlay_estado");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto,
            R"({"config":{"modo":"Desligado","canto":"SuperiorEsquerdo","confirmados":[],"com_frame_boost":false,"versao":2},"ligado":false,"jogo":null})");

  r = chamar("overlay_gravar", {{"modo", "Minimo"}, {"canto", "InferiorDireito"}, {"comFrameBoost", true}});
  ASSERT_TRUE(r.ok) << r.texto;
  const std::string gravado =
      "{\n  \"modo\": \"Minimo\",\n  \"canto\": \"InferiorDireito\",\n  \"confirmados\": [],\n"
      "  \"com_frame_boost\": true,\n  \"versao\": 2\n}";
  EXPECT_EQ(lido(caminho_do_overlay()), gravado);

  // Mode names are matched with their exact capitals. The refusal has to name both the argument
  // and the command, and must come before anything is written.
  r = chamar("overlay_gravar", {{"modo", "minimo"}, {"canto", "InferiorDireito"}});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.texto.find("`modo`"), std::string::npos) << r.texto;
  EXPECT_NE(r.texto.find("overlay_gravar"), std::string::npos) << r.texto;
  EXPECT_EQ(lido(caminho_do_overlay()), gravado) << "file untouched";

  // An explicit null for comFrameBoost means "no change". The switch was stored as true above and
  // has to stay true while the mode and corner change.
  r = chamar("overlay_gravar", {{"modo", "Detalhado"}, {"canto", "SuperiorDireito"}, {"comFrameBoost", nullptr}});
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_TRUE(ler_config_do_overlay().com_frame_boost) << "null keeps the stored switch";
}

TEST_F(SobreOJogo, ArquivoIlegivelFicaDeLadoUmaVez) {
  ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(caminho_do_overlay())));
  // Valid at first glance, but the key "modo" appears twice, and the reader treats that as
  // unreadable. The write that follows must keep the old content under another name instead of
  // losing it.
  ASSERT_TRUE(so::arquivos().escrever(caminho_do_overlay(), "{\"modo\":\"Minimo\",\"modo\":1}"));
  auto r = chamar("overlay_gravar", {{"modo", "Minimo"}, {"canto", "InferiorDireito"}});
  ASSERT_TRUE(r.ok) << r.texto;
  auto lista = so::arquivos().listar(*base::pasta_de(caminho_do_overlay()));
  ASSERT_TRUE(lista);
  std::size_t postos_de_lado = 0;
  for (const auto& e : *lista) postos_de_lado += e.nome.starts_with("overlay.json.ilegivel-");
  EXPECT_EQ(postos_de_lado, 1u);
  // By now the first write has left a readable file, so this one has nothing to set aside and the
  // count stays at 1.
  ASSERT_TRUE(chamar("overlay_gravar", {{"modo", "Detalhado"}, {"canto", "InferiorDireito"}}).ok);
  lista = so::arquivos().listar(*base::pasta_de(caminho_do_overlay()));
  postos_de_lado = 0;
  for (const auto& e : *lista) postos_de_lado += e.nome.starts_with("overlay.json.ilegivel-");
  EXPECT_EQ(postos_de_lado, 1u) << "a readable file is simply replaced";
}

TEST_F(SobreOJogo, ConsentimentosEmParaleloFicamTodos) {
  // Eight threads each add their own consent while four more store the mode and corner through the
  // command. Each change reads the file, alters it and writes it back, so two that overlapped
  // without a shared lock would drop a consent and leave fewer than 8.
  std::vector<std::thread> ts;
  for (int i = 0; i < 8; ++i)
    ts.emplace_back([i] {
      (void)alterar_config_do_overlay([i](Config& c) {
        c.confirmados.push_back("jogo" + std::to_string(i));
        return true;
      });
    });
  for (int i = 0; i < 4; ++i)
    ts.emplace_back([this] { (void)chamar("overlay_gravar", {{"modo", "Minimo"}, {"canto", "InferiorDireito"}}); });
  for (auto& t : ts) t.join();
  EXPECT_EQ(ler_config_do_overlay().confirmados.size(), 8u);
}

TEST(PortaoDaSobreposicao, VereditoRecusaEConfirmacao) {
  using T = jogos::Sobreposicao::Tipo;
  const jogos::Sobreposicao segura{T::Segura, {}};
  const jogos::Sobreposicao desaconselhada{T::Desaconselhada, "pode ser mal vista"};
  const jogos::Sobreposicao barrada{T::Barrada, "o anticheat barra"};
  const std::optional<std::string> recusa = "recusado";
  struct Caso {
    jogos::Sobreposicao v;
    std::optional<std::string> recusa;
    bool confirmado;
    std::optional<std::string> esperado;
  };
  // The anti-cheat refusal comes first, whatever the verdict or the consent. Next comes Barrada,
  // which a consent does not lift. Consent matters only for Desaconselhada, where its absence
  // gives the reason behind "CONFIRMAR:", the prefix that asks the user to confirm.
  const Caso casos[] = {
      {segura, std::nullopt, false, std::nullopt},
      {segura, recusa, true, recusa},
      {desaconselhada, std::nullopt, false, "CONFIRMAR:pode ser mal vista"},
      {desaconselhada, std::nullopt, true, std::nullopt},
      {desaconselhada, recusa, true, recusa},
      {barrada, std::nullopt, true, "o anticheat barra"},
      {barrada, recusa, false, recusa},
  };
  for (const auto& c : casos) EXPECT_EQ(texto_do_veredito_da_sobreposicao(c.v, c.recusa, c.confirmado), c.esperado);

  // What counts is a running process: a vgc service merely set to start is no reason to refuse,
  // and neither are the two programs of the third machine. With FACEIT and Vanguard both open,
  // FACEIT is the one named, although vgc.exe is also there.
  const std::pair<sim::MaquinaDeTeste, std::optional<std::string>> maquinas[] = {
      {sim::MaquinaDeTeste().processo("vgc.exe"),
       "Não abri a janela por cima do jogo: o Riot Vanguard está aberto e trata sobreposições como suspeitas. Feche-o "
       "ou use a mira e a geração de quadros do próprio jogo."},
      {sim::MaquinaDeTeste().valor(so::Raiz::HKLM, SERVICOS + "vgc", "Start", sim::valor_dword(2)), std::nullopt},
      {sim::MaquinaDeTeste().processo("EasyAntiCheat.exe").processo("BEService.exe"), std::nullopt},
      {sim::MaquinaDeTeste().processo("faceitclient.exe").processo("vgc.exe"),
       "Não abri a janela por cima do jogo: o FACEIT Anti-Cheat está aberto e trata sobreposições como suspeitas. "
       "Feche-o ou use a mira e a geração de quadros do próprio jogo."},
  };
  for (auto m : maquinas) {
    auto pc = m.first.criar();
    // Each machine becomes the current platform for one turn of the loop, since
    // recusa_por_anticheat takes no argument and looks at whichever one is current.
    so::GuardaDePlataforma g(pc.plataforma);
    EXPECT_EQ(recusa_por_anticheat(), m.second);
  }
}

TEST(PortaoDaSobreposicao, ConsentimentoPelaChaveDoJogo) {
  hardware::JogoAberto fora;
  fora.executavel = "MeuJogo.exe";
  fora.perfil = jogos::PERFIL_DE_JOGO_DESCONHECIDO;
  // A game outside the catalogue is known by its program name, in lower case and without ".exe".
  // Stored consents are brought to the same form before the comparison, which is why "MEUJOGO.EXE"
  // matches below.
  EXPECT_EQ(chave_do_consentimento(fora), "meujogo");
  EXPECT_FALSE(jogo_confirmado({"outro"}, fora)) << "one consent must not cover every unknown game";
  EXPECT_TRUE(jogo_confirmado({"meujogo"}, fora));
  EXPECT_TRUE(jogo_confirmado({"MEUJOGO.EXE"}, fora));
  hardware::JogoAberto cs2;
  cs2.executavel = "cs2.exe";
  cs2.perfil = *jogos::jogo_do_catalogo_pelo_executavel("cs2.exe");
  cs2.no_catalogo = true;
  EXPECT_EQ(chave_do_consentimento(cs2), "cs2");
  EXPECT_FALSE(jogo_confirmado({"CS2"}, cs2)) << "the id is compared exactly";
}

TEST_F(SobreOJogo, LigarRecusasEConsentimento) {
  // Consent given with no game open has no game to belong to, so nothing may be stored, not even
  // the mode.
  auto r = chamar("overlay_ligar", {{"confirmado", true}});
  EXPECT_EQ(r.texto, "Abra o jogo primeiro: o FPS fica no canto da janela dele.");
  EXPECT_FALSE(lido(caminho_do_overlay()));

  abrir_jogo("MeuJogo.exe", {0, 0, 1920, 1080}, true, jogos::PERFIL_DE_JOGO_DESCONHECIDO.sobreposicao);
  r = chamar("overlay_ligar", {{"confirmado", false}});
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.texto.starts_with("CONFIRMAR:")) << r.texto;
  EXPECT_FALSE(lido(caminho_do_overlay()));
  r = chamar("overlay_ligar", {{"confirmado", true}});
  ASSERT_TRUE(r.ok) << r.texto;
  // Turned on a second time on purpose: the list checked below must still hold "meujogo" once.
  r = chamar("overlay_ligar", {{"confirmado", true}});
  ASSERT_TRUE(r.ok) << r.texto;
  const auto e = json::parse(r.texto);
  EXPECT_EQ(e["config"]["confirmados"], json::array({"meujogo"}));
  // The stored mode was Desligado, which has no card to show, so turning the card on also moves
  // the mode to Minimo.
  EXPECT_EQ(e["config"]["modo"], "Minimo");
  EXPECT_EQ(e["ligado"], true);
  EXPECT_EQ(e["jogo"], "Jogo");
  EXPECT_TRUE(linhas_.esperar("janela overlay criada /overlay.html 118x32"));

  // Storing Desligado is also a way to close: the open card goes and the answer already says it is
  // off.
  r = chamar("overlay_gravar", {{"modo", "Desligado"}, {"canto", "InferiorDireito"}});
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(json::parse(r.texto)["ligado"], false);
  EXPECT_TRUE(linhas_.esperar("janela overlay fechada"));
}

class SobreOJogoComVanguard : public SobreOJogo {
 protected:
  SobreOJogoComVanguard() : SobreOJogo(sim::MaquinaDeTeste().elevado(true).processo("vgc.exe")) {}
};

// cs2.exe is a catalogue game and the consent is given, so the open Vanguard process is what
// refuses here. The refusal must come before the consent is saved and before any window is
// created, for the card and the crosshair alike.
TEST_F(SobreOJogoComVanguard, RecusaMesmoConfirmadoENaoGrava) {
  abrir_jogo("cs2.exe");
  auto r = chamar("overlay_ligar", {{"confirmado", true}});
  EXPECT_NE(r.texto.find("Riot Vanguard"), std::string::npos) << r.texto;
  EXPECT_FALSE(lido(caminho_do_overlay()));
  r = chamar("mira_ligar", {{"mira", {{"estilo", "cruz"}, {"cor", "#ffffff"}, {"tamanho", 10}, {"espessura", 2},
                                      {"abertura", 4}, {"opacidade", 1}, {"contorno", true}}},
                            {"confirmado", true}});
  EXPECT_NE(r.texto.find("Riot Vanguard"), std::string::npos) << r.texto;
  EXPECT_EQ(linhas_.contar("janela "), 0u);
}

TEST_F(SobreOJogo, CartaoSegueOJogoEAlimentaAPagina) {
  ASSERT_TRUE(chamar("overlay_gravar", {{"modo", "Detalhado"}, {"canto", "InferiorDireito"}}).ok);
  const auto pid = abrir_jogo("cs2.exe");
  auto r = chamar("overlay_ligar", {{"confirmado", true}});
  ASSERT_TRUE(r.ok) << r.texto;
  // Four readings, not one, show that the thread goes on feeding the page after the first.
  ASSERT_TRUE(linhas_.esperar("janela overlay window.fps && window.fps(", 4));
  auto v = linhas_.todas();
  // The position of a line in the snapshot; one that is not there gets v.size().
  auto pos = [&](std::string_view l) { return std::find(v.begin(), v.end(), l) - v.begin(); };
  // Order matters to whoever is playing: the window lets the mouse through once it exists, and it
  // is placed before it is shown, so it does not flash in the wrong spot.
  EXPECT_LT(pos("janela overlay criada /overlay.html 220x104"), pos("janela overlay ignorar-mouse"));
  EXPECT_LT(pos("janela overlay posicao 1688 964"), pos("janela overlay mostrar"));
  const auto primeiro = std::find_if(v.begin(), v.end(), [](const std::string& l) { return l.find("window.fps(") != std::string::npos; });
  ASSERT_NE(primeiro, v.end());
  // Cuts the argument out of the call. "window.fps(" has 11 characters and the closing parenthesis
  // is 1 more, hence the 12. The earlier "window.fps &&" has no parenthesis and so is not matched.
  const auto carga = json::parse(primeiro->substr(primeiro->find('(', primeiro->find("window.fps(")) + 1,
                                                    primeiro->size() - primeiro->find("window.fps(") - 12));
  EXPECT_EQ(carga["modo"], "Detalhado");
  EXPECT_EQ(carga["rotulo"], "FPS");

  // Another program in front: hidden, and no readings while hidden.
  std::uint64_t outra = 0;
  const auto t = so::relogio().utc_ns();
  ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    const auto p = sim::abrir_programa_com_janela(e, "notepad.exe", "C:\\Windows\\notepad.exe", t, 1, {10, 10, 400, 300}, true);
    for (const auto& pr : e.processos)
      if (pr.pid == p) outra = pr.janelas.front().hwnd;
    return {};
  }));
  ASSERT_TRUE(linhas_.esperar("janela overlay esconder"));
  // Cleared only after the card has hidden itself, so readings sent before that are not counted.
  // At two readings a second, the 2 s below would otherwise bring about four.
  linhas_.limpar();
  so::relogio().dormir(std::chrono::seconds(2));
  EXPECT_EQ(linhas_.contar("janela overlay window.fps"), 0u);

  // The game closed: the card closes itself and its slot empties.
  fechar_jogo(pid);
  ASSERT_TRUE(linhas_.esperar("janela overlay fechada"));
  // The closing line is printed before the thread has ended. The state is read only after this
  // wait.
  ASSERT_TRUE(overlay::teste::esperar_fim_dos_cartoes());
  EXPECT_FALSE(estado_do_overlay().ligado);
  (void)outra;
}

TEST_F(SobreOJogo, SemAJanelaDoJogoEscondeEFechaSoComOJogoFechado) {
  ASSERT_TRUE(chamar("overlay_gravar", {{"modo", "Minimo"}, {"canto", "SuperiorEsquerdo"}}).ok);
  const auto pid = abrir_jogo("cs2.exe");
  ASSERT_TRUE(chamar("overlay_ligar", {{"confirmado", true}}).ok);
  ASSERT_TRUE(linhas_.esperar("janela overlay mostrar"));
  // Switches whether the game window's client area can be measured, while the process and its
  // window stay in place. That separates "cannot be placed right now" from "the game is gone".
  auto medivel = [&](bool sim_) {
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      for (const auto& pr : e.processos)
        if (pr.pid == pid)
          for (auto& g : e.janelas.geometrias)
            if (g.hwnd == pr.janelas.front().hwnd) g.medivel = sim_;
      return {};
    }));
  };
  // Its client area unreadable, the game still running: hidden, and still there well past 40 passes.
  medivel(false);
  ASSERT_TRUE(linhas_.esperar("janela overlay esconder"));
  so::relogio().dormir(std::chrono::seconds(10));
  EXPECT_EQ(linhas_.contar("janela overlay fechada"), 0u);
  EXPECT_TRUE(estado_do_overlay().ligado);
  medivel(true);
  // Nothing was cleared in this test, so the first showing still counts and this waits for the
  // second.
  ASSERT_TRUE(linhas_.esperar("janela overlay mostrar", 2)) << "the window back: shown again";

  // The running game gone while its window is missing: the card closes itself.
  medivel(false);
  // Only the record is removed; the process is still in the simulated machine. So it is the record
  // that decides when the card ends, not the unreadable window, which by itself only hides it.
  hardware::guardar_jogo_aberto(std::nullopt);
  ASSERT_TRUE(linhas_.esperar("janela overlay fechada"));
  ASSERT_TRUE(overlay::teste::esperar_fim_dos_cartoes());
  EXPECT_FALSE(estado_do_overlay().ligado);
}

class SobreOJogoSemAdministrador : public SobreOJogo {
 protected:
  SobreOJogoSemAdministrador() : SobreOJogo(sim::MaquinaDeTeste().elevado(false)) {}
};

TEST_F(SobreOJogoSemAdministrador, NotaEPresentMonTentadoSoACada30s) {
  ASSERT_TRUE(chamar("overlay_gravar", {{"modo", "Detalhado"}, {"canto", "SuperiorEsquerdo"}}).ok);
  abrir_jogo("cs2.exe");
  // Set to zero so that the count covers just the programs started from here on.
  sim::zerar_contagem_de_execucoes();
  const auto inicio = so::relogio().monotonico();
  ASSERT_TRUE(chamar("overlay_ligar", {{"confirmado", false}}).ok);
  // Two readings a second: 130 of them are a bit more than a minute of the machine's time.
  ASSERT_TRUE(linhas_.esperar("janela overlay window.fps", 130, std::chrono::minutes(3)));
  const auto passado = so::relogio().monotonico() - inicio;
  const auto v = linhas_.todas();
  const auto nota = std::count_if(v.begin(), v.end(), [](const std::string& l) {
    return l.find(R"("fps":null)") != std::string::npos && l.find(std::string(NOTA_SEM_ADMINISTRADOR)) != std::string::npos;
  });
  // More than 130 lines have arrived by now. The bound of 100 leaves room for readings that do not
  // carry the note.
  EXPECT_GE(nota, 100) << "nothing can be measured: the note";
  std::uint64_t inicios = 0;
  for (const auto& [nome, n] : sim::contagem_de_execucoes().por_nome)
    if (base::minusculas_ascii(nome).find("presentmon") != std::string::npos) inicios += n;
  // Each attempt is a start and the closing of its session.
  const auto tentativas_possiveis = static_cast<std::uint64_t>(passado / std::chrono::seconds(30)) + 1;
  // At least one full attempt: the start and the closing of the session.
  EXPECT_GE(inicios, 2u);
  // In about 65 s of the machine's time, 65 / 30 + 1 gives 3 possible attempts and so at most 6
  // starts. Trying on each of the 130 readings would give hundreds.
  EXPECT_LE(inicios, 2 * tentativas_possiveis) << "not on every pass";
}

TEST_F(SobreOJogo, ReabertoEnquantoOAntigoTerminaANovaJanelaFica) {
  ASSERT_TRUE(chamar("overlay_gravar", {{"modo", "Minimo"}, {"canto", "SuperiorEsquerdo"}}).ok);
  abrir_jogo("cs2.exe");
  // Each call replaces the card of the one before without waiting for its thread, so several old
  // threads are winding down while the newest window is already open.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(chamar("overlay_ligar", {{"confirmado", false}}).ok);
  ASSERT_TRUE(linhas_.esperar("janela overlay fechada", 4));
  // Long enough for the older threads to reach their end. All five windows share the label
  // "overlay", so a late thread that closed by label alone would take the newest one with it.
  so::relogio().dormir(std::chrono::seconds(20));
  EXPECT_TRUE(nucleo_->janela("overlay")) << "the last card's window survives the older threads' ends";
  EXPECT_TRUE(estado_do_overlay().ligado);
  EXPECT_EQ(linhas_.contar("janela overlay criada"), 5u);
  EXPECT_EQ(linhas_.contar("janela overlay fechada"), 4u);
}

TEST_F(SobreOJogo, CartaoDoFrameBoostSoComAEscolhaEAcabaComOGerador) {
  const auto pid = abrir_jogo("cs2.exe");
  const auto alca = *alca_global();
  // With the switch off this is a success that opens nothing, not an error; the caller has nothing
  // to report to the user.
  ASSERT_TRUE(abrir_overlay_do_frame_boost(alca, pid, "Counter-Strike 2"));
  EXPECT_EQ(linhas_.contar("janela "), 0u) << "com_frame_boost off: nothing";

  ASSERT_TRUE(alterar_config_do_overlay([](Config& c) {
    c.modo = ModoDoOverlay::Detalhado;
    c.com_frame_boost = true;
    return true;
  }));
  // The ordinary card is opened first, so that the Frame Boost call below meets one already
  // running.
  ASSERT_TRUE(abrir_overlay(alca, pid, "Counter-Strike 2", false));
  ASSERT_TRUE(linhas_.esperar("janela overlay criada /overlay.html 220x104"));
  ASSERT_TRUE(abrir_overlay_do_frame_boost(alca, pid, "Counter-Strike 2"));
  EXPECT_EQ(linhas_.contar("janela overlay criada"), 1u) << "the card already open stays, alone";
  // Stopped and waited for, because a card still open would be kept, as just shown, and the
  // compact one expected next would not be created.
  parar_overlay(alca);
  ASSERT_TRUE(overlay::teste::esperar_fim_dos_cartoes());

  // Desligado still gives the compact card to Frame Boost; with no generator running it goes once
  // its first 3 s are over, having shown and fed the page before.
  ASSERT_TRUE(alterar_config_do_overlay([](Config& c) {
    c.modo = ModoDoOverlay::Desligado;
    return true;
  }));
  linhas_.limpar();
  // com_frame_boost is still true from the earlier change; only the mode went back to Desligado.
  ASSERT_TRUE(abrir_overlay_do_frame_boost(alca, pid, "Counter-Strike 2"));
  ASSERT_TRUE(linhas_.esperar("janela overlay criada /overlay.html 118x32"));
  ASSERT_TRUE(linhas_.esperar("janela overlay fechada"));
  ASSERT_TRUE(overlay::teste::esperar_fim_dos_cartoes());
  const auto v = linhas_.todas();
  const auto fps = std::find_if(v.begin(), v.end(), [](const std::string& l) { return l.find("window.fps(") != std::string::npos; });
  ASSERT_NE(fps, v.end()) << "ended within its first 3 s";
  EXPECT_NE(fps->find(R"("modo":"Minimo")"), std::string::npos) << *fps;
  // The page must have had a reading before the window closed. A card that checked for the
  // generator without its 3 s of grace would close before showing anything.
  EXPECT_LT(fps - v.begin(), std::find(v.begin(), v.end(), "janela overlay fechada") - v.begin());
  EXPECT_FALSE(estado_do_overlay().ligado);

  // A game the catalogue advises against, never confirmed: the gate asks, nothing opens.
  linhas_.limpar();
  // The call reports the need for consent as an error starting with "CONFIRMAR:", the same prefix
  // that overlay_ligar returns, and no window line may appear.
  const auto outro = abrir_jogo("MeuJogo.exe", {0, 0, 1920, 1080}, true, jogos::PERFIL_DE_JOGO_DESCONHECIDO.sobreposicao);
  const auto r = abrir_overlay_do_frame_boost(alca, outro, "Jogo");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("CONFIRMAR:")) << r.error();
  EXPECT_EQ(linhas_.contar("janela "), 0u);
}

// Opening through Frame Boost has to pass the same anti-cheat gate as the command does, even for a
// game that needs no consent.
TEST_F(SobreOJogoComVanguard, CartaoDoFrameBoostTambemERecusado) {
  ASSERT_TRUE(alterar_config_do_overlay([](Config& c) {
    c.com_frame_boost = true;
    return true;
  }));
  const auto pid = abrir_jogo("cs2.exe");
  const auto r = abrir_overlay_do_frame_boost(*alca_global(), pid, "Counter-Strike 2");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("Riot Vanguard"), std::string::npos) << r.error();
  EXPECT_EQ(linhas_.contar("janela "), 0u);
}

TEST_F(SobreOJogo, ContadorDoFivemEncolheOCartaoETelaCheiaExclusivaEsconde) {
  ASSERT_TRUE(chamar("overlay_gravar", {{"modo", "Detalhado"}, {"canto", "InferiorDireito"}}).ok);
  abrir_jogo("cs2.exe");
  ASSERT_TRUE(chamar("overlay_ligar", {{"confirmado", true}}).ok);
  ASSERT_TRUE(linhas_.esperar("janela overlay posicao 1688 964"));
  ASSERT_TRUE(linhas_.esperar("janela overlay mostrar"));

  jogos::EstadoDoContador contador;
  contador.ligado = true;
  // The card reads this state while it runs, so it shrinks without being opened again. It stays in
  // its corner: 1688 + 220 and 1790 + 118 are both 1908, and 964 + 104 and 1036 + 32 are both
  // 1068.
  ASSERT_TRUE(jogos::gravar_contador_fivem(contador));
  ASSERT_TRUE(linhas_.esperar("janela overlay tamanho 118x32"));
  ASSERT_TRUE(linhas_.esperar("janela overlay posicao 1790 1036"));
  // Cleared so that the wait below needs a reading sent after the change of size.
  linhas_.limpar();
  ASSERT_TRUE(linhas_.esperar("janela overlay window.fps && window.fps({\"modo\":\"Minimo\""));

  auto h = sim::ler_hardware(*pc_.maquina);
  // Exclusive full screen, where the card hides and stops its readings. The window is kept, so the
  // return to the ordinary state only has to show it again.
  h.notificacao = so::QUNS_RUNNING_D3D_FULL_SCREEN;
  ASSERT_TRUE(sim::definir_hardware(*pc_.maquina, h));
  ASSERT_TRUE(linhas_.esperar("janela overlay esconder"));
  linhas_.limpar();
  so::relogio().dormir(std::chrono::seconds(2));
  EXPECT_EQ(linhas_.contar("janela overlay window.fps"), 0u) << "hidden: no readings";
  h.notificacao = so::QUNS_ACCEPTS_NOTIFICATIONS;
  ASSERT_TRUE(sim::definir_hardware(*pc_.maquina, h));
  EXPECT_TRUE(linhas_.esperar("janela overlay mostrar")) << "borderless again: shown";
}

// A game whose every frame takes its graphics card 8 ms: 125 frames a second, steady.
class SobreOJogoA125Quadros : public SobreOJogo {
 protected:
  SobreOJogoA125Quadros()
      : SobreOJogo(sim::MaquinaDeTeste().elevado(true).fator_do_relogio(10).com([](sim::EstadoDaMaquina& e) {
          // Any model the machine already has for cs2.exe is removed first, so the one added below
          // is the only one left for that name.
          std::erase_if(e.quadros.jogos, [](const sim::ModeloDeQuadros& m) { return m.processo == "cs2.exe"; });
          sim::ModeloDeQuadros m;
          m.processo = "cs2.exe";
          // The graphics card's 8 ms is longer than the processor's 2, so it sets the pace: 1000 /
          // 8 = 125 frames a second. With noise, stutters and dropped frames all at zero, each gap
          // is the same.
          m.cpu_ms = 2;
          m.gpu_ms = 8;
          m.ruido = 0;
          m.engasgos_por_minuto = 0;
          m.descartados_pct = 0;
          e.quadros.jogos.push_back(m);
        })) {}
};

TEST_F(SobreOJogoA125Quadros, NumerosDoCartaoSaoOsDoModeloDeQuadros) {
  ASSERT_TRUE(chamar("overlay_gravar", {{"modo", "Detalhado"}, {"canto", "InferiorDireito"}}).ok);
  abrir_jogo("cs2.exe");
  ASSERT_TRUE(chamar("overlay_ligar", {{"confirmado", true}}).ok);
  // The worst 1% needs 1,000 frame times, 8 s of the machine's clock.
  std::optional<json> carga;
  ASSERT_TRUE(quelmo::teste::ate_no_relogio([&] {
    for (const auto& l : linhas_.todas()) {
      // Passes over the readings sent before enough frame times exist, when the low is still null,
      // and stops at the first complete one.
      if (!l.starts_with("janela overlay window.fps") || l.find(R"("low_1pct":null)") != std::string::npos) continue;
      // From the first '{' to the last '}' is the whole JSON argument, nested card included.
      carga = json::parse(l.substr(l.find('{'), l.rfind('}') - l.find('{') + 1));
      return true;
    }
    return false;
  }));
  EXPECT_EQ((*carga)["modo"], "Detalhado");
  // The count of the last second's frames: stamps arrive in batches, so the newest are still on
  // their way and the count stays under the model's rate, never above it.
  const double fps = (*carga)["fps"].get<double>();
  EXPECT_EQ(fps, std::round(fps)) << "a whole number";
  // One above the model's 125, for a frame that falls on the edge of the second.
  EXPECT_LE(fps, 126) << carga->dump();
  EXPECT_GE(fps, 60) << carga->dump();
  EXPECT_NEAR((*carga)["quadro_ms"].get<double>(), 8.0, 0.05) << carga->dump();
  // With equal gaps, the ten worst of 1000 are no worse than the rest: 8 ms again, and so 125.
  EXPECT_NEAR((*carga)["low_1pct"].get<double>(), 125, 1) << carga->dump();
  EXPECT_TRUE((*carga)["nota"].is_null());
  EXPECT_TRUE((*carga)["boost"].is_null());
}

TEST_F(SobreOJogo, AoAbrirOJogoSoComOCartaoLigadoEConsentido) {
  // Reads the stored record back, so the function gets the same object that the watcher would hand
  // it.
  const auto jogo = [&] {
    abrir_jogo("MeuJogo.exe", {0, 0, 1920, 1080}, true, jogos::PERFIL_DE_JOGO_DESCONHECIDO.sobreposicao);
    return *hardware::ler_jogo_aberto();
  }();
  abrir_overlay_no_inicio_do_jogo(*alca_global(), jogo);
  EXPECT_EQ(linhas_.contar("janela "), 0u) << "Desligado: nothing";
  ASSERT_TRUE(alterar_config_do_overlay([](Config& c) {
    c.modo = ModoDoOverlay::Minimo;
    c.confirmados = {"outro"};
    return true;
  }));
  // The card is on now, but the only consent belongs to another game. Nobody is there to answer a
  // question when a game starts, so it simply does not open.
  abrir_overlay_no_inicio_do_jogo(*alca_global(), jogo);
  EXPECT_EQ(linhas_.contar("janela "), 0u) << "\"outro\" no longer confirms";
  ASSERT_TRUE(alterar_config_do_overlay([](Config& c) {
    // Stored with other capitals and with ".exe", it still comes down to the key "meujogo".
    c.confirmados = {"MEUJOGO.exe"};
    return true;
  }));
  abrir_overlay_no_inicio_do_jogo(*alca_global(), jogo);
  EXPECT_TRUE(linhas_.esperar("janela overlay criada /overlay.html 118x32"));
}

TEST_F(SobreOJogo, MiraNoCentroEscondeAoMirarEDesliga) {
  const json mira = {{"estilo", "cruz"}, {"cor", "#ffffff"}, {"tamanho", 10},  {"espessura", 2},
                     {"abertura", 4},    {"opacidade", 1},   {"contorno", true}, {"esconder_ao_mirar", true}};
  auto r = chamar("mira_ligar", {{"mira", mira}, {"confirmado", false}});
  EXPECT_EQ(r.texto, "Abra o jogo primeiro: a mira fica no centro da janela dele.");
  auto ruim = mira;
  ruim["cor"] = "#fff";
  // No game is open here either, yet the answer is about the colour: the record is checked before
  // the game is looked for.
  EXPECT_EQ(chamar("mira_ligar", {{"mira", ruim}, {"confirmado", false}}).texto, "a cor da mira precisa ser #rrggbb");

  // The odd width tests the rounding. Half of 1919 is taken as 959, and 959 - 110 = 849, while 540
  // - 110 = 430 gives the height.
  abrir_jogo("cs2.exe", {0, 0, 1919, 1080});
  r = chamar("mira_ligar", {{"mira", mira}, {"confirmado", false}});
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, R"({"ligada":true,"jogo":"Counter-Strike 2"})");
  EXPECT_EQ(chamar("mira_estado").texto, R"({"ligada":true,"jogo":"Counter-Strike 2"})");
  ASSERT_TRUE(linhas_.esperar("janela mira posicao 849 430"));
  ASSERT_TRUE(linhas_.esperar("janela mira mostrar"));
  // The settings go with the page's address, after the '#', so the page has its first crosshair
  // without waiting for a script.
  EXPECT_EQ(linhas_.contar("janela mira criada /mira.html#"), 1u);

  ASSERT_TRUE(pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // The right button is held and not released again. With esconder_ao_mirar true, that is enough
    // to hide the crosshair.
    e.janelas.botao_direito = true;
    return {};
  }));
  ASSERT_TRUE(linhas_.esperar("janela mira esconder"));

  auto nova = mira;
  nova["cor"] = "#FF0000";
  // The crosshair is still hidden at this point, and the open page gets the new record all the
  // same, by script and with the colour in lower case. No second window is needed.
  ASSERT_TRUE(chamar("mira_atualizar", {{"mira", nova}}).ok);
  EXPECT_TRUE(linhas_.esperar("janela mira window.mira && window.mira({\"estilo\":\"cruz\",\"cor\":\"#ff0000\""));

  r = chamar("mira_desligar");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, "null");
  EXPECT_TRUE(linhas_.esperar("janela mira fechada"));
  EXPECT_EQ(chamar("mira_estado").texto, R"({"ligada":false,"jogo":null})");
  EXPECT_EQ(chamar("mira_atualizar", {{"mira", nova}}).texto, "null") << "nothing running: nothing happens";
}

TEST_F(SobreOJogo, MiraCs2PeloComando) {
  // This command only builds the line, so no game has to be open. A readable record with a wrong
  // style returns the check's own message, while the next one, with fields missing, cannot be read
  // at all and gives an argument error naming `mira`.
  auto r = chamar("mira_cs2", {{"mira", {{"estilo", "Cruz"}, {"cor", "#ffffff"}, {"tamanho", 10}, {"espessura", 2},
                                         {"abertura", 4}, {"opacidade", 1}, {"contorno", true}}}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.texto, "estilo de mira desconhecido: Cruz");
  r = chamar("mira_cs2", {{"mira", {{"estilo", "cruz"}, {"cor", "#ffffff"}}}});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.texto.find("`mira`"), std::string::npos) << r.texto;
}

}  // namespace
}  // namespace quelmo::overlay
