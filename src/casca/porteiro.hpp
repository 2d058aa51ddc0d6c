#pragma once
// The http host's server: cpp-httplib's routing and answers, with the connections kept by the host.
// Every request head is read by one thread that waits on all connections at once, under a time limit
// for the whole head; only a head the guard lets through takes a worker, for that one request, and a
// connection kept open goes back to that thread between requests. Workers grow while none is idle, so
// a command that takes long never keeps a quick one waiting. The bodies of the requests let through
// share one budget (LIMITE_DOS_CORPOS_JUNTOS): a head whose body would pass it is refused with 503
// before the body is read, and once none is held the memory goes back to the system.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quelmo::casca {

// A whole request head must arrive within this, from the connection or from its first byte after an
// idle wait; an idle connection closes after the same time.
inline constexpr std::chrono::seconds LIMITE_DA_CABECA{5};

class ServidorComPorteiro : public httplib::Server {
 public:
  // The guard on a whole head (request line and headers, up to the blank line): the status of the
  // refusal, or 0 to let the request through.
  using Porteiro = std::function<int(std::string_view cabeca)>;

  explicit ServidorComPorteiro(Porteiro porteiro);
  ~ServidorComPorteiro() override;

  // Binds to 127.0.0.1 (`porta`, or any free one when 0); answers the port, 0 when it cannot.
  int ligar(int porta);

  // After stop() and the end of listen_after_bind(): closes what waits for a head and joins the
  // workers (a request still running ends first).
  void encerrar();

  struct Interno;

 private:
  // Runs on the accepting thread: the connection joins the ones waiting for a head.
  bool process_and_close_socket(socket_t sock) override;
  void atender(socket_t sock, std::string recebido);

  std::unique_ptr<Interno> i_;
};

}  // namespace quelmo::casca
