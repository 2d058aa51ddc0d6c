#pragma once
// The program's own real-time frame session "QUELMO-Quadros": the DXGI provider's Present start
// events of the measured process (and of an optional second one) timestamped on the performance
// counter; the gaps between them are the frame times. One measurement at a time in the process.
// Also the after-match measurement, which tries PresentMon first and falls back to this session.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "medicao/resumo_de_captura.hpp"
#include "medicao/resumo_de_quadros.hpp"
#include "so/rastreamento.hpp"

namespace quelmo::medicao {

inline constexpr std::string_view SESSAO_DE_QUADROS = "QUELMO-Quadros";
// Microsoft-Windows-DXGI.
inline constexpr so::Guid PROVEDOR_DXGI = *so::guid_de("CA11C036-0102-4A2D-A6AD-F03CFED5D3C9");
inline constexpr std::uint8_t NIVEL_INFORMACAO = 4;
inline constexpr std::uint16_t EVENTO_INICIO_DO_PRESENT = 42;
// Timestamps kept per process; further events are counted, not kept.
inline constexpr std::size_t MAXIMO_DE_CARIMBOS = 900'000;
// Room reserved per second of measurement, so the callback does not allocate.
inline constexpr std::uint64_t CARIMBOS_POR_SEGUNDO = 600;
// Gaps from this long on are neither frame times nor stutters.
inline constexpr double MAIOR_INTERVALO_MS = 10'000;

// One process's events during a measurement.
struct CarimbosDoProcesso {
  std::atomic<std::uint64_t> contagem{0};
  std::mutex trava;  // the callback only tries it
  std::vector<std::int64_t> carimbos;
};

// What the callback fills; it is the consumer's context.
struct ColetaDeQuadros {
  std::atomic<std::uint32_t> pid{0};
  std::atomic<std::uint32_t> segundo_pid{0};  // 0: none
  CarimbosDoProcesso medido;
  CarimbosDoProcesso segundo;
};

struct SegundoProcesso {
  std::uint32_t pid = 0;
  std::string nome;
};

struct QuadrosDetalhados {
  ResumoDeQuadros medido;
  std::optional<ResumoDeQuadros> segundo;  // absent when the second process presented nothing
};

// Requires administrator rights. Blocking for `segundos`.
Resultado<QuadrosDetalhados> medir_quadros_etw_detalhado(std::uint32_t pid, std::string nome,
                                                         std::optional<SegundoProcesso> segundo_processo,
                                                         std::uint64_t segundos);
// The measured process's summary without its two lists.
Resultado<ResumoDeQuadros> medir_quadros_etw(std::uint32_t pid, std::string nome, std::uint64_t segundos);

struct MedicaoDaPartida {
  ResumoDeQuadros quadros;
  std::optional<Resumo> presentmon;  // present when PresentMon measured
};
// The after-match measurement: PresentMon for 20 s, else (with a WARN line) the session for 20 s.
Resultado<MedicaoDaPartida> medir_quadros_da_partida(std::string nome, std::uint32_t pid);

// Stops the session by name.
so::ResultadoDoSo<void> parar_sessao_de_quadros();

// The consumer thread's body: until the session stops; the code when the session cannot be opened.
so::ResultadoDoSo<void> ler_sessao_de_quadros(ColetaDeQuadros& coleta);
// The per-event callback; the record's context is the ColetaDeQuadros.
void receber_evento_de_quadro(const so::RegistroDeEvento& registro);

// Frame times in ms between consecutive stamps (0 < gap < 10 s), on the platform's counter frequency
// (empty when it has none) or on the one given.
std::vector<double> tempos_dos_carimbos(std::span<const std::int64_t> carimbos);
std::vector<double> tempos_dos_carimbos(std::span<const std::int64_t> carimbos, std::int64_t frequencia);
// The later stamp of every gap above max(2 x median gap, 50 ms) and below 10 s.
std::vector<std::int64_t> engasgos_dos_carimbos(std::span<const std::int64_t> carimbos);
std::vector<std::int64_t> engasgos_dos_carimbos(std::span<const std::int64_t> carimbos, std::int64_t frequencia);

}  // namespace quelmo::medicao
