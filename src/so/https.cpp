/*
 * Parses https addresses and follows redirects for a request whose single round trips are made by
 * a callback. Absolute redirect targets go through the same parser as first addresses, so both
 * obey the same rules. The redirect loop works on its own copies of address, verb and body,
 * changing them from hop to hop while the caller's request stays as it was.
 */
#include "so/https.hpp"

#include <algorithm>
#include <cctype>

namespace quelmo::so {

std::string_view descrever(FalhaHttps f) {
  switch (f) {
    case FalhaHttps::EnderecoInvalido: return "endereço que não é https";
    case FalhaHttps::SemConexao: return "sem conexão";
    case FalhaHttps::Certificado: return "certificado recusado";
    case FalhaHttps::TempoEsgotado: return "tempo esgotado";
    case FalhaHttps::AcimaDoLimite: return "resposta acima do limite";
    case FalhaHttps::RedirecionamentoRecusado: return "redirecionamento recusado";
  }
  return "sem conexão";
}

std::optional<EnderecoHttps> ler_endereco_https(std::string_view e) {
  constexpr std::string_view ESQUEMA = "https://";
  if (e.size() < ESQUEMA.size()) return std::nullopt;
  for (std::size_t i = 0; i < ESQUEMA.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(e[i])) != ESQUEMA[i]) return std::nullopt;
  e.remove_prefix(ESQUEMA.size());
  // find_first_of gives npos when nothing follows the host; min turns that into the full length.
  const auto fim = std::min(e.find_first_of("/?#"), e.size());
  std::string_view autoridade = e.substr(0, fim);
  std::string_view resto = e.substr(fim);
  if (autoridade.find('@') != std::string_view::npos) return std::nullopt;
  EnderecoHttps r;
  if (const auto dois = autoridade.rfind(':'); dois != std::string_view::npos) {
    const std::string_view porta = autoridade.substr(dois + 1);
    autoridade = autoridade.substr(0, dois);
    // Five digits at most keep n under 100000, so it cannot overflow before the range check;
    // "00443" is accepted as 443.
    if (porta.empty() || porta.size() > 5) return std::nullopt;
    unsigned n = 0;
    for (char c : porta) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n == 0 || n > 65535) return std::nullopt;
    r.porta = static_cast<std::uint16_t>(n);
  }
  if (autoridade.empty()) return std::nullopt;
  // Brackets and colons are refused, so an IPv6 literal does not parse. Lowercasing lets the
  // redirect check compare hosts with a plain !=.
  for (char c : autoridade) {
    const auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '-' || c == '.')) return std::nullopt;
    r.host += static_cast<char>(std::tolower(u));
  }
  if (const auto cerquilha = resto.find('#'); cerquilha != std::string_view::npos) resto = resto.substr(0, cerquilha);
  // The query stays in the path and the fragment is gone: "?a=1#b" after the host becomes "/?a=1",
  // and nothing at all becomes "/".
  r.caminho = resto.empty() || resto.front() != '/' ? "/" + std::string(resto) : std::string(resto);
  return r;
}

namespace {

constexpr int MAXIMO_DE_REDIRECIONAMENTOS = 5;

// A Location against the address that answered it: an absolute https address, or a path of the same
// origin. Anything else (http, a relative path without "/", "//host") is none.
std::optional<EnderecoHttps> destino_do_redirecionamento(const std::string& para, const EnderecoHttps& de) {
  if (para.starts_with("/") && !para.starts_with("//")) return EnderecoHttps{de.host, de.porta, para};
  return ler_endereco_https(para);
}

}  // namespace

ResultadoHttps seguir_redirecionamentos(const PedidoHttps& p, EnderecoHttps e, const UmaVoltaHttps& uma_volta) {
  std::string verbo = p.verbo;
  std::string corpo = p.corpo;
  for (int saltos = 0;; ++saltos) {
    auto v = uma_volta(e, verbo, corpo);
    if (!v) return std::unexpected(v.error());
    const int s = v->resposta.status;
    // A 3xx without a target, such as a 304, is handed back as the final response.
    if (s < 300 || s > 399 || v->para.empty()) return std::move(v->resposta);
    // saltos counts redirects already followed: five are allowed, so at most six round trips, and
    // a sixth redirect is refused.
    if (p.redirecionamentos != Redirecionamentos::MesmaOrigem || saltos == MAXIMO_DE_REDIRECIONAMENTOS)
      return std::unexpected(FalhaHttps::RedirecionamentoRecusado);
    auto proximo = destino_do_redirecionamento(v->para, e);
    if (!proximo || proximo->host != e.host || proximo->porta != e.porta)
      return std::unexpected(FalhaHttps::RedirecionamentoRecusado);
    // 307 and 308 repeat the request as it was; the others go on as a GET without a body.
    if (s != 307 && s != 308) {
      verbo = "GET";
      corpo.clear();
    }
    // Replaced only after the origin check, so the next path-only target is resolved against the
    // address that sends it.
    e = std::move(*proximo);
  }
}

}  // namespace quelmo::so
