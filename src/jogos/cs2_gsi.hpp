#pragma once
// Counter-Strike 2's game-state integration: the configuration file in the game's cfg folder, the
// local listener on 127.0.0.1 that receives the game's posts, the shared token, and the last state
// reduced to map, mode, round and what the player is doing.
//
// The listener only ever binds the loopback address, serves a bounded number of connections at once,
// each with a deadline for every read and one for the whole request, refuses what a browser would
// send (an Origin or Sec-Fetch-* header), and compares the token in constant time. The token is made
// from the system's random source and lives only in the file and in memory: it is never logged.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "so/relogio.hpp"

namespace quelmo::jogos {

inline constexpr std::uint16_t PORTA_DO_CS2 = 47823;
inline constexpr std::string_view ENDERECO_DO_CS2 = "127.0.0.1";
inline constexpr std::uint32_t APPID_DO_CS2 = 730;
// The one answer to every complete request.
inline constexpr std::string_view RESPOSTA_DO_CS2 = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
// The answer to a request a browser made.
inline constexpr std::string_view RESPOSTA_RECUSADA_DO_CS2 =
    "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
inline constexpr std::string_view NOME_DO_CFG_DO_CS2 = "gamestate_integration_quelmo.cfg";

enum class MomentoDoCs2 : std::uint8_t { Menu, Pausa, Jogando, Assistindo };
// "menu", "pausa", "jogando", "assistindo".
std::string_view nome_do_momento(MomentoDoCs2 m);

// What `ler_estado_do_cs2` hands out.
struct EstadoDoCs2 {
  MomentoDoCs2 momento = MomentoDoCs2::Menu;
  std::optional<std::string> mapa;
  std::optional<std::string> modo;
  std::optional<std::uint32_t> rodada;
  std::uint64_t ha_s = 0;  // whole seconds since the post arrived, at most 30
  bool operator==(const EstadoDoCs2&) const = default;
};
// The map as the game's menus name it: "de_dust2" → "Dust II", "cs_office" → "Office", "ar_pool_day" →
// "Pool Day", a workshop map by its own file name ("workshop/123/aim_botz" → "Aim Botz").
std::string nome_do_mapa_do_cs2(std::string_view mapa);

// ---- The configuration file ----

// The install folder of the first installed game whose Steam appid is 730.
std::optional<std::string> achar_pasta_do_cs2();
// <pasta>\game\csgo\cfg\gamestate_integration_quelmo.cfg
std::string montar_caminho_do_cfg_do_cs2(std::string_view pasta);
// The file's text: CRLF lines, TAB indents, the port and the token the only parts that vary.
std::string configuracao_do_cs2(std::uint16_t porta, std::string_view token);
// 32 lower-case hexadecimal digits from the system's random source.
Resultado<std::string> novo_token_do_cs2();

// ---- The token and the last state, the run's ----

// Empty: the integration is off and every post is ignored.
void definir_token_esperado_do_cs2(std::string token);
std::string token_esperado_do_cs2();
// The last accepted post when it arrived at most 30 s ago.
std::optional<EstadoDoCs2> ler_estado_do_cs2();
void esquecer_estado_do_cs2();

// ---- One exchange ----

// What one post says, before its age is known.
struct PostDoCs2 {
  MomentoDoCs2 momento = MomentoDoCs2::Menu;
  std::optional<std::string> mapa;
  std::optional<std::string> modo;
  std::optional<std::uint32_t> rodada;
  bool operator==(const PostDoCs2&) const = default;
};
// The post reduced to the record; none when its auth.token is not `token` (compared in constant time)
// or `token` is empty.
std::optional<PostDoCs2> reduzir_post_do_cs2(const nlohmann::json& corpo, std::string_view token);

// Where a request being received stands.
struct PedidoDoCs2 {
  enum class Tipo : std::uint8_t { Incompleto, Completo, Recusado };
  Tipo tipo = Tipo::Incompleto;
  std::string corpo;  // Completo: exactly Content-Length bytes
};
// Looks at the bytes received so far: complete once the header block and the body it announces
// are in; refused as soon as the header block carries an Origin or Sec-Fetch-* header.
PedidoDoCs2 examinar_pedido_do_cs2(std::string_view recebido);

// Stores the body's post when it is valid JSON with the expected token.
void tratar_corpo_do_cs2(std::string_view corpo);

// ---- The listener ----

struct LimitesDoOuvinte {
  so::Duracao por_leitura = std::chrono::seconds(2);
  so::Duracao por_conexao = std::chrono::seconds(5);
  std::size_t conexoes = 16;
  std::size_t bytes = 65536;
  so::Duracao nova_tentativa = std::chrono::seconds(30);  // after a failed bind
};

// How a connection's work is started (the task runtime, in the program).
using LancadorDeConexao = std::function<void(std::function<void()>)>;

class OuvinteDoCs2 {
 public:
  // Port 0: any free port (tests). Without a launcher each connection gets a plain thread.
  explicit OuvinteDoCs2(std::uint16_t porta = PORTA_DO_CS2, LimitesDoOuvinte limites = {},
                        LancadorDeConexao lancar = nullptr);
  ~OuvinteDoCs2();
  OuvinteDoCs2(const OuvinteDoCs2&) = delete;
  OuvinteDoCs2& operator=(const OuvinteDoCs2&) = delete;

  // Binds 127.0.0.1 and listens; the system's error code when it cannot.
  Resultado<void> abrir();
  // The port bound (after `abrir`), and the one asked for.
  std::uint16_t porta() const;
  std::uint16_t porta_pedida() const;
  // Serves connections until `parar`.
  void servir();
  // Wakes `servir` and makes it return; connections being served finish on their own.
  void parar();
  // Connections being served now.
  std::size_t em_atendimento() const;
  const LimitesDoOuvinte& limites() const;
  bool parado() const;
  // Waits up to `d` of the clock, or less when `parar` is called.
  void esperar(so::Duracao d);

  struct Interno;

 private:
  std::shared_ptr<Interno> i_;
};

// Binds, retrying every `nova_tentativa` while that fails (one WARN line at the first failure, one
// INFO line once it binds after that), then serves until `parar`.
void ouvir_e_servir(OuvinteDoCs2& ouvinte);
// The port the game is told to post to: 47823, or QUELMO_PORTA_DO_CS2 so programs started side by
// side (the page tests) do not fight over one port.
std::uint16_t porta_do_cs2();
// The program's listener task: ouvir_e_servir on 127.0.0.1:porta_do_cs2() for the life of the process.
void ouvir_o_cs2(LancadorDeConexao lancar);
// Whether the program's listener is bound now (for the panel).
bool cs2_ouvindo();

// ---- The panel ----

struct PainelDoCs2 {
  bool instalado = false;
  bool ligado = false;   // the file exists and something listens for the game
  std::optional<EstadoDoCs2> estado;
  bool ouvindo = false;  // the listener is bound
};

PainelDoCs2 painel_do_cs2();
// Writes the file with a fresh token and hands the token to the listener.
Resultado<PainelDoCs2> ligar_cs2();
// Deletes the file, empties the token and the last state.
Resultado<PainelDoCs2> desligar_cs2();

}  // namespace quelmo::jogos

QUELMO_VARIANTES(quelmo::jogos::MomentoDoCs2, "menu", "pausa", "jogando", "assistindo");
// Nulls for what is missing; the map's menu name is worked out from the map.
QUELMO_DESCRICAO(quelmo::jogos::EstadoDoCs2) {
  static inline const auto campos = std::tuple{
      campo("momento", &R::momento),
      campo("mapa", &R::mapa),
      escrito<R>("mapa_nome",
                 [](const R& e) { return e.mapa ? JsonOrdenado(jogos::nome_do_mapa_do_cs2(*e.mapa)) : JsonOrdenado(nullptr); }),
      campo("modo", &R::modo),
      campo("rodada", &R::rodada),
      campo("ha_s", &R::ha_s),
  };
};
QUELMO_DESCRICAO(quelmo::jogos::PainelDoCs2) {
  static inline const auto campos = std::tuple{
      campo("instalado", &R::instalado),
      campo("ligado", &R::ligado),
      campo("estado", &R::estado),
      campo("ouvindo", &R::ouvindo),
  };
};
