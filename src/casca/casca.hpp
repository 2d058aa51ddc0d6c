#pragma once
// The application-shell platform: windows by label, events to the console page, tray, opener,
// exit and restart, posting to the window thread, web-view failures. Three hosts implement it:
// janela (WebKitGTK), http (loopback bridge) and terminal. Areas never include this header; they
// reach the shell through app/.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/desenho.hpp"
#include "base/resultado.hpp"

namespace quelmo::casca {

inline constexpr std::string_view JANELA_PRINCIPAL = "main";

struct Monitor {
  double largura_px = 0;  // physical pixels
  double altura_px = 0;
  double escala = 1.0;
};

class Janela {
 public:
  virtual ~Janela() = default;
  virtual std::string rotulo() const = 0;
  virtual Resultado<void> mostrar() = 0;
  virtual Resultado<void> esconder() = 0;
  virtual Resultado<void> desminimizar() = 0;
  virtual Resultado<void> focar() = 0;
  virtual Resultado<bool> visivel() = 0;
  // Logical pixels.
  virtual Resultado<void> definir_tamanho(double largura, double altura) = 0;
  virtual Resultado<void> centralizar() = 0;
  virtual Resultado<Monitor> monitor_atual() = 0;
  // Runs a script in the window's page; nothing comes back.
  virtual Resultado<void> avaliar_script(std::string_view script) = 0;
  virtual Resultado<void> recarregar() = 0;
  // The native window handle when the window is a Win32 window of this process; hosts whose windows
  // are not answer why.
  virtual Resultado<std::uint64_t> janela_win32() { return falha("a janela desta plataforma não é uma janela Win32"); }
  // Registers the platform's watcher of the web view's process failures (which then reach
  // Manipuladores::falha_do_webview) on this window's native web view. Hosts that report failures on
  // their own answer success.
  virtual Resultado<void> vigiar_falhas_da_vista() { return {}; }

  // Windows over a game. Device pixels: the window host divides them by the display's scale factor.
  // Hosts without such windows refuse. The object itself is the window's identity: a later window
  // under the same label is another object.
  virtual Resultado<void> ignorar_mouse() { return falha("esta janela não deixa o mouse passar"); }
  virtual Resultado<void> definir_tamanho_px(std::int32_t /*largura*/, std::int32_t /*altura*/) {
    return falha("esta janela não muda de tamanho em pixels");
  }
  virtual Resultado<void> definir_posicao_px(std::int32_t /*x*/, std::int32_t /*y*/) {
    return falha("esta janela não muda de lugar");
  }
  virtual Resultado<void> fechar() { return falha("esta janela não se fecha por pedido"); }
  // To the top of the always-on-top windows, without taking the focus.
  virtual Resultado<void> por_cima_sem_ativar() { return falha("esta janela não sobe por cima das outras"); }
  // What a window drawn by the program shows; a window that holds a page draws the page instead and
  // takes its scripts.
  virtual Resultado<void> desenhar(const base::Desenho& /*d*/) { return {}; }
  // The measure of the fonts such a window draws its text with (none: the layout's estimate).
  virtual base::MedidorDeTexto medidor_de_texto() { return {}; }
};

// A window drawn over a game (the FPS card "overlay", the crosshair "mira"): transparent, undecorated,
// always on top, never focused, outside the taskbar, clicks passing through, and no command channel.
struct DefinicaoDeSobreposicao {
  std::string rotulo;
  std::string endereco;  // on the origin: "/overlay.html", "mira.html#<base64url>"
  double x = 0, y = 0;   // logical pixels, on the screen
  double largura = 240, altura = 80;
  std::string titulo;    // empty: the label
  bool visivel = true;
};

class Aplicacao;

// A page's call of a command. `responder` takes exactly one answer.
struct ChamadaDeComando {
  std::string nome;
  std::string argumentos_json;  // one JSON object, as the page sent it
  std::string janela;           // label of the calling window
  std::shared_ptr<Aplicacao> aplicacao;  // the calling window's application handle
  // ok: `json` is the answer value as JSON text; otherwise `json` is the error text (not JSON).
  std::function<void(bool ok, std::string json)> responder;
};

enum class TipoDeEventoDaJanela : std::uint8_t { PedidoDeFechar, Destruida, Outro };

struct EventoDaJanela {
  TipoDeEventoDaJanela tipo = TipoDeEventoDaJanela::Outro;
  // For PedidoDeFechar: call to refuse the close.
  std::function<void()> recusar_fechamento;
};

enum class TipoDeEventoDeExecucao : std::uint8_t { SaidaPedida, Saiu, Outro };

struct EventoDeExecucao {
  TipoDeEventoDeExecucao tipo = TipoDeEventoDeExecucao::Outro;
  std::optional<std::int32_t> codigo;  // SaidaPedida: the code asked for, if any
};

enum class BotaoDoMouse : std::uint8_t { Esquerdo, Direito, Meio };
enum class EstadoDoBotao : std::uint8_t { Solto, Apertado };
enum class TipoDeEventoDaBandeja : std::uint8_t { Clique, CliqueDuplo, Entrou, Moveu, Saiu };

struct EventoDaBandeja {
  TipoDeEventoDaBandeja tipo = TipoDeEventoDaBandeja::Clique;
  BotaoDoMouse botao = BotaoDoMouse::Esquerdo;
  EstadoDoBotao estado = EstadoDoBotao::Solto;
};

struct ItemDoMenu {
  std::string id;
  std::string texto;
};

struct DefinicaoDaBandeja {
  std::string id;
  std::string dica;
  std::vector<ItemDoMenu> menu;
  bool menu_no_clique_esquerdo = false;
  std::vector<std::uint8_t> figura_rgba;  // decoded picture, 8-bit RGBA
  std::uint32_t largura = 0, altura = 0;
};

// Kinds of web-view process failure the platform reports.
enum class TipoDeFalhaDoWebView : std::uint8_t {
  NavegadorSaiu,          // browser process exited
  RenderizadorSaiu,       // render process exited
  RenderizadorTravou,     // render process unresponsive
  FrameRenderizadorSaiu,  // a frame's render process exited
  Utilitario,             // utility process exited
  Outro,
};

struct FalhaDoWebView {
  TipoDeFalhaDoWebView tipo = TipoDeFalhaDoWebView::Outro;
  std::uint32_t codigo = 0;  // the kind as the web view numbers it (0 when it could not be read)
  std::string descricao;
};

// The kind a web-view failure number names (0 browser, 1 render exited, 2 unresponsive, 3 frame
// render, 4 utility, others Outro).
TipoDeFalhaDoWebView tipo_de_falha_do_webview(std::uint32_t codigo);

// What start-up registers with the platform.
struct Manipuladores {
  // On the window thread; answers whether the call was taken. Never blocks.
  std::function<bool(ChamadaDeComando)> despachar;
  std::function<void(Aplicacao&)> configurar;
  std::function<void(Janela&, EventoDaJanela&)> evento_da_janela;
  std::function<void(const EventoDeExecucao&)> evento_de_execucao;
  std::function<void(const EventoDaBandeja&)> clique_na_bandeja;
  std::function<void(std::string_view id)> menu_da_bandeja;
  std::function<void(const FalhaDoWebView&)> falha_do_webview;
};

// The cloneable application handle: any thread may use it.
class Aplicacao {
 public:
  virtual ~Aplicacao() = default;
  virtual std::shared_ptr<Janela> janela(std::string_view rotulo) = 0;
  // Sends an event to the console page: `nome` and a JSON payload.
  virtual void emitir(std::string_view nome, std::string payload_json) = 0;
  virtual Resultado<void> criar_bandeja(const DefinicaoDaBandeja& bandeja) = 0;
  virtual Resultado<void> bandeja_figura(const std::vector<std::uint8_t>& rgba, std::uint32_t largura,
                                         std::uint32_t altura) = 0;
  virtual Resultado<void> bandeja_dica(std::string_view dica) = 0;
  // Asks the loop to end; the run events follow. Fails when the request cannot be delivered.
  virtual Resultado<void> pedir_saida(std::optional<std::int32_t> codigo) = 0;
  // Ends the process now, after the platform's own clean-up.
  [[noreturn]] virtual void sair_direto(std::int32_t codigo) = 0;
  // Ends the loop and starts the program again with the same arguments.
  virtual Resultado<void> reiniciar() = 0;
  // Runs `f` on the window thread.
  virtual void postar(std::function<void()> f) = 0;
  // Opens an address outside the application (the opener's allow-list applies).
  virtual Resultado<void> abrir_externo(std::string_view endereco) = 0;
  // Creates a window over a game (or answers the one already open with that label).
  virtual Resultado<std::shared_ptr<Janela>> criar_sobreposicao(const DefinicaoDeSobreposicao& /*d*/) {
    return falha("esta casca não abre janelas sobre o jogo");
  }
};

// A host: builds the windows of the application context and runs the loop until exit.
class Casca {
 public:
  virtual ~Casca() = default;
  // Runs the event loop on the calling thread; returns the process exit code.
  virtual int rodar(Manipuladores manipuladores) = 0;
};

}  // namespace quelmo::casca
