#pragma once
// A capture summary with every field set, for the records that hold one.
#include <string_view>

namespace quelmo::testes {

inline constexpr std::string_view RESUMO_DA_CAPTURA =
    R"({"segundos":30.5,"quadros_do_jogo":1800,"quadros_gerados":900,"quadros_descartados":3,"fps_do_jogo_medio":59.5,"fps_do_jogo_mediana":60.0,"fps_exibido":88.5,"low_1pct":41.5,"low_01pct":30.25,"quadro_medio_ms":16.75,"quadro_p95_ms":20.5,"quadro_p99_ms":25.5,"quadro_desvio_ms":2.5,"engasgos_por_minuto":1.5,"modo_de_apresentacao":"Hardware: Independent Flip","apresentacao":"Direta","api":"DirectX","cpu_ocupada_media_ms":8.5,"gpu_ocupada_media_ms":14.25,"gargalo":"Gpu","ate_a_tela_media_ms":22.5,"geradores":["QuelmoFg"],"clique_ate_a_tela_ms":35.5,"cliques_medidos":12})";

}  // namespace quelmo::testes
