#pragma once
// Pings to a public resolver while a match runs, and their summary as the match's network window.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::rede {

// The public DNS resolver every ping series goes to; the one place to change it.
inline constexpr std::string_view ALVO_DO_PING = "1.1.1.1";

struct Sonda {
  bool respondida = false;
  double ida_e_volta_ms = 0;
};

// The network quality of one match; key order as stored in rede-partidas.json.
struct JanelaDeRede {
  std::string jogo;
  std::uint64_t quando = 0;
  double ping_ms = 0;
  double variacao_ms = 0;
  double perda_pct = 0;
};

// Blocking: one echo, a 250 ms pause, again, until the deadline. Run it on a blocking worker.
std::vector<Sonda> sondar_ping_durante(std::chrono::milliseconds duracao);

// None when no probe was answered.
std::optional<JanelaDeRede> resumir_pings(std::string_view jogo, std::uint64_t quando,
                                          const std::vector<Sonda>& sondas);

}  // namespace quelmo::rede
