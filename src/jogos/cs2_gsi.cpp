/*
 * Receives the state posts Counter-Strike 2 sends to a loopback port and keeps the last accepted
 * one for the panel. ligar_cs2 writes the game's configuration file with a port and a fresh token;
 * from then on a post travels through servir, atender, examinar_pedido_do_cs2 and
 * tratar_corpo_do_cs2, which checks the token, into the run's cells, where ler_estado_do_cs2 finds
 * it. The listener runs apart from the switch: with no token set it still answers, but stores
 * nothing. The cells and the listener have a mutex each, since connections are served on other
 * threads than the panel's. desligar_cs2 deletes the file, then clears the token and the state.
 */
#include "jogos/cs2_gsi.hpp"
#include "jogos/aparar.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "comandos/tarefas.hpp"
#include "jogos/instalados.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::jogos {

using namespace std::chrono_literals;

namespace {

// Every byte is looked at whatever the texts hold, so the time taken says nothing about the token.
bool iguais_em_tempo_constante(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  // The lengths have to count by themselves: the shorter text is padded with zeros below, so "ab"
  // and "ab" followed by a zero byte would otherwise compare equal.
  unsigned diferenca = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
    const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
    diferenca |= x ^ y;
  }
  return diferenca == 0;
}

// Walks the keys downwards and gives null as soon as a level is missing or is not an object. The
// pointer refers into j and lives no longer than it; a JSON null at the end of the path is
// returned as a value, not as a null pointer.
const nlohmann::json* membro(const nlohmann::json& j, std::initializer_list<const char*> caminho) {
  const nlohmann::json* atual = &j;
  for (const char* chave : caminho) {
    if (!atual->is_object()) return nullptr;
    auto it = atual->find(chave);
    if (it == atual->end()) return nullptr;
    atual = &*it;
  }
  return atual;
}

std::optional<std::string> texto_em(const nlohmann::json& j, std::initializer_list<const char*> caminho) {
  const auto* v = membro(j, caminho);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<std::uint64_t> inteiro_nao_negativo(const nlohmann::json& j, std::initializer_list<const char*> caminho) {
  const auto* v = membro(j, caminho);
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  // The parser stores non-negative whole numbers as unsigned, so this serves values built in code
  // from signed integers. A fraction such as 5.0 gives none.
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
  return std::nullopt;
}

// ---- the run's cells ----

struct UltimoPost {
  PostDoCs2 post;
  // Monotonic time of acceptance, so a change of the wall clock does not alter the post's age.
  so::Duracao quando{0};
};

// The run's integration: the token the game was handed, its last accepted post, the port it is told
// to post to, and how many listeners are bound (shared with them, so one outliving the run is safe).
struct CelulasDoCs2 {
  // Guards token, estado and porta. It is not recursive, so a function holding it must not call
  // another that takes it; ouvintes is atomic and is read without it.
  std::mutex trava;
  // Empty while the integration is off, and then no post is accepted.
  std::string token;
  std::optional<UltimoPost> estado;
  // Absent until porta_do_cs2 is first asked.
  std::optional<std::uint16_t> porta;
  std::shared_ptr<std::atomic<int>> ouvintes = std::make_shared<std::atomic<int>>(0);
};

CelulasDoCs2& celulas_do_cs2() {
  return so::plataforma().pertences.obter<CelulasDoCs2>([] { return std::make_shared<CelulasDoCs2>(); });
}

// ---- sockets ----

// A wait of the seam clock's time, in whole real milliseconds for the socket's wait (rounded up, never 0).
std::chrono::milliseconds ms_reais(so::Duracao d) {
  const auto real = so::relogio().em_tempo_real(d);
  // Rounding up keeps a short wait from becoming 0: 300 µs gives 1 ms. At the other end 90 s is
  // cut to 60 s.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(real).count();
  return std::chrono::milliseconds(std::clamp<long long>(ms, 1, 60'000));
}

std::string texto_do_erro(so::CodigoDoSo e) {
  if (e == so::WSAEADDRINUSE) return "a porta já está em uso por outro programa";
  if (e == so::WSAEACCES) return "acesso negado";
  if (e == so::WSAEADDRNOTAVAIL) return "o endereço não está disponível";
  // Only Windows' back end lacks sockets, when Winsock would not start.
  if (e == so::ERRO_NAO_SUPORTADO) return "o Winsock não iniciou";
  return fmt::format("erro {}", e);
}

}  // namespace

// ---- texts ----

std::string_view nome_do_momento(MomentoDoCs2 m) { return json::nome_da_variante(m); }

// Makes a readable name from the file's: "workshop/123/de_my_map" loses its path and prefix and
// becomes "My Map", while "de_dust2" is found in the table as "Dust II". When nothing readable is
// left, the text comes back as it was given.
std::string nome_do_mapa_do_cs2(std::string_view mapa) {
  const auto barra = mapa.find_last_of('/');
  std::string_view n = barra == std::string_view::npos ? mapa : mapa.substr(barra + 1);
  for (std::string_view prefixo : {"de_", "cs_", "ar_", "dz_", "gd_"})
    if (n.size() > prefixo.size() && n.starts_with(prefixo)) {
      n.remove_prefix(prefixo.size());
      break;
    }
  // The maps whose name is not their file's, word by word.
  constexpr std::pair<std::string_view, std::string_view> PROPRIOS[] = {{"dust2", "Dust II"}, {"cbble", "Cobblestone"}};
  for (const auto& [arquivo, nome] : PROPRIOS)
    if (n == arquivo) return std::string(nome);
  std::string r;
  bool inicio = true;
  for (char c : n) {
    if (c == '_') {
      // A run of underscores gives a single space, and leading ones give none.
      if (!r.empty() && r.back() != ' ') r += ' ';
      inicio = true;
      continue;
    }
    r += inicio && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    inicio = false;
  }
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r.empty() ? std::string(mapa) : r;
}

// ---- the configuration file ----

std::optional<std::string> achar_pasta_do_cs2() {
  for (auto& j : listar_jogos_instalados().jogos)
    if (j.appid == APPID_DO_CS2) return std::move(j.pasta);
  return std::nullopt;
}

std::string montar_caminho_do_cfg_do_cs2(std::string_view pasta) {
  std::string c(pasta);
  for (std::string_view parte : {"game", "csgo", "cfg"}) c = base::juntar_caminho(c, parte);
  return base::juntar_caminho(c, NOME_DO_CFG_DO_CS2);
}

// Doubled braces are fmt's escape for a single one. The token goes between quotes unescaped, which
// holds because novo_token_do_cs2 produces only hexadecimal digits. The sections under "data" are
// the ones reduzir_post_do_cs2 reads: without "player_state", for example, there would be no
// health to tell a dead player by.
std::string configuracao_do_cs2(std::uint16_t porta, std::string_view token) {
  return fmt::format(
      "\"QUELMO\"\r\n"
      "{{\r\n"
      "\t\"uri\"       \"http://127.0.0.1:{}/cs2\"\r\n"
      "\t\"timeout\"   \"1.0\"\r\n"
      "\t\"buffer\"    \"0.1\"\r\n"
      "\t\"throttle\"  \"0.5\"\r\n"
      "\t\"heartbeat\" \"10.0\"\r\n"
      "\t\"auth\"\r\n"
      "\t{{\r\n"
      "\t\t\"token\" \"{}\"\r\n"
      "\t}}\r\n"
      "\t\"data\"\r\n"
      "\t{{\r\n"
      "\t\t\"provider\"     \"1\"\r\n"
      "\t\t\"map\"          \"1\"\r\n"
      "\t\t\"round\"        \"1\"\r\n"
      "\t\t\"player_id\"    \"1\"\r\n"
      "\t\t\"player_state\" \"1\"\r\n"
      "\t}}\r\n"
      "}}\r\n",
      porta, token);
}

// 16 random bytes become 32 digits, high half first: 0xA7 is written "a7". When the source fails
// there is no weaker substitute, and ligar_cs2 stops before writing its file.
Resultado<std::string> novo_token_do_cs2() {
  std::array<std::uint8_t, 16> bytes{};
  if (!so::sistema().bytes_aleatorios(bytes))
    return falha("Não consegui gerar o código de acesso do CS2 (a fonte de números aleatórios do sistema falhou).");
  static constexpr char HEX[] = "0123456789abcdef";
  std::string t;
  for (std::uint8_t b : bytes) {
    t.push_back(HEX[b >> 4]);
    t.push_back(HEX[b & 15]);
  }
  return t;
}

// ---- cells ----

void definir_token_esperado_do_cs2(std::string token) {
  auto& c = celulas_do_cs2();
  std::lock_guard g(c.trava);
  c.token = std::move(token);
}

std::string token_esperado_do_cs2() {
  auto& c = celulas_do_cs2();
  std::lock_guard g(c.trava);
  return c.token;
}

// The post is copied under the lock and judged outside it, so a connection storing a new one waits
// only for the copy.
std::optional<EstadoDoCs2> ler_estado_do_cs2() {
  std::optional<UltimoPost> copia;
  {
    auto& c = celulas_do_cs2();
    std::lock_guard g(c.trava);
    copia = c.estado;
  }
  if (!copia) return std::nullopt;
  // A negative age would turn into a huge unsigned number below and hide a fresh state, so it is
  // raised to 0.
  const auto idade = std::max(so::Duracao(0), so::relogio().monotonico() - copia->quando);
  const auto segundos = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(idade).count());
  // The age is cut to whole seconds: 30.9 s still counts as 30 and is shown, 31 s gives none. The
  // file asks for a heartbeat of 10 s, so this spans three of them.
  if (segundos >= 31) return std::nullopt;
  EstadoDoCs2 e;
  e.momento = copia->post.momento;
  e.mapa = std::move(copia->post.mapa);
  e.modo = std::move(copia->post.modo);
  e.rodada = copia->post.rodada;
  e.ha_s = segundos;
  return e;
}

void esquecer_estado_do_cs2() {
  auto& c = celulas_do_cs2();
  std::lock_guard g(c.trava);
  c.estado.reset();
}

// ---- one exchange ----

std::optional<PostDoCs2> reduzir_post_do_cs2(const nlohmann::json& corpo, std::string_view token) {
  // Without this test an empty expected token would match a post whose token is an empty text.
  if (token.empty()) return std::nullopt;
  const auto recebido = texto_em(corpo, {"auth", "token"});
  if (!recebido || !iguais_em_tempo_constante(*recebido, token)) return std::nullopt;
  PostDoCs2 p;
  const auto* mapa = membro(corpo, {"map"});
  // An accepted post without a map keeps the moment PostDoCs2 starts with. That differs from none,
  // which means the post was refused and leaves the stored state as it was.
  if (!mapa || mapa->is_null()) return p;
  p.mapa = texto_em(corpo, {"map", "name"});
  p.modo = texto_em(corpo, {"map", "mode"});
  if (const auto r = inteiro_nao_negativo(corpo, {"map", "round"}))
    p.rodada = static_cast<std::uint32_t>(static_cast<std::uint32_t>(*r) + 1u);
  const bool ao_vivo = texto_em(corpo, {"map", "phase"}) == std::optional<std::string>("live");
  const bool congelado = texto_em(corpo, {"round", "phase"}) == std::optional<std::string>("freezetime");
  const auto do_provedor = texto_em(corpo, {"provider", "steamid"});
  const auto do_jogador = texto_em(corpo, {"player", "steamid"});
  // The provider is the account running the game and the player is whoever is on screen, so
  // different ids mean somebody else is being watched. Both must be present: a missing id is not
  // taken as another player.
  const bool outro_jogador = do_provedor && do_jogador && *do_provedor != *do_jogador;
  // Missing health compares unequal to 0, so it does not count as dead.
  const bool morto = inteiro_nao_negativo(corpo, {"player", "state", "health"}) == std::optional<std::uint64_t>(0);
  // Freeze time and map phases other than "live" give Pausa. A live map whose round is "over"
  // still counts as play: with health 0 it gives Assistindo, otherwise, for the same player,
  // Jogando.
  if (ao_vivo && !congelado)
    p.momento = (outro_jogador || morto) ? MomentoDoCs2::Assistindo : MomentoDoCs2::Jogando;
  else
    p.momento = MomentoDoCs2::Pausa;
  return p;
}

// Looks at the whole text received so far and keeps nothing between calls, so atender can call it
// again after each read.
PedidoDoCs2 examinar_pedido_do_cs2(std::string_view recebido) {
  PedidoDoCs2 r;
  const auto fim = recebido.find("\r\n\r\n");
  if (fim == std::string_view::npos) return r;
  // Header names have no fixed letter case, hence the lower-casing. Replacing invalid bytes can
  // change the length, so offsets in this copy must not be used on recebido.
  const std::string cabecalho = base::minusculas_ascii(base::utf8_com_substituicao(recebido.substr(0, fim)));
  std::optional<std::uint64_t> tamanho;
  std::string_view resto = cabecalho;
  bool primeira = true;
  while (true) {
    const auto lf = resto.find('\n');
    std::string_view linha = resto.substr(0, lf);
    if (linha.ends_with('\r')) linha.remove_suffix(1);
    // A browser marks its requests; the game never sends these, so a page cannot feed it states.
    if (!primeira && (linha.starts_with("origin:") || linha.starts_with("sec-fetch-"))) {
      r.tipo = PedidoDoCs2::Tipo::Recusado;
      return r;
    }
    // The first Content-Length decides and later ones are ignored.
    if (!tamanho && linha.starts_with("content-length:")) {
      std::string_view v = aparar(linha.substr(15));
      if (v.starts_with('+')) v.remove_prefix(1);
      std::uint64_t n = 0;
      bool ok = !v.empty();
      for (char c : v) {
        // Tests before multiplying whether n * 10 plus the digit would pass 64 bits.
        if (c < '0' || c > '9' || n > (UINT64_MAX - static_cast<std::uint64_t>(c - '0')) / 10) {
          ok = false;
          break;
        }
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
      }
      // An unreadable length counts as 0: the request is complete with an empty body, gets its
      // answer, and the JSON parser then discards it.
      tamanho = ok ? n : 0;
    }
    primeira = false;
    if (lf == std::string_view::npos) break;
    resto.remove_prefix(lf + 1);
  }
  const std::size_t inicio = fim + 4;
  const std::uint64_t n = tamanho.value_or(0);
  // Comparing with what is left avoids adding n to inicio, which could overflow for a huge length.
  // With a length of 10 and 6 body bytes received, the request is still incomplete; bytes beyond
  // the length are dropped.
  if (n > recebido.size() - inicio) return r;
  r.tipo = PedidoDoCs2::Tipo::Completo;
  r.corpo = std::string(recebido.substr(inicio, static_cast<std::size_t>(n)));
  return r;
}

void tratar_corpo_do_cs2(std::string_view corpo) {
  // With exceptions turned off, bad JSON comes back as a discarded value, so nothing is thrown on
  // the connection's thread.
  const auto j = nlohmann::json::parse(corpo, nullptr, false);
  if (j.is_discarded()) return;
  // Takes and releases the cells' lock by itself, so it has to come before the lock_guard below.
  const std::string token = token_esperado_do_cs2();
  auto post = reduzir_post_do_cs2(j, token);
  if (!post) return;
  const auto agora = so::relogio().monotonico();
  auto& c = celulas_do_cs2();
  std::lock_guard g(c.trava);
  c.estado = UltimoPost{std::move(*post), agora};
}

// ---- the listener ----

struct OuvinteDoCs2::Interno {
  std::uint16_t porta_pedida = 0;
  LimitesDoOuvinte limites;
  LancadorDeConexao lancar;
  // 0 until abrir succeeds, then the port the socket reports.
  std::uint16_t porta = 0;
  // Places taken: raised in servir, lowered by Vaga's destructor.
  std::atomic<std::size_t> ativas{0};
  // Goes from false to true once and never back, so a stopped listener cannot serve again.
  std::atomic<bool> parado{false};
  std::mutex trava;
  // Wakes esperar, so that stopping does not have to sit out the retry delay.
  std::condition_variable cv;
  // Under `trava`: parar wakes the wait of whoever serves, on another thread.
  std::shared_ptr<so::OuvinteTcp> soquete;
  // The run's count this listener added itself to while bound.
  std::shared_ptr<std::atomic<int>> contado;
};

namespace {

// One of the capped places, given back when the connection's work is dropped, however it ends.
struct Vaga {
  // Takes over a place servir has already counted and adds none itself. Holding the Interno keeps
  // the counter alive when a connection outlasts its OuvinteDoCs2.
  explicit Vaga(std::shared_ptr<OuvinteDoCs2::Interno> dono) : i(std::move(dono)) {}
  ~Vaga() { i->ativas.fetch_sub(1); }
  // A copy would give the same place back twice.
  Vaga(const Vaga&) = delete;
  Vaga& operator=(const Vaga&) = delete;
  std::shared_ptr<OuvinteDoCs2::Interno> i;
};

// Owns the connection: closed as soon as the exchange is over, whoever keeps the task afterwards.
void atender(const LimitesDoOuvinte& limites, std::shared_ptr<so::ConexaoTcp> c) {
  so::ConexaoTcp& conexao = *c;
  so::Relogio& relogio = so::relogio();
  // Two limits apply: one per read and this one for the whole exchange. A peer sending a byte at a
  // time renews the first but not the second.
  const auto fim_da_conexao = relogio.monotonico() + limites.por_conexao;
  std::string pedido;
  pedido.reserve(4096);
  char leitura[4096];
  while (true) {
    const auto agora = relogio.monotonico();
    if (agora >= fim_da_conexao) break;
    const auto espera = std::min(limites.por_leitura, fim_da_conexao - agora);
    const auto n = conexao.receber(leitura, ms_reais(espera));
    if (!n || *n == 0) break;
    // Tested before appending, so pedido never grows past the limit. This and the other breaks end
    // the connection without an answer.
    if (pedido.size() + *n > limites.bytes) break;
    pedido.append(leitura, *n);
    auto exame = examinar_pedido_do_cs2(pedido);
    if (exame.tipo == PedidoDoCs2::Tipo::Incompleto) continue;
    if (exame.tipo == PedidoDoCs2::Tipo::Recusado) {
      (void)conexao.enviar(RESPOSTA_RECUSADA_DO_CS2);
      conexao.encerrar_envio();
      return;
    }
    // The game never waits for the program's own work: answer first, then look at the body.
    (void)conexao.enviar(RESPOSTA_DO_CS2);
    conexao.encerrar_envio();
    tratar_corpo_do_cs2(exame.corpo);
    return;
  }
}

}  // namespace

OuvinteDoCs2::OuvinteDoCs2(std::uint16_t porta, LimitesDoOuvinte limites, LancadorDeConexao lancar)
    : i_(std::make_shared<Interno>()) {
  i_->porta_pedida = porta;
  i_->limites = limites;
  i_->lancar = std::move(lancar);
}

// The socket and the count are moved out under the lock and dropped after it. The run's count goes
// down only if abrir had raised it, which keeps cs2_ouvindo true while another listener is still
// bound.
OuvinteDoCs2::~OuvinteDoCs2() {
  parar();
  std::shared_ptr<so::OuvinteTcp> soquete;
  std::shared_ptr<std::atomic<int>> contado;
  {
    std::lock_guard g(i_->trava);
    soquete = std::move(i_->soquete);
    contado = std::move(i_->contado);
  }
  if (soquete && contado) contado->fetch_sub(1);
}

Resultado<void> OuvinteDoCs2::abrir() {
  {
    std::lock_guard g(i_->trava);
    // Calling again on an open listener does nothing, so the run's count is not raised twice.
    if (i_->soquete) return {};
  }
  auto r = so::rede()->ouvir_tcp_no_loopback(i_->porta_pedida);
  if (!r) return falha(texto_do_erro(r.error()));
  std::shared_ptr<so::OuvinteTcp> soquete = std::move(*r);
  i_->porta = soquete->porta();
  auto contado = celulas_do_cs2().ouvintes;
  contado->fetch_add(1);
  {
    std::lock_guard g(i_->trava);
    i_->soquete = soquete;
    i_->contado = std::move(contado);
  }
  return {};
}

std::uint16_t OuvinteDoCs2::porta() const { return i_->porta; }

std::uint16_t OuvinteDoCs2::porta_pedida() const { return i_->porta_pedida; }

std::size_t OuvinteDoCs2::em_atendimento() const { return i_->ativas.load(); }

void OuvinteDoCs2::servir() {
  std::shared_ptr<so::OuvinteTcp> soquete;
  {
    std::lock_guard g(i_->trava);
    // This own reference keeps the socket alive while aceitar waits on it without the lock.
    soquete = i_->soquete;
  }
  if (!soquete) return;
  while (!i_->parado.load()) {
    auto aceita = soquete->aceitar();
    // parar wakes aceitar through acordar, so the flag is read again here before a connection is
    // taken on.
    if (!aceita || !*aceita || i_->parado.load()) return;
    std::shared_ptr<so::ConexaoTcp> c = std::move(*aceita);
    // Past the cap the connection is closed at once: a flood of idle peers cannot hold the game out
    // for longer than one connection deadline.
    if (i_->ativas.fetch_add(1) >= i_->limites.conexoes) {
      i_->ativas.fetch_sub(1);
      continue;
    }
    // std::function needs a callable that can be copied, so the place sits behind a shared_ptr and
    // is given back with the last copy.
    auto vaga = std::make_shared<Vaga>(i_);
    std::function<void()> trabalho = [vaga, c, limites = i_->limites]() mutable { atender(limites, std::move(c)); };
    try {
      // When the launch throws, the place is released along with the work and the loop goes on to
      // the next connection.
      if (i_->lancar)
        i_->lancar(std::move(trabalho));
      else
        app::lancar_thread(std::move(trabalho));
    } catch (...) {
      // The connection closes with its last reference, below.
    }
  }
}

void OuvinteDoCs2::parar() {
  std::shared_ptr<so::OuvinteTcp> soquete;
  {
    std::lock_guard g(i_->trava);
    // The flag is set under the lock esperar waits with, so a stop cannot slip in between its test
    // and its sleep. A second call returns here, and connections already being served run on to
    // their own deadline.
    if (i_->parado.exchange(true)) return;
    soquete = i_->soquete;
  }
  i_->cv.notify_all();
  if (soquete) soquete->acordar();
}

const LimitesDoOuvinte& OuvinteDoCs2::limites() const { return i_->limites; }

bool OuvinteDoCs2::parado() const { return i_->parado.load(); }

void OuvinteDoCs2::esperar(so::Duracao d) {
  std::unique_lock l(i_->trava);
  so::relogio().esperar(i_->cv, l, d, [&] { return i_->parado.load(); });
}

// Blocks the calling thread: it retries abrir until the port is free, then serves until parar is
// called or accepting fails.
void ouvir_e_servir(OuvinteDoCs2& ouvinte) {
  bool avisado = false;
  const auto porta = ouvinte.porta_pedida();
  while (!ouvinte.parado()) {
    auto r = ouvinte.abrir();
    if (r) break;
    // Logged once: a port another program holds stays held, and the retry is not news.
    if (!avisado) {
      base::anotar_no_log(base::NivelDoLog::Warn,
                          fmt::format("CS2: não consegui ouvir em {}:{} ({}); tento de novo a cada {} s", ENDERECO_DO_CS2,
                                      porta, r.error(),
                                      std::chrono::duration_cast<std::chrono::seconds>(ouvinte.limites().nova_tentativa).count()));
      avisado = true;
    }
    ouvinte.esperar(ouvinte.limites().nova_tentativa);
  }
  if (ouvinte.parado()) return;
  // Written only after a warning, to close it; a port that opens at the first try leaves no line.
  if (avisado) base::anotar_no_log(base::NivelDoLog::Info, fmt::format("CS2: ouvindo em {}:{}", ENDERECO_DO_CS2, ouvinte.porta()));
  ouvinte.servir();
}

// The choice is made once and kept for the run, because the listener and the file ligar_cs2 writes
// have to name the same port.
std::uint16_t porta_do_cs2() {
  auto& c = celulas_do_cs2();
  std::lock_guard g(c.trava);
  if (!c.porta) c.porta = [] {
    const auto v = so::sistema().ambiente("QUELMO_PORTA_DO_CS2");
    if (!v || v->empty()) return PORTA_DO_CS2;
    unsigned n = 0;
    const auto [fim, erro] = std::from_chars(v->data(), v->data() + v->size(), n);
    // The whole text must be a number from 1 to 65535: "80x", "0" and "65536" fall back to the
    // default with a warning, whereas an empty variable does so silently.
    if (erro != std::errc{} || fim != v->data() + v->size() || n == 0 || n > 65535) {
      base::anotar_no_log(base::NivelDoLog::Warn,
                          fmt::format("QUELMO_PORTA_DO_CS2={} não é uma porta; uso {}", *v, PORTA_DO_CS2));
      return PORTA_DO_CS2;
    }
    return static_cast<std::uint16_t>(n);
  }();
  return *c.porta;
}

void ouvir_o_cs2(LancadorDeConexao lancar) {
  // Lives to the end of the process, like the task that serves it.
  auto* ouvinte = new OuvinteDoCs2(porta_do_cs2(), LimitesDoOuvinte{}, std::move(lancar));
  ouvir_e_servir(*ouvinte);
}

bool cs2_ouvindo() { return celulas_do_cs2().ouvintes->load() > 0; }

// ---- the panel ----

namespace {

// Takes the folder already found, so switching on or off does not search the installed games a
// second time.
PainelDoCs2 painel_com(const std::optional<std::string>& pasta) {
  PainelDoCs2 p;
  p.instalado = pasta.has_value();
  p.ouvindo = cs2_ouvindo();
  const bool arquivo = pasta && so::arquivos().metadados(montar_caminho_do_cfg_do_cs2(*pasta)).has_value();
  // A file nobody listens for does not make the integration work.
  p.ligado = arquivo && p.ouvindo;
  p.estado = ler_estado_do_cs2();
  return p;
}

}  // namespace

PainelDoCs2 painel_do_cs2() { return painel_com(achar_pasta_do_cs2()); }

Resultado<PainelDoCs2> ligar_cs2() {
  const auto pasta = achar_pasta_do_cs2();
  if (!pasta) return falha("Não achei o Counter-Strike 2 na biblioteca da Steam.");
  const std::string caminho = montar_caminho_do_cfg_do_cs2(*pasta);
  const auto cfg = base::pasta_de(caminho);
  if (!cfg || cfg->empty()) return falha("Pasta do CS2 inesperada.");
  // The game's folder is never created here: if it is missing, the switch fails before a token is
  // made.
  if (auto m = so::arquivos().metadados(*cfg); !m || !(m->pasta || m->link))
    return falha("A pasta de configuração do CS2 não existe: " + *cfg);
  if (auto r = base::sem_links_no_caminho(caminho); !r) return falha(std::move(r.error()));
  auto token = novo_token_do_cs2();
  if (!token) return falha(std::move(token.error()));
  if (auto r = base::salvar_atomicamente(caminho, configuracao_do_cs2(porta_do_cs2(), *token)); !r)
    return falha("Não consegui escrever na pasta do CS2: " + acesso::texto_do_erro_do_so(r.error()));
  // The new token takes effect only once the file is written. If the write fails, the previous
  // token stays in force; after success, posts still carrying the previous one are refused.
  definir_token_esperado_do_cs2(std::move(*token));
  return painel_com(pasta);
}

Resultado<PainelDoCs2> desligar_cs2() {
  const auto pasta = achar_pasta_do_cs2();
  if (pasta) {
    const std::string caminho = montar_caminho_do_cfg_do_cs2(*pasta);
    if (so::arquivos().metadados(caminho)) {
      if (auto r = base::sem_links_no_caminho(caminho); !r) return falha(std::move(r.error()));
      if (auto r = so::arquivos().apagar(caminho);
          !r && r.error() != so::ERRO_ARQUIVO_NAO_ENCONTRADO && r.error() != so::ERRO_CAMINHO_NAO_ENCONTRADO)
        return falha(fmt::format("Não consegui apagar {}: {}", caminho, acesso::texto_do_erro_do_so(r.error())));
    }
  }
  // Runs even when the game is no longer found. The token goes first, so a post arriving between
  // the two calls is already refused and cannot bring the state back.
  definir_token_esperado_do_cs2({});
  esquecer_estado_do_cs2();
  return painel_com(pasta);
}

}  // namespace quelmo::jogos
