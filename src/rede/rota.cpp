/*
 * Measures the route to a server and says in one sentence where its trouble begins. One thread per
 * TTL sends echoes, and the answers are gathered into hops. The hops then get network names, then
 * a segment (home, operator, path, server), then a verdict; each stage reads what the one before
 * it wrote, so the order is fixed. The measuring functions do the blocking work, while the stages
 * after them work on plain data and can be run without a network.
 */
#include "rede/rota.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <thread>
#include <tuple>

#include "rede/placa_da_internet.hpp"
#include "so/plataforma.hpp"
#include "so/relogio.hpp"

namespace quelmo::rede {

namespace {

bool prefixo_v4(const so::EnderecoIp& e, std::uint8_t a, std::uint8_t b, unsigned bits) {
  if (e.v6) return false;
  const std::uint32_t v = std::uint32_t{e.bytes[0]} << 24 | std::uint32_t{e.bytes[1]} << 16 |
                          std::uint32_t{e.bytes[2]} << 8 | e.bytes[3];
  const std::uint32_t rede = std::uint32_t{a} << 24 | std::uint32_t{b} << 16;
  const std::uint32_t mascara = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (v & mascara) == (rede & mascara);
}

// `primeiro` is compared unmasked, so it must have no bits outside `mascara`. With 0xfc and 0xfe,
// both fc and fd match.
bool prefixo_v6(const so::EnderecoIp& e, std::uint8_t primeiro, std::uint8_t mascara) {
  return e.v6 && (e.bytes[0] & mascara) == primeiro;
}

so::EnderecoIp endereco_v4(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return so::ipv4(a, b, c, 0); }

// Whole number, halves to the even neighbour.
std::string inteiro_da_rota(double x) { return std::to_string(static_cast<long long>(std::nearbyint(x))); }


}  // namespace

// True only for addresses worth asking a public registry about: private, shared, loopback,
// link-local, multicast, reserved and documentation ranges have no operator to find.
bool vale_consultar_operadora(const so::EnderecoIp& e) {
  if (e.v6) {
    so::EnderecoIp laco;
    laco.v6 = true;
    laco.bytes[15] = 1;
    if (e.zerado() || e == laco) return false;
    if (e.bytes[0] == 0xff) return false;
    // The link-local range is ten bits long, so the top two bits of the second byte count as well:
    // fe80 to febf.
    if (e.bytes[0] == 0xfe && (e.bytes[1] & 0xc0) == 0x80) return false;
    return !prefixo_v6(e, 0xfc, 0xfe);
  }
  struct Faixa {
    std::uint8_t a, b;
    unsigned bits;
  };
  // Two leading bytes are enough here because no prefix is longer than 16 bits; the /24 ranges are
  // compared separately below.
  static constexpr Faixa FORA[] = {{0, 0, 8},     {10, 0, 8},    {100, 64, 10},  {127, 0, 8},
                                   {169, 254, 16}, {172, 16, 12}, {192, 168, 16}, {224, 0, 4}, {240, 0, 4}};
  for (const auto& f : FORA)
    if (prefixo_v4(e, f.a, f.b, f.bits)) return false;
  // The documentation /24s.
  for (const auto& d : {endereco_v4(192, 0, 2), endereco_v4(198, 51, 100), endereco_v4(203, 0, 113)})
    if (!e.v6 && e.bytes[0] == d.bytes[0] && e.bytes[1] == d.bytes[1] && e.bytes[2] == d.bytes[2]) return false;
  return true;
}

// Private or link-local addresses in either family. Loopback is not included, nor is the shared
// range of carrier NAT, which has its own test below.
bool endereco_local(const so::EnderecoIp& e) {
  if (e.v6) return prefixo_v6(e, 0xfc, 0xfe) || (e.bytes[0] == 0xfe && (e.bytes[1] & 0xc0) == 0x80);
  return prefixo_v4(e, 10, 0, 8) || prefixo_v4(e, 172, 16, 12) || prefixo_v4(e, 192, 168, 16) ||
         prefixo_v4(e, 169, 254, 16);
}

bool endereco_compartilhado(const so::EnderecoIp& e) { return prefixo_v4(e, 100, 64, 10); }

// Groups the probes by TTL into hops with loss, times, variation and address. It relies on the
// probes of each TTL being in send order, since the variation compares neighbours.
std::vector<SaltoMedido> montar_saltos(const std::vector<Sonda>& respostas) {
  std::optional<std::uint8_t> ttl_do_destino;
  // Echoes with a larger TTL reach the target too and would repeat it as extra hops. If it
  // answered at 9, 10 and 11, the route ends at 9.
  for (const auto& s : respostas)
    if (s.respondeu() && (!ttl_do_destino || s.ttl < *ttl_do_destino)) ttl_do_destino = s.ttl;

  std::vector<SaltoMedido> saltos;
  // The counter is wider than a TTL: in eight bits it would wrap after 255 and the loop would not
  // end.
  for (unsigned ttl = 0; ttl <= 255; ++ttl) {
    if (ttl_do_destino && ttl > *ttl_do_destino) break;
    std::vector<const Sonda*> deste;
    for (const auto& s : respostas)
      if (s.ttl == ttl) deste.push_back(&s);
    // A TTL never probed makes no hop, which also keeps the loss division below away from zero.
    if (deste.empty()) continue;
    SaltoMedido h;
    h.numero = static_cast<std::uint8_t>(ttl);
    h.enviados = static_cast<std::uint32_t>(deste.size());
    std::vector<std::uint32_t> tempos;
    for (const auto* s : deste)
      if (s->tipo && s->ms) tempos.push_back(*s->ms);
    h.respondidos = static_cast<std::uint32_t>(tempos.size());
    h.perda_pct = static_cast<double>(h.enviados - h.respondidos) * 100.0 / static_cast<double>(h.enviados);
    if (!tempos.empty()) {
      // Sorted in a copy, because the variation below needs the send order.
      auto ordenados = tempos;
      std::sort(ordenados.begin(), ordenados.end());
      h.melhor_ms = ordenados.front();
      // With an even count this takes the upper of the two middle values: 10, 12, 30, 40 gives 30.
      h.mediana_ms = ordenados[ordenados.size() / 2];
      h.pior_ms = ordenados.back();
    }
    if (tempos.size() >= 2) {
      double soma = 0;
      // 20, 30, 25 gives (10 + 5) / 2 = 7.5 ms. A lost probe between two answers is skipped, and
      // the answers on either side form the pair.
      for (std::size_t k = 1; k < tempos.size(); ++k)
        soma += std::abs(static_cast<double>(tempos[k]) - static_cast<double>(tempos[k - 1]));
      h.jitter_ms = soma / static_cast<double>(tempos.size() - 1);
    }
    // The most frequent answering address; a tie goes to the one heard first.
    std::size_t melhor = 0;
    for (std::size_t i = 0; i < deste.size(); ++i) {
      if (!deste[i]->de) continue;
      const auto vezes = static_cast<std::size_t>(
          std::count_if(deste.begin(), deste.end(), [&](const Sonda* o) { return o->de == deste[i]->de; }));
      if (vezes > melhor) {
        melhor = vezes;
        h.endereco = deste[i]->de;
      }
    }
    saltos.push_back(std::move(h));
  }
  // When the target never answered, the silent hops at the end say nothing and are dropped. Silent
  // hops between answering ones stay, so the numbering still shows the gap.
  if (!ttl_do_destino)
    while (!saltos.empty() && saltos.back().respondidos == 0) saltos.pop_back();
  return saltos;
}

void nomear_operadoras(std::vector<SaltoMedido>& saltos, const TabelaDeOperadoras& tabela) {
  for (auto& h : saltos) {
    if (!h.endereco) continue;
    for (const auto& [e, o] : tabela)
      if (e == *h.endereco) {
        h.asn = o.asn;
        h.operadora = o.nome;
        break;
      }
  }
}

void marcar_trechos(std::vector<SaltoMedido>& saltos, const so::EnderecoIp& destino, bool por_tunel) {
  bool em_casa = true;
  // Through a tunnel the first public hop is not the player's operator, so it is treated as
  // already settled with no ASN; public hops then become `internet`.
  bool operadora_definida = por_tunel;
  std::optional<std::uint32_t> asn_da_operadora;
  bool saiu_da_operadora = false;
  using T = TrechoDaRota;
  for (auto& h : saltos) {
    if (!h.endereco) {
      h.trecho = T::sem_resposta;
    } else if (*h.endereco == destino) {
      // Tested before the local ranges, so a target inside the home network is still the server.
      h.trecho = T::servidor;
    } else if (em_casa && endereco_local(*h.endereco)) {
      h.trecho = por_tunel ? T::tunel : T::casa;
    } else if (endereco_local(*h.endereco) || endereco_compartilhado(*h.endereco)) {
      // A private address met after leaving home belongs to the provider's network, not to the
      // house. A shared address ends the home part by itself.
      h.trecho = saiu_da_operadora ? T::caminho : !por_tunel ? T::operadora : T::internet;
      em_casa = false;
    } else if (!operadora_definida) {
      // The first public hop counts as the operator even without a known ASN; later public hops
      // then cannot be compared with it and become `internet`.
      h.trecho = T::operadora;
      asn_da_operadora = h.asn;
      operadora_definida = true;
      em_casa = false;
    } else if (!asn_da_operadora) {
      h.trecho = T::internet;
    } else if (!h.asn) {
      h.trecho = saiu_da_operadora ? T::caminho : T::internet;
    } else if (saiu_da_operadora || *h.asn != *asn_da_operadora) {
      // Leaving is final: a later hop with the operator's ASN is still marked as path.
      h.trecho = T::caminho;
      saiu_da_operadora = true;
    } else {
      h.trecho = T::operadora;
    }
  }
}

// Returns a fragment that follows "começa " in the verdict's sentence, so it starts in lower case
// and carries no final full stop.
std::string onde_esta_o_problema(TrechoDaRota trecho, std::uint8_t salto, const std::optional<std::string>& operadora) {
  const std::string n = std::to_string(salto);
  switch (trecho) {
    case TrechoDaRota::casa:
      return "na sua casa (salto " + n + "): roteador ou Wi-Fi. Teste no cabo ou perto do roteador; reiniciar o roteador também vale";
    case TrechoDaRota::tunel:
      return "dentro do túnel da VPN (salto " + n +
             "): pode ser a VPN ou a sua conexão por baixo dela. Desligue a VPN e meça de novo para separar";
    case TrechoDaRota::operadora:
      return "na sua operadora" + (operadora ? " (" + *operadora + ")" : std::string()) + " (salto " + n +
             "): não é o seu PC nem a sua casa. Vale reclamar com ela mostrando este resultado";
    case TrechoDaRota::internet:
      return "fora da sua casa, no salto " + n + " (na operadora ou depois dela): não é o seu PC nem a sua casa";
    case TrechoDaRota::caminho:
      return "no caminho entre a sua operadora e o servidor" + (operadora ? ", na rede " + *operadora : std::string()) +
             " (salto " + n + "): fora da sua casa e da sua operadora; costuma passar sozinho";
    case TrechoDaRota::servidor:
      return "no próprio servidor: a rota até ele está limpa";
    case TrechoDaRota::sem_resposta:
      break;
  }
  return "a partir do salto " + n;
}

// The last answering hop decides, because trouble that matters continues to the end of the route;
// loss seen only midway goes to the remark instead. Loss is examined before variation, and the
// first that qualifies becomes the verdict.
JulgamentoDaRota julgar_rota(const std::vector<SaltoMedido>& saltos, bool chegou) {
  using Tipo = VereditoDoTeste::Tipo;
  JulgamentoDaRota j;
  std::vector<const SaltoMedido*> resp;
  for (const auto& h : saltos)
    if (h.respondidos > 0) resp.push_back(&h);

  const auto problema = [&](const SaltoMedido& s, bool de_perda, double tamanho) {
    j.veredito = {Tipo::Problema, de_perda, s.trecho, s.numero, s.operadora, tamanho};
  };
  if (resp.empty()) {
    j.veredito.tipo = Tipo::NaoMediu;
  } else {
    const SaltoMedido& ultimo = *resp.back();
    bool decidido = false;
    if (ultimo.perda_pct >= 10.0) {
      const double metade = 0.5 * ultimo.perda_pct;
      const SaltoMedido* inicio = &ultimo;
      // Walks back while the loss is at least half of the final one. With 0, 12, 20 and 20 % the
      // half is 10, so the problem starts at the 12 % hop, while the sentence reports the final 20
      // %.
      for (auto it = resp.rbegin(); it != resp.rend() && (*it)->perda_pct >= metade; ++it) inicio = *it;
      // If the target stayed silent and only the last hop shows loss, that hop may just be sparing
      // its ping replies. No loss verdict is given, and the variation is still examined.
      if (chegou || inicio != &ultimo) {
        problema(*inicio, true, ultimo.perda_pct);
        decidido = true;
      }
    }
    if (!decidido && ultimo.jitter_ms && *ultimo.jitter_ms >= 15.0) {
      const double metade = 0.5 * *ultimo.jitter_ms;
      const SaltoMedido* inicio = &ultimo;
      for (auto it = resp.rbegin(); it != resp.rend(); ++it) {
        // Fewer than two answers give no variation; such a hop is passed over rather than ending
        // the walk.
        if (!(*it)->jitter_ms) continue;
        if (*(*it)->jitter_ms < metade) break;
        inicio = *it;
      }
      if (chegou || inicio != &ultimo)
        problema(*inicio, false, *ultimo.jitter_ms);
      else
        j.veredito = {Tipo::ServidorNaoResponde, false, TrechoDaRota::sem_resposta, ultimo.numero, {}, 0};
      decidido = true;
    }
    if (!decidido) {
      if (chegou)
        j.veredito.tipo = Tipo::Limpa;
      else
        j.veredito = {Tipo::ServidorNaoResponde, false, TrechoDaRota::sem_resposta, ultimo.numero, {}, 0};
    }
  }

  const auto& v = j.veredito;
  switch (v.tipo) {
    case Tipo::Limpa:
      j.frase = "Rota limpa até o servidor: nenhum trecho perde pacote nem varia a ponto de se sentir no jogo.";
      break;
    case Tipo::NaoMediu:
      j.frase = "Nenhum salto respondeu: sem rede agora, ou o ping está bloqueado no seu roteador ou firewall.";
      break;
    case Tipo::Problema: {
      const std::string onde = onde_esta_o_problema(v.trecho, v.salto.value_or(0), v.operadora);
      j.frase = v.de_perda ? inteiro_da_rota(v.tamanho) + "% dos pacotes se perdem, e a perda começa " + onde + "."
                           : "O ping varia " + inteiro_da_rota(v.tamanho) + " ms de um pacote para o outro, e a variação começa " +
                                 onde + ".";
      break;
    }
    case Tipo::ServidorNaoResponde:
      j.frase = "O servidor não responde ping (comum em servidor de jogo com proteção contra ataque). Até o último salto que respondeu (" +
                std::to_string(v.salto.value_or(0)) + "), a rota está limpa.";
      break;
  }

  if (!resp.empty()) {
    // With a loss verdict, the hops from its start onwards are part of the problem and must not be
    // excused in the remark.
    const unsigned limite = v.tipo == Tipo::Problema && v.de_perda ? v.salto.value_or(255) : 255;
    std::vector<std::string> nomeados;
    for (const auto* h : resp)
      if (h->numero < resp.back()->numero && h->numero < limite && h->perda_pct >= 10.0)
        nomeados.push_back(std::to_string(h->numero));
    if (nomeados.size() == 1) {
      j.observacao = "O salto " + nomeados[0] + " mostra";
    } else if (nomeados.size() > 1) {
      std::string a;
      // Hops 3, 5 and 7 read "3, 5 e 7".
      for (std::size_t i = 0; i + 1 < nomeados.size(); ++i) a += (i ? ", " : "") + nomeados[i];
      j.observacao = "Os saltos " + a + " e " + nomeados.back() + " mostram";
    }
    if (j.observacao) *j.observacao += " perda que não continua nos seguintes: é o roteador poupando resposta de ping, não perda.";
  }
  // The credit for the operator data is due only when some hop carries a name from it.
  if (std::any_of(saltos.begin(), saltos.end(), [](const SaltoMedido& h) { return h.operadora.has_value(); }))
    j.atribuicao = std::string(ATRIBUICAO_DAS_OPERADORAS);
  return j;
}

ResultadoDaRota montar_resultado_da_rota(const so::EnderecoIp& destino, const std::vector<Sonda>& respostas,
                                         bool por_tunel, const TabelaDeOperadoras& operadoras) {
  ResultadoDaRota r;
  r.destino = destino;
  r.chegou = std::any_of(respostas.begin(), respostas.end(), [](const Sonda& s) { return s.respondeu(); });
  r.saltos = montar_saltos(respostas);
  nomear_operadoras(r.saltos, operadoras);
  marcar_trechos(r.saltos, destino, por_tunel);
  auto j = julgar_rota(r.saltos, r.chegou);
  r.veredito = std::move(j.veredito);
  r.frase = std::move(j.frase);
  r.observacao = std::move(j.observacao);
  r.atribuicao = std::move(j.atribuicao);
  return r;
}

std::vector<Sonda> sondar_rota(const so::EnderecoIp& destino) {
  // One start time for all threads, so their slots within each second are laid out from the same
  // origin.
  const so::Duracao inicio = so::relogio().monotonico();
  TetoDeSaltos teto{SALTOS_DA_ROTA};
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock.
  std::vector<std::vector<Sonda>> por_ttl(SALTOS_DA_ROTA);
  std::vector<std::thread> linhas;
  bool todas_partiram = true;
  try {
    for (std::uint8_t t = 1; t <= SALTOS_DA_ROTA; ++t)
      linhas.emplace_back([&, t] {
        try {
          por_ttl[t - 1] = sondar_salto(inicio, teto, ECOS_POR_SALTO, destino, t);
        } catch (...) {
          por_ttl[t - 1].clear();  // this TTL contributes nothing; the others still count
        }
      });
  } catch (const std::exception&) {
    todas_partiram = false;
    // Zero is below every TTL in use.
    teto.store(0);  // the started ones stop before their next echo
  }
  // Also needed after a failed start: the threads use locals of this function, and destroying an
  // unjoined thread ends the process.
  for (auto& l : linhas) l.join();
  std::vector<Sonda> todas;
  // A route with TTLs missing would mislead, so nothing is returned; no hops then leads to the
  // `NaoMediu` verdict.
  if (!todas_partiram) return todas;
  for (auto& l : por_ttl) todas.insert(todas.end(), l.begin(), l.end());
  return todas;
}

// The same router answers many probes, so repeats are removed; the result is in a fixed order,
// IPv4 before IPv6 and then by bytes.
std::vector<so::EnderecoIp> enderecos_a_consultar(const std::vector<Sonda>& respostas) {
  std::vector<so::EnderecoIp> v;
  for (const auto& s : respostas)
    if (s.de && vale_consultar_operadora(*s.de) && std::find(v.begin(), v.end(), *s.de) == v.end()) v.push_back(*s.de);
  std::sort(v.begin(), v.end(), [](const so::EnderecoIp& a, const so::EnderecoIp& b) {
    return std::tie(a.v6, a.bytes) < std::tie(b.v6, b.bytes);
  });
  return v;
}

// `consultar` is called from several threads at once and must allow that; an empty one skips the
// lookups. A lookup that throws or finds nothing only leaves its hop unnamed.
ResultadoDaRota medir_rota(const so::EnderecoIp& destino, ConsultaDeOperadora consultar) {
  const auto respostas = sondar_rota(destino);
  TabelaDeOperadoras tabela;
  if (consultar) {
    // Lookups run together; each distinct address once.
    const auto enderecos = enderecos_a_consultar(respostas);
    // One slot per address, written by one thread and read after the joins.
    std::vector<std::optional<Operadora>> achadas(enderecos.size());
    std::vector<std::thread> linhas;
    try {
      for (std::size_t i = 0; i < enderecos.size(); ++i)
        linhas.emplace_back(so::na_plataforma_atual([&, i] {
          try {
            achadas[i] = consultar(enderecos[i]);
          } catch (...) {
          }
        }));
    } catch (const std::exception&) {
    }
    for (auto& l : linhas) l.join();
    for (std::size_t i = 0; i < enderecos.size(); ++i)
      if (achadas[i]) tabela.emplace_back(enderecos[i], std::move(*achadas[i]));
  }
  // Stays false when the adapter cannot be determined, so the route is then read as an ordinary
  // home connection.
  bool por_tunel = false;
  try {
    const auto placa = achar_placa_da_internet(destino);
    por_tunel = placa && placa->tipo == TipoDePlaca::Virtual;
  } catch (...) {
  }
  return montar_resultado_da_rota(destino, respostas, por_tunel, tabela);
}

// A written address is used as it is, without a name lookup; for a name, the first address found
// is taken.
std::optional<so::EnderecoIp> achar_endereco(std::string_view texto) {
  if (auto e = ler_endereco_da_rota(texto)) return e;
  so::Rede* rede = so::rede();
  if (!rede) return std::nullopt;
  auto achados = rede->resolver_nome(texto);
  if (!achados || achados->empty()) return std::nullopt;
  return achados->front();
}

std::optional<so::EnderecoIp> ler_endereco_da_rota(std::string_view texto) {
  if (auto e = so::ler_endereco_ip(texto)) return e;
  const auto dois_pontos = texto.rfind(':');
  if (dois_pontos == std::string_view::npos || texto.find('.') == std::string_view::npos) return std::nullopt;
  const auto v4 = so::ler_endereco_ip(texto.substr(dois_pontos + 1));
  // The part after the last colon must itself be an IPv4 address, otherwise the bytes used below
  // would not be its four numbers.
  if (!v4 || v4->v6) return std::nullopt;
  // The dotted tail becomes its two hex groups; the IPv6 reader checks the rest.
  std::string cabeca(texto.substr(0, dois_pontos + 1));
  // Two groups of at most four digits, the colon and the terminator take 10 characters.
  char grupos[16];
  std::snprintf(grupos, sizeof grupos, "%x:%x", v4->bytes[0] << 8 | v4->bytes[1], v4->bytes[2] << 8 | v4->bytes[3]);
  auto e = so::ler_endereco_ip(cabeca + grupos);
  if (!e || !e->v6) return std::nullopt;
  return e;
}

}  // namespace quelmo::rede
