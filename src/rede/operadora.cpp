#include "rede/operadora.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

#include "acesso/brancos.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"
#include "rede/jogo_da_rede.hpp"
#include "rede/pedidos_https.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::rede {
namespace {

using namespace std::chrono_literals;

constexpr so::Duracao LIMITE_DA_CONSULTA = 5s;
// A Lite answer is a few hundred bytes.
constexpr std::size_t TETO_DA_RESPOSTA = 64u << 10;

// The run's: a new run asks the lookup service again.
struct CacheDeOperadoras {
  std::mutex trava;
  std::map<std::pair<bool, std::array<std::uint8_t, 16>>, RegistroDaOperadora> mapa;
};
CacheDeOperadoras& cache_de_operadoras() {
  return so::plataforma().pertences.obter<CacheDeOperadoras>([] { return std::make_shared<CacheDeOperadoras>(); });
}

// Lower case for ASCII and the Latin-1 letters in UTF-8 (Ô becomes ô), which is all the table needs.
std::string minusculas_latinas(std::string_view t) {
  std::string r(t);
  for (std::size_t i = 0; i < r.size(); ++i) {
    const auto c = static_cast<unsigned char>(r[i]);
    if (c >= 'A' && c <= 'Z') {
      r[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < r.size()) {
      const auto d = static_cast<unsigned char>(r[i + 1]);
      if (d >= 0x80 && d <= 0x9E && d != 0x97) r[i + 1] = static_cast<char>(d + 0x20);
      ++i;
    }
  }
  return r;
}

std::string_view sem_fim(std::string_view t, std::string_view tirar) {
  while (!t.empty() && tirar.find(t.back()) != std::string_view::npos) t.remove_suffix(1);
  return t;
}

std::string_view sem_brancos_no_fim(std::string_view t) {
  for (;;) {
    const std::size_t n = acesso::detalhe::branco_antes(t, t.size());
    if (!n) return t;
    t.remove_suffix(n);
  }
}

Resultado<std::optional<std::string>> texto_opcional(const json::Json& j, const char* chave) {
  const auto it = j.find(chave);
  if (it == j.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return falha(std::string("\"") + chave + "\" não é texto");
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

std::optional<std::uint32_t> ler_asn(std::string_view texto) {
  std::string_view t = acesso::aparar_brancos(texto);
  while (!t.empty() && (t.front() == 'A' || t.front() == 'a' || t.front() == 'S' || t.front() == 's')) t.remove_prefix(1);
  if (t.starts_with('+')) t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
    if (n > 0xffffffffull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

std::optional<std::string> nome_pelo_asn(std::uint32_t asn) {
  switch (asn) {
    case 4230: case 28573: return "Claro";
    case 7738: return "Oi";
    case 16735: return "Algar";
    case 18881: case 26599: return "Vivo";
    case 26615: return "TIM";
    case 28126: return "Brisanet";
    default: return std::nullopt;
  }
}

std::optional<std::string> nome_conhecido(std::string_view as_name) {
  static const std::pair<std::string_view, std::string_view> NOMES_CONHECIDOS[] = {
      {"telefonica brasil", "Vivo"}, {"telefônica brasil", "Vivo"}, {"global village telecom", "Vivo"},
      {"claro", "Claro"},            {"net servicos", "Claro"},      {"embratel", "Claro"},
      {"tim s/a", "TIM"},            {"tim s.a", "TIM"},             {"telemar", "Oi"},
      {"brasil telecom", "Oi"},      {"algar", "Algar"},             {"brisanet", "Brisanet"},
      {"unifique", "Unifique"},      {"ligga", "Ligga"}};
  const std::string m = minusculas_latinas(as_name);
  for (const auto& [fragmento, nome] : NOMES_CONHECIDOS)
    if (m.find(fragmento) != std::string::npos) return std::string(nome);
  return std::nullopt;
}

std::string limpar_nome_da_empresa(std::string_view as_name) {
  static constexpr std::string_view SUFIXOS[] = {" S.A", " S/A", " SA",  " LTDA", " Ltda", " ltda",
                                                 " EIRELI", " Inc", " LLC", " Ltd", " ME", ","};
  std::string_view n = sem_fim(acesso::aparar_brancos(as_name), ".,");
  for (bool encurtou = true; encurtou;) {
    encurtou = false;
    for (std::string_view s : SUFIXOS) {
      if (n.size() > s.size() && n.ends_with(s)) {
        n.remove_suffix(s.size());
        n = sem_brancos_no_fim(sem_fim(sem_brancos_no_fim(n), "-,."));
        encurtou = true;
      }
    }
  }
  if (n.empty()) return std::string(acesso::aparar_brancos(as_name));
  return std::string(n);
}

Resultado<RespostaLite> ler_resposta_lite(std::string_view corpo) {
  auto j = json::analisar(corpo);
  if (!j) return falha(std::move(j.error()));
  if (!j->is_object()) return falha(std::string("não é um objeto"));
  RespostaLite r;
  for (auto [chave, campo] : {std::pair{"asn", &r.asn}, std::pair{"as_name", &r.as_name},
                              std::pair{"as_domain", &r.as_domain}, std::pair{"country_code", &r.country_code}}) {
    auto v = texto_opcional(*j, chave);
    if (!v) return falha(std::move(v.error()));
    *campo = std::move(*v);
  }
  return r;
}

Resultado<RegistroDaOperadora> registro_da_resposta(const RespostaLite& r) {
  if (!r.as_name || acesso::aparar_brancos(*r.as_name).empty())
    return falha(std::string("o IPinfo não conhece o dono deste endereço"));
  RegistroDaOperadora g;
  if (r.asn) g.asn = ler_asn(*r.asn);
  if (auto n = g.asn ? nome_pelo_asn(*g.asn) : std::nullopt) g.nome = std::move(*n);
  else if (auto k = nome_conhecido(*r.as_name)) g.nome = std::move(*k);
  else g.nome = limpar_nome_da_empresa(*r.as_name);
  return g;
}

std::optional<std::string> ler_chave_do_ipinfo() {
  // From the data folder of APPDATA or HOME only: never a file someone left in the working folder.
  const std::string pasta = base::obter_pasta_de_dados();
  const bool sem_pasta = pasta == base::juntar_caminho(".", base::NOME_DA_PASTA_DE_DADOS);
  const std::string caminho = base::juntar_caminho(base::juntar_caminho(pasta, "rede"), "ipinfo_token.txt");
  if (!sem_pasta) {
    // Through the keeper: a link is never followed (another program's file would go out as the key),
    // and a file that is not a key's text is set aside with a warning.
    base::ComoLerEstado como = como_ler_arquivo_da_rede();
    como.limite = LIMITE_DA_CHAVE_BYTES;
    const auto lida = base::carregar_estado_como<std::string>(
        caminho,
        [](std::string_view texto) -> Resultado<std::string> {
          // What goes into the header is letters, digits, '-' and '_' only; blank is no key.
          const std::string_view t = acesso::aparar_brancos(texto);
          const bool de_chave = std::all_of(t.begin(), t.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
          });
          if (!de_chave) return falha("não é uma chave: só letras, algarismos, '-' e '_'");
          return std::string(t);
        },
        como);
    if (lida.valor && !lida.valor->empty()) return *lida.valor;
  }
  if (auto v = so::sistema().ambiente("QUELMO_IPINFO_TOKEN"); v && base::utf8_valido(*v)) {
    const auto t = acesso::aparar_brancos(*v);
    if (!t.empty()) return std::string(t);
  }
  return std::nullopt;
}

ResultadoDaConsulta consultar_operadora(const so::EnderecoIp& e) {
  if (!vale_consultar_operadora(e)) return NaoPublico{};
  const auto chave_do_cache = std::pair{e.v6, e.bytes};
  {
    auto& c = cache_de_operadoras();
    std::lock_guard g(c.trava);
    if (auto it = c.mapa.find(chave_do_cache); it != c.mapa.end()) return Encontrada{it->second};
  }
  const auto chave = ler_chave_do_ipinfo();
  if (!chave) return SemChave{};
  std::shared_ptr<so::ClienteHttps> cliente = so::plataforma().https;
  if (!cliente) return FalhaDaConsulta{"não consegui preparar a conexão"};
  so::PedidoHttps p =
      pedido_da_rede("GET", "https://" + std::string(host_do_ipinfo()) + "/lite/" + e.texto(), LIMITE_DA_CONSULTA, TETO_DA_RESPOSTA);
  // The token goes in this header and nowhere else; the client's failures never carry a header.
  p.cabecalhos.emplace_back("Authorization", "Bearer " + *chave);
  const auto r = cliente->pedir(p);
  if (!r) {
    if (r.error() == so::FalhaHttps::AcimaDoLimite) return FalhaDaConsulta{std::string(so::descrever(r.error()))};
    return FalhaDaConsulta{"sem resposta do IPinfo: " + std::string(so::descrever(r.error()))};
  }
  if (r->status == 401 || r->status == 403) return FalhaDaConsulta{"o IPinfo recusou a chave"};
  if (r->status == 429) return FalhaDaConsulta{"o IPinfo pediu para esperar"};
  if (r->status < 200 || r->status > 299) return FalhaDaConsulta{"o IPinfo respondeu " + std::to_string(r->status)};
  auto lida = ler_resposta_lite(r->corpo);
  if (!lida) return FalhaDaConsulta{"resposta ilegível: " + lida.error()};
  auto registro = registro_da_resposta(*lida);
  if (!registro) return FalhaDaConsulta{std::move(registro.error())};
  {
    auto& c = cache_de_operadoras();
    std::lock_guard g(c.trava);
    c.mapa[chave_do_cache] = *registro;
  }
  return Encontrada{std::move(*registro)};
}

std::optional<Operadora> operadora_pelo_ipinfo(const so::EnderecoIp& e) {
  auto r = consultar_operadora(e);
  auto* achada = std::get_if<Encontrada>(&r);
  if (!achada) return std::nullopt;
  return Operadora{std::move(achada->registro.nome), achada->registro.asn};
}

std::string_view host_do_ipinfo() { return QUELMO_HOST_DO_IPINFO; }

}  // namespace quelmo::rede
