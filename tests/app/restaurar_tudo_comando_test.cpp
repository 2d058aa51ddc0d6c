// Undo-everything from the console: its answer, the step events per history entry, the machine back
// as it was, and the one long-operation flag shared with proofs and stutter tests.
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "comum/esperar_no_relogio.hpp"
#include "ajustes/aplicar.hpp"
#include "ajustes/pc_de_aplicacao.hpp"
#include "app/aplicacao_falsa.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "app/registro_de_comandos.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pendencia.hpp"

namespace quelmo::teste {
namespace {

using Json = nlohmann::json;
using mudancas::GuardaDeOperacaoLonga;
using mudancas::OperacaoLonga;

// Built on the first call and kept for the whole run; the tests change the state around it, never
// the table.
const app::TabelaDeComandos& tabela() {
  static const app::TabelaDeComandos t = [] {
    app::TabelaDeComandos x;
    app::registrar_comandos_de_otimizacao(x);
    return x;
  }();
  return t;
}

// Registry (power plans and service start types live there), volatile keys and the service list.
std::string retrato_completo(sim::Maquina& m) {
  const auto j = Json::parse(sim::estado_para_texto(m.copia()));
  return retrato(m) + j.value("servicos", Json()).dump();
}

// Compared as text with dump(), so the order of the parts and of the keys inside each one is part
// of what the test demands.
constexpr const char* NADA_A_FAZER =
    R"({"partes":[{"parte":"Automaticos","desfecho":{"estado":"NadaAFazer"},"feito":[]},)"
    R"({"parte":"MotorDeEnergia","desfecho":{"estado":"NadaAFazer"},"feito":[]},)"
    R"({"parte":"NucleosPorJogo","desfecho":{"estado":"NadaAFazer"},"feito":[]},)"
    R"({"parte":"Historico","desfecho":{"estado":"NadaAFazer"},"feito":[]},)"
    R"({"parte":"PlanoQuelmo","desfecho":{"estado":"NadaAFazer"},"feito":[]}],"itens":[],"tudo_voltou":true})";

// Calls the command's handler directly, with one AppState that lasts for the test: entries added
// by aplicar are the ones chamar undoes, and the events land in aplicacao_, where passos reads
// them back.
class RestaurarTudoComando : public PcDeAplicacao {
 protected:
  RestaurarTudoComando() : aplicacao_(std::make_shared<AplicacaoFalsa>()) {
    estado_.historico.valor = mudancas::ler_historico_de_mudancas();
    // The hooks go in after the load, since the assignment above replaces the whole value and
    // would wipe hooks filled in earlier.
    ajustes::preencher_ganchos_da_tabela(estado_.historico.valor.ganchos);
  }

  Resultado<nlohmann::ordered_json> chamar() {
    const app::LinhaDeComando* linha = tabela().achar("restaurar_tudo");
    if (!linha) return falha("sem a linha restaurar_tudo");
    const Json vazio = Json::object();
    app::ArgumentosDoComando a("restaurar_tudo", vazio);
    app::ContextoDoComando c{estado_, aplicacao_, a, *estado_.execucao};
    return linha->tratador(c);
  }

  void aplicar(const std::string& id) {
    auto r = estado_.historico.com([&](mudancas::HistoricoCarregado& h) { return ajustes::aplicar_ajuste_por_id(h, id); });
    // Two checks because there are two ways to fail: an error result, or an answer whose success
    // is false. ASSERT leaves only this helper, so the calling test still runs its next lines.
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE(r->success) << r->message;
  }

  std::vector<Json> passos() {
    std::vector<Json> r;
    const std::string prefixo = "evento:optimize:step ";
    for (const auto& p : aplicacao_->pedidos->copia())
      if (p.starts_with(prefixo)) r.push_back(Json::parse(p.substr(prefixo.size())));
    return r;
  }

  std::shared_ptr<AplicacaoFalsa> aplicacao_;
  app::AppState estado_;
};

TEST_F(RestaurarTudoComando, NadaAtivoCincoPartesSemNadaAFazer) {
  auto r = chamar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(), NADA_A_FAZER);
  EXPECT_TRUE(passos().empty());
}

TEST_F(RestaurarTudoComando, TresEntradasVoltamComDoisPassosCadaEAMaquinaFicaComoEra) {
  const std::string antes = retrato_completo(*pc_.maquina);
  const std::vector<std::string> ids{"plano_quelmo", "mouse_precision_off", "accessibility_keys_off"};
  for (const auto& id : ids) aplicar(id);
  // Without this, the final comparison with antes would also pass if applying had changed nothing.
  ASSERT_NE(retrato_completo(*pc_.maquina), antes);
  std::vector<std::string> nomes;
  // Names are copied now because the undo empties the list they come from.
  for (const auto& e : estado_.historico.valor.entradas) nomes.push_back(e.name);
  ASSERT_EQ(nomes.size(), 3u);

  auto r = chamar();
  ASSERT_TRUE(r) << r.error();
  const auto& partes = (*r)["partes"];
  ASSERT_EQ(partes.size(), 5u);
  const char* nomes_das_partes[] = {"Automaticos", "MotorDeEnergia", "NucleosPorJogo", "Historico", "PlanoQuelmo"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(partes[i]["parte"], nomes_das_partes[i]);
  EXPECT_EQ(partes[3].dump(),
            R"({"parte":"Historico","desfecho":{"estado":"Voltou"},"feito":["3 item(ns) do histórico desfeito(s)."]})");
  // plano_quelmo was applied through the history, so it goes back with the other two entries in
  // partes[3] and this last part has nothing left.
  EXPECT_EQ(partes[4]["desfecho"]["estado"], "NadaAFazer") << partes[4].dump();
  ASSERT_EQ((*r)["itens"].size(), 3u);
  EXPECT_TRUE((*r)["tudo_voltou"]);

  const auto p = passos();
  ASSERT_EQ(p.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // Two events per entry, and index counts from 1: i = 3 gives k = 2 and comecou false, the
    // finished event of mouse_precision_off, compared with itens[1].
    const std::size_t k = i / 2 + 1;
    const auto& item = (*r)["itens"][k - 1];
    EXPECT_EQ(item["id"], ids[k - 1]);
    const bool comecou = i % 2 == 0;
    // A started event carries an empty message, no changes and success true, whatever comes later;
    // the finished one repeats its item. Wrapping the item's values in Json gives both branches of
    // each choice the same type.
    const Json esperado{{"index", k},
                        {"total", 3},
                        {"name", nomes[k - 1]},
                        {"stage", comecou ? "started" : "finished"},
                        {"message", comecou ? Json("") : Json(item["message"])},
                        {"changes", comecou ? Json::array() : Json(item["changes"])},
                        {"success", comecou ? true : item["success"].get<bool>()}};
    EXPECT_EQ(p[i], esperado);
  }

  EXPECT_EQ(retrato_completo(*pc_.maquina), antes);
  EXPECT_TRUE(estado_.historico.valor.entradas.empty());
  // Read again from the machine: the list in memory and the stored one must both be empty.
  EXPECT_TRUE(mudancas::ler_historico_de_mudancas().entradas.empty());
}

TEST_F(RestaurarTudoComando, EntradaQueNaoVoltaApareceNoPassoENosItens) {
  aplicar("mouse_precision_off");
  // Added after aplicar, so the adjustment goes in whole and only the way back meets refused
  // registry writes.
  falhar(sim::RegraDeFalha{"registro.gravar", "HKCU\\Control Panel\\Mouse*", {}, 0});
  auto r = chamar();
  // An entry that stays behind is no command error: the call still answers, and the failure shows
  // in tudo_voltou, in the item and in its finished event.
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE((*r)["tudo_voltou"]);
  ASSERT_EQ((*r)["itens"].size(), 1u);
  const auto& item = (*r)["itens"][0];
  EXPECT_FALSE(item["success"]);
  const auto p = passos();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1]["stage"], "finished");
  EXPECT_FALSE(p[1]["success"]);
  EXPECT_EQ(p[1]["message"], Json(item["message"]));
  // The equality above would also hold with two empty messages.
  EXPECT_FALSE(p[1]["message"].get<std::string>().empty());
}

TEST_F(RestaurarTudoComando, OperacaoLongaRodandoRecusaSemTocarEmNada) {
  aplicar("mouse_precision_off");
  const std::string aplicado = retrato_completo(*pc_.maquina);
  struct Caso {
    OperacaoLonga dona;
    std::string texto;
  };
  const Caso casos[] = {
      {OperacaoLonga::Prova, "A prova do Vazezevr está rodando. Espere ela terminar e desfaça tudo depois."},
      {OperacaoLonga::Travada, "O teste da travada está rodando. Espere ele terminar (ele devolve tudo) e desfaça depois."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    // Lives for one pass of the loop, so the flag is free again when the next case takes it.
    GuardaDeOperacaoLonga outra(c.dona);
    ASSERT_TRUE(outra.tomada());
    auto r = chamar();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.texto);
    EXPECT_EQ(retrato_completo(*pc_.maquina), aplicado);
    EXPECT_EQ(estado_.historico.valor.entradas.size(), 1u);
  }
  EXPECT_TRUE(passos().empty());
  EXPECT_EQ(mudancas::OPERACAO_LONGA.load(), OperacaoLonga::Nenhuma);
  EXPECT_FALSE(mudancas::PROVA_RODANDO.load());
  EXPECT_FALSE(mudancas::TRAVADA_RODANDO.load());
}

TEST_F(RestaurarTudoComando, ProvaNaoComecaEnquantoODesfazerTudoRoda) {
  aplicar("mouse_precision_off");
  // Starts as a failure, so the check after the join passes only if the thread stored a real
  // answer.
  Resultado<nlohmann::ordered_json> r = falha("não rodou");
  // Declared outside the block so that join comes after the lock is released; joining while trava
  // is held would wait forever for a command that is itself waiting for it.
  std::thread comando;
  {
    // Holding the history lock keeps the command inside its run, past taking the flag.
    std::lock_guard trava(estado_.historico.trava);
    comando = std::thread([&] { r = chamar(); });
    // Until the command owns the flag, the proof's guard could take it first and the command would
    // be the one refused.
    EXPECT_TRUE(ate_no_relogio([] { return mudancas::OPERACAO_LONGA.load() == OperacaoLonga::RestaurarTudo; }));
    GuardaDeOperacaoLonga prova(OperacaoLonga::Prova);
    EXPECT_FALSE(prova.tomada());
    EXPECT_EQ(prova.dona(), OperacaoLonga::RestaurarTudo);
    // A refused guard must not announce a proof that never started.
    EXPECT_FALSE(mudancas::PROVA_RODANDO.load());
    // A second undo-everything is refused too.
    GuardaDeOperacaoLonga outra(OperacaoLonga::RestaurarTudo);
    EXPECT_FALSE(outra.tomada());
    EXPECT_EQ(outra.recusa(), "O desfazer tudo já está rodando. Espere ele terminar.");
  }
  comando.join();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE((*r)["tudo_voltou"]);
  // The pool's worker lets the flag go just after the answer is handed over.
  EXPECT_TRUE(ate_no_relogio([] { return mudancas::OPERACAO_LONGA.load() == OperacaoLonga::Nenhuma; }));
  GuardaDeOperacaoLonga depois(OperacaoLonga::Prova);
  EXPECT_TRUE(depois.tomada());
  EXPECT_TRUE(mudancas::PROVA_RODANDO.load());
}

}  // namespace
}  // namespace quelmo::teste
