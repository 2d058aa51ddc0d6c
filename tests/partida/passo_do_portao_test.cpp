// The keep-or-undo step after a recorded match, over a simulated PC with a change history, the gate
// file and the match history: which matches judge a change, what is undone, what waits, the events.
#include <gtest/gtest.h>

#include "pc_da_partida.hpp"
#include "partida/passo_do_portao.hpp"
#include "partida/portao.hpp"
#include "simulado/telas/estado_janelas.hpp"

namespace quelmo::teste {
namespace {

using partida::Decidido;
using partida::MedicaoAutomatica;
using partida::Vigiado;
using T = partida::Veredito::Tipo;
using Json = nlohmann::ordered_json;

// Matches in these tests are dated around these two instants: 10 is long before the change,
// APLICADO + 1 just after it, and AGORA + 1 is in the future for the step.
constexpr std::uint64_t APLICADO = 1'000'000;
constexpr std::uint64_t AGORA = 2'000'000;
const std::string CONFIG_DO_FIVEM = R"(C:\Users\jogador\AppData\Roaming\CitizenFX\gta5_settings.xml)";

struct Evento {
  std::string nome;
  Json carga;
};

// Runs the step against the fixture's own history and keeps what it emits. The list of waiting
// undos belongs to the fixture, so it survives from one round to the next as the deferred undo
// needs.
class PassoDoPortao : public PcDaPartida {
 protected:
  explicit PassoDoPortao(MaquinaDeTeste m = MaquinaDeTeste("windows11-de-fabrica")) : PcDaPartida(std::move(m)) {}

  partida::ComHistorico com_historico() {
    return [this](const std::function<void(mudancas::HistoricoCarregado&)>& f) { estado_.historico.com(f); };
  }
  // The payload is parsed on arrival, so an event whose text isn't valid JSON throws and fails the
  // test at once.
  EmissorDeEventos emissor() {
    return [this](std::string_view nome, const std::string& carga) {
      eventos_.push_back({std::string(nome), Json::parse(carga)});
    };
  }
  void rodar(std::uint64_t agora = AGORA) { partida::rodar_passo_do_portao(com_historico(), emissor(), agora, adiados_); }
  void concluir(std::uint64_t agora = AGORA) {
    partida::concluir_desfazer_adiados(com_historico(), emissor(), agora, adiados_);
  }

  // Loads, appends and saves, so entries already in the gate file stay there.
  void vigiar(Vigiado v) {
    partida::Estado e = partida::carregar_portao();
    e.vigiados.push_back(std::move(v));
    ASSERT_TRUE(partida::gravar_portao(e));
  }
  // Writes the whole list in one go, which is why matches from before and after a change are
  // joined with juntas() and passed together.
  void medicoes(const std::vector<MedicaoAutomatica>& ms) {
    gravar("medicoes.json", partida::serializar_medicao_automatica(ms));
  }
  // Matches of `jogo` at the given instants and rates, recorded with `aplicadas` (none: an older record).
  static std::vector<MedicaoAutomatica> partidas(std::string jogo, std::uint64_t desde, std::vector<double> fps,
                                                 std::optional<std::vector<std::string>> aplicadas = std::nullopt) {
    std::vector<MedicaoAutomatica> r;
    for (std::size_t i = 0; i < fps.size(); ++i) {
      // Each match is dated one unit after the one before: starting at 10 with three rates gives
      // instants 10, 11 and 12, oldest first.
      auto m = partida_de(jogo, desde + i, fps[i]);
      m.aplicadas = aplicadas;
      r.push_back(std::move(m));
    }
    return r;
  }
  static std::vector<MedicaoAutomatica> juntas(std::vector<MedicaoAutomatica> a, const std::vector<MedicaoAutomatica>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  std::vector<std::string> nomes_dos_eventos() {
    std::vector<std::string> r;
    for (const auto& e : eventos_) r.push_back(e.nome);
    return r;
  }

  // Accumulates over rounds; a test that runs the step more than once clears it to see only the
  // new events.
  std::vector<Evento> eventos_;
  std::vector<partida::DesfazerAdiado> adiados_;
};

const Vigiado DVR{"disable_gamedvr", "Game DVR", "cs2.exe", APLICADO};

TEST_F(PassoDoPortao, MudancaPioraEDesfeitaComFraseEDecisao) {
  aplicar("disable_gamedvr");
  vigiar(DVR);
  // The rates before average 100 and those after average 90, a tenth lower, which is enough for
  // the undo verdict. The later matches list the change among those applied.
  medicoes(juntas(partidas("cs2.exe", 10, {100, 101, 99}), partidas("cs2.exe", APLICADO + 10, {90, 91, 89}, {{"disable_gamedvr"}})));
  rodar();
  EXPECT_TRUE(ids_no_historico().empty());
  // The sentence for the player goes out before the decision record, and both only after the undo,
  // whose result they carry.
  ASSERT_EQ(nomes_dos_eventos(), (std::vector<std::string>{"portao:frase", "portao:decidido"}));
  EXPECT_EQ(eventos_[0].carga,
            "O Game DVR foi desligado sozinho: nas partidas medidas o jogo rodou pior com ele (FPS médio 100 sem ele, 90 "
            "com ele; 1% pior 80 sem, 72 com). Os programas voltaram ao normal.");
  EXPECT_EQ(eventos_[1].carga["veredito"], "Desfazer");
  EXPECT_EQ(eventos_[1].carga["quando"], AGORA);
  EXPECT_EQ(eventos_[1].carga["erro"], nullptr);
  EXPECT_TRUE(no_log("INFO portão: Game DVR → Desfazer"));
  const auto e = partida::carregar_portao();
  EXPECT_TRUE(e.vigiados.empty());
  ASSERT_EQ(e.decididos.size(), 1u);
  // The decision saved in the gate file and the one sent in the event are the same document, field
  // by field.
  EXPECT_EQ(json::escrever(e.decididos[0]), eventos_[1].carga);
}

TEST_F(PassoDoPortao, DesfazerQueFalhaFicaDecididoComOErro) {
  aplicar("disable_gamedvr");
  vigiar(DVR);
  // These later matches carry no list of applied changes, as in older records; their date alone
  // puts them after the change.
  medicoes(juntas(partidas("cs2.exe", 10, {100, 101, 99}), partidas("cs2.exe", APLICADO + 10, {90, 91, 89})));
  // Breaks the undo itself, not the judgement: registry operations on the GameConfigStore key are
  // refused, so the verdict is reached but the setting can't be put back.
  falhar(sim::RegraDeFalha{"registro.*", "*GameConfigStore*", {}, 0});
  rodar();
  // The entry stays in the history because the change is still in force, so it can still be undone
  // from there.
  EXPECT_EQ(ids_no_historico(), std::vector<std::string>{"disable_gamedvr"});
  ASSERT_EQ(eventos_.size(), 2u);
  EXPECT_TRUE(eventos_[0].carga.get<std::string>().starts_with("O Game DVR derrubou o FPS (FPS médio 100 sem ele, 90 com ele"))
      << eventos_[0].carga;
  EXPECT_NE(eventos_[1].carga["erro"], nullptr);
  EXPECT_TRUE(partida::carregar_portao().vigiados.empty());  // never retried
}

TEST_F(PassoDoPortao, QuaisPartidasJulgamAMudanca) {
  struct Caso {
    std::string nome;
    std::vector<MedicaoAutomatica> medicoes;
    std::optional<T> veredito;  // none: still watched, no event
    std::optional<double> fps_antes = std::nullopt;
  };
  const std::vector<std::string> com_ele = {"disable_gamedvr"};
  // Measured through PresentMon: of another kind than the records without its summary.
  auto pelo_presentmon = [](std::vector<MedicaoAutomatica> ms) {
    for (auto& m : ms) m.presentmon = medicao::Resumo{};
    return ms;
  };
  auto com_geracao = [](std::vector<MedicaoAutomatica> ms) {
    // Frame generation raises the displayed rate, so such matches can't serve as a baseline for
    // plain ones.
    for (auto& m : ms) m.geracao = partida::GeracaoVista::LosslessScaling;
    return ms;
  };
  // In the first case seven matches precede the change and the oldest ran at 1000. The expected
  // 100 holds only if that one is left out; a mean over all seven would be about 229. A baseline
  // of another kind gives SemBase when it is dated before the change, yet the same baseline dated
  // exactly at APLICADO counts on neither side, so the change just keeps waiting. Frame generation
  // matches are likewise treated as no baseline at all.
  const std::vector<Caso> casos = {
      {"as seis mais novas antes e as três depois",
       juntas(partidas("cs2.exe", 10, {1000, 100, 101, 99, 100, 101, 99}), partidas("cs2.exe", APLICADO + 1, {100, 101, 99}, com_ele)),
       T::SemMudanca, 100},
      {"depois sem o id não conta",
       juntas(partidas("cs2.exe", 10, {100, 101, 99}), partidas("cs2.exe", APLICADO + 1, {60, 61, 59}, {{"outra"}})), std::nullopt},
      {"medida no instante da mudança não conta",
       juntas(partidas("cs2.exe", 10, {100, 101, 99}), partidas("cs2.exe", APLICADO, {60}, com_ele)), std::nullopt},
      {"registro antigo no instante da mudança não fica de nenhum lado",
       juntas(juntas(partidas("cs2.exe", 10, {100, 101, 99}), partidas("cs2.exe", APLICADO, {1000})),
              partidas("cs2.exe", APLICADO + 1, {100, 101, 99}, com_ele)),
       T::SemMudanca, 100},
      {"antes de outro tipo só no instante da mudança",
       juntas(partidas("cs2.exe", APLICADO, {100}), pelo_presentmon(partidas("cs2.exe", APLICADO + 1, {60}, com_ele))),
       std::nullopt},
      {"antes com o id não conta",
       juntas(partidas("cs2.exe", 10, {100, 101, 99}, com_ele), partidas("cs2.exe", APLICADO + 1, {60, 61, 59}, com_ele)),
       std::nullopt},
      {"partidas datadas no futuro não contam",
       juntas(partidas("cs2.exe", 10, {100, 101, 99}), partidas("cs2.exe", AGORA + 1, {60, 61, 59}, com_ele)), std::nullopt},
      {"outro jogo com o mesmo começo",
       juntas(partidas("cs2.exe", 10, {100, 101, 99}), partidas("cs2.exe.bak.exe", APLICADO + 1, {60, 61, 59})), std::nullopt},
      {"antes só de outro tipo", juntas(partidas("cs2.exe", 10, {100}), pelo_presentmon(partidas("cs2.exe", APLICADO + 1, {60}, com_ele))),
       T::SemBase},
      {"antes só com geração de quadros", juntas(com_geracao(partidas("cs2.exe", 10, {100})), partidas("cs2.exe", APLICADO + 1, {60}, com_ele)),
       std::nullopt},
      {"sem partida nenhuma antes", partidas("cs2.exe", APLICADO + 1, {60, 61, 59}, com_ele), std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ASSERT_TRUE(partida::gravar_portao({{DVR}, {}, {}}));
    // The entry is placed in memory without applying anything. It has to be there, since a change
    // missing from the history leaves the watch without a verdict, and no case here ends in an
    // undo that would need the real setting.
    estado_.historico.valor.entradas = {entrada("disable_gamedvr")};
    eventos_.clear();
    medicoes(c.medicoes);
    rodar();
    const auto e = partida::carregar_portao();
    // With no verdict, the change must remain watched exactly as it was, so that later matches can
    // still judge it.
    if (!c.veredito) {
      EXPECT_TRUE(eventos_.empty());
      EXPECT_EQ(e.vigiados, std::vector<Vigiado>{DVR});
      continue;
    }
    ASSERT_EQ(e.decididos.size(), 1u);
    EXPECT_EQ(e.decididos[0].veredito.tipo, *c.veredito);
    if (c.fps_antes) { EXPECT_EQ(e.decididos[0].fps_antes, c.fps_antes); }
    EXPECT_TRUE(e.vigiados.empty());
  }
}

TEST_F(PassoDoPortao, PeloNomeDoJogoGta5NaoLevaAsDoEnhanced) {
  estado_.historico.valor.entradas = {entrada("config_jogo_competitivo")};
  // The watched name is "gta5", without the extension and in lower case. It has to match GTA5.exe
  // and gta5.exe but not gta5_enhanced.exe, even though that one begins the same way.
  const Vigiado gta{"config_jogo_competitivo", "GTA V", "gta5", APLICADO};
  vigiar(gta);
  medicoes(juntas(partidas("GTA5.exe", 10, {100, 101, 99}), partidas("gta5_enhanced.exe", APLICADO + 1, {100, 101, 99})));
  rodar();
  // The only later matches belong to the other game, so nothing is decided yet. Swapping them for
  // gta5.exe at the same instants and rates, just below, brings the decision.
  EXPECT_EQ(partida::carregar_portao().vigiados, std::vector<Vigiado>{gta});
  medicoes(juntas(partidas("GTA5.exe", 10, {100, 101, 99}), partidas("gta5.exe", APLICADO + 1, {100, 101, 99})));
  rodar();
  ASSERT_EQ(partida::carregar_portao().decididos.size(), 1u);
}

TEST_F(PassoDoPortao, MudancaDesfeitaPeloJogadorSaiSemEvento) {
  // Watched but never applied, so the history has no entry for it. The rates fall from 100 to 60,
  // which would otherwise call for an undo; the missing entry wins and the change simply leaves
  // the watch.
  vigiar(DVR);
  medicoes(juntas(partidas("cs2.exe", 10, {100, 101, 99}), partidas("cs2.exe", APLICADO + 1, {60, 61, 59})));
  rodar();
  EXPECT_TRUE(eventos_.empty());
  const auto e = partida::carregar_portao();
  EXPECT_TRUE(e.vigiados.empty());
  EXPECT_TRUE(e.decididos.empty());
}

TEST_F(PassoDoPortao, SemNadaParaJulgarOuSemHistoricoLegivelNadaEGravado) {
  partida::Estado decidido_so;
  // Only a governor entry that is already decided, and no watched change: the file isn't empty,
  // but there is nothing left to judge.
  decidido_so.governador.push_back({"cs2.exe", "CS2", 1, Decidido{}, {}});
  ASSERT_TRUE(partida::gravar_portao(decidido_so));
  const auto antes = ler_arquivo("portao.json");
  medicoes(partidas("cs2.exe", 10, {100}));
  falhar(sim::RegraDeFalha{"arquivos.renomear", "*portao*", {}, 0});  // any save would fail loudly
  rodar();
  EXPECT_EQ(ler_arquivo("portao.json"), antes);
  // The equal contents alone wouldn't prove that no save was tried, because a failed rename also
  // leaves the old file. The absent warning does.
  EXPECT_FALSE(no_log_comecando("WARN portão: não gravei"));

  // The rename has to work again, since vigiar() saves the gate file.
  sem_falhas();
  aplicar("disable_gamedvr");
  vigiar(DVR);
  const auto com_vigiado = ler_arquivo("portao.json");
  // Match history that can't be read is not taken as "no matches": the watch, the change and the
  // file all stay as they were.
  gravar("medicoes.json", "[{]");
  rodar();
  EXPECT_EQ(ler_arquivo("portao.json"), com_vigiado);
  EXPECT_EQ(ids_no_historico(), std::vector<std::string>{"disable_gamedvr"});
}

TEST_F(PassoDoPortao, PortaoQueNaoGravaAvisaEOsEventosSaemMesmoAssim) {
  aplicar("disable_gamedvr");
  vigiar(DVR);
  medicoes(juntas(partidas("cs2.exe", 10, {100, 101, 99}), partidas("cs2.exe", APLICADO + 10, {100, 101, 99})));
  // Refusing the rename makes the save of the gate file fail while the file already there stays
  // whole and readable.
  falhar(sim::RegraDeFalha{"arquivos.renomear", "*portao*", {}, 0});
  rodar();
  EXPECT_EQ(nomes_dos_eventos(), (std::vector<std::string>{"portao:frase", "portao:decidido"}));
  EXPECT_TRUE(no_log_comecando("WARN portão: não gravei: "));
  sem_falhas();
  // The old file still lists the change as watched. The rates are equal on both sides, so it was
  // not undone and is still in the history.
  EXPECT_EQ(partida::carregar_portao().vigiados, std::vector<Vigiado>{DVR});  // judged again next time
}

TEST_F(PassoDoPortao, CinquentaDecisoesGuardadas) {
  partida::Estado e;
  // Fills the list to its limit with entries dated 0 to 49, so each new decision has to push out
  // an old one.
  for (std::uint64_t i = 0; i < 50; ++i) {
    Decidido d;
    d.vigiado = {"velho" + std::to_string(i), "V", "x.exe", i};
    d.veredito = {T::Melhorou, 0, 0};
    d.quando = i;
    e.decididos.push_back(d);
  }
  e.vigiados = {DVR, {"outro", "Outro", "cs2.exe", APLICADO}};
  ASSERT_TRUE(partida::gravar_portao(e));
  // Both changes need an entry in the history; otherwise they would leave the watch without being
  // decided.
  estado_.historico.valor.entradas = {entrada("disable_gamedvr"), entrada("outro")};
  medicoes(juntas(partidas("cs2.exe", 10, {100, 101, 99}), partidas("cs2.exe", APLICADO + 10, {100, 101, 99})));
  rodar();
  const auto depois = partida::carregar_portao();
  ASSERT_EQ(depois.decididos.size(), 50u);
  // Fifty old decisions plus two new ones make 52, so velho0 and velho1 go and velho2 becomes the
  // first. The new ones sit at 48 and 49, in the order in which they were watched.
  EXPECT_EQ(depois.decididos.front().vigiado.id, "velho2");
  EXPECT_EQ(depois.decididos[48].vigiado.id, "disable_gamedvr");
  EXPECT_EQ(depois.decididos[49].vigiado.id, "outro");
}

// ---- The governor's vigil ----

std::vector<MedicaoAutomatica> com_governador(std::vector<MedicaoAutomatica> ms, partida::AcaoDoGovernador a) {
  // The governor is judged by what it did in each match, not by a date: the test below compares
  // matches where it abstained with those where it calmed programs.
  for (auto& m : ms) m.governador = a;
  return ms;
}

MaquinaDeTeste com_discord() {
  MaquinaDeTeste m("windows11-de-fabrica");
  m.processo("Discord.exe", R"(C:\Users\jogador\AppData\Local\Discord\Discord.exe)");
  return m;
}

class VigiliaDoGovernador : public PassoDoPortao {
 protected:
  VigiliaDoGovernador() : PassoDoPortao(com_discord()) {}

  // Sets up the mode as if the given game were open: Discord is really lowered to idle and
  // recorded with normal as its earlier priority. Calling it again replaces the state and lowers
  // Discord anew, so each pass of the loop starts equal.
  void modo_jogo_em(std::string jogo) {
    partida::Acalmado a;
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.nome == "Discord.exe") a = {p.pid, p.nome, p.inicio_unix, so::PRIORIDADE_NORMAL, {}};
    ASSERT_TRUE(so::controle().definir_prioridade(a.pid, so::PRIORIDADE_OCIOSA));
    auto& s = partida::slot_do_governador();
    std::lock_guard g(s.trava);
    s.estado.emplace();
    s.estado->jogo = std::move(jogo);
    s.estado->acalmados = {a};
    discord_ = a.pid;
  }
  std::uint8_t modo() {
    auto& s = partida::slot_do_governador();
    std::lock_guard g(s.trava);
    // 255 stands for an empty slot, so a missing state shows up as a mismatch in the comparison of
    // modes.
    return s.estado ? s.estado->modo : 255;
  }
  std::uint32_t discord_ = 0;
};

TEST_F(VigiliaDoGovernador, PiorComOGovernadorParaEleEDevolveSoNoMesmoJogo) {
  // The verdict is about cs2.exe in both passes; only the open game differs. With another game
  // open the decision is still recorded, but the running governor must keep its mode and leave
  // Discord calmed.
  for (const std::string jogo : {"r5apex.exe", "cs2.exe"}) {
    SCOPED_TRACE(jogo);
    eventos_.clear();
    modo_jogo_em(jogo);
    // One governor entry, not yet decided, with 7 as its start; that 7 comes back as "aplicado_em"
    // in the event.
    ASSERT_TRUE(partida::gravar_portao({{}, {}, {{"cs2.exe", "Counter-Strike 2", 7, std::nullopt, {}}}}));
    medicoes(juntas(com_governador(partidas("cs2.exe", 10, {100, 101, 99}), partida::AcaoDoGovernador::Absteve),
                    com_governador(partidas("cs2.exe", 20, {90, 91, 89}), partida::AcaoDoGovernador::Acalmou)));
    rodar();
    ASSERT_EQ(nomes_dos_eventos(), (std::vector<std::string>{"gamemode:changed", "portao:decidido"}));
    // The governor has no change id of its own, so the event carries one built from the prefix
    // "governador:" and the process name.
    EXPECT_EQ(eventos_[1].carga["vigiado"],
              Json::parse(R"({"id":"governador:cs2.exe","nome":"governador do modo jogo em Counter-Strike 2",)"
                          R"("processo":"cs2.exe","aplicado_em":7})"));
    EXPECT_EQ(eventos_[1].carga["erro"], nullptr);
    const auto e = partida::carregar_portao();
    ASSERT_TRUE(e.governador[0].decidido);
    EXPECT_EQ(e.governador[0].decidido->veredito.tipo, T::Desfazer);
    EXPECT_EQ(e.decididos.size(), 1u);
    const bool mesmo_jogo = jogo == "cs2.exe";
    // For the same game the governor stops and Discord goes back to normal in the same step,
    // without waiting for the game to close.
    EXPECT_EQ(modo(), mesmo_jogo ? partida::MODO_PARADO : partida::MODO_ACALMA);
    EXPECT_EQ(so::controle().prioridade(discord_).value_or(0), mesmo_jogo ? so::PRIORIDADE_NORMAL : so::PRIORIDADE_OCIOSA);
    // Decided once: never judged again.
    eventos_.clear();
    rodar();
    EXPECT_TRUE(eventos_.empty());
  }
}

// ---- A game's own file waits for the game to close ----

MaquinaDeTeste com_fivem() {
  MaquinaDeTeste m("windows11-de-fabrica");
  // The process name starts with "fivem_" when case is ignored, which is how the watched change
  // below finds both its matches and the open game.
  m.processo("FiveM_b3095_GTAProcess.exe", R"(C:\Users\jogador\AppData\Local\FiveM\FiveM_b3095_GTAProcess.exe)");
  return m;
}

class ArquivoDoJogo : public PassoDoPortao {
 protected:
  ArquivoDoJogo() : PassoDoPortao(com_fivem()) {}
};

TEST_F(ArquivoDoJogo, DesfazerEsperaOJogoFecharEAconteceNaPrimeiraRodadaDepois) {
  ASSERT_TRUE(so::arquivos().criar_pastas(R"(C:\Users\jogador\AppData\Roaming\CitizenFX)"));
  ASSERT_TRUE(so::arquivos().escrever(CONFIG_DO_FIVEM, "<perfil competitivo/>"));
  // The entry holds the original text of the file, which is what the undo writes back over the
  // competitive profile.
  ASSERT_TRUE(mudancas::registrar_no_historico(
      estado_.historico.valor,
      {"config_jogo_competitivo", "Configuração do FiveM · perfil competitivo", 1, {mudancas::GameConfig{CONFIG_DO_FIVEM, "<original/>", "FiveM"}}}));
  const Vigiado v{"config_jogo_competitivo", "FiveM", "fivem_", APLICADO};
  vigiar(v);
  // A single later match is enough here: 50 against a baseline of 100 is half the rate, and the
  // decision comes out marked as "piora_forte".
  medicoes(juntas(partidas("FiveM_b3095_GTAProcess.exe", 10, {100, 101, 99}),
                  partidas("FiveM_b3095_GTAProcess.exe", APLICADO + 1, {50}, {{"config_jogo_competitivo"}})));
  rodar();
  EXPECT_TRUE(eventos_.empty());
  // The verdict is reached, but the file belongs to a running game, so the undo is queued. Until
  // it happens there is no event and the change stays watched.
  EXPECT_EQ(adiados_.size(), 1u);
  EXPECT_EQ(partida::carregar_portao().vigiados, std::vector<Vigiado>{v});
  // Trying to finish while the game is open must change nothing: the undo stays queued and the
  // file keeps the profile.
  concluir();
  rodar();  // judged again while it still runs: still one waiting undo
  EXPECT_EQ(adiados_.size(), 1u);
  EXPECT_TRUE(eventos_.empty());
  EXPECT_EQ(so::arquivos().ler(CONFIG_DO_FIVEM).value_or(""), "<perfil competitivo/>");

  ASSERT_TRUE(pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    for (const auto& p : e.processos)
      if (p.nome == "FiveM_b3095_GTAProcess.exe") {
        sim::fechar_processo(e, p.pid);
        // Leaves the loop right after closing, since fechar_processo works on the same state whose
        // process list is being walked.
        break;
      }
    return {};
  }));
  // The later instant tells the two moments apart: "quando" must be AGORA + 30, when the undo took
  // place, not AGORA, when the verdict was reached.
  concluir(AGORA + 30);
  EXPECT_TRUE(adiados_.empty());
  EXPECT_EQ(so::arquivos().ler(CONFIG_DO_FIVEM).value_or(""), "<original/>");
  EXPECT_TRUE(ids_no_historico().empty());
  ASSERT_EQ(nomes_dos_eventos(), (std::vector<std::string>{"portao:frase", "portao:decidido"}));
  // The sentence after a deferred undo carries no rates, unlike the one sent when the undo happens
  // in the judging round.
  EXPECT_EQ(eventos_[0].carga,
            "O FiveM foi desligado sozinho: nas partidas medidas o jogo rodou pior com ele. Os programas voltaram ao normal.");
  EXPECT_EQ(eventos_[1].carga["quando"], AGORA + 30);
  EXPECT_EQ(eventos_[1].carga["piora_forte"], true);
  const auto e = partida::carregar_portao();
  EXPECT_TRUE(e.vigiados.empty());
  EXPECT_EQ(e.decididos.size(), 1u);
}

}  // namespace
}  // namespace quelmo::teste
