#pragma once
// What the display-less hosts share: a window thread (the thread that calls `rodar`) with a queue of
// posted work, windows kept in memory, the tray's state, the exit request and the restart. Each host
// says how what happens is shown (`Observador`) and feeds calls and injected events in.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "casca/casca.hpp"
#include "casca/hospedeiros.hpp"

namespace quelmo::casca {

// Exit code asked by the platform's restart (the largest signed 32-bit value).
inline constexpr std::int32_t CODIGO_DE_REINICIO = 2147483647;

class Observador {
 public:
  virtual ~Observador() = default;
  virtual void evento(std::string_view nome, std::string_view payload_json) = 0;
  // A script run in a window's page.
  virtual void script(std::string_view rotulo, std::string_view script) = 0;
  // A window request: "mostrar", "esconder", "desminimizar", "focar", "tamanho 900x700", ...
  virtual void acao_da_janela(std::string_view rotulo, std::string_view acao) = 0;
  // The tray as it now is, or what changed, as JSON.
  virtual void bandeja(std::string_view json) = 0;
  // Other lines of the host ("abrir <endereco>", "reiniciar").
  virtual void aviso(std::string_view linha) = 0;
  // Before the process ends without returning from `rodar`.
  virtual void descarregar() {}
};

class Nucleo;

class JanelaEmMemoria : public Janela {
 public:
  JanelaEmMemoria(std::string rotulo, Observador& obs) : rotulo_(std::move(rotulo)), obs_(obs) {}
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

  void destruir();
  void esconder_sem_aviso();
  struct Estado {
    bool visivel = true;
    bool minimizada = false;
    bool destruida = false;
    double largura = 800, altura = 600;
  };
  Estado estado() const;

 protected:
  Resultado<void> acao(std::string_view texto, const std::function<void(Estado&)>& f);
  std::string rotulo_;
  Observador& obs_;
  mutable std::mutex trava_;
  Estado estado_;
};

class Nucleo : public Aplicacao, public std::enable_shared_from_this<Nucleo> {
 public:
  Nucleo(Observador& obs, std::vector<std::string> argumentos);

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
  // Kept in memory, each request printed: "criada <endereco> <l>x<a>", "posicao <x> <y>", "fechada".
  Resultado<std::shared_ptr<Janela>> criar_sobreposicao(const DefinicaoDeSobreposicao& d) override;

  // ---- For the hosts ----
  // Runs the loop on the calling thread: setup first, then posted work, until the exit request has
  // been delivered; then the end-of-loop event and, when asked, the restart. Answers the exit code.
  int rodar(Manipuladores m);
  // Whether the loop has ended (posted work is then dropped).
  bool encerrado() const;
  // On the window thread, from posted work:
  void entregar(ChamadaDeComando chamada);
  void pedir_fechamento(std::string_view rotulo);
  void clique_na_bandeja(const EventoDaBandeja& e);
  void item_do_menu(std::string_view id);
  void falha_do_webview(const FalhaDoWebView& f);
  // Asked from outside the loop (a signal, the end of input): the exit request with no code.
  void pedir_saida_externa();

 private:
  void tratar_saida(std::optional<std::int32_t> codigo);
  friend class JanelaSobrepostaEmMemoria;
  void esquecer_janela(const JanelaEmMemoria& j);

  Observador& obs_;
  std::vector<std::string> argumentos_;
  Manipuladores m_;

  mutable std::mutex trava_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> fila_;
  bool encerrado_ = false;
  PedidoDeSaida saida_;
  bool reiniciar_ao_sair_ = false;

  std::mutex trava_das_janelas_;
  std::map<std::string, std::shared_ptr<JanelaEmMemoria>, std::less<>> janelas_;

  std::mutex trava_da_bandeja_;
  std::optional<DefinicaoDaBandeja> bandeja_;
};

// The tray as JSON: id, dica, menu, whether the menu opens on a left click, the picture's size.
std::string bandeja_em_json(const DefinicaoDaBandeja& b);

}  // namespace quelmo::casca
