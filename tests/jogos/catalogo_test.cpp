/*
 * Checks how an executable's path or file name becomes a known game, and how the catalogue row
 * reaches the page as JSON. The lookup by file name feeds most of the checks: it returns a pointer
 * to a row, or null, and that row is then serialized and compared as exact text. Display names and
 * keys come from separate functions with looser matching, so the same input can be rejected by the
 * catalogue and still get a name. The last test asks for the whole list through the command and
 * ties it back to the table by position.
 */
#include "jogos/catalogo.hpp"

#include <gtest/gtest.h>

#include "acesso/jogos_e_anticheats.hpp"
#include "base/json.hpp"
#include "jogos/pc_de_jogo.hpp"

namespace quelmo::jogos {
namespace {

// An empty id means that the catalogue must return no row.
struct CasoDoCatalogo {
  std::string executavel;
  std::optional<std::string_view> id;
};

class Catalogo : public ::testing::TestWithParam<CasoDoCatalogo> {};

TEST_P(Catalogo, AchaALinhaPeloNomeDoArquivo) {
  const JogoDoCatalogo* j = jogo_do_catalogo_pelo_executavel(GetParam().executavel);
  if (!GetParam().id) {
    // The streamed j->id is evaluated only when the check fails, which is exactly when j is not
    // null.
    EXPECT_EQ(j, nullptr) << j->id;
  } else {
    // Has to be an ASSERT: the next line dereferences j.
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->id, *GetParam().id);
  }
}

// Both slash styles are cut off before matching, and case is ignored, so "CS2.EXE" finds cs2.
// Builds such as "FiveM_b2802_GTAProcess.exe" match by prefix, since their number changes.
INSTANTIATE_TEST_SUITE_P(
    Casos, Catalogo,
    ::testing::Values(CasoDoCatalogo{R"(C:\Users\ana\AppData\Local\FiveM\FiveM.app\FiveM_b2802_GTAProcess.exe)",
                                     "fivem"},
                      CasoDoCatalogo{"gta5.exe", "gta5"}, CasoDoCatalogo{"GTA5_Enhanced.exe", "gta5-enhanced"},
                      CasoDoCatalogo{"BlackOps6.exe", "cod"}, CasoDoCatalogo{"r5apex_dx12.exe", "apex"},
                      CasoDoCatalogo{"D:/Jogos/RedM_b1491_GameProcess.exe", "redm"},
                      CasoDoCatalogo{R"(C:\Steam\steamapps\common\Counter-Strike Global Offensive\CS2.EXE)", "cs2"},
                      // The prefix must start the name; no trimming; a path ending in a separator names nothing.
                      CasoDoCatalogo{"myfivem_launcher.exe", std::nullopt}, CasoDoCatalogo{"cs2.exe ", std::nullopt},
                      CasoDoCatalogo{R"(C:\Jogos\)", std::nullopt}, CasoDoCatalogo{"", std::nullopt},
                      CasoDoCatalogo{"league of legends.exe", std::nullopt}));

// An empty nome means the game is not in the known table; chave is expected in every case, because
// a key is produced even for unknown games.
struct CasoDeNome {
  std::string executavel;
  std::optional<std::string_view> nome;
  std::string chave;
};

class NomesEChaves : public ::testing::TestWithParam<CasoDeNome> {};

// Both functions receive the same raw text. Without a prefix row, the key is the name trimmed,
// lower-cased and stripped of ".exe": " CS2.exe" with its no-break space becomes "cs2".
// Lower-casing covers accented letters, so "ÉPICO.exe" gives "épico", and a bare ".exe" leaves an
// empty key.
TEST_P(NomesEChaves, NomeConhecidoEChaveDoJogo) {
  EXPECT_EQ(buscar_nome_de_jogo_conhecido(GetParam().executavel), GetParam().nome);
  EXPECT_EQ(obter_chave_do_jogo(GetParam().executavel), GetParam().chave);
}

INSTANTIATE_TEST_SUITE_P(Casos, NomesEChaves,
                         ::testing::Values(
                             // A prefix row matches anywhere, and every FiveM build shares one key.
                             CasoDeNome{"myfivem_launcher.exe", "FiveM", "fivem_"},
                             CasoDeNome{"FiveM_b3095_GTAProcess.exe", "FiveM", "fivem_"},
                             CasoDeNome{"RedM_b1491_GameProcess.exe", "RedM", "redm_"},
                             // Trimmed of Unicode white space (a no-break space too) and lower-cased.
                             CasoDeNome{" CS2.exe\u00a0", "Counter-Strike 2", "cs2"},
                             CasoDeNome{"\tLeague of Legends.exe\n", "League of Legends", "league of legends"},
                             // Catalogue games the known table lacks.
                             CasoDeNome{"gta5_enhanced.exe", std::nullopt, "gta5_enhanced"},
                             CasoDeNome{"r5apex_dx12.exe", std::nullopt, "r5apex_dx12"},
                             CasoDeNome{"game", std::nullopt, "game"}, CasoDeNome{"Jogo.EXE", std::nullopt, "jogo"},
                             CasoDeNome{".exe", std::nullopt, ""}, CasoDeNome{"ÉPICO.exe", std::nullopt, "épico"}));

// Compared as text, so field order counts and absent values must appear as null. An overlay
// verdict that carries a reason is an object with the verdict as its only key.
TEST(CatalogoEmJson, LinhasComMotivoNotaESemSteam) {
  const auto valorant = jogo_do_catalogo_pelo_executavel("valorant-win64-shipping.exe");
  ASSERT_NE(valorant, nullptr);
  EXPECT_EQ(
      json::escrever_json_compacto(serializar_jogo_do_catalogo(*valorant)),
      R"({"id":"valorant","nome":"Valorant","executaveis":["valorant-win64-shipping.exe"],"steam_appid":null,)"
      R"("anticheat":"Vanguard","api":"DirectX11","sobreposicao":{"Barrada":"O Vanguard vigia qualquer janela por )"
      R"(cima do Valorant. Use a mira do próprio jogo."},"mira_no_jogo":false,"fov":"NaoTem","nota":"Com o )"
      R"(Vanguard, o QUELMO só mede e ajusta o Windows e o driver."})");
  const auto cod = jogo_do_catalogo_pelo_executavel("cod.exe");
  ASSERT_NE(cod, nullptr);
  EXPECT_EQ(json::escrever_json_compacto(serializar_jogo_do_catalogo(*cod)),
            R"({"id":"cod","nome":"Call of Duty","executaveis":["cod.exe","cod24-cod.exe","blackops6.exe"],)"
            R"("steam_appid":1938090,"anticheat":"Ricochet","api":"DirectX12","sobreposicao":{"Barrada":"O Ricochet é )"
            R"(de núcleo e trata sobreposições como suspeitas."},"mira_no_jogo":false,"fov":"NaoTem","nota":null})");
  // The profile for an unknown game has the same fields as a real row, with an empty executable
  // list, so a reader needs no special case.
  EXPECT_EQ(json::escrever_json_compacto(serializar_jogo_do_catalogo(PERFIL_DE_JOGO_DESCONHECIDO)),
            R"({"id":"outro","nome":"Jogo","executaveis":[],"steam_appid":null,"anticheat":"Desconhecido",)"
            R"("api":"Desconhecida","sobreposicao":{"Desaconselhada":"Não conheço o anticheat deste jogo. Se ele )"
            R"(tiver um de núcleo, uma janela por cima pode ser mal vista."},"mira_no_jogo":false,"fov":"NaoTem",)"
            R"("nota":null})");
}

// With an empty catalogue, the acesso function falls back to the file name as id and the name
// without its extension. The jogos overload supplies the catalogue, so the same path gives "cs2"
// and "Counter-Strike 2".
TEST(CatalogoNoAcesso, AIdentificacaoDoJogoUsaOCatalogoQueRecebe) {
  EXPECT_EQ(acesso::identificar_jogo_do_executavel(R"(C:\Steam\cs2.exe)", {}),
            (acesso::JogoIdentificado{"cs2.exe", "cs2"}));
  EXPECT_EQ(identificar_jogo_do_executavel(R"(C:\Steam\cs2.exe)"),
            (acesso::JogoIdentificado{"cs2", "Counter-Strike 2"}));
  EXPECT_EQ(identificar_jogo_do_executavel("FiveM_b3095_GTAProcess.exe"),
            (acesso::JogoIdentificado{"fivem", "FiveM"}));
}

TEST(ComandoDoCatalogo, RespondeCadaLinhaNaOrdemDaTabela) {
  const auto r = teste::chamar_comando_de_jogos("catalogo_de_jogos");
  ASSERT_TRUE(r.ok) << r.texto;
  // Parsed as ordered_json to keep the fields in the order they were written, which the comparison
  // with the serialized row depends on.
  const auto lista = nlohmann::ordered_json::parse(r.texto);
  std::vector<std::string> ids;
  for (const auto& j : lista) ids.push_back(j.at("id").get<std::string>());
  EXPECT_EQ(ids,
            (std::vector<std::string>{"fivem", "redm", "gta5", "gta5-enhanced", "cs2", "valorant", "fortnite", "cod",
                                      "apex", "roblox", "minecraft", "rocketleague", "cyberpunk", "rdr2", "forza5"}));
  // Position 4 is cs2 in both the reply and the table, so the command must send rows unchanged and
  // in table order.
  EXPECT_EQ(lista[4], serializar_jogo_do_catalogo(CATALOGO_DE_JOGOS[4]));
  // A verdict without a reason is a plain string, unlike the object form used for Barrada and
  // Desaconselhada.
  EXPECT_EQ(lista[4]["sobreposicao"], "Segura");
}

}  // namespace
}  // namespace quelmo::jogos
