// The back-end commands as the terminal host answers them, with the stand-in back end mapped by
// `quelmo-pc servidor-local`: the cloud copy, community participation and recipes, the assistant;
// and afterwards the key in the clear nowhere on the machine or in what the program printed.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "../comum/back_end_substituto.hpp"
#include "quelmo_em_processo.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::integracao {
namespace {

using namespace std::chrono_literals;
using teste::BackEndSubstituto;

// Each test gets its own machine, with a back end started and mapped before the program runs. The
// test starts the program itself, sends it commands through pergunta and compares the answer
// lines, the requests the back end received and the files left on the machine's disk.
class ComBackEnd : public ::testing::Test {
 protected:
  ComBackEnd() {
    EXPECT_EQ(pc_.quelmo_pc({"relogio", "10"}), 0);
    // A fatal gtest assertion cannot be used in a constructor, so a machine that does not open
    // ends the process before it is dereferenced.
    auto m = so::simulado::abrir_maquina(pc_.pasta());
    if (!m) std::abort();
    maquina_ = *m;
    // The back end runs on the machine's own clock, so its delays and the program's deadlines are
    // measured alike. It must exist before the mapping below, which needs its port.
    b_ = std::make_unique<BackEndSubstituto>(maquina_->relogio_compartilhado());
    EXPECT_EQ(pc_.quelmo_pc({"servidor-local", "servidor.quelmo.test", std::to_string(b_->servidor().porta()), "--ca",
                             teste::pasta_dos_certificados() + "/ca.pem"}),
              0);
  }

  std::string pergunta(Filho& q, const std::string& comando, const std::string& argumentos = "{}", bool recusa = false) {
    // The mark is taken before writing, so an earlier answer to the same command cannot be
    // mistaken for this one. An answer of the other kind is not matched either: the wait then runs
    // out and the text "(sem resposta)" fails the comparison.
    const auto marca = q.marca();
    q.escrever(comando + " " + argumentos);
    return q.esperar_linha((recusa ? "erro " : "ok ") + comando + " ", marca).value_or("(sem resposta)");
  }
  std::string dado(const std::string& nome) { return MaquinaDoTeste::ler(pc_.na_pasta_de_dados(nome)).value_or("(sem arquivo)"); }
  void gravar(const std::string& nome, const std::string& conteudo) {
    // The test may write here before the program has made its data folder.
    std::filesystem::create_directories(std::filesystem::path(pc_.na_pasta_de_dados(nome)).parent_path());
    std::ofstream(pc_.na_pasta_de_dados(nome), std::ios::binary) << conteudo;
  }

  // No key that reached the back end is in any file of the machine or in what the program printed.
  void chave_em_lugar_nenhum(const std::string& saida) {
    const auto chaves = b_->chaves_recebidas();
    // Without a key to look for, the searches below would all pass having checked nothing.
    ASSERT_FALSE(chaves.empty());
    for (const auto& chave : chaves) {
      EXPECT_EQ(saida.find(chave), std::string::npos);
      // This walks the whole machine folder, the simulated C: drive included. Callers wait for the
      // program's end first, so the files no longer change.
      for (const auto& e : std::filesystem::recursive_directory_iterator(pc_.pasta())) {
        if (!e.is_regular_file()) continue;
        EXPECT_EQ(MaquinaDoTeste::ler(e.path().string()).value_or("").find(chave), std::string::npos) << e.path();
      }
    }
    for (const auto& p : b_->pedidos()) EXPECT_EQ(p.corpo.find(*chaves.begin()), std::string::npos);
  }

  // Members are destroyed in reverse order: the back end goes first, then the machine, and the
  // folder they depend on is removed last.
  MaquinaDoTeste pc_;
  std::shared_ptr<so::simulado::Maquina> maquina_;
  std::unique_ptr<BackEndSubstituto> b_;
};

TEST_F(ComBackEnd, GuardaERestauraANuvem) {
  auto q = pc_.quelmo();
  EXPECT_EQ(pergunta(*q, "nuvem_guardar", "{}", true), R"(erro nuvem_guardar "Ainda não há histórico para guardar.")");
  // With nothing to save, the refusal comes before any request is sent.
  EXPECT_TRUE(b_->pedidos().empty());
  EXPECT_EQ(pergunta(*q, "nuvem_restaurar", "{}", true), R"(erro nuvem_restaurar "Ainda não há backup seu na nuvem.")");

  // The layout of this text matters, because the backup must carry it byte for byte. It is well
  // under 1024 bytes, and the answer still says 1 KB.
  const std::string prefs = "{\n  \"restore_point_before_batch\": true,\n  \"metrics_interval_seconds\": 2,\n"
                            "  \"auto_game_mode\": false,\n  \"show_unavailable\": true,\n  \"medir_quadros_sozinho\": true,\n"
                            "  \"discord_presenca\": false,\n  \"comunidade\": false\n}";
  gravar("preferences.json", prefs);
  EXPECT_EQ(pergunta(*q, "nuvem_guardar"), R"(ok nuvem_guardar "Guardado na nuvem: 1 arquivo (1 KB).")");
  ASSERT_EQ(b_->guardados().size(), 1u);
  const std::string dados = b_->guardados().begin()->second;
  const auto pacote = nlohmann::ordered_json::parse(dados);
  // Comparing the dumped text fixes the key order and the spacing too. Only feito_em is taken from
  // the package itself, since the test cannot know the moment of saving.
  EXPECT_EQ(dados, (nlohmann::ordered_json{{"versao", 1}, {"feito_em", pacote["feito_em"]}, {"arquivos", {{"preferences.json", prefs}}}}.dump()));

  const std::string mudado = "{\"auto_game_mode\": true}";
  gravar("preferences.json", mudado);
  // This file is not in the backup, so the restore must neither count it nor touch it.
  gravar("lab.json", "[\"velho\"]");
  EXPECT_EQ(pergunta(*q, "nuvem_restaurar"),
            R"(ok nuvem_restaurar "Restaurado: 1 arquivo. Abra o QUELMO de novo para tudo aparecer.")");
  EXPECT_EQ(dado("preferences.json"), prefs);
  // What the restore replaced is kept beside it under this suffix.
  EXPECT_EQ(dado("preferences.json.antes-da-nuvem"), mudado);
  EXPECT_EQ(dado("lab.json"), "[\"velho\"]");

  // A package that says "comunidade": true does not switch this PC's sharing on; a planted link is
  // replaced, its target untouched.
  const std::string chave = *b_->chaves_recebidas().begin();
  nlohmann::ordered_json outro = {{"versao", 1}, {"feito_em", 5},
                                  {"arquivos", {{"overlay.json", "{\"novo\":1}"}, {"preferences.json", "{\"comunidade\": true}"}}}};
  b_->guardar_para(chave, outro.dump());
  // The link's target lies outside the data folder: writing through the link would change this
  // file.
  std::ofstream(pc_.no_disco("Windows\\alvo.json")) << "{\"nao\":1}";
  std::filesystem::create_symlink(pc_.no_disco("Windows\\alvo.json"), pc_.na_pasta_de_dados("overlay.json"));
  EXPECT_EQ(pergunta(*q, "nuvem_restaurar"),
            R"(ok nuvem_restaurar "Restaurado: 2 arquivos. Abra o QUELMO de novo para tudo aparecer.")");
  // The package said true; false is what the preferences held before this restore.
  EXPECT_EQ(nlohmann::json::parse(dado("preferences.json"))["comunidade"], false);
  EXPECT_FALSE(std::filesystem::is_symlink(pc_.na_pasta_de_dados("overlay.json")));
  EXPECT_EQ(dado("overlay.json"), "{\"novo\":1}");
  EXPECT_EQ(MaquinaDoTeste::ler(pc_.no_disco("Windows\\alvo.json")), "{\"nao\":1}");
  // A replaced link leaves no set-aside copy, unlike the regular file above.
  EXPECT_FALSE(std::filesystem::exists(pc_.na_pasta_de_dados("overlay.json.antes-da-nuvem")));

  b_->guardar_para(chave, "{x");
  EXPECT_EQ(pergunta(*q, "nuvem_restaurar", "{}", true),
            R"(erro nuvem_restaurar "O backup da nuvem veio num formato que não conheço.")");
  // Comparing with an empty list, instead of asking whether it is empty, prints the problems when
  // there are some.
  EXPECT_EQ(b_->problemas(), std::vector<std::string>{});
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
  // By now the program has ended, so saida() waits for the output to close and the search covers
  // all of it.
  chave_em_lugar_nenhum(q->saida());
}

TEST_F(ComBackEnd, ParticipacaoEReceitas) {
  auto q = pc_.quelmo();
  EXPECT_EQ(pergunta(*q, "comunidade_participar", R"({"ligado":true})"), "ok comunidade_participar true");
  EXPECT_EQ(pergunta(*q, "comunidade_participar", R"({"ligado":true})"), "ok comunidade_participar true");
  // Joining, even twice, is a purely local change; leaving is what sends a request, the one to
  // forget this PC.
  EXPECT_TRUE(b_->pedidos().empty());
  EXPECT_EQ(nlohmann::json::parse(dado("preferences.json"))["comunidade"], true);
  EXPECT_EQ(pergunta(*q, "comunidade_participar", R"({"ligado":false})"), "ok comunidade_participar false");
  ASSERT_EQ(b_->pedidos().size(), 1u);
  EXPECT_EQ(b_->pedidos()[0].alvo, teste::ESQUECER);

  EXPECT_EQ(pergunta(*q, "comunidade_parecidos", R"({"jogo":"Counter-Strike 2"})", true),
            R"(erro comunidade_parecidos "Ainda não li as peças deste PC.")");
  // The count is still 1: without the parts read, the refusal is made locally.
  EXPECT_EQ(b_->pedidos().size(), 1u);
  ASSERT_NE(pergunta(*q, "hardware_perfil", R"({"atualizar":true})"), "(sem resposta)");
  const auto r = pergunta(*q, "comunidade_parecidos", R"({"jogo":"Counter-Strike 2"})");
  // Only the tail is compared, because what comes before it is not fixed by this test.
  EXPECT_NE(r.find(R"("jogo":"Counter-Strike 2","receitas":[],"minimo":3})"), std::string::npos) << r;
  const auto log = b_->pedidos();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[1].alvo.starts_with("/v1/comunidade/receitas?cpu=")) << log[1].alvo;
  EXPECT_NE(log[1].alvo.find("&gpu="), std::string::npos);
  // The space in the game's name is form-encoded as a plus sign.
  EXPECT_TRUE(log[1].alvo.ends_with("&jogo=Counter-Strike+2")) << log[1].alvo;
  EXPECT_EQ(log[1].alvo.find("chave"), std::string::npos);

  EXPECT_EQ(pergunta(*q, "comunidade_participar", R"({"ligado":true})"), "ok comunidade_participar true");
  // With the server gone, leaving must still take effect on this PC, and the answer has to say
  // that the deletion was not requested.
  b_->servidor().parar();
  EXPECT_EQ(pergunta(*q, "comunidade_participar", R"({"ligado":false})", true),
            R"(erro comunidade_participar "Desliguei aqui, mas não consegui pedir ao servidor para apagar. Tente de novo depois.")");
  EXPECT_EQ(nlohmann::json::parse(dado("preferences.json"))["comunidade"], false);
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
}

TEST_F(ComBackEnd, PerguntasAoZeb) {
  auto q = pc_.quelmo();
  const std::string historico = R"([{"papel":"pessoa","texto":"1"},{"papel":"zeb","texto":"2"}])";
  // "fatos" travels as a string that itself holds JSON, while "historico" is a real array.
  auto perguntar = [&](const std::string& texto, bool recusa = false) {
    return pergunta(*q, "zeb_perguntar",
                    nlohmann::json{{"pergunta", texto}, {"fatos", R"({"jogo":"cs2"})"}, {"historico", nlohmann::json::parse(historico)}}.dump(),
                    recusa);
  };
  EXPECT_EQ(perguntar("  oi  "), R"(ok zeb_perguntar {"resposta":"Oi! Posso ajudar.","humor":"feliz","acoes":[],"restantes":19})");
  ASSERT_EQ(b_->pedidos().size(), 1u);
  // The spaces are trimmed before sending, and the two letters left are exactly the minimum; the
  // single letter below is refused without a request.
  EXPECT_EQ(nlohmann::ordered_json::parse(b_->pedidos()[0].corpo)["pergunta"], "oi");
  EXPECT_EQ(perguntar("a", true), R"(erro zeb_perguntar "A pergunta precisa ter entre 2 e 500 letras.")");
  EXPECT_EQ(b_->pedidos().size(), 1u);

  // The number in the refusal comes from this body's "limite".
  b_->resposta_do_zeb({.status = 429, .corpo = R"({"erro":"limite_do_dia","limite":30})"});
  EXPECT_EQ(perguntar("de novo", true),
            R"(erro zeb_perguntar "Você já fez as 30 perguntas de hoje para a IA. Amanhã tem mais; até lá, as respostas prontas continuam.")");
  // The program's deadline lies between the two delays: 45 s is still answered, 65 s is given up.
  // This body has no "restantes", so the answer shows null.
  b_->resposta_do_zeb({.corpo = R"({"resposta":"demorei","humor":"pensando","acoes":[]})", .cabecalhos_em = 45s});
  EXPECT_EQ(perguntar("devagar"), R"(ok zeb_perguntar {"resposta":"demorei","humor":"pensando","acoes":[],"restantes":null})");
  b_->resposta_do_zeb({.corpo = R"({"resposta":"tarde","humor":"x","acoes":[]})", .cabecalhos_em = 65s});
  EXPECT_EQ(perguntar("devagar demais", true),
            R"(erro zeb_perguntar "Não consegui falar com a IA agora. Tente de novo daqui a pouco.")");
  b_->zeb_desligado(true);
  EXPECT_EQ(perguntar("ligada?", true), R"(erro zeb_perguntar "A IA do RUX não está ligada agora.")");
  EXPECT_EQ(b_->problemas(), std::vector<std::string>{});
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
  chave_em_lugar_nenhum(q->saida());
}

}  // namespace
}  // namespace quelmo::integracao
