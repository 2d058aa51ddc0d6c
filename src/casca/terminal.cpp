// The terminal host: the program driven without a display, one line in per command, one line out per
// answer, event, script, window request and tray change.
//
// In:
//   nome {json}               a command from the main window (the object may be left out: {})
//   :fechar <rotulo>          the person closes a window (the handler may refuse)
//   :bandeja clique <botao>   a click on the tray icon (esquerdo, direito, meio); :bandeja duplo <botao>
//   :bandeja menu <id>        a tray menu item
//   :webview <tipo>           a web-view process failure of that kind number (none: kind unreadable, 0)
//   :esperar                  waits until every command taken so far has been answered
//   :pausa <ms>               waits that long before reading on
//   end of input              waits for the answers still due, then the exit request with no code
// Out:
//   ok <nome> <json> | erro <nome> <json string> | evento <nome> <json> | janela <rotulo> <script>
//   janela <rotulo> <acao> | bandeja <json> | abrir <endereco> | reiniciar
// Log lines keep their own format on the same output; every line is written whole.
#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "base/textos.hpp"
#include "casca/hospedeiros.hpp"
#include "casca/nucleo.hpp"

namespace quelmo::casca {

namespace {

class ObservadorDoTerminal : public Observador {
 public:
  explicit ObservadorDoTerminal(std::ostream& saida) : saida_(saida) {}

  void linha(std::string texto) {
    texto.push_back('\n');
    std::lock_guard g(trava_);
    saida_.write(texto.data(), static_cast<std::streamsize>(texto.size()));
    saida_.flush();
  }

  void evento(std::string_view nome, std::string_view payload) override {
    linha(fmt::format("evento {} {}", base::escapar_controles(nome), payload));
  }
  void script(std::string_view rotulo, std::string_view script) override {
    linha(fmt::format("janela {} {}", rotulo, base::escapar_controles(script)));
  }
  void acao_da_janela(std::string_view rotulo, std::string_view acao) override {
    linha(fmt::format("janela {} {}", rotulo, acao));
  }
  void bandeja(std::string_view json) override { linha(fmt::format("bandeja {}", json)); }
  void aviso(std::string_view texto) override { linha(std::string(texto)); }
  void descarregar() override {
    std::lock_guard g(trava_);
    saida_.flush();
  }

 private:
  std::ostream& saida_;
  std::mutex trava_;
};

// Calls taken and not yet answered.
struct Pendentes {
  std::mutex trava;
  std::condition_variable cv;
  std::size_t n = 0;

  void mais() {
    std::lock_guard g(trava);
    ++n;
  }
  void menos() {
    {
      std::lock_guard g(trava);
      --n;
    }
    cv.notify_all();
  }
  // Until every call is answered or the loop has ended (calls not yet taken are then dropped).
  // Each command answers within its own limit, however long that is; a cap here would drop a slow
  // one and end the program under its writes. The slices only look at the loop's end.
  void esperar(const Nucleo& nucleo) {
    std::unique_lock l(trava);
    while (n > 0 && !nucleo.encerrado()) cv.wait_for(l, std::chrono::milliseconds(100));
  }
};

// Standard input is the process's, and a read blocked on it cannot be woken: one reader for the life
// of the process takes its lines, and a run's own reader waits for them or for its run's end, so the
// run can join it. Process-wide on purpose, as the stream it reads.
class LinhasDaEntradaPadrao {
 public:
  static LinhasDaEntradaPadrao& da_entrada() {
    static auto* l = new LinhasDaEntradaPadrao();  // its reader may still be blocked at the process's end
    return *l;
  }
  // The next line; nothing at the end of input, or once `parar()` holds (looked at again on `acordar`).
  template <class Parar>
  std::optional<std::string> proxima(Parar parar) {
    std::unique_lock l(m_);
    if (!leitor_.joinable()) leitor_ = std::thread([this] { ler(); });
    cv_.wait(l, [&] { return parar() || !linhas_.empty() || fim_; });
    if (parar() || linhas_.empty()) return std::nullopt;
    std::string r = std::move(linhas_.front());
    linhas_.pop_front();
    return r;
  }
  void acordar() {
    { std::lock_guard g(m_); }
    cv_.notify_all();
  }

 private:
  void ler() {
    std::string linha;
    while (std::getline(std::cin, linha)) {
      {
        std::lock_guard g(m_);
        linhas_.push_back(std::move(linha));
      }
      cv_.notify_all();
    }
    {
      std::lock_guard g(m_);
      fim_ = true;
    }
    cv_.notify_all();
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::string> linhas_;
  bool fim_ = false;
  std::thread leitor_;
};

std::pair<std::string_view, std::string_view> separar(std::string_view t) {
  t = base::aparar_ascii(t);
  auto p = t.find_first_of(" \t");
  if (p == std::string_view::npos) return {t, {}};
  return {t.substr(0, p), base::aparar_ascii(t.substr(p + 1))};
}

std::optional<BotaoDoMouse> botao(std::string_view nome) {
  if (nome == "esquerdo") return BotaoDoMouse::Esquerdo;
  if (nome == "direito") return BotaoDoMouse::Direito;
  if (nome == "meio") return BotaoDoMouse::Meio;
  return std::nullopt;
}

class CascaTerminal : public Casca {
 public:
  CascaTerminal(std::istream& entrada, std::ostream& saida, std::vector<std::string> argumentos)
      : entrada_(entrada), obs_(saida), argumentos_(std::move(argumentos)) {}

  int rodar(Manipuladores m) override {
    auto nucleo = std::make_shared<Nucleo>(obs_, argumentos_);
    auto pendentes = std::make_shared<Pendentes>();
    std::thread leitor([this, nucleo, pendentes] { ler(*nucleo, pendentes); });
    const int codigo = nucleo->rodar(std::move(m));
    // Standard input may never reach its end once the program itself asked to exit: its reader hears
    // the run's end instead. A stream of the caller's (tests) always reaches its end.
    if (&entrada_ == &std::cin) LinhasDaEntradaPadrao::da_entrada().acordar();
    leitor.join();
    return codigo;
  }

 private:
  void ler(Nucleo& nucleo, const std::shared_ptr<Pendentes>& pendentes) {
    std::string linha;
    while (proxima_linha(nucleo, linha)) {
      auto t = base::aparar_ascii(linha);
      if (t.empty()) continue;
      if (t.front() == ':') {
        pseudo(nucleo, *pendentes, t);
        continue;
      }
      auto [nome, argumentos] = separar(t);
      ChamadaDeComando c;
      c.nome = std::string(nome);
      c.argumentos_json = argumentos.empty() ? "{}" : std::string(argumentos);
      c.janela = std::string(JANELA_PRINCIPAL);
      pendentes->mais();
      c.responder = [this, pendentes, nome = c.nome](bool ok, std::string texto) {
        if (ok)
          obs_.linha(fmt::format("ok {} {}", nome, texto));
        else
          obs_.linha(fmt::format("erro {} {}", nome, json::escrever_json_compacto(json::Json(texto))));
        pendentes->menos();
      };
      nucleo.postar([&nucleo, c = std::move(c)]() mutable { nucleo.entregar(std::move(c)); });
    }
    // The exit request comes after everything typed before the end has been handled.
    sincronizar(nucleo);
    pendentes->esperar(nucleo);
    nucleo.pedir_saida_externa();
  }

  bool proxima_linha(const Nucleo& nucleo, std::string& linha) {
    if (&entrada_ != &std::cin) return !nucleo.encerrado() && std::getline(entrada_, linha);
    auto l = LinhasDaEntradaPadrao::da_entrada().proxima([&] { return nucleo.encerrado(); });
    if (!l) return false;
    linha = std::move(*l);
    return true;
  }

  // Waits until the window thread has run all the work posted so far (or the loop has ended).
  static void sincronizar(Nucleo& nucleo) {
    auto feito = std::make_shared<Pendentes>();
    feito->mais();
    nucleo.postar([feito] { feito->menos(); });
    feito->esperar(nucleo);
  }

  void pseudo(Nucleo& nucleo, Pendentes& pendentes, std::string_view t) {
    auto [comando, resto] = separar(t);
    auto desconhecido = [&] {
      obs_.linha(fmt::format("erro {} {}", comando,
                             json::escrever_json_compacto(json::Json("pseudo-comando desconhecido: " + std::string(t)))));
    };
    if (comando == ":fechar") {
      std::string rotulo(resto.empty() ? JANELA_PRINCIPAL : resto);
      nucleo.postar([&nucleo, rotulo] { nucleo.pedir_fechamento(rotulo); });
    } else if (comando == ":bandeja") {
      auto [tipo, arg] = separar(resto);
      if (tipo == "menu" && !arg.empty()) {
        std::string id(arg);
        nucleo.postar([&nucleo, id] { nucleo.item_do_menu(id); });
      } else if ((tipo == "clique" || tipo == "duplo") && botao(arg.empty() ? "esquerdo" : arg)) {
        EventoDaBandeja e;
        e.tipo = tipo == "clique" ? TipoDeEventoDaBandeja::Clique : TipoDeEventoDaBandeja::CliqueDuplo;
        e.botao = *botao(arg.empty() ? "esquerdo" : arg);
        e.estado = EstadoDoBotao::Solto;
        nucleo.postar([&nucleo, e] { nucleo.clique_na_bandeja(e); });
      } else {
        desconhecido();
      }
    } else if (comando == ":webview") {
      std::uint32_t codigo = 0;
      if (!resto.empty()) {
        auto [fim, erro] = std::from_chars(resto.data(), resto.data() + resto.size(), codigo);
        if (erro != std::errc() || fim != resto.data() + resto.size()) return desconhecido();
      }
      FalhaDoWebView f;
      f.codigo = codigo;
      f.tipo = tipo_de_falha_do_webview(codigo);
      nucleo.postar([&nucleo, f] { nucleo.falha_do_webview(f); });
    } else if (comando == ":esperar") {
      sincronizar(nucleo);
      pendentes.esperar(nucleo);
    } else if (comando == ":pausa") {
      unsigned ms = 0;
      auto [fim, erro] = std::from_chars(resto.data(), resto.data() + resto.size(), ms);
      if (erro != std::errc() || fim != resto.data() + resto.size()) return desconhecido();
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else {
      desconhecido();
    }
  }

  std::istream& entrada_;
  ObservadorDoTerminal obs_;
  std::vector<std::string> argumentos_;
};

}  // namespace

std::unique_ptr<Casca> criar_casca_terminal(std::istream& entrada, std::ostream& saida,
                                            std::vector<std::string> argumentos) {
  return std::make_unique<CascaTerminal>(entrada, saida, std::move(argumentos));
}

}  // namespace quelmo::casca
