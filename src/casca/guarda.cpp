/*
 * Judges an HTTP request from its head alone and turns the verdict into a status and a sentence
 * for the person at the page. A raw head is first parsed into a PedidoAoGuarda; from there it
 * takes the same path as a request filled in by the caller. Access is judged first (host, method,
 * origin, then secret), and only an accepted request has its declared body length judged. The
 * judging keeps no state between calls: the port and secret it compares with come in the Guarda
 * argument, so the caller must fill that in before the first request.
 */
#include "casca/guarda.hpp"
#include "base/textos.hpp"
#include "casca/aleatorio.hpp"

#include <cstdlib>
#include <cstdio>

#include <fmt/format.h>

namespace quelmo::casca {

std::string nome_do_cookie(std::uint16_t porta) { return fmt::format("quelmo_segredo_{}", porta); }

bool iguais_em_tempo_constante(std::string_view a, std::string_view b) {
  // Different lengths answer at once. A secret from novo_segredo has 64 digits in each run, so
  // this tells nothing about its content.
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  // XOR leaves zero only for equal bytes and OR keeps each bit once set: 'a' ^ 'b' is 3, and no
  // later equal pair can clear it.
  for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

namespace {

// The value of one cookie in a Cookie header ("a=1; b=2").
std::optional<std::string_view> valor_do_cookie(std::string_view cabecalho, std::string_view nome) {
  // Looking for b in "a=1; b=2": the first pass takes "a=1" and leaves " b=2", the second trims
  // the blank and answers "2". With a repeated name the first one wins. The answer is a view into
  // the header, so it must not outlive it.
  while (!cabecalho.empty()) {
    auto fim = cabecalho.find(';');
    auto par = base::aparar_ascii(cabecalho.substr(0, fim));
    // The npos case needs its own branch: npos + 1 wraps to 0, and the loop would take the same
    // last pair forever.
    cabecalho = fim == std::string_view::npos ? std::string_view{} : cabecalho.substr(fim + 1);
    auto igual = par.find('=');
    if (igual != std::string_view::npos && par.substr(0, igual) == nome) return par.substr(igual + 1);
  }
  return std::nullopt;
}

// A Content-Length value: digits only, read up to where it passes the limit (then one above it).
std::optional<std::uint64_t> numero_do_tamanho(std::string_view t) {
  if (t.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Leaving here also prevents overflow, since n is never above the limit when it is multiplied
    // by ten. In "99999999x" the eighth digit passes 16777216, so the value counts as too large
    // and the x is never read.
    if (n > LIMITE_DO_CORPO) return LIMITE_DO_CORPO + 1;
  }
  return n;
}

// Told before the body is read, so nothing of a refused body is ever held: its length must be known
// up front (a body sent in chunks, or a POST saying nothing, would be read to its end first).
VereditoDaGuarda julgar_corpo(const PedidoAoGuarda& pedido, VereditoDaGuarda aceito) {
  if (pedido.transferencia) return VereditoDaGuarda::SemTamanho;
  // A GET without a length has no body to judge, so it keeps the verdict it came with; passing
  // `aceito` through preserves which of the two acceptances it was.
  if (pedido.tamanhos.empty()) return pedido.metodo == "POST" ? VereditoDaGuarda::SemTamanho : aceito;
  // Lengths are compared as text: "5" sent twice passes, while "5" and "05" count as different.
  const std::string& tamanho = pedido.tamanhos.front();
  // Two different lengths make it unclear where this request ends and the next begins.
  for (const auto& t : pedido.tamanhos)
    if (t != tamanho) return VereditoDaGuarda::MalFormado;
  const auto n = numero_do_tamanho(tamanho);
  if (!n) return VereditoDaGuarda::MalFormado;
  if (*n > LIMITE_DO_CORPO) return VereditoDaGuarda::CorpoGrandeDemais;
  return aceito;
}

VereditoDaGuarda julgar_acesso(const Guarda& guarda, const PedidoAoGuarda& pedido) {
  const std::string endereco = fmt::format("127.0.0.1:{}", guarda.porta);
  // The Host check is what stops a page of another site that renamed itself to 127.0.0.1 (DNS
  // rebinding) from reaching the bridge.
  if (pedido.host_repetido || !pedido.host || *pedido.host != endereco) return VereditoDaGuarda::HostErrado;
  // No preflight is ever answered, so no other origin can be let in by one.
  if (pedido.metodo != "GET" && pedido.metodo != "POST") return VereditoDaGuarda::MetodoRecusado;
  // A GET may come without an Origin, as a typed address does, and goes on to the secret; an
  // Origin that is present must match whatever the method.
  if (pedido.origem) {
    if (*pedido.origem != "http://" + endereco) return VereditoDaGuarda::OrigemErrada;
  } else if (pedido.metodo == "POST") {
    return VereditoDaGuarda::SemOrigem;
  }

  // Tells a wrong secret from a missing one. The three places are tried in turn and a mismatch
  // does not end the search: a wrong Authorization header with the right cookie is still accepted.
  bool ofereceu = false;
  if (pedido.autorizacao) {
    ofereceu = true;
    constexpr std::string_view portador = "Bearer ";
    if (pedido.autorizacao->starts_with(portador) &&
        iguais_em_tempo_constante(std::string_view(*pedido.autorizacao).substr(portador.size()), guarda.segredo))
      return VereditoDaGuarda::Aceito;
  }
  // A Cookie header holding only other cookies, such as one of another port, does not count as
  // offering a secret.
  if (pedido.cookie) {
    if (auto v = valor_do_cookie(*pedido.cookie, nome_do_cookie(guarda.porta))) {
      ofereceu = true;
      if (iguais_em_tempo_constante(*v, guarda.segredo)) return VereditoDaGuarda::Aceito;
    }
  }
  // On another path or method the query's secret is ignored, not judged wrong. As the cookie is
  // tried first, opening the entry address again with a valid cookie gives Aceito and no redirect.
  if (pedido.segredo_na_consulta && pedido.metodo == "GET" && pedido.caminho == "/") {
    ofereceu = true;
    if (iguais_em_tempo_constante(*pedido.segredo_na_consulta, guarda.segredo))
      return VereditoDaGuarda::AceitoPelaConsulta;
  }
  return ofereceu ? VereditoDaGuarda::SegredoErrado : VereditoDaGuarda::SemSegredo;
}

}  // namespace

VereditoDaGuarda julgar(const Guarda& guarda, const PedidoAoGuarda& pedido) {
  // Access goes first so that a caller without the secret gets the access refusal and hears
  // nothing about its body.
  const auto v = julgar_acesso(guarda, pedido);
  return aceito(v) ? julgar_corpo(pedido, v) : v;
}

namespace {

// The request a raw head describes; nothing when it cannot be read.
std::optional<PedidoAoGuarda> ler_cabeca(std::string_view cabeca) {
  // Each call takes one line off the front of `cabeca`, so calls must follow the order of the
  // head. A line counts only with its CRLF; a tail without one ends the reading.
  auto linha = [&cabeca]() -> std::optional<std::string_view> {
    const auto fim = cabeca.find("\r\n");
    if (fim == std::string_view::npos) return std::nullopt;
    auto l = cabeca.substr(0, fim);
    cabeca.remove_prefix(fim + 2);
    return l;
  };
  auto primeira = linha();
  if (!primeira) return std::nullopt;
  const auto e1 = primeira->find(' ');
  const auto e2 = e1 == std::string_view::npos ? e1 : primeira->find(' ', e1 + 1);
  // The request line must hold exactly two blanks. For "GET /x HTTP/1.1" they are at 3 and 6, so
  // the target is the two characters from 4, "/x".
  if (e2 == std::string_view::npos || primeira->find(' ', e2 + 1) != std::string_view::npos)
    return std::nullopt;
  PedidoAoGuarda p;
  p.metodo = primeira->substr(0, e1);
  const auto alvo = primeira->substr(e1 + 1, e2 - e1 - 1);
  const auto interrogacao = alvo.find('?');
  p.caminho = alvo.substr(0, interrogacao);
  if (interrogacao != std::string_view::npos) {
    auto consulta = alvo.substr(interrogacao + 1);
    // Stops at the first segredo= and takes its value as sent, without percent-decoding; the hex
    // digits of a secret need none.
    while (!consulta.empty() && !p.segredo_na_consulta) {
      const auto fim = consulta.find('&');
      const auto par = consulta.substr(0, fim);
      consulta = fim == std::string_view::npos ? std::string_view{} : consulta.substr(fim + 1);
      if (par.starts_with("segredo=")) p.segredo_na_consulta = par.substr(8);
    }
  }
  while (auto l = linha()) {
    if (l->empty()) break;
    const auto dois_pontos = l->find(':');
    // A folded line (leading blank) is obsolete and read differently by different servers.
    if (dois_pontos == std::string_view::npos || l->front() == ' ' || l->front() == '\t')
      return std::nullopt;
    const auto nome = l->substr(0, dois_pontos);
    const auto valor = base::aparar_ascii(l->substr(dois_pontos + 1));
    // Keeps the first value of a repeated header; later ones are dropped.
    auto guardar = [&](std::optional<std::string>& campo) {
      if (!campo) campo = valor;
    };
    if (base::iguais_sem_caixa_ascii(nome, "Host")) {
      // Must run before guardar fills the field, or a single Host header would mark itself as
      // repeated.
      if (p.host) p.host_repetido = true;
      guardar(p.host);
    } else if (base::iguais_sem_caixa_ascii(nome, "Origin")) {
      guardar(p.origem);
    } else if (base::iguais_sem_caixa_ascii(nome, "Cookie")) {
      guardar(p.cookie);
    } else if (base::iguais_sem_caixa_ascii(nome, "Authorization")) {
      guardar(p.autorizacao);
    } else if (base::iguais_sem_caixa_ascii(nome, "Content-Length")) {
      // All values are kept, not just the first, because julgar_corpo has to see whether they
      // differ.
      p.tamanhos.emplace_back(valor);
    } else if (base::iguais_sem_caixa_ascii(nome, "Transfer-Encoding")) {
      p.transferencia = true;
    }
  }
  return p;
}

}  // namespace

VereditoDaGuarda julgar_cabeca(const Guarda& guarda, std::string_view cabeca) {
  const auto p = ler_cabeca(cabeca);
  if (!p) return VereditoDaGuarda::MalFormado;
  return julgar(guarda, *p);
}

std::uint64_t tamanho_do_corpo(std::string_view cabeca) {
  const auto p = ler_cabeca(cabeca);
  // Parses the head again and reads the first length, which is enough after the guard: accepted
  // heads have equal ones. An unreadable head or number gives 0.
  if (!p || p->tamanhos.empty()) return 0;
  return numero_do_tamanho(p->tamanhos.front()).value_or(0);
}

bool aceito(VereditoDaGuarda v) {
  return v == VereditoDaGuarda::Aceito || v == VereditoDaGuarda::AceitoPelaConsulta;
}

int status_http(VereditoDaGuarda v) {
  // There is no default, so a compiler can warn when a new verdict has no status. The return after
  // the switch refuses a value outside the enumeration.
  switch (v) {
    case VereditoDaGuarda::Aceito: return 200;
    case VereditoDaGuarda::AceitoPelaConsulta: return 303;
    case VereditoDaGuarda::MetodoRecusado: return 405;
    case VereditoDaGuarda::MalFormado: return 400;
    case VereditoDaGuarda::SemTamanho: return 411;
    case VereditoDaGuarda::CorpoGrandeDemais: return 413;
    case VereditoDaGuarda::SemSegredo:
    case VereditoDaGuarda::SegredoErrado: return 401;
    case VereditoDaGuarda::HostErrado:
    case VereditoDaGuarda::OrigemErrada:
    case VereditoDaGuarda::SemOrigem: return 403;
  }
  return 403;
}

std::string_view texto_da_recusa(int status) {
  // 503 matches no verdict of the guard; it is for a caller that refuses on its own account. 400
  // and 405 get the closing sentence. The views point at literals, so they stay valid for the
  // whole run.
  switch (status) {
    case 401:
      return "O QUELMO recusou o pedido: esta página não tem o segredo do QUELMO que está aberto agora (ele foi "
             "aberto de novo?). Abra outra vez o endereço com ?segredo= que ele mostrou ao abrir.";
    case 403:
      return "O QUELMO recusou o pedido: ele só atende a página aberta pelo endereço http://127.0.0.1 que ele "
             "mostrou ao abrir. Abra a página por esse endereço.";
    case 411:
      return "O QUELMO recusou o pedido: ele não disse de antemão o tamanho do que enviava (Content-Length). "
             "Recarregue a página pelo endereço que ele mostrou ao abrir.";
    case 503:
      return "O QUELMO recusou o pedido: ele já está recebendo outros pedidos grandes agora. Nada foi lido nem "
             "feito; tente de novo daqui a pouco.";
    case 413:
      static_assert(LIMITE_DO_CORPO == 16ull * 1024 * 1024, "the text below names the limit");
      return "O QUELMO recusou o pedido: ele passava de 16 MiB, mais do que qualquer comando precisa. Nada foi lido "
             "nem feito.";
  }
  return "O QUELMO recusou um pedido que não soube ler. Recarregue a página pelo endereço que ele mostrou ao abrir.";
}

std::string novo_segredo() {
  std::uint8_t bytes[32];
  if (!bytes_aleatorios_do_sistema(bytes)) {
    // Without a CSPRNG there is no safe secret, and without one the bridge must not open.
    std::fprintf(stderr, "casca http: o gerador aleatório do sistema falhou\n");
    std::abort();
  }
  std::string hex;
  hex.reserve(64);
  // The zero padding keeps two digits per byte: 10 becomes "0a". Without it the length would vary.
  for (std::uint8_t b : bytes) hex += fmt::format("{:02x}", b);
  return hex;
}

}  // namespace quelmo::casca
