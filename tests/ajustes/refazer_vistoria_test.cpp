// Redoing a recorded tweak (refusals first, then undo and a fresh apply) and inspecting the history
// against the machine, each case on a fresh factory PC through the page commands.
#include <functional>

#include "ajustes/comandos_de_mudancas.hpp"
#include "ajustes/condicoes.hpp"
#include "ajustes/vistoria.hpp"
#include "mudancas/espera_do_jogo.hpp"
#include "mudancas/pendencia.hpp"

namespace quelmo::teste {
namespace {

using ajustes::ClasseDoAjuste;
using ajustes::EstadoDaAcao;
using ajustes::EstadoDaMudanca;
using ajustes::LeituraDaCondicao;
using nlohmann::json;

// Drives refazer_mudanca and vistoriar_mudancas through a table of cases, each with its own
// preparation, expected answer, history and log lines. maquina_nova swaps in a factory machine and
// reloads the history from it, the preparation brings about the situation, and the command then
// runs through chamar. Some of the state belongs to the process and not to the machine, such as
// PROVA_RODANDO, the stored conditions and the undos waiting for a game, so the fixture resets it
// between cases and at the end. Two tests follow the values a redo records or leaves behind, and
// the last checks how action readings merge into one state.
constexpr const char* GAME_DVR = "Desativar gravação em segundo plano (Game DVR)";
constexpr const char* PRIORIDADE = "Prioridade para o programa em primeiro plano";
constexpr const char* CHAVE_GAME_CONFIG = "System\\GameConfigStore";
constexpr const char* PRIORITY_CONTROL = "SYSTEM\\CurrentControlSet\\Control\\PriorityControl";

class RefazerEVistoriar : public ComandosDeMudancas {
 protected:
  // These marks outlive the fixture object, so leaving them set would change the tests that run
  // afterwards.
  ~RefazerEVistoriar() override {
    sem_jogo_que_segura();
    mudancas::PROVA_RODANDO = false;
    ajustes::para_testes::esquecer_condicoes();
  }

  // A fresh machine for one case; the fixture's own comes back when the guard goes.
  std::unique_ptr<so::GuardaDePlataforma> maquina_nova(MaquinaDeTeste m) {
    sem_jogo_que_segura();
    pc_ = m.criar();
    // The guard comes before the history is read, since that reading goes through the platform in
    // force.
    auto g = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
    esquecer_o_lado_de_aplicar();
    ajustes::para_testes::esquecer_condicoes();
    mudancas::PROVA_RODANDO = false;
    estado_.historico.valor = mudancas::ler_historico_de_mudancas();
    // Assigning the freshly read history replaces the hooks too, so they have to be filled again
    // here.
    ajustes::preencher_ganchos_da_tabela(estado_.historico.valor.ganchos);
    return g;
  }

  // An entry recorded by hand: ids the apply engine would refuse or that other features record.
  void anotar_entrada(const std::string& id, const std::string& nome) {
    // The list of changes is empty, so such an entry says nothing about earlier values and leaves
    // the registry alone.
    ASSERT_TRUE(mudancas::registrar_no_historico(estado_.historico.valor, {id, nome, 1765000000, {}}));
  }

  // The entry holds a change to a game's file and that game stays open: its undo can only wait.
  void anotar_entrada_com_o_jogo_aberto(const std::string& id, const std::string& nome) {
    mudancas::GameConfig arquivo{R"(C:\Users\jogador\Documents\jogo.ini)", std::nullopt, "Fortnite"};
    ASSERT_TRUE(mudancas::registrar_no_historico(estado_.historico.valor, {id, nome, 1765000000, {arquivo}}));
    // The hook answers Fortnite for whatever entry it is asked about, so no game process has to be
    // simulated.
    estado_.historico.valor.ganchos.jogo_que_segura = [](const mudancas::AppliedOptimization&) {
      return std::optional<std::string>("Fortnite");
    };
  }
  void sem_jogo_que_segura() {
    // Clearing the hook isn't enough: an undo already marked as waiting stays marked by id, so
    // those marks are removed as well.
    estado_.historico.valor.ganchos.jogo_que_segura = nullptr;
    for (const auto& id : mudancas::desfazer_esperando_o_jogo()) mudancas::desmarcar_desfazer_esperando(id);
  }

  // Changes the simulated registry directly, bypassing the tweak engine, so the history still
  // describes the value the program wrote.
  void mudar_por_fora(so::Raiz raiz, const std::string& chave, const std::string& nome, std::uint32_t valor) {
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::definir_valor(e.registro, raiz, chave, nome, sim::valor_dword(valor));
      return {};
    }));
  }

  // Call this after aplicar, so that the tweak goes in with administrator rights and just the
  // command under test runs without them.
  void sem_administrador() {
    ASSERT_TRUE(pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.elevado = false;
      return {};
    }));
  }

  std::optional<std::uint32_t> dword(so::Raiz raiz, const std::string& chave, const std::string& nome) {
    return ler([&](const sim::EstadoDaMaquina& e) -> std::optional<std::uint32_t> {
      const so::ValorDoRegistro* v = valor_na(e, raiz, chave, nome);
      return v ? sim::dword_do_valor(*v) : std::nullopt;
    });
  }
};

json item_da_lista(const std::string& id, const std::string& nome, const std::string& estado, bool retirado = false) {
  return {{"id", id}, {"nome", nome}, {"estado", estado}, {"retirado", retirado}};
}

// Items are objects built by item_da_lista, while fora holds plain display names, not ids.
json vistoria(json itens, json fora = json::array(), bool politica = false) {
  return {{"itens", std::move(itens)}, {"fora_da_vistoria", std::move(fora)}, {"com_politica_de_grupo", politica}};
}

// The refusal cases also fix the order of the checks: where two reasons apply at once, the
// expected text shows which one comes first. Each refusal must leave the history entry in place,
// because a redo starts by undoing and a late refusal would cost the user the tweak.
TEST_F(RefazerEVistoriar, DesfazerRefazerEVistoriaPorCaso) {
  struct Caso {
    std::string nome;
    std::function<void()> preparar;
    std::string comando;
    json argumentos;
    std::string erro;  // the answer's error begins so; empty: an answer
    json resposta;     // the answer's keys that must hold these values (the whole answer for the inspection)
    std::vector<std::string> historico_depois;
    bool maquina_intocada = false;  // the registry is as before the command
    std::vector<std::string> no_log = {};
  };
  auto refazer = [](std::string id) { return json{{"id", std::move(id)}}; };
  const std::vector<Caso> casos = {
      {"id de outra função no histórico não é do catálogo",
       [this] { anotar_entrada("gamemode:energia", "Modo jogo: energia"); }, "refazer_mudanca",
       refazer("gamemode:energia"), "gamemode:energia não é do catálogo", {}, {"gamemode:energia"}, true},
      {"plano fora do histórico: a busca no histórico vem antes", [] {}, "refazer_mudanca",
       refazer("plano_quelmo"), "Plano de energia QUELMO não está aplicado; use Vazezevr.", {}, {}, true},
      {"plano no histórico tem conferência própria",
       [this] { anotar_entrada("plano_quelmo", "Plano de energia QUELMO"); }, "refazer_mudanca",
       refazer("plano_quelmo"), "O plano QUELMO tem conferência própria, na área Sistema.", {}, {"plano_quelmo"}, true},
      {"retirado recusa antes da prova rodando",
       [this] {
         anotar_entrada("tick_do_pacote", "Tick");
         // Two reasons to refuse hold here, a retired tweak and a running proof. The retired
         // message must win, as waiting for the proof to end wouldn't make the redo possible.
         mudancas::PROVA_RODANDO = true;
       },
       "refazer_mudanca", refazer("tick_do_pacote"),
       "Relógio do Windows sem economia (tick fixo) foi retirado do QUELMO por não mudar o jogo: desfaça em vez de "
       "refazer.",
       {}, {"tick_do_pacote"}, true},
      {"prova rodando",
       [this] {
         aplicar("disable_gamedvr");
         mudancas::PROVA_RODANDO = true;
       },
       "refazer_mudanca", refazer("disable_gamedvr"), "A prova do Vazezevr está rodando. Espere ela terminar.", {},
       {"disable_gamedvr"}, true},
      {"sem administrador",
       [this] {
         aplicar("disable_gamedvr");
         sem_administrador();
       },
       "refazer_mudanca", refazer("disable_gamedvr"),
       std::string(GAME_DVR) + " exige executar o programa como administrador.", {}, {"disable_gamedvr"}, true},
      {"condição da máquina que não vale mais",
       [this] {
         aplicar("disable_gamedvr");
         // The reading is stored directly, so the case doesn't depend on how the condition is
         // worked out from the machine.
         ajustes::guardar_estado_lido_do_ajuste(ClasseDoAjuste::CondicaoGameDvr, LeituraDaCondicao::Nao);
       },
       "refazer_mudanca", refazer("disable_gamedvr"),
       std::string("A condição que fazia ") + GAME_DVR + " valer neste PC não vale mais. Desfaça em vez de refazer.",
       {}, {"disable_gamedvr"}, true},
      {"condição ainda não sabida deixa refazer",
       [this] {
         aplicar("disable_gamedvr");
         // Just a definite Nao blocks the redo. NaoSabe lets it through, so a condition not yet
         // read doesn't lock the user out.
         ajustes::guardar_estado_lido_do_ajuste(ClasseDoAjuste::CondicaoGameDvr, LeituraDaCondicao::NaoSabe);
       },
       "refazer_mudanca", refazer("disable_gamedvr"), "",
       {{"id", "disable_gamedvr"}, {"success", true}, {"applied", true}, {"message", std::string(GAME_DVR) + " voltou a valer."}},
       {"disable_gamedvr"}},
      {"manual só nunca passa pela condição e volta ao alvo mexido por fora",
       [this] {
         aplicar("foreground_priority");
         // All three stored readings say Nao and the redo must still work, which shows that this
         // tweak isn't tied to them.
         for (auto c : {ClasseDoAjuste::CondicaoGameDvr, ClasseDoAjuste::CondicaoModoDeJogo, ClasseDoAjuste::SoPorNivel})
           ajustes::guardar_estado_lido_do_ajuste(c, LeituraDaCondicao::Nao);
         // 26 differs from what the tweak writes, so the redo has a real difference to repair.
         mudar_por_fora(so::Raiz::HKLM, PRIORITY_CONTROL, "Win32PrioritySeparation", 26);
       },
       "refazer_mudanca", refazer("foreground_priority"), "",
       {{"success", true}, {"requires_restart", true}, {"message", std::string(PRIORIDADE) + " voltou a valer."}},
       {"foreground_priority"}, false, {"INFO guardião: refazer `foreground_priority`: true"}},
      {"desfazer que falha responde o erro dele e devolve a entrada",
       [this] {
         aplicar("disable_gamedvr");
         // The failure is set once the tweak is in, so it hits the undo. The redo must then stop
         // with the undo's own message and keep the entry.
         falhar(sim::RegraDeFalha{"registro.*", "*GameConfigStore*", {}, 0});
       },
       "refazer_mudanca", refazer("disable_gamedvr"), std::string("Falha ao reverter ") + GAME_DVR + ": ", {},
       {"disable_gamedvr"}},
      {"desfazer que espera o jogo fechar para o refazer sem aplicar",
       [this] { anotar_entrada_com_o_jogo_aberto("disable_gamedvr", GAME_DVR); }, "refazer_mudanca",
       refazer("disable_gamedvr"),
       std::string("Não refiz ") + GAME_DVR + ": o desfazer não terminou, e nada foi aplicado de novo. O Fortnite está aberto",
       {}, {"disable_gamedvr"}, true},
      {"histórico vazio", [] {}, "vistoriar_mudancas", {}, "", vistoria(json::array()), {}, true},
      {"política de grupo aplicada à máquina",
       [this] {
         // Creating the key, with no values in it, is enough to raise com_politica_de_grupo.
         ASSERT_TRUE(pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
           sim::criar_chave(e.registro, so::Raiz::HKLM,
                            R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Group Policy\History\{35378EAC-683F-11D2-A89A-00C04FBBCFA2})");
           return {};
         }));
       },
       "vistoriar_mudancas", {}, "", vistoria(json::array(), json::array(), true), {}, true},
      {"plano e entrada de outra função ficam fora; mudado por fora avisa pelos ids",
       [this] {
         // The entries alternate between catalogue tweaks and others. The expected lists show that
         // both groups keep the history's order and that the two left out appear by name.
         anotar_entrada("plano_quelmo", "Plano de energia QUELMO");
         aplicar("disable_gamedvr");
         anotar_entrada("gamemode:energia", "Modo jogo: energia");
         aplicar("foreground_priority");
         // One changed value is enough to mark the whole tweak, and the log line gives its id, not
         // its display name.
         mudar_por_fora(so::Raiz::HKCU, CHAVE_GAME_CONFIG, "GameDVR_Enabled", 1);
       },
       "vistoriar_mudancas", {}, "",
       vistoria({item_da_lista("disable_gamedvr", GAME_DVR, "MudouPorFora"), item_da_lista("foreground_priority", PRIORIDADE, "Intacto")},
                {"Plano de energia QUELMO", "Modo jogo: energia"}),
       {"plano_quelmo", "disable_gamedvr", "gamemode:energia", "foreground_priority"}, true,
       {"WARN guardião: 1 ajuste(s) não estão como o QUELMO deixou: disable_gamedvr"}},
      {"uma ação diferente e outra sem leitura é mudou por fora; só sem leitura é não leu",
       [this] {
         aplicar("disable_gamedvr");
         aplicar("windows_game_mode_on");
         // disable_gamedvr now has one value that differs and, through the rule below, one that
         // can't be read: the proven difference wins. windows_game_mode_on has just the unreadable
         // one and stays NaoLeu.
         mudar_por_fora(so::Raiz::HKCU, CHAVE_GAME_CONFIG, "GameDVR_Enabled", 1);
         // Both rules block reads by value name and are set after the tweaks were applied, because
         // applying reads values back.
         falhar(sim::RegraDeFalha{"registro.ler", "*AppCaptureEnabled", {}, 0});
         falhar(sim::RegraDeFalha{"registro.ler", "*AutoGameModeEnabled", {}, 0});
       },
       "vistoriar_mudancas", {}, "",
       vistoria({item_da_lista("disable_gamedvr", GAME_DVR, "MudouPorFora"),
                 item_da_lista("windows_game_mode_on", "Ligar o Modo de Jogo do Windows", "NaoLeu")}),
       {"disable_gamedvr", "windows_game_mode_on"}, true},
      {"valores de boot com administrador mostram a diferença",
       [this] { anotar_entrada("tick_do_pacote", "Tick"); }, "vistoriar_mudancas", {}, "",
       vistoria({item_da_lista("tick_do_pacote", "Relógio do Windows sem economia (tick fixo)", "MudouPorFora", true)}),
       {"tick_do_pacote"}, true},
      {"valores de boot sem administrador nunca são mudou por fora",
       [this] {
         // With the same entry and the same boot values as the case before, losing administrator
         // rights must turn MudouPorFora into NaoLeu: what can't be read is no evidence of a
         // change.
         anotar_entrada("tick_do_pacote", "Tick");
         sem_administrador();
       },
       "vistoriar_mudancas", {}, "",
       vistoria({item_da_lista("tick_do_pacote", "Relógio do Windows sem economia (tick fixo)", "NaoLeu", true)}),
       {"tick_do_pacote"}, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Held until the end of the round, so the command and the checks below work on this case's
    // machine.
    auto guarda = maquina_nova(MaquinaDeTeste("windows11-de-fabrica"));
    c.preparar();
    // Taken after the preparation, so tweaks and outside changes made there count as part of the
    // starting state.
    const std::string antes = retrato(*pc_.maquina);

    // The inspection cases give {} as arguments, which is a null json; the command gets an empty
    // object in its place.
    auto r = chamar(c.comando, c.argumentos.is_null() ? json::object() : c.argumentos);
    if (!c.erro.empty()) {
      ASSERT_FALSE(r) << r->dump();
      EXPECT_TRUE(r.error().starts_with(c.erro)) << r.error();
    } else {
      ASSERT_TRUE(r) << r.error();
      if (c.comando == "vistoriar_mudancas") {
        // The inspection answer is compared whole, so an extra item fails. A redo answer is
        // checked just for the keys listed in the case.
        EXPECT_EQ(json(*r), c.resposta);
      } else {
        for (const auto& [chave, valor] : c.resposta.items()) EXPECT_EQ(json((*r)[chave]), valor) << chave;
      }
    }
    EXPECT_EQ(ids_no_historico(), c.historico_depois);
    if (c.maquina_intocada) {
      EXPECT_EQ(retrato(*pc_.maquina), antes);
    }
    const auto linhas = log();
    // The expected lines need to be somewhere in the log; other lines don't matter, and a case
    // that lists none checks nothing here.
    for (const auto& esperada : c.no_log)
      EXPECT_NE(std::find(linhas.begin(), linhas.end(), esperada), linhas.end()) << esperada;
    mudancas::PROVA_RODANDO = false;
  }
}

// Follows one value through outside change, redo and revert. The redo undoes first, so 26 gives
// way to the original before the tweak writes 38 again. Had it applied straight over 26, the new
// entry would have kept 26 and the revert would have ended there.
TEST_F(RefazerEVistoriar, RefazerRegistraValoresDeAntesFrescos) {
  auto guarda = maquina_nova(MaquinaDeTeste("windows11-de-fabrica"));
  const auto original = dword(so::Raiz::HKLM, PRIORITY_CONTROL, "Win32PrioritySeparation");
  aplicar("foreground_priority");
  mudar_por_fora(so::Raiz::HKLM, PRIORITY_CONTROL, "Win32PrioritySeparation", 26);

  ASSERT_TRUE(chamar("refazer_mudanca", {{"id", "foreground_priority"}}));
  EXPECT_EQ(dword(so::Raiz::HKLM, PRIORITY_CONTROL, "Win32PrioritySeparation"), 38u);
  // The undo put the value from before the first apply back, so that is what the new entry keeps.
  ASSERT_TRUE(chamar("revert_optimization", {{"id", "foreground_priority"}}));
  EXPECT_EQ(dword(so::Raiz::HKLM, PRIORITY_CONTROL, "Win32PrioritySeparation"), original);
}

// Covers the gap between the two halves of a redo: the undo succeeds and the fresh apply fails.
// The tweak then has to end up undone, with no entry claiming that it is in force.
TEST_F(RefazerEVistoriar, AplicarQueFalhaDepoisDoDesfazerDeixaDesfeito) {
  auto guarda = maquina_nova(MaquinaDeTeste("windows11-de-fabrica"));
  const auto antes = dword(so::Raiz::HKCU, CHAVE_GAME_CONFIG, "GameDVR_Enabled");
  aplicar("disable_gamedvr");
  // Another program puts the policy back at once each time the program writes it.
  ComRegistroTeimoso teimoso(pc_.plataforma, so::Raiz::HKLM, R"(SOFTWARE\Policies\Microsoft\Windows\GameDVR)",
                             "AllowGameDVR");
  // Set after aplicar, so the first apply goes through. From here on the policy reads 1 after each
  // write, which the apply's reading back must notice.
  teimoso.registro->reescrito = sim::valor_dword(1);

  auto r = chamar("refazer_mudanca", {{"id", "disable_gamedvr"}});
  ASSERT_FALSE(r) << r->dump();
  EXPECT_TRUE(r.error().starts_with(std::string(GAME_DVR) + ": O Windows aceitou a gravação de AllowGameDVR"))
      << r.error();
  // Undone and not applied again: the values from before the tweak, and no entry.
  EXPECT_TRUE(ids_no_historico().empty());
  // GameDVR_Enabled isn't the stubborn value. It must be back at its earlier content, which shows
  // that the failed apply left no half of the tweak behind.
  EXPECT_EQ(dword(so::Raiz::HKCU, CHAVE_GAME_CONFIG, "GameDVR_Enabled"), antes);
  // The redo line is reserved for a redo that went through, so it must not appear after this
  // failure.
  for (const auto& l : log()) EXPECT_FALSE(l.starts_with("INFO guardião: refazer")) << l;
}

TEST(EstadoDaMudanca, JuntaAsLeiturasDasAcoes) {
  using E = EstadoDaAcao;
  struct Caso {
    std::vector<EstadoDaAcao> leituras;
    EstadoDaMudanca estado;
  };
  // A difference outranks an unreadable action, and that outranks the rest, wherever they stand in
  // the list. NaoSeAplica decides just when all actions say it: next to one JaNoAlvo the tweak is
  // still Intacto. An empty list is Intacto too, not NaoSeAplicaMais, although "all of none" would
  // hold for it.
  const std::vector<Caso> casos = {
      {{}, EstadoDaMudanca::Intacto},
      {{E::JaNoAlvo, E::NaoSeAplica}, EstadoDaMudanca::Intacto},
      {{E::NaoSeAplica, E::NaoSeAplica}, EstadoDaMudanca::NaoSeAplicaMais},
      {{E::NaoSeAplica, E::NaoLeu}, EstadoDaMudanca::NaoLeu},
      {{E::NaoLeu, E::Diferente}, EstadoDaMudanca::MudouPorFora},
      {{E::Diferente, E::NaoLeu, E::NaoSeAplica}, EstadoDaMudanca::MudouPorFora},
  };
  for (std::size_t i = 0; i < casos.size(); ++i)
    EXPECT_EQ(ajustes::juntar_estados_da_mudanca(casos[i].leituras), casos[i].estado) << "caso " << i;
}

}  // namespace
}  // namespace quelmo::teste
