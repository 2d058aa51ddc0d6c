/*
 * Runs the application's core with windows and tray kept as records in memory, reporting changes
 * to an Observador. rodar stores the handlers, runs the configuration, then takes queued tasks one
 * at a time on its own thread until an exit is accepted; postar and pedir_saida feed that queue
 * from other threads. Separate locks guard the window table, the tray, and the queue with its end
 * flag, and each window has its own. Observer calls are made after these locks are released, so an
 * observer may call back in.
 */
#include "casca/nucleo.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "casca/hospedeiros.hpp"
#include "so/falhas.hpp"
#include "so/fim_do_processo.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::casca {

// ---- Windows ----

Resultado<void> JanelaEmMemoria::acao(std::string_view texto, const std::function<void(Estado&)>& f) {
  {
    // The closed test and the change share one lock, so a close can't slip in between them. f runs
    // while it is held and should touch only the Estado it is given.
    std::lock_guard g(trava_);
    if (estado_.destruida) return falha(fmt::format("a janela {} foi fechada", rotulo_));
    f(estado_);
  }
  // With the lock released, the observer can ask this window for its state without blocking
  // itself. Reports from two threads may therefore arrive in another order than the changes.
  obs_.acao_da_janela(rotulo_, texto);
  return {};
}

Resultado<void> JanelaEmMemoria::mostrar() {
  return acao("mostrar", [](Estado& e) { e.visivel = true; });
}
Resultado<void> JanelaEmMemoria::esconder() {
  return acao("esconder", [](Estado& e) { e.visivel = false; });
}
Resultado<void> JanelaEmMemoria::desminimizar() {
  return acao("desminimizar", [](Estado& e) { e.minimizada = false; });
}
Resultado<void> JanelaEmMemoria::focar() {
  // Nothing in Estado changes, but going through acao still makes a closed window fail and tells
  // the observer.
  return acao("focar", [](Estado&) {});
}
Resultado<bool> JanelaEmMemoria::visivel() {
  std::lock_guard g(trava_);
  if (estado_.destruida) return falha(fmt::format("a janela {} foi fechada", rotulo_));
  return estado_.visivel;
}
Resultado<void> JanelaEmMemoria::definir_tamanho(double largura, double altura) {
  return acao(fmt::format("tamanho {}x{}", largura, altura), [&](Estado& e) {
    e.largura = largura;
    e.altura = altura;
  });
}
Resultado<void> JanelaEmMemoria::centralizar() {
  return acao("centralizar", [](Estado&) {});
}
Resultado<Monitor> JanelaEmMemoria::monitor_atual() {
  std::lock_guard g(trava_);
  if (estado_.destruida) return falha(fmt::format("a janela {} foi fechada", rotulo_));
  return Monitor{1920, 1080, 1.0};
}
Resultado<void> JanelaEmMemoria::avaliar_script(std::string_view script) {
  {
    std::lock_guard g(trava_);
    if (estado_.destruida) return falha(fmt::format("a janela {} foi fechada", rotulo_));
  }
  obs_.script(rotulo_, script);
  return {};
}
Resultado<void> JanelaEmMemoria::recarregar() {
  return acao("recarregar", [](Estado&) {});
}
// Lets criar_sobreposicao start a window hidden without the observer hearing of a hide before the
// creation.
void JanelaEmMemoria::esconder_sem_aviso() {
  std::lock_guard g(trava_);
  estado_.visivel = false;
}
// Silent and harmless to repeat; pedir_fechamento reports the close itself.
void JanelaEmMemoria::destruir() {
  std::lock_guard g(trava_);
  estado_.destruida = true;
  estado_.visivel = false;
}
JanelaEmMemoria::Estado JanelaEmMemoria::estado() const {
  std::lock_guard g(trava_);
  return estado_;
}

// A window over a game: it starts hidden when asked, lets the mouse through, and leaves the
// application's table when closed.
class JanelaSobrepostaEmMemoria final : public JanelaEmMemoria {
 public:
  // The core's table owns the window, so a strong pointer back would be a cycle that keeps both
  // alive.
  JanelaSobrepostaEmMemoria(std::string rotulo, Observador& obs, std::weak_ptr<Nucleo> nucleo)
      : JanelaEmMemoria(std::move(rotulo), obs), nucleo_(std::move(nucleo)) {}
  Resultado<void> ignorar_mouse() override {
    return acao("ignorar-mouse", [](Estado&) {});
  }
  Resultado<void> definir_tamanho_px(std::int32_t l, std::int32_t a) override {
    // Refused before acao, so a bad size changes no state and reaches no observer.
    if (l <= 0 || a <= 0) return falha(fmt::format("tamanho inválido para a janela {}: {}x{}", rotulo(), l, a));
    return acao(fmt::format("tamanho {}x{}", l, a), [&](Estado& e) {
      e.largura = l;
      e.altura = a;
    });
  }
  Resultado<void> definir_posicao_px(std::int32_t x, std::int32_t y) override {
    return acao(fmt::format("posicao {} {}", x, y), [](Estado&) {});
  }
  Resultado<void> por_cima_sem_ativar() override {
    return acao("por-cima", [](Estado&) {});
  }
  // A second call fails inside acao, because destruida is already set, and leaves the table alone.
  Resultado<void> fechar() override {
    if (auto r = acao("fechada", [](Estado& e) {
          e.destruida = true;
          e.visivel = false;
        });
        !r)
      return r;
    // The window's lock must be free by now: criar_sobreposicao takes the table's lock and then a
    // window's, and the opposite order here could deadlock. The table may hold the last reference,
    // so nothing of this window is touched afterwards.
    if (auto n = nucleo_.lock()) n->esquecer_janela(*this);
    return {};
  }

 private:
  std::weak_ptr<Nucleo> nucleo_;
};

// ---- The application ----

Nucleo::Nucleo(Observador& obs, std::vector<std::string> argumentos) : obs_(obs), argumentos_(std::move(argumentos)) {
  // The main window exists from construction, so configurar can already find it.
  std::string rotulo(JANELA_PRINCIPAL);
  janelas_.emplace(rotulo, std::make_shared<JanelaEmMemoria>(rotulo, obs_));
}

// The caller shares ownership: a window closed meanwhile stays a valid object whose actions fail.
std::shared_ptr<Janela> Nucleo::janela(std::string_view rotulo) {
  std::lock_guard g(trava_das_janelas_);
  auto it = janelas_.find(rotulo);
  return it == janelas_.end() ? nullptr : it->second;
}

void Nucleo::emitir(std::string_view nome, std::string payload_json) { obs_.evento(nome, payload_json); }

Resultado<std::shared_ptr<Janela>> Nucleo::criar_sobreposicao(const DefinicaoDeSobreposicao& d) {
  if (d.rotulo.empty()) return falha("uma janela precisa de um rótulo");
  std::shared_ptr<JanelaSobrepostaEmMemoria> j;
  {
    std::lock_guard g(trava_das_janelas_);
    // A label already in use returns the existing window, ignores the rest of the definition and
    // reports no creation. Search and insertion share one lock, so two simultaneous calls can't
    // make two windows.
    if (auto it = janelas_.find(d.rotulo); it != janelas_.end()) return std::shared_ptr<Janela>(it->second);
    // weak_from_this gives an empty pointer unless a shared_ptr owns the core; fechar would then
    // leave the window in the table.
    j = std::make_shared<JanelaSobrepostaEmMemoria>(d.rotulo, obs_, weak_from_this());
    if (!d.visivel) j->esconder_sem_aviso();
    janelas_.emplace(d.rotulo, j);
  }
  obs_.acao_da_janela(d.rotulo, fmt::format("criada {} {}x{}", d.endereco, d.largura, d.altura));
  return std::shared_ptr<Janela>(j);
}

void Nucleo::esquecer_janela(const JanelaEmMemoria& j) {
  std::lock_guard g(trava_das_janelas_);
  auto it = janelas_.find(j.rotulo());
  // Compares the object as well as the label, since the label may by now belong to a newer window.
  if (it != janelas_.end() && it->second.get() == &j) janelas_.erase(it);
}

std::string bandeja_em_json(const DefinicaoDaBandeja& b) {
  nlohmann::ordered_json j;
  j["id"] = b.id;
  j["dica"] = b.dica;
  // Set explicitly so that a tray without items writes an empty array and not null.
  j["menu"] = nlohmann::ordered_json::array();
  for (const auto& item : b.menu) j["menu"].push_back({{"id", item.id}, {"texto", item.texto}});
  j["menu_no_clique_esquerdo"] = b.menu_no_clique_esquerdo;
  j["figura"] = {{"largura", b.largura}, {"altura", b.altura}};
  return json::escrever_json_compacto(j);
}

Resultado<void> Nucleo::criar_bandeja(const DefinicaoDaBandeja& bandeja) {
  {
    std::lock_guard g(trava_da_bandeja_);
    bandeja_ = bandeja;
  }
  obs_.bandeja(bandeja_em_json(bandeja));
  return {};
}

Resultado<void> Nucleo::bandeja_figura(const std::vector<std::uint8_t>& rgba, std::uint32_t largura,
                                       std::uint32_t altura) {
  // Four bytes per pixel: 32x32 needs 4096. The cast comes before the product because in 32 bits
  // 65536 x 65536 wraps to 0, and an empty buffer would pass.
  if (rgba.size() != static_cast<std::size_t>(largura) * altura * 4)
    return falha(fmt::format("figura da bandeja com {} bytes para {}x{}", rgba.size(), largura, altura));
  {
    std::lock_guard g(trava_da_bandeja_);
    if (!bandeja_) return falha("a bandeja ainda não foi criada");
    bandeja_->figura_rgba = rgba;
    bandeja_->largura = largura;
    bandeja_->altura = altura;
  }
  // Carries only the part that changed, while criar_bandeja sends the whole tray.
  nlohmann::ordered_json j;
  j["figura"] = {{"largura", largura}, {"altura", altura}};
  obs_.bandeja(json::escrever_json_compacto(j));
  return {};
}

Resultado<void> Nucleo::bandeja_dica(std::string_view dica) {
  {
    std::lock_guard g(trava_da_bandeja_);
    if (!bandeja_) return falha("a bandeja ainda não foi criada");
    bandeja_->dica = std::string(dica);
  }
  nlohmann::ordered_json j;
  j["dica"] = std::string(dica);
  obs_.bandeja(json::escrever_json_compacto(j));
  return {};
}

Resultado<void> Nucleo::pedir_saida(std::optional<std::int32_t> codigo) {
  {
    std::lock_guard g(trava_);
    if (encerrado_) return falha("o laço da janela já terminou");
    // Queued and not done here, so that the exit is handled on the loop's thread, between tasks;
    // the queued entry is also what wakes a waiting loop.
    fila_.push_back([this, codigo] { tratar_saida(codigo); });
    // Under the lock: once the loop sees the request it may end and free this core.
    cv_.notify_all();
  }
  return {};
}

void Nucleo::pedir_saida_externa() { (void)pedir_saida(std::nullopt); }

[[noreturn]] void Nucleo::sair_direto(std::int32_t codigo) {
  // Flushed first because nothing runs after the process ends, not even the Saiu event that rodar
  // would raise.
  obs_.descarregar();
  // A write or a change begun finishes first; only the output streams are flushed.
  so::terminar_o_processo(codigo);
}

Resultado<void> Nucleo::reiniciar() {
  {
    std::lock_guard g(trava_);
    if (encerrado_) return falha("o laço da janela já terminou");
    // Set before the exit is queued, so the loop finds it when it ends. The lock is released
    // before pedir_saida, which takes it again.
    reiniciar_ao_sair_ = true;
  }
  return pedir_saida(CODIGO_DE_REINICIO);
}

void Nucleo::postar(std::function<void()> f) {
  {
    std::lock_guard g(trava_);
    // A task posted after the end is dropped silently, whereas pedir_saida reports a failure.
    if (encerrado_) return;
    fila_.push_back(std::move(f));
    cv_.notify_all();
  }
}

Resultado<void> Nucleo::abrir_externo(std::string_view endereco) {
  // The opener only hands web addresses to the browser; anything else could start a program.
  if (!endereco.starts_with("https://") && !endereco.starts_with("http://"))
    return falha(fmt::format("endereço recusado pelo abridor: {}", endereco));
  // Nothing is opened here: the observer is told of the address, and that is the whole effect.
  obs_.aviso(fmt::format("abrir {}", endereco));
  return {};
}

bool Nucleo::encerrado() const {
  std::lock_guard g(trava_);
  return encerrado_;
}

void Nucleo::tratar_saida(std::optional<std::int32_t> codigo) { (void)saida_.pedir(m_, codigo); }

int Nucleo::rodar(Manipuladores m) {
  // Stored before configurar runs, so whatever it triggers already finds the handlers. Tasks it
  // posts wait in the queue until the loop starts.
  m_ = std::move(m);
  if (m_.configurar) {
    try {
      m_.configurar(*this);
    } catch (...) {
      // A failed configuration ends the core at once: later posts are refused, no Saiu event is
      // raised, and the caller gets 101.
      base::registrar_excecao(std::current_exception());
      std::lock_guard g(trava_);
      encerrado_ = true;
      return 101;
    }
  }
  while (!saida_.pedida()) {
    std::function<void()> f;
    {
      std::unique_lock l(trava_);
      // The predicate covers spurious wakes and tasks queued before the wait began.
      cv_.wait(l, [&] { return !fila_.empty(); });
      // Moved out so the lock is free while the task runs; a task may itself call postar or
      // pedir_saida, which take the same lock.
      f = std::move(fila_.front());
      fila_.pop_front();
    }
    proteger(f);
  }
  {
    std::lock_guard g(trava_);
    // Flag and queue change under one lock, so a late postar can't leave behind a task that never
    // runs. Tasks still waiting when the exit is accepted are discarded.
    encerrado_ = true;
    fila_.clear();
  }
  if (m_.evento_de_execucao) {
    EventoDeExecucao e{TipoDeEventoDeExecucao::Saiu, std::nullopt};
    proteger([&] { m_.evento_de_execucao(e); });
  }
  // Read without the lock: reiniciar refuses once encerrado_ is set, so nobody writes the flag any
  // more.
  if (reiniciar_ao_sair_) {
    obs_.aviso("reiniciar");
    if (so::ha_plataforma()) {
      // A failed start is only logged, and the exit code is returned as usual.
      if (auto r = so::processos().iniciar_proprio(argumentos_); !r)
        base::anotar_no_log(base::NivelDoLog::Warn,
                            fmt::format("não foi possível iniciar o QUELMO de novo (código {})", r.error()));
    }
  }
  return saida_.codigo();
}

void Nucleo::entregar(ChamadaDeComando chamada) {
  // Fills in the application only when the caller left it empty. shared_from_this throws if no
  // shared_ptr owns the core.
  if (!chamada.aplicacao) chamada.aplicacao = shared_from_this();
  entregar_chamada(m_, std::move(chamada));
}

// Meant to run inside a task of the loop: the exit at the end is asked for directly, and nothing
// here wakes a loop that is waiting.
void Nucleo::pedir_fechamento(std::string_view rotulo) {
  std::shared_ptr<JanelaEmMemoria> j;
  {
    std::lock_guard g(trava_das_janelas_);
    auto it = janelas_.find(rotulo);
    // This copy keeps the window alive after the erase below, because the Destruida event still
    // receives it.
    if (it != janelas_.end()) j = it->second;
  }
  if (!j) return;
  bool recusado = false;
  if (m_.evento_da_janela) {
    // The handler refuses by calling the function it is given. That function refers to a local
    // variable, so it must be called during the event and not kept. Without a handler the close
    // goes ahead.
    EventoDaJanela e{TipoDeEventoDaJanela::PedidoDeFechar, [&recusado] { recusado = true; }};
    proteger([&] { m_.evento_da_janela(*j, e); });
  }
  if (recusado) return;
  j->destruir();
  bool nenhuma;
  {
    std::lock_guard g(trava_das_janelas_);
    janelas_.erase(std::string(rotulo));
    // Read under the same lock as the erase, so no window can be added in between.
    nenhuma = janelas_.empty();
  }
  obs_.acao_da_janela(rotulo, "fechada");
  if (m_.evento_da_janela) {
    EventoDaJanela e{TipoDeEventoDaJanela::Destruida, {}};
    proteger([&] { m_.evento_da_janela(*j, e); });
  }
  // The last window gone: the platform itself asks to exit, with no code.
  if (nenhuma) tratar_saida(std::nullopt);
}

void Nucleo::clique_na_bandeja(const EventoDaBandeja& e) {
  // With no handler set the event is dropped, as in the two methods below.
  if (m_.clique_na_bandeja) proteger([&] { m_.clique_na_bandeja(e); });
}

void Nucleo::item_do_menu(std::string_view id) {
  if (m_.menu_da_bandeja) proteger([&] { m_.menu_da_bandeja(id); });
}

void Nucleo::falha_do_webview(const FalhaDoWebView& f) {
  if (m_.falha_do_webview) proteger([&] { m_.falha_do_webview(f); });
}

}  // namespace quelmo::casca
