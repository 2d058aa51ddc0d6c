// The quick machine diagnosis asked through the terminal host of the real console: a healthy desktop
// passes every check; a memory query that is refused becomes the one check left undone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "quelmo_em_processo.hpp"

namespace quelmo::integracao {
namespace {

nlohmann::json resposta(const std::string& linha) {
  const std::string prefixo = "ok diagnostico_rapido ";
  if (!linha.starts_with(prefixo)) return nullptr;
  return nlohmann::json::parse(linha.substr(prefixo.size()), nullptr, false);
}

TEST(DiagnosticoRapido, DesktopSaudavelEMemoriaNaoLida) {
  MaquinaDoTeste pc;
  auto q = pc.quelmo();
  q->escrever("diagnostico_rapido {}");
  auto j = resposta(q->esperar_linha("ok diagnostico_rapido ").value_or(""));
  ASSERT_TRUE(j.is_object()) << q->saida();
  EXPECT_TRUE(j["principal"].is_null()) << j.dump();
  EXPECT_EQ(j["frase"], "Não encontramos causa de travamento nesta máquina");
  EXPECT_EQ(j["recuperacao"]["perdido"], "Nao") << j.dump();
  std::vector<std::string> medidos;
  for (const auto& a : j["achados"]) medidos.push_back(a["measured"]);
  std::string textos;
  for (std::size_t i = 0; i < medidos.size(); ++i) textos += (i ? " · " : "") + medidos[i];
  EXPECT_EQ(j["detalhe"], std::to_string(medidos.size()) + " verificações passaram: " + textos);
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);

  ASSERT_EQ(pc.quelmo_pc({"falha", "powershell.script", "relatorios.memoria", "5"}), 0);
  q = pc.quelmo();
  q->escrever("diagnostico_rapido {}");
  j = resposta(q->esperar_linha("ok diagnostico_rapido ").value_or(""));
  ASSERT_TRUE(j.is_object()) << q->saida();
  EXPECT_EQ(j["lacunas"], nlohmann::json::parse(R"([{"origem":"Memoria","o_que":"Memória e paginação",)"
                                                R"("por_que":"nao consegui ler a memoria desta maquina"}])"));
  EXPECT_EQ(j["recuperacao"]["perdido"], "Incerto");
  EXPECT_TRUE(j["detalhe"].get<std::string>().ends_with(
      " — mas 1 verificação(ões) não puderam ser feitas, então isto não é um atestado completo."))
      << j.dump();
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
}

}  // namespace
}  // namespace quelmo::integracao
