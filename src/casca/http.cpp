// The http host: a loopback bridge for tests and development. 127.0.0.1 only, a fresh secret per run,
// every request through the guard (guarda.hpp). Routes:
//   GET  /?segredo=<hex>               sets the cookie quelmo_segredo_<port> and sends the browser on to /
//   GET  /                             the console page (/index.html of the embedded table)
//   GET  /<caminho>                    every file of the embedded table, answered as the window host
//                                      answers it (the policy on HTML, a fresh nonce per answer)
//   GET  /__quelmo/internos.js         the page-side contract: window.__QUELMO_INTERNOS__
//   POST /__quelmo/invocar/<nome>      body: the JSON arguments; answer {"ok": value} or {"erro": text},
//                                      with the stream position of the last event sent before it
//                                      (header X-Quelmo-Evento)
//   GET  /__quelmo/eventos             Server-Sent Events: the page's events, plus __janela (scripts for
//                                      a window), __acao (window requests) and __bandeja (tray changes);
//                                      each followed by its position as a plain message, and a new
//                                      stream starts with the position it joined at
// Request heads are read and judged before they take a worker (porteiro.hpp), a body's declared length
// among them (at most LIMITE_DO_CORPO); a refusal's body is a sentence for the person at the page
// (texto_da_recusa).
// Ctrl-C or SIGTERM is the exit request with no code; on Windows, so is a console close, sign-out or
// shutdown event.
#include <httplib.h>
#if defined(_WIN32)
// Drops the Windows macros that httplib's headers bring and the seam's constants share names with.
#include "so/win32/windows.hpp"
#include "so/win32/terminal_win32.hpp"
#endif

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <iostream>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "casca/contexto_da_aplicacao.hpp"
#include "casca/guarda.hpp"
#include "casca/hospedeiros.hpp"
#include "casca/nucleo.hpp"
#include "casca/paginas.hpp"
#include "casca/porteiro.hpp"
#include "casca/regioes_de_arrasto.hpp"

namespace quelmo::casca {

namespace {

constexpr std::string_view CORPO_DOS_INTERNOS = R"(// Served by the host: the page-side contract of the command channel (front/CONTRATO_DA_PAGINA.md).
(() => {
  if (window.__QUELMO_INTERNOS__) return;
  const eventos = new EventSource('/__quelmo/eventos');
  // An answer waits for the events sent before it: the stream's position must reach the answer's.
  // A broken stream never holds an answer for long.
  let posicao = null;
  let esperas = [];
  function andar(n) {
    if (!Number.isFinite(n)) return;
    if (posicao === null || n > posicao) posicao = n;
    const prontas = esperas.filter((e) => e.ate <= posicao);
    esperas = esperas.filter((e) => e.ate > posicao);
    for (const e of prontas) e.seguir();
  }
  eventos.onmessage = (e) => andar(Number(e.data));
  function alcancar(ate) {
    if (!Number.isFinite(ate) || (posicao !== null && posicao >= ate)) return Promise.resolve();
    return new Promise((seguir) => {
      const e = { ate, seguir };
      esperas.push(e);
      setTimeout(() => {
        esperas = esperas.filter((x) => x !== e);
        seguir();
      }, 1500);
    });
  }
  // A refusal by the host is its own sentence, not JSON; a program that is gone answers nothing.
  async function pedir(caminho, tipo, corpo) {
    let r;
    try {
      r = await fetch(caminho, { method: 'POST', credentials: 'same-origin', headers: { 'Content-Type': tipo }, body: corpo });
    } catch {
      throw 'O QUELMO não respondeu: ele foi fechado? Abra-o de novo e use o endereço que ele mostrar ao abrir.';
    }
    if (!(r.headers.get('Content-Type') ?? '').startsWith('application/json')) {
      const texto = (await r.text().catch(() => '')).trim();
      throw texto || `O QUELMO recusou o pedido (${r.status}). Abra outra vez o endereço que ele mostrou ao abrir.`;
    }
    return { r, corpo: await r.json() };
  }
  async function invocar(nome, argumentos = {}) {
    const { r, corpo } = await pedir('/__quelmo/invocar/' + encodeURIComponent(nome), 'application/json',
                                     JSON.stringify(argumentos ?? {}));
    await alcancar(Number(r.headers.get('X-Quelmo-Evento')));
    if ('ok' in corpo) return corpo.ok;
    throw corpo.erro;
  }
  const ouvintes = new Map();
  let proximo = 1;
  async function ouvir(nome, f) {
    const id = proximo++;
    const h = (e) => f({ nome, id, payload: JSON.parse(e.data) });
    ouvintes.set(nome + '#' + id, h);
    eventos.addEventListener(nome, h);
    return id;
  }
  async function soltar(nome, id) {
    const h = ouvintes.get(nome + '#' + id);
    if (!h) return;
    ouvintes.delete(nome + '#' + id);
    eventos.removeEventListener(nome, h);
  }
  // In a browser's window, whose own frame minimises, maximises and closes it, the page draws no such
  // buttons (comMoldura) and these answer and do nothing. In the program's own undecorated window, its
  // web view carries them to the window (window.chrome.webview, which only that web view has).
  const vista = window.chrome && window.chrome.webview;
  const pedirAJanela = async (acao) => { if (vista) vista.postMessage(['janela', acao]); };
  const estadosPedidos = [];
  const janela = Object.freeze({
    comMoldura: !vista,
    minimizar: () => pedirAJanela('minimizar'),
    alternarMaximizar: () => pedirAJanela('alternar_maximizar'),
    fechar: () => pedirAJanela('fechar'),
    arrastar: () => pedirAJanela('arrastar'),
    // The window knows whether it is maximised: it answers, in the order asked.
    estado: vista && vista.addEventListener
      ? () => new Promise((seguir) => { estadosPedidos.push(seguir); vista.postMessage(['janela', 'estado']); })
      : async () => ({ maximizada: false, focada: document.hasFocus(), largura: innerWidth,
                       altura: innerHeight, escala: devicePixelRatio }),
  });
  if (vista && vista.addEventListener)
    vista.addEventListener('message', (e) => {
      const m = e.data;
      if (Array.isArray(m) && m[0] === 'janela' && m[1] === 'estado' && estadosPedidos.length) estadosPedidos.shift()(m[2]);
    });
  if (vista) {
@REGIOES_DE_ARRASTO@
  }
  // The program judges the address against the window's list and notes it in its log: a browser
  // tab opens nothing on this PC's behalf.
  async function abrir(endereco) {
    const { corpo } = await pedir('/__quelmo/abrir', 'text/plain; charset=utf-8', String(endereco));
    if ('erro' in corpo) throw corpo.erro;
  }
  // Scripts the program sends to a window (__janela) are not run here: the page's policy allows no
  // eval, and the console's main window is driven by events alone.
  Object.defineProperty(window, '__QUELMO_INTERNOS__', {
    value: Object.freeze({ invocar, ouvir, soltar, janela, abrir }),
    enumerable: false,
  });
})();
)";

// The contract with the drag regions' half in it.
const std::string& internos_js() {
  static const std::string s = [] {
    std::string t(CORPO_DOS_INTERNOS);
    const std::string marca = "@REGIOES_DE_ARRASTO@";
    t.replace(t.find(marca), marca.size(), SCRIPT_DAS_REGIOES_DE_ARRASTO);
    return t;
  }();
  return s;
}

// One open event stream.
struct Assinante {
  std::mutex trava;
  std::condition_variable cv;
  std::deque<std::string> mensagens;
  bool fechado = false;
};

std::string sem_quebras(std::string_view t) {
  std::string s(t);
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

class ObservadorHttp : public Observador {
 public:
  explicit ObservadorHttp(std::ostream& saida) : saida_(saida) {}

  // Each event is followed by its position, a plain message that every page sees whatever it listens to.
  void evento(std::string_view nome, std::string_view payload) override {
    std::lock_guard g(trava_);
    const auto n = ++posicao_;
    enviar_sob_trava(fmt::format("event: {}\ndata: {}\n\ndata: {}\n\n", sem_quebras(nome), sem_quebras(payload), n));
  }
  void script(std::string_view rotulo, std::string_view script) override {
    nlohmann::ordered_json j{{"rotulo", std::string(rotulo)}, {"script", std::string(script)}};
    evento("__janela", json::escrever_json_compacto(j));
  }
  void acao_da_janela(std::string_view rotulo, std::string_view acao) override {
    nlohmann::ordered_json j{{"rotulo", std::string(rotulo)}, {"acao", std::string(acao)}};
    evento("__acao", json::escrever_json_compacto(j));
  }
  void bandeja(std::string_view j) override { evento("__bandeja", j); }
  void aviso(std::string_view linha) override {
    std::string t = std::string(linha) + "\n";
    std::lock_guard g(trava_da_saida_);
    saida_.write(t.data(), static_cast<std::streamsize>(t.size()));
    saida_.flush();
  }

  std::shared_ptr<Assinante> assinar() {
    auto a = std::make_shared<Assinante>();
    std::lock_guard g(trava_);
    // The events before this position never reach this stream: no answer waits for them.
    a->mensagens.push_back(fmt::format("data: {}\n\n", posicao_));
    assinantes_.push_back(a);
    return a;
  }
  // The position of the last event sent.
  std::uint64_t posicao() {
    std::lock_guard g(trava_);
    return posicao_;
  }
  void cancelar(const std::shared_ptr<Assinante>& a) {
    std::lock_guard g(trava_);
    assinantes_.remove(a);
  }
  void fechar_todos() {
    std::lock_guard g(trava_);
    for (auto& a : assinantes_) {
      {
        std::lock_guard ga(a->trava);
        a->fechado = true;
      }
      a->cv.notify_all();
    }
  }

 private:
  void enviar_sob_trava(const std::string& m) {
    for (auto& a : assinantes_) {
      {
        std::lock_guard ga(a->trava);
        a->mensagens.push_back(m);
      }
      a->cv.notify_all();
    }
  }

  std::ostream& saida_;
  std::mutex trava_da_saida_;
  std::mutex trava_;
  std::list<std::shared_ptr<Assinante>> assinantes_;
  std::uint64_t posicao_ = 0;
};

// Signals reach the process, not a run: the handler can only set a flag the serving loop reads.
std::atomic<bool> sinal_de_saida{false};
extern "C" void ao_receber_sinal_de_saida(int) { sinal_de_saida.store(true); }

std::optional<std::string_view> cabecalho(const httplib::Request& req, const char* nome) {
  auto it = req.headers.find(nome);
  if (it == req.headers.end()) return std::nullopt;
  return std::string_view(it->second);
}

void responder_json(httplib::Response& res, int status, std::string corpo) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::move(corpo), "application/json; charset=utf-8");
}

// The library compresses every text body set as content again, at Brotli's slowest setting (half a
// second for the console's script); a body given by a sized provider leaves as it is. `dados` lives as
// long as `dono` (or for the whole run, without one).
void enviar_sem_recomprimir(httplib::Response& res, std::string_view dados, std::string tipo,
                            std::shared_ptr<const std::string> dono = nullptr) {
  if (dados.empty()) {
    res.set_content("", tipo);
    return;
  }
  res.set_content_provider(dados.size(), std::move(tipo),
                           [dados, dono](std::size_t de, std::size_t n, httplib::DataSink& sink) {
                             return sink.write(dados.data() + de, std::min(n, dados.size() - de));
                           });
}
void enviar_sem_recomprimir(httplib::Response& res, std::string corpo, std::string tipo) {
  auto dono = std::make_shared<const std::string>(std::move(corpo));
  enviar_sem_recomprimir(res, std::string_view(*dono), std::move(tipo), dono);
}

class CascaHttp : public Casca {
 public:
  explicit CascaHttp(OpcoesDoHttp o)
      : opcoes_(std::move(o)), saida_(opcoes_.saida ? *opcoes_.saida : std::cout), obs_(saida_) {}

  int rodar(Manipuladores m) override {
    auto gerado = opcoes_.contexto ? Resultado<ContextoDaAplicacao>(std::move(*opcoes_.contexto))
                                   : gerar_contexto_numa_pilha_propria();
    if (!gerado) {
      obs_.aviso(fmt::format("casca http: {}", gerado.error()));
      return 101;
    }
    const ContextoDaAplicacao contexto = std::move(*gerado);
    auto nucleo = std::make_shared<Nucleo>(obs_, opcoes_.argumentos);
    // Known once the port is bound, before the first connection is taken.
    Guarda guarda;
    ServidorComPorteiro srv([&guarda](std::string_view cabeca) {
      const auto v = julgar_cabeca(guarda, cabeca);
      return aceito(v) ? 0 : status_http(v);
    });
    // Every answer leaves as a header write then a body write; with Nagle on, the body waits for the
    // peer's delayed ACK (about 40 ms a call). Set before binding: accepted sockets take the option
    // from the listening one.
    srv.set_tcp_nodelay(true);
    // The library closes a connection after five requests by default; a page calls for everything it
    // shows, so it would reconnect every fifth call. Idle connections still close on the idle timeout.
    srv.set_keep_alive_max_count(100000);
    // The guard has refused a longer body by its head already. The library's own bound covers only a
    // declared length, and it reads such a body to its end before it answers.
    srv.set_payload_max_length(LIMITE_DO_CORPO);

    const int porta = srv.ligar(opcoes_.porta.value_or(0));
    if (porta <= 0) {
      obs_.aviso(fmt::format("casca http: não foi possível abrir 127.0.0.1:{}", opcoes_.porta.value_or(0)));
      return 101;
    }
    guarda = Guarda{static_cast<std::uint16_t>(porta), novo_segredo()};

    srv.set_pre_routing_handler([&guarda](const httplib::Request& req, httplib::Response& res) {
      PedidoAoGuarda p;
      p.metodo = req.method;
      p.caminho = req.path;
      p.host = cabecalho(req, "Host");
      p.host_repetido = req.get_header_value_count("Host") > 1;
      p.origem = cabecalho(req, "Origin");
      p.cookie = cabecalho(req, "Cookie");
      p.autorizacao = cabecalho(req, "Authorization");
      for (std::size_t k = 0; k < req.get_header_value_count("Content-Length"); ++k)
        p.tamanhos.push_back(req.get_header_value("Content-Length", k));
      p.transferencia = req.has_header("Transfer-Encoding");
      if (req.has_param("segredo")) p.segredo_na_consulta = req.get_param_value("segredo");
      const auto v = julgar(guarda, p);
      if (v == VereditoDaGuarda::Aceito) return httplib::Server::HandlerResponse::Unhandled;
      if (v == VereditoDaGuarda::AceitoPelaConsulta) {
        // The secret leaves the address bar at once; from here on the cookie carries it.
        res.status = 303;
        res.set_header("Set-Cookie",
                       fmt::format("{}={}; HttpOnly; SameSite=Strict; Path=/", nome_do_cookie(guarda.porta), guarda.segredo));
        res.set_header("Location", "/");
        res.set_header("Cache-Control", "no-store");
        return httplib::Server::HandlerResponse::Handled;
      }
      res.status = status_http(v);
      res.set_content(std::string(texto_da_recusa(res.status)) + "\n", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    });

    srv.Get("/__quelmo/internos.js", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "no-store");
      enviar_sem_recomprimir(res, std::string_view(internos_js()), "text/javascript; charset=utf-8");
    });

    srv.Post(R"(/__quelmo/invocar/([^/]+))", [this, nucleo](const httplib::Request& req, httplib::Response& res) {
      struct Resposta {
        std::mutex trava;
        std::condition_variable cv;
        std::optional<std::pair<bool, std::string>> valor;
      };
      auto r = std::make_shared<Resposta>();
      ChamadaDeComando c;
      c.nome = req.matches[1];
      c.argumentos_json = req.body.empty() ? "{}" : req.body;
      c.janela = std::string(JANELA_PRINCIPAL);
      c.responder = [r](bool ok, std::string texto) {
        {
          std::lock_guard g(r->trava);
          if (r->valor) return;  // one answer per call
          r->valor.emplace(ok, std::move(texto));
        }
        r->cv.notify_all();
      };
      nucleo->postar([nucleo, c = std::move(c)]() mutable { nucleo->entregar(std::move(c)); });
      std::unique_lock l(r->trava);
      // No time limit of its own: a command answers when it answers. Only the end of the loop,
      // which drops calls not yet taken, ends the wait (after a grace for tasks still answering).
      int depois_do_fim = 0;
      while (!r->cv.wait_for(l, std::chrono::milliseconds(200), [&] { return r->valor.has_value(); })) {
        if (nucleo->encerrado() && ++depois_do_fim > 25) {
          responder_json(res, 503, R"({"erro":"o QUELMO está fechando"})");
          return;
        }
      }
      res.set_header("X-Quelmo-Evento", std::to_string(obs_.posicao()));
      if (r->valor->first)
        responder_json(res, 200, "{\"ok\":" + r->valor->second + "}");
      else
        responder_json(res, 200, "{\"erro\":" + json::escrever_json_compacto(json::Json(r->valor->second)) + "}");
    });

    srv.Post("/__quelmo/abrir", [this, &contexto](const httplib::Request& req, httplib::Response& res) {
      const std::string endereco = sem_quebras(req.body);
      if (!endereco_permitido(contexto, JANELA_PRINCIPAL, endereco)) {
        responder_json(res, 200, "{\"erro\":" + json::escrever_json_compacto(json::Json("endereço recusado pelo abridor: " + endereco)) + "}");
        return;
      }
      obs_.aviso("abridor: " + endereco);
      responder_json(res, 200, R"({"ok":null})");
    });

    srv.Get("/__quelmo/eventos", [this](const httplib::Request&, httplib::Response& res) {
      auto a = obs_.assinar();
      res.set_header("Cache-Control", "no-store");
      res.set_chunked_content_provider(
          "text/event-stream",
          [a](std::size_t, httplib::DataSink& sink) {
            std::deque<std::string> prontas;
            {
              std::unique_lock l(a->trava);
              a->cv.wait_for(l, std::chrono::seconds(15), [&] { return a->fechado || !a->mensagens.empty(); });
              if (a->fechado) {
                sink.done();
                return true;
              }
              prontas.swap(a->mensagens);
            }
            // A comment line keeps an idle stream open through proxies and tells a gone client apart.
            if (prontas.empty()) prontas.push_back(": ping\n\n");
            // One chunk per wake-up: with Nagle off each write is a segment of its own.
            std::string bloco;
            for (const auto& m : prontas) bloco += m;
            return sink.write(bloco.data(), bloco.size());
          },
          [this, a](bool) { obs_.cancelar(a); });
    });

    // The pages of the embedded table, after the bridge's own routes; "/" is the console page. A file
    // other than HTML (which gets its nonces) leaves as the table holds it when the browser takes Brotli.
    srv.Get(R"(/.*)", [&contexto](const httplib::Request& req, httplib::Response& res) {
      const std::string_view caminho = req.path == "/" ? std::string_view("/index.html") : std::string_view(req.path);
      res.set_header("Cache-Control", "no-store");
      res.set_header("Vary", "Accept-Encoding");
      const auto* arquivo = achar_arquivo_embutido(caminho_sem_consulta(caminho));
      const auto tipo = tipo_de_conteudo(caminho_sem_consulta(caminho));
      if (arquivo && !tipo.starts_with("text/html") && aceita_brotli(req.get_header_value("Accept-Encoding"))) {
        res.set_header("Content-Encoding", "br");
        enviar_sem_recomprimir(res, std::string_view(reinterpret_cast<const char*>(arquivo->dados), arquivo->tamanho),
                               std::string(tipo));
        return;
      }
      auto r = servir_pagina(caminho, contexto.politica, contexto.hashes_dos_scripts_injetados);
      res.status = r.status;
      if (r.politica) res.set_header("Content-Security-Policy", *r.politica);
      enviar_sem_recomprimir(res, std::move(r.corpo), std::move(r.tipo));
    });

    std::thread servidor([&srv] { srv.listen_after_bind(); });
    // The one place the secret is shown: the person needs it to open the page.
    obs_.aviso(fmt::format("casca http: abra http://127.0.0.1:{}/?segredo={}", porta, guarda.segredo));
    if (opcoes_.ao_abrir) opcoes_.ao_abrir(static_cast<std::uint16_t>(porta), guarda.segredo);

    sinal_de_saida.store(false);
    auto anterior_int = std::signal(SIGINT, ao_receber_sinal_de_saida);
    auto anterior_term = std::signal(SIGTERM, ao_receber_sinal_de_saida);
#if defined(_WIN32)
    // Closing the console the program shows its text on (or signing out, or shutting down) is the
    // same request, which the console's default would turn into an end without the exit sequence.
    so::win32::ao_fechar_o_console([] { sinal_de_saida.store(true); });
#endif
    std::atomic<bool> fim{false};
    std::thread vigia([&] {
      while (!fim.load()) {
        if (sinal_de_saida.exchange(false)) nucleo->pedir_saida_externa();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });

    if (opcoes_.sobre_o_nucleo) m = opcoes_.sobre_o_nucleo(nucleo, std::move(m));
    const int codigo = nucleo->rodar(std::move(m));

    fim.store(true);
    vigia.join();
#if defined(_WIN32)
    so::win32::ao_fechar_o_console({});
#endif
    std::signal(SIGINT, anterior_int);
    std::signal(SIGTERM, anterior_term);
    obs_.fechar_todos();
    srv.stop();
    servidor.join();
    srv.encerrar();
    return codigo;
  }

 private:
  OpcoesDoHttp opcoes_;
  std::ostream& saida_;
  ObservadorHttp obs_;
};

}  // namespace

std::unique_ptr<Casca> criar_casca_http(OpcoesDoHttp opcoes) { return std::make_unique<CascaHttp>(std::move(opcoes)); }

}  // namespace quelmo::casca
