#pragma once
// The console's own top-level window on Windows, what of it is arithmetic and rules: where a point of
// its thin frame resizes it, its first place and its bounds by the monitor's scale, the page's requests,
// the web view's settings and what the log says when there is no web view. Plain values, so every rule
// is tested on any machine; the Win32 and COM calls live in casca/win32/.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "casca/contexto_da_aplicacao.hpp"
#include "so/janelas.hpp"

namespace quelmo::casca {

// The window's class; its title is the main window's (a second copy finds it by that title).
inline constexpr std::string_view CLASSE_DA_JANELA_PRINCIPAL = "QuelmoJanelaPrincipal";

// The web view covers the whole client area and takes every click there, so the window's edges are a
// thin frame of the window's own around it (none while maximised). Logical pixels.
inline constexpr double BORDA_DE_REDIMENSIONAR = 4;
// How far from a corner, along the frame, a press resizes both ways.
inline constexpr double CANTO_DE_REDIMENSIONAR = 16;

// Where a point of the window (relative to its top left, in device pixels) lies.
enum class RegiaoDaJanela : std::uint8_t {
  Dentro,
  Esquerda,
  Direita,
  Topo,
  Baixo,
  TopoEsquerda,
  TopoDireita,
  BaixoEsquerda,
  BaixoDireita,
};

struct MedidasDaBorda {
  std::int32_t borda = 0;  // device pixels
  std::int32_t canto = 0;
};
MedidasDaBorda medidas_da_borda(double escala, bool maximizada);

// A point outside the window is Dentro: it is none of the frame's.
RegiaoDaJanela regiao_no_ponto(std::int32_t largura, std::int32_t altura, std::int32_t x, std::int32_t y,
                               MedidasDaBorda medidas);

// What Windows is told at WM_GETMINMAXINFO: the smallest outer size (the inner minimum at the scale
// plus the frame), and where a maximised window goes (the monitor's work area, not over the taskbar),
// relative to the monitor.
struct LimitesDaJanela {
  std::int32_t largura_minima = 0, altura_minima = 0;
  std::int32_t x_maximizada = 0, y_maximizada = 0;
  std::int32_t largura_maximizada = 0, altura_maximizada = 0;
};
LimitesDaJanela limites_da_janela(const DefinicaoDaJanela& definicao, double escala, so::Retangulo monitor,
                                  so::Retangulo area_de_trabalho);

// The outer rectangle for an inner size in logical pixels at the monitor's scale, centred on the work
// area and kept inside it, never below the minimum.
so::Retangulo lugar_centralizado(const DefinicaoDaJanela& definicao, double escala, so::Retangulo area_de_trabalho,
                                 double largura, double altura);

// A message the console page posted to its window (window.chrome.webview.postMessage), as JSON:
// ["janela", "<operation>"]. Only from the page's own origin, and only what the window may ask.
std::optional<OperacaoDaJanela> pedido_da_pagina(const ContextoDaAplicacao& contexto, std::string_view origem_da_pagina,
                                                 std::string_view origem_da_mensagem, std::string_view json);

// A page's ["janela", "estado"]: the window's state, which only the window knows (maximised, in
// front), answered to the page. From the page's own origin only.
bool pedido_de_estado(std::string_view origem_da_pagina, std::string_view origem_da_mensagem, std::string_view json);

// The window as the person sees it. Logical pixels: the inner size at the monitor's scale.
struct EstadoDaJanelaPropria {
  bool maximizada = false, focada = false;
  std::int32_t largura_px = 0, altura_px = 0;  // the client area, device pixels
  double escala = 1.0;
};
// What the page is posted back: ["janela", "estado", {maximizada, focada, largura, altura, escala}].
std::string resposta_de_estado(const EstadoDaJanelaPropria& estado);

// What the window and its web view say (a close asked, a process failed, a link) reaches the program's
// core on the core's loop. Before the core is there (the window and its page come up first) it waits,
// in order, and goes when the core comes; nothing is dropped. `Destino` has postar(function<void()>).
template <class Destino>
class EntregaAoNucleo {
 public:
  using Tarefa = std::function<void(Destino&)>;

  void definir(std::weak_ptr<Destino> destino) {
    std::lock_guard g(trava_);
    destino_ = std::move(destino);
    auto d = destino_.lock();
    if (!d) return;
    // Under the lock: what comes meanwhile waits until these are posted, and follows them.
    for (auto& t : std::exchange(pendentes_, {})) postar(d, std::move(t));
  }

  void entregar(Tarefa t) {
    std::lock_guard g(trava_);
    auto d = destino_.lock();
    if (!d) {
      pendentes_.push_back(std::move(t));
      return;
    }
    postar(d, std::move(t));
  }

 private:
  static void postar(const std::shared_ptr<Destino>& d, Tarefa t) {
    d->postar([d, t = std::move(t)] { t(*d); });
  }
  std::mutex trava_;
  std::weak_ptr<Destino> destino_;
  std::vector<Tarefa> pendentes_;
};

// The origin ("http://127.0.0.1:<port>") of an address, for comparing where a page or a message comes from.
std::string origem_do_endereco(std::string_view endereco);

// The web view's settings for the main window.
struct AjustesDaVista {
  bool ferramentas_do_desenvolvedor = false;
  bool menu_do_navegador = false;
  bool atalhos_do_navegador = false;  // new window, print, find, reload, the developer tools' keys
  bool zoom = false;
  bool barra_de_status = false;
  bool mensagens_da_pagina = true;
};
// The person stays inside the console: no browser menu and no browser keys (new window, print, find,
// reload, zoom). Only a test build keeps the developer's tools.
AjustesDaVista ajustes_da_vista(const DefinicaoDaJanela& definicao, bool oficial);

// <data folder>\webview2: the web view's profile (local storage, cache). Never beside the program,
// whose folder may be read-only.
std::string pasta_de_dados_do_webview2();

// The loader's file beside the program.
inline constexpr std::string_view ARQUIVO_DO_CARREGADOR_DO_WEBVIEW2 = "WebView2Loader.dll";
// The loader's full path in the program's folder, from the program's own path.
std::string caminho_do_carregador_do_webview2(std::string_view caminho_do_programa);

// What the log says when the web view could not be had, and where the console goes instead. `codigo` is
// the HRESULT the loader answered (0x80070002: no runtime installed).
std::string texto_sem_webview2(std::string_view etapa, std::uint32_t codigo);

}  // namespace quelmo::casca
