// Counter-Strike 2's game-state integration: the configuration file, the exchange on the loopback,
// the listener's limits, the reduction of a post, the panel commands, and the simulated game posting
// for real.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "app/ambiente_do_app.hpp"
#include "app/configuracao.hpp"
#include "comum/esperar_no_relogio.hpp"
#include "jogos/cs2_gsi.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::jogos {
namespace {

namespace sim = so::simulado;
using namespace std::chrono_literals;
using Json = nlohmann::json;

// The default simulated machine has the game installed in this folder, so the paths built from it
// must agree with that machine's library or the panel commands would not find the game.
const std::string kPastaDoCs2 = R"(D:\SteamLibrary\steamapps\common\Counter-Strike Global Offensive)";
const std::string kCfgDoCs2 = kPastaDoCs2 + R"(\game\csgo\cfg\gamestate_integration_quelmo.cfg)";
const std::string kExeDoCs2 = kPastaDoCs2 + R"(\game\bin\win64\cs2.exe)";
// Has the shape of a generated token, 32 lowercase hexadecimal digits, so the code that reads a
// token back out of the file accepts it.
const std::string kToken = "0123456789abcdef0123456789abcdef";

// A missing fixture marks the test as failed and still returns an empty string, which a caller
// that parses JSON then trips over. Binary mode keeps the bytes as they are on disk.
std::string fixture(const std::string& relativo) {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/jogos/" + relativo, std::ios::binary);
  EXPECT_TRUE(f) << relativo;
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// ---- A peer on the loopback ----

int conectar(std::uint16_t porta) {
  // The close-on-exec flag keeps a child process from inheriting the descriptor, which would hold
  // the connection open after this side closed it.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(porta);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A fatal assertion needs a function returning void, so a refused connection is only recorded
  // here and the descriptor is returned all the same.
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Turns off the coalescing of small writes, so requests sent in pieces leave at once instead of
  // waiting for an acknowledgement. The name hides the namespace alias inside this function.
  const int sim = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
  return fd;
}

void enviar(int fd, std::string_view bytes) {
  // One send may take only part of the bytes, so what it took is cut from the front and the rest
  // is offered again.
  while (!bytes.empty()) {
    // Without MSG_NOSIGNAL, writing to a connection the listener has already closed would raise
    // SIGPIPE and end the whole test process.
    const auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;  // the listener may close first; what it answered is what counts
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Everything the listener sends until it closes; fails the test when it never closes.
std::string ler_ate_fechar(int fd) {
  // Takes over the descriptor: both ways out close it, so a caller must not close or use it again.
  std::string r;
  char buf[4096];
  // A real socket: the bound is the host's, only against a listener that never closes.
  const auto fim = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < fim) {
    pollfd p{fd, POLLIN, 0};
    // Waiting in slices of 100 ms lets the loop look at its deadline again. A timeout and an
    // interrupted poll are both simply retried.
    if (::poll(&p, 1, 100) <= 0) continue;
    const auto n = ::recv(fd, buf, sizeof buf, 0);
    // Zero is an orderly close and a negative value an error such as a reset; both count as the
    // end, with whatever arrived before. An empty result therefore means that the listener closed
    // without answering.
    if (n <= 0) {
      ::close(fd);
      return r;
    }
    r.append(buf, static_cast<std::size_t>(n));
  }
  ADD_FAILURE() << "o ouvinte não fechou a conexão";
  ::close(fd);
  return r;
}

// The extra headers are pasted in as they are, so each must carry its own CRLF. The length counts
// bytes, not characters: in UTF-8 "isto não é JSON" has 15 characters and is announced as 17.
std::string post(std::string_view corpo, std::string_view cabecalhos_extra = {}) {
  return fmt::format("POST /cs2 HTTP/1.1\r\nHost: 127.0.0.1:47823\r\nContent-Type: application/json\r\n{}Content-Length: {}\r\n\r\n{}",
                     cabecalhos_extra, corpo.size(), corpo);
}

// The smallest post that reduces to a player in a live round. The game counts rounds from zero, so
// the 2 sent here is read back as round 3.
std::string corpo(std::string_view token, std::string_view mapa = "de_mirage") {
  return Json{{"map", {{"name", mapa}, {"mode", "competitive"}, {"phase", "live"}, {"round", 2}}},
              {"round", {{"phase", "live"}}},
              {"auth", {{"token", token}}}}
      .dump();
}

// Returns as soon as the listener closes, without waiting for its task to end. That makes it
// usable while other connections are still open, where waiting for a count of zero would not
// finish.
std::string trocar_com(std::uint16_t porta, std::string_view pedido) {
  const int fd = conectar(porta);
  enviar(fd, pedido);
  return ler_ate_fechar(fd);
}

// Gives up with false instead of hanging, so the result has to be checked by whoever calls it.
template <class F>
bool ate(F&& condicao) {
  return quelmo::teste::ate_no_relogio(std::forward<F>(condicao), 30s);
}

// Runs a real listener on its own thread for the length of a test. It has to be created after the
// platform guard, so that it is destroyed first, while its tasks can still reach the machine's
// clock.
struct OuvinteDeTeste {
  // Port 0 lets the system choose a free port, so tests do not compete for the fixed one; porta()
  // tells which it was.
  explicit OuvinteDeTeste(LimitesDoOuvinte limites = {}) : ouvinte(0, limites) {
    // Opened before the thread starts, so a test can connect as soon as the constructor returns.
    EXPECT_TRUE(ouvinte.abrir());
    servidor = std::thread([this] { ouvinte.servir(); });
  }
  ~OuvinteDeTeste() {
    // Stopping comes before joining because servir() runs until it is told to stop, and the thread
    // must be joined before its destructor runs, or the process would terminate.
    ouvinte.parar();
    servidor.join();
    // A connection's task reads the clock of the test's machine to its end.
    EXPECT_TRUE(ate([&] { return ouvinte.em_atendimento() == 0; }));
  }
  std::uint16_t porta() const { return ouvinte.porta(); }
  // The listener answers before it looks at the body: the exchange is over once its task ended.
  std::string trocar(std::string_view pedido) {
    // Suits only a test with no other open connection, because the wait below is for the count to
    // reach zero.
    std::string r = trocar_com(porta(), pedido);
    EXPECT_TRUE(ate([&] { return ouvinte.em_atendimento() == 0; }));
    return r;
  }
  // For posts sent by someone other than the test, such as the simulated game, where there is no
  // call to trocar() that would wait.
  void esperar_o_fim() { EXPECT_TRUE(ate([&] { return ouvinte.em_atendimento() == 0; })); }
  OuvinteDoCs2 ouvinte;
  std::thread servidor;
};

// ---- The file ----

TEST(ConfiguracaoDoCs2, OTextoDoModeloComPortaEToken) {
  // Written out in full, with tabs, padding and CRLF, so a change anywhere in the template shows
  // up. It also pins the default port to 47823 and the path to /cs2.
  const std::string esperado =
      "\"QUELMO\"\r\n{\r\n"
      "\t\"uri\"       \"http://127.0.0.1:47823/cs2\"\r\n"
      "\t\"timeout\"   \"1.0\"\r\n"
      "\t\"buffer\"    \"0.1\"\r\n"
      "\t\"throttle\"  \"0.5\"\r\n"
      "\t\"heartbeat\" \"10.0\"\r\n"
      "\t\"auth\"\r\n\t{\r\n"
      "\t\t\"token\" \"" + kToken + "\"\r\n"
      "\t}\r\n"
      "\t\"data\"\r\n\t{\r\n"
      "\t\t\"provider\"     \"1\"\r\n"
      "\t\t\"map\"          \"1\"\r\n"
      "\t\t\"round\"        \"1\"\r\n"
      "\t\t\"player_id\"    \"1\"\r\n"
      "\t\t\"player_state\" \"1\"\r\n"
      "\t}\r\n}\r\n";
  EXPECT_EQ(configuracao_do_cs2(PORTA_DO_CS2, kToken), esperado);
  EXPECT_EQ(montar_caminho_do_cfg_do_cs2(kPastaDoCs2), kCfgDoCs2);
  // The setup's reading of the file finds the token it was written with.
  EXPECT_EQ(app::extrair_token_do_cs2(configuracao_do_cs2(PORTA_DO_CS2, kToken)), std::optional<std::string>(kToken));
}

TEST(ConfiguracaoDoCs2, TokenNovoDeTrintaEDoisHexadecimaisDaFonteDoSistema) {
  auto pc = sim::MaquinaDeTeste().criar();
  // The functions under test take no platform argument; the guard makes this machine's platform
  // the one they reach.
  so::GuardaDePlataforma guarda(pc.plataforma);
  const auto a = novo_token_do_cs2();
  const auto b = novo_token_do_cs2();
  ASSERT_TRUE(a && b);
  // regex_match has to cover the whole string, so 31 or 33 digits would fail too.
  EXPECT_TRUE(std::regex_match(*a, std::regex("[0-9a-f]{32}"))) << *a;
  EXPECT_NE(*a, *b);

  // The final 1 limits the rule to a single failure: the next token request gets the error, and
  // the one after it succeeds again. This shows that a failure leaves nothing behind.
  pc.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    sim::RegraDeFalha f{"sistema.bytes_aleatorios", "*", {}, 1};
    f.efeito.codigo = so::ERRO_NAO_SUPORTADO;
    e.falhas.push_back(f);
    return {};
  });
  const auto sem_fonte = novo_token_do_cs2();
  ASSERT_FALSE(sem_fonte);
  EXPECT_EQ(sem_fonte.error(), "Não consegui gerar o código de acesso do CS2 (a fonte de números aleatórios do sistema falhou).");
  EXPECT_TRUE(novo_token_do_cs2());
}

// ---- One exchange ----

TEST(PedidoDoCs2, CabecalhosEComprimento) {
  using T = PedidoDoCs2::Tipo;
  // The body is compared in every case, including requests that are incomplete or refused, where
  // it must be empty.
  struct Caso {
    std::string recebido;
    T tipo;
    std::string corpo;
  };
  // A length of 5 with "abc" is still waiting, while "abcdefg" yields just "abcde". A length that
  // is negative, too large for 64 bits or set off by a space before the colon is ignored, which
  // makes the request complete with an empty body. Of two lengths the first counts.
  // 18446744073709551615 does fit in 64 bits, so the request stays incomplete; adding the header
  // size to it must not wrap round into a small number. A browser header refuses the request even
  // while its body is missing.
  const Caso casos[] = {
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabc", T::Incompleto, ""},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcdefg", T::Completo, "abcde"},
      {"POST / HTTP/1.1\r\nCONTENT-LENGTH:  +3 \r\n\r\nabc", T::Completo, "abc"},
      {"POST / HTTP/1.1\r\nContent-Length : 3\r\n\r\nabc", T::Completo, ""},  // a space before the colon
      {"POST / HTTP/1.1\r\nContent-Length: -3\r\n\r\nabc", T::Completo, ""},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\nabc", T::Completo, ""},
      {"POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 1\r\n\r\nabc", T::Completo, "abc"},
      {"POST / HTTP/1.1\r\nContent-Length: 18446744073709551615\r\n\r\nabc", T::Incompleto, ""},
      {"POST / HTTP/1.1\r\nContent-Length: 3\r\n", T::Incompleto, ""},
      {"qualquer coisa\r\n\r\n", T::Completo, ""},
      // What a page in a browser sends, whatever the body.
      {"POST / HTTP/1.1\r\nOrigin: http://exemplo.com\r\nContent-Length: 1\r\n\r\n", T::Recusado, ""},
      {"POST / HTTP/1.1\r\nsec-fetch-mode: no-cors\r\n\r\n", T::Recusado, ""},
      {"POST / HTTP/1.1\r\nX-Origin: x\r\n\r\n", T::Completo, ""},
  };
  for (const auto& c : casos) {
    const auto r = examinar_pedido_do_cs2(c.recebido);
    EXPECT_EQ(r.tipo, c.tipo) << c.recebido;
    EXPECT_EQ(r.corpo, c.corpo) << c.recebido;
  }
}

TEST(PostDoCs2, OMomentoDoJogador) {
  using M = MomentoDoCs2;
  const std::string sid = "76561198000000001";
  // Takes the object by value and adds the valid token, so each case differs from the others only
  // in what it is about and the shared ao_vivo is not altered.
  const auto com = [&](Json j) {
    j["auth"] = {{"token", kToken}};
    return j;
  };
  const Json ao_vivo = {{"name", "de_inferno"}, {"mode", "casual"}, {"phase", "live"}, {"round", 0}};
  struct Caso {
    std::string nome;
    Json corpo;
    std::optional<PostDoCs2> post;
  };
  // A missing or null map means the menu. With a map, warmup outweighs a live round, and a map
  // without a phase counts as a pause. Health 0, or a player whose id differs from the provider's,
  // means watching; without a provider there is nothing to compare, so the player counts as
  // playing. Rounds of -1 or 1.5 leave the round empty, while 4294967295 plus one wraps in 32 bits
  // to 0. The wrong token keeps its 32 characters, so only its content can give it away.
  const Caso casos[] = {
      {"sem mapa", com({{"provider", {{"steamid", sid}}}}), PostDoCs2{M::Menu, {}, {}, {}}},
      {"mapa nulo", com({{"map", nullptr}}), PostDoCs2{M::Menu, {}, {}, {}}},
      {"ao vivo", com({{"map", ao_vivo}, {"round", {{"phase", "live"}}}}), PostDoCs2{M::Jogando, "de_inferno", "casual", 1}},
      {"congelado", com({{"map", ao_vivo}, {"round", {{"phase", "freezetime"}}}}), PostDoCs2{M::Pausa, "de_inferno", "casual", 1}},
      {"aquecimento", com({{"map", {{"name", "de_nuke"}, {"phase", "warmup"}, {"round", 3}}}, {"round", {{"phase", "live"}}}}),
       PostDoCs2{M::Pausa, "de_nuke", {}, 4}},
      {"morto", com({{"map", ao_vivo}, {"provider", {{"steamid", sid}}}, {"player", {{"steamid", sid}, {"state", {{"health", 0}}}}}}),
       PostDoCs2{M::Assistindo, "de_inferno", "casual", 1}},
      {"outro jogador", com({{"map", ao_vivo}, {"provider", {{"steamid", sid}}}, {"player", {{"steamid", "2"}, {"state", {{"health", 90}}}}}}),
       PostDoCs2{M::Assistindo, "de_inferno", "casual", 1}},
      {"sem provedor", com({{"map", ao_vivo}, {"player", {{"steamid", "2"}, {"state", {{"health", 90}}}}}}),
       PostDoCs2{M::Jogando, "de_inferno", "casual", 1}},
      {"rodada negativa", com({{"map", {{"phase", "live"}, {"round", -1}}}}), PostDoCs2{M::Jogando, {}, {}, {}}},
      {"rodada fracionária", com({{"map", {{"phase", "live"}, {"round", 1.5}, {"name", 7}}}}), PostDoCs2{M::Jogando, {}, {}, {}}},
      {"rodada que dá a volta", com({{"map", {{"round", 4294967295u}}}}), PostDoCs2{M::Pausa, {}, {}, 0}},
      {"token errado", Json{{"auth", {{"token", kToken.substr(1) + "0"}}}}, std::nullopt},
      {"token curto", Json{{"auth", {{"token", kToken.substr(0, 31)}}}}, std::nullopt},
      {"token como número", Json{{"auth", {{"token", 1}}}}, std::nullopt},
      {"sem auth", Json{{"map", ao_vivo}}, std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(reduzir_post_do_cs2(c.corpo, kToken), c.post) << c.nome;
  EXPECT_EQ(reduzir_post_do_cs2(com({}), ""), std::nullopt) << "sem token esperado tudo é ignorado";
  EXPECT_EQ(reduzir_post_do_cs2(Json::parse(fixture("cs2/post_rodada_ao_vivo.json")), kToken),
            (PostDoCs2{M::Jogando, "de_mirage", "competitive", 8}));
}

// A clock the test moves by hand.
class RelogioManual : public so::Relogio {
 public:
  // Monotonic time, UTC and the performance counter are all derived from the one value agora, so
  // they move together.
  so::Duracao monotonico() override { return agora.load(); }
  std::int64_t utc_ns() override { return 1'765'000'000'000'000'000 + agora.load().count(); }
  std::int32_t deslocamento_local_s(std::int64_t) override { return 0; }
  // Advances the clock and returns at once. This is how the test lets half a minute pass without
  // waiting.
  void dormir(so::Duracao d) override { agora = agora.load() + d; }
  std::chrono::nanoseconds em_tempo_real(so::Duracao) override { return 1ms; }
  std::int64_t qpc() override { return agora.load().count(); }
  // A thousand million ticks a second makes one tick a nanosecond, which is why qpc() can return
  // the raw count.
  std::int64_t qpc_frequencia() override { return 1'000'000'000; }
  void periodo_de_1ms(bool) override {}
  std::atomic<so::Duracao> agora{so::Duracao(1'000'000'000'000)};
};

TEST(EstadoDoCs2, OMapaPeloNomeDoMenu) {
  // The prefixes de_, cs_ and ar_ are dropped and the remaining words capitalised, but "Dust II"
  // and "Cobblestone" cannot be derived that way. A workshop path keeps only its last part, and
  // aim_ is not a dropped prefix. When nothing would be left after the prefix, as with "de_", the
  // name is built from the prefix itself.
  const std::pair<const char*, const char*> casos[] = {
      {"de_dust2", "Dust II"},       {"de_mirage", "Mirage"},     {"cs_office", "Office"},
      {"ar_pool_day", "Pool Day"},   {"de_cbble", "Cobblestone"}, {"workshop/3070244462/aim_botz", "Aim Botz"},
      {"de_", "De"},                 {"__", "__"},                {"", ""},
  };
  for (const auto& [mapa, nome] : casos) EXPECT_EQ(nome_do_mapa_do_cs2(mapa), nome) << mapa;
  // No map gives null in the JSON, not an empty name, so the panel can tell the two apart.
  EXPECT_TRUE(json::escrever(EstadoDoCs2{})["mapa_nome"].is_null());
}

TEST(EstadoDoCs2, EntregueAte30SegundosDepoisDoPost) {
  auto pc = sim::MaquinaDeTeste().criar();
  // A copy of the platform, so that its clock can be replaced while everything else still comes
  // from the simulated machine.
  auto plataforma = std::make_shared<so::Plataforma>(*pc.plataforma);
  auto relogio = std::make_shared<RelogioManual>();
  plataforma->relogio = relogio;
  so::GuardaDePlataforma guarda(plataforma);
  // Has to come before the post, which is checked against the token expected at that moment.
  definir_token_esperado_do_cs2(kToken);
  tratar_corpo_do_cs2(corpo(kToken));
  ASSERT_TRUE(ler_estado_do_cs2());
  EXPECT_EQ(json::escrever(*ler_estado_do_cs2()).dump(),
            R"({"momento":"jogando","mapa":"de_mirage","mapa_nome":"Mirage","modo":"competitive","rodada":3,"ha_s":0})");
  // The age is cut down to whole seconds: 30.9 s reads as 30 and the state is still delivered. The
  // further 100 ms make it 31.0 s, and the state is gone.
  relogio->dormir(30900ms);
  ASSERT_TRUE(ler_estado_do_cs2());
  EXPECT_EQ(ler_estado_do_cs2()->ha_s, 30u);
  relogio->dormir(100ms);
  EXPECT_EQ(ler_estado_do_cs2(), std::nullopt);
  // Not after the body's end, and only one JSON value.
  esquecer_estado_do_cs2();
  tratar_corpo_do_cs2(corpo(kToken) + " \n");
  EXPECT_TRUE(ler_estado_do_cs2());
  // Without this the state stored by the previous post would still be there, and the last
  // expectation could not show that the second body was rejected.
  esquecer_estado_do_cs2();
  tratar_corpo_do_cs2(corpo(kToken) + "{}");
  EXPECT_EQ(ler_estado_do_cs2(), std::nullopt);
}

// ---- The listener on the loopback ----

class NoLoopback : public ::testing::Test {
 protected:
  // Declared before the guard, which is initialised from it. Destruction runs the other way round,
  // so the guard goes while the machine still exists.
  sim::MaquinaPronta pc_ = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda_{pc_.plataforma};
};

TEST_F(NoLoopback, RespondeOs57BytesEGuardaOPost) {
  OuvinteDeTeste o;
  definir_token_esperado_do_cs2(kToken);
  const std::string resposta = o.trocar(post(corpo(kToken)));
  EXPECT_EQ(resposta, RESPOSTA_DO_CS2);
  EXPECT_EQ(resposta.size(), 57u);
  // The answer goes out before the body is looked at: the state lands just after.
  ASSERT_TRUE(ate([] { return ler_estado_do_cs2().has_value(); }));
  EXPECT_EQ(ler_estado_do_cs2()->mapa, std::optional<std::string>("de_mirage"));
}

TEST_F(NoLoopback, PedidoEmPedacosERespondidoQuandoCompleto) {
  LimitesDoOuvinte sem_pressa;
  // The machine's clock runs at ×100, so the default 2 s per read are only 20 ms of real time,
  // which a busy host could exceed between two pieces. An hour is 36 real seconds.
  sem_pressa.por_leitura = 1h;
  sem_pressa.por_conexao = 1h;
  OuvinteDeTeste o(sem_pressa);
  definir_token_esperado_do_cs2(kToken);
  const std::string pedido = post(corpo(kToken));
  const int fd = conectar(o.porta());
  // Pieces of 37 bytes ignore the structure of the request: the first ends inside the Host header,
  // after the first digit of the port. The listener has to join them before it can find a header
  // or the body.
  for (std::size_t i = 0; i < pedido.size(); i += 37) {
    enviar(fd, std::string_view(pedido).substr(i, 37));
    // A real pause, so the pieces reach the real socket apart; the listener's limits are hours.
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(ler_ate_fechar(fd), RESPOSTA_DO_CS2);
  EXPECT_TRUE(ate([] { return ler_estado_do_cs2().has_value(); }));
}

TEST_F(NoLoopback, TokenErradoOuAntigoERespondidoEIgnorado) {
  OuvinteDeTeste o;
  definir_token_esperado_do_cs2(kToken);
  // Stores a known map first, so that the posts below have something to overwrite if one of them
  // were accepted.
  ASSERT_EQ(o.trocar(post(corpo(kToken, "de_anubis"))), RESPOSTA_DO_CS2);
  // A second switch-on makes a new token: the game's old one no longer counts.
  definir_token_esperado_do_cs2(std::string(32, 'a'));
  // The answer is the same whatever the token, because it is sent before the body is examined.
  // Only the stored state shows whether a post counted.
  for (const std::string& token : {kToken, std::string("errado"), std::string()})
    EXPECT_EQ(o.trocar(post(corpo(token, "de_dust2"))), RESPOSTA_DO_CS2) << token;
  EXPECT_EQ(o.trocar(post("isto não é JSON")), RESPOSTA_DO_CS2);
  ASSERT_TRUE(ate([] { return ler_estado_do_cs2().has_value(); }));
  // The later posts named de_dust2, so de_anubis still standing shows that none of them was
  // stored, and also that changing the expected token does not discard the state.
  EXPECT_EQ(ler_estado_do_cs2()->mapa, std::optional<std::string>("de_anubis"));
}

TEST_F(NoLoopback, PedidoAcimaDe65536BytesFechaSemResposta) {
  OuvinteDeTeste o;
  definir_token_esperado_do_cs2(kToken);
  // Pads the JSON with one extra field, so the request grows to a chosen size while its body stays
  // valid and carries the right token. Size is then the only reason left for dropping it.
  const auto com_enchimento = [&](std::size_t n) {
    Json j = Json::parse(corpo(kToken, "grande"));
    j["enchimento"] = std::string(n, 'x');
    return post(j.dump());
  };
  const std::string grande = com_enchimento(66000);
  ASSERT_GT(grande.size(), 65536u);
  EXPECT_EQ(o.trocar(grande), "");
  EXPECT_EQ(ler_estado_do_cs2(), std::nullopt);
  // The limit covers headers and body together. The unpadded request announces a length of three
  // digits and the padded one of five, so this first estimate lands 2 bytes too high and the loop
  // takes them off again.
  std::size_t enchimento = 65536 - com_enchimento(0).size();
  while (com_enchimento(enchimento).size() > 65536) --enchimento;  // the length's own digits
  const std::string no_limite = com_enchimento(enchimento);
  ASSERT_EQ(no_limite.size(), 65536u);
  // Exactly 65536 bytes are still served, so the limit is the largest size accepted, not the first
  // one refused.
  EXPECT_EQ(o.trocar(no_limite), RESPOSTA_DO_CS2);
  EXPECT_TRUE(ate([] { return ler_estado_do_cs2().has_value(); }));
}

TEST_F(NoLoopback, PedidoDeNavegadorERecusado) {
  OuvinteDeTeste o;
  definir_token_esperado_do_cs2(kToken);
  // The body carries the right token in both cases, so the header alone causes the refusal.
  for (const char* cabecalho : {"Origin: null\r\n", "Sec-Fetch-Site: cross-site\r\n"}) {
    EXPECT_EQ(o.trocar(post(corpo(kToken), cabecalho)), RESPOSTA_RECUSADA_DO_CS2) << cabecalho;
    EXPECT_EQ(ler_estado_do_cs2(), std::nullopt) << cabecalho;
  }
}

TEST_F(NoLoopback, ConexaoCaladaFechaNoLimiteDaLeitura) {
  OuvinteDeTeste o;  // 2 s per read on a clock at ×100
  // Nothing is ever sent on this connection. The read limit ends it after about 20 ms of real
  // time, and the empty result shows that no answer was written.
  const int fd = conectar(o.porta());
  EXPECT_EQ(ler_ate_fechar(fd), "");
}

TEST_F(NoLoopback, ConexaoQueGoteijaFechaNoLimiteDaConexao) {
  LimitesDoOuvinte limites;
  // Moves the read limit out of the way, so that only the 5 s for the whole connection, 50 ms of
  // real time, can end it.
  limites.por_leitura = 1h;
  limites.por_conexao = 5s;
  OuvinteDeTeste o(limites);
  const int fd = conectar(o.porta());
  // Stops in the middle of a header name, so the request can be neither answered nor refused and
  // the listener has to go on waiting.
  enviar(fd, "POST /cs2 HTTP/1.1\r\nContent-Le");
  // Without the overall deadline this connection would be held for the hour of its read limit.
  EXPECT_EQ(ler_ate_fechar(fd), "");
  EXPECT_TRUE(ate([&] { return o.ouvinte.em_atendimento() == 0; }));
}

TEST_F(NoLoopback, A17aConexaoLentaERecusada) {
  LimitesDoOuvinte limites;
  // With both limits at an hour, the slow connections keep their places for the whole test instead
  // of timing out and making room.
  limites.por_leitura = 1h;
  limites.por_conexao = 1h;
  OuvinteDeTeste o(limites);
  definir_token_esperado_do_cs2(kToken);
  std::vector<int> lentas;
  for (int i = 0; i < 16; ++i) {
    lentas.push_back(conectar(o.porta()));
    enviar(lentas.back(), "POST /cs2 HTTP/1.1\r\n");
  }
  // Connecting does not mean being served yet. Without this wait the 17th could be counted before
  // one of the sixteen, and the wrong connection would be turned away.
  ASSERT_TRUE(ate([&] { return o.ouvinte.em_atendimento() == 16; }));
  EXPECT_EQ(ler_ate_fechar(conectar(o.porta())), "") << "a 17ª fecha na hora, sem resposta";
  // One of the sixteen completes its request: it is still served, and its place is free again.
  const std::string resto = post(corpo(kToken)).substr(std::string("POST /cs2 HTTP/1.1\r\n").size());
  enviar(lentas[0], resto);
  EXPECT_EQ(ler_ate_fechar(lentas[0]), RESPOSTA_DO_CS2);
  // The place is freed when the task ends, which may be after the peer has seen the close.
  // Connecting earlier could still find all sixteen places taken.
  ASSERT_TRUE(ate([&] { return o.ouvinte.em_atendimento() == 15; }));
  // Fifteen connections are still open, so the fixture's trocar(), which waits for zero, would not
  // do here.
  EXPECT_EQ(trocar_com(o.porta(), post(corpo(kToken))), RESPOSTA_DO_CS2);
  // Starts at 1 because reading the first connection to its end has already closed it.
  for (std::size_t i = 1; i < lentas.size(); ++i) ::close(lentas[i]);
  EXPECT_TRUE(ate([&] { return o.ouvinte.em_atendimento() == 0; }));
}

class PortaOcupada : public teste::ComMaquina {};

TEST_F(PortaOcupada, AvisaUmaVezETentaDeNovoAteConseguir) {
  // Another program holds the port.
  const int ocupante = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  // The port stays 0, so the system picks a free one; getsockname then reads back which port is
  // now occupied.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(ocupante, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(ocupante, 1), 0);
  socklen_t n = sizeof a;
  ::getsockname(ocupante, reinterpret_cast<sockaddr*>(&a), &n);
  const std::uint16_t porta = ntohs(a.sin_port);

  OuvinteDoCs2 ouvinte(porta);
  // Opens, retries and serves in one call that lasts until parar(), so it needs a thread of its
  // own.
  std::thread tarefa([&] { ouvir_e_servir(ouvinte); });
  // A failed assertion still stops and joins the listener's thread.
  struct Parada {
    OuvinteDoCs2& o;
    std::thread& t;
    ~Parada() {
      // On the normal path the test has already joined the thread, and joining it again would
      // throw.
      if (!t.joinable()) return;
      o.parar();
      t.join();
    }
  } parada{ouvinte, tarefa};
  const std::string aviso = fmt::format(
      "CS2: não consegui ouvir em 127.0.0.1:{} (a porta já está em uso por outro programa); tento de novo a cada 30 s", porta);
  // The first log line shows that the attempt to open has failed, so the port can be released
  // without the first attempt succeeding by chance.
  ASSERT_TRUE(ate([&] { return !textos_do_log().empty(); }));
  EXPECT_FALSE(cs2_ouvindo());
  ::close(ocupante);
  // The retry comes 30 s after the failure; a wait of one period from the close would race it.
  ASSERT_TRUE(quelmo::teste::ate_no_relogio([&] { return cs2_ouvindo(); }, 3 * ouvinte.limites().nova_tentativa))
      << "a nova tentativa, 30 s depois, consegue";
  definir_token_esperado_do_cs2(kToken);
  EXPECT_EQ(trocar_com(porta, post(corpo(kToken))), RESPOSTA_DO_CS2);
  EXPECT_TRUE(ate([&] { return ouvinte.em_atendimento() == 0 && ler_estado_do_cs2().has_value(); }));
  ouvinte.parar();
  tarefa.join();
  const auto linhas = log();
  // Guards the two indexed reads below.
  ASSERT_GE(linhas.size(), 2u);
  EXPECT_EQ(linhas[0], (teste::LinhaDoLog{"WARN", aviso}));
  // Coming right after the warning, this line shows that the warning was not written again in
  // between.
  EXPECT_EQ(linhas[1], (teste::LinhaDoLog{"INFO", fmt::format("CS2: ouvindo em 127.0.0.1:{}", porta)}));
  for (const auto& l : linhas) EXPECT_EQ(l.texto.find(kToken), std::string::npos) << "o token nunca vai para o log";
}

// ---- The game itself, posting on the loopback ----

// The game waits one second of its clock for each answer: on a slow clock that is room enough on a
// loaded machine.
class JogoSimulado : public ::testing::Test {
 protected:
  // At a quarter of normal speed, the game's one second lasts four seconds of real time.
  sim::MaquinaPronta pc_ = sim::MaquinaDeTeste().fator_do_relogio(0.25).criar();
  so::GuardaDePlataforma guarda_{pc_.plataforma};

  struct Jogo {
    std::unique_ptr<so::Filho> filho;
    // Output arrives in chunks that need not end at a line, so whatever follows the line just
    // returned is kept here for the next call.
    std::string sobra;
    // The next line the game printed.
    std::string linha() {
      while (sobra.find("\r\n") == std::string::npos) {
        std::string parte = filho->ler_saida();
        // An empty read is taken as the end of the output. What is left is then returned even
        // without a line ending, so a game that exits cannot keep the test waiting.
        if (parte.empty()) break;
        sobra += parte;
      }
      const auto fim = sobra.find("\r\n");
      std::string l = sobra.substr(0, fim);
      // Removes the line together with its two-byte ending. With "a\r\nb" the CRLF is at 1, so "a"
      // is returned, three bytes go and "b" stays.
      sobra.erase(0, fim == std::string::npos ? sobra.size() : fim + 2);
      return l;
    }
    // Relies on the game printing one line for each command; an extra line would shift every later
    // answer by one.
    std::string mandar(std::string_view comando) {
      EXPECT_TRUE(filho->escrever_entrada(std::string(comando) + "\r\n"));
      return linha();
    }
  };

  Jogo abrir_o_jogo() {
    so::PedidoDeProcesso p;
    p.programa = kExeDoCs2;
    // The test steers the game through its standard input, so the process has to be started with
    // one.
    p.com_entrada = true;
    auto f = so::processos().iniciar(p);
    EXPECT_TRUE(f);
    return Jogo{std::move(*f), {}};
  }
};

TEST_F(JogoSimulado, OJogoLeOCfgEPostaCadaMudanca) {
  OuvinteDeTeste o;
  // Must be on disk before the game starts, since the game reads it only then. It names the port
  // of this test's listener instead of the default one.
  ASSERT_TRUE(so::arquivos().escrever(kCfgDoCs2, configuracao_do_cs2(o.porta(), kToken)));
  definir_token_esperado_do_cs2(kToken);
  auto jogo = abrir_o_jogo();
  const std::string ok = "postado HTTP/1.1 200 OK";
  ASSERT_EQ(jogo.linha(), ok);
  // The game prints its line when the answer arrives, which is before the listener has examined
  // the body. Only the end of the task guarantees that the state is in place.
  o.esperar_o_fim();
  ASSERT_TRUE(ler_estado_do_cs2());
  EXPECT_EQ(ler_estado_do_cs2()->momento, MomentoDoCs2::Menu);
  struct Passo {
    std::string comando;
    MomentoDoCs2 momento;
    std::optional<std::uint32_t> rodada;
  };
  // The steps build on each other, so their order matters: a new map starts paused in round 1,
  // "rodada 4" is read back as 5, and that 5 stays through dying, reviving and watching.
  const Passo passos[] = {
      {"mapa de_mirage competitive", MomentoDoCs2::Pausa, 1},
      {"ao_vivo", MomentoDoCs2::Jogando, 1},
      {"congelado", MomentoDoCs2::Pausa, 1},
      {"ao_vivo", MomentoDoCs2::Jogando, 1},
      {"rodada 4", MomentoDoCs2::Jogando, 5},
      {"morrer", MomentoDoCs2::Assistindo, 5},
      {"reviver", MomentoDoCs2::Jogando, 5},
      {"assistir 76561198000000002", MomentoDoCs2::Assistindo, 5},
  };
  for (const auto& p : passos) {
    ASSERT_EQ(jogo.mandar(p.comando), ok) << p.comando;
    o.esperar_o_fim();
    const auto e = ler_estado_do_cs2();
    ASSERT_TRUE(e) << p.comando;
    EXPECT_EQ(e->momento, p.momento) << p.comando;
    EXPECT_EQ(e->mapa, std::optional<std::string>("de_mirage")) << p.comando;
    EXPECT_EQ(e->modo, std::optional<std::string>("competitive")) << p.comando;
    EXPECT_EQ(e->rodada, p.rodada) << p.comando;
  }
  // Switched on again: the game still carries the token it read at its start, and is ignored.
  definir_token_esperado_do_cs2(std::string(32, 'b'));
  ASSERT_EQ(jogo.mandar("menu"), ok);
  o.esperar_o_fim();
  // The post from the menu was answered like any other but not stored, so the state is still that
  // of the last step.
  EXPECT_EQ(ler_estado_do_cs2()->momento, MomentoDoCs2::Assistindo);
  // The end of its input is the game's signal to leave, and it then exits with code 0.
  jogo.filho->fechar_entrada();
  EXPECT_EQ(jogo.filho->esperar(1h), std::optional<std::uint32_t>(0));
}

// ---- The panel commands ----

class PainelDoCs2Teste : public NoLoopback {
 protected:
  struct Resposta {
    bool ok = false;
    std::string texto;
  };
  Resposta chamar(std::string_view nome) {
    app::TabelaDeComandos t;
    app::registrar_comandos_de_arquivos_de_jogos(t);
    Resposta r;
    casca::ChamadaDeComando c;
    c.nome = std::string(nome);
    // Writes into a local variable by reference, so the command has to answer before
    // executar_comando() returns; otherwise r would keep ok as false and an empty text.
    c.responder = [&](bool ok, std::string texto) { r = {ok, std::move(texto)}; };
    app::executar_comando(*t.achar(nome), std::move(c), nullptr);
    return r;
  }
  std::optional<std::string> lido(const std::string& c) {
    // Any failed read becomes an empty optional, so a missing file can be compared directly with
    // nullopt.
    auto r = so::arquivos().ler(c);
    return r ? std::optional<std::string>(*r) : std::nullopt;
  }
};

TEST_F(PainelDoCs2Teste, LigarGravaOModeloComTokenNovoEDesligarApaga) {
  const auto sem_ouvinte = chamar("cs2_ligar");
  ASSERT_TRUE(sem_ouvinte.ok) << sem_ouvinte.texto;
  // Nothing listens in this process yet: the file alone is no working integration.
  EXPECT_EQ(sem_ouvinte.texto, R"({"instalado":true,"ligado":false,"estado":null,"ouvindo":false})");

  OuvinteDeTeste o;
  const auto ligado = chamar("cs2_ligar");
  ASSERT_TRUE(ligado.ok) << ligado.texto;
  EXPECT_EQ(ligado.texto, R"({"instalado":true,"ligado":true,"estado":null,"ouvindo":true})");
  const std::string token = token_esperado_do_cs2();
  EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{32}"))) << token;
  // The command writes the fixed port, not that of the test's listener, so the post below goes
  // straight to the listener instead of through the file.
  EXPECT_EQ(lido(kCfgDoCs2), configuracao_do_cs2(PORTA_DO_CS2, token));

  ASSERT_EQ(o.trocar(post(corpo(token))), RESPOSTA_DO_CS2);
  EXPECT_EQ(chamar("cs2_painel").texto,
            R"({"instalado":true,"ligado":true,"estado":{"momento":"jogando","mapa":"de_mirage","mapa_nome":"Mirage","modo":"competitive",)"
            R"("rodada":3,"ha_s":0},"ouvindo":true})");

  ASSERT_TRUE(chamar("cs2_ligar").ok);
  // Switching on again replaces the token instead of reusing it, and the file and the expected
  // token have to change together or the game's posts would be ignored.
  EXPECT_NE(token_esperado_do_cs2(), token);
  EXPECT_EQ(lido(kCfgDoCs2), configuracao_do_cs2(PORTA_DO_CS2, token_esperado_do_cs2()));

  const auto desligado = chamar("cs2_desligar");
  ASSERT_TRUE(desligado.ok) << desligado.texto;
  // Switching off also drops the stored state, while the listener itself goes on running.
  EXPECT_EQ(desligado.texto, R"({"instalado":true,"ligado":false,"estado":null,"ouvindo":true})");
  EXPECT_EQ(lido(kCfgDoCs2), std::nullopt);
  EXPECT_EQ(token_esperado_do_cs2(), "");
  EXPECT_TRUE(chamar("cs2_desligar").ok) << "sem arquivo, desligar continua dando certo";
}

TEST_F(PainelDoCs2Teste, ATokenDoArquivoVoltaNaAbertura) {
  const std::string hex15 = "0123456789abcde";
  // The full token is taken back. Fifteen digits are too few, and a sixteenth character that is
  // not hexadecimal does not help.
  const std::pair<std::string, std::string> casos[] = {{kToken, kToken}, {hex15, ""}, {hex15 + "g", ""}};
  for (const auto& [no_arquivo, esperado] : casos) {
    // Cleared for each case, so that a token recovered by the previous one cannot pass for the
    // result of this one.
    definir_token_esperado_do_cs2({});
    ASSERT_TRUE(so::arquivos().escrever(kCfgDoCs2, configuracao_do_cs2(PORTA_DO_CS2, no_arquivo)));
    app::recuperar_token_do_cs2();
    EXPECT_EQ(token_esperado_do_cs2(), esperado) << no_arquivo;
  }
}

TEST_F(PainelDoCs2Teste, SemOJogoOuSemAPastaDeConfiguracao) {
  // The game is still installed as far as Steam is concerned; only the folder that should receive
  // the file is gone.
  ASSERT_TRUE(so::arquivos().apagar_pasta(kPastaDoCs2 + R"(\game\csgo\cfg)"));
  auto r = chamar("cs2_ligar");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.texto, "A pasta de configuração do CS2 não existe: " + kPastaDoCs2 + R"(\game\csgo\cfg)");
  // A failed switch-on leaves no expected token behind, so no post would be accepted without a
  // file that belongs to it.
  EXPECT_EQ(token_esperado_do_cs2(), "");

  // The manifest is what makes the game count as installed: its folder is still on the disk, yet
  // it is no longer found.
  ASSERT_TRUE(so::arquivos().apagar(R"(D:\SteamLibrary\steamapps\appmanifest_730.acf)"));
  // Set by hand so that there is something to clear: switching off has to succeed and forget the
  // token even when the game cannot be found.
  definir_token_esperado_do_cs2(kToken);
  r = chamar("cs2_ligar");
  EXPECT_EQ(r.texto, "Não achei o Counter-Strike 2 na biblioteca da Steam.");
  r = chamar("cs2_desligar");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.texto, R"({"instalado":false,"ligado":false,"estado":null,"ouvindo":false})");
  EXPECT_EQ(token_esperado_do_cs2(), "");
}

// A link planted in the game's folder would carry an elevated write anywhere.
void trocar_cfg_por_link(sim::Maquina& m, const std::string& alvo) {
  // The link has to be made on the host's own file system, so the machine's paths are first
  // translated to the host folder that holds its disk.
  so::posix::ArquivosPosix disco(m.pasta_do_disco(), so::posix::OpcoesDeArquivos{.sem_caixa = true});
  ASSERT_TRUE(so::arquivos().criar_pastas(alvo));
  const auto pasta = disco.caminho_no_host(kPastaDoCs2 + R"(\game\csgo\cfg)");
  const auto destino = disco.caminho_no_host(alvo);
  ASSERT_TRUE(pasta && destino);
  // A symbolic link cannot be created over an existing entry, so the real folder has to go first.
  std::filesystem::remove_all(*pasta);
  std::filesystem::create_directory_symlink(*destino, *pasta);
}

TEST_F(PainelDoCs2Teste, ComoAdministradorNaoGravaNemApagaAtravesDeLink) {
  // The default machine runs elevated. The destination is a system folder that the elevated
  // process could write to, so only the check for the link stands in the way.
  const std::string alvo = R"(C:\Windows\System32\Tasks)";
  trocar_cfg_por_link(*pc_.maquina, alvo);
  auto r = chamar("cs2_ligar");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.texto.find("é um atalho (link) para outro lugar"), std::string::npos) << r.texto;
  EXPECT_EQ(lido(alvo + R"(\gamestate_integration_quelmo.cfg)"), std::nullopt);
  EXPECT_EQ(token_esperado_do_cs2(), "");

  // Puts a file of the same name at the other end of the link, so that a deletion following the
  // link would have something to destroy.
  ASSERT_TRUE(so::arquivos().escrever(alvo + R"(\gamestate_integration_quelmo.cfg)", "de outro programa"));
  r = chamar("cs2_desligar");
  EXPECT_FALSE(r.ok) << r.texto;
  EXPECT_EQ(lido(alvo + R"(\gamestate_integration_quelmo.cfg)"), std::optional<std::string>("de outro programa"));
}

TEST(PainelSemAdministrador, OLinkDoProprioJogadorNaoImpede) {
  // Without elevation the process has only the player's own rights, so following the player's link
  // gives it no extra reach and the write goes ahead.
  auto pc = sim::MaquinaDeTeste().elevado(false).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  ASSERT_TRUE(so::arquivos().criar_pastas(R"(C:\Users\jogador\cfg-do-cs2)"));
  trocar_cfg_por_link(*pc.maquina, R"(C:\Users\jogador\cfg-do-cs2)");
  ASSERT_TRUE(ligar_cs2());
  // Reads the file at the link's destination, which shows that the write really went through the
  // link.
  EXPECT_EQ(so::arquivos().ler(R"(C:\Users\jogador\cfg-do-cs2\gamestate_integration_quelmo.cfg)").value_or(""),
            configuracao_do_cs2(PORTA_DO_CS2, token_esperado_do_cs2()));
}

}  // namespace
}  // namespace quelmo::jogos
