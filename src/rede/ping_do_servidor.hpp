#pragma once
// The game server's ping during play: a short series of pings to the server the running game is
// connected to now, and, when half or more are lost, whether the game's port still takes a TCP
// connection (a server that only drops or limits pings is not lossy).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::rede {

enum class TipoDeSituacao : std::uint8_t { Medida = 0, SemDados = 1, DescartaPing = 2, LimitaPing = 3 };

struct SituacaoDaPerda {
  TipoDeSituacao tipo = TipoDeSituacao::SemDados;
  std::uint32_t tentativas = 0;
  std::uint32_t perdidas = 0;
  bool operator==(const SituacaoDaPerda&) const = default;
};

struct MedidaDoServidor {
  std::optional<double> jitter_ms;
  std::optional<double> mediana_ms;
  std::optional<std::string> servidor;
  SituacaoDaPerda situacao;
  bool operator==(const MedidaDoServidor&) const = default;
};

// One entry of the script's array.
struct RespostaPing {
  std::optional<double> ms;
  bool ok = false;
};

// Pure: the script's output as its array; none when it is not exactly that (a repeated key included).
std::optional<std::vector<RespostaPing>> ler_respostas_de_ping(std::string_view saida);

// Pure: counts, median (the upper middle value) and jitter of a series; the port check is the caller's.
MedidaDoServidor resumir_serie_do_servidor(std::string servidor, const std::vector<RespostaPing>& serie);

// Pure: "host:port" split at its last ':' with the host read as an IP address and the port as a decimal
// 16-bit number (one leading '+' allowed); none for anything else.
struct PontoDoServidor {
  std::string host;
  std::optional<std::uint16_t> porta;
};
std::optional<PontoDoServidor> ler_ponto_do_servidor(std::string_view texto);

// Blocking, up to about half a minute: the discovery, the pings and the port check. Never fails.
MedidaDoServidor pingar_servidor_do_jogo();

}  // namespace quelmo::rede
