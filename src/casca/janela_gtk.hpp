#pragma once
// Inside the window host: the GTK application, its windows and the wait for work done on the
// window thread. Only janela*.cpp include this.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "casca/casca.hpp"
#include "casca/contexto_da_aplicacao.hpp"
#include "casca/hospedeiros.hpp"
#include "casca/janela.hpp"

namespace quelmo::casca::gtk {

inline constexpr std::string_view TEXTO_LACO_TERMINOU = "o laço da janela já terminou";

// One answer that a thread waits for and the window thread gives. When every copy is dropped
// without an answer (the loop ended with the work still queued), the waiter gets a failure.
template <class T>
class Promessa {
  struct Espera {
    std::mutex trava;
    std::condition_variable cv;
    std::optional<Resultado<T>> valor;
    void cumprir(Resultado<T> v) {
      {
        std::lock_guard g(trava);
        if (valor) return;
        valor.emplace(std::move(v));
      }
      cv.notify_all();
    }
  };
  struct Guarda {
    std::shared_ptr<Espera> e = std::make_shared<Espera>();
    ~Guarda() { e->cumprir(falha(std::string(TEXTO_LACO_TERMINOU))); }
  };

 public:
  Promessa() : g_(std::make_shared<Guarda>()), e_(g_->e) {}
  void cumprir(Resultado<T> v) const { e_->cumprir(std::move(v)); }
  // Drops this side's hold; the waiter keeps only the shared answer.
  Resultado<T> esperar() {
    auto e = e_;
    g_.reset();
    std::unique_lock l(e->trava);
    e->cv.wait(l, [&] { return e->valor.has_value(); });
    return std::move(*e->valor);
  }

 private:
  std::shared_ptr<Guarda> g_;
  std::shared_ptr<Espera> e_;
};

class AplicacaoGtk;
struct RespostaDaPagina;

class JanelaGtk final : public Janela {
 public:
  JanelaGtk(AplicacaoGtk& app, std::string rotulo, bool com_canal)
      : app_(app), rotulo_(std::move(rotulo)), com_canal_(com_canal) {}

  std::string rotulo() const override { return rotulo_; }
  Resultado<void> mostrar() override;
  Resultado<void> esconder() override;
  Resultado<void> desminimizar() override;
  Resultado<void> focar() override;
  Resultado<bool> visivel() override;
  Resultado<void> definir_tamanho(double largura, double altura) override;
  Resultado<void> centralizar() override;
  Resultado<Monitor> monitor_atual() override;
  Resultado<void> avaliar_script(std::string_view script) override;
  Resultado<void> recarregar() override;
  Resultado<void> ignorar_mouse() override;
  Resultado<void> definir_tamanho_px(std::int32_t largura, std::int32_t altura) override;
  Resultado<void> definir_posicao_px(std::int32_t x, std::int32_t y) override;
  Resultado<void> fechar() override;
  Resultado<void> por_cima_sem_ativar() override;

  AplicacaoGtk& app() { return app_; }
  bool com_canal() const { return com_canal_; }

  // Window thread only.
  GtkWindow* janela = nullptr;
  WebKitWebView* vista = nullptr;
  double largura = 0, altura = 0;  // the size last asked for
  double largura_minima = 0, altura_minima = 0;

 private:
  Resultado<void> na_janela(std::function<void(GtkWindow*, WebKitWebView*)> f);
  Resultado<void> fechada() const;

  AplicacaoGtk& app_;
  std::string rotulo_;
  bool com_canal_;
};

class AplicacaoGtk final : public Aplicacao, public std::enable_shared_from_this<AplicacaoGtk> {
 public:
  AplicacaoGtk(ContextoDaAplicacao contexto, OpcoesDaJanela opcoes)
      : contexto_(std::move(contexto)), opcoes_(std::move(opcoes)) {}

  // ---- Aplicacao ----
  std::shared_ptr<Janela> janela(std::string_view rotulo) override;
  void emitir(std::string_view nome, std::string payload_json) override;
  Resultado<void> criar_bandeja(const DefinicaoDaBandeja& bandeja) override;
  Resultado<void> bandeja_figura(const std::vector<std::uint8_t>& rgba, std::uint32_t largura,
                                 std::uint32_t altura) override;
  Resultado<void> bandeja_dica(std::string_view dica) override;
  Resultado<void> pedir_saida(std::optional<std::int32_t> codigo) override;
  [[noreturn]] void sair_direto(std::int32_t codigo) override;
  Resultado<void> reiniciar() override;
  void postar(std::function<void()> f) override;
  Resultado<void> abrir_externo(std::string_view endereco) override;

  int rodar(Manipuladores m);
  // The main window and its page, on the thread that will run the loop; rodar does it when not done.
  void abrir_principal();

  // ---- Inside the host ----
  const ContextoDaAplicacao& contexto() const { return contexto_; }
  bool no_laco_da_janela() const { return std::this_thread::get_id() == linha_do_laco_.load(); }

  // Runs `f` on the window thread and waits for its result (directly when already there).
  template <class T>
  Resultado<T> no_laco(std::function<Resultado<T>()> f) {
    if (no_laco_da_janela()) return f();
    Promessa<T> p;
    postar([f = std::move(f), p]() { p.cumprir(f()); });
    return p.esperar();
  }
  // Starts `iniciar` on the window thread and waits until it (or a callback it set up) answers.
  template <class T>
  Resultado<T> esperar_no_laco(std::function<void(Promessa<T>)> iniciar) {
    if (no_laco_da_janela()) return falha(std::string("esta espera não pode ser feita na linha da janela"));
    Promessa<T> p;
    postar([iniciar = std::move(iniciar), p]() { iniciar(p); });
    return p.esperar();
  }

  Resultado<std::shared_ptr<Janela>> criar_sobreposicao(const DefinicaoDeSobreposicao& d) override;
  Resultado<void> abrir_para(std::string_view rotulo, std::string_view endereco);

  // Window thread: GTK's and WebKit's callbacks land here.
  void tratar_mensagem(JanelaGtk& origem, JSCValue* mensagem, WebKitScriptMessageReply* resposta);
  void pedido_de_fechar(JanelaGtk& j, bool& recusar);
  void destruida(JanelaGtk& j);
  void falha_da_pagina(const FalhaDoWebView& f);
  void clique_na_bandeja(const EventoDaBandeja& e);
  void item_do_menu(std::string_view id);
  void mostrar_menu_da_bandeja();
  bool menu_no_clique_esquerdo() const { return menu_no_clique_esquerdo_; }
  std::optional<DefinicaoDaBandeja> bandeja_atual();
  Resultado<void> escolher_no_menu(std::string_view id);

 private:
  std::shared_ptr<JanelaGtk> montar_janela(const DefinicaoDaJanela& d, bool com_canal,
                                           std::optional<std::pair<double, double>> posicao, bool sobreposicao);
  void tratar_saida(std::optional<std::int32_t> codigo);
  void drenar();
  static gboolean ao_drenar(gpointer p);
  void desmontar_bandeja();
  void desmontar_tudo();
  void responder(std::shared_ptr<RespostaDaPagina> r, bool ok, std::string texto);

  ContextoDaAplicacao contexto_;
  OpcoesDaJanela opcoes_;
  Manipuladores m_;
  std::atomic<std::thread::id> linha_do_laco_{};

  std::mutex trava_;
  std::deque<std::function<void()>> fila_;
  guint fonte_da_fila_ = 0;
  bool encerrado_ = false;
  bool reiniciar_ao_sair_ = false;

  // Window thread only.
  bool principal_aberta_ = false;
  PedidoDeSaida saida_;
  bool desmontando_ = false;

  std::mutex trava_das_janelas_;
  std::map<std::string, std::shared_ptr<JanelaGtk>, std::less<>> janelas_;

  // Tray, window thread only.
  GtkStatusIcon* icone_ = nullptr;
  GtkWidget* menu_ = nullptr;
  bool menu_no_clique_esquerdo_ = false;
  std::string id_da_bandeja_;
};

// Before GTK and WebKit start: the pages are painted on the CPU where there is no GPU, and their
// collections mark on one thread.
void pintar_na_cpu_sem_gpu();
void coletar_com_um_marcador();

// The GTK side of the tray's signals (janela_bandeja.cpp).
void ligar_sinais_da_bandeja(AplicacaoGtk& app, GtkStatusIcon* icone);

}  // namespace quelmo::casca::gtk
