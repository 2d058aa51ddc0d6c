#pragma once
// The program's one source of ICMP measurements: single echoes, the paced probe loop of one hop of a
// route test, ping series against the default target, and their summaries.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "so/rede.hpp"
#include "so/relogio.hpp"

namespace quelmo::rede {

// The public DNS resolver every ping series goes to and whose route says which adapter carries the
// internet.
inline constexpr so::EnderecoIp ALVO_PADRAO_DO_PING = so::ipv4(1, 1, 1, 1);
// The run's setting (the default unless changed); tests point it at a loopback address.
so::EnderecoIp alvo_do_ping();
void definir_alvo_do_ping(const so::EnderecoIp& alvo);

enum class TipoDeResposta : std::uint8_t { Expirou = 0, Respondeu = 1, Inalcancavel = 2 };

// `ms`, `de` and `tipo` are all present (an answer) or all absent; `ttl` is always the TTL sent.
struct Sonda {
  std::optional<std::uint32_t> ms;
  std::optional<so::EnderecoIp> de;
  std::optional<TipoDeResposta> tipo;
  std::uint8_t ttl = 0;
  bool respondeu() const { return tipo == TipoDeResposta::Respondeu; }
};

// One value per probe in send order; none is a lost probe (or an answer that was not the target's).
using SerieDePing = std::vector<std::optional<std::uint32_t>>;

// The network quality of one match; key order as stored in rede-partidas.json.
struct JanelaDeRede {
  std::string jogo;
  std::uint64_t quando = 0;
  double ping_ms = 0;
  double variacao_ms = 0;
  double perda_pct = 0;
};

// Blocking, at most about one second; never fails: every problem is a Sonda without an answer.
Sonda ecoar(const so::EnderecoIp& alvo, std::uint8_t ttl);

// The highest TTL still worth probing in one route test; only ever lowered, to where the target answered.
using TetoDeSaltos = std::atomic<std::uint8_t>;

// Blocking: up to `sondas` rounds one second apart, this hop's slot inside each second spread by the
// ceiling; stops once a nearer hop proved to be the target.
std::vector<Sonda> sondar_salto(so::Duracao inicio, TetoDeSaltos& teto, std::uint32_t sondas,
                                const so::EnderecoIp& alvo, std::uint8_t ttl);

// Blocking: one echo to alvo_do_ping(), a 250 ms pause, again, until the deadline. Run it on a blocking worker.
SerieDePing pingar_por(so::Duracao duracao);

std::optional<double> mediana_dos_pings(const SerieDePing& serie);

// |round trip - previous round trip| over the answered probes: a loss between two answers does not
// break their pair. The variation of a window is their mean.
std::vector<double> diferencas_sucessivas(const SerieDePing& serie);

// None when no probe was answered.
std::optional<JanelaDeRede> resumir_pings(std::string_view jogo, std::uint64_t quando, const SerieDePing& serie);

// Fixed busy work until the deadline, counted in steps of 4096; the processor micro-benchmark's load.
std::uint64_t contar_giros_ate(so::Duracao prazo);

}  // namespace quelmo::rede
