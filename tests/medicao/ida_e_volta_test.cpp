// Every record this area stores or reads back, through its reader and writer.
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "medicao/amostrador_gpu.hpp"
#include "medicao/contadores_ao_vivo.hpp"
#include "medicao/estatistica.hpp"
#include "medicao/resumo_de_captura.hpp"
#include "medicao/telemetria.hpp"

namespace quelmo::medicao {
namespace {

TEST(IdaEVolta, RegistrosDaMedicao) {
  EXPECT_TRUE(testes::ida_e_volta<Telemetry>(
      R"({"schema_version":2,"collected_at":1765800000,"since_previous_ms":1500,"collection_duration_ms":42,)"
      R"("summary":{"measured":1,"estimated":1,"unknown":0,"total":2},"metrics":{)"
      R"("cpu_temp":{"value":71.5,"unit":"celsius","source":"wmi","quality":"ESTIMATED","reason":"r","age_ms":900},)"
      R"("gpu_clock":{"value":null,"unit":"megahertz","source":"nvml","quality":"MEASURED","reason":null,"age_ms":null}}})"));
  EXPECT_TRUE(testes::ida_e_volta<repeticoes::Resumo>(
      R"({"id":"antes","n":5,"media":120.5,"mediana":119.0,"desvio":2.5,"margem":3.1})"));
  for (const char* diferenca : {R"({"Real":{"delta":4.5,"pct":3.7,"folga":0.9}})",
                                R"({"Indistinguivel":{"delta":0.4,"sobreposicao":2.2}})",
                                R"({"SemRepeticoes":{"falta":"f"}})"})
    EXPECT_TRUE(testes::ida_e_volta<repeticoes::Diferenca>(diferenca)) << diferenca;
  EXPECT_TRUE(testes::ida_e_volta<ResumoCpu>(
      R"({"amostras":40,"amostras_descartadas":2,"clock_reportado_mhz":4200.0,"clock_efetivo_mhz":4100.5,"uso_medio_pct":35.0,)"
      R"("limite_medio_pct":2.0,"tempo_limitado_pct":1.5,"limite_termico":true,"limite_eletrico":false,"temperatura_max_c":81.0,)"
      R"("temperatura_media_c":70.5,"nucleos_acordados_medio":7.5,"nucleos_total":16})"));
  EXPECT_TRUE(testes::ida_e_volta<ResumoGpu>(
      R"({"amostras":30,"temperatura_max_c":77,"temperatura_media_c":70.5,"clock_medio_mhz":2400.0,"potencia_media_w":210.5,)"
      R"("limite_w":300.0,"uso_medio_pct":97.5,"pct_termico":1.5,"pct_teto_de_energia":12.5,"pct_freio_de_hardware":0.5,"motivos_lidos":true})"));
  EXPECT_TRUE(testes::ida_e_volta<AmostraDeContadores>(
      R"({"instante_ms":1500,"cpu_total_pct":35.5,"cpu_nucleo_max_pct":90.5,"nucleos":16,"clock_efetivo_mhz":4100.5,)"
      R"("clock_nominal_mhz":3600.0,"gpu_pct":97.5,"gpu_3d_pct":95.0,"vram_usada_mb":7100.5,"vram_compartilhada_mb":300.5,)"
      R"("ram_disponivel_mb":9000.0,"commit_pct":55.5,"paginas_lidas_s":12.5,"disco_latencia_ms":1.5,"disco_fila":0.5,)"
      R"("disco_ocupado_pct":4.5,"processos":[{"nome":"jogo.exe","cpu":0.25}],"limite_flags":2})"));
  EXPECT_TRUE(testes::ida_e_volta<Resumo>(
      R"({"segundos":60.5,"quadros_do_jogo":7200,"quadros_gerados":7000,"quadros_descartados":12,"fps_do_jogo_medio":119.0,)"
      R"("fps_do_jogo_mediana":120.0,"fps_exibido":230.5,"low_1pct":80.5,"low_01pct":60.5,"quadro_medio_ms":8.4,"quadro_p95_ms":10.5,)"
      R"("quadro_p99_ms":12.5,"quadro_desvio_ms":1.5,"engasgos_por_minuto":0.5,"modo_de_apresentacao":"Hardware: Independent Flip",)"
      R"("apresentacao":"Direta","api":"DirectX9","cpu_ocupada_media_ms":4.5,"gpu_ocupada_media_ms":7.5,"gargalo":"Gpu",)"
      R"("ate_a_tela_media_ms":20.5,"geradores":["g"],"clique_ate_a_tela_ms":35.5,"cliques_medidos":14})"));
}

}  // namespace
}  // namespace quelmo::medicao
