#pragma once
// Consumers of live event-tracing sessions: bytes per process of the network session, and the time
// drivers spend in DPCs and ISRs. Each runs on a thread its owner starts; the owner creates, enables
// and stops the session itself (stopping it makes the consumer return).
#include <array>
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "so/erros.hpp"
#include "so/rastreamento.hpp"
#include "so/relogio.hpp"

namespace quelmo::acesso {

inline constexpr std::string_view SESSAO_DE_REDE = "QUELMO-Rede";

// ---- Network ----

struct BytesDeRede {
  std::uint64_t enviados = 0;
  std::uint64_t recebidos = 0;
  bool operator==(const BytesDeRede&) const = default;
};

// Looked up once per send or receive on the machine: a hash table keyed by the pid.
using BytesPorProcesso = std::unordered_map<std::uint32_t, BytesDeRede>;

// The owner arms the table (present and empty) before the consumer starts and takes it afterwards.
void armar_bytes_por_processo();
std::optional<BytesPorProcesso> tirar_bytes_por_processo();

// Runs on the calling thread until the session "QUELMO-Rede" stops; the Windows code when it cannot
// be opened.
so::ResultadoDoSo<void> consumir_sessao_de_rede();
void contar_bytes_de_rede(const so::RegistroDeEvento& registro);

// ---- DPC and ISR ----

inline constexpr std::size_t MAXIMO_DE_MODULOS = 8192;
inline constexpr std::size_t MAXIMO_DE_PICOS = 2000;
inline constexpr std::size_t MAXIMO_DE_ROTINAS = 4096;
inline constexpr std::size_t BALDES_DO_HISTOGRAMA = 161;

// The clock of the session's timestamps.
enum class Relogio : std::uint8_t { Qpc, HoraDoSistema, CicloDaCpu, Desconhecido };
Relogio relogio_do_cabecalho(std::uint32_t reservado);

struct Modulo {
  std::string nome;  // file name, lower case
  std::uint64_t base = 0;
  std::uint64_t tamanho = 0;
  bool operator==(const Modulo&) const = default;
};

struct ChamadaLonga {
  std::int64_t inicio = 0;
  std::int64_t fim = 0;
  std::uint64_t rotina = 0;
  std::uint64_t duracao_ns = 0;
  bool e_isr = false;
  bool operator==(const ChamadaLonga&) const = default;
};

// How long calls took, as a routine's tally and a driver's sum both keep it; the total stays at its
// ceiling instead of wrapping.
struct DuracoesDasChamadas {
  std::uint64_t contagem = 0;
  std::uint64_t total_ns = 0;
  std::uint64_t maximo_ns = 0;
  std::uint64_t acima_500us = 0;
  std::uint64_t acima_1ms = 0;
  std::uint64_t acima_2ms = 0;

  void contar(std::uint64_t ns);
  void somar(const DuracoesDasChamadas& outras);
};

struct EstatisticaDeRotina : DuracoesDasChamadas {
  std::uint64_t rotina = 0;  // 0 in `por_tipo`
  bool e_isr = false;
  std::uint64_t duracao_zero = 0;
  std::array<std::uint32_t, BALDES_DO_HISTOGRAMA> histograma{};
};

// (routine, is ISR): routines are spread addresses, so a multiplicative mix is enough.
struct HashDeRotina {
  std::size_t operator()(const std::pair<std::uint64_t, bool>& k) const noexcept {
    const std::uint64_t x = (k.first ^ (k.second ? 0x8000000000000000ull : 0)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(x ^ (x >> 32));
  }
};

struct ColetaDeDpc {
  std::vector<Modulo> modulos;
  std::vector<ChamadaLonga> picos;
  // A lookup per event: a hash table keeps it flat at thousands of routines.
  std::unordered_map<std::pair<std::uint64_t, bool>, EstatisticaDeRotina, HashDeRotina> por_rotina;
  std::map<bool, EstatisticaDeRotina> por_tipo;                              // is ISR
  std::int64_t frequencia = 0;                                               // ticks per second
  std::uint64_t picos_sem_carimbo = 0;
  std::uint64_t eventos = 0;
  std::uint64_t sem_tempo = 0;
  // Durations are read only from counter ticks: other clocks count as without time.
  Relogio relogio = Relogio::Qpc;
};

struct ResultadoDaColetaDeDpc {
  ColetaDeDpc coleta;
  Relogio relogio = Relogio::Qpc;
};

// The histogram bucket of a duration: 0 below 1 µs, then eight per doubling, at most 160.
std::size_t balde_do_histograma(std::uint64_t duracao_ns);

// Sends on `aberta`, once and before any event, the instant the reading began (the seam's monotonic
// clock) or OpenTraceW's code; then runs until the session stops. Nothing when it could not be opened.
std::optional<ResultadoDaColetaDeDpc> consumir_sessao_de_dpc(std::string_view sessao,
                                                             std::promise<so::ResultadoDoSo<so::Duracao>> aberta);
// The record's `contexto` is the ColetaDeDpc.
void tratar_evento_de_dpc(const so::RegistroDeEvento& registro);

struct CargaDeImagem {
  std::uint64_t base = 0;
  std::uint64_t tamanho = 0;
  std::string caminho;
  bool operator==(const CargaDeImagem&) const = default;
};
std::optional<CargaDeImagem> ler_carga_de_imagem(std::span<const std::uint8_t> dados, std::size_t tamanho_do_ponteiro,
                                                 std::uint8_t versao);
void anotar_modulo(ColetaDeDpc& coleta, std::uint64_t base, std::uint64_t tamanho, std::string_view caminho);
void registrar_dpc_isr(ColetaDeDpc& coleta, bool e_isr, std::uint64_t rotina, std::int64_t inicio, std::int64_t fim);

}  // namespace quelmo::acesso
