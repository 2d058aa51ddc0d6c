// Every record this area stores or reads back, through its reader and writer.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "comum/amostras_de_captura.hpp"
#include "comum/ida_e_volta.hpp"
#include "partida/medicoes.hpp"
#include "partida/portao.hpp"
#include "partida/rede_partidas.hpp"

namespace quelmo::partida {
namespace {

// The fractions used in these records, such as 71.5 or 150.25, are exact in binary, so reading and
// writing them brings in no rounding. Whole values in decimal fields keep their ".0", as in
// 1850.0.
TEST(IdaEVolta, MedicoesDasPartidas) {
  constexpr std::string_view placa =
      R"({"amostras":30,"temperatura_max_c":78,"temperatura_media_c":71.5,"clock_medio_mhz":1850.0,"potencia_media_w":210.5,"limite_w":250.0,"uso_medio_pct":97.5,"pct_termico":2.5,"pct_teto_de_energia":10.0,"pct_freio_de_hardware":0.5,"motivos_lidos":true})";
  // An event's "tipo" has two shapes: an object when it carries data, as Tranco does, and a bare
  // string for the two brakes.
  constexpr std::string_view eventos =
      R"({"lista":[{"segundo":12.5,"tipo":{"Tranco":{"com_disco":true}}},{"segundo":30.0,"tipo":"FreioTermico"},{"segundo":31.0,"tipo":"FreioDeHardware"}],"freios_lidos":true,"freando_no_inicio":true,"trancos_com_instante":1})";
  // Doubled braces are literal ones for fmt. The three single pairs take placa, the capture
  // summary and eventos, in that order.
  EXPECT_TRUE(testes::ida_e_volta<MedicaoAutomatica>(fmt::format(
      R"({{"jogo":"cs2.exe","quando":1765800000,"fps":240.5,"low_1pct":150.25,"engasgos_por_minuto":0.5,"segundos":600.0,"confiavel":true,"mudancas_aplicadas":4,"ambiente":{{"driver":"32.0.15.6094","windows":"22631.4460","placa":"Placa X","bios":"F5 [2024]","quelmo":"1.2.3"}},"frametime_medio_ms":4.25,"frametime_p95_ms":6.5,"frametime_p99_ms":8.75,"placa":{},"cpu_uso_pct":45.5,"gpu_uso_pct":97.5,"trancos_com_disco_pct":12.5,"trancos_medidos":8,"governador":"Absteve","geracao":"QuelmoFg","presentmon":{},"quadros":144000,"configuracao_do_jogo":"alta","versao_do_formato":1,"eventos":{},"aplicadas":["plano_de_energia"],"pid":4321}})",
      placa, testes::RESUMO_DA_CAPTURA, eventos)));
}

TEST(IdaEVolta, EstadoDoPortao) {
  constexpr std::string_view vigiado = R"({"id":"governador:cs2","nome":"Governador","processo":"cs2","aplicado_em":1765800000})";
  // The verdict is inserted as raw JSON, so a plain one must bring its own quotes, while
  // Aguardando comes as an object with its two counts.
  const auto decidido = [&](std::string_view veredito) {
    return fmt::format(
        R"({{"vigiado":{},"veredito":{},"quando":1765900000,"fps_antes":200.5,"fps_depois":210.5,"low_antes":120.5,"low_depois":130.5,"trancos_antes":2.5,"trancos_depois":1.5,"piora_forte":true,"erro":"e"}})",
        vigiado, veredito);
  };
  // Three verdicts are tried here on their own; Melhorou and SemMudanca pass through inside the
  // full Estado below.
  for (std::string_view veredito : {R"({"Aguardando":{"antes":3,"depois":2}})", R"("Desfazer")", R"("SemBase")"})
    EXPECT_TRUE(testes::ida_e_volta<Decidido>(decidido(veredito))) << veredito;
  // A governor entry nests a whole decided record, so the same JSON is exercised at two depths.
  const std::string governador = fmt::format(
      R"({{"processo":"cs2","nome":"Counter-Strike 2","desde":1765800000,"decidido":{},"sessoes_agindo":[1,2]}})",
      decidido(R"("Melhorou")"));
  EXPECT_TRUE(testes::ida_e_volta<Estado>(fmt::format(R"({{"vigiados":[{}],"decididos":[{}],"governador":[{}]}})",
                                                       vigiado, decidido(R"("SemMudanca")"), governador)));
}

TEST(IdaEVolta, JanelasDeRede) {
  const std::string texto = R"([{"jogo":"cs2","quando":1765800000,"ping_ms":22.5,"variacao_ms":3.25,"perda_pct":0.5}])";
  // Reader and writer are called directly here, and the text must come back identical, key order
  // and spacing included.
  auto lidas = ler_janelas_de_rede_do_texto(texto);
  ASSERT_TRUE(lidas) << lidas.error();
  EXPECT_EQ(serializar_janelas_de_rede(*lidas), texto);
}

}  // namespace
}  // namespace quelmo::partida
