#include "so/win32/rede_win32.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "so/win32/comum_win32.hpp"

namespace quelmo::so::win32 {
namespace {

// The ICMP handle of one echo, closed once.
class HandleIcmp {
 public:
  explicit HandleIcmp(HANDLE h) : h_(h) {}
  ~HandleIcmp() {
    if (aberto()) IcmpCloseHandle(h_);
  }
  HandleIcmp(const HandleIcmp&) = delete;
  HandleIcmp& operator=(const HandleIcmp&) = delete;
  bool aberto() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// One socket, closed once.
class Soquete {
 public:
  explicit Soquete(SOCKET s) : s_(s) {}
  ~Soquete() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
  }
  Soquete(const Soquete&) = delete;
  Soquete& operator=(const Soquete&) = delete;
  SOCKET get() const { return s_; }
  SOCKET soltar() { return std::exchange(s_, INVALID_SOCKET); }

 private:
  SOCKET s_;
};

class ConexaoWin32 final : public ConexaoTcp {
 public:
  explicit ConexaoWin32(SOCKET s) : s_(s) {}

  ResultadoDoSo<std::size_t> receber(std::span<char> destino, std::chrono::milliseconds limite) override {
    for (;;) {
      pollfd p{s_.get(), POLLIN, 0};
      const int pronto = WSAPoll(&p, 1, static_cast<int>(limite.count()));
      if (pronto < 0 && WSAGetLastError() == WSAEINTR) continue;
      if (pronto < 0) return erro(static_cast<CodigoDoSo>(WSAGetLastError()));
      if (pronto == 0) return erro(WSAETIMEDOUT);
      const int n = recv(s_.get(), destino.data(), static_cast<int>(std::min<std::size_t>(destino.size(), 1 << 20)), 0);
      if (n < 0 && WSAGetLastError() == WSAEINTR) continue;
      if (n < 0) return erro(static_cast<CodigoDoSo>(WSAGetLastError()));
      return static_cast<std::size_t>(n);
    }
  }

  ResultadoDoSo<void> enviar(std::string_view bytes) override {
    while (!bytes.empty()) {
      const int n = send(s_.get(), bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)), 0);
      if (n < 0 && WSAGetLastError() == WSAEINTR) continue;
      if (n < 0) return erro(static_cast<CodigoDoSo>(WSAGetLastError()));
      if (n == 0) return erro(static_cast<CodigoDoSo>(WSAECONNRESET));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }

  void encerrar_envio() override { shutdown(s_.get(), SD_SEND); }

 private:
  Soquete s_;
};

// WSAPoll waits on sockets only: what wakes it is a UDP socket on the loopback connected to itself
// (it takes datagrams from no one else), sent one datagram and never drained.
class OuvinteTcpWin32 final : public OuvinteTcp {
 public:
  OuvinteTcpWin32(SOCKET s, SOCKET acordar, std::uint16_t porta) : s_(s), acordar_(acordar), porta_(porta) {}

  std::uint16_t porta() const override { return porta_; }

  ResultadoDoSo<std::unique_ptr<ConexaoTcp>> aceitar() override {
    for (;;) {
      pollfd p[2] = {{s_.get(), POLLIN, 0}, {acordar_.get(), POLLIN, 0}};
      if (WSAPoll(p, 2, -1) < 0) {
        if (WSAGetLastError() == WSAEINTR) continue;
        return erro(static_cast<CodigoDoSo>(WSAGetLastError()));
      }
      if (p[1].revents != 0) return std::unique_ptr<ConexaoTcp>();
      if (!(p[0].revents & POLLIN)) continue;
      const SOCKET c = accept(s_.get(), nullptr, nullptr);
      if (c == INVALID_SOCKET) continue;
      SetHandleInformation(reinterpret_cast<HANDLE>(c), HANDLE_FLAG_INHERIT, 0);
      return std::unique_ptr<ConexaoTcp>(std::make_unique<ConexaoWin32>(c));
    }
  }

  void acordar() override {
    const char x = 1;
    (void)send(acordar_.get(), &x, 1, 0);
  }

 private:
  Soquete s_;
  Soquete acordar_;
  std::uint16_t porta_;
};

sockaddr_storage endereco_de(const EnderecoIp& e, std::uint16_t porta, int& tamanho) {
  sockaddr_storage a{};
  if (e.v6) {
    auto* x = reinterpret_cast<sockaddr_in6*>(&a);
    x->sin6_family = AF_INET6;
    x->sin6_port = htons(porta);
    std::memcpy(&x->sin6_addr, e.bytes.data(), 16);
    tamanho = sizeof(sockaddr_in6);
  } else {
    auto* x = reinterpret_cast<sockaddr_in*>(&a);
    x->sin_family = AF_INET;
    x->sin_port = htons(porta);
    std::memcpy(&x->sin_addr, e.bytes.data(), 4);
    tamanho = sizeof(sockaddr_in);
  }
  return a;
}

std::u16string texto_largo(const wchar_t* w) {
  return w ? std::u16string(reinterpret_cast<const char16_t*>(w)) : std::u16string();
}

// A failed echo: IcmpSendEcho2's error is the IP_STATUS itself when it is one.
StatusIp status_da_falha(CodigoDoSo e) { return e >= 11000 && e < 12000 ? e : IP_GENERAL_FAILURE; }

// ICMPV6_ECHO_REPLY as Windows writes it: the address record packed to one byte (port 2, flow 4,
// address 16, scope 4), then Status and RoundTripTime.
constexpr std::size_t V6_ENDERECO = 6, V6_STATUS = 26, V6_IDA_E_VOLTA = 30, V6_TAMANHO = 34;

}  // namespace

RedeWin32::RedeWin32() {
  WSADATA d;
  winsock_ = WSAStartup(MAKEWORD(2, 2), &d) == 0;
}

RedeWin32::~RedeWin32() {
  if (winsock_) WSACleanup();
}

RespostaDeEco RedeWin32::eco(const PedidoDeEco& p) {
  RespostaDeEco r;
  if (p.dados.size() > 65'500) {
    r.erro = ERRO_PARAMETRO_INVALIDO;
    r.status = IP_GENERAL_FAILURE;
    return r;
  }
  HandleIcmp h(p.destino.v6 ? Icmp6CreateFile() : IcmpCreateFile());
  if (!h.aberto()) {
    r.handle_aberto = false;
    r.erro = GetLastError();
    r.status = IP_GENERAL_FAILURE;
    return r;
  }
  IP_OPTION_INFORMATION opcoes{};
  opcoes.Ttl = p.ttl;
  // Room for the reply, its data, an ICMP error's 8 bytes and the status block the call may use.
  std::vector<std::uint8_t> resposta(sizeof(ICMP_ECHO_REPLY) + p.dados.size() + 8 + 64, 0);
  auto* dados = const_cast<std::uint8_t*>(p.dados.data());
  const auto tamanho = static_cast<WORD>(p.dados.size());
  if (p.destino.v6) {
    sockaddr_in6 de{}, para{};
    de.sin6_family = AF_INET6;
    para.sin6_family = AF_INET6;
    std::memcpy(&para.sin6_addr, p.destino.bytes.data(), 16);
    r.respostas = Icmp6SendEcho2(h.get(), nullptr, nullptr, nullptr, &de, &para, dados, tamanho, &opcoes,
                                 resposta.data(), static_cast<DWORD>(resposta.size()), p.tempo_limite_ms);
  } else {
    IPAddr para = 0;
    std::memcpy(&para, p.destino.bytes.data(), 4);
    r.respostas = IcmpSendEcho2(h.get(), nullptr, nullptr, nullptr, para, dados, tamanho, &opcoes, resposta.data(),
                                static_cast<DWORD>(resposta.size()), p.tempo_limite_ms);
  }
  if (r.respostas == 0) {
    r.erro = GetLastError();
    r.status = status_da_falha(r.erro);
    return r;
  }
  if (p.destino.v6) {
    static_assert(V6_TAMANHO <= sizeof(ICMP_ECHO_REPLY));
    r.de.v6 = true;
    std::memcpy(r.de.bytes.data(), resposta.data() + V6_ENDERECO, 16);
    std::memcpy(&r.status, resposta.data() + V6_STATUS, 4);
    std::memcpy(&r.ida_e_volta_ms, resposta.data() + V6_IDA_E_VOLTA, 4);
  } else {
    ICMP_ECHO_REPLY e;
    std::memcpy(&e, resposta.data(), sizeof e);
    r.status = e.Status;
    std::memcpy(r.de.bytes.data(), &e.Address, 4);
    r.ida_e_volta_ms = e.RoundTripTime;
    r.ttl = e.Options.Ttl;
  }
  return r;
}

ResultadoDoSo<std::uint32_t> RedeWin32::melhor_interface(const EnderecoIp& destino) {
  int tamanho = 0;
  auto a = endereco_de(destino, 0, tamanho);
  DWORD indice = 0;
  const DWORD e = GetBestInterfaceEx(reinterpret_cast<sockaddr*>(&a), &indice);
  if (e != NO_ERROR) return erro(e);
  return indice;
}

ListaDeAdaptadores RedeWin32::adaptadores(std::uint32_t tamanho) {
  ListaDeAdaptadores r;
  // Eight-byte aligned, as the records hold 64-bit fields.
  std::vector<std::uint64_t> buffer((tamanho + 7) / 8);
  ULONG n = tamanho;
  auto* primeiro = buffer.empty() ? nullptr : reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
  const ULONG e = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                       nullptr, primeiro, &n);
  if (e != NO_ERROR) {
    r.erro = e;
    if (e == ERROR_BUFFER_OVERFLOW) r.tamanho_necessario = n;
    return r;
  }
  for (auto* a = primeiro; a; a = a->Next) {
    Adaptador x;
    x.indice_ipv4 = a->IfIndex;
    x.indice_ipv6 = a->Ipv6IfIndex;
    x.nome_do_adaptador = a->AdapterName ? a->AdapterName : "";
    x.descricao = texto_largo(a->Description);
    x.nome_amigavel = texto_largo(a->FriendlyName);
    x.tipo = a->IfType;
    x.envio_bps = a->TransmitLinkSpeed;
    x.recepcao_bps = a->ReceiveLinkSpeed;
    r.adaptadores.push_back(std::move(x));
  }
  return r;
}

ResultadoDoSo<Duracao> RedeWin32::conectar_tcp(const EnderecoIp& destino, std::uint16_t porta, Duracao limite) {
  if (!winsock_) return erro(ERRO_NAO_SUPORTADO);
  Soquete s(WSASocketW(destino.v6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
  if (s.get() == INVALID_SOCKET) return erro(static_cast<CodigoDoSo>(WSAGetLastError()));
  u_long sem_bloqueio = 1;
  if (ioctlsocket(s.get(), FIONBIO, &sem_bloqueio) != 0) return erro(static_cast<CodigoDoSo>(WSAGetLastError()));
  int tamanho = 0;
  const auto a = endereco_de(destino, porta, tamanho);
  const auto inicio = std::chrono::steady_clock::now();
  if (connect(s.get(), reinterpret_cast<const sockaddr*>(&a), tamanho) != 0) {
    const int e = WSAGetLastError();
    if (e != WSAEWOULDBLOCK) return erro(static_cast<CodigoDoSo>(e));
    fd_set escrita, excecao;
    FD_ZERO(&escrita);
    FD_ZERO(&excecao);
    FD_SET(s.get(), &escrita);
    FD_SET(s.get(), &excecao);
    const auto us = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::microseconds>(limite).count());
    timeval t{static_cast<long>(us / 1'000'000), static_cast<long>(us % 1'000'000)};
    const int n = select(0, nullptr, &escrita, &excecao, &t);
    if (n == SOCKET_ERROR) return erro(static_cast<CodigoDoSo>(WSAGetLastError()));
    if (n == 0) return erro(WSAETIMEDOUT);
    int falha = 0, tf = sizeof falha;
    if (getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&falha), &tf) != 0)
      return erro(static_cast<CodigoDoSo>(WSAGetLastError()));
    if (falha != 0) return erro(static_cast<CodigoDoSo>(falha));
  }
  return std::chrono::duration_cast<Duracao>(std::chrono::steady_clock::now() - inicio);
}

ResultadoDoSo<std::unique_ptr<OuvinteTcp>> RedeWin32::ouvir_tcp_no_loopback(std::uint16_t porta) {
  if (!winsock_) return erro(ERRO_NAO_SUPORTADO);
  Soquete acordar(WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
  if (acordar.get() == INVALID_SOCKET) return erro(static_cast<CodigoDoSo>(WSAGetLastError()));
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int tamanho = sizeof local;
  if (bind(acordar.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      getsockname(acordar.get(), reinterpret_cast<sockaddr*>(&local), &tamanho) != 0 ||
      connect(acordar.get(), reinterpret_cast<const sockaddr*>(&local), tamanho) != 0)
    return erro(static_cast<CodigoDoSo>(WSAGetLastError()));
  Soquete s(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
  if (s.get() == INVALID_SOCKET) return erro(static_cast<CodigoDoSo>(WSAGetLastError()));
  // SO_REUSEADDR would let another program bind the same port and take what is posted to it.
  const BOOL sim = TRUE;
  (void)setsockopt(s.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&sim), sizeof sim);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_port = htons(porta);
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s.get(), reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0 || listen(s.get(), 128) != 0)
    return erro(static_cast<CodigoDoSo>(WSAGetLastError()));
  tamanho = sizeof endereco;
  std::uint16_t ligada = 0;
  if (getsockname(s.get(), reinterpret_cast<sockaddr*>(&endereco), &tamanho) == 0) ligada = ntohs(endereco.sin_port);
  return std::unique_ptr<OuvinteTcp>(std::make_unique<OuvinteTcpWin32>(s.soltar(), acordar.soltar(), ligada));
}

ResultadoDoSo<std::vector<EnderecoIp>> RedeWin32::resolver_nome(std::string_view nome) {
  if (!winsock_) return erro(ERRO_NAO_SUPORTADO);
  ADDRINFOW dica{};
  dica.ai_family = AF_UNSPEC;
  dica.ai_socktype = SOCK_STREAM;
  ADDRINFOW* lista = nullptr;
  const int e = GetAddrInfoW(largo(nome).c_str(), nullptr, &dica, &lista);
  if (e != 0 || !lista) return erro(e ? static_cast<CodigoDoSo>(e) : WSAHOST_NOT_FOUND);
  std::vector<EnderecoIp> r;
  for (const ADDRINFOW* a = lista; a; a = a->ai_next) {
    EnderecoIp x;
    if (a->ai_family == AF_INET) {
      std::memcpy(x.bytes.data(), &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, 4);
    } else if (a->ai_family == AF_INET6) {
      x.v6 = true;
      std::memcpy(x.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr, 16);
    } else {
      continue;
    }
    if (std::find(r.begin(), r.end(), x) == r.end()) r.push_back(x);
  }
  FreeAddrInfoW(lista);
  if (r.empty()) return erro(WSAHOST_NOT_FOUND);
  return r;
}

}  // namespace quelmo::so::win32
