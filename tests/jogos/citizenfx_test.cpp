// CitizenFX.ini's pool increases: finding the line, the strict reading of its value, and the file's
// own states (missing, a folder, unreadable, not UTF-8).
#include <gtest/gtest.h>

#include "jogos/citizenfx.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::jogos {
namespace {

namespace sim = so::simulado;
using Json = nlohmann::ordered_json;

// The reported path is compared with this text exactly, so it has to match what the simulated
// machine builds from its LOCALAPPDATA, case and backslashes included.
const std::string kIni = R"(C:\Users\jogador\AppData\Local\FiveM\FiveM.app\CitizenFX.ini)";

// Each pair is a whole file text and the value expected from it. An empty result stands both for a
// line that was not found and for one with nothing after the "=", so a caller can't tell the two
// apart.
TEST(CitizenFx, AchaALinhaSoNaSecaoGame) {
  const std::pair<std::string, std::string> casos[] = {
      {"[Game]\r\nPoolSizesIncrease={\"A\":1}\r\n", "{\"A\":1}"},
      {"PoolSizesIncrease={\"A\":1}\n[Game]\n", ""},                       // before the first header
      {"[Outra]\nPoolSizesIncrease={\"A\":1}\n", ""},                      // other section
      {"[Game]\nPoolSizesIncrease ={\"A\":1}\n", ""},                      // blank before "="
      {"[Game]\npoolsizesincrease={\"A\":1}\n", ""},                       // other case
      {"[game]\nPoolSizesIncrease={\"A\":1}\n", ""},
      {"[Game]\n  PoolSizesIncrease=  {\"A\":1}  \n", "{\"A\":1}"},
      {"[Game]\nPoolSizesIncrease=\n", ""},
      {"[Game]\nPoolSizesIncrease=1\nPoolSizesIncrease=2\n", "1"},         // the first counts
      {"[Game]\nX=1\n[Outra]\nPoolSizesIncrease=1\n[Game]\nPoolSizesIncrease=2\n", "2"},
      {"[Game]\n; PoolSizesIncrease=1\n", ""},
  };
  for (const auto& [texto, valor] : casos) EXPECT_EQ(achar_pool_sizes(texto), valor) << texto;
}

// A single bad entry refuses the whole value instead of being skipped. The upper bound is 64 bits:
// 18446744073709551615 is 2^64-1 and passes, while one more is refused rather than wrapped or
// rounded. A repeated key keeps its last number, the reverse of repeated lines in the file, where
// the first counts.
TEST(CitizenFx, LeituraEstritaDoValor) {
  // Wraps the map in an optional so that "{}" is expected as a successful reading with no pools,
  // which differs from the nullopt of a refused value.
  const auto ok = [](std::map<std::string, std::uint64_t> m) { return std::optional(m); };
  const std::pair<std::string, std::optional<std::map<std::string, std::uint64_t>>> casos[] = {
      {R"({"TxdStore":2000})", ok({{"TxdStore", 2000}})},
      {R"( { "A" : 1 , "B":18446744073709551615 } )", ok({{"A", 1}, {"B", 18446744073709551615ull}})},
      {R"({"A":1,"A":2})", ok({{"A", 2}})},
      {R"({"\u0041b":3})", ok({{"Ab", 3}})},
      {"{}", ok({})},
      {R"({"TxdStore":-5})", std::nullopt},
      {R"({"TxdStore":1.5})", std::nullopt},
      {R"({"TxdStore":1e3})", std::nullopt},
      {R"({"TxdStore":"10"})", std::nullopt},
      {R"({"TxdStore":null})", std::nullopt},
      {R"({"TxdStore":{"x":1}})", std::nullopt},
      {R"({"TxdStore":18446744073709551616})", std::nullopt},
      {R"({"TxdStore":1} x)", std::nullopt},
      {R"({"TxdStore":1)", std::nullopt},
      {"[1]", std::nullopt},
      {"7", std::nullopt},
  };
  for (const auto& [valor, esperado] : casos) EXPECT_EQ(ler_pool_sizes(valor), esperado) << valor;
}

TEST(CitizenFx, FormasENotas) {
  auto [c, nota] = avaliar_pool_sizes(R"({"TxdStore":2000,"CMoveObject":50,"MyPool":7})");
  // The input lists TxdStore first, yet the pools come out sorted by name. MyPool has no known
  // ceiling and is still listed, with null in that field. Objects in ordered_json compare key by
  // key in order, so this also fixes the order of the fields.
  EXPECT_EQ(c, (Json{{"status", "Configurado"},
                     {"pools", Json::array({{{"nome", "CMoveObject"}, {"aumento", 50}, {"teto_conhecido", 600}},
                                            {{"nome", "MyPool"}, {"aumento", 7}, {"teto_conhecido", nullptr}},
                                            {{"nome", "TxdStore"}, {"aumento", 2000}, {"teto_conhecido", 50000}}})}}));
  EXPECT_TRUE(nota.starts_with("3 pool(s) com acréscimo")) << nota;
  EXPECT_EQ(avaliar_pool_sizes("{}").first, (Json{{"status", "Vazio"}}));
  // A setting with no text and an empty object give the player the same note.
  EXPECT_EQ(avaliar_pool_sizes("").second, avaliar_pool_sizes("{}").second);
  // A refused value is handed back untouched in "bruto", so the screen can show what the file
  // really holds.
  EXPECT_EQ(avaliar_pool_sizes(R"({"TxdStore":-5})").first, (Json{{"status", "Invalido"}, {"bruto", R"({"TxdStore":-5})"}}));
}

class CitizenFxNoPc : public ::testing::Test {
 protected:
  // The guard is built from the machine's platform, so pc_ must stay declared before guarda_.
  // Destruction runs in reverse, and the guard goes away while the machine still exists.
  CitizenFxNoPc() : pc_(sim::MaquinaDeTeste().criar()), guarda_(pc_.plataforma) {}
  sim::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
};

// The steps share one machine and one path, and each starts from the state the previous one left,
// so their order matters.
TEST_F(CitizenFxNoPc, EstadosDoArquivo) {
  // The template's file has a [Game] section without the setting.
  Json r = *analisar_citizenfx();
  EXPECT_EQ(r["existe"], true);
  EXPECT_EQ(r["caminho"], kIni);
  EXPECT_EQ(r["pool_sizes"], (Json{{"status", "Vazio"}}));

  ASSERT_TRUE(so::arquivos().escrever(kIni, "[Game]\r\nPoolSizesIncrease={\"TxdStore\":2000}\r\n"));
  EXPECT_EQ((*analisar_citizenfx())["pool_sizes"]["status"], "Configurado");

  // The byte E1 followed by a carriage return is not valid UTF-8. The file still counts as
  // existing, but pool_sizes becomes null instead of "Vazio", since nothing could be read from it.
  ASSERT_TRUE(so::arquivos().escrever(kIni, "[Game]\r\nIVPath=C:\\Jogos\\Ol\xE1\r\n"));
  r = *analisar_citizenfx();
  EXPECT_EQ(r["existe"], true);
  EXPECT_TRUE(r["pool_sizes"].is_null());
  EXPECT_TRUE(r["note"].get<std::string>().starts_with("Não consegui ler o CitizenFX.ini. O arquivo não está em UTF-8"));

  // The file still holds the invalid byte from the step above, so getting the access denied note
  // shows that a failed read is reported before the encoding is looked at.
  pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    sim::RegraDeFalha f{"arquivos.ler", "*CitizenFX.ini", {}, 1};
    f.efeito.codigo = so::ERRO_ACESSO_NEGADO;
    e.falhas.push_back(f);
    return {};
  });
  EXPECT_EQ((*analisar_citizenfx())["note"],
            "Não consegui ler o CitizenFX.ini. O Windows negou acesso ao arquivo — feche o FiveM e tente de novo. O "
            "arquivo não foi tocado.");

  ASSERT_TRUE(so::arquivos().apagar(kIni));
  const Json ausente = {{"existe", false}, {"caminho", kIni}, {"pool_sizes", nullptr},
                        {"note", "O CitizenFX.ini ainda não existe nesta instalação do FiveM."}};
  EXPECT_EQ(*analisar_citizenfx(), ausente);
  // This makes a folder with the file's own name. The answer has to equal the one for a missing
  // file in every field, "existe" included.
  ASSERT_TRUE(so::arquivos().criar_pastas(kIni));
  EXPECT_EQ(*analisar_citizenfx(), ausente);

  // Without LOCALAPPDATA there is no path to build, so "caminho" is null too, even though the
  // folder from the step above is still on the disk. That is what separates "no FiveM" from "no
  // file yet".
  so::sistema().definir_ambiente("LOCALAPPDATA", std::nullopt);
  EXPECT_EQ(*analisar_citizenfx(),
            (Json{{"existe", false}, {"caminho", nullptr}, {"pool_sizes", nullptr},
                  {"note", "O FiveM não está instalado nesta máquina — não há CitizenFX.ini para ler."}}));
}

}  // namespace
}  // namespace quelmo::jogos
