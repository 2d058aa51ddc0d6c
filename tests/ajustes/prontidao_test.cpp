// The game screen's permanent priority (only removal) and running game, and the readiness fix that
// switches TRIM back on, through the page commands.
#include <fstream>
#include <sstream>

#include "ajustes/comandos_de_mudancas.hpp"
#include "ajustes/prontidao.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"

namespace quelmo::teste {
namespace {

using nlohmann::json;

// Runs the game-mode commands through their table rows and checks both the answer and the machine
// left behind: removing pinned priorities, naming the running game's executable and switching TRIM
// back on. pedir runs a handler on whichever AppState the caller gives it, while registry,
// processes and fsutil come from the simulated platform in force. The priority rows share one
// machine and depend on their order, whereas the running-game and TRIM rows each build their own.
// The last test needs no machine: it feeds fsutil text straight to the parser.
const app::TabelaDeComandos& tabela_de_prontidao() {
  static const app::TabelaDeComandos t = [] {
    app::TabelaDeComandos x;
    app::registrar_comandos_de_modo_jogo(x);
    return x;
  }();
  return t;
}

Resultado<nlohmann::ordered_json> pedir(app::AppState& estado, const std::string& comando, json argumentos) {
  const app::LinhaDeComando* linha = tabela_de_prontidao().achar(comando);
  // An unknown command becomes an error result carrying its name, so the caller's assertion prints
  // it instead of a null pointer being followed.
  if (!linha) return falha("sem a linha " + comando);
  app::ArgumentosDoComando a(comando, argumentos);
  app::ContextoDoComando c{estado, nullptr, a, *estado.execucao};
  return linha->tratador(c);
}

std::string ifeo(const std::string& exe) {
  return R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion\Image File Execution Options\)" + exe + R"(\PerfOptions)";
}

// What older versions left for each executable: CpuPriorityClass 3 over a value 2 found before.
MaquinaDeTeste com_prioridades_fixadas() {
  MaquinaDeTeste m("windows11-de-fabrica");
  for (const char* exe : {"cs2.exe", "jogão.exe"}) m.valor(so::Raiz::HKLM, ifeo(exe), "CpuPriorityClass", sim::valor_dword(3));
  return m;
}

class Prioridade : public ComandosDeMudancas {
 protected:
  // The registry already holds 3 when these entries are recorded with 2 as the previous value, so
  // a correct removal has to write 2 back, not delete the value.
  Prioridade() : ComandosDeMudancas(com_prioridades_fixadas()) {
    for (const std::string exe : {"cs2.exe", "jogão.exe"})
      EXPECT_TRUE(mudancas::registrar_no_historico(
          estado_.historico.valor,
          {"prioridade:" + exe, exe + " em prioridade alta permanente", 1700000000,
           {mudancas::RegistryValue{"HKLM", ifeo(exe), "CpuPriorityClass", mudancas::PreviousValue::de_dword(2)}}}));
  }
  std::optional<std::uint32_t> classe(const std::string& exe) {
    return ler([&](const sim::EstadoDaMaquina& e) -> std::optional<std::uint32_t> {
      const so::ValorDoRegistro* v = valor_na(e, so::Raiz::HKLM, ifeo(exe), "CpuPriorityClass");
      return v ? sim::dword_do_valor(*v) : std::nullopt;
    });
  }
};

// The rows run in order on one machine, and each expected history follows from the rows before it.
// The refusals leave both entries and the value 3 in place; removing CS2.EXE then leaves the
// jogão.exe entry alone, and removing JOGÃO.EXE empties the history.
TEST_F(Prioridade, SoRemoveOQueFoiFixadoAntes) {
  const std::string RETIRADA = std::string(ajustes::PRIORIDADE_RETIRADA);
  struct Caso {
    std::string executavel;
    bool enable;
    std::string erro;  // empty: the undo's result
    std::string mensagem;
    std::vector<std::string> historico_depois;
    std::uint32_t classe_depois;  // CpuPriorityClass of the executable afterwards (0: none)
  };
  // The upper-case names must find entries recorded in lower case. JOGÃO.EXE also needs Ã folded
  // to ã, which an ASCII-only comparison would miss.
  const std::vector<Caso> casos = {
      {"cs2.exe", true, RETIRADA, "", {"prioridade:cs2.exe", "prioridade:jogão.exe"}, 3},
      {"valorant.exe", true, RETIRADA, "", {"prioridade:cs2.exe", "prioridade:jogão.exe"}, 0},
      {"valorant.exe", false, "Este jogo não tem prioridade fixada.", "", {"prioridade:cs2.exe", "prioridade:jogão.exe"}, 0},
      {"CS2.EXE", false, "", "cs2.exe em prioridade alta permanente foi desfeita.", {"prioridade:jogão.exe"}, 2},
      {"JOGÃO.EXE", false, "", "jogão.exe em prioridade alta permanente foi desfeita.", {}, 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.executavel + (c.enable ? " fixar" : " remover"));
    auto r = pedir(estado_, "set_persistent_priority", {{"executable", c.executavel}, {"enable", c.enable}});
    if (!c.erro.empty()) {
      ASSERT_FALSE(r) << r->dump();
      EXPECT_EQ(r.error(), c.erro);
    } else {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ((*r)["success"], true);
      EXPECT_EQ((*r)["message"], c.mensagem);
    }
    EXPECT_EQ(ids_no_historico(), c.historico_depois);
    // The key was created under the lower-case name, so the lookup uses that too. A missing value
    // becomes 0, which is how valorant.exe shows that a refusal wrote nothing.
    EXPECT_EQ(classe(base::minusculas(c.executavel)).value_or(0), c.classe_depois);
  }
}

TEST(JogoRodando, ExecutavelDoProcessoConhecido) {
  struct Caso {
    std::string nome;
    std::vector<std::pair<std::string, std::string>> processos;  // name, path
    json esperado;
  };
  // A known path wins over the process name: cs2.exe at D:\Jogos\CS2.EXE answers CS2.EXE. Without
  // a path the process name is used, and .exe is added just when it is absent in any case, so cs2
  // becomes cs2.exe while Cs2.EXE stays as it is.
  const std::vector<Caso> casos = {
      {"nenhum jogo", {{"Discord.exe", R"(C:\Apps\Discord.exe)"}}, nullptr},
      {"caminho conhecido: o nome do arquivo com a caixa dele",
       {{"Discord.exe", R"(C:\Apps\Discord.exe)"}, {"cs2.exe", R"(D:\Jogos\CS2.EXE)"}}, "CS2.EXE"},
      {"sem caminho e sem .exe no nome", {{"cs2", ""}}, "cs2.exe"},
      {"sem caminho com .EXE no nome", {{"Cs2.EXE", ""}}, "Cs2.EXE"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    MaquinaDeTeste m("windows11-de-fabrica");
    for (const auto& [n, caminho] : c.processos) m.processo(n, caminho);
    auto pc = m.criar();
    // The guard has to outlive the command below, because the handler finds the processes through
    // the platform in force.
    so::GuardaDePlataforma g(pc.plataforma);
    app::AppState estado;
    auto r = pedir(estado, "running_game_executable", json::object());
    // Having no game running is still a success whose answer is JSON null.
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(json(*r), c.esperado);
  }
}

constexpr const char* SISTEMA_DE_ARQUIVOS = R"(SYSTEM\CurrentControlSet\Control\FileSystem)";

TEST(Prontidao, ReligarTrimPorCaso) {
  struct Caso {
    std::string nome;
    std::string id;
    bool elevado;
    std::optional<sim::EfeitoDeFalha> fsutil;  // what the next fsutil run does instead
    std::string resposta;                      // "erro: " for an error (its beginning)
    std::uint32_t trim_desligado_depois;
    std::uint64_t execucoes_do_fsutil;
  };
  // Builds the result that replaces an fsutil run: text and exit code, with no change to the
  // machine. Code 0 with empty text therefore plays a Windows that accepts the command and does
  // nothing.
  auto saida = [](std::string texto, std::uint32_t codigo) {
    sim::EfeitoDeFalha e;
    e.tipo = sim::EfeitoDeFalha::Tipo::Saida;
    e.saida = std::move(texto);
    e.codigo_de_saida = codigo;
    return e;
  };
  // The run count shows how far the fix got: 0 when refused up front, 1 when the write failed, 2
  // when the write was followed by a reading. The id is matched exactly, so TRIM in capitals is
  // refused even for an administrator.
  const std::vector<Caso> casos = {
      {"id em maiúsculas", "TRIM", true, {}, "erro: TRIM não é corrigível pelo QUELMO.", 1, 0},
      {"sem administrador", "trim", false, {}, "erro: Alterar o comportamento do sistema de arquivos exige administrador.", 1, 0},
      {"religado e relido", "trim", true, {},
       "TRIM religado. O SSD volta a ser avisado sobre blocos apagados, e a velocidade de escrita para de se degradar com "
       "o tempo.",
       0, 2},
      {"fsutil falha", "trim", true, saida("Error:  Access is denied.\r\n", 1), "erro: Não foi possível religar o TRIM: ", 1,
       1},
      {"Windows aceita e nada muda", "trim", true, saida("", 0),
       "erro: O Windows aceitou o comando, mas o TRIM continua desligado na releitura.", 1, 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    MaquinaDeTeste m("windows11-de-fabrica");
    // Each row starts with TRIM off, since 1 in this value disables the delete notifications.
    m.elevado(c.elevado).valor(so::Raiz::HKLM, SISTEMA_DE_ARQUIVOS, "DisableDeleteNotification", sim::valor_dword(1));
    // The rule replaces one run. In the last row the second run therefore reads the real state of
    // the machine and finds TRIM still off.
    if (c.fsutil) m.falha(sim::RegraDeFalha{"processo.iniciar", "fsutil.exe", *c.fsutil, 1});
    auto pc = m.criar();
    so::GuardaDePlataforma g(pc.plataforma);
    // The count isn't kept in the machine, so what earlier rows ran has to be cleared before the
    // command.
    sim::zerar_contagem_de_execucoes();
    app::AppState estado;

    auto r = pedir(estado, "fix_readiness", {{"id", c.id}});
    if (c.resposta.starts_with("erro: ")) {
      ASSERT_FALSE(r) << r->dump();
      // The offset 6 skips the "erro: " marker. Just the beginning is compared, as the fsutil
      // failure row stops at the colon and leaves open what follows.
      EXPECT_TRUE(r.error().starts_with(c.resposta.substr(6))) << r.error();
    } else {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, c.resposta);
    }
    const auto depois = pc.maquina->consultar([](const sim::EstadoDaMaquina& e) {
      const so::ValorDoRegistro* v = valor_na(e, so::Raiz::HKLM, SISTEMA_DE_ARQUIVOS, "DisableDeleteNotification");
      // 9 stands for a value that is missing or isn't a DWORD, so neither can pass for the
      // expected 0 or 1.
      return v ? sim::dword_do_valor(*v).value_or(9) : 9;
    });
    EXPECT_EQ(depois, c.trim_desligado_depois);
    const auto contagem = sim::contagem_de_execucoes().por_nome;
    // at() throws for a name that isn't there, so a program that didn't run is counted as 0 first.
    EXPECT_EQ(contagem.contains("fsutil.exe") ? contagem.at("fsutil.exe") : 0, c.execucoes_do_fsutil);
  }
}

// A file that can't be opened gives an empty text and no error, which is why the caller asserts
// that the samples aren't empty. Binary mode keeps their line endings as stored.
std::string amostra(const std::string& nome) {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/windows/fsutil/" + nome, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Expects text with bare \n endings; a line already ending in \r\n would come out as \r\r\n.
std::string com_crlf(const std::string& t) {
  std::string r;
  for (char ch : t) r += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  return r;
}

TEST(Prontidao, LeituraDoTrimPelaLinhaDoNtfs) {
  const std::string novo = amostra("disabledeletenotify-trim-allowed.en-US.txt");
  const std::string antigo = amostra("disabledeletenotify-win10-21h1.en-US.txt");
  ASSERT_FALSE(novo.empty());
  ASSERT_FALSE(antigo.empty());
  struct Caso {
    std::string nome;
    std::string saida;
    std::optional<bool> ligado;
  };
  // The NTFS line alone decides, and its number is inverted: 1 means TRIM is off, so false. A ReFS
  // line by itself gives nullopt, and so does 10, which a parser looking at just the first digit
  // would take for 1. The word in brackets is no help, as "(Disabled)" follows both 1 and 0 here.
  const std::vector<Caso> casos = {
      {"Windows recente", novo, true},
      {"Windows 10 21H1", antigo, true},
      {"com CRLF", com_crlf(antigo), true},
      {"desligado no NTFS, ligado no ReFS",
       "NTFS DisableDeleteNotify = 1  (Disabled)\r\nReFS DisableDeleteNotify = 0  (Disabled)\r\n", false},
      {"só a linha do ReFS", "ReFS DisableDeleteNotify = 1  (Disabled)\r\n", std::nullopt},
      {"valor que não é 0 nem 1", "NTFS DisableDeleteNotify = 10\r\n", std::nullopt},
      {"sem valor", "NTFS DisableDeleteNotify is not currently set\r\n", std::nullopt},
      {"vazio", "", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(ajustes::interpretar_trim_ligado(c.saida), c.ligado) << c.nome;
}

}  // namespace
}  // namespace quelmo::teste
