// The calibration commands around the run: who may start one, the one long operation it shares with
// proofs, stutter tests and undo-everything, the cancel and the winner's slot.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ambiente_do_app.hpp"
#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "app/registro_de_comandos.hpp"
#include "app/restaurar_tudo.hpp"
#include "motor_de_energia/modo_dinamico.hpp"
#include "motor_de_energia/torneio.hpp"
#include "mudancas/pendencia.hpp"
#include "turbo/resultados_cpuset.hpp"

namespace quelmo::app {
namespace {

using mudancas::GuardaDeOperacaoLonga;
using mudancas::OperacaoLonga;
using so::simulado::MaquinaDeTeste;
using ::quelmo::teste::RespostaDoApp;

// Runs one calibration command by name through a table holding just the calibration commands. The
// table is a function-local static, built on the first call and shared by later ones, so whatever
// one command leaves for the next does not live here.
RespostaDoApp chamar_calibracao(std::string_view nome, std::string argumentos = "{}") {
  static const TabelaDeComandos tabela = [] {
    TabelaDeComandos t;
    registrar_comandos_de_calibracao(t);
    return t;
  }();
  return ::quelmo::teste::chamar_na_tabela(tabela, nome, std::move(argumentos));
}

// Base fixture for the tests below. The machine is a constructor argument so that derived fixtures
// can change one condition, such as the clock or the elevation, and keep the same tests' setup; by
// default it is an elevated desktop.
class Calibrar : public ::quelmo::teste::ComPc {
 protected:
  explicit Calibrar(MaquinaDeTeste m = MaquinaDeTeste("desktop-gamer").elevado(true)) : ComPc(std::move(m)) {}
};

// Takes the long-operation slot on behalf of each holder in turn and checks both the sentence the
// page gets and that the slot still belongs to that holder afterwards.
TEST_F(Calibrar, QuemSeguraAOperacaoLongaDizOQueRoda) {
  struct Caso {
    OperacaoLonga dona;
    std::string calibrar;
    std::string aplicar;  // empty: the apply command is not kept out
  };
  const std::vector<Caso> casos = {
      {OperacaoLonga::Calibracao, "Já tem uma calibração rodando.", "Já tem uma calibração rodando."},
      {OperacaoLonga::Prova, "A prova do Vazezevr está rodando e troca o plano de energia. Espere ela terminar.", ""},
      {OperacaoLonga::RestaurarTudo, "O desfazer tudo já está rodando. Espere ele terminar.", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.dona));
    // Holds the slot for one turn of the loop. Its release at the end of the body is what lets the
    // next case pass the assertion below, and what the check for Nenhuma after the loop confirms.
    GuardaDeOperacaoLonga outra(c.dona);
    ASSERT_TRUE(outra.tomada());
    const auto r = chamar_calibracao("energia_calibrar", R"({"processo":"cs2"})");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.texto, c.calibrar);
    EXPECT_EQ(mudancas::OPERACAO_LONGA.load(), c.dona) << "a refusal leaves the holder alone";
    const auto a = chamar_calibracao("energia_aplicar_calibrado");
    EXPECT_FALSE(a.ok);
    // With Prova or RestaurarTudo holding the slot, apply gets as far as looking for a winner and
    // fails because none was recorded; with Calibracao it is refused for the running calibration
    // instead.
    EXPECT_EQ(a.texto, c.aplicar.empty() ? "Não há vencedor para aplicar: calibre de novo." : c.aplicar);
  }
  EXPECT_EQ(mudancas::OPERACAO_LONGA.load(), OperacaoLonga::Nenhuma);
}

// No calibration is running here, yet the command succeeds and leaves the flag raised. The unknown
// argument is ignored, and the empty answer arrives as the JSON text null.
TEST_F(Calibrar, CancelarSoLigaOPedido) {
  const auto r = chamar_calibracao("energia_calibrar_cancelar", R"({"qualquer":1})");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.texto, "null");
  EXPECT_TRUE(motor_de_energia::calibracao_cancelada().load());
}

// The order matters: the blank name and the missing winner are tried before
// gravar_ultima_calibracao records one, since afterwards the second refusal could not be reached.
TEST_F(Calibrar, SalvarOVencedorParaOJogo) {
  EXPECT_EQ(chamar_calibracao("energia_salvar_calibrado_para_o_jogo", R"({"executavel":" \t "})").texto,
            "Abra o jogo para guardar o perfil dele.");
  EXPECT_EQ(chamar_calibracao("energia_salvar_calibrado_para_o_jogo", R"({"executavel":"cs2.exe"})").texto,
            "Não há vencedor para guardar: calibre de novo, com o jogo aberto.");
  motor_de_energia::Parametros p;
  p.estacionamento = motor_de_energia::Estacionamento::Adaptativo;
  motor_de_energia::gravar_ultima_calibracao(p);
  ASSERT_TRUE(chamar_calibracao("energia_salvar_calibrado_para_o_jogo", R"({"executavel":"cs2.exe"})").ok);
  ASSERT_TRUE(chamar_calibracao("energia_salvar_calibrado_para_o_jogo", R"({"executavel":"dota2.exe"})").ok);
  // The list holds cs2.exe then dota2.exe. The spaces are trimmed, the name matches cs2.exe
  // regardless of case, and the old entry is replaced by one at the end with the new spelling,
  // giving dota2.exe, CS2.exe.
  const auto r = chamar_calibracao("energia_salvar_calibrado_para_o_jogo", R"({"executavel":"  CS2.exe "})");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, R"(["dota2.exe","CS2.exe"])");
  EXPECT_EQ(motor_de_energia::ler_ultima_calibracao(), p) << "saving copies the winner, it does not take it";
  EXPECT_EQ(motor_de_energia::ler_perfis_de_jogo().back().escolha, std::nullopt);
}

// 2040-01-01 00:00 UTC on the machine, years away from the host's date.
constexpr std::uint64_t EM_2040 = 2208988800;

class CalibrarEm2040 : public Calibrar {
 protected:
  CalibrarEm2040()
      : Calibrar(MaquinaDeTeste("desktop-gamer").elevado(true).com([](so::simulado::EstadoDaMaquina& e) {
          // Seconds to nanoseconds: 2208988800 becomes about 2.2e18, which still fits a signed
          // 64-bit integer (limit about 9.2e18).
          e.ultimo_utc_ns = static_cast<std::int64_t>(EM_2040) * 1'000'000'000;
        })) {}
};

TEST_F(CalibrarEm2040, PerfilGuardadoComADataDaMaquina) {
  motor_de_energia::gravar_ultima_calibracao(motor_de_energia::Parametros{});
  ASSERT_TRUE(chamar_calibracao("energia_salvar_calibrado_para_o_jogo", R"({"executavel":"cs2.exe"})").ok);
  const auto quando = motor_de_energia::ler_perfis_de_jogo().back().quando;
  EXPECT_GE(quando, EM_2040);
  // A one-day window rather than equality leaves room for the machine's clock to advance, while a
  // date taken from the host would fall outside it.
  EXPECT_LT(quando, EM_2040 + 24 * 3600);
}

TEST_F(Calibrar, ResultadosDeNucleosListaEEsquece) {
  static const TabelaDeComandos tabela = [] {
    TabelaDeComandos t;
    registrar_comandos_de_nucleos(t);
    return t;
  }();
  // Builds the call by hand and collects the answer through responder, which writes to the local r
  // by reference. The answer therefore has to arrive before executar_comando returns. The name
  // must be one registered in the table above, because the lookup result is dereferenced directly.
  auto chamar_nucleos = [&](std::string_view nome, std::string args) {
    RespostaDoApp r;
    casca::ChamadaDeComando c;
    c.nome = std::string(nome);
    c.argumentos_json = std::move(args);
    c.janela = std::string(casca::JANELA_PRINCIPAL);
    c.responder = [&](bool ok, std::string t) { r = {ok, std::move(t)}; };
    executar_comando(*tabela.achar(nome), std::move(c), nullptr);
    return r;
  };
  EXPECT_EQ(chamar_nucleos("cpuset_resultados", "{}").texto, "[]");
  turbo::ResultadoCpuSet r;
  r.executavel = "cs2.exe";
  r.escolha = turbo::EscolhaDeNucleos::SoDesempenho;
  r.diferenca_fps.valor = medicao::repeticoes::Diferenca::SemRepeticoes{"x"};
  r.diferenca_low.valor = medicao::repeticoes::Diferenca::SemRepeticoes{"x"};
  ASSERT_TRUE(turbo::guardar_resultado_cpuset(r));
  const auto lista = nlohmann::json::parse(chamar_nucleos("cpuset_resultados", "{}").texto);
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0]["escolha"], "SoDesempenho");
  // Stored as cs2.exe and forgotten as CS2.EXE: the match ignores case, and the following listing
  // is empty again.
  EXPECT_EQ(chamar_nucleos("cpuset_esquecer", R"({"executavel":"CS2.EXE"})").texto, "null");
  EXPECT_EQ(chamar_nucleos("cpuset_resultados", "{}").texto, "[]");
}

TEST_F(Calibrar, DesfazerTudoVeEEsqueceAsRegrasDeNucleos) {
  turbo::ResultadoCpuSet r;
  r.executavel = "cs2.exe";
  r.diferenca_fps.valor = medicao::repeticoes::Diferenca::SemRepeticoes{"x"};
  r.diferenca_low.valor = medicao::repeticoes::Diferenca::SemRepeticoes{"x"};
  ASSERT_TRUE(turbo::guardar_resultado_cpuset(r));
  // Goes through the functions that undo-everything is given, not through the page's commands: the
  // first lists saved results by executable name, the second removes one, and the store is then
  // read directly to confirm it.
  const auto v = vizinhos_do_restaurar_tudo();
  EXPECT_EQ(v.ler_resultados_cpuset(), (std::vector<std::string>{"cs2.exe"}));
  ASSERT_TRUE(v.esquecer_regra_de_nucleos("cs2.exe"));
  EXPECT_TRUE(turbo::ler_resultados_cpuset().empty());
}

class CalibrarSemDireitos : public Calibrar {
 protected:
  CalibrarSemDireitos() : Calibrar(MaquinaDeTeste("desktop-gamer").elevado(false)) {}
};

// A null process is accepted as an argument, so the first call reaches the elevation refusal, and
// the slot is free afterwards. A number is refused too, but only the failure is checked, not its
// text.
TEST_F(CalibrarSemDireitos, RecusaSemTocarNaGuarda) {
  const auto r = chamar_calibracao("energia_calibrar", R"({"processo":null})");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.texto, "A calibração troca o plano de energia: abra o QUELMO como administrador.");
  EXPECT_EQ(mudancas::OPERACAO_LONGA.load(), OperacaoLonga::Nenhuma);
  EXPECT_FALSE(chamar_calibracao("energia_calibrar", R"({"processo":3})").ok);
}

}  // namespace
}  // namespace quelmo::app
