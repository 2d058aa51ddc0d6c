#pragma once
// Who owns a public address: the provider's display name a player knows ("Vivo", "TIM"...) and its
// ASN, asked of IPinfo's Lite service with the user's own token and kept for the rest of the run.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/resultado.hpp"
#include "rede/rota.hpp"
#include "so/rede.hpp"

namespace quelmo::rede {

struct RegistroDaOperadora {
  std::string nome;
  std::optional<std::uint32_t> asn;
  bool operator==(const RegistroDaOperadora&) const = default;
};

struct RespostaLite {
  std::optional<std::string> asn, as_name, as_domain, country_code;
};

struct Encontrada {
  RegistroDaOperadora registro;
};
struct NaoPublico {};
struct SemChave {};
struct FalhaDaConsulta {
  std::string texto;
};
using ResultadoDaConsulta = std::variant<Encontrada, NaoPublico, SemChave, FalhaDaConsulta>;

// Pure pieces.
std::optional<std::uint32_t> ler_asn(std::string_view texto);
std::optional<std::string> nome_pelo_asn(std::uint32_t asn);
std::optional<std::string> nome_conhecido(std::string_view as_name);
std::string limpar_nome_da_empresa(std::string_view as_name);
// A strict JSON object (a repeated key or a field of the wrong type is unreadable).
Resultado<RespostaLite> ler_resposta_lite(std::string_view corpo);
// The display name and number of a readable reply, or the failure text.
Resultado<RegistroDaOperadora> registro_da_resposta(const RespostaLite& r);

// A token is a few dozen characters: a file far past that is not one.
inline constexpr std::uint64_t LIMITE_DA_CHAVE_BYTES = 4096;

// The user's token: rede\ipinfo_token.txt in the data folder, else QUELMO_IPINFO_TOKEN; trimmed,
// non-blank, or none. A file there that is not a key (letters, digits, '-', '_'), or a link or a folder,
// is set aside with a warning.
std::optional<std::string> ler_chave_do_ipinfo();

// Blocking, at most 5 s when it asks. Many may run at once.
ResultadoDaConsulta consultar_operadora(const so::EnderecoIp& e);
// The route's view of it: a name only from an Encontrada.
std::optional<Operadora> operadora_pelo_ipinfo(const so::EnderecoIp& e);

// The service's host, a build setting.
std::string_view host_do_ipinfo();

}  // namespace quelmo::rede
