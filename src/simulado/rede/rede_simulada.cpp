/*
 * Plays the machine's network: adapters, Wi-Fi, TCP connects, name lookups and ICMP echoes, and
 * turns its state to JSON and back. Calls first ask the fault rules, then read the state, and
 * spend the modelled time on the machine's clock. Echoes and connects draw their noise from the
 * network's seed and a count of sends, so the same sequence of calls repeats its results. The echo
 * arithmetic stands apart from the client that sleeps and counts. The JSON readers fill a fresh or
 * copied state and replace the caller's at the end, so a bad field leaves it untouched.
 */
#include "simulado/rede/rede_simulada.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>
#include <numbers>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unistd.h>

#include "base/textos.hpp"
#include "so/posix/rede_posix.hpp"
#include "simulado/maquina/contexto.hpp"
#include "simulado/processos/hospedeiro.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

using Json = nlohmann::ordered_json;

// A one-to-one scrambling of 64 bits: nearby inputs such as the send counts 1, 2, 3 give unrelated
// outputs, and two different inputs never collide. The results depend on these exact constants, so
// changing one changes the draws of every machine.
std::uint64_t misturar(std::uint64_t x) {  // splitmix64
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Uniform in [0, 1).
double uniforme(std::uint64_t chave, std::uint64_t canal) {
  // The channel is scrambled before it is mixed in, so one key yields separate draws: channel 1
  // decides loss, 2 and 3 feed the normal draw. The shift keeps 53 bits, what a double holds
  // exactly, and the factor 2^-53 scales them below 1.
  return static_cast<double>(misturar(chave ^ misturar(canal)) >> 11) * 0x1.0p-53;
}

// A standard normal draw by the Box-Muller transform, from two uniform draws of the same key. The
// floor of 1e-12 keeps the logarithm finite when the first draw is zero, which also bounds the
// result to about 7.4 in size.
double normal(std::uint64_t chave) {
  const double u1 = std::max(uniforme(chave, 2), 1e-12), u2 = uniforme(chave, 3);
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

// The router at hop `salto` (1 = the home router) of a route to `destino`.
EnderecoIp roteador(const EnderecoIp& destino, std::uint32_t salto) {
  EnderecoIp r;
  r.v6 = destino.v6;
  if (!destino.v6) return salto <= 1 ? ipv4(192, 168, 0, 1) : ipv4(100, 64, static_cast<std::uint8_t>(salto), 1);
  if (salto <= 1) {
    r.bytes[0] = 0xfe, r.bytes[1] = 0x80, r.bytes[15] = 1;  // fe80::1
  } else {
    r.bytes[0] = 0x20, r.bytes[1] = 0x01, r.bytes[2] = 0x0d, r.bytes[3] = 0xb8;  // 2001:db8::<salto>
    r.bytes[15] = static_cast<std::uint8_t>(salto);
  }
  return r;
}

// Compares the parsed addresses, so the spelling does not matter; text that is not an address on
// either side falls back to a comparison of names.
bool mesmo_destino(const std::string& modelo, const std::string& destino) {
  const auto a = ler_endereco_ip(modelo), b = ler_endereco_ip(destino);
  return a && b ? *a == *b : mesmo_nome(modelo, destino);
}

// A list GetAdaptersAddresses fills: a fixed share of the buffer per adapter is near enough.
constexpr std::uint32_t BYTES_POR_ADAPTADOR = 1024;
constexpr CodigoDoSo ERRO_ESTADO_INVALIDO = 5023;  // ERROR_INVALID_STATE: the interface is not connected

std::vector<std::uint8_t> bytes_de(const std::string& t) { return {t.begin(), t.end()}; }

// One open WLAN handle. Its existence is an entry in the machine state, made by the constructor
// and removed by the destructor, and the entry carries the flag that says whether this handle
// holds background scanning off. The connection data is read from the state at each call and not
// kept here.
class ClienteWlanSimulado : public ClienteWlan {
 public:
  explicit ClienteWlanSimulado(std::shared_ptr<Maquina> m) : m_(std::move(m)) {
    const auto host = static_cast<std::uint32_t>(::getpid());
    // The start time goes with the process id, because the system reuses ids: a new process with
    // an old id must not pass for the owner of an old entry.
    const auto inicio = inicio_do_processo_do_host(host);
    (void)m_->anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      // Clients of processes that are gone closed with them.
      std::erase_if(e.rede.clientes_wlan, [](const ClienteWlanAberto& c) {
        // An entry can outlive its process when the process died without running the destructor,
        // so each new client sweeps those out.
        return !processo_do_host_vivo(c.pid_hospedeiro, c.inicio_hospedeiro);
      });
      // The id is taken and the counter advanced in the same change of state that adds the entry,
      // so the entry and the id kept here belong together.
      id_ = e.rede.proximo_cliente_wlan++;
      e.rede.clientes_wlan.push_back({id_, host, inicio, false});
      return {};
    });
  }

  // WlanCloseHandle: what the client switched off comes back.
  ~ClienteWlanSimulado() override {
    (void)m_->anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      // Removing the entry is enough to release its hold on scanning, because the scanning state
      // is worked out from the entries that remain.
      std::erase_if(e.rede.clientes_wlan, [&](const ClienteWlanAberto& c) { return c.id == id_; });
      return {};
    });
  }

  ResultadoDoSo<std::vector<Guid>> interfaces() override {
    if (auto f = efeito_em_codigo(*m_, "rede.wlan_interfaces", "*")) return erro(*f);
    const auto wifi = m_->consultar([](const EstadoDaMaquina& e) { return e.rede.wifi; });
    // A machine without Wi-Fi gives an empty list and no error; looking for a particular interface
    // is what fails.
    std::vector<Guid> r;
    if (wifi)
      if (auto g = guid_de(wifi->interface)) r.push_back(*g);
    return r;
  }

  ResultadoDoSo<std::optional<ConexaoWlan>> conexao_atual(const Guid& interface) override {
    auto wifi = desta(interface, "rede.wlan_conexao");
    if (!wifi) return erro(wifi.error());
    const WifiSimulado& w = *wifi;
    // Not connected needs both an empty name and a zero address. An access point that hides its
    // name still has an address and counts as connected.
    const bool zerado = std::all_of(w.bssid.begin(), w.bssid.end(), [](auto b) { return b == 0; });
    if (w.ssid.empty() && zerado) return erro(ERRO_ESTADO_INVALIDO);
    ConexaoWlan c;
    // Without the location permission Windows answers with the name and address blanked.
    if (w.localizacao_permitida) {
      c.ssid = bytes_de(w.ssid);
      c.bssid = w.bssid;
    }
    // The radio figures are answered with or without the location permission; just the name and
    // the address depend on it.
    c.tipo_phy = w.tipo_phy;
    c.qualidade = w.qualidade;
    c.recepcao_kbps = w.recepcao_kbps;
    c.envio_kbps = w.envio_kbps;
    return std::optional(c);
  }

  ResultadoDoSo<std::optional<std::vector<EntradaBss>>> lista_bss(const Guid& interface) override {
    auto wifi = desta(interface, "rede.wlan_lista");
    if (!wifi) return erro(wifi.error());
    // Unlike the current connection, which answers with blanks, the list is refused outright
    // without the permission.
    if (!wifi->localizacao_permitida) return erro(ERRO_ACESSO_NEGADO);
    std::vector<EntradaBss> r;
    for (const auto& p : wifi->ouvidos) r.push_back({bytes_de(p.ssid), p.bssid, p.frequencia_khz, p.rssi_dbm});
    return std::optional(std::move(r));
  }

  // Records the wish of this client alone. Turning scanning on here does not bring it back while
  // another live client still holds it off. The change is refused when the interface is not
  // connected.
  ResultadoDoSo<void> varredura_de_fundo(const Guid& interface, bool ligada) override {
    auto wifi = desta(interface, "rede.wlan_varredura");
    if (!wifi) return erro(wifi.error());
    const WifiSimulado& w = *wifi;
    const bool zerado = std::all_of(w.bssid.begin(), w.bssid.end(), [](auto b) { return b == 0; });
    if (w.ssid.empty() && zerado) return erro(ERRO_ESTADO_INVALIDO);
    return m_->mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      for (auto& c : e.rede.clientes_wlan)
        if (c.id == id_) c.varredura_desligada = !ligada;
      return {};
    });
  }

 private:
  // The check shared by the calls that name an interface. The interface is matched first and the
  // fault rule asked second, so an unknown interface gets the invalid handle code whatever the
  // rules say, and a rule's target is the text of the configured interface. Returns a copy the
  // caller can read freely.
  ResultadoDoSo<WifiSimulado> desta(const Guid& interface, std::string_view operacao) {
    const auto wifi = m_->consultar([](const EstadoDaMaquina& e) { return e.rede.wifi; });
    if (!wifi || guid_de(wifi->interface) != interface) return erro(ERRO_HANDLE_INVALIDO);
    if (auto f = efeito_em_codigo(*m_, operacao, wifi->interface)) return erro(*f);
    return *wifi;
  }

  std::shared_ptr<Maquina> m_;
  std::uint64_t id_ = 0;
};

// The network as the program sees it. It holds no network data of its own, just the count of sends
// and the count of echoes per destination and TTL; both start from zero with each object, so a new
// object replays the same draws from its beginning.
class RedeSimulada : public Rede {
 public:
  explicit RedeSimulada(std::shared_ptr<Maquina> m) : m_(std::move(m)) {}

  // One interface carries every route, so the destination serves just as the target of the fault
  // rules.
  ResultadoDoSo<std::uint32_t> melhor_interface(const EnderecoIp& destino) override {
    if (auto f = efeito_em_codigo(*m_, "rede.melhor_interface", destino.texto())) return erro(*f);
    const auto rota = m_->consultar([](const EstadoDaMaquina& e) { return e.rede.rota; });
    if (!rota) return erro(ERRO_NAO_ENCONTRADO);  // no adapter is connected to a network
    return *rota;
  }

  ListaDeAdaptadores adaptadores(std::uint32_t tamanho) override {
    // The size returned with a fault is double the one offered: a scripted overflow called with
    // 1024 bytes asks for 2048, which lets a caller's loop of growing buffers run on.
    if (auto f = efeito_em_codigo(*m_, "rede.adaptadores", "*")) return {*f, tamanho * 2, {}};
    const auto lista = m_->consultar([](const EstadoDaMaquina& e) { return e.rede.adaptadores; });
    // An empty list still asks for the room of one adapter, so a caller goes through the size step
    // before learning that there is no data. Two adapters need 2048 bytes.
    const auto necessario = static_cast<std::uint32_t>(std::max<std::size_t>(1, lista.size()) * BYTES_POR_ADAPTADOR);
    // The size check must come before the empty check, as a call with too small a buffer learns
    // just the size, whatever the list holds.
    if (tamanho < necessario) return {ERRO_BUFFER_ESTOURADO, necessario, {}};
    if (lista.empty()) return {ERRO_SEM_DADOS, 0, {}};
    ListaDeAdaptadores r;
    for (const auto& a : lista) {
      Adaptador x;
      x.indice_ipv4 = a.indice_ipv4;
      x.indice_ipv6 = a.indice_ipv6;
      x.nome_do_adaptador = a.nome_do_adaptador;
      // The state keeps text as UTF-8 while the adapter structure carries UTF-16, so these two
      // fields are converted.
      x.descricao = base::para_utf16(a.descricao);
      x.nome_amigavel = base::para_utf16(a.nome_amigavel);
      x.tipo = a.tipo;
      x.envio_bps = a.envio_bps;
      x.recepcao_bps = a.recepcao_bps;
      r.adaptadores.push_back(std::move(x));
    }
    return r;
  }

  ResultadoDoSo<std::unique_ptr<ClienteWlan>> abrir_wlan() override {
    // The fault is asked before the client is built, so a failed open leaves no entry in the
    // machine state.
    if (auto f = efeito_em_codigo(*m_, "rede.wlan_abrir", "*")) return erro(*f);
    return std::unique_ptr<ClienteWlan>(std::make_unique<ClienteWlanSimulado>(m_));
  }

  ResultadoDoSo<Duracao> conectar_tcp(const EnderecoIp& destino, std::uint16_t porta, Duracao limite) override {
    const std::string alvo = destino.texto() + ":" + std::to_string(porta);
    if (auto f = efeito_em_codigo(*m_, "rede.tcp", alvo)) return erro(*f);
    const EstadoDaRede rede = m_->consultar([](const EstadoDaMaquina& e) { return e.rede; });
    // Without a route there is no endpoint to find, so the connect goes the way of a silent one
    // and waits out its limit.
    const PortaSimulada* p = rede.rota ? porta_simulada(rede, destino, porta) : nullptr;
    if (p && p->estado == "recusa") {
      m_->relogio().dormir(std::chrono::microseconds(static_cast<std::int64_t>(p->ms * 1000)));
      return erro(WSAECONNREFUSED);
    }
    if (!p || p->estado == "silencio") {
      m_->relogio().dormir(limite);
      return erro(WSAETIMEDOUT);
    }
    // From the network's seed and the count of sends, never the date: the same machine repeats its draws.
    const std::uint64_t chave = misturar(rede.semente ^ 0x746370ull) ^ misturar(++envios_);
    const double espalho = modelo_de_ping(rede, destino.texto()).espalho_ms;
    // Half of the destination's ping spread is used as the deviation: an endpoint of 20 ms with a
    // spread of 1.5 ms varies by about 0.75 ms. The floor of 0.1 ms keeps a low draw from giving a
    // zero or negative time.
    const double ms = std::max(0.1, p->ms + espalho * 0.5 * normal(chave));
    const auto d = std::chrono::duration_cast<Duracao>(std::chrono::duration<double, std::milli>(ms));
    // A connect due exactly at the limit counts as timed out, and the limit is what it costs.
    if (d >= limite) {
      m_->relogio().dormir(limite);
      return erro(WSAETIMEDOUT);
    }
    m_->relogio().dormir(d);
    return d;
  }

  // Listeners are real, on the host's loopback: the simulated games post there, as do the tests' peers.
  ResultadoDoSo<std::unique_ptr<OuvinteTcp>> ouvir_tcp_no_loopback(std::uint16_t porta) override {
    return posix::ouvir_tcp_no_loopback(porta);
  }

  ResultadoDoSo<std::vector<EnderecoIp>> resolver_nome(std::string_view nome) override {
    if (auto f = efeito_em_codigo(*m_, "rede.resolver", std::string(nome))) return erro(*f);
    const auto achados = m_->consultar([&](const EstadoDaMaquina& e) -> std::optional<std::vector<std::string>> {
      // Resolving needs a network: with no route, names that are listed are not found either.
      if (!e.rede.rota) return std::nullopt;
      const NomeSimulado* n = nome_simulado(e.rede, nome);
      return n ? std::optional(n->enderecos) : std::nullopt;
    });
    if (!achados || achados->empty()) return erro(WSAHOST_NOT_FOUND);
    std::vector<EnderecoIp> r;
    for (const auto& t : *achados)
      if (auto ip = ler_endereco_ip(t); ip && std::find(r.begin(), r.end(), *ip) == r.end()) r.push_back(*ip);
    return r;
  }

  // Sends one echo in a fixed order: faults, link down, model, queue. An echo ended by a fault or
  // by a link that is down returns before the counters advance, so it does not shift the noise or
  // the place in the loss pattern of the echoes after it.
  RespostaDeEco eco(const PedidoDeEco& pedido) override {
    const std::string alvo = pedido.destino.texto();
    // This fault stands for the ICMP handle that would not open, so it takes no machine time and
    // is told apart by the flag.
    if (auto f = efeito_em_codigo(*m_, "rede.abrir", alvo)) {
      RespostaDeEco r;
      r.handle_aberto = false;
      r.erro = *f;
      r.status = IP_GENERAL_FAILURE;
      return r;
    }
    if (auto efeito = m_->falha_para("rede.eco", alvo)) {
      RespostaDeEco r;
      // A hang is released from outside and then reads as a time-out. Other effects wait out the
      // time limit and give their code, or their exit code when they have one, or else a general
      // failure.
      if (efeito->tipo == EfeitoDeFalha::Tipo::Travar) {
        m_->travar();
        r.status = IP_REQ_TIMED_OUT;
      } else {
        m_->relogio().dormir(std::chrono::milliseconds(pedido.tempo_limite_ms));
        r.status = efeito->tipo == EfeitoDeFalha::Tipo::Codigo ? efeito->codigo
                   : efeito->codigo_de_saida                   ? efeito->codigo_de_saida
                                                               : IP_GENERAL_FAILURE;
      }
      r.erro = r.status;
      return r;
    }
    // Read once at the start, so the link and queue checks below judge the echo by the moment it
    // was sent.
    const std::int64_t agora = m_->agora_utc_ns();
    // The factors are applied to a copy, never to the stored state, or they would pile up with
    // each echo. Round trips listed in a modelled route are not scaled; those derived from a ping
    // model are.
    const EstadoDaRede rede = m_->consultar([](const EstadoDaMaquina& e) {
      EstadoDaRede r = e.rede;
      const FatoresDasPlacas f = fatores_das_placas(e);
      auto aplicar = [&f](ModeloDePing& p) {
        p.espalho_ms *= f.espalho;
        p.ida_e_volta_ms *= f.ida_e_volta;
      };
      aplicar(r.ping);
      for (auto& d : r.destinos) aplicar(d);
      return r;
    });
    if (agora < rede.sem_link_ate_ns) {
      m_->relogio().dormir(std::chrono::milliseconds(pedido.tempo_limite_ms));
      RespostaDeEco r;
      r.status = IP_REQ_TIMED_OUT;
      r.erro = IP_REQ_TIMED_OUT;
      return r;
    }
    // The seed is mixed in by simular_eco; the date is not, so the same machine repeats its echoes.
    const std::uint64_t chave = misturar(++envios_);
    std::uint32_t indice;
    {
      std::lock_guard g(trava_dos_indices_);
      // The key includes the TTL, so each hop of a destination counts its own echoes and walks its
      // own list of times and losses, however a trace interleaves its probes.
      indice = indices_[{pedido.destino.v6, pedido.destino.bytes, pedido.ttl}]++;
    }
    EcoSimulado s = simular_eco(rede, pedido, chave, indice);
    // The queue delays just echoes that got an answer; a lost one already waits its whole limit.
    if (s.resposta.respostas && agora < rede.fila_ate_ns) {
      const auto a_mais = static_cast<std::uint32_t>(std::lround(rede.fila_ms));
      // The delay can turn an answer into a loss: 16 ms plus a queue of 30 ms is 46 ms, too late
      // for a limit of 40 ms. The answer is then cleared whole, so no sender address or TTL
      // remains from it.
      if (s.resposta.ida_e_volta_ms + a_mais > pedido.tempo_limite_ms) {
        s.resposta = {};
        s.resposta.status = IP_REQ_TIMED_OUT;
        s.resposta.erro = IP_REQ_TIMED_OUT;
        s.duracao_ms = pedido.tempo_limite_ms;
      } else {
        s.resposta.ida_e_volta_ms += a_mais;
        s.duracao_ms += a_mais;
      }
    }
    if (s.duracao_ms) m_->relogio().dormir(std::chrono::milliseconds(s.duracao_ms));
    return s.resposta;
  }

 private:
  std::shared_ptr<Maquina> m_;
  std::atomic<std::uint64_t> envios_{0};
  // Echoes sent so far per destination and TTL.
  std::mutex trava_dos_indices_;
  // Keyed by the parts of the address because a std::map needs an ordering, which the tuple of
  // plain values has.
  std::map<std::tuple<bool, std::array<std::uint8_t, 16>, std::uint8_t>, std::uint32_t> indices_;
};

// Raises the one error the readers use, naming the path of the field, as in "campo
// $.rede.destinos[0].destino: esperado um endereço IP". Since it never returns, the code after a
// failed check can rely on the value.
[[noreturn]] void errar(const std::string& onde, std::string_view o_que) {
  throw std::runtime_error("campo " + onde + ": " + std::string(o_que));
}

// A missing or null key leaves the target as it was, so the caller's initial value is the default.
// The type is checked first because the conversions after it would throw an error of the library,
// without the path of the field.
void ler_numero(const Json& j, const char* nome, double& destino, const std::string& onde) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return;
  if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0)
    errar(onde + "." + nome, "esperado um número finito, zero ou mais");
  destino = it->get<double>();
}

// Accepts just whole numbers without a sign that fit the target: 70000 is refused for a 16-bit
// port, and so are -1 and 6.0. A missing or null key keeps the target's value, as with the
// floating-point reader.
template <class T>
void ler_inteiro(const Json& j, const char* nome, T& destino, const std::string& onde) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return;
  if (!it->is_number_unsigned() || it->get<std::uint64_t>() > std::numeric_limits<T>::max())
    errar(onde + "." + nome, "esperado um inteiro sem sinal");
  destino = static_cast<T>(it->get<std::uint64_t>());
}

// The default model has no destination of its own, so the field is left out for it.
Json modelo_para_json(const ModeloDePing& m, bool com_destino) {
  Json j = Json::object();
  if (com_destino) j["destino"] = m.destino;
  j["ida_e_volta_ms"] = m.ida_e_volta_ms;
  j["espalho_ms"] = m.espalho_ms;
  j["perda_pct"] = m.perda_pct;
  j["saltos"] = m.saltos;
  j["inalcancavel"] = m.inalcancavel;
  return j;
}

// The starting values come in by copy as the last argument and stay wherever the JSON says
// nothing, which is how a destination inherits from the default model.
ModeloDePing modelo_de_json(const Json& j, const std::string& onde, ModeloDePing m) {
  if (!j.is_object()) errar(onde, "esperado um objeto");
  ler_numero(j, "ida_e_volta_ms", m.ida_e_volta_ms, onde);
  ler_numero(j, "espalho_ms", m.espalho_ms, onde);
  ler_numero(j, "perda_pct", m.perda_pct, onde);
  if (m.perda_pct > 100) errar(onde + ".perda_pct", "vai de 0 a 100");
  ler_inteiro(j, "saltos", m.saltos, onde);
  // A TTL is one byte, so more than 255 hops could never be reached, and zero hops would leave no
  // place for the destination.
  if (m.saltos == 0 || m.saltos > 255) errar(onde + ".saltos", "vai de 1 a 255");
  ler_inteiro(j, "inalcancavel", m.inalcancavel, onde);
  if (m.inalcancavel != 0 && m.inalcancavel != IP_DEST_NET_UNREACHABLE && m.inalcancavel != IP_DEST_HOST_UNREACHABLE &&
      m.inalcancavel != IP_DEST_PORT_UNREACHABLE)
    errar(onde + ".inalcancavel", "0, 11002, 11003 ou 11005");
  return m;
}

std::string texto_do_bssid(const std::array<std::uint8_t, 6>& b) {
  // Six pairs of digits and five colons make 17 characters, plus the terminating zero.
  char buf[18];
  std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
  return buf;
}

std::array<std::uint8_t, 6> bssid_de(const Json& j, const std::string& onde) {
  std::array<std::uint8_t, 6> b{};
  if (!j.is_string()) errar(onde, "esperado um endereço \"aa:bb:cc:dd:ee:ff\"");
  const std::string t = j.get<std::string>();
  unsigned v[6];
  char resto;
  // The last conversion is there to fail: "a:bb:cc:dd:ee:ff0" has 17 characters and six readable
  // numbers, but the left-over "0" makes the count 7, and the text is refused.
  if (t.size() != 17 || std::sscanf(t.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &resto) != 6)
    errar(onde, "esperado um endereço \"aa:bb:cc:dd:ee:ff\"");
  for (int i = 0; i < 6; ++i) b[i] = static_cast<std::uint8_t>(v[i]);
  return b;
}

// Null reads as a missing key and gives the default, while a number or an object is an error.
std::string texto_de(const Json& j, const char* nome, const std::string& onde, std::string padrao = {}) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return padrao;
  if (!it->is_string()) errar(onde + "." + nome, "esperado um texto");
  return it->get<std::string>();
}

bool booleano_de(const Json& j, const char* nome, const std::string& onde, bool padrao) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return padrao;
  if (!it->is_boolean()) errar(onde + "." + nome, "esperado true ou false");
  return it->get<bool>();
}

// Takes a value that must be a list; callers have already dealt with a key that is missing or
// null.
const Json& lista_de(const Json& j, const std::string& onde) {
  if (!j.is_array()) errar(onde, "esperada uma lista");
  return j;
}

Json adaptador_para_json(const AdaptadorSimulado& a) {
  return Json{{"indice_ipv4", a.indice_ipv4}, {"indice_ipv6", a.indice_ipv6}, {"nome_do_adaptador", a.nome_do_adaptador},
              {"descricao", a.descricao},     {"nome_amigavel", a.nome_amigavel}, {"tipo", a.tipo},
              {"envio_bps", a.envio_bps},     {"recepcao_bps", a.recepcao_bps}};
}

// Keys left out keep the defaults of the structure, so an adapter without an interface type is of
// type 6 and one without an index has none for that protocol.
AdaptadorSimulado adaptador_de_json(const Json& j, const std::string& onde) {
  if (!j.is_object()) errar(onde, "esperado um objeto");
  AdaptadorSimulado a;
  ler_inteiro(j, "indice_ipv4", a.indice_ipv4, onde);
  ler_inteiro(j, "indice_ipv6", a.indice_ipv6, onde);
  a.nome_do_adaptador = texto_de(j, "nome_do_adaptador", onde);
  a.descricao = texto_de(j, "descricao", onde);
  a.nome_amigavel = texto_de(j, "nome_amigavel", onde);
  ler_inteiro(j, "tipo", a.tipo, onde);
  ler_inteiro(j, "envio_bps", a.envio_bps, onde);
  ler_inteiro(j, "recepcao_bps", a.recepcao_bps, onde);
  return a;
}

// Addresses are written in the form that the reader of addresses takes back, so a saved state
// loads to the same bytes.
Json wifi_para_json(const WifiSimulado& w) {
  Json ouvidos = Json::array();
  for (const auto& p : w.ouvidos)
    ouvidos.push_back(Json{{"ssid", p.ssid}, {"bssid", texto_do_bssid(p.bssid)}, {"frequencia_khz", p.frequencia_khz},
                           {"rssi_dbm", p.rssi_dbm}});
  return Json{{"interface", w.interface},
              {"ssid", w.ssid},
              {"bssid", texto_do_bssid(w.bssid)},
              {"tipo_phy", w.tipo_phy},
              {"qualidade", w.qualidade},
              {"recepcao_kbps", w.recepcao_kbps},
              {"envio_kbps", w.envio_kbps},
              {"localizacao_permitida", w.localizacao_permitida},
              {"ouvidos", std::move(ouvidos)}};
}

WifiSimulado wifi_de_json(const Json& j, const std::string& onde) {
  if (!j.is_object()) errar(onde, "esperado um objeto");
  WifiSimulado w;
  w.interface = texto_de(j, "interface", onde);
  // The interface must parse here because later lookups compare it as a GUID; one that did not
  // parse could never be matched.
  if (!guid_de(w.interface)) errar(onde + ".interface", "esperado um GUID entre chaves");
  w.ssid = texto_de(j, "ssid", onde);
  // With no address given the bytes stay zero, which together with an empty name means not
  // connected.
  if (auto it = j.find("bssid"); it != j.end() && !it->is_null()) w.bssid = bssid_de(*it, onde + ".bssid");
  ler_inteiro(j, "tipo_phy", w.tipo_phy, onde);
  ler_inteiro(j, "qualidade", w.qualidade, onde);
  if (w.qualidade > 100) errar(onde + ".qualidade", "vai de 0 a 100");
  ler_inteiro(j, "recepcao_kbps", w.recepcao_kbps, onde);
  ler_inteiro(j, "envio_kbps", w.envio_kbps, onde);
  w.localizacao_permitida = booleano_de(j, "localizacao_permitida", onde, true);
  if (auto it = j.find("ouvidos"); it != j.end() && !it->is_null()) {
    const Json& l = lista_de(*it, onde + ".ouvidos");
    for (std::size_t i = 0; i < l.size(); ++i) {
      const std::string o = onde + ".ouvidos[" + std::to_string(i) + "]";
      if (!l[i].is_object()) errar(o, "esperado um objeto");
      PontoDeAcesso p;
      p.ssid = texto_de(l[i], "ssid", o);
      auto b = l[i].find("bssid");
      // An access point in the list must have an address, unlike the connection itself, where none
      // is a valid state.
      if (b == l[i].end()) errar(o + ".bssid", "falta o endereço");
      p.bssid = bssid_de(*b, o + ".bssid");
      ler_inteiro(l[i], "frequencia_khz", p.frequencia_khz, o);
      auto r = l[i].find("rssi_dbm");
      if (r != l[i].end() && !r->is_null()) {
        // Signal strength is negative in practice, such as -55, and the shared integer reader
        // refuses a sign, so this field is read on its own.
        if (!r->is_number_integer()) errar(o + ".rssi_dbm", "esperado um inteiro");
        p.rssi_dbm = r->get<std::int32_t>();
      }
      w.ouvidos.push_back(std::move(p));
    }
  }
  return w;
}

// Adapters, route and Wi-Fi; keys left out keep what `r` had.
void ligacao_de_json(const Json& j, const std::string& onde, EstadoDaRede& r) {
  if (auto it = j.find("adaptadores"); it != j.end() && !it->is_null()) {
    const Json& l = lista_de(*it, onde + ".adaptadores");
    // The list replaces the old one whole, so an empty list means a machine with no adapters,
    // whereas a null or missing key keeps them.
    r.adaptadores.clear();
    for (std::size_t i = 0; i < l.size(); ++i)
      r.adaptadores.push_back(adaptador_de_json(l[i], onde + ".adaptadores[" + std::to_string(i) + "]"));
  }
  if (auto it = j.find("rota"); it != j.end()) {
    // Null has its own meaning here, no network at all, and is not the same as leaving the key
    // out. The Wi-Fi key below follows the same rule.
    if (it->is_null()) r.rota.reset();
    else if (it->is_number_unsigned() && it->get<std::uint64_t>() <= 0xFFFFFFFFull) r.rota = it->get<std::uint32_t>();
    else errar(onde + ".rota", "esperado o índice de uma interface, ou null");
  }
  if (auto it = j.find("wifi"); it != j.end()) {
    if (it->is_null()) r.wifi.reset();
    else r.wifi = wifi_de_json(*it, onde + ".wifi");
  }
}

}  // namespace

// The first listed destination that matches wins. The result refers into the state passed in, so
// that state must outlive it; callers here keep a local copy for that reason. An address not
// listed gets the default model, which alone does not mean that it answers.
const ModeloDePing& modelo_de_ping(const EstadoDaRede& rede, const std::string& destino) {
  for (const auto& d : rede.destinos)
    if (mesmo_destino(d.destino, destino)) return d;
  return rede.ping;
}

bool resolvedor_publico(const EnderecoIp& e) {
  // Built once, on the first call, which the language makes thread-safe for local statics. Entries
  // are compared as parsed addresses, and each text must parse, as the result is used unchecked.
  static const std::vector<EnderecoIp> resolvedores = [] {
    std::vector<EnderecoIp> v;
    for (const char* t : {"1.1.1.1", "1.0.0.1", "8.8.8.8", "8.8.4.4", "9.9.9.9", "149.112.112.112", "208.67.222.222",
                          "208.67.220.220", "2606:4700:4700::1111", "2606:4700:4700::1001", "2001:4860:4860::8888",
                          "2001:4860:4860::8844", "2620:fe::fe", "2620:fe::9"})
      v.push_back(*ler_endereco_ip(t));
    return v;
  }();
  return std::find(resolvedores.begin(), resolvedores.end(), e) != resolvedores.end();
}

bool destino_conhecido(const EstadoDaRede& rede, const EnderecoIp& destino) {
  // An address that has only a modelled route counts as known too, and so does one listed with
  // nothing but its own ping figures.
  if (resolvedor_publico(destino) || rota_simulada(rede, destino)) return true;
  return std::any_of(rede.destinos.begin(), rede.destinos.end(),
                     [&](const ModeloDePing& d) { return ler_endereco_ip(d.destino) == destino; });
}

// Returns a pointer into the state, valid while that state lives and its list is unchanged. When
// two routes name the same destination the first is used.
const RotaSimulada* rota_simulada(const EstadoDaRede& rede, const EnderecoIp& destino) {
  for (const auto& r : rede.rotas)
    if (ler_endereco_ip(r.destino) == destino) return &r;
  return nullptr;
}

namespace {

// The router that answers echo `indice` of a hop: every run of as many echoes as the weights add up to
// gives each router its weight's count, in an order drawn from the network's seed, so a test knows the
// shares exactly and a machine repeats its route.
const RoteadorSimulado& roteador_do_eco(const SaltoSimulado& salto, const EstadoDaRede& rede, const PedidoDeEco& pedido,
                                        std::uint32_t indice) {
  // The list must not be empty, since the divisions below need a total above zero; the caller
  // turns an empty hop into a lost echo first. A single router needs no draw.
  if (salto.roteadores.size() == 1) return salto.roteadores.front();
  std::vector<std::size_t> vez;
  // Each router gets as many slots as its weight: weights 3 and 1 give the slots 0, 0, 0, 1. A
  // weight of zero still gets one slot.
  for (std::size_t i = 0; i < salto.roteadores.size(); ++i) vez.insert(vez.end(), std::max<std::uint32_t>(1, salto.roteadores[i].peso), i);
  const std::uint64_t total = vez.size();
  // The key depends on the seed, the TTL and the destination, not on the count of sends, so other
  // traffic in between does not alter which router answers.
  std::uint64_t chave = misturar(rede.semente ^ 0x726F746Full) ^ misturar(pedido.ttl);
  for (std::uint8_t b : pedido.destino.bytes) chave = misturar(chave ^ b);
  // The run number enters the key, so each run has its own order while every echo of one run works
  // out the same one. With a total of 4, echoes 4 to 7 are run 1.
  chave = misturar(chave ^ (indice / total));
  // A Fisher-Yates shuffle moves the slots around without changing how many each router has, which
  // is what keeps the shares exact.
  for (std::size_t i = vez.size() - 1; i > 0; --i) std::swap(vez[i], vez[misturar(chave + i) % (i + 1)]);
  return salto.roteadores[vez[indice % total]];
}

}  // namespace

// Works out one echo without sleeping or touching the machine: the same arguments give the same
// answer, and the caller spends the returned duration. A modelled route decides first, and its
// lists replace the loss share and the unreachable status of the ping model; without a route the
// ping model decides alone.
EcoSimulado simular_eco(const EstadoDaRede& rede, const PedidoDeEco& pedido, std::uint64_t chave, std::uint32_t indice) {
  EcoSimulado s;
  RespostaDeEco& r = s.resposta;
  if (pedido.ttl == 0) {  // Windows refuses the options before sending
    r.erro = ERRO_PARAMETRO_INVALIDO;
    r.status = IP_GENERAL_FAILURE;
    return s;
  }
  // The computer's own loopback answers at once, whatever the TTL: no router stands in between.
  const auto& b = pedido.destino.bytes;
  const bool v6_loopback = pedido.destino.v6 && std::all_of(b.begin(), b.end() - 1, [](auto x) { return x == 0; }) && b[15] == 1;
  if ((!pedido.destino.v6 && b[0] == 127) || v6_loopback) {
    r.respostas = 1;
    r.erro = ERRO_OK;
    r.status = IP_SUCCESS;
    r.de = pedido.destino;
    r.ttl = 128;
    return s;
  }
  const ModeloDePing& m = modelo_de_ping(rede, pedido.destino.texto());
  // The seed enters the key here, so two machines with different seeds draw different noise for
  // the same count of sends.
  chave ^= misturar(rede.semente);
  // Resets every field of the answer, because it is also called after a status and a sender were
  // already filled in, when the round trip turns out to be over the limit. A loss costs the caller
  // the full time limit.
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
  if (const RotaSimulada* rota = rota_simulada(rede, pedido.destino)) {
    // With three hops, TTL 3 takes the last router, at index 2, and TTL 4 or more reaches the
    // destination.
    const bool no_destino = pedido.ttl > rota->saltos.size();
    const SaltoSimulado* salto = no_destino ? nullptr : &rota->saltos[pedido.ttl - 1];
    const auto& perdidos = salto ? salto->perdidos : rota->perdidos;
    // The pattern repeats every ten echoes: a list holding just 3 loses echoes 3, 13, 23 and so
    // on, exactly one in ten and with no chance involved.
    if (std::find(perdidos.begin(), perdidos.end(), indice % 10) != perdidos.end()) return perdido();
    if (salto && (salto->resposta == "silencio" || salto->roteadores.empty())) return perdido();
    const auto& tempos = salto ? salto->ms : rota->ms;
    double ms;
    if (!tempos.empty()) {
      // Listed times are used in turn, with no noise added: with 10, 12 and 30, echo 4 takes 12
      // ms.
      ms = tempos[indice % tempos.size()];
    } else {
      // The destination's round trip is shared out along the hops: 16 ms over three hops gives TTL
      // 2 a base of 16 * 2 / 4 = 8 ms. The next line keeps the noise from going below half of the
      // base.
      const double base = std::max(0.0, m.ida_e_volta_ms) * pedido.ttl / (rota->saltos.size() + 1.0);
      ms = std::max(base * 0.5, base + std::max(0.0, m.espalho_ms) * normal(chave));
      // A TTL may be far above the number of hops, and the scaled base would grow with it: TTL 128
      // on that route would give 512 ms. At the destination the plain round trip is used instead.
      if (no_destino) ms = std::max(0.5 * m.ida_e_volta_ms, m.ida_e_volta_ms + std::max(0.0, m.espalho_ms) * normal(chave));
    }
    if (ms > pedido.tempo_limite_ms) return perdido();
    if (salto) {
      r.status = salto->resposta == "inalcancavel" ? IP_DEST_HOST_UNREACHABLE : IP_TTL_EXPIRED_TRANSIT;
      // The address is used unchecked, so a route must hold addresses that parse; the JSON reader
      // refuses others.
      r.de = *ler_endereco_ip(roteador_do_eco(*salto, rede, pedido, indice).endereco);
      r.ttl = 255;
    } else {
      r.status = IP_SUCCESS;
      r.de = pedido.destino;
      // An answer starts at 64 and loses one per router on the way back, so three routers leave
      // 61. The cap of 63 keeps it at 1 or more on long routes and the subtraction from wrapping.
      r.ttl = static_cast<std::uint8_t>(64 - std::min<std::size_t>(rota->saltos.size(), 63));
    }
    r.respostas = 1;
    r.erro = ERRO_OK;
    // The answer reports whole milliseconds cut down while the time spent is rounded: 16.7 ms is
    // reported as 16 and takes 17.
    r.ida_e_volta_ms = static_cast<std::uint32_t>(ms);
    s.duracao_ms = static_cast<std::uint32_t>(std::lround(ms));
    return s;
  }
  // At least one hop, since the count is a divisor below and one less than it is the last router.
  const std::uint32_t saltos = std::max<std::uint32_t>(1, m.saltos);
  // An address nothing models is as one nobody holds: the routers out of the house answer, it never does.
  if (pedido.ttl >= saltos && !destino_conhecido(rede, pedido.destino)) return perdido();
  // The draw is below 1, so a share of 100 loses every echo and a share of 0 loses none. It uses
  // its own channel, which keeps the loss independent of the round trip drawn next.
  if (uniforme(chave, 1) * 100.0 < m.perda_pct) return perdido();
  const double base = std::max(0.0, m.ida_e_volta_ms);
  double ms = std::max(base * 0.5, base + std::max(0.0, m.espalho_ms) * normal(chave));
  if (pedido.ttl < saltos) {
    // A router on the way takes its part of the time: TTL 3 of 9 hops with 16 ms gives about 5.3
    // ms, reported as 5.
    ms *= static_cast<double>(pedido.ttl) / saltos;
    r.status = IP_TTL_EXPIRED_TRANSIT;
    r.de = roteador(pedido.destino, pedido.ttl);
    r.ttl = 255;
  } else if (m.inalcancavel) {
    r.status = m.inalcancavel;
    // The refusal comes from the router before the destination; with a single hop that is the home
    // router.
    r.de = roteador(pedido.destino, saltos - 1);
    r.ttl = 255;
  } else {
    r.status = IP_SUCCESS;
    r.de = pedido.destino;
    // The hop count includes the destination, so 9 hops mean 8 routers and an answer with TTL 56.
    r.ttl = static_cast<std::uint8_t>(64 - std::min<std::uint32_t>(saltos - 1, 63));
  }
  // Checked last, as the noise may push any kind of answer over the limit; equal to the limit is
  // still in time.
  if (ms > pedido.tempo_limite_ms) return perdido();
  r.respostas = 1;
  r.erro = ERRO_OK;
  r.ida_e_volta_ms = static_cast<std::uint32_t>(ms);
  s.duracao_ms = static_cast<std::uint32_t>(std::lround(ms));
  return s;
}

std::shared_ptr<Rede> criar_rede_simulada(std::shared_ptr<Maquina> maquina) {
  return std::make_shared<RedeSimulada>(std::move(maquina));
}

// A policy with no DSCP mark is written as null, since 0 is a mark in its own right.
Json politicas_para_json(const std::vector<PoliticaDeQosSimulada>& ps) {
  Json l = Json::array();
  for (const auto& p : ps)
    l.push_back(Json{{"nome", p.nome}, {"app", p.app}, {"limite_bps", p.limite_bps},
                     {"dscp", p.dscp ? Json(*p.dscp) : Json(nullptr)}});
  return l;
}

Json clientes_para_json(const std::vector<ClienteWlanAberto>& cs) {
  Json l = Json::array();
  for (const auto& c : cs)
    l.push_back(Json{{"id", c.id}, {"pid_hospedeiro", c.pid_hospedeiro}, {"inicio_hospedeiro", c.inicio_hospedeiro},
                     {"varredura_desligada", c.varredura_desligada}});
  return l;
}

// Missing or null gives a null pointer, while an empty list gives a real one, so callers can tell
// "say nothing" from "make it empty". The pointer leads into the document, which must stay alive
// while it is used.
const Json* lista_opcional(const Json& j, const char* nome, const std::string& onde) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return nullptr;
  if (!it->is_array()) errar(onde + "." + nome, "esperada uma lista");
  return &*it;
}

// Adds to the list already there, so it needs a state whose list is still empty, as the state
// reader's fresh one is.
void politicas_de_json(const Json& j, const std::string& onde, EstadoDaRede& r) {
  const Json* l = lista_opcional(j, "politicas_qos", onde);
  if (!l) return;
  for (std::size_t i = 0; i < l->size(); ++i) {
    const std::string o = onde + ".politicas_qos[" + std::to_string(i) + "]";
    const Json& x = (*l)[i];
    if (!x.is_object() || !x.contains("nome") || !x["nome"].is_string()) errar(o, "esperado um objeto com nome");
    PoliticaDeQosSimulada p;
    p.nome = x["nome"].get<std::string>();
    if (auto a = x.find("app"); a != x.end() && a->is_string()) p.app = a->get<std::string>();
    ler_inteiro(x, "limite_bps", p.limite_bps, o);
    if (auto d = x.find("dscp"); d != x.end() && !d->is_null()) {
      // The integer reader fills a plain number, so the mark is read aside and then stored; a null
      // or missing mark leaves the policy without one.
      std::uint32_t v = 0;
      ler_inteiro(x, "dscp", v, o);
      p.dscp = v;
    }
    r.politicas_qos.push_back(std::move(p));
  }
}

// Entries are taken as written, whether or not their process still runs; liveness is judged when
// scanning is asked about or a new client opens. It adds to the list, which must start empty.
void clientes_de_json(const Json& j, const std::string& onde, EstadoDaRede& r) {
  const Json* l = lista_opcional(j, "clientes_wlan", onde);
  if (!l) return;
  for (std::size_t i = 0; i < l->size(); ++i) {
    const std::string o = onde + ".clientes_wlan[" + std::to_string(i) + "]";
    const Json& x = (*l)[i];
    if (!x.is_object()) errar(o, "esperado um objeto");
    ClienteWlanAberto c;
    ler_inteiro(x, "id", c.id, o);
    ler_inteiro(x, "pid_hospedeiro", c.pid_hospedeiro, o);
    ler_inteiro(x, "inicio_hospedeiro", c.inicio_hospedeiro, o);
    if (auto v = x.find("varredura_desligada"); v != x.end() && v->is_boolean()) c.varredura_desligada = v->get<bool>();
    r.clientes_wlan.push_back(c);
  }
}

namespace {

Json portas_para_json(const std::vector<PortaSimulada>& v) {
  Json l = Json::array();
  for (const auto& p : v) l.push_back(Json{{"destino", p.destino}, {"porta", p.porta}, {"estado", p.estado}, {"ms", p.ms}});
  return l;
}

Json conexoes_para_json(const std::vector<ConexaoSimulada>& v) {
  Json l = Json::array();
  for (const auto& c : v) l.push_back(Json{{"programa", c.programa}, {"remoto", c.remoto}, {"porta", c.porta}});
  return l;
}

Json trafego_para_json(const std::vector<TrafegoSimulado>& v) {
  Json l = Json::array();
  for (const auto& t : v) {
    Json x = Json::object();
    // Just one of the two keys is written, because the reader refuses an entry that has both or
    // neither.
    if (t.pid) x["pid"] = t.pid;
    else x["programa"] = t.programa;
    x["envio_mbps"] = t.envio_mbps;
    x["recebe_mbps"] = t.recebe_mbps;
    l.push_back(std::move(x));
  }
  return l;
}

// Calls `f` with each object of the list `nome` and its place; false when the list is absent.
template <class F>
bool cada_objeto(const Json& j, const char* nome, const std::string& onde, F&& f) {
  // An empty list still returns true without calling anything, which lets callers replace their
  // list with an empty one.
  const Json* l = lista_opcional(j, nome, onde);
  if (!l) return false;
  for (std::size_t i = 0; i < l->size(); ++i) {
    const std::string o = onde + "." + nome + "[" + std::to_string(i) + "]";
    if (!(*l)[i].is_object()) errar(o, "esperado um objeto");
    f((*l)[i], o);
  }
  return true;
}

// Declared ahead because the reader below ends by calling both, and their definitions follow with
// the helpers they need.
void rotas_de_json(const Json& j, const std::string& onde, EstadoDaRede& r);
void modelos_de_json(const Json& j, const std::string& onde, EstadoDaRede& r);

// The endpoints, connections, traffic, names and routes of a state file or a scenario; a list given
// replaces the one in place.
void extras_de_json(const Json& j, const std::string& onde, EstadoDaRede& r) {
  // Each list is gathered aside and moved in once all its entries have passed, so an entry that
  // fails leaves that list as it was. The lists that follow work the same way.
  std::vector<PortaSimulada> portas;
  if (cada_objeto(j, "portas", onde, [&](const Json& x, const std::string& o) {
        PortaSimulada p;
        p.destino = texto_de(x, "destino", o);
        if (!ler_endereco_ip(p.destino)) errar(o + ".destino", "esperado um endereço IP");
        ler_inteiro(x, "porta", p.porta, o);
        p.estado = texto_de(x, "estado", o, "aceita");
        if (p.estado != "aceita" && p.estado != "recusa" && p.estado != "silencio")
          errar(o + ".estado", "\"aceita\", \"recusa\" ou \"silencio\"");
        ler_numero(x, "ms", p.ms, o);
        portas.push_back(std::move(p));
      }))
    r.portas = std::move(portas);
  std::vector<ConexaoSimulada> conexoes;
  if (cada_objeto(j, "conexoes", onde, [&](const Json& x, const std::string& o) {
        ConexaoSimulada c;
        c.programa = texto_de(x, "programa", o);
        c.remoto = texto_de(x, "remoto", o);
        if (!ler_endereco_ip(c.remoto)) errar(o + ".remoto", "esperado um endereço IP");
        ler_inteiro(x, "porta", c.porta, o);
        conexoes.push_back(std::move(c));
      }))
    r.conexoes = std::move(conexoes);
  std::vector<TrafegoSimulado> trafego;
  if (cada_objeto(j, "trafego", onde, [&](const Json& x, const std::string& o) {
        TrafegoSimulado t;
        t.programa = texto_de(x, "programa", o);
        ler_inteiro(x, "pid", t.pid, o);
        // Equal truth values mean that both were given or both were left out, and either is an
        // error: the traffic belongs to a program by name or to one process by id.
        if (t.programa.empty() == (t.pid == 0)) errar(o, "esperado \"programa\" ou \"pid\", um dos dois");
        ler_numero(x, "envio_mbps", t.envio_mbps, o);
        ler_numero(x, "recebe_mbps", t.recebe_mbps, o);
        trafego.push_back(std::move(t));
      }))
    r.trafego = std::move(trafego);
  std::vector<NomeSimulado> nomes;
  if (cada_objeto(j, "nomes", onde, [&](const Json& x, const std::string& o) {
        NomeSimulado n;
        // Stored in lower case because the lookup lowers only the name asked for.
        for (char c : texto_de(x, "nome", o)) n.nome += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (n.nome.empty()) errar(o + ".nome", "esperado um nome");
        const auto l = x.find("enderecos");
        if (l == x.end() || !l->is_array()) errar(o + ".enderecos", "esperada uma lista");
        for (const auto& e : *l) {
          if (!e.is_string() || !ler_endereco_ip(e.get<std::string>())) errar(o + ".enderecos", "esperados endereços IP");
          n.enderecos.push_back(e.get<std::string>());
        }
        nomes.push_back(std::move(n));
      }))
    r.nomes = std::move(nomes);
  rotas_de_json(j, onde, r);
  modelos_de_json(j, onde, r);
}

// An empty result is meaningful: the echo then takes its time from the destination's ping model.
// Zero is an allowed time.
std::vector<double> tempos_de(const Json& x, const char* nome, const std::string& o) {
  std::vector<double> v;
  const auto it = x.find(nome);
  if (it == x.end() || it->is_null()) return v;
  if (!it->is_array()) errar(o + "." + nome, "esperada uma lista");
  for (const auto& t : *it) {
    if (!t.is_number() || !std::isfinite(t.get<double>()) || t.get<double>() < 0)
      errar(o + "." + nome, "esperados números finitos, zero ou mais");
    v.push_back(t.get<double>());
  }
  return v;
}

std::vector<std::uint32_t> perdidos_de(const Json& x, const std::string& o) {
  std::vector<std::uint32_t> v;
  const auto it = x.find("perdidos");
  if (it == x.end() || it->is_null()) return v;
  if (!it->is_array()) errar(o + ".perdidos", "esperada uma lista");
  for (const auto& t : *it) {
    // The index is compared with the echo's number modulo ten, so a value above 9 would never
    // match and is refused.
    if (!t.is_number_unsigned() || t.get<std::uint64_t>() > 9) errar(o + ".perdidos", "esperados índices de 0 a 9");
    v.push_back(t.get<std::uint32_t>());
  }
  return v;
}

void rotas_de_json(const Json& j, const std::string& onde, EstadoDaRede& r) {
  std::vector<RotaSimulada> rotas;
  if (!cada_objeto(j, "rotas", onde, [&](const Json& x, const std::string& o) {
        RotaSimulada rota;
        rota.destino = texto_de(x, "destino", o);
        if (!ler_endereco_ip(rota.destino)) errar(o + ".destino", "esperado um endereço IP");
        rota.ms = tempos_de(x, "ms", o);
        rota.perdidos = perdidos_de(x, o);
        // The result is not needed: a route without hops is a direct one, whose destination
        // answers from TTL 1.
        cada_objeto(x, "saltos", o, [&](const Json& y, const std::string& os) {
          SaltoSimulado salto;
          // Each router an address, or {"endereco", "peso"} for a load balancer's share.
          if (auto it = y.find("roteadores"); it != y.end() && !it->is_null()) {
            if (!it->is_array()) errar(os + ".roteadores", "esperada uma lista");
            std::uint64_t soma = 0;
            for (std::size_t i = 0; i < it->size(); ++i) {
              const Json& e = (*it)[i];
              const std::string oe = os + ".roteadores[" + std::to_string(i) + "]";
              RoteadorSimulado roteador;
              if (e.is_object()) {
                roteador.endereco = texto_de(e, "endereco", oe);
                ler_inteiro(e, "peso", roteador.peso, oe);
                if (roteador.peso == 0) errar(oe + ".peso", "esperado um inteiro de 1 em diante");
              } else if (e.is_string()) {
                roteador.endereco = e.get<std::string>();
              } else {
                errar(oe, "esperado um endereço IP, ou um objeto com endereco e peso");
              }
              if (!ler_endereco_ip(roteador.endereco)) errar(oe, "esperado um endereço IP");
              // Summed in 64 bits, so weights near the 32-bit maximum cannot wrap around to a
              // small sum that would pass the check.
              soma += roteador.peso;
              salto.roteadores.push_back(std::move(roteador));
            }
            // The limit also bounds the work of each echo, since choosing a router builds a list
            // with one slot per unit of weight.
            if (soma > PESO_MAXIMO_DO_SALTO)
              errar(os + ".roteadores", "os pesos de um salto somam no máximo " + std::to_string(PESO_MAXIMO_DO_SALTO));
          }
          salto.resposta = texto_de(y, "resposta", os, "expirou");
          if (salto.resposta != "expirou" && salto.resposta != "inalcancavel" && salto.resposta != "silencio")
            errar(os + ".resposta", "\"expirou\", \"inalcancavel\" ou \"silencio\"");
          salto.ms = tempos_de(y, "ms", os);
          salto.perdidos = perdidos_de(y, os);
          rota.saltos.push_back(std::move(salto));
        });
        // A TTL goes up to 255 and the destination needs one more than the number of hops, so 254
        // hops still leave it within reach.
        if (rota.saltos.size() > 254) errar(o + ".saltos", "no máximo 254");
        rotas.push_back(std::move(rota));
      }))
    return;
  r.rotas = std::move(rotas);
}

Json rotas_para_json(const std::vector<RotaSimulada>& v) {
  Json l = Json::array();
  for (const auto& r : v) {
    Json saltos = Json::array();
    for (const auto& s : r.saltos) {
      Json roteadores = Json::array();
      for (const auto& x : s.roteadores)
        roteadores.push_back(x.peso == 1 ? Json(x.endereco) : Json{{"endereco", x.endereco}, {"peso", x.peso}});
      saltos.push_back(
          Json{{"roteadores", std::move(roteadores)}, {"resposta", s.resposta}, {"ms", s.ms}, {"perdidos", s.perdidos}});
    }
    l.push_back(Json{{"destino", r.destino}, {"saltos", std::move(saltos)}, {"ms", r.ms}, {"perdidos", r.perdidos}});
  }
  return l;
}

void modelos_de_json(const Json& j, const std::string& onde, EstadoDaRede& r) {
  std::vector<HostModelo> modelos;
  if (cada_objeto(j, "modelos_https", onde, [&](const Json& x, const std::string& o) {
        HostModelo h;
        // Lowered on reading because requests compare the host exactly. The same is done for the
        // names of the resolver.
        for (char c : texto_de(x, "host", o)) h.host += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (h.host.empty()) errar(o + ".host", "esperado um nome");
        h.chave_sha256 = texto_de(x, "chave_sha256", o, "");
        if (auto it = x.find("respostas"); it != x.end() && !it->is_null()) {
          if (!it->is_object()) errar(o + ".respostas", "esperado um objeto de caminho para resposta");
          // Answers are keyed by path and query as one text, and the key is kept as written, since
          // a request has to match it exactly.
          for (const auto& [caminho, y] : it->items()) {
            const std::string oy = o + ".respostas." + caminho;
            if (!y.is_object()) errar(oy, "esperado um objeto");
            RespostaModelo m;
            // The integer reader takes unsigned targets, so the status goes through one and is
            // converted after its range is known to fit.
            std::uint32_t status = 200;
            ler_inteiro(y, "status", status, oy);
            if (status < 100 || status > 599) errar(oy + ".status", "de 100 a 599");
            m.status = static_cast<int>(status);
            m.corpo = texto_de(y, "corpo", oy, "");
            ler_numero(y, "ms", m.ms, oy);
            ler_numero(y, "mbps", m.mbps, oy);
            ler_inteiro(y, "bytes", m.bytes, oy);
            ler_numero(y, "fila_ms", m.fila_ms, oy);
            h.respostas.emplace_back(caminho, std::move(m));
          }
        }
        modelos.push_back(std::move(h));
      }))
    r.modelos_https = std::move(modelos);
  std::vector<PedidoAoModelo> pedidos;
  if (cada_objeto(j, "pedidos_aos_modelos", onde, [&](const Json& x, const std::string& o) {
        pedidos.push_back({texto_de(x, "host", o, ""), texto_de(x, "verbo", o, ""), texto_de(x, "caminho", o, ""),
                           texto_de(x, "agente", o, ""), texto_de(x, "chave_sha256", o, "")});
      }))
    r.pedidos_aos_modelos = std::move(pedidos);
}

Json modelos_para_json(const EstadoDaRede& r) {
  Json l = Json::array();
  for (const auto& h : r.modelos_https) {
    Json respostas = Json::object();
    // Assigning by key means that a path listed twice keeps its later answer, the same one a
    // request would get.
    for (const auto& [c, m] : h.respostas) respostas[c] = Json{{"status", m.status}, {"corpo", m.corpo}, {"ms", m.ms}, {"mbps", m.mbps},
                                                                      {"bytes", m.bytes}, {"fila_ms", m.fila_ms}};
    l.push_back(Json{{"host", h.host}, {"chave_sha256", h.chave_sha256}, {"respostas", std::move(respostas)}});
  }
  return l;
}

Json pedidos_aos_modelos_para_json(const EstadoDaRede& r) {
  Json l = Json::array();
  // Digests are all there is of the tokens in this log, so the written state holds no token
  // either.
  for (const auto& p : r.pedidos_aos_modelos)
    l.push_back(Json{{"host", p.host}, {"verbo", p.verbo}, {"caminho", p.caminho}, {"agente", p.agente},
                     {"chave_sha256", p.chave_sha256}});
  return l;
}

Json nomes_para_json(const std::vector<NomeSimulado>& v) {
  Json l = Json::array();
  for (const auto& n : v) l.push_back(Json{{"nome", n.nome}, {"enderecos", n.enderecos}});
  return l;
}

}  // namespace

const NomeSimulado* nome_simulado(const EstadoDaRede& rede, std::string_view nome) {
  for (const auto& n : rede.nomes)
    if (n.nome.size() == nome.size() &&
        std::equal(n.nome.begin(), n.nome.end(), nome.begin(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
      return &n;
  return nullptr;
}

// The port and the address must both match, and the first entry wins. The pointer leads into the
// state passed in, like that of the route lookup.
const PortaSimulada* porta_simulada(const EstadoDaRede& rede, const EnderecoIp& destino, std::uint16_t porta) {
  for (const auto& p : rede.portas)
    if (p.porta == porta && ler_endereco_ip(p.destino) == destino) return &p;
  return nullptr;
}

// Just the state file reader calls this, so a network scenario leaves the machine's local servers
// alone. Like the policies, entries are added to a list that must start empty.
void servidores_de_json(const Json& j, const std::string& onde, EstadoDaRede& r) {
  const Json* l = lista_opcional(j, "servidores_locais", onde);
  if (!l) return;
  for (std::size_t i = 0; i < l->size(); ++i) {
    const std::string o = onde + ".servidores_locais[" + std::to_string(i) + "]";
    const Json& x = (*l)[i];
    if (!x.is_object() || !x.contains("host") || !x["host"].is_string()) errar(o, "esperado um objeto com host");
    ServidorLocal s;
    s.host = x["host"].get<std::string>();
    ler_inteiro(x, "porta", s.porta, o);
    r.servidores_locais.push_back(std::move(s));
  }
}

// Entries of dead processes are passed over rather than removed, so the answer is right even
// before the next client sweeps them out. With no clients at all scanning is on.
bool varredura_de_fundo_ligada(const EstadoDaRede& r) {
  return std::none_of(r.clientes_wlan.begin(), r.clientes_wlan.end(), [](const ClienteWlanAberto& c) {
    return c.varredura_desligada && processo_do_host_vivo(c.pid_hospedeiro, c.inicio_hospedeiro);
  });
}

Json rede_para_json(const EstadoDaRede& r) {
  Json destinos = Json::array();
  for (const auto& d : r.destinos) destinos.push_back(modelo_para_json(d, true));
  Json adaptadores = Json::array();
  for (const auto& a : r.adaptadores) adaptadores.push_back(adaptador_para_json(a));
  Json servidores = Json::array();
  for (const auto& s : r.servidores_locais) servidores.push_back(Json{{"host", s.host}, {"porta", s.porta}});
  // No route and no Wi-Fi are written as null and not left out, because a reader takes a missing
  // key as "keep the default", and the default route is interface 7.
  return Json{{"ping", modelo_para_json(r.ping, false)},
              {"destinos", std::move(destinos)},
              {"semente", r.semente},
              {"adaptadores", std::move(adaptadores)},
              {"rota", r.rota ? Json(*r.rota) : Json(nullptr)},
              {"wifi", r.wifi ? wifi_para_json(*r.wifi) : Json(nullptr)},
              {"modulo_qos", r.modulo_qos},
              {"politicas_qos", politicas_para_json(r.politicas_qos)},
              {"clientes_wlan", clientes_para_json(r.clientes_wlan)},
              {"proximo_cliente_wlan", r.proximo_cliente_wlan},
              {"portas", portas_para_json(r.portas)},
              {"conexoes", conexoes_para_json(r.conexoes)},
              {"trafego", trafego_para_json(r.trafego)},
              {"nomes", nomes_para_json(r.nomes)},
              {"rotas", rotas_para_json(r.rotas)},
              {"modelos_https", modelos_para_json(r)},
              {"pedidos_aos_modelos", pedidos_aos_modelos_para_json(r)},
              {"servidores_locais", servidores}};
}

void rede_de_json(const Json& j, EstadoDaRede& r) {
  const std::string onde = "$.rede";
  if (!j.is_object()) errar(onde, "esperado um objeto");
  // Starts from the defaults and not from the caller's state, so a key missing in the document
  // resets that part.
  EstadoDaRede novo;
  // The default model has to be read before the destinations, which copy it: with a default of 30
  // ms, a destination that gives just a loss of 5 answers in 30 ms with that loss.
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
  ligacao_de_json(j, onde, novo);
  if (auto it = j.find("modulo_qos"); it != j.end() && !it->is_null()) {
    if (!it->is_boolean()) errar(onde + ".modulo_qos", "esperado true ou false");
    novo.modulo_qos = it->get<bool>();
  }
  politicas_de_json(j, onde, novo);
  clientes_de_json(j, onde, novo);
  ler_inteiro(j, "proximo_cliente_wlan", novo.proximo_cliente_wlan, onde);
  extras_de_json(j, onde, novo);
  servidores_de_json(j, onde, novo);
  // The one place where the caller's state changes, reached after every field has passed.
  r = std::move(novo);
}

void cenario_de_rede_de_json(const Json& j, EstadoDaRede& r) {
  if (!j.is_object()) errar("$", "esperado um objeto");
  // A scenario works on a copy of the current state, so ping models, seed, policies and lists it
  // does not name carry over.
  EstadoDaRede novo = r;
  // These three are emptied first, so a scenario that leaves one out means a machine without it,
  // rather than one that keeps its old adapters, route or Wi-Fi.
  novo.adaptadores.clear();
  novo.rota.reset();
  novo.wifi.reset();
  ligacao_de_json(j, "$", novo);
  extras_de_json(j, "$", novo);
  r = std::move(novo);
}

}  // namespace quelmo::so::simulado
