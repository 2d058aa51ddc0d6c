// The program's start as the person and the uninstaller meet it: the command line, a second start,
// and the count of runs that did not close normally.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "quelmo_em_processo.hpp"

namespace quelmo::integracao {
namespace {

const std::string INICIADO = "QUELMO — Console de Desempenho iniciado";

TEST(LinhaDeComando, RecusasERestaurarTudo) {
  struct Caso {
    std::vector<std::string> argumentos;
    int codigo;
    std::string aviso;  // the WARN line; empty when none
    bool console;
  };
  const Caso casos[] = {
      {{"--restaurar-tudo", "x"}, 64, "argumento recusado: uso: --restaurar-tudo [--dados <pasta>]", false},
      {{"--restaurar-tudo", "--dados", "x"}, 64, "argumento recusado: --dados precisa de uma pasta absoluta", false},
      {{"--restaurar-tudo", "--dados", "C:\\x", "extra"}, 64,
       "argumento recusado: uso: --restaurar-tudo [--dados <pasta>]", false},
      {{"--RESTAURAR-TUDO"}, 0, "", true},
      // A folder other than this account's own: the permission came from another account.
      {{"--restaurar-tudo", "--dados", "C:\\x"}, 4, "", false},
  };
  for (const Caso& c : casos) {
    std::string rotulo;
    for (const auto& a : c.argumentos) rotulo += a + " ";
    SCOPED_TRACE(rotulo);
    MaquinaDoTeste pc;
    std::filesystem::create_directories(pc.no_disco("x\\brevane"));
    auto q = pc.quelmo(c.argumentos);
    q->fechar_entrada();
    EXPECT_EQ(q->esperar_fim(), c.codigo) << q->saida();
    if (!c.aviso.empty()) {
      EXPECT_EQ(q->linhas_do_log_com("argumento recusado"), std::vector<std::string>{c.aviso}) << q->saida();
      // The refusal reaches the log file too.
      EXPECT_NE(MaquinaDoTeste::ler(pc.na_pasta_de_dados("quelmo.log")).value_or("").find(c.aviso), std::string::npos);
    }
    EXPECT_EQ(!q->linhas_do_log_com(INICIADO).empty(), c.console) << q->saida();
    EXPECT_EQ(MaquinaDoTeste::ler(pc.na_pasta_de_dados("sessao.json")).has_value(), c.console);
    // Another account's folder never gets a result file.
    EXPECT_EQ(MaquinaDoTeste::ler(pc.no_disco("x\\brevane\\restauracao-resultado.txt")), std::nullopt);
  }
}

// The uninstaller's start: the exit code tells it what happened, and the same digit is left in
// restauracao-resultado.txt of the folder it named.
TEST(LinhaDeComando, RestaurarTudoPelaDesinstalacao) {
  const std::string APPDATA = "C:\\Users\\jogador\\AppData\\Roaming";
  struct Caso {
    std::string nome;
    std::vector<std::string> preparo;  // a quelmo-pc command, empty for none
    std::string diario;                // a journal left on disk, empty for none
    int codigo;
  };
  const Caso casos[] = {
      {"nada a desfazer", {}, "", 0},
      {"sem administrador", {"elevacao", "nao"}, "", 2},
      {"o programa aberto", {"abrir-processo", "QUELMO.exe"}, "", 3},
      {"um lote pela metade", {}, R"({"schema_version":1,"id":"x","nome":"x","intencao":"Reverter","quando":1,"mudancas":[]})", 5},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    MaquinaDoTeste pc;
    if (!c.preparo.empty()) { ASSERT_EQ(pc.quelmo_pc(c.preparo), 0); }
    std::filesystem::create_directories(pc.na_pasta_de_dados(""));
    if (!c.diario.empty()) std::ofstream(pc.na_pasta_de_dados("operacao-pendente.json")) << c.diario;
    auto q = pc.quelmo({"--restaurar-tudo", "--dados", APPDATA});
    q->fechar_entrada();
    EXPECT_EQ(q->esperar_fim(), c.codigo) << q->saida();
    EXPECT_EQ(MaquinaDoTeste::ler(pc.na_pasta_de_dados("restauracao-resultado.txt")),
              std::optional<std::string>(std::string(1, static_cast<char>('0' + c.codigo))));
    EXPECT_TRUE(q->linhas_do_log_com(INICIADO).empty());
    EXPECT_FALSE(MaquinaDoTeste::ler(pc.na_pasta_de_dados("sessao.json")).has_value());
  }
}

TEST(SegundaInstancia, SaiComZeroSemTocarNaSessaoDaPrimeira) {
  MaquinaDoTeste pc;
  auto primeira = pc.quelmo();
  ASSERT_TRUE(primeira->esperar_linha(INICIADO)) << primeira->saida();
  const auto sessao = MaquinaDoTeste::ler(pc.na_pasta_de_dados("sessao.json"));
  ASSERT_TRUE(sessao);

  auto segunda = pc.quelmo();
  segunda->fechar_entrada();
  EXPECT_EQ(segunda->esperar_fim(), 0);
  EXPECT_TRUE(segunda->linhas_do_log_com("").empty()) << segunda->saida();
  EXPECT_EQ(MaquinaDoTeste::ler(pc.na_pasta_de_dados("sessao.json")), sessao);

  // The first one still answers, and closes normally.
  primeira->escrever("modo_seguro");
  EXPECT_TRUE(primeira->esperar_linha("ok modo_seguro "));
  primeira->fechar_entrada();
  EXPECT_EQ(primeira->esperar_fim(), 0);
}

class QuedasSeguidas : public ::testing::Test {
 protected:
  // A run that opens and is then killed, as a crash or a power cut would end it.
  void abrir_e_matar() {
    auto q = pc_.quelmo();
    ASSERT_TRUE(q->esperar_linha(INICIADO)) << q->saida();
    q->matar();
  }

  std::string perguntar(Filho& q, const std::string& comando) {
    const auto desde = q.marca();
    q.escrever(comando);
    return q.esperar_linha("ok " + comando + " ", desde).value_or("sem resposta");
  }

  MaquinaDoTeste pc_;
};

TEST_F(QuedasSeguidas, DuasSeguidasLigamOModoSeguroAteAPessoaDesligar) {
  abrir_e_matar();
  abrir_e_matar();
  auto q = pc_.quelmo();
  ASSERT_TRUE(q->esperar_linha(INICIADO)) << q->saida();
  EXPECT_EQ(perguntar(*q, "modo_seguro"), R"(ok modo_seguro {"ativo":true,"quedas_seguidas":2})");
  EXPECT_EQ(q->linhas_do_log_com("modo seguro: 2 sessões seguidas").size(), 1u) << q->saida();
  // In safe mode a failed browser process does not restart the program.
  q->escrever(":webview 0");
  EXPECT_EQ(perguntar(*q, "modo_seguro"), R"(ok modo_seguro {"ativo":true,"quedas_seguidas":2})");
  EXPECT_EQ(q->linhas_do_log_com("WebView2: ").size(), 1u);
  EXPECT_EQ(perguntar(*q, "sair_do_modo_seguro"), "ok sair_do_modo_seguro null");
  EXPECT_EQ(perguntar(*q, "modo_seguro"), R"(ok modo_seguro {"ativo":false,"quedas_seguidas":0})");
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
  const auto linhas = q->linhas();
  EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "reiniciar"), 0);

  // Closed normally: the next start counts nothing.
  auto depois = pc_.quelmo();
  EXPECT_EQ(perguntar(*depois, "modo_seguro"), R"(ok modo_seguro {"ativo":false,"quedas_seguidas":0})");
}

TEST_F(QuedasSeguidas, UmReinicioDoWindowsEntreAsExecucoesZeraAContagem) {
  abrir_e_matar();
  abrir_e_matar();
  // The boot must come at least one whole second after the killed run opened its record, as any
  // real restart of Windows does: the machine's clock never runs behind the host's, so waiting for the
  // host's clock to pass that second is enough.
  const auto sessao = MaquinaDoTeste::ler(pc_.na_pasta_de_dados("sessao.json")).value_or("");
  const auto p = sessao.find("\"aberta_em_epoch\":");
  ASSERT_NE(p, std::string::npos) << sessao;
  const long long aberta = std::stoll(sessao.substr(p + 18));
  for (int i = 0; i < 600 && static_cast<long long>(std::time(nullptr)) <= aberta; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(pc_.quelmo_pc({"reiniciar"}), 0);
  auto q = pc_.quelmo();
  EXPECT_EQ(perguntar(*q, "modo_seguro"), R"(ok modo_seguro {"ativo":false,"quedas_seguidas":0})");
  EXPECT_TRUE(q->linhas_do_log_com("A sessão anterior").empty()) << q->saida();
}

}  // namespace
}  // namespace quelmo::integracao
