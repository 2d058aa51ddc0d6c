/*
 * Answers network requests with Linux sockets, netlink and /sys, and turns the outcomes into the
 * codes and statuses of Windows. Echoes and TCP connections first pass destino_de_eco_permitido,
 * and only then ask abrir_ for a socket; names pass nome_local before the resolver and their
 * addresses are filtered again after it. Route and adapter queries only ask the kernel, so they
 * skip that check. Listeners come from ouvir_tcp_no_loopback, which hands a bound socket and a
 * wake-up pipe to OuvinteTcpPosix, whose accepted sockets become ConexaoPosix. Soquete closes the
 * descriptors on each way out.
 */
#include "so/posix/rede_posix.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <netinet/icmp6.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <utility>

namespace quelmo::so::posix {
namespace {

// Flat size charged for each adapter when adaptadores answers how large a buffer it needs; the
// real structures are not measured.
constexpr std::uint32_t BYTES_POR_ADAPTADOR = 1024;

// Sole owner of one descriptor, a socket or a pipe end; a negative value means it holds nothing.
// Copying is deleted because two owners would close the same number twice, and the second close
// could hit a descriptor opened in between.
class Soquete {
 public:
  explicit Soquete(int fd) : fd_(fd) {}
  ~Soquete() {
    if (fd_ >= 0) ::close(fd_);
  }
  Soquete(const Soquete&) = delete;
  Soquete& operator=(const Soquete&) = delete;
  int fd() const { return fd_; }
  // Gives the descriptor to the caller and leaves -1 behind, so the destructor no longer closes
  // it.
  int soltar() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Internet checksum: adds big-endian 16-bit words, folds the carries back into the low half and
// inverts. An odd last byte counts as the high half of a word. The checksum field must be zero
// while this runs. Example: 08 00 00 00 12 34 00 01 sums to 0x1A35, so the result is 0xE5CA.
std::uint16_t soma_de_verificacao(const std::uint8_t* p, std::size_t n) {
  std::uint32_t s = 0;
  for (std::size_t i = 0; i + 1 < n; i += 2) s += static_cast<std::uint32_t>(p[i] << 8 | p[i + 1]);
  if (n % 2) s += static_cast<std::uint32_t>(p[n - 1] << 8);
  while (s >> 16) s = (s & 0xFFFF) + (s >> 16);
  return static_cast<std::uint16_t>(~s);
}

// The code matters only for unreachable messages; a time exceeded gives the same status whatever
// its code. Eco filters the types beforehand, so the general failure at the end is a fallback.
StatusIp status_v4(std::uint8_t tipo, std::uint8_t codigo) {
  if (tipo == ICMP_ECHOREPLY) return IP_SUCCESS;
  if (tipo == ICMP_TIME_EXCEEDED) return IP_TTL_EXPIRED_TRANSIT;
  if (tipo == ICMP_DEST_UNREACH) {
    switch (codigo) {
      case ICMP_NET_UNREACH: return IP_DEST_NET_UNREACHABLE;
      case ICMP_HOST_UNREACH: return IP_DEST_HOST_UNREACHABLE;
      case ICMP_PROT_UNREACH: return IP_DEST_PROT_UNREACHABLE;
      case ICMP_PORT_UNREACH: return IP_DEST_PORT_UNREACHABLE;
      // Unreachable codes without a case of their own are reported as an unreachable host.
      default: return IP_DEST_HOST_UNREACHABLE;
    }
  }
  return IP_GENERAL_FAILURE;
}

// Same scheme with the ICMPv6 numbers, which differ from the IPv4 ones, so the two functions
// cannot be swapped. There is no protocol case here.
StatusIp status_v6(std::uint8_t tipo, std::uint8_t codigo) {
  if (tipo == ICMP6_ECHO_REPLY) return IP_SUCCESS;
  if (tipo == ICMP6_TIME_EXCEEDED) return IP_TTL_EXPIRED_TRANSIT;
  if (tipo == ICMP6_DST_UNREACH) {
    switch (codigo) {
      case ICMP6_DST_UNREACH_NOROUTE: return IP_DEST_NET_UNREACHABLE;
      case ICMP6_DST_UNREACH_ADDR: return IP_DEST_HOST_UNREACHABLE;
      case ICMP6_DST_UNREACH_NOPORT: return IP_DEST_PORT_UNREACHABLE;
      default: return IP_DEST_HOST_UNREACHABLE;
    }
  }
  return IP_GENERAL_FAILURE;
}

// The listener's errors as Winsock names them; any other stays the errno it is.
CodigoDoSo codigo_do_soquete(int e) {
  if (e == EADDRINUSE) return WSAEADDRINUSE;
  if (e == EACCES) return WSAEACCES;
  if (e == EADDRNOTAVAIL) return WSAEADDRNOTAVAIL;
  return static_cast<CodigoDoSo>(e);
}

class ConexaoPosix final : public ConexaoTcp {
 public:
  explicit ConexaoPosix(int fd) : s_(fd) {}

  // Waits with poll first, so the blocking recv runs only once there is data, an end of stream or
  // an error to collect. With a non-empty destino, a result of 0 means the peer has finished
  // sending; silence is WSAETIMEDOUT instead.
  ResultadoDoSo<std::size_t> receber(std::span<char> destino, std::chrono::milliseconds limite) override {
    for (;;) {
      pollfd p{s_.fd(), POLLIN, 0};
      const int pronto = ::poll(&p, 1, static_cast<int>(limite.count()));
      if (pronto < 0 && errno == EINTR) continue;
      if (pronto < 0) return erro(codigo_do_soquete(errno));
      if (pronto == 0) return erro(WSAETIMEDOUT);
      const auto n = ::recv(s_.fd(), destino.data(), destino.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return erro(codigo_do_soquete(errno));
      return static_cast<std::size_t>(n);
    }
  }

  // Loops because send may take only part of the text: if 4 of 10 bytes go, the next round offers
  // the other 6. An error can therefore come after some bytes have already left. Empty text
  // succeeds without a call.
  ResultadoDoSo<void> enviar(std::string_view bytes) override {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL turns a closed peer into an EPIPE error; without it SIGPIPE would end the
      // process by default.
      const auto n = ::send(s_.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return erro(codigo_do_soquete(errno));
      if (n == 0) return erro(static_cast<CodigoDoSo>(EPIPE));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }

  // Closes the sending half only: the peer reads an end of stream, while receber can still collect
  // its answer.
  void encerrar_envio() override { ::shutdown(s_.fd(), SHUT_WR); }

 private:
  Soquete s_;
};

// What wakes the wait for a connection: a pipe, written once and never drained.
class OuvinteTcpPosix final : public OuvinteTcp {
 public:
  // Takes ownership of all three descriptors; porta is the port really bound, not the one
  // requested.
  OuvinteTcpPosix(int fd, int acordar_leitura, int acordar_escrita, std::uint16_t porta)
      : s_(fd), leitura_(acordar_leitura), escrita_(acordar_escrita), porta_(porta) {}

  std::uint16_t porta() const override { return porta_; }

  // Blocks without a time limit on the listener and the wake-up pipe together. A successful result
  // holding a null pointer means acordar was called, so callers must test the pointer before using
  // it.
  ResultadoDoSo<std::unique_ptr<ConexaoTcp>> aceitar() override {
    for (;;) {
      pollfd p[2] = {{s_.fd(), POLLIN, 0}, {leitura_.fd(), POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return erro(codigo_do_soquete(errno));
      }
      // The pipe is looked at first, so a wake-up wins over a waiting connection. Its byte stays
      // there, so later calls also return null at once.
      if (p[1].revents != 0) return std::unique_ptr<ConexaoTcp>();
      if (!(p[0].revents & POLLIN)) continue;
      const int c = ::accept4(s_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      return std::unique_ptr<ConexaoTcp>(std::make_unique<ConexaoPosix>(c));
    }
  }

  // One byte is enough to end present and future waits. The write end is non-blocking, so a full
  // pipe makes the write fail rather than hang, and that failure can be ignored because the pipe
  // is already readable.
  void acordar() override {
    const char x = 1;
    (void)!::write(escrita_.fd(), &x, 1);
  }

 private:
  Soquete s_;
  Soquete leitura_;
  Soquete escrita_;
  std::uint16_t porta_;
};

class RedePosix : public Rede {
 public:
  // An empty function would throw when called, so it is replaced by the real socket call.
  explicit RedePosix(AbrirSoquete abrir) : abrir_(std::move(abrir)) {
    if (!abrir_) abrir_ = [](int d, int t, int p) { return ::socket(d, t, p); };
  }

  // Sends one echo request and waits for one answer until the deadline. Here handle_aberto is set
  // to false only on the paths where no socket was opened; later failures leave it alone.
  RespostaDeEco eco(const PedidoDeEco& p) override {
    RespostaDeEco r;
    // Decided before any socket exists: nothing this back end sends can leave the machine.
    if (!destino_de_eco_permitido(p.destino)) {
      r.handle_aberto = false;
      r.erro = ERRO_REDE_NEGADA;
      r.status = IP_GENERAL_FAILURE;
      return r;
    }
    const bool v6 = p.destino.v6;
    const int dominio = v6 ? AF_INET6 : AF_INET, protocolo = v6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP};
    bool bruto = false;
    int fd = abrir_(dominio, SOCK_DGRAM | SOCK_CLOEXEC, protocolo);
    if (fd < 0) {
      // Datagram ICMP is refused to every group on some machines; a raw socket needs the privilege.
      fd = abrir_(dominio, SOCK_RAW | SOCK_CLOEXEC, protocolo);
      // Remembered because a raw socket changes how answers are read: IPv4 packets arrive with
      // their IP header, and the id has to be compared too.
      bruto = true;
    }
    if (fd < 0) {
      r.handle_aberto = false;
      r.erro = ERRO_ACESSO_NEGADO;
      r.status = IP_GENERAL_FAILURE;
      return r;
    }
    Soquete s(fd);
    const int ttl = p.ttl;
    if (v6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &ttl, sizeof ttl);
    else ::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);

    // Mixes the process id with the counter, so both processes and calls differ. With pid 1000 and
    // the counter at 0, the id is 1000 and seq 1; the next call gives 1000 ^ 16 = 1016 and seq 2.
    // Both are cut to 16 bits and wrap.
    const std::uint16_t id = static_cast<std::uint16_t>(::getpid() ^ (sequencia_.load() << 4));
    const std::uint16_t seq = static_cast<std::uint16_t>(++sequencia_);
    // Eight header bytes come before the data: type, code, checksum, id and sequence. The vector
    // starts zeroed, which supplies code 0 and the empty checksum field that soma_de_verificacao
    // needs.
    std::vector<std::uint8_t> pacote(8 + p.dados.size());
    pacote[0] = v6 ? ICMP6_ECHO_REQUEST : ICMP_ECHO;
    pacote[4] = static_cast<std::uint8_t>(id >> 8), pacote[5] = static_cast<std::uint8_t>(id);
    pacote[6] = static_cast<std::uint8_t>(seq >> 8), pacote[7] = static_cast<std::uint8_t>(seq);
    std::copy(p.dados.begin(), p.dados.end(), pacote.begin() + 8);
    if (!v6) {  // the kernel fills the ICMPv6 checksum, and the datagram socket's
      const auto c = soma_de_verificacao(pacote.data(), pacote.size());
      pacote[2] = static_cast<std::uint8_t>(c >> 8), pacote[3] = static_cast<std::uint8_t>(c);
    }

    sockaddr_storage destino{};
    socklen_t tamanho;
    if (v6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&destino);
      a->sin6_family = AF_INET6;
      std::memcpy(&a->sin6_addr, p.destino.bytes.data(), 16);
      tamanho = sizeof(sockaddr_in6);
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&destino);
      a->sin_family = AF_INET;
      // The address bytes are already in network order (127, 0, 0, 1), so they are copied without
      // htonl.
      std::memcpy(&a->sin_addr, p.destino.bytes.data(), 4);
      tamanho = sizeof(sockaddr_in);
    }
    // Taken before sending, so both the round trip and the deadline include the time spent in
    // sendto.
    const auto inicio = std::chrono::steady_clock::now();
    if (::sendto(fd, pacote.data(), pacote.size(), 0, reinterpret_cast<sockaddr*>(&destino), tamanho) < 0) {
      r.erro = static_cast<CodigoDoSo>(errno);
      r.status = IP_GENERAL_FAILURE;
      return r;
    }
    const auto prazo = inicio + std::chrono::milliseconds(p.tempo_limite_ms);
    std::uint8_t buf[1500];
    while (true) {
      // Recomputed on each turn from one fixed deadline, so unrelated packets cannot prolong the
      // wait. A remainder below one millisecond truncates to 0 and ends it.
      const auto falta =
          std::chrono::duration_cast<std::chrono::milliseconds>(prazo - std::chrono::steady_clock::now()).count();
      if (falta <= 0) break;
      pollfd pf{fd, POLLIN, 0};
      if (::poll(&pf, 1, static_cast<int>(falta)) <= 0) continue;
      sockaddr_storage de{};
      socklen_t tde = sizeof de;
      const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&de), &tde);
      if (n <= 0) continue;
      const std::uint8_t* icmp = buf;
      std::size_t resto = static_cast<std::size_t>(n);
      if (bruto && !v6) {  // a raw IPv4 socket hands the IP header too
        // The low four bits of the first byte count the header's 32-bit words: 0x45 gives 5 * 4 =
        // 20 bytes. At least 8 more must follow for the ICMP header.
        const std::size_t cabecalho = static_cast<std::size_t>(buf[0] & 0x0F) * 4;
        if (resto < cabecalho + 8) continue;
        icmp += cabecalho;
        resto -= cabecalho;
      }
      if (resto < 8) continue;
      const std::uint8_t tipo = icmp[0], codigo = icmp[1];
      const bool resposta = v6 ? tipo == ICMP6_ECHO_REPLY : tipo == ICMP_ECHOREPLY;
      if (resposta) {
        const std::uint16_t rid = static_cast<std::uint16_t>(icmp[4] << 8 | icmp[5]);
        const std::uint16_t rseq = static_cast<std::uint16_t>(icmp[6] << 8 | icmp[7]);
        // A raw socket sees every echo on the host (its own request on loopback too); the datagram
        // socket's id is the kernel's.
        if (rseq != seq || (bruto && rid != id)) continue;
      } else if (v6 ? tipo != ICMP6_TIME_EXCEEDED && tipo != ICMP6_DST_UNREACH
                    : tipo != ICMP_TIME_EXCEEDED && tipo != ICMP_DEST_UNREACH) {
        continue;
      }
      r.status = v6 ? status_v6(tipo, codigo) : status_v4(tipo, codigo);
      // An unreachable or expired message also counts as an answer with ERRO_OK; only status
      // separates it from a real echo reply.
      r.respostas = 1;
      r.erro = ERRO_OK;
      // Whole milliseconds, rounded down, so a fast loopback answer reports 0.
      r.ida_e_volta_ms = static_cast<std::uint32_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count());
      r.de = {};
      r.de.v6 = v6;
      if (v6) std::memcpy(r.de.bytes.data(), &reinterpret_cast<sockaddr_in6*>(&de)->sin6_addr, 16);
      else std::memcpy(r.de.bytes.data(), &reinterpret_cast<sockaddr_in*>(&de)->sin_addr, 4);
      // Byte 8 of the IPv4 header is its TTL. The other sockets do not deliver that header, so
      // they report 0.
      r.ttl = bruto && !v6 ? buf[8] : 0;
      return r;
    }
    r.erro = IP_REQ_TIMED_OUT;
    r.status = IP_REQ_TIMED_OUT;
    return r;
  }

  // Measures how long a connection takes and keeps none: the socket closes on return. It is
  // non-blocking so that poll, not the kernel's own connect timeout, enforces limite.
  ResultadoDoSo<Duracao> conectar_tcp(const EnderecoIp& destino, std::uint16_t porta, Duracao limite) override {
    // The same rule as the echo, before any socket exists.
    if (!destino_de_eco_permitido(destino)) return erro(ERRO_REDE_NEGADA);
    const bool v6 = destino.v6;
    const int fd = abrir_(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return erro(static_cast<CodigoDoSo>(errno));
    Soquete s(fd);
    sockaddr_storage a{};
    socklen_t tamanho;
    if (v6) {
      auto* x = reinterpret_cast<sockaddr_in6*>(&a);
      x->sin6_family = AF_INET6;
      x->sin6_port = htons(porta);
      std::memcpy(&x->sin6_addr, destino.bytes.data(), 16);
      tamanho = sizeof(sockaddr_in6);
    } else {
      auto* x = reinterpret_cast<sockaddr_in*>(&a);
      x->sin_family = AF_INET;
      x->sin_port = htons(porta);
      std::memcpy(&x->sin_addr, destino.bytes.data(), 4);
      tamanho = sizeof(sockaddr_in);
    }
    const auto inicio = std::chrono::steady_clock::now();
    const auto como_do_windows = [](int e) -> CodigoDoSo {
      return e == ECONNREFUSED ? WSAECONNREFUSED : e == ETIMEDOUT ? WSAETIMEDOUT : static_cast<CodigoDoSo>(e);
    };
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), tamanho) < 0) {
      // EINPROGRESS is the normal answer of a non-blocking connect; other errors are final.
      if (errno != EINPROGRESS) return erro(como_do_windows(errno));
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limite).count();
      pollfd pf{fd, POLLOUT, 0};
      // A negative timeout would make poll wait forever, so it is raised to 0, which checks once.
      const int n = ::poll(&pf, 1, static_cast<int>(std::max<std::int64_t>(0, ms)));
      if (n == 0) return erro(WSAETIMEDOUT);
      if (n < 0) return erro(static_cast<CodigoDoSo>(errno));
      // Becoming writable only says that the attempt ended. SO_ERROR tells how: 0 for connected,
      // or for instance ECONNREFUSED for a closed port.
      int e = 0;
      socklen_t te = sizeof e;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &te) < 0) return erro(static_cast<CodigoDoSo>(errno));
      if (e != 0) return erro(como_do_windows(e));
    }
    return std::chrono::duration_cast<Duracao>(std::chrono::steady_clock::now() - inicio);
  }

  ResultadoDoSo<std::unique_ptr<OuvinteTcp>> ouvir_tcp_no_loopback(std::uint16_t porta) override {
    // The qualifier is needed: without it, the name would find this method and recurse.
    return posix::ouvir_tcp_no_loopback(porta);
  }

  ResultadoDoSo<std::vector<EnderecoIp>> resolver_nome(std::string_view nome) override {
    // Never a query to an outside resolver: only this machine's own names and literal addresses.
    if (!nome_local(nome)) return erro(WSAHOST_NOT_FOUND);
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    // Fixing one socket type keeps getaddrinfo from listing each address once per type.
    dica.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    // A string_view need not end in a zero byte, which getaddrinfo requires.
    const std::string n(nome);
    if (::getaddrinfo(n.c_str(), nullptr, &dica, &lista) != 0 || !lista) return erro(WSAHOST_NOT_FOUND);
    std::vector<EnderecoIp> r;
    for (const addrinfo* a = lista; a; a = a->ai_next) {
      EnderecoIp e;
      if (a->ai_family == AF_INET) {
        std::memcpy(e.bytes.data(), &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, 4);
      } else if (a->ai_family == AF_INET6) {
        e.v6 = true;
        std::memcpy(e.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr, 16);
      } else {
        continue;
      }
      if (destino_de_eco_permitido(e) && std::find(r.begin(), r.end(), e) == r.end()) r.push_back(e);
    }
    ::freeaddrinfo(lista);
    if (r.empty()) return erro(WSAHOST_NOT_FOUND);
    return r;
  }

  // Asks the kernel's routing table which interface would carry traffic to destino and returns its
  // index. Nothing is sent to the address, so any destination may be asked about.
  ResultadoDoSo<std::uint32_t> melhor_interface(const EnderecoIp& destino) override {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return erro(ERRO_NAO_SUPORTADO);
    Soquete s(fd);
    struct {
      nlmsghdr h;
      rtmsg m;
      char atributos[64];
    } pedido{};
    const std::size_t n = destino.v6 ? 16 : 4;
    pedido.h.nlmsg_type = RTM_GETROUTE;
    pedido.h.nlmsg_flags = NLM_F_REQUEST;
    pedido.h.nlmsg_seq = 1;
    pedido.m.rtm_family = static_cast<unsigned char>(destino.v6 ? AF_INET6 : AF_INET);
    // The prefix covers the whole address, 32 or 128 bits, so the lookup is for a single host.
    pedido.m.rtm_dst_len = static_cast<unsigned char>(n * 8);
    auto* a = reinterpret_cast<rtattr*>(pedido.atributos);
    a->rta_type = RTA_DST;
    a->rta_len = static_cast<unsigned short>(RTA_LENGTH(n));
    std::memcpy(RTA_DATA(a), destino.bytes.data(), n);
    // Counts only the part of atributos in use. For IPv4 that is 28 bytes of headers plus an
    // 8-byte attribute, 36 in all; for IPv6 it is 28 + 20 = 48.
    pedido.h.nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(sizeof(rtmsg)) + RTA_ALIGN(a->rta_len));
    if (::send(fd, &pedido, pedido.h.nlmsg_len, 0) < 0) return erro(ERRO_NAO_SUPORTADO);
    char buf[8192];
    const ssize_t lido = ::recv(fd, buf, sizeof buf, 0);
    if (lido <= 0) return erro(ERRO_NAO_ENCONTRADO);
    int resto = static_cast<int>(lido);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, resto); h = NLMSG_NEXT(h, resto)) {
      if (h->nlmsg_type == NLMSG_ERROR) return erro(ERRO_NAO_ENCONTRADO);  // no route
      if (h->nlmsg_type != RTM_NEWROUTE) continue;
      auto* m = static_cast<rtmsg*>(NLMSG_DATA(h));
      int tam = static_cast<int>(RTM_PAYLOAD(h));
      // Walks the route's attributes up to RTA_OIF, the output interface; a route without one
      // falls through to not found.
      for (auto* at = RTM_RTA(m); RTA_OK(at, tam); at = RTA_NEXT(at, tam))
        if (at->rta_type == RTA_OIF) return *static_cast<std::uint32_t*>(RTA_DATA(at));
    }
    return erro(ERRO_NAO_ENCONTRADO);
  }

  // Follows the Windows two-call habit: too small a tamanho returns ERRO_BUFFER_ESTOURADO with the
  // size needed, and the caller tries again with that.
  ListaDeAdaptadores adaptadores(std::uint32_t tamanho) override {
    ifaddrs* lista = nullptr;
    if (::getifaddrs(&lista) != 0) return {ERRO_SEM_MEMORIA, 0, {}};
    std::map<std::string, Adaptador> por_nome;
    std::vector<std::string> ordem;
    for (ifaddrs* i = lista; i; i = i->ifa_next) {
      // The kernel lists an interface once per address, so repeated names are skipped. The map
      // sorts by name; ordem keeps the order in which they were first seen.
      if (!i->ifa_name || por_nome.count(i->ifa_name)) continue;
      const std::string nome = i->ifa_name;
      Adaptador a;
      a.indice_ipv4 = a.indice_ipv6 = ::if_nametoindex(nome.c_str());
      a.nome_do_adaptador = nome;
      a.descricao = std::u16string(nome.begin(), nome.end());
      a.nome_amigavel = a.descricao;
      a.tipo = tipo_de(nome);
      a.envio_bps = a.recepcao_bps = velocidade_de(nome);
      por_nome.emplace(nome, std::move(a));
      ordem.push_back(nome);
    }
    ::freeifaddrs(lista);
    // Three adapters need 3072 bytes. An empty list still asks for 1024, so the size asked for is
    // never 0.
    const auto necessario = static_cast<std::uint32_t>(std::max<std::size_t>(1, ordem.size()) * BYTES_POR_ADAPTADOR);
    if (tamanho < necessario) return {ERRO_BUFFER_ESTOURADO, necessario, {}};
    ListaDeAdaptadores r;
    for (const auto& n : ordem) r.adaptadores.push_back(por_nome[n]);
    return r;
  }

 private:
  // Returns the first line of a /sys entry, or an empty string when it cannot be read; the callers
  // handle that as unknown.
  static std::string ler_sys(const std::string& nome, const char* arquivo) {
    std::ifstream f("/sys/class/net/" + nome + "/" + arquivo);
    std::string s;
    std::getline(f, s);
    return s;
  }
  static std::uint32_t tipo_de(const std::string& nome) {
    // Must come before the type test, because wireless cards usually report type 1 as well and
    // would pass for Ethernet.
    if (std::ifstream("/sys/class/net/" + nome + "/wireless").good()) return IF_IEEE80211;
    const std::string t = ler_sys(nome, "type");
    if (t == "1") return IF_ETHERNET;
    if (t == "772") return 24;  // IF_TYPE_SOFTWARE_LOOPBACK
    if (t == "65534" || t == "768" || t == "776") return IF_TUNNEL;
    return 1;  // IF_TYPE_OTHER
  }
  // The kernel gives megabits per second: "1000" becomes 1,000,000,000. A missing, zero or
  // negative value yields all ones instead of a speed.
  static std::uint64_t velocidade_de(const std::string& nome) {
    const std::string v = ler_sys(nome, "speed");
    char* fim = nullptr;
    const long long mbps = std::strtoll(v.c_str(), &fim, 10);
    if (v.empty() || mbps <= 0) return ~std::uint64_t{0};
    return static_cast<std::uint64_t>(mbps) * 1'000'000;
  }

  AbrirSoquete abrir_;
  // Shared by all echoes of this object; atomic, so concurrent calls draw different numbers.
  std::atomic<std::uint32_t> sequencia_{0};
};

}  // namespace

// Compares in lower case and drops one final dot, so "LocalHost." matches. The suffix test
// includes its dot: "pc.localhost" passes, "mylocalhost" does not. A literal address passes
// whatever it points to, so callers still have to check the address itself.
bool nome_local(std::string_view nome) {
  std::string n;
  for (char c : nome) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n.ends_with('.')) n.pop_back();
  return n == "localhost" || n.ends_with(".localhost") || ler_endereco_ip(n).has_value();
}

bool destino_de_eco_permitido(const EnderecoIp& d) {
  if (!d.v6) return d.bytes[0] == 127;
  for (std::size_t i = 0; i < 15; ++i)
    if (d.bytes[i]) return false;
  return d.bytes[15] == 1;
}

std::shared_ptr<Rede> criar_rede_posix(AbrirSoquete abrir) { return std::make_shared<RedePosix>(std::move(abrir)); }

// Port 0 lets the kernel choose a free port, which getsockname then reads back for porta(). When a
// step fails, the local owners close whatever was already opened.
ResultadoDoSo<std::unique_ptr<OuvinteTcp>> ouvir_tcp_no_loopback(std::uint16_t porta) {
  int acordar[2];
  if (::pipe2(acordar, O_CLOEXEC | O_NONBLOCK) != 0) return erro(codigo_do_soquete(errno));
  Soquete leitura(acordar[0]), escrita(acordar[1]);
  Soquete s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The error value is built from errno before the locals are destroyed, so their close calls
  // cannot alter it.
  if (s.fd() < 0) return erro(codigo_do_soquete(errno));
  // Lets a restarted program bind while the old connections linger in TIME_WAIT; on Linux it does not
  // let a second listener share the port.
  const int sim = 1;
  (void)::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_port = htons(porta);
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0 || ::listen(s.fd(), 128) != 0)
    return erro(codigo_do_soquete(errno));
  socklen_t tamanho = sizeof endereco;
  std::uint16_t ligada = 0;
  if (::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&endereco), &tamanho) == 0) ligada = ntohs(endereco.sin_port);
  // Ownership moves to the listener here; without soltar the locals would close its descriptors on
  // return.
  return std::unique_ptr<OuvinteTcp>(
      std::make_unique<OuvinteTcpPosix>(s.soltar(), leitura.soltar(), escrita.soltar(), ligada));
}

}  // namespace quelmo::so::posix
