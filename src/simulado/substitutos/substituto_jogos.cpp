// The games as running programs on the simulated PC.
//
// cs2.exe reads every gamestate_integration_*.cfg of its cfg folder once, at start, as the real game
// does, and posts its state as JSON over HTTP on the loopback to each uri, with the file's token. With
// standard input it plays what it is told, one line at a time:
//   menu | mapa <nome> <modo> | ao_vivo | congelado | rodada <n> | morrer | reviver | assistir <steamid> | postar
// each followed by a post; without it, it stays in a match and posts at every heartbeat until ended.
// Each post prints "postado <status line>" (or "postado erro <why>").
//
// FiveM.exe, FiveM_b3095_GTAProcess.exe, GTA5.exe and GTA5_Enhanced.exe load their settings files at
// start, print "pronto", and keep them in memory; "fov <n>" changes the field of view in memory. When
// standard input ends (the player quits) they write their settings back, as the games do; ended by
// force, they write nothing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "base/textos.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

using namespace std::chrono_literals;

// Identifies the local player. It is the provider's steamid in every post and also the initial
// value of the watched player, so the two differ only after "assistir".
constexpr std::string_view STEAMID_DO_JOGADOR = "76561198000000001";

posix::ArquivosPosix disco_de(Maquina& m) { return posix::ArquivosPosix(m.pasta_do_disco(), {.sem_caixa = true}); }

// Returns an empty string both for a variable that is not set and for one set to nothing; the
// callers build their paths from it either way.
std::string ambiente_da_maquina(Maquina& m, std::string_view nome) {
  return m.consultar([&](const EstadoDaMaquina& e) {
    for (const auto& [n, v] : e.ambiente)
      if (mesmo_nome(n, nome)) return v;
    return std::string();
  });
}

// Blocks until one line is available and returns at most that one. Bytes after it wait in resto,
// so the caller must pass the same string each time: "menu\r\nrod" returns "menu" and keeps "rod".
// At the end of input fim turns true, and a last line without a newline is still returned in that
// same call, so callers must process the result before testing fim.
std::vector<std::string> linhas_da_entrada(std::string& resto, SaidaDoSubstituto& s, bool& fim) {
  std::vector<std::string> linhas;
  while (linhas.empty() && !fim) {
    // Lines already buffered are served before more input is read; otherwise a command that has
    // arrived would wait for the next one.
    const auto nl = resto.find('\n');
    if (nl != std::string::npos) {
      std::string l = resto.substr(0, nl);
      resto.erase(0, nl + 1);
      if (!l.empty() && l.back() == '\r') l.pop_back();
      linhas.push_back(std::move(l));
      break;
    }
    std::string parte = s.ler_entrada();
    if (parte.empty()) {
      fim = true;
      if (!resto.empty()) linhas.push_back(std::exchange(resto, {}));
      break;
    }
    resto += parte;
  }
  return linhas;
}

// ---- Counter-Strike 2 ----

struct Destino {
  std::string uri;
  std::string token;
  double timeout_s = 1.0;
  double heartbeat_s = 10.0;
  // Sections are off unless the file sets them to "1", so a file naming none of them gets posts
  // with the auth block alone.
  bool provider = false, map = false, round = false, player_id = false, player_state = false;
};

// The game's own reading of its cfg files: quoted key and value pairs, braces for nesting.
Destino ler_destino(std::string_view texto) {
  Destino d;
  std::istringstream in{std::string(texto)};
  std::string linha;
  while (std::getline(in, linha)) {
    std::vector<std::string> partes;
    std::size_t p = 0;
    // Collects the quoted strings of one line. p moves past each closing quote, and a quote
    // without a partner ends the scan. Escaped quotes are not recognised.
    while (true) {
      const auto a = linha.find('"', p);
      if (a == std::string::npos) break;
      const auto b = linha.find('"', a + 1);
      if (b == std::string::npos) break;
      partes.push_back(linha.substr(a + 1, b - a - 1));
      p = b + 1;
    }
    // A setting is a line with exactly two quoted strings, such as "timeout" "1.1". Block names
    // and braces are skipped and nesting is not tracked, so a token inside an auth block is read
    // like a top-level key. If a key repeats, the last one wins.
    if (partes.size() != 2) continue;
    const std::string chave = base::minusculas_ascii(partes[0]);
    const std::string& v = partes[1];
    if (chave == "uri") d.uri = v;
    else if (chave == "token") d.token = v;
    else if (chave == "timeout") d.timeout_s = std::atof(v.c_str());
    else if (chave == "heartbeat") d.heartbeat_s = std::atof(v.c_str());
    else if (chave == "provider") d.provider = v == "1";
    else if (chave == "map") d.map = v == "1";
    else if (chave == "round") d.round = v == "1";
    else if (chave == "player_id") d.player_id = v == "1";
    else if (chave == "player_state") d.player_state = v == "1";
  }
  return d;
}

// The default values describe the main menu, which is why the "menu" command simply assigns a
// fresh Partida.
struct Partida {
  // Empty means no match is on; corpo_do_post then leaves out the map, the round, the team and the
  // player's state.
  std::optional<std::string> mapa;
  std::string modo = "competitive";
  std::string fase_do_mapa = "warmup";
  std::string fase_da_rodada = "live";
  std::uint32_t rodada = 0;
  int vida = 100;
  std::string observado{STEAMID_DO_JOGADOR};
};

// Each section needs the destination's flag, and those about a match also need a map. Bodies are
// therefore built per destination, not shared.
std::string corpo_do_post(const Partida& p, const Destino& d, Maquina& m) {
  nlohmann::ordered_json j;
  if (d.provider)
    j["provider"] = {{"name", "Counter-Strike: Global Offensive"},
                     {"appid", 730},
                     {"version", 14041},
                     {"steamid", STEAMID_DO_JOGADOR},
                     {"timestamp", m.agora_utc_ns() / 1'000'000'000}};
  // The rounds are split between the teams so that the two scores add up to the round number:
  // round 5 gives CT 2 and T 3.
  if (d.map && p.mapa)
    j["map"] = {{"mode", p.modo},
                {"name", *p.mapa},
                {"phase", p.fase_do_mapa},
                {"round", p.rodada},
                {"team_ct", {{"score", p.rodada / 2}}},
                {"team_t", {{"score", (p.rodada + 1) / 2}}}};
  if (d.round && p.mapa) j["round"] = {{"phase", p.fase_da_rodada}};
  if (d.player_id) {
    j["player"] = {{"steamid", p.observado}, {"name", "jogador"}, {"activity", p.mapa ? "playing" : "menu"}};
    if (p.mapa) j["player"]["team"] = "CT";
  }
  // Works without the player_id section too: indexing creates the player object, which then holds
  // just the state. A dead player also shows no armor.
  if (d.player_state && p.mapa)
    j["player"]["state"] = {{"health", p.vida}, {"armor", p.vida ? 100 : 0}, {"helmet", true}, {"money", 800}};
  // Sent in every post, in the menu as well, so the receiver can match it against the token in its
  // file.
  j["auth"] = {{"token", d.token}};
  return j.dump(1, '\t');
}

// POST to http://127.0.0.1:<port>/<path>; the status line, or why not.
std::string postar(const Destino& d, const std::string& corpo, Maquina& m) {
  constexpr std::string_view PREFIXO = "http://";
  if (!d.uri.starts_with(PREFIXO)) return "erro uri sem http://";
  std::string resto = d.uri.substr(PREFIXO.size());
  const auto barra = resto.find('/');
  // Splits the rest of the uri into host, port and path. "localhost:3000/x" gives localhost, 3000
  // and "/x"; without a colon the port is 80, and without a slash the path is "/". The npos
  // results work because substr then takes the whole text.
  const std::string hospedeiro = resto.substr(0, barra);
  const std::string caminho = barra == std::string::npos ? "/" : resto.substr(barra);
  const auto dois_pontos = hospedeiro.rfind(':');
  const std::string nome = hospedeiro.substr(0, dois_pontos);
  const int porta = dois_pontos == std::string::npos ? 80 : std::atoi(hospedeiro.c_str() + dois_pontos + 1);
  // The simulated PC reaches only its own loopback.
  if (nome != "127.0.0.1" && nome != "localhost") return "erro só o endereço local é alcançável: " + nome;
  // Close-on-exec keeps the socket from being inherited by a program started while the post is
  // under way.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "erro socket";
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(porta));
  // The accepted names are never resolved; both lead to the IPv4 loopback.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return "erro conexão recusada";
  }
  const std::string pedido = fmt::format(
      "POST {} HTTP/1.1\r\nHost: {}\r\nUser-Agent: Valve/Steam HTTP Client 1.0 (730)\r\nContent-Type: application/json\r\n"
      "Content-Length: {}\r\nAccept: text/html,*/*;q=0.9\r\nAccept-Encoding: gzip,identity,*;q=0\r\n"
      "Accept-Charset: ISO-8859-1,utf-8,*;q=0.7\r\n\r\n{}",
      caminho, hospedeiro, corpo.size(), corpo);
  // send may take just part of the data, so this view shrinks by what was accepted until nothing
  // is left. MSG_NOSIGNAL turns a connection closed by the receiver into an error return instead
  // of a SIGPIPE that would end the process.
  std::string_view falta = pedido;
  while (!falta.empty()) {
    const auto n = ::send(fd, falta.data(), falta.size(), MSG_NOSIGNAL);
    if (n <= 0) {
      ::close(fd);
      return "erro envio";
    }
    falta.remove_prefix(static_cast<std::size_t>(n));
  }
  std::string resposta;
  // The deadline is measured on the machine's own clock. It is at least 0.1 s away, so a timeout
  // of 0, or text that atof reads as 0, still leaves time for an answer.
  const auto limite = m.relogio().monotonico() +
                      std::chrono::duration_cast<Duracao>(std::chrono::duration<double>(std::max(d.timeout_s, 0.1)));
  char buf[1024];
  // Reads until the receiver closes or the deadline passes, without looking at the response's
  // length. A receiver that keeps the connection open therefore delays the return up to the
  // deadline, but what arrived still counts.
  while (true) {
    const auto agora = m.relogio().monotonico();
    if (agora >= limite) break;
    // poll waits in real time, so the remaining machine time is converted first. Rounding up and
    // the minimum of 1 ms avoid a zero wait that would give up early; the upper bound keeps the
    // number within an int.
    const auto real = std::chrono::ceil<std::chrono::milliseconds>(m.relogio().em_tempo_real(limite - agora)).count();
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::clamp<long long>(real, 1, 60'000))) <= 0) break;
    const auto n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    resposta.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (resposta.empty()) return "erro sem resposta";
  // Without a CRLF, find returns npos and the whole text is returned.
  return resposta.substr(0, resposta.find("\r\n"));
}

// ---- Settings kept in memory ----

// A game reads its settings at start, keeps them in memory and writes them back when it closes:
// whatever was written into the file meanwhile is lost.
struct ArquivoEmMemoria {
  std::string caminho;
  std::string conteudo;
};

// A file that cannot be read is left out, so devolver_configuracoes does not create it when the
// game closes.
std::vector<ArquivoEmMemoria> carregar_configuracoes(const std::vector<std::string>& caminhos, Maquina& m) {
  auto disco = disco_de(m);
  std::vector<ArquivoEmMemoria> arquivos;
  for (const auto& c : caminhos)
    if (auto t = disco.ler(c)) arquivos.push_back({c, std::move(*t)});
  return arquivos;
}

// Writes back the complete contents, overwriting changes made to the file since it was loaded. A
// failed write is ignored, and the remaining files are still written.
void devolver_configuracoes(const std::vector<ArquivoEmMemoria>& arquivos, Maquina& m) {
  auto disco = disco_de(m);
  for (const auto& a : arquivos) (void)disco.escrever(a.caminho, a.conteudo);
}

// Counter-Strike 2's video settings of every Steam account on the machine.
std::vector<std::string> configuracoes_do_cs2(Maquina& m) {
  std::string steam;
  m.ler([&](const EstadoDaMaquina& e) { steam = e.jogos.pasta_da_steam; });
  std::vector<std::string> caminhos;
  if (steam.empty()) return caminhos;
  const std::string userdata = steam + R"(\userdata)";
  // Builds a path for each entry without checking that the file exists; carregar_configuracoes
  // drops those it cannot read.
  if (auto contas = disco_de(m).listar(userdata))
    for (const auto& c : *contas) caminhos.push_back(userdata + "\\" + c.nome + R"(\730\local\cfg\cs2_video.txt)");
  return caminhos;
}

std::uint32_t cs2(const PedidoDeProcesso& pedido, Maquina& m, SaidaDoSubstituto& s) {
  // <install>\game\bin\win64\cs2.exe
  std::optional<std::string> instalacao = pedido.programa;
  // Four steps up: win64, bin, game, then the install folder. If the path is too short, instalacao
  // ends up empty and the game runs without destinations.
  for (int i = 0; i < 4 && instalacao; ++i) instalacao = base::pasta_de(*instalacao);
  std::vector<Destino> destinos;
  if (instalacao) {
    const std::string cfg = *instalacao + R"(\game\csgo\cfg)";
    auto disco = disco_de(m);
    if (auto entradas = disco.listar(cfg)) {
      for (const auto& e : *entradas) {
        const std::string n = base::minusculas_ascii(e.nome);
        // The name is compared in lower case, but the file is opened under the name it was listed
        // with.
        if (!n.starts_with("gamestate_integration_") || !n.ends_with(".cfg")) continue;
        if (auto t = disco.ler(cfg + "\\" + e.nome)) destinos.push_back(ler_destino(*t));
      }
    }
  }
  // Loaded before the first post, so whoever sees a "postado" line knows the settings are already
  // in memory.
  const auto configuracoes = carregar_configuracoes(configuracoes_do_cs2(m), m);
  Partida partida;
  // Stopping one short of the end means a trailing "+map" without a name is ignored. A match
  // started this way is live at once, whereas "mapa" begins in warmup.
  for (std::size_t i = 0; i + 1 < pedido.argumentos.size(); ++i)
    if (pedido.argumentos[i] == "+map") {
      partida.mapa = pedido.argumentos[i + 1];
      partida.fase_do_mapa = "live";
    }
  // Captures by reference, so each call posts the match as it stands at that moment. A file
  // without a uri is skipped and prints nothing.
  const auto postar_a_todos = [&] {
    for (const auto& d : destinos) {
      if (d.uri.empty()) continue;
      s.escrever_texto("postado " + postar(d, corpo_do_post(partida, d, m), m) + "\r\n");
    }
  };
  postar_a_todos();
  if (!pedido.com_entrada) {
    double pausa = 10.0;
    // One pace serves every destination: the shortest heartbeat, kept between 1 and 10 seconds.
    // Heartbeats of 30 and 5 give 5, one of 0 gives 1, and with no destinations it stays 10.
    for (const auto& d : destinos) pausa = std::min(pausa, std::max(d.heartbeat_s, 1.0));
    while (s.dormir(std::chrono::duration_cast<Duracao>(std::chrono::duration<double>(pausa)))) postar_a_todos();
    return 0;
  }
  std::string resto;
  bool fim = false;
  while (!fim) {
    for (const auto& linha : linhas_da_entrada(resto, s, fim)) {
      std::istringstream in(linha);
      std::string cmd;
      in >> cmd;
      if (cmd == "menu") {
        partida = Partida{};
      } else if (cmd == "mapa") {
        std::string nome, modo;
        in >> nome >> modo;
        // Starting a map leaves the round, health and watched player as they were; a "menu"
        // beforehand resets them. A missing mode keeps the previous one.
        partida.mapa = nome;
        if (!modo.empty()) partida.modo = modo;
        partida.fase_do_mapa = "warmup";
      } else if (cmd == "ao_vivo") {
        partida.fase_do_mapa = "live";
        partida.fase_da_rodada = "live";
      } else if (cmd == "congelado") {
        partida.fase_da_rodada = "freezetime";
      } else if (cmd == "rodada") {
        in >> partida.rodada;
      } else if (cmd == "morrer") {
        partida.vida = 0;
      } else if (cmd == "reviver") {
        partida.vida = 100;
        partida.observado = std::string(STEAMID_DO_JOGADOR);
      } else if (cmd == "assistir") {
        in >> partida.observado;
      } else if (cmd != "postar") {
        // Unknown commands and blank lines skip the post below, so each recognised command yields
        // exactly one round of posts.
        continue;
      }
      postar_a_todos();
    }
  }
  // A game ended by force saves nothing.
  if (!s.encerrado()) devolver_configuracoes(configuracoes, m);
  return 0;
}

// ---- FiveM, GTA V, Fortnite and Apex Legends ----

std::string com_fov(std::string cfg, int fov) {
  // The added or replaced line follows the file's own line ending: one CRLF anywhere selects CRLF.
  const std::string sep = cfg.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string linha = fmt::format("seta \"profile_fpsFieldOfView\" \"{}\"", fov);
  // The lowered copy serves the search alone. Lowering ASCII keeps the length, so a position found
  // in it is valid in cfg, whose other text keeps its case.
  const std::string minusculo = base::minusculas_ascii(cfg);
  const auto p = minusculo.find("\"profile_fpsfieldofview\"");
  if (p == std::string::npos) return cfg + linha + sep;
  // The whole line is replaced, from just after the previous LF up to its own line ending, which
  // is kept. A setting of "80" with fov 90 becomes one line with "90", and its neighbours are
  // unchanged.
  const auto inicio = cfg.rfind('\n', p);
  const auto comeco = inicio == std::string::npos ? 0 : inicio + 1;
  const auto fim = cfg.find(sep, p);
  return cfg.substr(0, comeco) + linha + (fim == std::string::npos ? std::string() : cfg.substr(fim));
}

std::uint32_t jogo_que_guarda_a_configuracao(const PedidoDeProcesso& pedido, Maquina& m, SaidaDoSubstituto& s) {
  // The program's own name selects the settings files. Names that match none of the three prefixes
  // take the last branch, which covers both GTA5 programs.
  const std::string nome = base::minusculas_ascii(nome_da_ferramenta(pedido.programa));
  const std::string appdata = ambiente_da_maquina(m, "APPDATA");
  const std::string perfil = ambiente_da_maquina(m, "USERPROFILE");
  std::vector<std::string> caminhos;
  if (nome.starts_with("fivem"))
    caminhos = {appdata + R"(\CitizenFX\fivem.cfg)", appdata + R"(\CitizenFX\gta5_settings.xml)"};
  else if (nome.starts_with("fortniteclient"))
    caminhos = {ambiente_da_maquina(m, "LOCALAPPDATA") + R"(\FortniteGame\Saved\Config\WindowsClient\GameUserSettings.ini)"};
  else if (nome.starts_with("r5apex"))
    caminhos = {perfil + R"(\Saved Games\Respawn\Apex\local\videoconfig.txt)"};
  else
    caminhos = {perfil + R"(\Documents\Rockstar Games\GTA V\settings.xml)"};
  auto arquivos = carregar_configuracoes(caminhos, m);
  // Printed after loading, so whoever waits for it knows the copy in memory is taken and that a
  // later change to the file will be overwritten on a normal exit.
  s.escrever_texto("pronto\r\n");
  std::string resto;
  bool fim = !pedido.com_entrada;
  if (fim) s.travar();
  while (!fim) {
    for (const auto& linha : linhas_da_entrada(resto, s, fim)) {
      std::istringstream in(linha);
      std::string cmd;
      // A missing or unreadable number leaves 0 here, and "fov" would then store 0. The command
      // changes fivem.cfg alone, so in the other games it has no effect.
      int valor = 0;
      in >> cmd >> valor;
      if (cmd == "fov")
        for (auto& a : arquivos)
          if (a.caminho.ends_with("fivem.cfg")) a.conteudo = com_fov(a.conteudo, valor);
    }
  }
  // A game ended by force saves nothing.
  if (s.encerrado()) return 1;
  // Reached when the input ended by itself; this also writes back files that no command changed.
  devolver_configuracoes(arquivos, m);
  return 0;
}

}  // namespace

// One handler serves the seven names in the loop and tells the games apart by the program it was
// started as.
void registrar_substitutos_de_jogos() {
  registrar_ferramenta("cs2.exe", cs2);
  for (const char* n : {"FiveM.exe", "FiveM_b3095_GTAProcess.exe", "GTA5.exe", "GTA5_Enhanced.exe",
                        "FortniteClient-Win64-Shipping.exe", "r5apex.exe", "r5apex_dx12.exe"})
    registrar_ferramenta(n, jogo_que_guarda_a_configuracao);
}

}  // namespace quelmo::so::simulado
