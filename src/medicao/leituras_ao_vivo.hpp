#pragma once
// The steps of one collection, in the order `collect_telemetry` runs them: the readings taken live
// (processor, counters, memory, graphics card and disk, volumes, network traffic, uptime) and those
// read from the background caches (display mode, last match, network probe). Each writes its keys
// through the catalogue's unit check; a reading that cannot be taken leaves its keys UNKNOWN with
// the reason.
#include <optional>

#include "medicao/coletor.hpp"

namespace quelmo::medicao::etapas {

// Through the unit check (catalogue keys only).
void gravar(Telemetry& t, std::string_view chave, Metric m);

// Live readings.
void ler_uso_do_processador(Telemetry& t, PerformanceMetrics& p);
void ler_contadores_do_processador(ColetorDeMetricas& c, Telemetry& t, PerformanceMetrics& p);
void ler_memoria(Telemetry& t, PerformanceMetrics& p);
void gravar_chaves_sem_provedor(Telemetry& t);
void ler_total_da_vram(ColetorDeMetricas& c, Telemetry& t);
void ler_placa_e_disco_fisico(ColetorDeMetricas& c, Telemetry& t);
// `intervalo_s`: the counted interval since the previous collection, none on the first one.
void ler_volumes(ColetorDeMetricas& c, Telemetry& t, std::optional<double> intervalo_s, PerformanceMetrics& p);
void ler_trafego_de_rede(ColetorDeMetricas& c, Telemetry& t, std::optional<double> intervalo_s, PerformanceMetrics& p);
void ler_tempo_ligado(Telemetry& t, PerformanceMetrics& p);

// Background readings.
// Copies the display and measurement cache and starts its refresh when it is missing or 10 s old.
// The collection reads that one copy throughout: the refresh it started may land at any moment.
std::optional<LeituraDeFundo> consultar_leitura_de_fundo(ColetorDeMetricas& c);
void gravar_taxa_da_tela(const std::optional<LeituraDeFundo>& leitura, Telemetry& t);
void gravar_quadros_da_partida(const std::optional<LeituraDeFundo>& leitura, Telemetry& t);
// The frame and match keys of one measurement, aged from `agora` (Unix seconds), however old it is:
// the collection above stops short of one older than 30 min.
void gravar_quadros_da_medicao(const UltimaMedicao& m, std::uint64_t agora, Telemetry& t);
void gravar_qualidade_da_rede(ColetorDeMetricas& c, Telemetry& t);

}  // namespace quelmo::medicao::etapas
