// The http host end to end over loopback: the entry address, one command answered, one refused by
// name, the guard in place, and one event over Server-Sent Events.
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <sstream>
#include <thread>

#include "casca/hospedeiros.hpp"
#include "so/plataforma.hpp"
#include "so/simulado/maquina_de_teste.hpp"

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
    EXPECT_NE(r->get_header_value("Set-Cookie").find("quelmo_segredo=" + segredo), std::string::npos);
    EXPECT_NE(r->get_header_value("Set-Cookie").find("HttpOnly"), std::string::npos);
  }
  const httplib::Headers com_bearer{{"Origin", origem}, {"Authorization", "Bearer " + segredo}};
  const httplib::Headers com_cookie{{"Origin", origem}, {"Cookie", "quelmo_segredo=" + segredo}};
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
    const httplib::Headers outra_origem{{"Origin", "http://127.0.0.1:" + std::to_string(porta + 1)},
                                        {"Authorization", "Bearer " + segredo}};
    auto r = cliente.Post("/__quelmo/invocar/eco", outra_origem, "{}", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
  }

  // The stream only carries events sent after it opened, so the event is repeated until it is seen.
  std::atomic<bool> visto{false};
  std::thread emissor([&] {
    while (!visto) {
      app->emitir("medicao-progresso", R"({"pct":50})");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::string recebido;
  httplib::Client sse("127.0.0.1", porta);
  sse.Get("/__quelmo/eventos", httplib::Headers{{"Cookie", "quelmo_segredo=" + segredo}},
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

}  // namespace
}  // namespace quelmo::casca
