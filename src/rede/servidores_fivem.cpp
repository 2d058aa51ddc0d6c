/*
 * Turns typed server entries into connection times. An entry is read as a host with a port or as a
 * join code; a code is looked up through the caller's BuscarNaLista, whose answer yields a name
 * and an endpoint. The endpoint is then timed with repeated TCP connections, one thread per entry,
 * and the results are sorted by ping. Parsing and answer reading touch no network, so they can be
 * exercised with a substitute lookup.
 */
#include "rede/servidores_fivem.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "acesso/brancos.hpp"
#include "rede/pedidos_https.hpp"
#include "rede/rota.hpp"
#include "rede/servidor_do_jogo.hpp"
#include "so/https.hpp"
#include "so/plataforma.hpp"
#include "so/rede.hpp"
#include "so/relogio.hpp"

namespace quelmo::rede {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t ENTRADAS_POR_CHAMADA = 12;
constexpr int TENTATIVAS = 5;
constexpr auto LIMITE_DA_CONEXAO = 2s;
constexpr auto PAUSA_ENTRE_TENTATIVAS = 150ms;
constexpr auto LIMITE_DA_LISTA = 8s;

constexpr std::string_view SEM_RESPOSTA_DA_LISTA =
    "A lista do FiveM não respondeu. Tente de novo, ou cole o endereço (ip:porta).";
constexpr std::string_view SEM_ENDERECO_NA_LISTA = "A lista do FiveM não deu o endereço desse servidor.";

bool alfanumerico(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool digito(char c) { return c >= '0' && c <= '9'; }

bool e_codigo(std::string_view t) {
  return t.size() >= 4 && t.size() <= 10 && std::all_of(t.begin(), t.end(), alfanumerico);
}

std::string_view sem_prefixo_repetido(std::string_view t, std::string_view prefixo) {
  while (t.starts_with(prefixo)) t.remove_prefix(prefixo.size());
  return t;
}

// A list endpoint is never one of these: only a server out on the network is measured.
bool endereco_proibido_na_lista(const so::EnderecoIp& e) {
  // For IPv4 the first four bytes hold the address, so b[0] is its first number. Private ranges
  // are not refused here, unlike in candidato_a_servidor.
  const auto& b = e.bytes;
  if (e.v6) {
    so::EnderecoIp laco;
    laco.v6 = true;
    laco.bytes[15] = 1;
    return e.zerado() || e == laco || b[0] == 0xff;
  }
  return e.zerado() || b[0] == 127 || b[0] == 0 || (b[0] >= 224 && b[0] <= 239) ||
         (b[0] == 255 && b[1] == 255 && b[2] == 255 && b[3] == 255);
}

// Judges only literal addresses and the exact text "localhost". Any other name passes, because its
// address is unknown until cronometrar_conexao resolves it and applies the same ban.
std::optional<DestinoDoServidor> destino_permitido(std::optional<DestinoDoServidor> d) {
  if (!d) return d;
  if (auto ip = so::ler_endereco_ip(d->host); ip && endereco_proibido_na_lista(*ip)) return std::nullopt;
  if (d->host == "localhost") return std::nullopt;
  return d;
}

std::string mensagem_nao_reconhecida() {
  return "Não reconheci: cole o link " + std::string(HOST_DO_LINK_DO_FIVEM) + "/join/\u2026 ou o endereço (ip:porta).";
}

// The name is copied before the error check, so a listed server without a usable endpoint still
// shows its name beside the error. Connecting can take about 10.75 s at worst: five attempts of 2
// s, each followed by a 150 ms pause, name resolution not included.
ServidorMedido medir_servidor(const BuscarNaLista& buscar, const std::string& entrada) {
  ServidorMedido r;
  r.entrada = std::string(acesso::aparar_brancos(entrada));
  const ResolucaoDaEntrada res = resolver_entrada(buscar, entrada);
  r.nome = res.nome;
  if (res.erro || !res.destino) {
    r.erro = res.erro;
    return r;
  }
  r.por_proxy = res.destino->por_proxy;
  r.endereco = res.destino->host + ":" + std::to_string(res.destino->porta);
  std::vector<double> tempos;
  for (int i = 0; i < TENTATIVAS; ++i) {
    if (auto t = cronometrar_conexao(res.destino->host, res.destino->porta)) tempos.push_back(*t);
    so::relogio().dormir(PAUSA_ENTRE_TENTATIVAS);
  }
  // Two failures in five leave three times, so (5 - 3) * 100 / 5 = 40.
  r.falhas_pct = static_cast<double>(TENTATIVAS - static_cast<int>(tempos.size())) * 100.0 / TENTATIVAS;
  if (tempos.empty()) {
    r.erro = "O servidor não aceitou conexão (fora do ar, ou a porta não é a do jogo).";
  } else {
    std::sort(tempos.begin(), tempos.end());
    // The median, so one slow attempt doesn't set the ping. With an even count it is the upper
    // middle: four times give index 2.
    r.ping_ms = tempos[tempos.size() / 2];
  }
  return r;
}

}  // namespace

// The order of the tests decides the reading. Trailing slashes and the scheme go first so that a
// pasted link matches the join prefix, and a link with a bad code is refused at once instead of
// being tried as a host.
EntradaLida ler_entrada_de_servidor(std::string_view texto) {
  std::string_view t = acesso::aparar_brancos(texto);
  while (t.ends_with('/')) t.remove_suffix(1);
  t = sem_prefixo_repetido(sem_prefixo_repetido(t, "https://"), "http://");
  const std::string link = std::string(HOST_DO_LINK_DO_FIVEM) + "/join/";
  if (t.starts_with(link)) {
    const std::string_view codigo = t.substr(link.size());
    if (e_codigo(codigo)) return CodigoLido{std::string(codigo)};
    return NaoReconhecida{};
  }
  t = acesso::aparar_brancos(sem_prefixo_repetido(t, "connect "));
  std::string_view host = t;
  std::uint16_t porta = PORTA_PADRAO_DO_FIVEM;
  // Splits only at a lone colon. Text with several, such as an IPv6 address, stays whole and then
  // fails the host's character test.
  if (const auto p = t.rfind(':'); p != std::string_view::npos && t.substr(0, p).find(':') == std::string_view::npos) {
    host = t.substr(0, p);
    const auto lida = ler_porta_decimal(t.substr(p + 1));
    if (!lida) return NaoReconhecida{};
    porta = *lida;
  }
  // The dot separates a host from a code. The code test below takes the whole text, port included,
  // so "abcd" is a code but "abcd:80" is not recognised.
  if (host.find('.') != std::string_view::npos &&
      std::all_of(host.begin(), host.end(), [](char c) { return alfanumerico(c) || c == '-' || c == '.'; }))
    return EnderecoLido{std::string(host), porta};
  if (e_codigo(t)) return CodigoLido{std::string(t)};
  return NaoReconhecida{};
}

std::optional<DestinoDoServidor> ponto_de_conexao_da_lista(std::string_view texto) {
  // Must come before ler_entrada_de_servidor, which strips the scheme and would lose the sign that
  // this is a proxy. A port written in the URL is dropped in favour of 443.
  if (texto.starts_with("https://") || texto.starts_with("http://")) {
    std::string_view resto = texto.substr(texto.find("://") + 3);
    // find gives npos, the largest value, when a mark is absent, so min picks whichever comes
    // first and keeps the whole rest when there is neither.
    resto = resto.substr(0, std::min(resto.find(':'), resto.find('/')));
    if (resto.empty()) return std::nullopt;
    return DestinoDoServidor{std::string(resto), 443, true};
  }
  const EntradaLida lida = ler_entrada_de_servidor(texto);
  if (const auto* e = std::get_if<EnderecoLido>(&lida)) return DestinoDoServidor{e->host, e->porta, false};
  return std::nullopt;
}

// Colour marks go in a first pass so that blanks on both sides of one become neighbours and
// collapse: "^1 A ^2 B " ends as "A B". A caret without a digit after it stays.
std::string limpar_nome_do_servidor(std::string_view texto) {
  std::string sem_cores;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '^' && i + 1 < texto.size() && digito(texto[i + 1])) {
      ++i;
      continue;
    }
    sem_cores.push_back(texto[i]);
  }
  std::string r;
  bool branco_pendente = false;
  for (std::size_t i = 0; i < sem_cores.size();) {
    if (const std::size_t n = acesso::detalhe::branco_em(sem_cores, i)) {
      // The space is written only when more text follows, which drops trailing blanks; an empty r
      // drops leading ones.
      branco_pendente = !r.empty();
      i += n;
      continue;
    }
    if (branco_pendente) r.push_back(' ');
    branco_pendente = false;
    r.push_back(sem_cores[i++]);
  }
  return r;
}

// The returned function shares ownership of the client, so it can outlive the caller's pointer.
// pingar_servidores calls it from several threads at once.
BuscarNaLista buscar_na_lista_do_fivem(std::shared_ptr<so::ClienteHttps> cliente) {
  return [cliente = std::move(cliente)](std::string_view codigo) -> std::optional<RespostaDaLista> {
    // Only a join code (letters and digits) gets here, so it enters the path as it is.
    if (!cliente || !e_codigo(codigo)) return std::nullopt;
    auto r = cliente->pedir(pedido_da_rede(
        "GET", "https://" + std::string(HOST_DA_LISTA_DO_FIVEM) + "/api/servers/single/" + std::string(codigo),
        LIMITE_DA_LISTA, TETO_DA_RESPOSTA_DA_LISTA));
    if (!r) return std::nullopt;
    return RespostaDaLista{r->status, std::move(r->corpo)};
  };
}

// An error means the list gave no usable reply. Valid JSON without the expected fields is a
// success with empty members, which resolver_entrada reports as a missing address.
Resultado<AchadoNaLista> ler_resposta_da_lista(const std::optional<RespostaDaLista>& resposta) {
  if (!resposta || resposta->corpo.size() > TETO_DA_RESPOSTA_DA_LISTA)
    return std::unexpected(std::string(SEM_RESPOSTA_DA_LISTA));
  if (resposta->status == 404)
    return std::unexpected(
        std::string("Esse código não está na lista do FiveM agora (servidor fora do ar ou código errado)."));
  if (resposta->status < 200 || resposta->status > 299) return std::unexpected(std::string(SEM_RESPOSTA_DA_LISTA));
  auto lido = json::analisar(resposta->corpo);
  if (!lido) return std::unexpected(std::string(SEM_RESPOSTA_DA_LISTA));
  AchadoNaLista a;
  if (!lido->is_object()) return a;
  const auto dados = lido->find("Data");
  if (dados == lido->end() || !dados->is_object()) return a;
  if (auto h = dados->find("hostname"); h != dados->end() && h->is_string()) {
    std::string nome = limpar_nome_do_servidor(h->get_ref<const std::string&>());
    if (!nome.empty()) a.nome = std::move(nome);
  }
  if (auto pontos = dados->find("connectEndPoints"); pontos != dados->end() && pontos->is_array())
    for (const auto& p : *pontos)
      if (p.is_string()) {
        // Only the first string endpoint counts: if it is refused or unreadable, later ones are
        // not tried.
        a.destino = destino_permitido(ponto_de_conexao_da_lista(p.get_ref<const std::string&>()));
        break;
      }
  return a;
}

// On return exactly one of destino and erro is set.
ResolucaoDaEntrada resolver_entrada(const BuscarNaLista& buscar, std::string_view entrada) {
  ResolucaoDaEntrada r;
  const EntradaLida lida = ler_entrada_de_servidor(entrada);
  if (const auto* e = std::get_if<EnderecoLido>(&lida)) {
    r.destino = DestinoDoServidor{e->host, e->porta, false};
  } else if (const auto* c = std::get_if<CodigoLido>(&lida)) {
    auto achado = ler_resposta_da_lista(buscar ? buscar(c->codigo) : std::nullopt);
    if (!achado) {
      r.erro = std::move(achado.error());
    } else {
      r.nome = std::move(achado->nome);
      r.destino = std::move(achado->destino);
      if (!r.destino) r.erro = std::string(SEM_ENDERECO_NA_LISTA);
    }
  } else {
    r.erro = mensagem_nao_reconhecida();
  }
  return r;
}

// The time is the one conectar_tcp returns, so name resolution isn't part of it. A host name is
// resolved again on every attempt.
std::optional<double> cronometrar_conexao(const std::string& host, std::uint16_t porta) {
  auto ip = so::ler_endereco_ip(host);
  // A name that leads to this machine or to no single host is never connected to.
  if (!ip) {
    ip = achar_endereco(host);
    if (ip && endereco_proibido_na_lista(*ip)) return std::nullopt;
  }
  so::Rede* rede = so::rede();
  if (!ip || !rede) return std::nullopt;
  const auto t = rede->conectar_tcp(*ip, porta, LIMITE_DA_CONEXAO);
  if (!t) return std::nullopt;
  return std::chrono::duration<double, std::milli>(*t).count();
}

Resultado<std::vector<ServidorMedido>> pingar_servidores(const std::vector<std::string>& entradas,
                                                        const BuscarNaLista& buscar) {
  std::vector<std::string> guardadas;
  for (const auto& e : entradas) {
    if (acesso::aparar_brancos(e).empty()) continue;
    guardadas.push_back(e);
    // Blank entries don't use up the limit; from the thirteenth filled one on, entries are
    // ignored.
    if (guardadas.size() == ENTRADAS_POR_CHAMADA) break;
  }
  if (guardadas.empty()) return std::unexpected(std::string("Cole pelo menos um servidor."));
  // Sized before any thread starts and not resized afterwards, since each thread writes through a
  // reference to its own element.
  std::vector<ServidorMedido> r(guardadas.size());
  std::vector<std::thread> tarefas;
  tarefas.reserve(guardadas.size());
  for (std::size_t i = 0; i < guardadas.size(); ++i) {
    r[i].entrada = std::string(acesso::aparar_brancos(guardadas[i]));
    // A measurement that ends abnormally still answers its entry.
    r[i].erro = "A medida deste servidor não terminou.";
    try {
      tarefas.emplace_back(so::na_plataforma_atual([&buscar, &entrada = guardadas[i], &saida = r[i]] {
        // An exception leaving a thread would end the process. The assignment happens only after a
        // complete measurement, so swallowing it here leaves the record set above.
        try {
          saida = medir_servidor(buscar, entrada);
        } catch (...) {
        }
      }));
    } catch (const std::exception&) {
      // No thread for this one: it keeps its "não terminou" record.
    }
  }
  // Joining must precede the sort and the return: the threads still write to r and read guardadas
  // and buscar by reference.
  for (auto& t : tarefas) t.join();
  // Unmeasured servers go last and keep their input order: pings of none, 80 and 30 become 30, 80,
  // none.
  std::stable_sort(r.begin(), r.end(), [](const ServidorMedido& a, const ServidorMedido& b) {
    if (a.ping_ms && b.ping_ms) return *a.ping_ms < *b.ping_ms;
    return a.ping_ms.has_value() && !b.ping_ms.has_value();
  });
  return r;
}

}  // namespace quelmo::rede
