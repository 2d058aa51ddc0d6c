/*
 * Answers pings from a model of delay, spread, loss and hop count instead of sending packets, and
 * converts that model to and from JSON. RedeSimulada::eco first applies the failures planned on
 * the machine, then copies the network state, builds a key for this send and lets simular_eco work
 * out the reply. simular_eco does no waiting itself; it returns the duration, and eco sleeps it on
 * the machine's clock. The random draws come from hashing the key, so no generator state is shared
 * between threads.
 */
#include "so/simulado/rede_simulada.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "so/simulado/contexto.hpp"
#include "so/simulado/maquina.hpp"
#include "so/simulado/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

using Json = nlohmann::ordered_json;

// Spreads a small change of input over all the bits, so consecutive counters give unrelated draws.
std::uint64_t misturar(std::uint64_t x) {  // splitmix64
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Uniform in [0, 1).
double uniforme(std::uint64_t chave, std::uint64_t canal) {
  // The shift leaves 53 bits, as many as a double holds exactly, so the result never rounds up to
  // 1. Mixing the channel gives separate draws from the same key.
  return static_cast<double>(misturar(chave ^ misturar(canal)) >> 11) * 0x1.0p-53;
}

// Box-Muller over channels 2 and 3; channel 1 is left for the loss draw. The floor on u1 keeps log
// away from zero and the result within about 7.4 either way.
double normal(std::uint64_t chave) {
  const double u1 = std::max(uniforme(chave, 2), 1e-12), u2 = uniforme(chave, 3);
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

// The router at hop `salto` (1 = the home router) of a route to `destino`.
EnderecoIp roteador(const EnderecoIp& destino, std::uint32_t salto) {
  EnderecoIp r;
  r.v6 = destino.v6;
  // Hop 3 of an IPv4 route is 100.64.3.1. The hop must fit in a byte, which holds for JSON models,
  // whose hop count stops at 255.
  if (!destino.v6) return salto <= 1 ? ipv4(192, 168, 0, 1) : ipv4(100, 64, static_cast<std::uint8_t>(salto), 1);
  if (salto <= 1) {
    r.bytes[0] = 0xfe, r.bytes[1] = 0x80, r.bytes[15] = 1;  // fe80::1
  } else {
    r.bytes[0] = 0x20, r.bytes[1] = 0x01, r.bytes[2] = 0x0d, r.bytes[3] = 0xb8;  // 2001:db8::<salto>
    r.bytes[15] = static_cast<std::uint8_t>(salto);
  }
  return r;
}

// Parsed addresses are compared by value, so the spelling does not matter; if either side is not
// an address, the names are compared.
bool mesmo_destino(const std::string& modelo, const std::string& destino) {
  const auto a = ler_endereco_ip(modelo), b = ler_endereco_ip(destino);
  return a && b ? *a == *b : mesmo_nome(modelo, destino);
}

class RedeSimulada : public Rede {
 public:
  explicit RedeSimulada(std::shared_ptr<Maquina> m) : m_(std::move(m)) {}

  RespostaDeEco eco(const PedidoDeEco& pedido) override {
    const std::string alvo = pedido.destino.texto();
    // The failure to open comes before the other checks and answers at once, without using any of
    // the timeout.
    if (auto f = efeito_em_codigo(*m_, "rede.abrir", alvo)) {
      RespostaDeEco r;
      r.handle_aberto = false;
      r.erro = *f;
      r.status = IP_GENERAL_FAILURE;
      return r;
    }
    if (auto efeito = m_->falha_para("rede.eco", alvo)) {
      RespostaDeEco r;
      if (efeito->tipo == EfeitoDeFalha::Tipo::Travar) {
        m_->travar();
        r.status = IP_REQ_TIMED_OUT;
      } else {
        // A planned failure other than a hang uses up the whole timeout before it answers. Its
        // code is the effect's own, or else a nonzero exit code, or else the general failure.
        m_->relogio().dormir(std::chrono::milliseconds(pedido.tempo_limite_ms));
        r.status = efeito->tipo == EfeitoDeFalha::Tipo::Codigo ? efeito->codigo
                   : efeito->codigo_de_saida                   ? efeito->codigo_de_saida
                                                               : IP_GENERAL_FAILURE;
      }
      r.erro = r.status;
      return r;
    }
    // A copy, so the sleep below does not happen inside consultar.
    const EstadoDaRede rede = m_->consultar([](const EstadoDaMaquina& e) { return e.rede; });
    // The counter is needed besides the time: two sends at the same instant of a clock that stands
    // still would otherwise draw the same reply.
    const std::uint64_t chave = misturar(static_cast<std::uint64_t>(m_->agora_utc_ns())) ^ misturar(++envios_);
    EcoSimulado s = simular_eco(rede, pedido, chave);
    if (s.duracao_ms) m_->relogio().dormir(std::chrono::milliseconds(s.duracao_ms));
    return s.resposta;
  }

 private:
  std::shared_ptr<Maquina> m_;
  std::atomic<std::uint64_t> envios_{0};
};

[[noreturn]] void errar(const std::string& onde, std::string_view o_que) {
  throw std::runtime_error("campo " + onde + ": " + std::string(o_que));
}

// A missing or null field leaves the destination untouched, so the caller's value serves as the
// default.
void ler_numero(const Json& j, const char* nome, double& destino, const std::string& onde) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return;
  if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0)
    errar(onde + "." + nome, "esperado um número finito, zero ou mais");
  destino = it->get<double>();
}

template <class T>
void ler_inteiro(const Json& j, const char* nome, T& destino, const std::string& onde) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return;
  // Negative numbers and fractions are not unsigned in the parser, so they fail here, as does a
  // value too large for T.
  if (!it->is_number_unsigned() || it->get<std::uint64_t>() > std::numeric_limits<T>::max())
    errar(onde + "." + nome, "esperado um inteiro sem sinal");
  destino = static_cast<T>(it->get<std::uint64_t>());
}

Json modelo_para_json(const ModeloDePing& m, bool com_destino) {
  Json j = Json::object();
  if (com_destino) j["destino"] = m.destino;
  j["ida_e_volta_ms"] = m.ida_e_volta_ms;
  j["espalho_ms"] = m.espalho_ms;
  j["perda_pct"] = m.perda_pct;
  j["saltos"] = m.saltos;
  return j;
}

// The model passed in supplies what the object leaves out. The limits are checked on the result,
// so inherited values are covered too.
ModeloDePing modelo_de_json(const Json& j, const std::string& onde, ModeloDePing m) {
  if (!j.is_object()) errar(onde, "esperado um objeto");
  ler_numero(j, "ida_e_volta_ms", m.ida_e_volta_ms, onde);
  ler_numero(j, "espalho_ms", m.espalho_ms, onde);
  ler_numero(j, "perda_pct", m.perda_pct, onde);
  if (m.perda_pct > 100) errar(onde + ".perda_pct", "vai de 0 a 100");
  ler_inteiro(j, "saltos", m.saltos, onde);
  if (m.saltos == 0 || m.saltos > 255) errar(onde + ".saltos", "vai de 1 a 255");
  return m;
}

}  // namespace

// The first match wins. The reference points into `rede`, which must outlive its use.
const ModeloDePing& modelo_de_ping(const EstadoDaRede& rede, const std::string& destino) {
  for (const auto& d : rede.destinos)
    if (mesmo_destino(d.destino, destino)) return d;
  return rede.ping;
}

EcoSimulado simular_eco(const EstadoDaRede& rede, const PedidoDeEco& pedido, std::uint64_t chave) {
  EcoSimulado s;
  RespostaDeEco& r = s.resposta;
  if (pedido.ttl == 0) {  // Windows refuses the options before sending
    r.erro = ERRO_PARAMETRO_INVALIDO;
    r.status = IP_GENERAL_FAILURE;
    return s;
  }
  const ModeloDePing& m = modelo_de_ping(rede, pedido.destino.texto());
  chave ^= misturar(rede.semente);
  // Clears the whole reply because the late check below calls it after the sender and status are
  // already filled in.
  auto perdido = [&] {
    r.respostas = 0;
    r.erro = IP_REQ_TIMED_OUT;
    r.status = IP_REQ_TIMED_OUT;
    r.de = {};
    r.ida_e_volta_ms = 0;
    r.ttl = 0;
    s.duracao_ms = pedido.tempo_limite_ms;
    return s;
  };
  // The draw is below 1, so a loss of 0 never drops and 100 drops every time.
  if (uniforme(chave, 1) * 100.0 < m.perda_pct) return perdido();
  const double base = std::max(0.0, m.ida_e_volta_ms);
  // The floor is half the base: with 20 ms, a spread of 4 and a draw of -3, the sum is 8 and the
  // result is 10.
  double ms = std::max(base * 0.5, base + std::max(0.0, m.espalho_ms) * normal(chave));
  const std::uint32_t saltos = std::max<std::uint32_t>(1, m.saltos);
  if (pedido.ttl < saltos) {
    // The delay shrinks with the part of the route covered: a TTL of 3 on 12 hops turns 40 ms into
    // 10.
    ms *= static_cast<double>(pedido.ttl) / saltos;
    r.status = IP_TTL_EXPIRED_TRANSIT;
    r.de = roteador(pedido.destino, pedido.ttl);
    r.ttl = 255;
  } else {
    r.status = IP_SUCCESS;
    r.de = pedido.destino;
    // A reply starts at 64 and loses one per router passed, so 12 hops show 53. The cap keeps it
    // at 1 or more.
    r.ttl = static_cast<std::uint8_t>(64 - std::min<std::uint32_t>(saltos - 1, 63));
  }
  if (ms > pedido.tempo_limite_ms) return perdido();
  r.respostas = 1;
  r.erro = ERRO_OK;
  // The reported time is cut and the slept time is rounded: 10.7 ms reports 10 and sleeps 11.
  r.ida_e_volta_ms = static_cast<std::uint32_t>(ms);
  s.duracao_ms = static_cast<std::uint32_t>(std::lround(ms));
  return s;
}

std::shared_ptr<Rede> criar_rede_simulada(std::shared_ptr<Maquina> maquina) {
  return std::make_shared<RedeSimulada>(std::move(maquina));
}

Json rede_para_json(const EstadoDaRede& r) {
  Json destinos = Json::array();
  for (const auto& d : r.destinos) destinos.push_back(modelo_para_json(d, true));
  return Json{{"ping", modelo_para_json(r.ping, false)}, {"destinos", std::move(destinos)}, {"semente", r.semente}};
}

void rede_de_json(const Json& j, EstadoDaRede& r) {
  const std::string onde = "$.rede";
  if (!j.is_object()) errar(onde, "esperado um objeto");
  // Everything is read into a fresh state and moved at the end, so an exception leaves `r` as it
  // was. The default ping is read before the destinations because they inherit from it.
  EstadoDaRede novo;
  if (auto it = j.find("ping"); it != j.end() && !it->is_null()) novo.ping = modelo_de_json(*it, onde + ".ping", {});
  if (auto it = j.find("destinos"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) errar(onde + ".destinos", "esperada uma lista");
    for (std::size_t i = 0; i < it->size(); ++i) {
      const std::string o = onde + ".destinos[" + std::to_string(i) + "]";
      const Json& d = (*it)[i];
      if (!d.is_object()) errar(o, "esperado um objeto");
      auto e = d.find("destino");
      if (e == d.end() || !e->is_string() || !ler_endereco_ip(e->get<std::string>()))
        errar(o + ".destino", "esperado um endereço IP");
      // An address without its own figures answers like the default, in what it does not say.
      ModeloDePing m = modelo_de_json(d, o, novo.ping);
      m.destino = e->get<std::string>();
      novo.destinos.push_back(std::move(m));
    }
  }
  ler_inteiro(j, "semente", novo.semente, onde);
  r = std::move(novo);
}

}  // namespace quelmo::so::simulado
