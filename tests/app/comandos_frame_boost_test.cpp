// Frame Boost's commands over the simulated PC: the panel with and without a game, the switch-on
// refusals and factors, the base FPS lock in the NVIDIA driver's profile and its unlocking, driver
// generation kept in the one managed history, the smooth-game cap and its arguments, the scale's
// sharpening and comparison, and the choice remembered when a game closes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "acesso/jogos_e_anticheats.hpp"
#include "app/ambiente_do_app.hpp"
#include "app/aplicacao_falsa.hpp"
#include "comandos/comandos.hpp"
#include "comum/esperar_no_relogio.hpp"
#include "estado/estado.hpp"
#include "estado/flags.hpp"
#include "frame_boost/escala.hpp"
#include "frame_boost/escolhas.hpp"
#include "gerador/ciclo_de_vida.hpp"
#include "gerador/controlador.hpp"
#include "gerador/estado_do_gerador.hpp"
#include "hardware/jogo_aberto.hpp"
#include "jogos/catalogo.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/historico.hpp"
#include "partida/frame_boost_no_jogo.hpp"
#include "partida/medicoes.hpp"
#include "simulado/hardware/drivers_simulados.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"
#include "comum/laco_do_gerador.hpp"

namespace quelmo::teste {
namespace {

using namespace std::chrono_literals;
namespace sim = so::simulado;
using JsonFb = nlohmann::ordered_json;
using hardware::Recurso;

constexpr std::string_view CYBERPUNK = "Cyberpunk2077.exe";
// The driver setting that holds the frame cap in a simulated profile, as read by
// `limite_no_perfil`.
constexpr std::uint32_t LIMITADOR = 0x10835002;

// A real-time clock by default: the drivers' 5 s deadline is machine time, and a loaded host must not turn
// a slow driver save into "não respondeu a tempo".
class FrameBoostNoApp : public ComMaquina {
 protected:
  // Derived fixtures choose the PC model, how fast its clock runs and whether the model's own
  // monitors stay.
  explicit FrameBoostNoApp(std::string modelo = "desktop-nvidia", double fator = 1, bool telas_do_modelo = false)
      : ComMaquina(sim::MaquinaDeTeste(modelo).fator_do_relogio(fator)) {
    // By default the PC gets one 1920x1080 monitor at 144 Hz with that single mode. Many expected
    // numbers rest on it: 144 / 2 = 72 for the smooth cap and 144 / 3 = 48 for the base lock.
    if (!telas_do_modelo) {
      sim::HardwareSimulado h = sim::ler_hardware(*pc_.maquina);
      h.telas.resize(1);
      h.telas[0].atual = so::ModoDeTela{1920, 1080, 32, 144, 0, 0};
      h.telas[0].modos = {*h.telas[0].atual};
      EXPECT_TRUE(sim::definir_hardware(*pc_.maquina, h));
    }
    EXPECT_TRUE(app::publicar_app_global(app_));
    // Loading the history here makes memory and disk start equal. The message, target and
    // measurement cleared below are kept outside the fixture, so one test's values would otherwise
    // reach the next.
    estado_.historico.valor = mudancas::ler_historico_de_mudancas();
    frame_boost::guardar_mensagem_da_base(std::nullopt);
    frame_boost::guardar_alvo_do_frame_boost(false, 0);
    partida::guardar_medicao_do_frame_boost(std::nullopt);
    // A session over a running game waits here instead of drawing.
    usar_laco_do_gerador([](const gerador::PedidoDoGerador&, const std::atomic<bool>& parar,
                          std::uint64_t, std::uint8_t) {
      while (!parar) so::relogio().dormir(std::chrono::milliseconds(5));
      return gerador::FimDoLaco::parar();
    });
  }
  ~FrameBoostNoApp() override {
    gerador::parar_o_gerador();
    usar_laco_do_gerador({});
    gerador::escrever_estado_do_gerador([](gerador::EstadoDoGerador& e) { e = gerador::estado_padrao_do_gerador(); });
  }

  // Passing `estado_` makes the commands work on the fixture's history, which the tests then
  // compare with the one on disk.
  RespostaDoApp chamar(std::string_view nome, const JsonFb& argumentos = JsonFb::object()) {
    return chamar_na_tabela(app::tabela_de_comandos(), nome, argumentos.dump(), &estado_);
  }
  // A failed command marks the test as failed with its error text and yields a null JSON, since
  // the error is plain text that the parser would reject.
  JsonFb painel_de(const RespostaDoApp& r) {
    EXPECT_TRUE(r.ok) << r.texto;
    return r.ok ? JsonFb::parse(r.texto) : JsonFb();
  }

  // The game running with its window over the whole monitor, and the record the watcher would keep.
  // `idade_s` 0: the player opens it now (a driver profile written before counts).
  std::uint32_t abrir_jogo(std::string exe, Recurso recurso, std::string nome_do_recurso = "Gerador do QUELMO",
                           so::Retangulo onde = {0, 0, 1920, 1080}, std::int64_t idade_s = 60) {
    // Opens the game in the simulated PC first and records it as the open game afterwards, because
    // the record needs the new pid. Calling it again with the same executable works as closing and
    // reopening the game.
    std::uint32_t pid = 0;
    const std::int64_t t = so::relogio().utc_ns();
    EXPECT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      // The loop goes over a copy of the list, because closing a process changes the original
      // while it is being read.
      for (const auto& p : std::vector(e.processos))
        if (p.nome == exe) sim::fechar_processo(e, p.pid);
      // With the default age of 60 s the game started before anything the test writes to the
      // driver, so a cap set now does not apply to this run.
      pid = sim::abrir_programa_com_janela(e, exe, "D:\\Jogos\\" + exe, t, idade_s, onde, true);
      return {};
    }));
    hardware::JogoAberto j;
    j.pid = pid;
    j.executavel = exe;
    // Drops the last four characters: "Cyberpunk2077.exe" is shown as "Cyberpunk2077".
    j.nome = exe.substr(0, exe.size() - 4);
    hardware::ItemDeCompatibilidade item{recurso, nome_do_recurso, hardware::Suporte::suportado()};
    // The crosshair is there as a resource that is not a Frame Boost kind. The panel test expects
    // a single option and so proves that it is filtered out.
    j.recursos = {item, {Recurso::MiraNaTela, "Mira", hardware::Suporte::suportado()}};
    j.frame_boost_auto = item;
    hardware::guardar_jogo_aberto(j);
    return pid;
  }

  // The game's frames: `fps` of its own, steady, limited by the card.
  void modelo_do_jogo(double fps, bool vsync = false) {
    // The card needs 1000 / fps milliseconds for each frame, about 14.3 ms at 70 FPS, against 1 ms
    // for the processor, so the card sets the rate. Noise is 1%, with no stutters or dropped
    // frames, which lets the tests use narrow tolerances.
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::ModeloDeQuadros m;
      m.processo = std::string(CYBERPUNK);
      m.cpu_ms = 1;
      m.gpu_ms = 1000.0 / fps;
      m.vsync = vsync;
      m.ruido = 0.01;
      m.engasgos_por_minuto = 0;
      m.descartados_pct = 0;
      e.quadros.jogos.push_back(m);
      return {};
    }));
  }
  // Gives nothing unless the simulator knows exactly one running game for the pid, so a closed
  // game or one without a frame model fails the caller's check.
  std::optional<sim::JogoEmExecucao> o_jogo_no_modelo(std::uint32_t pid) {
    const auto v = sim::jogos_em_execucao(*pc_.maquina, pid);
    if (v.size() != 1) return std::nullopt;
    return v.front();
  }

  void partida_medida(double fps) {
    // Each match ends a while after the one before, as matches do.
    so::relogio().dormir(std::chrono::seconds(1));
    partida::MedicaoAutomatica m;
    m.jogo = std::string(CYBERPUNK);
    // The time is taken after the one-second sleep above, so each match is at least a second newer
    // than the one before and the panel can tell which is the latest.
    m.quando = base::agora_unix() - 100;
    m.fps = fps;
    m.low_1pct = fps * 0.8;
    m.segundos = 60;
    m.confiavel = true;
    m.versao_do_formato = partida::VERSAO_DO_FORMATO;
    m.geracao = frame_boost::GeracaoVista::NenhumaVisivel;
    guardado(partida::montar_caminho_das_medicoes(), partida::serializar_medicao_automatica({m}));
  }

  // Writes the generator's state directly instead of starting a session. That is enough for the
  // base lock, which needs to see this game as generating, and no frame is produced.
  void gerando(std::string processo, std::uint8_t multiplicador = 2) {
    gerador::escrever_estado_do_gerador([&](gerador::EstadoDoGerador& e) {
      e.situacao = gerador::SituacaoDoGerador::Gerando;
      e.processo = processo;
      e.multiplicador = multiplicador;
      e.hz = 144;
    });
  }

  // The ids as the running app sees them. `ids_no_disco` reads the saved file again, and comparing
  // the two catches a command that changes one and forgets the other.
  std::vector<std::string> ids_na_memoria() {
    std::vector<std::string> v;
    for (const auto& e : estado_.historico.valor.entradas) v.push_back(e.optimization_id);
    return v;
  }
  std::vector<std::string> ids_no_disco() {
    std::vector<std::string> v;
    for (const auto& e : mudancas::ler_historico_de_mudancas().entradas) v.push_back(e.optimization_id);
    return v;
  }
  // Gives nothing both when the profile does not exist and when it exists without a cap.
  std::optional<std::uint32_t> limite_no_perfil(std::string_view perfil) {
    for (const auto& p : sim::ler_nvidia_simulada(*pc_.maquina).perfis)
      if (p.nome == perfil) {
        const auto it = p.ajustes.find(LIMITADOR);
        return it == p.ajustes.end() ? std::nullopt : std::optional(it->second);
      }
    return std::nullopt;
  }

  std::shared_ptr<AplicacaoFalsa> app_ = std::make_shared<AplicacaoFalsa>();
  app::AppState estado_;
};

TEST_F(FrameBoostNoApp, PainelSemJogoEComOJogoDoGeradorProprio) {
  auto p = painel_de(chamar("frame_boost_painel"));
  for (const char* k : {"jogo", "recomendado", "hz", "ativo", "aviso", "base", "nota_da_base", "ultima_sessao", "monitor",
                        "lembrada", "lembrada_texto"})
    EXPECT_TRUE(p[k].is_null()) << k;
  for (const char* k : {"opcoes", "multiplicadores", "estimativas", "escalas"}) EXPECT_EQ(p[k], JsonFb::array()) << k;
  EXPECT_EQ(p["base_solta"], false);
  EXPECT_EQ(p["auto_competitivo"], false);

  // The panel takes its factors from the last measured match. At 50 FPS it offers 2 and 3. At 70
  // FPS, set further down, 3 would ask for 210 on a 144 Hz monitor and just 2 remains.
  partida_medida(50);
  abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostQuelmo);
  p = painel_de(chamar("frame_boost_painel"));
  EXPECT_EQ(p["jogo"], "Cyberpunk2077");
  EXPECT_EQ(p["recomendado"]["recurso"], "FrameBoostQuelmo");
  EXPECT_EQ(p["opcoes"].size(), 1u) << "only the Frame Boost kinds";
  EXPECT_EQ(p["hz"], 144);
  EXPECT_EQ(p["multiplicadores"], JsonFb::parse("[2,3]"));
  // The ranges fit 85% and 97% of the multiplied rate. For 2 that is 100, giving 85 to 97. For 3
  // it is 150, giving 127.5, shown as 127, and 145.5, cut to the monitor's 144.
  EXPECT_EQ(p["estimativas"], JsonFb::parse(R"([{"multiplicador":2,"faixa":{"minimo":85.0,"maximo":97.0,"origem":"Estimado"}},
                                               {"multiplicador":3,"faixa":{"minimo":127.0,"maximo":144.0,"origem":"Estimado"}}])"));
  EXPECT_EQ(p["monitor"], JsonFb::parse("[1920,1080]"));
  // Each size is the monitor's divided by 1.3, 1.5, 1.7 or 2 and rounded: 1920 / 1.3 = 1476.9
  // gives 1477, and 1080 / 1.7 = 635.3 gives 635.
  EXPECT_EQ(p["escalas"], JsonFb::parse(R"([{"nivel":"UltraQualidade","largura":1477,"altura":831},
                                            {"nivel":"Qualidade","largura":1280,"altura":720},
                                            {"nivel":"Equilibrado","largura":1129,"altura":635},
                                            {"nivel":"Desempenho","largura":960,"altura":540}])"));
  // A newer match is seen at the next poll.
  partida_medida(70);
  EXPECT_EQ(painel_de(chamar("frame_boost_painel"))["multiplicadores"], JsonFb::parse("[2]"));
  std::vector<std::string> chaves;
  for (const auto& [k, v] : p.items()) chaves.push_back(k);
  // The keys must also come in this order, which `ordered_json` keeps.
  EXPECT_EQ(chaves, (std::vector<std::string>{"jogo", "recomendado", "opcoes", "multiplicadores", "hz", "estimativas",
                                               "ativo", "aviso", "base", "nota_da_base", "base_solta", "ultima_sessao",
                                               "monitor", "escalas", "lembrada", "lembrada_texto", "auto_competitivo"}));
}

TEST_F(FrameBoostNoApp, LigarRecusaSemEscalaOuSemJogoEOCompetitivoNuncaGanhaAuto) {
  // No game is open yet, still the refusal is about the scale: that permission is checked before
  // the game.
  const auto escala = chamar("frame_boost_ligar", {{"multiplicador", 1}, {"semLimite", false}, {"escala", "Qualidade"}});
  EXPECT_FALSE(escala.ok);
  EXPECT_EQ(escala.texto,
            "A escala está desligada nos Ajustes: o QUELMO não muda a resolução do jogo. Para usar, ligue \"Permitir a "
            "escala\" em Ajustes.");
  const auto sem_jogo = chamar("frame_boost_ligar", {{"multiplicador", 2}, {"semLimite", false}});
  EXPECT_EQ(sem_jogo.texto, "Abra o jogo primeiro: o Frame Boost liga no jogo aberto.");
  // A wrong type is refused with the argument's name in the text, so the caller can tell which one
  // to correct.
  const auto tipo = chamar("frame_boost_ligar", {{"multiplicador", 2}, {"semLimite", "não"}});
  EXPECT_FALSE(tipo.ok);
  EXPECT_NE(tipo.texto.find("semLimite"), std::string::npos) << tipo.texto;

  struct Caso {
    std::string exe;
    std::uint8_t multiplicador;
    bool automatico;
  };
  // A factor of 0 asks for the automatic mode. The competitive cs2.exe gets a fixed 2 instead, and
  // its target of 120 is dropped. Outro.exe goes automatic, starts at 6 and keeps the target.
  for (const Caso& c : {Caso{"cs2.exe", 2, false}, Caso{"Outro.exe", 6, true}}) {
    SCOPED_TRACE(c.exe);
    abrir_jogo(c.exe, Recurso::FrameBoostQuelmo);
    const auto p = painel_de(chamar("frame_boost_ligar", {{"multiplicador", 0}, {"semLimite", false}, {"alvo", 120}}));
    const auto g = gerador::estado_do_gerador();
    EXPECT_EQ(g.multiplicador, c.multiplicador);
    EXPECT_EQ(g.automatico, c.automatico);
    EXPECT_EQ(frame_boost::ler_alvo_do_frame_boost(), c.automatico ? std::optional<std::uint32_t>(120) : std::nullopt);
    EXPECT_EQ(p["ativo"]["recurso"], "FrameBoostQuelmo");
    EXPECT_EQ(p["auto_competitivo"], !c.automatico);
  }

  // Generation that belongs to the game is switched on in the game's own menu, so the command
  // answers with that advice under the resource's name.
  abrir_jogo("Outro.exe", Recurso::FrameBoostDoJogo, "DLSS Frame Generation");
  EXPECT_EQ(chamar("frame_boost_ligar", {{"multiplicador", 2}, {"semLimite", false}}).texto,
            "DLSS Frame Generation: ligue a geração de quadros no menu de vídeo do jogo. É a melhor, porque usa o "
            "movimento do próprio jogo.");
}

TEST_F(FrameBoostNoApp, BaseTravadaNoPerfilDoJogoUmaVezEDestravada) {
  abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostQuelmo);
  gerando(std::string(CYBERPUNK));
  // The lock looks for a share of 144 Hz that the game can hold. With 70 FPS measured, 144 / 2 =
  // 72 is out of reach and 144 / 3 = 48 fits, hence a cap of 48 with a factor of 3.
  ASSERT_TRUE(frame_boost::guardar_base_medida(CYBERPUNK, {70, medicao::ModoDeApresentacao::Direta, base::agora_unix()}));

  auto p = painel_de(chamar("frame_boost_travar_base"));
  EXPECT_EQ(p["nota_da_base"], "FPS base travado em 48 (3× fecham os 144 Hz). Vale quando você reabrir o jogo.");
  EXPECT_EQ(limite_no_perfil("QUELMO - Cyberpunk2077.exe"), 48u);
  // The entry's id carries the executable in lower case, while the driver's profile keeps the name
  // as the game gave it.
  EXPECT_EQ(ids_na_memoria(), (std::vector<std::string>{"limite_nvidia:cyberpunk2077.exe"}));
  EXPECT_EQ(ids_no_disco(), ids_na_memoria());
  EXPECT_EQ(p["base"]["fps"], 48);
  EXPECT_EQ(p["base"]["multiplicador"], 3);
  EXPECT_EQ(p["base"]["valendo"], false) << "the game started before the cap";

  // Locking twice is harmless: the second call finds the cap in place and says so.
  p = painel_de(chamar("frame_boost_travar_base"));
  EXPECT_EQ(p["nota_da_base"], "FPS base travado em 48 (já estava).");

  // Unlocking undoes the history entry and also lists the game as unlocked. Without that list, the
  // next automatic lock would put the cap straight back.
  p = painel_de(chamar("frame_boost_destravar_base"));
  EXPECT_EQ(p["nota_da_base"], "FPS base destravado: vale quando você reabrir o jogo.");
  EXPECT_EQ(p["base_solta"], true);
  EXPECT_TRUE(ids_na_memoria().empty());
  EXPECT_EQ(frame_boost::ler_bases_soltas(), (std::vector<std::string>{"cyberpunk2077.exe"}));

  // Unlocked, the lock leaves the driver alone until asked again.
  frame_boost::guardar_mensagem_da_base(std::nullopt);
  ASSERT_TRUE(frame_boost::gravar_base_solta(CYBERPUNK, true));
  // This calls the automatic lock directly. The player's command would clear the unlocked mark
  // first, and then the refusal checked here would not show.
  estado_.historico.com([](mudancas::HistoricoCarregado& h) { partida::travar_fps_base(h); });
  EXPECT_EQ(frame_boost::ler_mensagem_da_base(),
            "FPS base solto: você destravou. Para o Frame Boost voltar a travar, toque em Travar de novo.");
  EXPECT_TRUE(ids_na_memoria().empty());
}

TEST_F(FrameBoostNoApp, LigarOGeradorTravaABaseNoMesmoPasso) {
  abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostQuelmo);
  ASSERT_TRUE(frame_boost::guardar_base_medida(CYBERPUNK, {70, medicao::ModoDeApresentacao::Direta, base::agora_unix()}));
  // The factor asked for is 2, but the cap follows the measured base and closes 144 Hz with 3. No
  // separate lock command is needed, and the entry is already saved on disk when the answer comes.
  const auto p = painel_de(chamar("frame_boost_ligar", {{"multiplicador", 2}, {"semLimite", false}}));
  EXPECT_EQ(p["nota_da_base"], "FPS base travado em 48 (3× fecham os 144 Hz). Vale quando você reabrir o jogo.");
  EXPECT_EQ(limite_no_perfil("QUELMO - Cyberpunk2077.exe"), 48u);
  EXPECT_EQ(ids_no_disco(), (std::vector<std::string>{"limite_nvidia:cyberpunk2077.exe"}));
  EXPECT_EQ(ids_no_disco(), ids_na_memoria());
  // Switching off stops the generator but leaves the cap for the player to unlock.
  const auto d = painel_de(chamar("frame_boost_desligar"));
  // The panel's note goes away with the session, while the history entry, and with it the way to
  // undo the cap, remains.
  EXPECT_TRUE(d["ativo"].is_null());
  EXPECT_TRUE(d["nota_da_base"].is_null());
  EXPECT_EQ(ids_na_memoria(), (std::vector<std::string>{"limite_nvidia:cyberpunk2077.exe"}));
}

TEST_F(FrameBoostNoApp, DestravarQueNaoGravouABaseSoltaDizOErro) {
  abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostQuelmo);
  frame_boost::guardar_mensagem_da_base("antes");
  ASSERT_TRUE(pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Makes every folder creation fail, whatever the path, so the list of unlocked games cannot be
    // saved.
    e.falhas.push_back({"arquivos.criar_pastas", "*", {}, 0});
    return {};
  }));
  const auto r = chamar("frame_boost_destravar_base");
  EXPECT_FALSE(r.ok);
  // The command must not claim success when the mark was not saved. The earlier message stays and
  // the game does not count as unlocked, so what the player reads agrees with what is on disk.
  EXPECT_EQ(r.texto.find("FPS base destravado"), std::string::npos) << r.texto;
  EXPECT_EQ(frame_boost::ler_mensagem_da_base(), "antes");
  EXPECT_FALSE(frame_boost::esta_com_base_solta(CYBERPUNK));
}

TEST_F(FrameBoostNoApp, ForaDoGeradorOuSemJogoABaseNaoMuda) {
  EXPECT_EQ(chamar("frame_boost_travar_base").texto, "Abra o jogo primeiro.");
  EXPECT_EQ(chamar("frame_boost_destravar_base").texto, "Abra o jogo primeiro.");
  abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostQuelmo);
  ASSERT_TRUE(frame_boost::guardar_base_medida(CYBERPUNK, {70, medicao::ModoDeApresentacao::Direta, base::agora_unix()}));
  // The game begins as unlocked, so the test can see which half of the lock command runs when
  // there is no generation.
  ASSERT_TRUE(frame_boost::gravar_base_solta(CYBERPUNK, true));
  frame_boost::guardar_mensagem_da_base("antes");
  // Scale only, factor 1: not generating.
  gerador::escrever_estado_do_gerador([](gerador::EstadoDoGerador& e) {
    // The state says generating, but a factor of 1 adds no frames, so there is no base rate to
    // hold.
    e.situacao = gerador::SituacaoDoGerador::Gerando;
    e.processo = "Cyberpunk2077.exe";
    e.multiplicador = 1;
    e.escala = gerador::NivelDeEscala::Qualidade;
  });
  // Asking for the lock clears the unlocked mark even though nothing can be locked now. The
  // message and the history stay as they were, so the cap is left for when frames are really
  // generated.
  painel_de(chamar("frame_boost_travar_base"));
  EXPECT_FALSE(frame_boost::esta_com_base_solta(CYBERPUNK));
  EXPECT_EQ(frame_boost::ler_mensagem_da_base(), "antes");
  EXPECT_TRUE(ids_na_memoria().empty());
}

class FrameBoostNaAmd : public FrameBoostNoApp {
 protected:
  FrameBoostNaAmd() : FrameBoostNoApp("desktop-amd") {}
};

// The game, the generation and the measured base are the same as in the NVIDIA test, so the
// driver's brand alone causes the refusal. It arrives as a panel message, and the command itself
// succeeds.
TEST_F(FrameBoostNaAmd, BaseSoTravaPelaNvidia) {
  abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostQuelmo);
  gerando(std::string(CYBERPUNK));
  ASSERT_TRUE(frame_boost::guardar_base_medida(CYBERPUNK, {70, medicao::ModoDeApresentacao::Direta, base::agora_unix()}));
  painel_de(chamar("frame_boost_travar_base"));
  EXPECT_EQ(frame_boost::ler_mensagem_da_base(), "O FPS base só trava pelo driver da NVIDIA.");
  EXPECT_TRUE(ids_na_memoria().empty());
}

TEST_F(FrameBoostNoApp, SmoothMotionNoHistoricoUnicoAtravesDeOutroDesfazer) {
  // Driver generation sits behind this setting, so it is switched on before the command is used.
  ASSERT_TRUE(app::alterar_flags([](app::Flags& f) { f.smooth_motion_drs = true; }));
  abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostSmoothMotion, "NVIDIA Smooth Motion");
  auto p = painel_de(chamar("frame_boost_ligar", {{"multiplicador", 2}, {"semLimite", false}}));
  EXPECT_EQ(p["ativo"]["recurso"], "FrameBoostSmoothMotion");
  EXPECT_EQ(p["ativo"]["pelo_driver"], true);
  // Smooth Motion is kept as an ordinary entry of the same history as the caps, with its own
  // prefix before the executable.
  EXPECT_EQ(ids_na_memoria(), (std::vector<std::string>{"smooth_motion_nvidia:cyberpunk2077.exe"}));

  // Another entry comes and goes while Smooth Motion stays on.
  const auto outro =
      chamar("jogo_liso_depois_da_partida",
             {{"executavel", "Outro.exe"}, {"caminho", nullptr}, {"fps", 100}, {"trancosPorMinuto", 12}});
  ASSERT_TRUE(outro.ok) << outro.texto;
  EXPECT_EQ(ids_no_disco(), ids_na_memoria());
  // Undoing the other game's cap rewrites the whole history. The Smooth Motion entry must survive
  // that on disk, or switching off later would find nothing to undo.
  estado_.historico.com([](mudancas::HistoricoCarregado& h) {
    EXPECT_TRUE(mudancas::desfazer_do_historico("limite_nvidia:outro.exe", h));
  });
  EXPECT_EQ(ids_no_disco(), (std::vector<std::string>{"smooth_motion_nvidia:cyberpunk2077.exe"}));

  p = painel_de(chamar("frame_boost_desligar"));
  EXPECT_TRUE(p["ativo"].is_null());
  EXPECT_TRUE(ids_na_memoria().empty());
  EXPECT_TRUE(ids_no_disco().empty());
  // Undoing has to clean the driver as well as the history, so every profile is searched for the
  // setting and not just this game's.
  for (const auto& perfil : sim::ler_nvidia_simulada(*pc_.maquina).perfis)
    EXPECT_FALSE(perfil.ajustes.contains(0xB0D384C0)) << perfil.nome;
}

// The cap is read by the game when it starts: the run that was open keeps its rate, the next one
// renders at the cap, and the measurement of the panel sees it.
TEST_F(FrameBoostNoApp, BaseTravadaValeNoJogoReabertoEAMedicaoAVe) {
  modelo_do_jogo(70);
  const std::uint32_t aberto = abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostQuelmo);
  gerando(std::string(CYBERPUNK));
  ASSERT_TRUE(frame_boost::guardar_base_medida(CYBERPUNK, {70, medicao::ModoDeApresentacao::Direta, base::agora_unix()}));
  auto p = painel_de(chamar("frame_boost_travar_base"));
  ASSERT_EQ(limite_no_perfil("QUELMO - Cyberpunk2077.exe"), 48u);
  const auto antes = o_jogo_no_modelo(aberto);
  ASSERT_TRUE(antes);
  // The cap is already in the profile, yet the run opened before it still renders at 70.
  EXPECT_NEAR(sim::carga_do_jogo(*antes, 20).fps, 70, 2);

  so::relogio().dormir(1100ms);  // the panel compares whole seconds
  // An age of 0 makes this run start after the cap was written. The earlier process is closed on
  // the way, so this pid is a new one.
  const std::uint32_t reaberto = abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostQuelmo, "Gerador do QUELMO",
                                            {0, 0, 1920, 1080}, 0);
  p = painel_de(chamar("frame_boost_medir"));
  EXPECT_EQ(p["base"]["valendo"], true);
  const auto m = partida::ler_medicao_do_frame_boost();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->pid, reaberto);
  // Game and screen both show 48: the state written by `gerando` starts no real session, so no
  // extra frames reach the screen.
  EXPECT_NEAR(m->fps_do_jogo, 48, 1.5);
  EXPECT_NEAR(m->fps_exibido, 48, 1.5);
}

// Smooth Motion doubles what reaches the screen from the game's next start on, without any generated
// frame type in the capture: the panel tells it by the displayed rate; switched off, the next start is plain.
TEST_F(FrameBoostNoApp, SmoothMotionLigadoDobraATelaNoJogoReabertoEDesligadoNao) {
  ASSERT_TRUE(app::alterar_flags([](app::Flags& f) { f.smooth_motion_drs = true; }));
  modelo_do_jogo(60);
  const std::uint32_t aberto = abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostSmoothMotion, "NVIDIA Smooth Motion");
  painel_de(chamar("frame_boost_ligar", {{"multiplicador", 2}, {"semLimite", false}}));
  ASSERT_EQ(ids_na_memoria(), (std::vector<std::string>{"smooth_motion_nvidia:cyberpunk2077.exe"}));
  ASSERT_TRUE(o_jogo_no_modelo(aberto));
  // The driver's setting was written after this run began, so the run goes on without generated
  // frames.
  EXPECT_FALSE(sim::driver_gera_em(*o_jogo_no_modelo(aberto), 0)) << "the open run started without it";

  const std::uint32_t reaberto = abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostSmoothMotion,
                                            "NVIDIA Smooth Motion", {0, 0, 1920, 1080}, 0);
  const auto p = painel_de(chamar("frame_boost_medir"));
  EXPECT_EQ(p["ativo"]["geracao_vista"], true);
  EXPECT_EQ(p["ativo"]["nota"], "Medido pelo PresentMon com o jogo aberto.");
  // 60 rendered frames become 120 on the screen. The game's own rate must still read 60, because
  // the advice and the base lock depend on what the game renders.
  EXPECT_NEAR(p["ativo"]["fps_na_tela"]["valor"].get<double>(), 120, 4);
  const auto m = partida::ler_medicao_do_frame_boost();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->pid, reaberto);
  EXPECT_NEAR(m->fps_do_jogo, 60, 2) << "the driver's frames are not the game's";
  // The capture names no generator here, so the doubled display rate is the sole sign that
  // generation works.
  EXPECT_TRUE(m->geradores.empty());

  EXPECT_TRUE(painel_de(chamar("frame_boost_desligar"))["ativo"].is_null());
  ASSERT_TRUE(o_jogo_no_modelo(reaberto));
  EXPECT_TRUE(sim::driver_gera_em(*o_jogo_no_modelo(reaberto), 0)) << "it stays until the game closes";
  // The setting is gone from the profile by now, so this third run starts plain. Together with the
  // second run it shows that the value read at the start counts until the game closes.
  const std::uint32_t sem = abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostSmoothMotion, "NVIDIA Smooth Motion",
                                       {0, 0, 1920, 1080}, 0);
  ASSERT_TRUE(o_jogo_no_modelo(sem));
  EXPECT_FALSE(sim::driver_gera_em(*o_jogo_no_modelo(sem), 0));
}

TEST_F(FrameBoostNoApp, NotaDaGeracaoPeloDriverPelaMedicaoDoMesmoProcesso) {
  const std::uint32_t pid = abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostSmoothMotion, "NVIDIA Smooth Motion");
  // The entry is added by hand, without any change inside, because the panel needs no more than
  // its id to show Smooth Motion as on. The driver is not touched.
  estado_.historico.com([](mudancas::HistoricoCarregado& h) {
    h.entradas.push_back({"smooth_motion_nvidia:cyberpunk2077.exe", "Smooth Motion", 1, {}});
    ASSERT_TRUE(mudancas::gravar_historico(h));
  });
  const std::string sem_medida =
      "Ligado no driver. Toque em “Medir agora” com o jogo em movimento para ver o FPS na tela.";
  struct Caso {
    std::optional<partida::MedicaoDoFrameBoost> medicao;
    std::string nota;
    JsonFb vista;
    JsonFb fps;
  };
  const std::string sem_quadros = "Na medição o driver não gerou quadros: o jogo precisa estar em tela cheia ou sem "
                                  "bordas, e às vezes precisa ser fechado e aberto de novo.";
  const std::string medido = "Medido pelo PresentMon com o jogo aberto.";
  // A measurement counts when it comes from the same pid. It then shows generation when the screen
  // gets more than 1.3 times the game's rate: 78 / 60 is exactly 1.3 and fails, while 78.1 / 60
  // passes. A generated frame type in the capture is enough by itself, even at 60 to 60.
  for (const Caso& c : {Caso{std::nullopt, sem_medida, nullptr, nullptr},
                        Caso{partida::MedicaoDoFrameBoost{{}, 120, 60, 50, pid + 1}, sem_medida, nullptr, nullptr},
                        Caso{partida::MedicaoDoFrameBoost{{}, 78, 60, 0, pid}, sem_quadros, false, 78.0},
                        Caso{partida::MedicaoDoFrameBoost{{}, 78.1, 60, 0, pid}, medido, true, 78.1},
                        Caso{partida::MedicaoDoFrameBoost{{"AppFrameGen"}, 60, 60, 0, pid}, medido, true, 60.0}}) {
    partida::guardar_medicao_do_frame_boost(c.medicao);
    const auto p = painel_de(chamar("frame_boost_painel"));
    SCOPED_TRACE(p["ativo"].dump());
    EXPECT_EQ(p["ativo"]["recurso"], "FrameBoostSmoothMotion");
    EXPECT_EQ(p["ativo"]["nota"], c.nota);
    EXPECT_EQ(p["ativo"]["geracao_vista"], c.vista);
    EXPECT_EQ(p["ativo"]["fps_na_tela"]["valor"], c.fps);
  }
  // Switching off empties the measurement with the entry.
  painel_de(chamar("frame_boost_desligar"));
  // A measurement kept after switching off could be taken for proof the next time the generation
  // is turned on in the same run.
  EXPECT_FALSE(partida::ler_medicao_do_frame_boost().has_value());
}

TEST_F(FrameBoostNoApp, TetoDepoisDaPartidaSoComArgumentosSeguros) {
  // The name must be a bare file name ending in .exe. Parent folders, a drive prefix, quotes, a
  // line break, an empty name and a lone extension are refused, and the error names the argument.
  for (const char* exe : {"..\\Windows\\x.exe", "a\"b.exe", "jogo", "x.exe\n", "", ".exe", "C:x.exe"}) {
    const auto r = chamar("jogo_liso_depois_da_partida",
                          {{"executavel", exe}, {"caminho", nullptr}, {"fps", 100}, {"trancosPorMinuto", 12}});
    EXPECT_FALSE(r.ok) << exe;
    EXPECT_NE(r.texto.find("`executavel`"), std::string::npos) << r.texto;
  }
  EXPECT_TRUE(ids_na_memoria().empty());

  struct Caso {
    JsonFb caminho;
    std::optional<std::string> gravado;
  };
  // The path is optional information, so a bad one is dropped and the cap is still set. It is kept
  // when it is absolute, uses single backslashes, has no ".." and ends in the same executable.
  for (const Caso& c : {Caso{"D:\\Jogos\\Jogo.exe", "D:\\Jogos\\Jogo.exe"}, Caso{"D:\\Jogos\\..\\Jogo.exe", std::nullopt},
                        Caso{"Jogos\\Jogo.exe", std::nullopt}, Caso{"D:\\Jogos\\Outro.exe", std::nullopt},
                        Caso{"D:\\Jogos\\\\Jogo.exe", std::nullopt}, Caso{"D:/Jogos/Jogo.exe", std::nullopt}}) {
    SCOPED_TRACE(c.caminho.dump());
    const auto r = chamar("jogo_liso_depois_da_partida",
                          {{"executavel", "Jogo.exe"}, {"caminho", c.caminho}, {"fps", 100}, {"trancosPorMinuto", 12}});
    ASSERT_TRUE(r.ok) << r.texto;
    // 100 FPS is above half of the monitor's 144 Hz, so the cap is 72 and each frame stays for two
    // refreshes.
    EXPECT_EQ(JsonFb::parse(r.texto)["teto"], 72);
    std::optional<std::string> gravado;
    estado_.historico.com([&](mudancas::HistoricoCarregado& h) {
      for (const auto& e : h.entradas)
        for (const auto& m : e.changes)
          if (const auto* l = std::get_if<mudancas::LimiteNvidia>(&m)) gravado = l->caminho;
      // Each case undoes its own cap, so the next one starts with an empty history and cannot read
      // an earlier path.
      EXPECT_TRUE(mudancas::desfazer_do_historico("limite_nvidia:jogo.exe", h));
    });
    EXPECT_EQ(gravado, c.gravado);
  }

  // Figures that are no measurement give no cap.
  for (const auto& [fps, trancos] : {std::pair{-100.0, 12.0}, std::pair{100.0, -1.0}}) {
    // A negative rate or stutter count is answered with success and a null cap, not an error, and
    // the history stays empty.
    const auto r = chamar("jogo_liso_depois_da_partida",
                          {{"executavel", "Jogo.exe"}, {"caminho", nullptr}, {"fps", fps}, {"trancosPorMinuto", trancos}});
    ASSERT_TRUE(r.ok) << r.texto;
    EXPECT_TRUE(JsonFb::parse(r.texto)["teto"].is_null());
  }
  EXPECT_TRUE(ids_na_memoria().empty());
}

// The 20 s measurement on a fast clock; nothing here writes to the driver.
class FrameBoostMedindo : public FrameBoostNoApp {
 protected:
  // At 100 times real speed the 20 s of machine time pass in about 0.2 s. The driver's deadline
  // would shrink in the same way, which is why this clock suits tests that leave the driver alone.
  FrameBoostMedindo() : FrameBoostNoApp("desktop-nvidia", 100) {}
};

TEST_F(FrameBoostMedindo, JogoLisoMedeAconselhaEVeAJanelaPorCima) {
  // Asked before a game is open, so the refusal comes at once and not after a measurement.
  EXPECT_EQ(chamar("jogo_liso_medir").texto, "Abra o jogo e entre na partida antes de medir.");
  ASSERT_TRUE(pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    sim::ModeloDeQuadros jogo;
    jogo.processo = "Cyberpunk2077.exe";
    // The game is held at 100 FPS and stutters 12 times a minute: fast enough for a cap of 72 and
    // uneven enough to be advised one.
    jogo.limite_fps = 100;
    jogo.ruido = 0.01;
    jogo.engasgos_por_minuto = 12;
    e.quadros.jogos.push_back(jogo);
    return {};
  }));
  abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostQuelmo);
  const std::int64_t t = so::relogio().utc_ns();
  ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // The overlay opens twice but must be listed once, and the launcher must not be listed
    // although it lies on top too.
    for (const char* nome : {"Overlay.exe", "Overlay.exe", "Cyberpunk2077Launcher.exe"}) {
      (void)sim::abrir_programa_com_janela(e, nome, std::string("C:\\P\\") + nome, t, 60, {10, 10, 300, 200}, false);
      // The window just opened is the last in the list, so `back()` is the one to mark as always
      // on top.
      e.janelas.geometrias.back().sempre_por_cima = true;
    }
    return {};
  }));
  const auto r = chamar("jogo_liso_medir");
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = JsonFb::parse(r.texto);
  EXPECT_EQ(j["hz"], 144);
  EXPECT_EQ(j["teto"], 72);
  // The factor goes with the cap: 72 x 2 = 144 fills the monitor.
  EXPECT_EQ(j["multiplicador_do_boost"], 2);
  EXPECT_NEAR(j["fps_agora"].get<double>(), 100, 3);
  EXPECT_EQ(j["tela"]["por_cima"], JsonFb::parse(R"(["Overlay.exe"])"));
  // The measurement also stores the game's base rate, under the lower-case name, which is what the
  // base lock reads later.
  EXPECT_TRUE(frame_boost::ler_bases_medidas().contains("cyberpunk2077.exe"));
}

// A borderless game draws at its window's size: the scale's smaller window costs the card less while
// Frame Boost is on, and switching off gives the size back.
TEST_F(FrameBoostNoApp, EscalaLigadaFazOJogoDesenharMenosEDesligadaDevolve) {
  ASSERT_TRUE(app::alterar_flags([](app::Flags& f) { f.escala_permitida = true; }));
  modelo_do_jogo(100);
  ASSERT_TRUE(pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Ties the rendering size to the window, so making the window smaller really lowers the load
    // in the frame model.
    e.quadros.jogos.back().resolucao_da_janela = true;
    return {};
  }));
  const std::uint32_t pid = abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostQuelmo);
  // The window changes size some time after the command answers, so this waits up to 30 s of
  // machine time. It also stops when the game disappears, and then returns nothing so the caller's
  // check fails.
  const auto esperar_largura = [&](std::uint32_t largura) {
    std::optional<sim::JogoEmExecucao> j;
    quelmo::teste::ate_no_relogio([&] { return !(j = o_jogo_no_modelo(pid)) || j->modelo.largura == largura; }, 30s);
    return j;
  };
  auto j = esperar_largura(1920);
  ASSERT_TRUE(j);
  EXPECT_NEAR(sim::carga_do_jogo(*j, 20).fps, 100, 3);

  // A factor of 1 with a scale means scaling alone, with no frames generated, so any gain comes
  // from the smaller window.
  const auto r = chamar("frame_boost_ligar", {{"multiplicador", 1}, {"semLimite", false}, {"escala", "Desempenho"}});
  ASSERT_TRUE(r.ok) << r.texto;
  j = esperar_largura(960);
  ASSERT_TRUE(j);
  EXPECT_EQ(j->modelo.altura, 540u);
  // 960x540 is half of each side and a quarter of the pixels, so the card's 10 ms becomes 2.5 ms,
  // or 400 FPS. The processor's 1 ms is still shorter and does not get in the way.
  EXPECT_NEAR(sim::carga_do_jogo(*j, 20).fps, 400, 12) << "a quarter of the pixels";

  painel_de(chamar("frame_boost_desligar"));
  j = esperar_largura(1920);
  ASSERT_TRUE(j);
  EXPECT_NEAR(sim::carga_do_jogo(*j, 20).fps, 100, 3);
}

// Two monitors, the game waiting for the refresh on the 60 Hz one: the measurement reads that monitor.
class FrameBoostEmDoisMonitores : public FrameBoostNoApp {
 protected:
  // The last argument keeps the model's own monitors, which the base fixture would otherwise cut
  // down to one.
  FrameBoostEmDoisMonitores() : FrameBoostNoApp("dois-monitores", 100, true) {}
};

TEST_F(FrameBoostEmDoisMonitores, JogoLisoMedeNoMonitorDaJanela) {
  modelo_do_jogo(100, true);
  // The window starts at x = 1920, just past the first monitor, so it lies wholly on the second.
  // The card could draw 100 FPS, but waiting for the refresh holds the game to 60.
  abrir_jogo(std::string(CYBERPUNK), Recurso::FrameBoostQuelmo, "Gerador do QUELMO", {1920, 0, 3840, 1080});
  const auto r = chamar("jogo_liso_medir");
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = JsonFb::parse(r.texto);
  EXPECT_EQ(j["hz"], 60);
  EXPECT_NEAR(j["fps_agora"].get<double>(), 60, 2);
}

TEST_F(FrameBoostNoApp, NitidezEComparacaoDaEscala) {
  // Values are limited to the range from 0 to 2, so 5 becomes 2 and -1 becomes 0. They are kept as
  // `float`, so 0.7 comes back as the nearest float and the test widens that same float before
  // comparing.
  for (const auto& [pedido, guardado] : {std::pair{5.0, 2.0f}, std::pair{-1.0, 0.0f}, std::pair{0.7, 0.7f}, std::pair{1.0, 1.0f}}) {
    const auto r = chamar("escala_nitidez", {{"stops", pedido}});
    ASSERT_TRUE(r.ok) << r.texto;
    EXPECT_EQ(JsonFb::parse(r.texto).get<double>(), static_cast<double>(guardado)) << pedido;
  }
  EXPECT_FALSE(chamar("escala_nitidez", {{"stops", "muito"}}).ok);

  EXPECT_EQ(chamar("escala_pedir_comparacao").texto, "Ligue o Frame Boost com escala para comparar.");
  gerador::escrever_estado_do_gerador([](gerador::EstadoDoGerador& e) {
    // A scale is chosen but the generator is still looking for the window, so there is no picture
    // to compare. The command needs both the scale and a session that is generating.
    e.situacao = gerador::SituacaoDoGerador::ProcurandoJanela;
    e.escala = gerador::NivelDeEscala::Qualidade;
  });
  EXPECT_EQ(chamar("escala_pedir_comparacao").texto, "Ligue o Frame Boost com escala para comparar.");
  gerador::escrever_estado_do_gerador([](gerador::EstadoDoGerador& e) { e.situacao = gerador::SituacaoDoGerador::Gerando; });
  EXPECT_EQ(chamar("escala_pedir_comparacao").texto, "null");
  // Asking just marks the request. Until the images are delivered the answer is null, and the
  // caller asks again.
  EXPECT_EQ(chamar("escala_comparacao").texto, "null");
  EXPECT_TRUE(frame_boost::comparacao_da_escala().pedida());
  // Stands for the generator's delivery. The bytes "BM" turn into "Qk0=" in base64 and "BM!" into
  // "Qk0h", so short data is enough to check both pictures and their sizes.
  frame_boost::comparacao_da_escala().entregar({{'B', 'M'}, {'B', 'M', '!'}, 1280, 720, 1920, 1080});
  EXPECT_EQ(JsonFb::parse(chamar("escala_comparacao").texto),
            JsonFb::parse(R"({"jogo":"data:image/bmp;base64,Qk0=","tela":"data:image/bmp;base64,Qk0h",
                              "jogo_px":[1280,720],"tela_px":[1920,1080]})"));
  // A comparison is handed over once: reading it empties the place, and a second read gives null.
  EXPECT_EQ(chamar("escala_comparacao").texto, "null");
}

TEST_F(FrameBoostNoApp, EscolhaLembradaSoDepoisDeCincoMinutosQueMantiveramOFps) {
  struct Caso {
    double segundos;
    std::optional<double> razao;
    std::uint8_t multiplicador;
    std::optional<gerador::NivelDeEscala> escala;
    std::optional<double> manteve;
  };
  // The choice is kept from 300 s on, so 299 s fails despite a good ratio, and at 300 s a ratio of
  // 0.89 is too low while 0.95 is stored as 95%. With the scale alone there is no ratio to judge,
  // and the choice is stored as 100%.
  for (const Caso& c : {Caso{299, 0.95, 3, {}, std::nullopt}, Caso{300, 0.89, 3, {}, std::nullopt},
                        Caso{300, std::nullopt, 1, gerador::NivelDeEscala::Qualidade, 100},
                        Caso{300, 0.95, 3, {}, 95}}) {
    SCOPED_TRACE(c.segundos);
    gerador::escrever_estado_do_gerador([&](gerador::EstadoDoGerador& e) {
      // Starting from the default state keeps a scale or a ratio of the previous case out of this
      // one.
      e = gerador::estado_padrao_do_gerador();
      e.processo = "Cyberpunk2077.exe";
      e.multiplicador = c.multiplicador;
      e.escala = c.escala;
      e.razao_fps = c.razao;
      e.comparacoes = c.razao ? 5 : 0;
      e.sessao.segundos = c.segundos;
    });
    // The name comes in another case than in the state and still matches. The choice is filed
    // under the catalogue's id for the game, not under the executable's text.
    partida::lembrar_escolha_do_frame_boost("cyberpunk2077.EXE");
    const auto e = frame_boost::ler_escolhas_do_frame_boost(jogos::identificar_jogo_do_executavel(CYBERPUNK).id);
    ASSERT_EQ(e.has_value(), c.manteve.has_value());
    if (!e) continue;
    EXPECT_EQ(e->multiplicador, c.multiplicador);
    EXPECT_EQ(e->manteve_pct, *c.manteve);
    EXPECT_EQ(e->alvo_fps, std::nullopt);
    EXPECT_GT(e->quando, 0u);
  }
  // Closing another game keeps nothing of this one.
  ASSERT_TRUE(frame_boost::guardar_escolha_do_frame_boost("outro.exe", frame_boost::Escolha{}));
  // The state still belongs to Cyberpunk2077.exe, with a session long enough to be kept. Closing
  // Outro.exe must not file that session under the wrong game, so its stored default choice stays
  // unchanged.
  partida::lembrar_escolha_do_frame_boost("Outro.exe");
  EXPECT_EQ(frame_boost::ler_escolhas_do_frame_boost("outro.exe"), frame_boost::Escolha{});
}

}  // namespace
}  // namespace quelmo::teste
