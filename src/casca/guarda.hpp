#pragma once
// The http host's guard: which requests reach the program. Only a page served by this host, at its
// exact address, holding this run's secret, gets through; everything else is refused before any
// route runs. A pure function, so it is tested on a table of requests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::casca {

// A browser keeps cookies per host, not per port: with the port in the name, a second run's page on
// 127.0.0.1 does not replace the first one's secret.
std::string nome_do_cookie(std::uint16_t porta);

// The longest body the host reads: a command's arguments, the largest a 6 MB background image as a
// data address (about 8 MB), fit with room to spare.
inline constexpr std::uint64_t LIMITE_DO_CORPO = 16ull * 1024 * 1024;
// The bodies of every request being read or answered, together: four of the largest. Past it a request
// is refused (503) before its body is read, so a burst of large ones cannot take the host's memory.
inline constexpr std::uint64_t LIMITE_DOS_CORPOS_JUNTOS = 4 * LIMITE_DO_CORPO;

// Holds its own copies of the texts: a view would outlive a header built for it on the spot.
struct PedidoAoGuarda {
  std::string metodo;
  std::string caminho;  // without the query
  std::optional<std::string> host;
  bool host_repetido = false;  // more than one Host header: which one a proxy would read is unknown
  std::optional<std::string> origem;
  std::optional<std::string> cookie;       // the whole Cookie header
  std::optional<std::string> autorizacao;  // the whole Authorization header
  std::optional<std::string> segredo_na_consulta;  // ?segredo= of the address
  std::vector<std::string> tamanhos;               // every Content-Length value, as sent
  bool transferencia = false;                      // a Transfer-Encoding header was sent
};

enum class VereditoDaGuarda : std::uint8_t {
  Aceito,
  AceitoPelaConsulta,  // the entry address: the host sets the cookie and sends the page on
  HostErrado,
  OrigemErrada,
  SemOrigem,  // a POST must say where it comes from
  MetodoRecusado,
  SemSegredo,
  SegredoErrado,
  MalFormado,  // a request head that cannot be read
  // Judged only for a caller that holds the secret, before any byte of the body is read:
  SemTamanho,         // a POST, or a body sent in chunks, that does not say its length up front
  CorpoGrandeDemais,  // a body longer than LIMITE_DO_CORPO
};

struct Guarda {
  std::uint16_t porta = 0;
  std::string segredo;  // hex
};

VereditoDaGuarda julgar(const Guarda& guarda, const PedidoAoGuarda& pedido);
// The same judgement on a raw request head (request line and header lines, up to the blank line), as
// it arrives, before any worker reads it. Header names are matched without regard to case.
VereditoDaGuarda julgar_cabeca(const Guarda& guarda, std::string_view cabeca);
// The body length a head the guard let through declares (Content-Length); 0 without one.
std::uint64_t tamanho_do_corpo(std::string_view cabeca);
bool aceito(VereditoDaGuarda v);
int status_http(VereditoDaGuarda v);
// The body of a refusal with that status: what happened and what to do, for the person at the page.
std::string_view texto_da_recusa(int status);

// Compares without an early exit, so the time taken says nothing of where two secrets differ.
bool iguais_em_tempo_constante(std::string_view a, std::string_view b);

// 32 bytes from the kernel's CSPRNG, as 64 lower-case hex digits.
std::string novo_segredo();

}  // namespace quelmo::casca
