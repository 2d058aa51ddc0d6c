// Every record this area stores or reads back, through its reader and writer.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "comum/ida_e_volta.hpp"
#include "frame_boost/comparacao_de_geracao.hpp"
#include "frame_boost/deteccao.hpp"
#include "frame_boost/escolhas.hpp"
#include "frame_boost/medicao_de_geracao.hpp"
#include "frame_boost/rodada_de_geracao.hpp"

namespace quelmo::frame_boost {
namespace {

// Used alone for Ritmo and again, twice, inside the round built by rodada().
constexpr std::string_view RITMO =
    R"({"amostras":400,"media_ms":17.15,"p95_ms":19.2,"p99_ms":21.04,"low_1pct_fps":48.1,"low_01pct_fps":45.5,"oscilacao_ms":0.8,"picos_por_minuto":1.5,"consistencia":95.5,"confiavel":true})";
// The entries cover the three shapes of a value: an estimate carries a number and its base, a
// measurement just the number, and an unknown a reason in place of the number.
constexpr std::string_view LATENCIA =
    R"({"renderizacao_ms":{"origem":"Estimado","valor":17.2,"base":"IntervaloDoQuadro"},"acrescimo_da_geracao_ms":{"origem":"Medido","valor":4.5},"jogo_ms":{"origem":"Desconhecido","motivo":"GeradorSemQuadros"},"tela_ms":{"origem":"Estimado","valor":2.5,"base":"UmQuadroRetido"}})";

std::string rodada() {
  // Doubled braces come out of fmt as single JSON braces. {0} is the pacing text, placed in both
  // the rendered and the shown slot, and {1} is the latency text. The figures agree with each
  // other: 58.3 times 3 is 174.9.
  return fmt::format(
      R"({{"tecnologia":"LosslessScaling","multiplicador":3,"fps_renderizado":{{"origem":"Medido","valor":58.3}},)"
      R"("fps_exibido":{{"origem":"Estimado","valor":174.9,"base":"MedidoVezesMultiplicador"}},"ritmo_renderizado":{0},)"
      R"("ritmo_exibido":{0},"latencia":{1},"multiplicador_medido":2.97,"amostra_ms":[17.1,16.9],"segundos":5.5}})",
      RITMO, LATENCIA);
}

TEST(IdaEVolta, RodadaEMedicaoDeGeracao) {
  // The nested records go first, so a broken Ritmo or Latencia shows on its own line before the
  // larger records that contain it fail too.
  EXPECT_TRUE(testes::ida_e_volta<Ritmo>(RITMO));
  EXPECT_TRUE(testes::ida_e_volta<Latencia>(LATENCIA));
  EXPECT_TRUE(testes::ida_e_volta<RodadaDeGeracao>(rodada()));
  // fmt does not scan inserted text again, so the single braces that rodada() returns pass through
  // untouched, while those written here still need doubling.
  EXPECT_TRUE(testes::ida_e_volta<MedicaoDeGeracao>(fmt::format(
      R"({{"rodada":{},"prontidao":{{"nivel":"Marginal","motivos":["BaseBaixa","RitmoIrregular"]}},)"
      R"("gargalo":{{"limite":"MemoriaVideo","cpu_total":41.5,"cpu_max_core":88.0,"gpu_percent":97.5,"vram_used_mb":7900.0,"vram_total_mb":8192.0,"cpu_limitada":true}},)"
      R"("tela":{{"casamento":"AcimaDoMonitor","limite_sugerido":141}}}})",
      rodada())));
}

TEST(IdaEVolta, ComparacaoDeGeracao) {
  // The negative renderizado_pct matters: generation can cost rendered frames, here 4.5 % of them,
  // so the sign has to survive. The two reasons are a list whose order is part of the text.
  EXPECT_TRUE(testes::ida_e_volta<ComparacaoDeGeracao>(
      R"({"perfil":"MaximaFluidez","pontos_desligado":{"total":61.5,"fluidez":40.0,"resposta":70.5,"estabilidade":80.0},)"
      R"("pontos_ligado":{"total":72.5,"fluidez":90.0,"resposta":55.0,"estabilidade":75.5},"exibido_pct":180.5,)"
      R"("renderizado_pct":-4.5,"atraso_acrescentado_ms":6.5,"decisao":"Manter","motivos":["PontuacaoSubiu","CenaNaoRepetivel"],"confianca_pct":77.0})"));
  EXPECT_TRUE(testes::ida_e_volta<NotaDosArtefatos>(R"({"nota":67.0,"nivel":"Aceitavel"})"));
}

TEST(IdaEVolta, DeteccaoDeGeracao) {
  // Arc is written by this answer's own name.
  EXPECT_TRUE(testes::ida_e_volta<DeteccaoDeGeracao>(
      R"({"placa":{"nome":"Arc A770","fabricante":"Intel","arquitetura":"IntelArc","driver":"31.0.101"},)"
      R"("tela":{"largura":2560,"altura":1440,"hz_atual":144,"hz_maximo":165},"jogo":"GtaVEnhanced","processo":"gta5_enhanced.exe",)"
      R"("lossless_scaling":false,"opcoes":[{"tecnologia":"FsrFg","tipo":"Nativa","disponibilidade":"DependeDoJogo",)"
      R"("multiplicadores":[2,3],"o_jogo_oferece":true}]})"));
}

TEST(IdaEVolta, EscolhasGuardadas) {
  // Whole numbers such as alvo_fps are written without a decimal part and manteve_pct with one, as
  // their fields are typed.
  EXPECT_TRUE(testes::ida_e_volta<Escolha>(R"({"multiplicador":2,"escala":"UltraQualidade","alvo_fps":120,"manteve_pct":87.5,"quando":1765800000})"));
  EXPECT_TRUE(testes::ida_e_volta<BaseMedida>(R"({"mediana":58.5,"apresentacao":"Composta","quando":1765800000})"));
}

}  // namespace
}  // namespace quelmo::frame_boost
