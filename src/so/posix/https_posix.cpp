/*
 * Sends an HTTPS request with a new httplib client for each hop. pedir() parses the address, fixes
 * one deadline and lets seguir_redirecionamentos call uma_volta() hop by hop. In uma_volta() the
 * blocking send runs on the calling thread while a second thread waits for the deadline and stops
 * the client. The handlers run inside send and leave flags, read afterwards, that tell a refused
 * body from a network failure.
 */
#include "so/posix/https_posix.hpp"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quelmo::so::posix {
namespace {

using Tempo = std::chrono::steady_clock;

// A server that goes while the request is still being written must give an error here, not a SIGPIPE
// that ends the program: the signal is held for this thread (and the watch it starts) during the
// exchange, and one the exchange raised is dropped.
class SigpipeRetido {
 public:
  SigpipeRetido() {
    sigemptyset(&cano_);
    sigaddset(&cano_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &cano_, &anterior_);
    sigset_t pendentes;
    sigpending(&pendentes);
    // A SIGPIPE pending before the exchange is not ours, so the destructor must leave it in place.
    ja_pendente_ = sigismember(&pendentes, SIGPIPE);
  }
  ~SigpipeRetido() {
    // The signal must be taken before the old mask returns, or it would be delivered at that
    // moment. The zero timeout makes sigtimedwait return at once when none is pending.
    if (!ja_pendente_) {
      const timespec zero{0, 0};
      while (sigtimedwait(&cano_, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &anterior_, nullptr);
  }
  SigpipeRetido(const SigpipeRetido&) = delete;
  SigpipeRetido& operator=(const SigpipeRetido&) = delete;

 private:
  sigset_t cano_{}, anterior_{};
  bool ja_pendente_ = false;
};

class ClienteHttpsPosix : public ClienteHttps {
 public:
  explicit ClienteHttpsPosix(OpcoesDoClienteHttps o) : o_(std::move(o)) {}

  ResultadoHttps pedir(const PedidoHttps& p) override {
    auto e = ler_endereco_https(p.endereco);
    if (!e) return std::unexpected(FalhaHttps::EnderecoInvalido);
    // Fixed once for all hops: with 10 s of real time, a first hop that takes 4 s leaves 6 s for
    // the next.
    const auto prazo = Tempo::now() + std::chrono::duration_cast<Tempo::duration>(o_.relogio->em_tempo_real(p.limite));
    return seguir_redirecionamentos(p, std::move(*e), [&](const EnderecoHttps& a, const std::string& verbo, const std::string& corpo) {
      return uma_volta(a, verbo, p, corpo, prazo);
    });
  }

 private:
  std::expected<VoltaHttps, FalhaHttps> uma_volta(const EnderecoHttps& e, const std::string& verbo, const PedidoHttps& p,
                                             const std::string& corpo, Tempo::time_point prazo) {
    const auto& cabecalhos = p.cabecalhos;
    const std::size_t limite = p.limite_do_corpo;
    if (o_.antes_de_conectar)
      if (auto f = o_.antes_de_conectar(e)) return std::unexpected(*f);
    std::string ip;
    std::uint16_t porta = e.porta;
    if (o_.destino) {
      auto d = o_.destino(e);
      // An empty answer ends the hop here, while an unset destino leaves ip empty and the host
      // name is resolved as usual.
      if (!d) return std::unexpected(FalhaHttps::SemConexao);
      ip = d->first;
      porta = d->second;
    }
    const auto resta = prazo - Tempo::now();
    if (resta <= Tempo::duration::zero()) return std::unexpected(FalhaHttps::TempoEsgotado);

    httplib::SSLClient cliente(e.host, porta);
    if (!ip.empty()) cliente.set_hostname_addr_map({{e.host, ip}});
    cliente.enable_server_certificate_verification(true);
    if (!o_.arquivo_da_ca.empty()) cliente.set_ca_cert_path(o_.arquivo_da_ca);
    // A redirect must come back as a plain answer, so that the next hop passes through
    // antes_de_conectar and destino again.
    cliente.set_follow_location(false);
    cliente.set_keep_alive(false);
    cliente.set_url_encode(false);  // the caller's address is already encoded
    // Backstops only: the watch below ends the exchange at the deadline, whichever stage it is in.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(resta).count() + 1;
    // Split into seconds and microseconds: 2.5 s left gives us = 2,500,001, so 2 s and 500,001 µs.
    // The added 1 keeps a remainder under a microsecond from becoming a zero timeout.
    cliente.set_connection_timeout(us / 1'000'000, us % 1'000'000);
    auto leitura = us;
    if (p.espera_por_pedaco)
      leitura = std::min<std::int64_t>(
          us, std::chrono::duration_cast<std::chrono::microseconds>(o_.relogio->em_tempo_real(*p.espera_por_pedaco)).count() + 1);
    cliente.set_read_timeout(leitura / 1'000'000, leitura % 1'000'000);
    cliente.set_write_timeout(us / 1'000'000, us % 1'000'000);

    bool acima = false, parou = false;
    int status = 0;
    std::size_t contados = 0;
    std::string recebido;
    httplib::Request req;
    req.method = verbo;
    req.path = e.caminho;
    // The address's host and port, not the stand-in's the destination may have named.
    req.headers.emplace("Host", e.porta == 443 ? e.host : e.host + ":" + std::to_string(e.porta));
    for (const auto& [k, v] : cabecalhos) req.headers.emplace(k, v);
    req.body = corpo;
    // When the answer's bytes last came: a read that fails long enough after it is the wait running out.
    auto ultimo_pedaco = Tempo::now();
    req.response_handler = [&](const httplib::Response& r) {
      ultimo_pedaco = Tempo::now();
      status = r.status;
      const std::string tamanho = r.get_header_value("Content-Length");
      std::uint64_t n = 0;
      const auto lido = std::from_chars(tamanho.data(), tamanho.data() + tamanho.size(), n);
      // Refuses a body by its announced size before any of it is read. A missing or unreadable
      // length passes, and the count in content_receiver still holds the limit.
      if (!tamanho.empty() && lido.ec == std::errc() && n > limite) {
        acima = true;
        return false;
      }
      return true;
    };
    req.content_receiver = [&](const char* dados, std::size_t n, std::uint64_t, std::uint64_t) {
      ultimo_pedaco = Tempo::now();
      // A piece that would cross the limit is dropped whole: with a limit of 1000 and 600 counted,
      // 400 more fit and 401 do not.
      if (contados + n > limite) {
        acima = true;
        return false;
      }
      contados += n;
      if (!p.ao_receber) {
        recebido.append(dados, n);
        return true;
      }
      // Pieces given to ao_receber are not kept, so corpo stays empty in that case.
      if (p.ao_receber(std::string_view(dados, n))) return true;
      parou = true;
      return false;
    };

    // Must stand above vigia, because a new thread copies the signal mask of the thread that
    // creates it.
    const SigpipeRetido sem_sigpipe;
    std::mutex trava;
    std::condition_variable cv;
    bool fim = false, esgotou = false;
    std::thread vigia([&] {
      std::unique_lock l(trava);
      // The predicate covers both a spurious wake and a send that ended before this wait began.
      if (!cv.wait_until(l, prazo, [&] { return fim; })) {
        esgotou = true;
        cliente.stop();
      }
    });
    auto r = cliente.send(req);
    {
      std::lock_guard g(trava);
      fim = true;
    }
    cv.notify_all();
    vigia.join();

    // The flags come before r, because stopping or refusing also makes send fail and its error
    // would hide the cause. After the join no other thread writes esgotou, so it is read without
    // the lock.
    if (esgotou) return std::unexpected(FalhaHttps::TempoEsgotado);
    if (acima) return std::unexpected(FalhaHttps::AcimaDoLimite);
    // Stopping at the receiver's wish counts as success, with the status but no body and no
    // Location.
    if (parou) {
      VoltaHttps v;
      v.resposta.status = status;
      return v;
    }
    if (!r) {
      switch (r.error()) {
        case httplib::Error::ConnectionTimeout: return std::unexpected(FalhaHttps::TempoEsgotado);
        case httplib::Error::SSLConnection:
        case httplib::Error::SSLLoadingCerts:
        case httplib::Error::SSLServerVerification: return std::unexpected(FalhaHttps::Certificado);
        case httplib::Error::Read:
          // A read error counts as a timeout only if the silence lasted the whole wait: with a
          // wait of 1 s, a connection lost 0.2 s after the last piece is SemConexao, unless the
          // deadline has passed too.
          if (p.espera_por_pedaco &&
              Tempo::now() - ultimo_pedaco >= std::chrono::microseconds(leitura))
            return std::unexpected(FalhaHttps::TempoEsgotado);
          [[fallthrough]];
        default:
          return std::unexpected(Tempo::now() >= prazo ? FalhaHttps::TempoEsgotado : FalhaHttps::SemConexao);
      }
    }
    VoltaHttps v;
    v.resposta.status = r->status;
    v.resposta.corpo = std::move(recebido);
    if (r->has_header("Location")) v.para = r->get_header_value("Location");
    return v;
  }

  OpcoesDoClienteHttps o_;
};

}  // namespace

std::shared_ptr<ClienteHttps> criar_cliente_https(OpcoesDoClienteHttps opcoes) {
  return std::make_shared<ClienteHttpsPosix>(std::move(opcoes));
}

}  // namespace quelmo::so::posix
