#include "casca/porteiro.hpp"
#if defined(_WIN32)
#include "so/win32/windows.hpp"
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__) || defined(_WIN32)
#include <malloc.h>
#endif

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "casca/guarda.hpp"
#include "so/plataforma.hpp"

namespace quelmo::casca {

namespace {

#if defined(_WIN32)
int esperar_sockets(pollfd* f, std::size_t n, int ms) { return WSAPoll(f, static_cast<ULONG>(n), ms); }
void fechar_socket(socket_t s) { closesocket(s); }
void parar_de_escrever(socket_t s) { shutdown(s, SD_SEND); }
constexpr int SEM_SINAL = 0;
#else
int esperar_sockets(pollfd* f, std::size_t n, int ms) { return ::poll(f, static_cast<nfds_t>(n), ms); }
void fechar_socket(socket_t s) { ::close(s); }
void parar_de_escrever(socket_t s) { ::shutdown(s, SHUT_WR); }
// A peer that went away must not end the process with SIGPIPE.
constexpr int SEM_SINAL = MSG_NOSIGNAL;
#endif

// A body is a block of its own, given back to the system when it is freed: glibc otherwise raises its
// threshold after the first large free and keeps later bodies in thread arenas it never shrinks.
// Windows' heap does this by itself for blocks this large.
void blocos_grandes_a_parte() {
#if defined(__GLIBC__)
  (void)::mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

// What the arenas still keep free goes back once no body is held.
void devolver_memoria_livre() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#elif defined(_WIN32)
  (void)::_heapmin();
#endif
}

// Held bodies, together, past which the arenas are given back when the last one goes.
constexpr std::uint64_t CORPOS_QUE_VALE_DEVOLVER = 1u << 20;

using Instante = so::Duracao;

// Past this a head is refused; cpp-httplib itself reads at most 8 KiB per line.
constexpr std::size_t MAXIMO_DA_CABECA = 64 * 1024;
// Connections waiting for a head; beyond it the oldest is dropped, so a flood of connections that send
// nothing costs only their sockets and lets the newest (a real caller's) through.
constexpr std::size_t MAXIMO_A_ESPERA = 512;
// Only callers holding the secret reach the workers; the cap bounds what a runaway page can start.
constexpr std::size_t MAXIMO_DE_TRABALHADORES = 512;
// A refused connection has this long to finish sending before it is closed, so the refusal is read
// rather than lost to a reset.
constexpr std::chrono::seconds ESPERA_DO_FECHO{1};

int ms_ate(Instante quando, Instante agora) {
  if (quando <= agora) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(quando - agora).count());
}

std::string_view razao(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
  }
  return "Error";
}

// One request's stream over a socket, starting with the bytes the head thread has already read.
class FluxoDoSocket : public httplib::Stream {
 public:
  FluxoDoSocket(socket_t s, std::string recebido, int ms_de_leitura, int ms_de_escrita)
      : s_(s), dados_(std::move(recebido)), ms_leitura_(ms_de_leitura), ms_escrita_(ms_de_escrita) {}

  using httplib::Stream::write;

  bool is_readable() const override { return pos_ < dados_.size() || esperar(POLLIN, ms_leitura_); }
  bool is_writable() const override { return esperar(POLLOUT, ms_escrita_); }

  ssize_t read(char* ptr, size_t size) override {
    if (pos_ == dados_.size()) {
      if (!esperar(POLLIN, ms_leitura_)) return -1;
      char bloco[4096];
      const auto n = ::recv(s_, bloco, sizeof bloco, 0);
      if (n <= 0) return n;
      dados_.assign(bloco, static_cast<std::size_t>(n));
      pos_ = 0;
    }
    const std::size_t n = std::min(size, dados_.size() - pos_);
    std::memcpy(ptr, dados_.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!esperar(POLLOUT, ms_escrita_)) return -1;
    return ::send(s_, ptr, static_cast<int>(size), SEM_SINAL);
  }
  void get_remote_ip_and_port(std::string& ip, int& porta) const override { endereco(true, ip, porta); }
  void get_local_ip_and_port(std::string& ip, int& porta) const override { endereco(false, ip, porta); }
  socket_t socket() const override { return s_; }

  // What was read past this request (a next request sent early).
  std::string sobra() && { return dados_.substr(pos_); }

 private:
  bool esperar(short evento, int ms) const {
    pollfd p{};
    p.fd = s_;
    p.events = evento;
    return esperar_sockets(&p, 1, ms) > 0;
  }
  void endereco(bool do_outro, std::string& ip, int& porta) const {
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    const int r = do_outro ? getpeername(s_, reinterpret_cast<sockaddr*>(&a), &n)
                           : getsockname(s_, reinterpret_cast<sockaddr*>(&a), &n);
    if (r != 0) return;
    char texto[64] = {};
    if (a.ss_family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
      inet_ntop(AF_INET, &v4->sin_addr, texto, sizeof texto);
      porta = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
      inet_ntop(AF_INET6, &v6->sin6_addr, texto, sizeof texto);
      porta = ntohs(v6->sin6_port);
    }
    ip = texto;
  }

  socket_t s_;
  std::string dados_;
  std::size_t pos_ = 0;
  int ms_leitura_;
  int ms_escrita_;
};

// The accepting loop hands each connection over at once, on its own thread.
class NaHora : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> f) override { f(); }
  void shutdown() override {}
};


}  // namespace

struct ServidorComPorteiro::Interno {
  struct AEspera {
    socket_t s;
    std::string dados;
    Instante limite;
    bool ociosa = false;    // kept open after an answer, no byte of the next request yet
    bool fechando = false;  // refused: what still comes is read and dropped until the peer closes
  };

  ServidorComPorteiro& dono;
  Porteiro porteiro;
  // The limits on heads are the host's real time, read through the platform's clock so a test can
  // hold it; without a platform, the steady clock.
  std::shared_ptr<so::RelogioReal> relogio =
      so::ha_plataforma() ? so::plataforma().relogio_real : std::shared_ptr<so::RelogioReal>();
  Instante agora() const {
    if (relogio) return relogio->agora();
    return std::chrono::duration_cast<Instante>(std::chrono::steady_clock::now().time_since_epoch());
  }

  std::mutex trava;
  std::condition_variable cv;
  bool parar = false;
  std::deque<AEspera> chegadas;

  // Wakes the head thread when a connection arrives or the server stops: a datagram to itself.
  socket_t despertador = INVALID_SOCKET;
  std::thread cabecas;

  std::deque<std::function<void()>> fila;
  std::size_t ociosos = 0;
  std::vector<std::thread> trabalhadores;

  // The declared bodies of the requests let through and not yet answered, and the most they reached
  // since the arenas were last given back.
  std::uint64_t corpos = 0;
  std::uint64_t pico_dos_corpos = 0;

  Interno(ServidorComPorteiro& d, Porteiro p) : dono(d), porteiro(std::move(p)) {
    despertador = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (despertador == INVALID_SOCKET || ::bind(despertador, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(despertador, reinterpret_cast<sockaddr*>(&a), &n) != 0 ||
        ::connect(despertador, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      if (despertador != INVALID_SOCKET) fechar_socket(despertador);
      despertador = INVALID_SOCKET;
    }
    cabecas = std::thread([this] { ler_cabecas(); });
  }

  void despertar() {
    if (despertador != INVALID_SOCKET) (void)::send(despertador, "!", 1, SEM_SINAL);
  }

  void receber(AEspera e) {
    {
      std::lock_guard g(trava);
      if (!parar) {
        chegadas.push_back(std::move(e));
        e.s = INVALID_SOCKET;
      }
    }
    if (e.s != INVALID_SOCKET) {
      fechar_socket(e.s);
      return;
    }
    despertar();
  }

  // Whether a body of `n` bytes fits beside the ones held (the budget is taken then).
  bool reservar_corpo(std::uint64_t n) {
    std::lock_guard g(trava);
    if (n > 0 && corpos + n > LIMITE_DOS_CORPOS_JUNTOS) return false;
    corpos += n;
    pico_dos_corpos = std::max(pico_dos_corpos, corpos);
    return true;
  }
  void devolver_corpo(std::uint64_t n) {
    bool devolver = false;
    {
      std::lock_guard g(trava);
      corpos -= n;
      if (corpos == 0 && pico_dos_corpos >= CORPOS_QUE_VALE_DEVOLVER) {
        pico_dos_corpos = 0;
        devolver = true;
      }
    }
    if (devolver) devolver_memoria_livre();
  }

  // `corpo`: the bytes reserved for its body, given back once it is answered.
  void para_um_trabalhador(socket_t s, std::string dados, std::uint64_t corpo) {
    std::unique_lock l(trava);
    if (parar) {
      corpos -= corpo;
      l.unlock();
      fechar_socket(s);
      return;
    }
    fila.push_back([this, s, d = std::move(dados), corpo]() mutable {
      dono.atender(s, std::move(d));
      devolver_corpo(corpo);
    });
    if (fila.size() > ociosos && trabalhadores.size() < MAXIMO_DE_TRABALHADORES)
      trabalhadores.emplace_back([this] { trabalhar(); });
    l.unlock();
    cv.notify_one();
  }

  void trabalhar() {
    std::unique_lock l(trava);
    for (;;) {
      ++ociosos;
      cv.wait(l, [&] { return parar || !fila.empty(); });
      --ociosos;
      if (fila.empty()) return;
      auto f = std::move(fila.front());
      fila.pop_front();
      l.unlock();
      f();
      l.lock();
    }
  }

  // The status of a refusal for what has arrived, 0 to let it through (its body's bytes then taken
  // from the budget, in `corpo`), -1 while the head is not whole.
  int julgar(AEspera& e, std::size_t antes, std::uint64_t& corpo) {
    const std::size_t de = antes > 3 ? antes - 3 : 0;
    const auto fim = e.dados.find("\r\n\r\n", de);
    if (fim == std::string::npos) return e.dados.size() > MAXIMO_DA_CABECA ? 431 : -1;
    const auto cabeca = std::string_view(e.dados).substr(0, fim + 4);
    if (const int status = porteiro(cabeca); status != 0) return status;
    corpo = tamanho_do_corpo(cabeca);
    return reservar_corpo(corpo) ? 0 : 503;
  }

  void recusar(AEspera& e, int status) {
    const std::string corpo = std::string(texto_da_recusa(status)) + "\n";
    const auto t = fmt::format(
        "HTTP/1.1 {} {}\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: {}\r\n"
        "Cache-Control: no-store\r\nConnection: close\r\n\r\n{}",
        status, razao(status), corpo.size(), corpo);
    (void)::send(e.s, t.data(), static_cast<int>(t.size()), SEM_SINAL);
    parar_de_escrever(e.s);
    e.fechando = true;
    e.dados.clear();
    e.limite = this->agora() + ESPERA_DO_FECHO;
  }

  void ler_cabecas() {
    std::vector<AEspera> esperando;
    std::vector<pollfd> fds;
    for (;;) {
      std::deque<AEspera> novas;
      {
        std::lock_guard g(trava);
        if (parar) break;
        novas.swap(chegadas);
      }
      for (auto& e : novas) {
        if (!e.dados.empty()) {
          std::uint64_t corpo = 0;
          const int status = julgar(e, 0, corpo);
          if (status == 0) {
            para_um_trabalhador(e.s, std::move(e.dados), corpo);
            continue;
          }
          if (status > 0) recusar(e, status);
        }
        esperando.push_back(std::move(e));
      }
      if (esperando.size() > MAXIMO_A_ESPERA) {
        const auto demais = esperando.size() - MAXIMO_A_ESPERA;
        for (std::size_t k = 0; k < demais; ++k) fechar_socket(esperando[k].s);
        esperando.erase(esperando.begin(), esperando.begin() + static_cast<std::ptrdiff_t>(demais));
      }
      auto agora = this->agora();
      std::erase_if(esperando, [&](const AEspera& e) {
        if (agora < e.limite) return false;
        fechar_socket(e.s);
        return true;
      });

      int espera = 1000;
      fds.clear();
      fds.push_back(pollfd{despertador, POLLIN, 0});
      for (const auto& e : esperando) {
        fds.push_back(pollfd{e.s, POLLIN, 0});
        espera = std::min(espera, ms_ate(e.limite, agora));
      }
      if (esperar_sockets(fds.data(), fds.size(), espera) < 0) continue;
      if (fds[0].revents & POLLIN) {
        char lixo[64];
        (void)::recv(despertador, lixo, sizeof lixo, 0);
      }

      agora = this->agora();
      std::vector<std::size_t> saem;
      for (std::size_t k = 0; k < esperando.size(); ++k) {
        if (fds[k + 1].revents == 0) continue;
        auto& e = esperando[k];
        char bloco[4096];
        const auto n = ::recv(e.s, bloco, sizeof bloco, 0);
        if (n <= 0) {
          fechar_socket(e.s);
          saem.push_back(k);
          continue;
        }
        if (e.fechando) continue;
        if (e.ociosa) {
          e.ociosa = false;
          e.limite = agora + LIMITE_DA_CABECA;
        }
        const auto antes = e.dados.size();
        e.dados.append(bloco, static_cast<std::size_t>(n));
        std::uint64_t corpo = 0;
        const int status = julgar(e, antes, corpo);
        if (status > 0) {
          recusar(e, status);
        } else if (status == 0) {
          para_um_trabalhador(e.s, std::move(e.dados), corpo);
          saem.push_back(k);
        }
      }
      for (auto it = saem.rbegin(); it != saem.rend(); ++it)
        esperando.erase(esperando.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    for (auto& e : esperando) fechar_socket(e.s);
    std::lock_guard g(trava);
    for (auto& c : chegadas) fechar_socket(c.s);
    chegadas.clear();
  }

  void encerrar() {
    {
      std::lock_guard g(trava);
      parar = true;
    }
    cv.notify_all();
    despertar();
    if (cabecas.joinable()) cabecas.join();
    std::vector<std::thread> ts;
    {
      std::lock_guard g(trava);
      ts.swap(trabalhadores);
    }
    for (auto& t : ts) t.join();
    if (despertador != INVALID_SOCKET) {
      fechar_socket(despertador);
      despertador = INVALID_SOCKET;
    }
  }
};

ServidorComPorteiro::ServidorComPorteiro(Porteiro porteiro)
    : i_(std::make_unique<Interno>(*this, std::move(porteiro))) {
  blocos_grandes_a_parte();
  new_task_queue = [] { return new NaHora(); };
  set_keep_alive_timeout(LIMITE_DA_CABECA.count());
}

ServidorComPorteiro::~ServidorComPorteiro() { encerrar(); }

void ServidorComPorteiro::encerrar() { i_->encerrar(); }

int ServidorComPorteiro::ligar(int porta) {
  const int ligada = porta > 0 ? (bind_to_port("127.0.0.1", porta) ? porta : 0) : bind_to_any_port("127.0.0.1");
  // The library listens with a queue of five: a burst of connections beyond it waits on the peer's
  // retransmission (a second and more), a real caller's among them.
  if (ligada > 0) ::listen(svr_sock_, SOMAXCONN);
  return ligada;
}

bool ServidorComPorteiro::process_and_close_socket(socket_t sock) {
  i_->receber(Interno::AEspera{sock, {}, i_->agora() + LIMITE_DA_CABECA});
  return true;
}

void ServidorComPorteiro::atender(socket_t sock, std::string recebido) {
  const auto ms = [](time_t s, time_t us) { return static_cast<int>(s * 1000 + us / 1000); };
  FluxoDoSocket fluxo(sock, std::move(recebido), ms(read_timeout_sec_, read_timeout_usec_),
                      ms(write_timeout_sec_, write_timeout_usec_));
  bool fechada = false;
  const bool ok = process_request(fluxo, false, fechada, {});
  if (ok && !fechada && svr_sock_ != INVALID_SOCKET) {
    // Between requests the connection costs no worker; a next request sent early is judged there too.
    Interno::AEspera e{sock, std::move(fluxo).sobra(), i_->agora() + LIMITE_DA_CABECA};
    e.ociosa = e.dados.empty();
    i_->receber(std::move(e));
    return;
  }
  parar_de_escrever(sock);
  fechar_socket(sock);
}

}  // namespace quelmo::casca
