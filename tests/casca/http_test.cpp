// The http host end to end over loopback: the entry address, one command answered, one refused by
// name, the guard in place, one event over Server-Sent Events, the embedded pages, and the stream
// positions that let an answer wait for the events sent before it.
#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "casca/guarda.hpp"
#include "casca/hospedeiros.hpp"
#include "casca/paginas.hpp"
#include "casca/porteiro.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::casca {
namespace {

TEST(Http, InvocarErroGuardaEUmEventoPorSse) {
  auto pc = so::simulado::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);

  std::promise<std::pair<std::uint16_t, std::string>> aberto;
  std::promise<Aplicacao*> configurado;
  std::ostringstream saida;
  OpcoesDoHttp o;
  o.saida = &saida;
  o.ao_abrir = [&](std::uint16_t porta, const std::string& segredo) { aberto.set_value({porta, segredo}); };
  auto casca = criar_casca_http(std::move(o));

  Manipuladores m;
  m.configurar = [&](Aplicacao& app) { configurado.set_value(&app); };
  m.despachar = [](ChamadaDeComando c) {
    if (c.nome != "eco" || c.janela != "main") return false;
    c.responder(true, c.argumentos_json);
    return true;
  };
  std::atomic<int> codigo{-1};
  std::thread loop([&] { codigo = casca->rodar(m); });

  const auto [porta, segredo] = aberto.get_future().get();
  Aplicacao* app = configurado.get_future().get();
  const std::string origem = "http://127.0.0.1:" + std::to_string(porta);
  EXPECT_NE(saida.str().find(origem + "/?segredo=" + segredo), std::string::npos) << saida.str();

  httplib::Client cliente("127.0.0.1", porta);
  {
    auto r = cliente.Get("/?segredo=" + segredo);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 303);
    EXPECT_EQ(r->get_header_value("Location"), "/");
    EXPECT_NE(r->get_header_value("Set-Cookie").find("quelmo_segredo_" + std::to_string(porta) + "=" + segredo),
              std::string::npos);
    EXPECT_NE(r->get_header_value("Set-Cookie").find("SameSite=Strict"), std::string::npos);
    EXPECT_NE(r->get_header_value("Set-Cookie").find("HttpOnly"), std::string::npos);
  }
  const httplib::Headers com_bearer{{"Origin", origem}, {"Authorization", "Bearer " + segredo}};
  const std::string cookie = "quelmo_segredo_" + std::to_string(porta) + "=" + segredo;
  const httplib::Headers com_cookie{{"Origin", origem}, {"Cookie", cookie}};
  {
    auto r = cliente.Post("/__quelmo/invocar/eco", com_bearer, R"({"a":[1,"á"]})", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, R"({"ok":{"a":[1,"á"]}})");
  }
  {
    auto r = cliente.Post("/__quelmo/invocar/nada", com_cookie, "{}", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, R"({"erro":"Command nada not found"})");
  }
  {
    auto sem_segredo = cliente.Post("/__quelmo/invocar/eco", httplib::Headers{{"Origin", origem}}, "{}", "application/json");
    ASSERT_TRUE(sem_segredo);
    EXPECT_EQ(sem_segredo->status, 401);
    // The page shows the refusal as it comes: a sentence that says what to do, not a bare word.
    EXPECT_TRUE(sem_segredo->body.starts_with("O QUELMO recusou o pedido: ")) << sem_segredo->body;
    EXPECT_NE(sem_segredo->body.find("?segredo="), std::string::npos) << sem_segredo->body;
    const httplib::Headers outra_origem{{"Origin", "http://127.0.0.1:" + std::to_string(porta + 1)},
                                        {"Authorization", "Bearer " + segredo}};
    auto r = cliente.Post("/__quelmo/invocar/eco", outra_origem, "{}", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
  }

  // The stream only carries events sent after it opened, so the event is repeated until it is seen
  // on the real socket.
  std::atomic<bool> visto{false};
  std::thread emissor([&] {
    while (!visto) {
      app->emitir("medicao-progresso", R"({"pct":50})");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::string recebido;
  httplib::Client sse("127.0.0.1", porta);
  sse.Get("/__quelmo/eventos", httplib::Headers{{"Cookie", cookie}},
          [&](const char* dados, std::size_t n) {
            recebido.append(dados, n);
            if (recebido.find("event: medicao-progresso\ndata: {\"pct\":50}\n\n") != std::string::npos) visto = true;
            return !visto.load();
          });
  visto = true;
  emissor.join();
  EXPECT_NE(recebido.find("event: medicao-progresso\ndata: {\"pct\":50}\n\n"), std::string::npos) << recebido;

  ASSERT_TRUE(app->pedir_saida(std::nullopt));
  loop.join();
  EXPECT_EQ(codigo.load(), 0);
}


// One host over a test PC, with a command "emite" that sends an event before it answers.
// The host's real time, held where the test puts it.
class RelogioRealParado : public so::RelogioReal {
 public:
  so::Duracao agora() override { return so::Duracao(ns_.load()); }
  void avancar(so::Duracao d) { ns_ += d.count(); }

 private:
  std::atomic<std::int64_t> ns_{std::int64_t{86'400} * 1'000'000'000};
};

struct HostDeTeste {
  so::simulado::MaquinaPronta pc = so::simulado::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda{pc.plataforma};
  std::ostringstream saida;
  std::unique_ptr<Casca> casca;
  Aplicacao* app = nullptr;
  std::uint16_t porta = 0;
  std::string segredo;
  std::thread loop;

  // `relogio_real`: the host's limits on heads read it instead of the host's own time.
  explicit HostDeTeste(std::shared_ptr<so::RelogioReal> relogio_real = nullptr) {
    if (relogio_real) pc.plataforma->relogio_real = std::move(relogio_real);
    std::promise<std::pair<std::uint16_t, std::string>> aberto;
    std::promise<Aplicacao*> configurado;
    OpcoesDoHttp o;
    o.saida = &saida;
    o.ao_abrir = [&](std::uint16_t p, const std::string& s) { aberto.set_value({p, s}); };
    casca = criar_casca_http(std::move(o));
    Manipuladores m;
    m.configurar = [&](Aplicacao& a) { configurado.set_value(&a); };
    m.despachar = [this](ChamadaDeComando c) {
      if (c.nome == "lento") {
        std::lock_guard g(trava_dos_lentos);
        lentos.push_back(std::move(c.responder));
        cv_dos_lentos.notify_all();
        return true;
      }
      if (c.nome != "emite") return false;
      app->emitir("antes", R"({"n":1})");
      c.responder(true, "1");
      return true;
    };
    loop = std::thread([this, m] { casca->rodar(m); });
    std::tie(porta, segredo) = aberto.get_future().get();
    app = configurado.get_future().get();
  }
  ~HostDeTeste() {
    soltar_lentos();
    (void)app->pedir_saida(std::nullopt);
    loop.join();
  }
  // "lento" answers only when the test lets it: calls that hold whatever waits for them.
  std::mutex trava_dos_lentos;
  std::condition_variable cv_dos_lentos;
  std::vector<std::function<void(bool, std::string)>> lentos;
  bool esperar_lentos(std::size_t n) {
    std::unique_lock l(trava_dos_lentos);
    return cv_dos_lentos.wait_for(l, std::chrono::seconds(30), [&] { return lentos.size() >= n; });
  }
  void soltar_lentos() {
    std::lock_guard g(trava_dos_lentos);
    for (auto& r : lentos) r(true, "2");
    lentos.clear();
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(porta); }
  httplib::Headers cookie() const {
    return {{"Origin", "http://127.0.0.1:" + std::to_string(porta)}, {"Cookie", "quelmo_segredo_" + std::to_string(porta) + "=" + segredo}};
  }
};

TEST(Http, ServeAsPaginasEmbutidasComoAJanela) {
  HostDeTeste h;
  httplib::Client cliente("127.0.0.1", h.porta);
  auto raiz = cliente.Get("/", h.cookie());
  ASSERT_TRUE(raiz);
  EXPECT_EQ(raiz->status, 200);
  const auto console = conteudo_do_arquivo(*achar_arquivo_embutido("/index.html"));
  ASSERT_TRUE(console);
  EXPECT_EQ(raiz->body, *console);
  EXPECT_TRUE(raiz->has_header("Content-Security-Policy"));
  EXPECT_NE(raiz->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos);

  // Every file of the table, with its type; the policy only on HTML.
  for (const auto& a : arquivos_embutidos()) {
    SCOPED_TRACE(std::string(a.caminho));
    auto r = cliente.Get(std::string(a.caminho), h.cookie());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), tipo_de_conteudo(a.caminho));
    EXPECT_EQ(r->has_header("Content-Security-Policy"), std::string_view(a.caminho).ends_with(".html"));
  }
  // A page with an inline style gets a fresh nonce in every answer, in its body and its policy.
  const std::regex nonce("'nonce-([^']+)'");
  std::smatch m1, m2;
  auto a = cliente.Get("/overlay.html", h.cookie());
  auto b = cliente.Get("/overlay.html", h.cookie());
  ASSERT_TRUE(a && b);
  const auto pa = a->get_header_value("Content-Security-Policy"), pb = b->get_header_value("Content-Security-Policy");
  ASSERT_TRUE(std::regex_search(pa, m1, nonce));
  ASSERT_TRUE(std::regex_search(pb, m2, nonce));
  EXPECT_NE(m1[1].str(), m2[1].str());
  EXPECT_NE(a->body.find("nonce=\"" + m1[1].str() + "\""), std::string::npos);

  auto fora = cliente.Get("/nao-existe.js", h.cookie());
  ASSERT_TRUE(fora);
  EXPECT_EQ(fora->status, 404);
  // Without the secret no page is served.
  auto sem = cliente.Get("/index.html");
  ASSERT_TRUE(sem);
  EXPECT_EQ(sem->status, 401);
  // The bridge script runs nothing it is sent.
  auto ponte = cliente.Get("/__quelmo/internos.js", h.cookie());
  ASSERT_TRUE(ponte);
  EXPECT_EQ(ponte->body.find("eval("), std::string::npos);
  EXPECT_EQ(ponte->body.find("Function("), std::string::npos);
}

// A browser that takes Brotli gets a file's stored stream as it is (not compressed again on every
// request); HTML is always made afresh, for its nonces; a client without Brotli gets the plain file.
TEST(Http, UmArquivoSaiComoATabelaOGuardaQuandoONavegadorAceitaBrotli) {
  HostDeTeste h;
  httplib::Client cliente("127.0.0.1", h.porta);
  cliente.set_decompress(false);
  auto com = [&](const char* aceitos) {
    auto c = h.cookie();
    c.emplace("Accept-Encoding", aceitos);
    return c;
  };
  for (const auto& a : arquivos_embutidos()) {
    SCOPED_TRACE(std::string(a.caminho));
    const auto conteudo = conteudo_do_arquivo(a);
    ASSERT_TRUE(conteudo);
    auto br = cliente.Get(std::string(a.caminho), com("gzip, deflate, br, zstd"));
    auto sem = cliente.Get(std::string(a.caminho), com("br;q=0"));
    ASSERT_TRUE(br && sem);
    EXPECT_EQ(br->status, 200);
    EXPECT_EQ(br->get_header_value("Content-Type"), tipo_de_conteudo(a.caminho));
    EXPECT_FALSE(sem->has_header("Content-Encoding"));
    if (std::string_view(a.caminho).ends_with(".html")) {
      EXPECT_FALSE(br->has_header("Content-Encoding"));
      EXPECT_TRUE(br->has_header("Content-Security-Policy"));
      EXPECT_TRUE(br->body.starts_with("<!doctype html>"));
    } else {
      EXPECT_EQ(sem->body, *conteudo);
      EXPECT_EQ(br->get_header_value("Content-Encoding"), "br");
      EXPECT_EQ(br->body, std::string(reinterpret_cast<const char*>(a.dados), a.tamanho));
    }
  }
  auto ponte = cliente.Get("/__quelmo/internos.js", com("br"));
  ASSERT_TRUE(ponte);
  EXPECT_FALSE(ponte->has_header("Content-Encoding"));
  EXPECT_NE(ponte->body.find("__QUELMO_INTERNOS__"), std::string::npos);
}

// The tab opens nothing: the window's list judges the address and the log keeps it.
TEST(Http, OAbridorSegueAListaDaJanelaEAnotaOEnderecoNoLog) {
  HostDeTeste h;
  httplib::Client cliente("127.0.0.1", h.porta);
  for (const std::string e : {"https://exemplo.com.br/baixar", "ms-settings:storagepolicies", "mailto:a@b.c"}) {
    auto r = cliente.Post("/__quelmo/abrir", h.cookie(), e, "text/plain");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, R"({"ok":null})") << e;
  }
  for (const std::string e : {"file:///etc/passwd", "ms-settings:windowsupdate", "C:\\Windows\\notepad.exe"}) {
    auto r = cliente.Post("/__quelmo/abrir", h.cookie(), e, "text/plain");
    ASSERT_TRUE(r);
    EXPECT_NE(r->body.find("endereço recusado pelo abridor: "), std::string::npos) << e;
  }
  const auto sem_segredo = cliente.Post("/__quelmo/abrir", "https://exemplo.com.br", "text/plain");
  ASSERT_TRUE(sem_segredo);
  EXPECT_NE(sem_segredo->status, 200);
  const std::string log = h.saida.str();
  EXPECT_NE(log.find("abridor: https://exemplo.com.br/baixar\n"), std::string::npos);
  EXPECT_NE(log.find("abridor: ms-settings:storagepolicies\n"), std::string::npos);
  EXPECT_EQ(log.find("abridor: file:"), std::string::npos);
  EXPECT_EQ(log.find("abridor: ms-settings:windowsupdate"), std::string::npos);
}

TEST(Http, ARespostaDizAteOndeForamOsEventosEOFluxoComecaNaPosicaoDeEntrada) {
  HostDeTeste h;
  httplib::Client cliente("127.0.0.1", h.porta);
  auto r1 = cliente.Post("/__quelmo/invocar/emite", h.cookie(), "{}", "application/json");
  auto r2 = cliente.Post("/__quelmo/invocar/emite", h.cookie(), "{}", "application/json");
  ASSERT_TRUE(r1 && r2);
  EXPECT_EQ(r1->body, R"({"ok":1})");
  EXPECT_EQ(r1->get_header_value("X-Quelmo-Evento"), "1");
  EXPECT_EQ(r2->get_header_value("X-Quelmo-Evento"), "2");

  // A stream opened now starts at position 2; the next event comes with its position after it (the
  // posts repeat, in the host's time, until the real stream has it).
  std::string recebido;
  std::atomic<bool> fim{false};
  std::thread emissor([&] {
    while (!fim) {
      (void)cliente.Post("/__quelmo/invocar/emite", h.cookie(), "{}", "application/json");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const std::regex evento_e_posicao(R"(event: antes\ndata: \{"n":1\}\n\ndata: (\d+)\n\n)");
  httplib::Client sse("127.0.0.1", h.porta);
  sse.Get("/__quelmo/eventos", h.cookie(), [&](const char* dados, std::size_t n) {
    recebido.append(dados, n);
    return !std::regex_search(recebido, evento_e_posicao);
  });
  fim = true;
  emissor.join();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(recebido, m, std::regex(R"(^data: (\d+)\n\n)"))) << recebido;
  const int inicio = std::stoi(m[1]);
  EXPECT_GE(inicio, 2);
  ASSERT_TRUE(std::regex_search(recebido, m, evento_e_posicao)) << recebido;
  EXPECT_GT(std::stoi(m[1]), inicio);
}

// A raw loopback connection, for what a client library would not send; -1 when it cannot connect.
int conectar(std::uint16_t porta) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(porta);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (s >= 0) ::close(s);
    return -1;
  }
  return s;
}

bool enviar_tudo(int s, std::string_view t) {
  while (!t.empty()) {
    const auto n = ::send(s, t.data(), t.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    t.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads until the peer closes or `limite` of real time passes.
std::string ler_ate_fechar(int s, std::chrono::seconds limite) {
  std::string r;
  const auto fim = std::chrono::steady_clock::now() + limite;
  for (;;) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - std::chrono::steady_clock::now());
    pollfd p{s, POLLIN, 0};
    if (resta.count() <= 0 || ::poll(&p, 1, static_cast<int>(resta.count())) <= 0) return r;
    char b[4096];
    const auto n = ::recv(s, b, sizeof b, 0);
    if (n <= 0) return r;
    r.append(b, static_cast<std::size_t>(n));
    // One answer is enough when the connection stays open.
    const auto cabeca = r.find("\r\n\r\n");
    const auto tamanho = r.find("Content-Length: ");
    if (cabeca != std::string::npos && tamanho != std::string::npos && tamanho < cabeca &&
        r.size() >= cabeca + 4 + std::stoul(r.substr(tamanho + 16)))
      return r;
  }
}

// The host's sockets and its waits are real: how long a call takes is the host's time.
std::chrono::milliseconds desde(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t);
}

TEST(HttpSobCarga, ConexoesQueMandamACabecaAosPoucosSemOSegredoNaoFechamOHost) {
  // The heads' time limit stands still while the calls run, however long a loaded machine takes.
  auto relogio = std::make_shared<RelogioRealParado>();
  HostDeTeste h(relogio);
  // Each connection starts a request and then sends one more header byte at a time, never ending it.
  constexpr int CONEXOES = 200;
  std::vector<int> lentas;
  for (int k = 0; k < CONEXOES; ++k) {
    const int s = conectar(h.porta);
    ASSERT_GE(s, 0) << k;
    ASSERT_TRUE(enviar_tudo(s, "POST /__quelmo/invocar/emite HTTP/1.1\r\nHost: " + h.host() + "\r\nX-Lento: "));
    lentas.push_back(s);
  }
  // A round waits for closes (at most `espera_ms`) and drips one byte into each open connection.
  auto rodada = [&](int espera_ms) {
    std::vector<pollfd> fds;
    for (int s : lentas) fds.push_back(pollfd{s, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), espera_ms) > 0) {
      for (std::size_t k = fds.size(); k-- > 0;) {
        char b[512];
        if (fds[k].revents != 0 && ::recv(fds[k].fd, b, sizeof b, MSG_DONTWAIT) <= 0) {
          ::close(fds[k].fd);
          lentas.erase(lentas.begin() + static_cast<std::ptrdiff_t>(k));
        }
      }
    }
    for (int s : lentas) (void)::send(s, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  };

  // Answered while every slow head is still held: a host that served the quick call only once the
  // slow ones' time limit let them go shows it as closed connections, however loaded the machine is.
  auto abertas = [&] {
    std::vector<pollfd> fds;
    for (int s : lentas) fds.push_back(pollfd{s, POLLIN, 0});
    return ::poll(fds.data(), fds.size(), 0) == 0;
  };
  httplib::Client cliente("127.0.0.1", h.porta);
  // Only so a hung host ends the case.
  cliente.set_connection_timeout(std::chrono::seconds(60));
  cliente.set_read_timeout(std::chrono::seconds(60));
  for (int k = 0; k < 6; ++k) {
    rodada(0);
    ASSERT_EQ(lentas.size(), static_cast<std::size_t>(CONEXOES)) << "chamada " << k;
    auto r = cliente.Post("/__quelmo/invocar/emite", h.cookie(), "{}", "application/json");
    ASSERT_TRUE(r) << "chamada " << k;
    EXPECT_EQ(r->body, R"({"ok":1})");
    EXPECT_TRUE(abertas()) << "chamada " << k << ": a rápida só foi atendida depois de conexões lentas fecharem";
  }
  // The host ends each unfinished head by itself once its time limit has passed; the bound is only
  // there so a fault cannot hang the run.
  relogio->avancar(LIMITE_DA_CABECA);
  const auto inicio = std::chrono::steady_clock::now();
  while (!lentas.empty() && desde(inicio) < std::chrono::seconds(60)) rodada(250);
  EXPECT_TRUE(lentas.empty()) << lentas.size() << " conexões lentas ainda abertas";
  for (int s : lentas) ::close(s);
}

TEST(HttpSobCarga, ComandosQueDemoramNaoAtrasamUmRapido) {
  HostDeTeste h;
  constexpr std::size_t CHAMADAS = 80;
  const std::string pedido = "POST /__quelmo/invocar/lento HTTP/1.1\r\nHost: " + h.host() +
                             "\r\nOrigin: http://" + h.host() + "\r\nCookie: quelmo_segredo_" + std::to_string(h.porta) + "=" + h.segredo +
                             "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
  std::vector<int> lentas;
  for (std::size_t k = 0; k < CHAMADAS; ++k) {
    const int s = conectar(h.porta);
    ASSERT_GE(s, 0) << k;
    ASSERT_TRUE(enviar_tudo(s, pedido));
    lentas.push_back(s);
  }
  ASSERT_TRUE(h.esperar_lentos(CHAMADAS));

  // The slow ones are held until released below, so an answer at all shows the quick one did not
  // wait for them; the limit only ends a hung case.
  httplib::Client cliente("127.0.0.1", h.porta);
  cliente.set_read_timeout(std::chrono::seconds(60));
  auto r = cliente.Post("/__quelmo/invocar/emite", h.cookie(), "{}", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, R"({"ok":1})");

  h.soltar_lentos();
  for (int s : lentas) {
    EXPECT_NE(ler_ate_fechar(s, std::chrono::seconds(10)).find(R"({"ok":2})"), std::string::npos);
    ::close(s);
  }
}

TEST(HttpSobCarga, DoisHostsNumPedidoSaoRecusados) {
  HostDeTeste h;
  const int s = conectar(h.porta);
  ASSERT_GE(s, 0);
  ASSERT_TRUE(enviar_tudo(s, "POST /__quelmo/invocar/emite HTTP/1.1\r\nHost: " + h.host() +
                                 "\r\nHost: atacante.example\r\nOrigin: http://" + h.host() +
                                 "\r\nCookie: quelmo_segredo_" + std::to_string(h.porta) + "=" + h.segredo +
                                 "\r\nContent-Length: 2\r\n\r\n{}"));
  const auto r = ler_ate_fechar(s, std::chrono::seconds(10));
  ::close(s);
  EXPECT_TRUE(r.starts_with("HTTP/1.1 403 ")) << r;
  EXPECT_EQ(r.find("\"ok\""), std::string::npos) << r;
}

// A body is judged by its head, for a caller holding the secret too: one longer than the limit, or one
// that does not say its length up front, is refused before any of it is read, so it never takes the
// host's memory (a 100 MiB body used to be read whole, and held several times over).
TEST(HttpSobCarga, UmCorpoGrandeDemaisERecusadoAntesDeSerLido) {
  HostDeTeste h;
  const std::string pedido = "POST /__quelmo/invocar/emite HTTP/1.1\r\nHost: " + h.host() + "\r\nOrigin: http://" +
                             h.host() + "\r\nCookie: quelmo_segredo_" + std::to_string(h.porta) + "=" + h.segredo +
                             "\r\nContent-Type: application/json\r\n";
  const struct {
    const char* nome;
    std::string tamanho;
    const char* status;
  } casos[] = {
      {"100 MiB", "Content-Length: 104857600\r\n", "HTTP/1.1 413 "},
      {"um byte além do limite", "Content-Length: " + std::to_string(LIMITE_DO_CORPO + 1) + "\r\n", "HTTP/1.1 413 "},
      {"em pedaços", "Transfer-Encoding: chunked\r\n", "HTTP/1.1 411 "},
      {"sem tamanho", "", "HTTP/1.1 411 "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const int s = conectar(h.porta);
    ASSERT_GE(s, 0);
    // The head and a first piece of the body only: the refusal must come while the rest is unsent.
    ASSERT_TRUE(enviar_tudo(s, pedido + c.tamanho + "\r\n400\r\n" + std::string(1024, 'x')));
    const auto r = ler_ate_fechar(s, std::chrono::seconds(10));
    ::close(s);
    EXPECT_TRUE(r.starts_with(c.status)) << r.substr(0, 300);
    EXPECT_NE(r.find("O QUELMO recusou o pedido: "), std::string::npos) << r.substr(0, 300);
    EXPECT_EQ(r.find("\"ok\""), std::string::npos);
  }
  // A body right at the limit is read and answered, and the host still serves after the refusals.
  httplib::Client cliente("127.0.0.1", h.porta);
  const std::string no_limite = "{\"x\":\"" + std::string(LIMITE_DO_CORPO - 8, 'a') + "\"}";
  ASSERT_EQ(no_limite.size(), LIMITE_DO_CORPO);
  auto r = cliente.Post("/__quelmo/invocar/emite", h.cookie(), no_limite, "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, R"({"ok":1})");
}

// Sends `t` until all of it is gone or an answer comes first (a refusal read before the body).
void enviar_ate_a_resposta(int s, std::string_view t) {
  while (!t.empty()) {
    pollfd p{s, POLLIN | POLLOUT, 0};
    if (::poll(&p, 1, 60'000) <= 0 || (p.revents & (POLLIN | POLLERR | POLLHUP))) return;
    const auto n = ::send(s, t.data(), std::min<std::size_t>(t.size(), 256 * 1024), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
    if (n > 0) t.remove_prefix(static_cast<std::size_t>(n));
  }
}

// What the process holds of the allocator's memory (every arena and the mapped blocks), and what of
// it is resident.
std::uint64_t bytes_em_uso() {
  const auto m = ::mallinfo2();
  return m.uordblks + m.hblkhd;
}
std::uint64_t bytes_residentes() {
  std::ifstream f("/proc/self/statm");
  std::uint64_t total = 0, residentes = 0;
  f >> total >> residentes;
  return residentes * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Twelve bodies at the limit at once, each command held until the test lets it go: the host reads only
// as many as fit in its budget for all of them together and refuses the rest with 503 before reading
// them (twelve used to be read whole and held, and 48 took the process to 2.5 GB); once they are
// answered the memory goes back to the system (it used to stay with the process).
TEST(HttpSobCarga, OsCorposJuntosTemUmTetoEAMemoriaVoltaDepois) {
  HostDeTeste h;
  constexpr std::size_t PEDIDOS = 12;
  constexpr std::size_t CABEM = LIMITE_DOS_CORPOS_JUNTOS / LIMITE_DO_CORPO;
  static_assert(CABEM < PEDIDOS);
  const std::string corpo(LIMITE_DO_CORPO, 'a');
  const std::string cabeca = "POST /__quelmo/invocar/lento HTTP/1.1\r\nHost: " + h.host() + "\r\nOrigin: http://" +
                             h.host() + "\r\nCookie: quelmo_segredo_" + std::to_string(h.porta) + "=" + h.segredo +
                             "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(corpo.size()) +
                             "\r\n\r\n";
  const std::uint64_t em_uso_antes = bytes_em_uso();
  const std::uint64_t residentes_antes = bytes_residentes();

  std::mutex trava;
  std::vector<std::string> respostas;
  std::atomic<std::size_t> recusados{0};
  std::vector<std::thread> clientes;
  for (std::size_t k = 0; k < PEDIDOS; ++k)
    clientes.emplace_back([&] {
      const int s = conectar(h.porta);
      if (s >= 0 && enviar_tudo(s, cabeca)) enviar_ate_a_resposta(s, corpo);
      std::string r = s >= 0 ? ler_ate_fechar(s, std::chrono::seconds(120)) : std::string();
      if (s >= 0) ::close(s);
      if (r.starts_with("HTTP/1.1 503 ")) {
        {
          std::lock_guard g(h.trava_dos_lentos);
          ++recusados;
        }
        h.cv_dos_lentos.notify_all();
      }
      std::lock_guard g(trava);
      respostas.push_back(std::move(r));
    });
  // Settled: each request refused or held by its command. The bound only ends a hung case.
  {
    std::unique_lock l(h.trava_dos_lentos);
    h.cv_dos_lentos.wait_for(l, std::chrono::seconds(120), [&] { return h.lentos.size() + recusados >= PEDIDOS; });
    EXPECT_EQ(h.lentos.size(), CABEM);
    EXPECT_EQ(recusados.load(), PEDIDOS - CABEM);
  }
  const std::uint64_t em_uso = bytes_em_uso() - std::min(bytes_em_uso(), em_uso_antes);
  // Each body read is held once or twice over (the request's, a copy on its way to the command).
  EXPECT_LE(em_uso, 3 * LIMITE_DOS_CORPOS_JUNTOS) << em_uso / (1 << 20) << " MiB em uso";

  h.soltar_lentos();
  for (auto& t : clientes) t.join();
  for (const auto& r : respostas) {
    if (r.starts_with("HTTP/1.1 503 ")) {
      EXPECT_NE(r.find("O QUELMO recusou o pedido: "), std::string::npos) << r.substr(0, 300);
      continue;
    }
    EXPECT_NE(r.find(R"({"ok":2})"), std::string::npos) << r.substr(0, 300);
  }
  // The host gives the memory back once the last body is answered, a moment after its answer left:
  // looked at until then, the bound only ends a case where it never does.
  auto devolvida = [&] { return bytes_residentes() <= residentes_antes + LIMITE_DO_CORPO; };
  const auto inicio = std::chrono::steady_clock::now();
  while (!devolvida() && desde(inicio) < std::chrono::seconds(20)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(devolvida()) << (bytes_residentes() - residentes_antes) / (1 << 20) << " MiB a mais que antes";
}

}  // namespace
}  // namespace quelmo::casca
