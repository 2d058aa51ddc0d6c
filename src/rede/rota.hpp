#pragma once
// The route test: every TTL from 1 to 30 probed at once, ten echoes each, turned into hops placed in
// segments of the route, and one verdict saying where loss or variation begins.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "rede/historico_da_rota.hpp"
#include "rede/pings.hpp"
#include "so/rede.hpp"

namespace quelmo::rede {

inline constexpr std::uint8_t SALTOS_DA_ROTA = 30;
inline constexpr std::uint32_t ECOS_POR_SALTO = 10;
inline constexpr std::string_view ATRIBUICAO_DAS_OPERADORAS = "IP address data is powered by IPinfo";

// The provider behind one public address; the name may be empty.
struct Operadora {
  std::string nome;
  std::optional<std::uint32_t> asn;
};
using TabelaDeOperadoras = std::vector<std::pair<so::EnderecoIp, Operadora>>;

// Home-network ranges: 10/8, 172.16/12, 192.168/16, 169.254/16, fc00::/7, fe80::/10.
bool endereco_local(const so::EnderecoIp& e);
// Whether a provider lookup can know the address: not the private, shared, loopback, link-local,
// documentation, multicast or reserved ranges (IPv6: ::, ::1, ff00::/8, fe80::/10, fc00::/7).
bool vale_consultar_operadora(const so::EnderecoIp& e);
// 100.64.0.0/10, the providers' shared space.
bool endereco_compartilhado(const so::EnderecoIp& e);

// One hop per TTL that kept an answer, in TTL order; past the target's own TTL nothing counts, and
// without the target answering the silent tail goes. Segments are still sem_resposta.
std::vector<SaltoMedido> montar_saltos(const std::vector<Sonda>& respostas);
void nomear_operadoras(std::vector<SaltoMedido>& saltos, const TabelaDeOperadoras& tabela);
void marcar_trechos(std::vector<SaltoMedido>& saltos, const so::EnderecoIp& destino, bool por_tunel);

struct JulgamentoDaRota {
  VereditoDoTeste veredito;
  std::string frase;
  std::optional<std::string> observacao;
  std::optional<std::string> atribuicao;
};
JulgamentoDaRota julgar_rota(const std::vector<SaltoMedido>& saltos, bool chegou);
// The words after "e a perda começa " / "e a variação começa ".
std::string onde_esta_o_problema(TrechoDaRota trecho, std::uint8_t salto, const std::optional<std::string>& operadora);

// Pure: every step after the probing.
ResultadoDaRota montar_resultado_da_rota(const so::EnderecoIp& destino, const std::vector<Sonda>& respostas,
                                         bool por_tunel, const TabelaDeOperadoras& operadoras);

// Blocking, about ten seconds: 30 threads, one per TTL; TTL 1's answers first. Empty when a thread
// cannot be started.
std::vector<Sonda> sondar_rota(const so::EnderecoIp& destino);

// Addresses whose provider is worth naming: public ones that answered, each once, sorted.
std::vector<so::EnderecoIp> enderecos_a_consultar(const std::vector<Sonda>& respostas);

// Blocking; never fails: a failure shows as missing answers or names. `operadoras` names providers
// (none: no lookup).
using ConsultaDeOperadora = std::optional<Operadora> (*)(const so::EnderecoIp&);
ResultadoDaRota medir_rota(const so::EnderecoIp& destino, ConsultaDeOperadora operadoras = nullptr);

// The whole text as one address: dotted IPv4, or IPv6 whose last 32 bits may be dotted. A port,
// brackets, a prefix or a zone make it none.
std::optional<so::EnderecoIp> ler_endereco_da_rota(std::string_view texto);

// Blocking: the text as an address, else the first address the system's resolver gives for it as a
// host name; none when it finds nothing. The text reaches nothing but the resolver.
std::optional<so::EnderecoIp> achar_endereco(std::string_view texto);

}  // namespace quelmo::rede
