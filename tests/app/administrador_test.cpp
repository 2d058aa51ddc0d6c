/*
 * Checks how the process learns whether it is elevated, and what the relaunch_as_admin command
 * does with the answer. An elevated process gets a plain success and nothing starts. Otherwise an
 * elevated copy is started, the single-instance name is given up and exit code 0 is requested,
 * while a refused prompt or a failed start leaves the name and the running program as they were.
 * The Reabrir fixture takes the name on a non-elevated simulated PC before each of its tests, and
 * AppDeTeste records the exit requests that the tests then read.
 */
#include "app/administrador.hpp"

#include <gtest/gtest.h>

#include <string>

#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "app/instancia.hpp"
#include "app/registro_de_comandos.hpp"
#include "app/sessao.hpp"
#include "casca/casca.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "ambiente_do_app.hpp"

namespace quelmo::app {
namespace {

using so::simulado::EstadoDaMaquina;
using so::simulado::MaquinaDeTeste;

// Only the exit request matters here.
class AppDeTeste : public casca::Aplicacao {
 public:
  // Holds the accepted requests in order. An empty optional would mean an exit asked for without a
  // code, which is not the same as code 0.
  std::vector<std::optional<std::int32_t>> saidas;
  // Set to false, it makes pedir_saida fail as if the message loop were already over, and nothing
  // is recorded.
  bool saida_entregue = true;

  std::shared_ptr<casca::Janela> janela(std::string_view) override { return nullptr; }
  void emitir(std::string_view, std::string) override {}
  Resultado<void> criar_bandeja(const casca::DefinicaoDaBandeja&) override { return {}; }
  Resultado<void> bandeja_figura(const std::vector<std::uint8_t>&, std::uint32_t, std::uint32_t) override { return {}; }
  Resultado<void> bandeja_dica(std::string_view) override { return {}; }
  Resultado<void> pedir_saida(std::optional<std::int32_t> codigo) override {
    if (!saida_entregue) return falha("o laço já terminou");
    saidas.push_back(codigo);
    return {};
  }
  // Ends the process for real, without destructors or atexit handlers, so whatever must reach a
  // file has to be written before this call.
  [[noreturn]] void sair_direto(std::int32_t codigo) override { std::_Exit(codigo); }
  Resultado<void> reiniciar() override { return {}; }
  // Runs the function at once on the calling thread, so these tests need no message loop.
  void postar(std::function<void()> f) override { f(); }
  Resultado<void> abrir_externo(std::string_view) override { return {}; }
};

using Resposta = quelmo::teste::RespostaDoApp;

using quelmo::teste::chamar;
// Arguments a command without any must ignore.
constexpr const char* QUAISQUER = R"({"qualquer": 1})";

TEST(Elevacao, ComoOTokenDiz) {
  struct Caso {
    const char* nome;
    MaquinaDeTeste maquina;
    bool elevado;
  } casos[] = {
      {"elevado", MaquinaDeTeste().elevado(true), true},
      {"sem direitos", MaquinaDeTeste().elevado(false), false},
      {"token ilegível", MaquinaDeTeste().elevado(true).falha("sistema.elevado", "*", so::ERRO_ACESSO_NEGADO), false},
  };
  for (auto& c : casos) {
    auto pc = c.maquina.criar();
    // Installed per case and removed at the end of the iteration, so each case reads only its own
    // token.
    so::GuardaDePlataforma g(pc.plataforma);
    // In the last case the PC is elevated but the token cannot be read, and the answer must be
    // false: a failure to find out counts as not elevated.
    EXPECT_EQ(processo_elevado(), c.elevado) << c.nome;
    EXPECT_EQ(chamar("is_elevated", QUAISQUER).texto, c.elevado ? "true" : "false") << c.nome;
  }
}

class Reabrir : public quelmo::teste::ComPc {
 protected:
  // Starts without rights, because the command has something to do only then.
  explicit Reabrir() : ComPc(MaquinaDeTeste().elevado(false)) {
    // Takes the name as a running program would, before any test asks who holds it. EXPECT is used
    // because a constructor cannot contain ASSERT.
    EXPECT_TRUE(tomar_instancia_unica());
    app_ = std::make_shared<AppDeTeste>();
  }
  // Also runs after the test in which the command already gave the name up, so releasing has to
  // tolerate a name that is no longer held.
  ~Reabrir() override { soltar_instancia_unica(); }

  // Whether another process on this machine would find the single-instance name free (and so start
  // instead of handing over to this one).
  bool nome_livre_para_outro() {
    // A second platform over the same machine, marked as another process, so it meets the name
    // this process holds.
    auto outro = so::simulado::plataforma_simulada(pc_.maquina, {.processo_proprio = false});
    auto r = outro->sistema->criar_mutex(NOME_DA_INSTANCIA_UNICA);
    // Free means that the call worked and did not find the name already taken; a failed call
    // counts as not free.
    return r && !*r;
  }
  std::vector<so::simulado::InicioProprio> inicios() { return pc_.maquina->copia().inicios_proprios; }
  void uac(std::deque<bool> respostas) {
    (void)pc_.maquina->anotar([&](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.respostas_uac = respostas;
      return {};
    });
  }

  std::shared_ptr<AppDeTeste> app_;
};

TEST_F(Reabrir, JaElevadoNadaAcontece) {
  (void)pc_.maquina->mudar([](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Undoes the fixture's non-elevated start before the command runs.
    e.elevado = true;
    return {};
  });
  const auto r = chamar("relaunch_as_admin", QUAISQUER, app_);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.texto, "null");
  EXPECT_TRUE(inicios().empty());
  EXPECT_TRUE(app_->saidas.empty());
}

TEST_F(Reabrir, AceitoEntregaONomeESai) {
  const auto r = chamar("relaunch_as_admin", QUAISQUER, app_);
  EXPECT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, "null");
  const auto v = inicios();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_TRUE(v[0].elevado);
  EXPECT_TRUE(v[0].argumentos.empty());
  // Comparing the whole vector checks two things at once: a single exit request, and its code 0.
  EXPECT_EQ(app_->saidas, (std::vector<std::optional<std::int32_t>>{0}));
  EXPECT_TRUE(nome_livre_para_outro()) << "a cópia elevada precisa achar o nome livre";
}

TEST_F(Reabrir, RecusaOuFalhaNaoMudaNada) {
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    std::string comeco;
    std::string fim;
  } casos[] = {
      {"recusado", [&] { uac({false}); }, "Você recusou a permissão de administrador. Nada foi alterado.", ""},
      {"falhou",
       [&] {
         (void)pc_.maquina->mudar([](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
           // Makes the elevated start fail once with a file error, which is a different path from
           // the user saying no.
           so::simulado::RegraDeFalha r;
           r.operacao = "processo.iniciar_proprio_elevado";
           r.efeito.codigo = so::ERRO_ARQUIVO_NAO_ENCONTRADO;
           r.vezes = 1;
           e.falhas.push_back(r);
           return {};
         });
       },
       "Não foi possível abrir o QUELMO como administrador: ", ". Nada foi alterado."},
  };
  for (const auto& c : casos) {
    // Both cases use the same PC and the same application, so the second also shows that a refusal
    // leaves the command usable.
    c.preparar();
    const auto r = chamar("relaunch_as_admin", QUAISQUER, app_);
    EXPECT_FALSE(r.ok) << c.nome;
    EXPECT_TRUE(r.texto.starts_with(c.comeco)) << r.texto;
    EXPECT_TRUE(r.texto.ends_with(c.fim)) << r.texto;
    // Only the failure case has a fixed ending. Its answer must be longer than beginning plus
    // ending, which proves that a reason stands between them.
    if (!c.fim.empty()) {
      EXPECT_GT(r.texto.size(), c.comeco.size() + c.fim.size()) << "diz o que falhou";
    }
    EXPECT_TRUE(app_->saidas.empty()) << c.nome;
    EXPECT_FALSE(nome_livre_para_outro()) << c.nome << ": esta instância continua dona do nome";
  }
}

TEST_F(Reabrir, SaidaQueNaoChegaAoLacoAindaFechaASessao) {
  abrir_sessao();
  // With the normal exit request refused, the command must still end the process itself, with code
  // 0.
  app_->saida_entregue = false;
  EXPECT_EXIT(chamar("relaunch_as_admin", QUAISQUER, app_), ::testing::ExitedWithCode(0), "");
  auto texto = so::arquivos().ler(*caminho_da_sessao());
  ASSERT_TRUE(texto);
  auto s = sessao_do_json(*texto);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->fechou_normalmente);
}

}  // namespace
}  // namespace quelmo::app
