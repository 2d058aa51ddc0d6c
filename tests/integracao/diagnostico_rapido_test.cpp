// The quick machine diagnosis asked through the terminal host of the real console: the default
// desktop's one finding is the windowed-games option left off, and a refused memory query becomes
// the one check left undone without changing the conclusion.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "quelmo_em_processo.hpp"

namespace quelmo::integracao {
namespace {

// Each test sends diagnostico_rapido to a program started over a simulated machine, and this
// helper turns the answer line into JSON for the checks. A wait that yields no line arrives here
// as an empty string, so a missing answer and a malformed one both end at the is_object assertion,
// which prints the program's output. Every run then closes the input and expects exit code 0.
nlohmann::json resposta(const std::string& linha) {
  const std::string prefixo = "ok diagnostico_rapido ";
  // An empty or foreign line becomes a JSON null, which is_object rejects.
  if (!linha.starts_with(prefixo)) return nullptr;
  // With exceptions turned off, broken JSON gives a discarded value instead of throwing out of the
  // test.
  return nlohmann::json::parse(linha.substr(prefixo.size()), nullptr, false);
}

TEST(DiagnosticoRapido, DesktopPadraoEMemoriaNaoLida) {
  MaquinaDoTeste pc;
  auto q = pc.quelmo();
  q->escrever("diagnostico_rapido {}");
  auto j = resposta(q->esperar_linha("ok diagnostico_rapido ").value_or(""));
  // This has to stop the test: indexing a discarded value by key would throw.
  ASSERT_TRUE(j.is_object()) << q->saida();
  ASSERT_TRUE(j["principal"].is_object()) << j.dump();
  EXPECT_EQ(j["principal"]["id"], "janelas_vazezevdas_desligada");
  EXPECT_EQ(j["principal"]["acao"],
            nlohmann::json::parse(R"({"comando":"apply_optimization","argumento":"windowed_game_optimizations",)"
                                  R"("rotulo":"Ligar as vazezevções para jogos em janela","exige_admin":false})"));
  EXPECT_EQ(j["frase"], "Vazezevções para jogos em janela desligada");
  EXPECT_EQ(j["detalhe"], "A opção do Windows 11 está desligada nesta máquina.");
  EXPECT_EQ(j["lacunas"], nlohmann::json::array());
  EXPECT_EQ(j["recuperacao"], nlohmann::json::parse(R"({"perdido":"Nao","itens":[["janelas_vazezevdas_desligada","P3"]]})"));
  // The main finding must be the sole one that is not Ok, whatever other checks the list holds.
  for (const auto& a : j["achados"])
    if (a["id"] != "janelas_vazezevdas_desligada") { EXPECT_EQ(a["severity"], "Ok") << a.dump(); }
  // The first run ends before the fault is set, so the second starts afresh over the same machine.
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);

  ASSERT_EQ(pc.quelmo_pc({"falha", "powershell.script", "relatorios.memoria", "5"}), 0);
  q = pc.quelmo();
  q->escrever("diagnostico_rapido {}");
  j = resposta(q->esperar_linha("ok diagnostico_rapido ").value_or(""));
  ASSERT_TRUE(j.is_object()) << q->saida();
  EXPECT_EQ(j["lacunas"], nlohmann::json::parse(R"([{"origem":"Memoria","o_que":"Memória e paginação",)"
                                                R"("por_que":"nao consegui ler a memoria desta maquina"}])"));
  // One gap is enough to move this from Nao to Incerto, while the finding itself stays.
  EXPECT_EQ(j["recuperacao"]["perdido"], "Incerto");
  // A main finding stands on its own: no note about the check left undone.
  EXPECT_EQ(j["detalhe"], "A opção do Windows 11 está desligada nesta máquina.");
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
}

TEST(DiagnosticoRapido, ModelosLimpoEComProblemas) {
  {
    MaquinaDoTeste pc("diagnostico-limpo");
    auto q = pc.quelmo();
    q->escrever("diagnostico_rapido {}");
    auto j = resposta(q->esperar_linha("ok diagnostico_rapido ").value_or(""));
    ASSERT_TRUE(j.is_object()) << q->saida();
    EXPECT_TRUE(j["principal"].is_null()) << j["principal"].dump();
    EXPECT_EQ(j["frase"], "Não encontramos causa de travamento nesta máquina");
    std::string medidos;
    // Joined in the order of achados, with no separator before the first: measures A and B give "2
    // verificações passaram: A · B" below.
    for (const auto& a : j["achados"]) medidos += (medidos.empty() ? "" : " · ") + a["measured"].get<std::string>();
    EXPECT_EQ(j["detalhe"], std::to_string(j["achados"].size()) + " verificações passaram: " + medidos);
    EXPECT_EQ(j["recuperacao"]["perdido"], "Nao");
    q->fechar_entrada();
    EXPECT_EQ(q->esperar_fim(), 0);
  }
  MaquinaDoTeste pc("diagnostico-problemas");
  auto q = pc.quelmo();
  q->escrever("diagnostico_rapido {}");
  auto j = resposta(q->esperar_linha("ok diagnostico_rapido ").value_or(""));
  ASSERT_TRUE(j.is_object()) << q->saida();
  EXPECT_EQ(j["principal"]["id"], "disco_quase_cheio");
  EXPECT_EQ(j["principal"]["measured"], "Restam 9,5 GB livres no disco do Windows.");
  bool disco_em_p1 = false;
  // Looks for the pair anywhere in the list, so other items and their order do not matter here.
  for (const auto& i : j["recuperacao"]["itens"]) disco_em_p1 = disco_em_p1 || i == nlohmann::json::parse(R"(["disco_quase_cheio","P1"])");
  EXPECT_TRUE(disco_em_p1) << j["recuperacao"].dump();
  EXPECT_EQ(j["recuperacao"]["perdido"], "Sim");
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
}

}  // namespace
}  // namespace quelmo::integracao
