// The match diagnosis record's compact JSON, over hand-built records.
#include <gtest/gtest.h>

#include <limits>

#include "base/json.hpp"
#include "prova/diagnostico_da_partida.hpp"

namespace quelmo::prova {
namespace {

// Serialises diagnosis records built by hand and compares the compact text byte by byte, so key
// order, nulls and empty lists are all part of what is checked. The tests go from the record for
// no match at all, through awkward text and the largest counter, to a full list of causes.
std::string texto(const DiagnosticoDaPartida& d) { return json::escrever_json_compacto(serializar_diagnostico_da_partida(d)); }

TEST(DiagnosticoDaPartida, RegistroVazio) {
  EXPECT_EQ(texto(diagnostico_sem_partida()),
            R"({"jogo":null,"titulo":null,"janelas_lidas":0,"causas":[],"lacunas":["Ainda não há partida medida: jogue alguns )"
            R"(minutos com o QUELMO aberto."]})");
  // A known match with nothing lacking: `lacunas` is written as an empty list, not left out, and
  // so is told apart from the record above.
  DiagnosticoDaPartida nada_faltou;
  nada_faltou.jogo = "cs2.exe";
  nada_faltou.titulo = "Counter-Strike 2";
  EXPECT_EQ(texto(nada_faltou), R"({"jogo":"cs2.exe","titulo":"Counter-Strike 2","janelas_lidas":0,"causas":[],"lacunas":[]})");
}

TEST(DiagnosticoDaPartida, TextosEscapadosComoOJsonPede) {
  DiagnosticoDaPartida d;
  // The literal is split after `\x1f` because a hex escape takes every hex digit that follows, and
  // the `e` would be read as part of it.
  d.jogo = std::string("a\"b\\c\nd\x1f" "e/é\x7f");
  // The largest 64-bit value must come out digit for digit; passing through a double would round
  // it.
  d.janelas_lidas = std::numeric_limits<std::uint64_t>::max();
  // The quote, backslash, newline and control byte 1F are escaped, while the slash, the accented
  // letter and byte 7F go out as they are.
  EXPECT_EQ(texto(d), "{\"jogo\":\"a\\\"b\\\\c\\nd\\u001fe/é\x7f\",\"titulo\":null,\"janelas_lidas\":18446744073709551615,"
                      "\"causas\":[],\"lacunas\":[]}");
}

TEST(DiagnosticoDaPartida, CausasNaOrdemDadaComListasSempreEscritas) {
  DiagnosticoDaPartida d;
  d.jogo = "FiveM";
  d.janelas_lidas = 0;
  // The window counts are 2, 4 and 1, so sorting by them would change the text.
  d.causas.push_back({TipoDeCausa::PresoNaTaxaDoMonitor, ConfiancaDaCausa::Alta, "x", {},
                      {Ajuda::PlanoDeEnergiaQuelmo, Ajuda::PerfilGraficoMaisLeve}, 2});
  d.causas.push_back({TipoDeCausa::DiscoNosTrancos, ConfiancaDaCausa::Media, "y", {Ajuda::JogoNoSsd}, {}, 4});
  d.causas.push_back({TipoDeCausa::LimiteDeFps, ConfiancaDaCausa::Hipotese, "z", {Ajuda::TirarLimiteDeFps}, {}, 1});
  EXPECT_EQ(texto(d),
            R"({"jogo":"FiveM","titulo":null,"janelas_lidas":0,"causas":[)"
            R"({"tipo":"PresoNaTaxaDoMonitor","confianca":"Alta","evidencia":"x","ajuda":[],)"
            R"("nao_ajuda":["PlanoDeEnergiaQuelmo","PerfilGraficoMaisLeve"],"janelas":2},)"
            R"({"tipo":"DiscoNosTrancos","confianca":"Media","evidencia":"y","ajuda":["JogoNoSsd"],"nao_ajuda":[],)"
            R"("janelas":4},)"
            R"({"tipo":"LimiteDeFps","confianca":"Hipotese","evidencia":"z","ajuda":["TirarLimiteDeFps"],)"
            R"("nao_ajuda":[],"janelas":1}],"lacunas":[]})");
  // Enumerators are stored by name, so renaming one changes the stored text.
  EXPECT_EQ(json::escrever(Ajuda::BaixarResolucao).dump(), "\"BaixarResolucao\"");
}

}  // namespace
}  // namespace quelmo::prova
