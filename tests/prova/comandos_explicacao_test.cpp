// The match explanation's commands as the page calls them, over desktop-gamer with a data folder
// seeded by the case.
#include "comando_de_prova.hpp"
#include "janelas_de_teste.hpp"
#include "partida/portao.hpp"
#include "simulado/maquina/versao_simulada.hpp"
#include "so/tempo.hpp"

namespace quelmo::prova {
namespace {

using Json = nlohmann::ordered_json;
using quelmo::teste::Janela;
using quelmo::teste::T;

class ComandosDeExplicacao : public quelmo::teste::ComandoDeProva {
 protected:
  // Goes through the program's own serializer, unlike registro_de_partida, so a case can set any
  // field Janela offers.
  void gravar_janelas(const std::vector<Janela>& js) {
    gravar("medicoes.json", partida::serializar_medicao_automatica(quelmo::teste::janelas(js)));
  }
  Json sucesso(const std::string& nome, nlohmann::json args = nlohmann::json::object()) {
    auto r = chamar(nome, std::move(args));
    EXPECT_TRUE(r) << nome << ": " << (r ? "" : r.error());
    // On an error the failure is recorded and a null Json returned, so r is never dereferenced
    // without a value.
    return r ? *r : Json();
  }
};

TEST_F(ComandosDeExplicacao, DadosVaziosERegistroIlegivel) {
  EXPECT_EQ(sucesso("diagnostico_da_partida").dump(),
            R"({"jogo":null,"titulo":null,"janelas_lidas":0,"causas":[],"lacunas":["Ainda não há partida medida: jogue alguns )"
            R"(minutos com o QUELMO aberto."]})");
  EXPECT_EQ(sucesso("relatorio_da_ultima_partida").dump(), "null");
  EXPECT_EQ(sucesso("o_que_mudou").dump(), "[]");
  EXPECT_EQ(sucesso("medicoes_automaticas").dump(), "[]");

  // Cut-off JSON must not pass for an empty history: each command that answered calmly above now
  // fails with the same opening words, and so does the recipe.
  gravar("medicoes.json", "[{");
  for (const std::string nome :
       {"diagnostico_da_partida", "relatorio_da_ultima_partida", "o_que_mudou", "medicoes_automaticas", "receita_da_partida"}) {
    auto r = chamar(nome);
    ASSERT_FALSE(r) << nome;
    EXPECT_TRUE(r.error().starts_with("o histórico de medições está ilegível: ")) << nome << ": " << r.error();
  }
}

TEST_F(ComandosDeExplicacao, MedicoesNaOrdemDoArquivoComAusentesNulos) {
  Janela a;
  a.jogo = "b.exe";
  a.quando = T + 10;
  // Cleared on purpose, to check that an absent value is answered as null.
  a.geracao = std::nullopt;
  Janela b;
  b.jogo = "a.exe";
  b.gargalo = medicao::Gargalo::Gpu;
  b.driver = "31.0.15.5222";
  gravar_janelas({a, b});
  const auto r = sucesso("medicoes_automaticas");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0]["jogo"], "b.exe");
  EXPECT_EQ(r[1]["jogo"], "a.exe");
  // r is const, so operator[] cannot create a missing key: these fields have to be present in the
  // answer, holding null.
  for (const char* campo : {"geracao", "presentmon", "eventos", "ambiente"}) EXPECT_TRUE(r[0][campo].is_null()) << campo;
  EXPECT_EQ(r[1]["ambiente"]["driver"], "31.0.15.5222");
  EXPECT_EQ(r[1]["presentmon"]["gargalo"], "Gpu");
}

// The machine's own environment, as the recipe will read it now.
Janela do_gta(const partida::Ambiente& agora, std::uint64_t quando) {
  Janela j;
  j.jogo = "GTA5.exe";
  j.quando = quando;
  j.gargalo = medicao::Gargalo::Cpu;
  j.driver = agora.driver;
  j.windows = agora.windows;
  return j;
}

// Each entry of por_causa is a pair of cause and offers. Returns the first offer with that ajuste,
// or null, which no expected text below matches.
Json oferta_de(const Json& receita, std::string_view ajuste) {
  for (const auto& par : receita["por_causa"])
    for (const auto& o : par[1])
      if (o["ajuste"] == ajuste) return o["oferta"];
  return nullptr;
}

TEST_F(ComandosDeExplicacao, ReceitaLembraODesfazerAteODriverMudar) {
  const auto agora = partida::montar_ambiente();
  ASSERT_TRUE(agora.driver && agora.windows);
  // The windows are 300 s apart, well within 2700, so they form one match, and all three being Cpu
  // makes Processador its cause.
  gravar_janelas({do_gta(agora, T - 600), do_gta(agora, T - 300), do_gta(agora, T)});
  partida::Estado portao;
  partida::Decidido d;
  d.vigiado = {"config_jogo_competitivo", "Competitivo", "GTA5.exe", T - 1000};
  // An undo verdict for this game and profile, reached at T in the same environment: the recipe
  // must hold the offer back and give T as the date.
  d.veredito.tipo = partida::Veredito::Tipo::Desfazer;
  d.quando = T;
  portao.decididos.push_back(d);
  gravar("portao.json", json::escrever(portao).dump());

  auto r = sucesso("receita_da_partida");
  EXPECT_TRUE(r["memoria_ilegivel"].is_null());
  ASSERT_EQ(r["por_causa"].size(), 1u);
  EXPECT_EQ(r["por_causa"][0][0]["tipo"], "Processador");
  EXPECT_EQ(oferta_de(r, "MenosCargaNoProcessador").dump(),
            R"({"estado":"NaoOferecer","quando":1750000000,"contexto":"Igual"})");
  EXPECT_EQ(r["por_causa"][0][1][0]["estrategia"].dump(), R"({"tipo":"PerfilGrafico","perfil":"Competitivo"})");
  EXPECT_EQ(r["lembrancas"].size(), 1u);
  // The remembered game is a lower-case key without the extension, so "GTA5.exe" comes back as
  // "gta5".
  EXPECT_EQ(r["lembrancas"][0]["jogo"], "gta5");

  // mudar_versao answers nullopt on success and an error otherwise. With another driver the old
  // verdict no longer settles the matter, and the offer turns from NaoOferecer to ProvarDeNovo.
  ASSERT_EQ(so::simulado::mudar_versao(pc_.maquina(), "driver", "33.0.15.7000"), std::nullopt);
  r = sucesso("receita_da_partida");
  EXPECT_EQ(oferta_de(r, "MenosCargaNoProcessador").dump(), R"({"estado":"ProvarDeNovo","quando":1750000000})");

  // Valid JSON that is not a gate state. Unlike an unreadable medicoes.json it does not fail the
  // command: the recipe reports the unreadable memory, recalls nothing and offers every
  // adjustment.
  gravar("portao.json", "{}");
  r = sucesso("receita_da_partida");
  EXPECT_TRUE(r["memoria_ilegivel"].is_string());
  EXPECT_EQ(r["lembrancas"].dump(), "[]");
  for (const auto& o : r["por_causa"][0][1]) EXPECT_EQ(o["oferta"].dump(), R"({"estado":"Oferecer"})");
}

TEST_F(ComandosDeExplicacao, VersaoDoWindowsMudaOAmbiente) {
  ASSERT_EQ(so::simulado::mudar_versao(pc_.maquina(), "windows", "26200.7000"), std::nullopt);
  EXPECT_EQ(partida::montar_ambiente().windows, "26200.7000");
  // A driver version with two parts and a Windows version that is not a number are both refused
  // with an error.
  EXPECT_NE(so::simulado::mudar_versao(pc_.maquina(), "driver", "33.0"), std::nullopt);
  EXPECT_NE(so::simulado::mudar_versao(pc_.maquina(), "windows", "x"), std::nullopt);
}

// The page counts the report's instants by the machine's clock, which the answer carries.
TEST_F(ComandosDeExplicacao, RelatorioTrazORelogioDaMaquina) {
  Janela j;
  j.quando = base::agora_unix() - 100;
  gravar_janelas({j});
  const auto antes = base::agora_unix();
  const auto r = sucesso("relatorio_da_ultima_partida");
  ASSERT_TRUE(r["agora"].is_number_unsigned()) << r.dump();
  // The clock may move during the call, so the answer is held between a reading taken before it
  // and one taken after.
  EXPECT_GE(r["agora"].get<std::uint64_t>(), antes);
  EXPECT_LE(r["agora"].get<std::uint64_t>(), base::agora_unix());
  EXPECT_EQ(r["fim"], j.quando);
}

TEST_F(ComandosDeExplicacao, LinhaDoTempoTrazAsMudancasDoHistorico) {
  Janela j;
  j.quando = T;
  gravar_janelas({j});
  auto antes = quelmo::teste::entrada("a");
  // One second before the only match: it is counted in quelmo_antes_da_primeira and gets no mark.
  // The change at exactly T does get one, placed after the match.
  antes.timestamp = T - 1;
  auto junto = quelmo::teste::entrada("b");
  junto.timestamp = T;
  estado_.historico.valor.entradas = {antes, junto};
  const auto r = sucesso("o_que_mudou");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]["marcos"].dump(),
            R"([{"tipo":"Partida","quando":1750000000,"fps":100.0,"low_1pct":50.0,"fonte":"CanalAntigo","comparavel":true},)"
            R"({"tipo":"QUELMO","quando":1750000000,"nome":"b"}])");
  // One comparable match out of the 6 needed, so no judgement is given yet.
  EXPECT_EQ(r[0]["julgamento"].dump(), R"({"estado":"PoucasPartidas","comparaveis":1,"precisa":6})");
  EXPECT_EQ(r[0]["quelmo_antes_da_primeira"], 1);
}

TEST_F(ComandosDeExplicacao, ProntoParaJogarNumPcEmOrdem) {
  auto r = sucesso("pronto_para_jogar");
  EXPECT_EQ(r["pronto"], true);
  // The game mode being off is listed as an item and still leaves pronto true.
  EXPECT_EQ(r["itens"].dump(), R"([{"tipo":"ModoJogoDesligado"}])");
  const auto& conferido = r["conferido"];
  // Three fixed lines follow one line per monitor. Asking for at least 4 demands a monitor and
  // keeps the unsigned subtraction below from wrapping.
  ASSERT_GE(conferido.size(), 4u);
  const std::size_t monitores = conferido.size() - 3;
  for (std::size_t i = 0; i < monitores; ++i) EXPECT_TRUE(conferido[i].get<std::string>().ends_with(" Hz")) << conferido.dump();
  EXPECT_EQ(conferido[monitores], "nenhum limite de FPS escondido");
  EXPECT_EQ(conferido[monitores + 1], "nada pesando em segundo plano");
  EXPECT_TRUE(conferido[monitores + 2].get<std::string>().ends_with(" GB de memória livre"));

  // Turning the preference on empties the items and adds its own line at the end of conferido.
  ASSERT_TRUE(chamar("set_preferences", {{"preferences", {{"auto_game_mode", true}}}}));
  r = sucesso("pronto_para_jogar");
  EXPECT_EQ(r["itens"].dump(), "[]");
  EXPECT_EQ(r["conferido"].back(), "modo jogo ligado");
}

}  // namespace
}  // namespace quelmo::prova
