// Every outside host stalled: each stand-in takes the request and never answers. The program, started
// as a user starts it, must give each caller its own text at its own limit and stay alive to the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "../comum/back_end_substituto.hpp"
#include "../comum/servidor_substituto.hpp"
#include "quelmo_em_processo.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::integracao {
namespace {

using teste::ServidorSubstituto;

// One console command, its JSON arguments and the entire reply line expected back. The wait for
// the reply is derived from resposta, so that text has to start with "ok " or "erro ".
struct Chamada {
  std::string comando, argumentos, resposta;
};

TEST(ServidorParado, CadaChamadaDaSeuTextoNoLimiteEOProgramaSegueVivo) {
  MaquinaDoTeste pc;
  ASSERT_EQ(pc.quelmo_pc({"relogio", "10"}), 0);
  auto m = so::simulado::abrir_maquina(pc.pasta());
  ASSERT_TRUE(m);
  ServidorSubstituto s((*m)->relogio_compartilhado());
  for (const auto& [verbo, caminho] : std::vector<std::pair<std::string, std::string>>{
           {"GET", teste::CONVITE}, {"GET", teste::ULTIMA}, {"POST", teste::GUARDAR}, {"POST", teste::PERGUNTA}, {"POST", teste::ESQUECER}})
    s.rota(verbo, caminho, {.parado = true});
  for (const std::string host : {"arquivos.quelmo.test", "api.versoes.test", "servidor.quelmo.test"})
    ASSERT_EQ(pc.quelmo_pc({"servidor-local", host, std::to_string(s.porta()), "--ca",
                            teste::pasta_dos_certificados() + "/ca.pem"}),
              0);
  // An ofstream does not create missing folders and would fail silently, so the parent has to
  // exist first.
  std::filesystem::create_directories(std::filesystem::path(pc.na_pasta_de_dados("preferences.json")).parent_path());
  // Participation starts off, before the program is launched, so the last two calls are a real
  // switch on followed by a switch off.
  std::ofstream(pc.na_pasta_de_dados("preferences.json")) << R"({"comunidade": false})";

  // The order matters for the last pair: joining precedes leaving. Stalled hosts do not turn every
  // reply into an error: the invite falls back to the address passed in, and the version check
  // answers NaoSei with nulls.
  const std::vector<Chamada> chamadas = {
      {"convite_do_discord", R"({"embutido":"https://convite.test/embutido"})",
       R"(ok convite_do_discord "https://convite.test/embutido")"},
      {"versao_mais_nova", "{}",
       R"(ok versao_mais_nova {"comparacao":"NaoSei","versao_publicada":null,"versao_publicada_exibida":null,"pagina":null})"},
      {"nuvem_guardar", "{}", R"(erro nuvem_guardar "Não consegui falar com o servidor do QUELMO agora.")"},
      {"zeb_perguntar", nlohmann::json{{"pergunta", "oi"}, {"fatos", "{}"}, {"historico", nlohmann::json::array()}}.dump(),
       R"(erro zeb_perguntar "Não consegui falar com a IA agora. Tente de novo daqui a pouco.")"},
      {"comunidade_participar", R"({"ligado":true})", "ok comunidade_participar true"},
      {"comunidade_participar", R"({"ligado":false})",
       R"(erro comunidade_participar "Desliguei aqui, mas não consegui pedir ao servidor para apagar. Tente de novo depois.")"},
  };
  auto q = pc.quelmo();
  for (const auto& c : chamadas) {
    // Taken before writing, so the search starts after earlier output. Without it the second
    // comunidade_participar could be checked against old lines.
    const auto marca = q->marca();
    q->escrever(c.comando + " " + c.argumentos);
    // For "ok versao_mais_nova {...}" the first space is at 2, giving "ok " and then "ok
    // versao_mais_nova ". A reply of the other kind does not match and is reported as "(sem
    // resposta)".
    const std::string inicio = c.resposta.substr(0, c.resposta.find(' ') + 1) + c.comando + " ";  // "ok x " or "erro x "
    EXPECT_EQ(q->esperar_linha(inicio, marca).value_or("(sem resposta)"), c.resposta) << q->saida();
  }
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0) << q->saida();
  // Each stall was a request that arrived, not a host that refused.
  std::set<std::string> chegaram;
  // The set ignores order and repeats, so a retried request is accepted, but a missing route or an
  // unexpected target fails the comparison.
  for (const auto& p : s.pedidos()) chegaram.insert(p.alvo);
  EXPECT_EQ(chegaram, (std::set<std::string>{teste::CONVITE, teste::ULTIMA, teste::GUARDAR, teste::PERGUNTA, teste::ESQUECER}));
}

}  // namespace
}  // namespace quelmo::integracao
