#pragma once
// The windows this area draws over a game, as the shell builds them: a description first, then
// requests to the window found by its label. app/ hands the shell over in this form, so that the area
// never reaches the platform itself. Every request may fail; callers drop the failures and keep their
// own bookkeeping.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/desenho.hpp"
#include "base/resultado.hpp"

namespace quelmo::overlay {

// Every window over a game is hidden at first, transparent, undecorated, not resizable, always on
// top, never focused, outside the taskbar and without a shadow; only these differ.
struct DescricaoDaJanelaWeb {
  std::string rotulo;
  std::string pagina;  // of the embedded front end, with an optional fragment: "/mira.html#..."
  std::string titulo;
  double largura = 0, altura = 0;  // logical units, at creation
};

DescricaoDaJanelaWeb nova_janela_web(std::string rotulo, std::string pagina);
DescricaoDaJanelaWeb titulo_da_janela(DescricaoDaJanelaWeb d, std::string titulo);

class JanelaPorCima {
 public:
  virtual ~JanelaPorCima() = default;
  // Tells this window apart from a later one under the same label.
  virtual const void* identidade() const = 0;
  virtual Resultado<void> ignorar_mouse() = 0;
  // Device pixels.
  virtual Resultado<void> tamanho_px(std::int32_t largura, std::int32_t altura) = 0;
  virtual Resultado<void> posicao_px(std::int32_t x, std::int32_t y) = 0;
  virtual Resultado<void> mostrar() = 0;
  virtual Resultado<void> esconder() = 0;
  virtual Resultado<void> fechar() = 0;
  virtual Resultado<void> por_cima_sem_ativar() = 0;
  virtual Resultado<void> avaliar_script(std::string_view script) = 0;
  // The same content as a picture, for a window the program draws itself.
  virtual Resultado<void> desenhar(const base::Desenho& d) = 0;
  // Device pixels per logical unit on the monitor the window is on, by which a web view scales its
  // page (1 where the host does not say).
  virtual double escala() { return 1.0; }
  // How the host measures the text of the pictures it draws (none: it draws none, or gives no measure).
  virtual base::MedidorDeTexto medidor_de_texto() { return {}; }
};

class CascaDasJanelas {
 public:
  virtual ~CascaDasJanelas() = default;
  virtual std::shared_ptr<JanelaPorCima> janela(std::string_view rotulo) = 0;
  virtual Resultado<std::shared_ptr<JanelaPorCima>> criar(const DescricaoDaJanelaWeb& d) = 0;
};

using AlcaDaCasca = std::shared_ptr<CascaDasJanelas>;

// The shell's windows: declared here, defined by the shell (app/casca_do_overlay.cpp), which alone
// knows them. The not-ready text while setup has not stored the application handle yet.
Resultado<AlcaDaCasca> alca_global();

// The feature switch "overlay" of flags.json, read at every call.
bool interruptor_do_overlay_ligado();

// The plain, unnamed, never joined threads that follow these windows, counted so that a test can
// wait for their end. Starting one fails with the system's text when no thread can be had.
class ThreadsDasJanelas {
 public:
  Resultado<void> lancar(std::function<void()> corpo);
  // Real time, at most 60 s.
  bool esperar_todas();

 private:
  std::mutex trava_;
  std::condition_variable cv_;
  int vivas_ = 0;
};

// Closes the window under `rotulo` only when it is `propria` (null: whichever is there).
void fechar_janela(CascaDasJanelas& casca, std::string_view rotulo, const void* propria = nullptr);

}  // namespace quelmo::overlay
