/*
 * Answers HTTPS requests for the simulated machine. A request is matched by host against the
 * machine's model hosts; a match is settled here, in the order fault rule, request log, key check,
 * wait, body, and a miss goes to the wrapped client. That client asks two callbacks, set when it
 * is built, where a host lives and whether a fault ends the request. Waits and time limits run on
 * the machine's clock. The host tables are read from the machine state at each request, so a
 * change there shows up without building a new client.
 */
#include "simulado/rede/https_simulado.hpp"

#include <openssl/sha.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "so/posix/https_posix.hpp"
#include "simulado/maquina/contexto.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::so::simulado {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string minusculas(std::string_view t) {
  std::string r(t);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}

std::string digesto_sha256(std::string_view t) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(t.data()), t.size(), d);
  static constexpr char HEX[] = "0123456789abcdef";
  std::string r;
  for (unsigned char c : d) {
    // High half first, so byte 0x3f becomes "3f" and the digest is 64 lower-case digits, the
    // spelling that the key check compares exactly.
    r += HEX[c >> 4];
    r += HEX[c & 15];
  }
  return r;
}

// Header names are case-insensitive in HTTP, so "authorization" and "Authorization" must both be
// found.
bool mesmo_cabecalho(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The model hosts first, answered here with no socket; every other name goes to the real client.
class ClienteHttpsSimulado : public ClienteHttps {
 public:
  ClienteHttpsSimulado(std::shared_ptr<Maquina> m, std::shared_ptr<ClienteHttps> real)
      : m_(std::move(m)), real_(std::move(real)) {}

  ResultadoHttps pedir(const PedidoHttps& p) override {
    const auto e = ler_endereco_https(p.endereco);
    if (!e) return std::unexpected(FalhaHttps::EnderecoInvalido);
    // The host model is copied out, because the rest of the request sleeps and changes the machine
    // state while still reading it.
    auto modelo = m_->consultar([&](const EstadoDaMaquina& s) -> std::optional<HostModelo> {
      for (const auto& h : s.rede.modelos_https)
        if (h.host == e->host) return h;
      return std::nullopt;
    });
    if (!modelo) return real_->pedir(p);
    // A fault ends the request before it is logged, so the list of requests holds just those that
    // got past this point. A scripted time-out also spends the caller's whole limit; other codes
    // fail at once.
    if (const auto codigo = efeito_em_codigo(*m_, "https.pedido", e->host)) {
      if (*codigo != ERRO_TEMPO_ESGOTADO) return std::unexpected(FalhaHttps::SemConexao);
      m_->relogio().dormir(p.limite);
      return std::unexpected(FalhaHttps::TempoEsgotado);
    }
    PedidoAoModelo visto{e->host, p.verbo, e->caminho, {}, {}};
    std::string autorizacao;
    for (const auto& [k, v] : p.cabecalhos) {
      if (mesmo_cabecalho(k, "User-Agent")) visto.agente = v;
      if (mesmo_cabecalho(k, "Authorization")) autorizacao = v;
    }
    // The token itself never reaches the machine folder: only its digest.
    if (autorizacao.starts_with("Bearer ")) visto.chave_sha256 = digesto_sha256(std::string_view(autorizacao).substr(7));
    // A host with no digest configured accepts any request; otherwise a missing or non-Bearer
    // header leaves the digest empty and is refused. The request is logged in both cases.
    const bool recusada = !modelo->chave_sha256.empty() && visto.chave_sha256 != modelo->chave_sha256;
    (void)m_->mudar([&](EstadoDaMaquina& s) -> ResultadoDoSo<void> {
      s.rede.pedidos_aos_modelos.push_back(visto);
      return {};
    });
    // Starts as a 404 for paths not listed. The loop has no break, so of two entries with the same
    // path the later one answers.
    RespostaModelo r{404, {}, 0, 0, 0, 0};
    for (const auto& [caminho, resposta] : modelo->respostas)
      if (caminho == e->caminho) r = resposta;
    // The refusal keeps the wait of the matched path but drops its rate, so a refused request
    // never streams a load.
    if (recusada) r = {401, R"({"error":"unauthorized"})", r.ms, 0, 0, 0};
    const auto espera = std::chrono::duration_cast<Duracao>(std::chrono::duration<double, std::milli>(r.ms));
    // An answer due exactly at the limit already counts as late, and the caller waits the limit
    // and no longer.
    if (espera >= p.limite) {
      m_->relogio().dormir(p.limite);
      return std::unexpected(FalhaHttps::TempoEsgotado);
    }
    // Taken before the wait, so the answer's latency counts against the limit of a load that
    // follows.
    const auto inicio = m_->relogio().monotonico();
    m_->relogio().dormir(espera);
    if (r.mbps > 0) return carga(p, r, inicio);
    if (r.corpo.size() > p.limite_do_corpo) return std::unexpected(FalhaHttps::AcimaDoLimite);
    RespostaHttps resposta{r.status, {}};
    if (p.ao_receber) {
      if (!r.corpo.empty()) (void)p.ao_receber(r.corpo);
    } else {
      resposta.corpo = std::move(r.corpo);
    }
    return resposta;
  }

 private:
  // A load at the model's rate, in steps of a quarter second, the line's queue filled meanwhile.
  ResultadoHttps carga(const PedidoHttps& p, const RespostaModelo& r, Duracao inicio) {
    using namespace std::chrono_literals;
    constexpr Duracao PASSO = std::chrono::milliseconds(250);
    // Megabits per second to bytes per quarter second: 100 Mbps gives 100 * 1e6 / 8 * 0.25 =
    // 3,125,000 bytes a step.
    const double bytes_por_passo = r.mbps * 1e6 / 8 * 0.25;
    auto encher = [&](bool cheia) {
      (void)m_->mudar([&](EstadoDaMaquina& s) -> ResultadoDoSo<void> {
        // The queue is marked full for two steps ahead, so it does not lapse between one renewal
        // and the next.
        s.rede.fila_ate_ns = cheia ? m_->agora_utc_ns() + 2 * 250'000'000 : 0;
        s.rede.fila_ms = r.fila_ms;
        return {};
      });
    };
    // The destructor empties the queue on every way out of the function: completion, time-out, a
    // body over the limit or a receiver that stops.
    struct Vazia {
      std::function<void(bool)> f;
      ~Vazia() { f(false); }
    } vazia{encher};
    auto& relogio = m_->relogio();
    const bool envio = p.verbo == "POST";
    const double total = envio ? static_cast<double>(p.corpo.size()) : static_cast<double>(r.bytes);
    double feito = 0;
    std::string corpo;
    while (feito < total) {
      // A step that would end past the limit is not begun; the remaining time is slept, so the
      // time-out lands on the limit. With a limit of 1 s and no latency, four steps fit and a
      // fifth does not.
      if (relogio.monotonico() + PASSO - inicio > p.limite) {
        relogio.dormir(std::max(Duracao::zero(), p.limite - (relogio.monotonico() - inicio)));
        return std::unexpected(FalhaHttps::TempoEsgotado);
      }
      encher(true);
      relogio.dormir(PASSO);
      // The last step carries just what is left but still takes a full quarter second.
      const double n = std::min(bytes_por_passo, total - feito);
      feito += n;
      if (envio) continue;
      const std::string pedaco(static_cast<std::size_t>(n), '\0');
      if (p.ao_receber) {
        // A receiver that returns false ends the download early, and the answer still carries the
        // model's status.
        if (!p.ao_receber(pedaco)) break;
      } else {
        if (corpo.size() + pedaco.size() > p.limite_do_corpo) return std::unexpected(FalhaHttps::AcimaDoLimite);
        corpo += pedaco;
      }
    }
    return RespostaHttps{r.status, envio ? r.corpo : std::move(corpo)};
  }

  std::shared_ptr<Maquina> m_;
  std::shared_ptr<ClienteHttps> real_;
};

}  // namespace

std::shared_ptr<ClienteHttps> criar_https_simulado(std::shared_ptr<Maquina> maquina) {
  posix::OpcoesDoClienteHttps o;
  o.relogio = maquina->relogio_compartilhado();
  o.arquivo_da_ca = (std::filesystem::path(maquina->pasta()) / CA_DE_TESTE).string();
  // The callbacks hold the shared pointer, so the machine lives as long as the client does. Port 0
  // stands for a host that is not mapped.
  o.destino = [m = maquina](const EnderecoHttps& e) -> std::optional<std::pair<std::string, std::uint16_t>> {
    const auto porta = m->consultar([&](const EstadoDaMaquina& s) -> std::uint16_t {
      for (const auto& l : s.rede.servidores_locais)
        if (l.host == e.host) return l.porta;
      return 0;
    });
    if (porta == 0) return std::nullopt;
    return std::pair<std::string, std::uint16_t>{"127.0.0.1", porta};
  };
  o.antes_de_conectar = [m = maquina](const EnderecoHttps& e) -> std::optional<FalhaHttps> {
    const auto codigo = efeito_em_codigo(*m, "https.pedido", e.host);
    if (!codigo) return std::nullopt;
    return *codigo == ERRO_TEMPO_ESGOTADO ? FalhaHttps::TempoEsgotado : FalhaHttps::SemConexao;
  };
  return std::make_shared<ClienteHttpsSimulado>(maquina, posix::criar_cliente_https(std::move(o)));
}

Resultado<void> servir_localmente(Maquina& maquina, std::string_view host, std::uint16_t porta,
                                  const std::string& arquivo_da_ca) {
  // The certificate is copied before the state changes, so a failed copy leaves the host mapping
  // as it was.
  if (!arquivo_da_ca.empty()) {
    std::error_code ec;
    std::filesystem::copy_file(arquivo_da_ca, std::filesystem::path(maquina.pasta()) / CA_DE_TESTE,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return falha("não foi possível copiar a CA de teste: " + ec.message());
  }
  const std::string nome = minusculas(host);
  auto r = maquina.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    auto& l = e.rede.servidores_locais;
    // The old entry goes first, so a host has one port at most and port 0 amounts to a removal.
    std::erase_if(l, [&](const ServidorLocal& s) { return s.host == nome; });
    if (porta != 0) l.push_back({nome, porta});
    return {};
  });
  if (!r) return falha("não foi possível gravar a máquina (código " + std::to_string(r.error()) + ")");
  return {};
}

}  // namespace quelmo::so::simulado
