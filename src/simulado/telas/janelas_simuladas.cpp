// so::Janelas over the machine's processes, their windows' geometry and the displays' current modes.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "base/resumos.hpp"
#include "simulado/maquina/contexto.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

// Implements the window interface by looking up and editing the machine's state, and converts that
// state to and from JSON. A window exists only while some process lists it; its geometry sits
// apart, keyed by handle, so methods first search the processes here and only then ask for the
// geometry, which answers defaults when no entry is stored. Reads go through consultar, changes
// through mudar, and bookkeeping through anotar. End-of-session messages are queued in the same
// state, and a listener thread takes them out and hands them to its callback. Handle 0 means no
// window throughout.
const JanelaSimulada* achar_janela(const EstadoDaMaquina& e, std::uint64_t hwnd, std::uint32_t* pid = nullptr) {
  if (hwnd == 0) return nullptr;
  for (const auto& p : e.processos)
    for (const auto& w : p.janelas)
      if (w.hwnd == hwnd) {
        if (pid) *pid = p.pid;
        return &w;
      }
  return nullptr;
}

// Widened before subtracting: a rectangle from -2,000,000,000 to 2,000,000,000 is 4,000,000,000
// wide, which does not fit in 32 bits.
std::int64_t largura_de(const Retangulo& r) { return static_cast<std::int64_t>(r.direita) - r.esquerda; }
std::int64_t altura_de(const Retangulo& r) { return static_cast<std::int64_t>(r.baixo) - r.topo; }

// Each side is cut at 0 before multiplying. Without that, rectangles apart on both axes, say by 10
// and 10, would give -10 * -10 = 100 and look like an overlap. Spans 0..100 and 50..150 share 50.
std::int64_t sobreposicao(const Retangulo& a, const Retangulo& b) {
  const std::int64_t l = std::max<std::int64_t>(
      0, std::min<std::int64_t>(a.direita, b.direita) - std::max<std::int64_t>(a.esquerda, b.esquerda));
  const std::int64_t h =
      std::max<std::int64_t>(0, std::min<std::int64_t>(a.baixo, b.baixo) - std::max<std::int64_t>(a.topo, b.topo));
  return l * h;
}

// Distance between the rectangles' closest points, squared (0 when they touch or overlap).
std::int64_t distancia2(const Retangulo& a, const Retangulo& b) {
  // Gap between two spans on one axis: 0..100 and 130..200 give 30. With a vertical gap of 40 the
  // result is 30 * 30 + 40 * 40 = 2500. The square root is not needed, since the distances are
  // only compared with each other.
  auto eixo = [](std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) -> std::int64_t {
    if (a1 < b0) return b0 - a1;
    if (b1 < a0) return a0 - b1;
    return 0;
  };
  const std::int64_t dx = eixo(a.esquerda, a.direita, b.esquerda, b.direita);
  const std::int64_t dy = eixo(a.topo, a.baixo, b.topo, b.baixo);
  return dx * dx + dy * dy;
}

// Finds the stored entry or adds one filled with the defaults, so changing one field of a window
// without geometry keeps the ordinary frame for the rest. It does not test whether the window
// exists; callers do so first, or an entry for no window would remain. The reference holds only
// until the geometry list grows again.
GeometriaDeJanela& geometria_para_mudar(EstadoDasJanelas& j, std::uint64_t hwnd) {
  for (auto& g : j.geometrias)
    if (g.hwnd == hwnd) return g;
  j.geometrias.push_back(geometria_da_janela(j, hwnd));
  return j.geometrias.back();
}

// The virtual desktop: the union of the displays in it.
Retangulo area_de_trabalho_das_janelas(const HardwareSimulado& h) {
  std::optional<Retangulo> u;
  for (const auto& t : h.telas) {
    // Counts only displays that are part of the desktop, are not mirrors and have a current mode.
    if (!(t.estado & TELA_NA_AREA_DE_TRABALHO) || (t.estado & TELA_ESPELHO) || !t.atual) continue;
    const Retangulo m{t.atual->x, t.atual->y, t.atual->x + static_cast<std::int32_t>(t.atual->largura),
                      t.atual->y + static_cast<std::int32_t>(t.atual->altura)};
    // Seeded with the first display and not with an empty rectangle, which would drag the origin
    // into the union. Displays at 0..1920 and -1280..0 give -1280..1920. With no display at all
    // the answer is 1920 × 1080 at the origin.
    if (!u)
      u = m;
    else
      u = Retangulo{std::min(u->esquerda, m.esquerda), std::min(u->topo, m.topo), std::max(u->direita, m.direita),
                    std::max(u->baixo, m.baixo)};
  }
  return u.value_or(Retangulo{0, 0, 1920, 1080});
}

// The hidden window in this process's entry of the machine, and a thread that hands its waiting
// messages to the callback, one at a time, taking each off the queue only once the callback returned.
// Between messages the thread sleeps until the machine's folder changes: the operator's tool (another
// process) and this one alike rewrite the state file there, and nothing else brings a message.
class EscutaSimulada : public EscutaDoFimDaSessao {
 public:
  // The watch is opened before the thread starts, so the loop sees the descriptors in their final
  // state and a change made after this point is noticed. The window must already be in the
  // machine, since this class only removes it.
  EscutaSimulada(std::shared_ptr<ContextoDaPlataforma> c, std::uint64_t hwnd, AoFimDaSessao f)
      : c_(std::move(c)), hwnd_(hwnd), f_(std::move(f)) {
    abrir_aviso();
    thread_ = std::thread([this] { laco(); });
  }

  // Stops the thread first and only then removes the window and the messages still waiting for it.
  // Because it joins, it blocks until a running callback returns, and it must not be run from
  // inside that callback.
  ~EscutaSimulada() override {
    {
      // Set under the mutex so that the timed wait cannot test the flag, miss the notification and
      // then sleep on. The two wake-ups after it serve the two ways of sleeping: the condition
      // variable and poll.
      std::lock_guard g(trava_);
      parar_ = true;
    }
    cv_.notify_all();
    if (parada_ >= 0) {
      const std::uint64_t um = 1;
      (void)!::write(parada_, &um, sizeof um);
    }
    thread_.join();
    // Closed only after the join: the thread may be reading or polling these descriptors until
    // then.
    for (int fd : {aviso_, parada_})
      if (fd >= 0) ::close(fd);
    (void)c_->maquina->anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      std::erase_if(e.janelas.mensagens, [&](const MensagemPendente& m) { return m.hwnd == hwnd_; });
      for (auto& p : e.processos)
        std::erase_if(p.janelas, [&](const JanelaSimulada& w) { return w.hwnd == hwnd_; });
      return {};
    });
  }

 private:
  // Without a watch on the folder (the host refused one), the state is looked at this often instead.
  static constexpr Duracao PASSO = std::chrono::milliseconds(100);

  // All or nothing: either both descriptors are open and the folder is watched, or both are -1 and
  // the loop falls back to timed looks. The folder is watched and not the state file, because a
  // rename puts a new file in its place and a watch on the old one would not see later rewrites.
  void abrir_aviso() {
    // Non-blocking, because the draining loop below ends only when a read finds nothing left.
    aviso_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    parada_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // A rewrite ends in a rename onto the state file; an edit in place ends in its close.
    if (aviso_ >= 0 && parada_ >= 0 &&
        ::inotify_add_watch(aviso_, c_->maquina->pasta().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) >= 0)
      return;
    for (int* fd : {&aviso_, &parada_})
      if (*fd >= 0) {
        ::close(*fd);
        *fd = -1;
      }
  }

  // Drops the changes seen so far: the look that follows covers them.
  void esvaziar_aviso() {
    // Aligned for the records the kernel writes, whose contents are ignored: that something
    // changed is all the loop needs.
    alignas(inotify_event) char lidos[4096];
    while (::read(aviso_, lidos, sizeof lidos) > 0) {
    }
  }

  void laco() {
    for (;;) {
      {
        std::unique_lock l(trava_);
        if (parar_) return;
      }
      // Draining must come before the look. A change that lands between the two stays queued and
      // makes poll return at once; drained after the look, it would be lost and its message would
      // wait for the next unrelated write.
      if (aviso_ >= 0) esvaziar_aviso();
      const auto proxima = c_->maquina->consultar([&](const EstadoDaMaquina& e) -> std::optional<MensagemPendente> {
        for (const auto& m : e.janelas.mensagens)
          if (m.hwnd == hwnd_) return m;
        return std::nullopt;
      });
      if (proxima) {
        // Called with a copy of the message and outside any callback on the machine. The stop flag
        // is tested again before the next message, so destruction takes effect between two
        // deliveries.
        f_(proxima->mensagem, static_cast<std::uintptr_t>(proxima->wparam));
        (void)c_->maquina->anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
          // Searched again by value, since the list may have changed while the callback ran. Of
          // two equal messages only the first is erased, and the other is delivered on the next
          // round.
          auto it = std::find(e.janelas.mensagens.begin(), e.janelas.mensagens.end(), *proxima);
          if (it != e.janelas.mensagens.end()) e.janelas.mensagens.erase(it);
          return {};
        });
        // Goes straight back to look for another message instead of sleeping, so a queue is
        // emptied without waiting for further changes.
        continue;
      }
      if (aviso_ >= 0) {
        // Sleeps without a time limit. The destructor's write leaves the second descriptor
        // readable, as nothing ever reads it, so the wake-up works even if it came before poll. A
        // signal merely restarts the wait. Waking for an unrelated change, or for this thread's
        // own write, costs one more look.
        pollfd fds[2] = {{aviso_, POLLIN, 0}, {parada_, POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
        }
        continue;
      }
      std::unique_lock l(trava_);
      (void)c_->maquina->relogio().esperar(cv_, l, PASSO, [&] { return parar_; });
    }
  }

  std::shared_ptr<ContextoDaPlataforma> c_;
  std::uint64_t hwnd_;
  AoFimDaSessao f_;
  std::mutex trava_;
  std::condition_variable cv_;
  bool parar_ = false;
  int aviso_ = -1;   // inotify on the machine's folder
  int parada_ = -1;  // eventfd: the destructor's wake-up
  std::thread thread_;
};

class JanelasSimuladas : public Janelas {
 public:
  explicit JanelasSimuladas(std::shared_ptr<ContextoDaPlataforma> c) : c_(std::move(c)) {}

  std::uint64_t em_primeiro_plano() override {
    return c_->maquina->consultar([](const EstadoDaMaquina& e) -> std::uint64_t {
      // The window is gone (its program ended, or Windows restarted): the desktop has the foreground.
      return achar_janela(e, e.janelas.primeiro_plano) ? e.janelas.primeiro_plano : 0;
    });
  }

  // The foreground window leads when it still exists, and the loop skips it so that it is not
  // listed twice. The rest follow in the order of the processes and of each one's windows, hidden
  // ones included.
  std::vector<std::uint64_t> de_topo() override {
    return c_->maquina->consultar([](const EstadoDaMaquina& e) {
      std::vector<std::uint64_t> r;
      if (achar_janela(e, e.janelas.primeiro_plano)) r.push_back(e.janelas.primeiro_plano);
      for (const auto& p : e.processos)
        for (const auto& w : p.janelas)
          if (w.hwnd != e.janelas.primeiro_plano) r.push_back(w.hwnd);
      return r;
    });
  }

  bool visivel(std::uint64_t janela) override {
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) {
      const JanelaSimulada* w = achar_janela(e, janela);
      return w && w->visivel;
    });
  }

  std::uint32_t pid_da_janela(std::uint64_t janela) override {
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) {
      std::uint32_t pid = 0;
      return achar_janela(e, janela, &pid) ? pid : 0u;
    });
  }

  // The fault rule is consulted before the window is looked up, so it applies even to a handle
  // that does not exist. The monitor lookups go through this method and therefore find no monitor
  // while the rule makes it fail.
  ResultadoDoSo<Retangulo> retangulo(std::uint64_t janela) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "janelas.retangulo", std::to_string(janela)))
      return std::unexpected(*f);
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) -> ResultadoDoSo<Retangulo> {
      if (!achar_janela(e, janela)) return std::unexpected(ERRO_HANDLE_INVALIDO);
      return geometria_da_janela(e.janelas, janela).retangulo;
    });
  }

  // The frame takes its width on the left, right and bottom, and the caption takes the top. The
  // default window, 1280 × 800 with frame 8 and caption 31, has a client area of 1264 × 761. A
  // frame larger than the window gives 0, not a negative size. The origin is always 0,0, as client
  // coordinates are.
  ResultadoDoSo<Retangulo> retangulo_do_cliente(std::uint64_t janela) override {
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) -> ResultadoDoSo<Retangulo> {
      if (!achar_janela(e, janela)) return std::unexpected(ERRO_HANDLE_INVALIDO);
      const GeometriaDeJanela g = geometria_da_janela(e.janelas, janela);
      if (!g.medivel) return std::unexpected(ERRO_ACESSO_NEGADO);
      const auto l = std::max<std::int64_t>(0, largura_de(g.retangulo) - 2 * std::int64_t{g.borda});
      const auto a = std::max<std::int64_t>(0, altura_de(g.retangulo) - g.barra_de_titulo - std::int64_t{g.borda});
      return Retangulo{0, 0, static_cast<std::int32_t>(l), static_cast<std::int32_t>(a)};
    });
  }

  ResultadoDoSo<Ponto> cliente_para_tela(std::uint64_t janela, Ponto p) override {
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) -> ResultadoDoSo<Ponto> {
      if (!achar_janela(e, janela)) return std::unexpected(ERRO_HANDLE_INVALIDO);
      const GeometriaDeJanela g = geometria_da_janela(e.janelas, janela);
      if (!g.medivel) return std::unexpected(ERRO_ACESSO_NEGADO);
      // Shifts by the same frame and caption that retangulo_do_cliente subtracts, so the two must
      // change together. For the default window at 120,80, client point 0,0 is screen point
      // 128,111.
      return Ponto{g.retangulo.esquerda + g.borda + p.x, g.retangulo.topo + g.barra_de_titulo + p.y};
    });
  }

  bool existe(std::uint64_t janela) override {
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) { return achar_janela(e, janela) != nullptr; });
  }

  bool minimizada(std::uint64_t janela) override {
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) {
      return achar_janela(e, janela) && geometria_da_janela(e.janelas, janela).minimizada;
    });
  }

  bool maximizada(std::uint64_t janela) override {
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) {
      return achar_janela(e, janela) && geometria_da_janela(e.janelas, janela).maximizada;
    });
  }

  // Changes the rectangle alone; the minimised and maximised flags keep their values. Its fault
  // rule takes the handle in decimal as the target, like the one for reading the rectangle.
  ResultadoDoSo<void> posicionar(std::uint64_t janela, Retangulo r) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "janelas.posicionar", std::to_string(janela)))
      return std::unexpected(*f);
    return c_->maquina->mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      if (!achar_janela(e, janela)) return std::unexpected(ERRO_HANDLE_INVALIDO);
      geometria_para_mudar(e.janelas, janela).retangulo = r;
      return {};
    });
  }

  void mostrar(std::uint64_t janela, Mostrar como) override {
    (void)c_->maquina->mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      if (!achar_janela(e, janela)) return std::unexpected(ERRO_HANDLE_INVALIDO);
      GeometriaDeJanela& g = geometria_para_mudar(e.janelas, janela);
      // Both flags are assigned every time, so at most one is true afterwards and any other way of
      // showing clears both. The stored rectangle is not touched, which lets a restored window
      // return to its place.
      g.minimizada = como == Mostrar::Minimizar;
      g.maximizada = como == Mostrar::Maximizar;
      return {};
    });
  }

  // Compares the whole title, letter case included, and answers the first match in process order,
  // or 0.
  std::uint64_t achar_por_titulo(std::string_view titulo) override {
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) -> std::uint64_t {
      for (const auto& p : e.processos)
        for (const auto& w : p.janelas)
          if (w.titulo == titulo) return w.hwnd;
      return 0;
    });
  }

  // Answers false for an unknown window or when the change is refused. Neither visibility nor the
  // minimised flag is looked at or altered.
  bool trazer_para_frente(std::uint64_t janela) override {
    return c_->maquina
        ->mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
          if (!achar_janela(e, janela)) return std::unexpected(ERRO_HANDLE_INVALIDO);
          e.janelas.primeiro_plano = janela;
          return {};
        })
        .has_value();
  }

  // Only the id is recorded. Registering the same id again fails until desregistrar_atalho has
  // removed it.
  bool registrar_atalho(std::uint32_t id, std::uint32_t, std::uint32_t) override {
    return c_->maquina
        ->anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
          if (std::find(e.janelas.atalhos.begin(), e.janelas.atalhos.end(), id) != e.janelas.atalhos.end())
            return std::unexpected(ERRO_ACESSO_NEGADO);
          e.janelas.atalhos.push_back(id);
          return {};
        })
        .has_value();
  }

  void desregistrar_atalho(std::uint32_t id) override {
    (void)c_->maquina->anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      std::erase(e.janelas.atalhos, id);
      return {};
    });
  }

  // Reports whether the given id was pressed and takes every waiting press with it, so several
  // presses of one id give a single true. The search is repeated inside the write, because the
  // list may change after the first, read-only test.
  bool tratar_mensagens(std::uint32_t id) override {
    // Most calls find nothing waiting: no write then.
    if (c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.janelas.atalhos_apertados.empty(); }))
      return false;
    bool veio = false;
    (void)c_->maquina->anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      veio = std::find(e.janelas.atalhos_apertados.begin(), e.janelas.atalhos_apertados.end(), id) !=
             e.janelas.atalhos_apertados.end();
      e.janelas.atalhos_apertados.clear();
      return {};
    });
    return veio;
  }

  ResultadoDoSo<Retangulo> clip_do_cursor() override {
    // The stored clip is copied out first; only when there is none are the displays read to work
    // out the whole desktop.
    const auto clip = c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.janelas.clip_do_cursor; });
    if (clip) return *clip;
    return area_de_trabalho_das_janelas(ler_hardware(*c_->maquina));
  }

  ResultadoDoSo<void> prender_cursor(Retangulo r) override {
    const Retangulo tudo = area_de_trabalho_das_janelas(ler_hardware(*c_->maquina));
    return c_->maquina->anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      // Confining the cursor to the whole desktop is stored as no clip. A caller that saved
      // clip_do_cursor's answer and gives it back thus returns to the unconfined state, and the
      // desktop can grow later without a stale limit.
      e.janelas.clip_do_cursor = r == tudo ? std::nullopt : std::optional<Retangulo>(r);
      return {};
    });
  }

  bool iniciar_lupa() override {
    return c_->maquina
        ->anotar([](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
          e.janelas.lupa = true;
          return {};
        })
        .has_value();
  }

  bool mostrar_cursor_do_sistema(bool mostrar) override {
    return c_->maquina
        ->anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
          // Depends on iniciar_lupa having been called: without it the cursor's state is left
          // alone and the answer is false.
          if (!e.janelas.lupa) return std::unexpected(ERRO_NAO_SUPORTADO);
          e.janelas.cursor_escondido = !mostrar;
          return {};
        })
        .has_value();
  }

  void encerrar_lupa() override {
    (void)c_->maquina->anotar([](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      e.janelas.lupa = false;
      return {};
    });
  }

  std::optional<Retangulo> monitor_da_janela(std::uint64_t janela) override {
    const auto t = tela_da_janela(janela);
    if (!t) return std::nullopt;
    return t->first;
  }

  std::optional<std::string> dispositivo_do_monitor(std::uint64_t janela) override {
    const auto t = tela_da_janela(janela);
    if (!t) return std::nullopt;
    return t->second;
  }

  std::unique_ptr<EscutaDoFimDaSessao> ouvir_fim_da_sessao(AoFimDaSessao f) override {
    // Null comes back in three cases: an empty callback, no entry for this program's own process,
    // or a machine that did not take the note. Otherwise the caller owns the listener and listens
    // for as long as it keeps it.
    if (!f) return nullptr;
    std::uint64_t hwnd = 0;
    // Bookkeeping: a window of the program's own is no change to the machine a crash point counts.
    auto r = c_->maquina->anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      for (auto& p : e.processos) {
        if (p.pid != c_->pid_proprio) continue;
        JanelaSimulada w;
        // The handle is also kept outside the callback, for the listener needs it to recognise its
        // own messages. The class name set next is what pedir_fim_da_sessao searches for, and the
        // window stays invisible.
        w.hwnd = hwnd = 0x10000 + novo_id(e);
        w.classe = CLASSE_DA_JANELA_DO_FIM_DA_SESSAO;
        w.visivel = false;
        p.janelas.push_back(std::move(w));
        return {};
      }
      return std::unexpected(ERRO_HANDLE_INVALIDO);
    });
    if (!r) return nullptr;
    return std::make_unique<EscutaSimulada>(c_, hwnd, std::move(f));
  }

  bool botao_direito_apertado() override {
    return c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.janelas.botao_direito; });
  }

  bool sempre_por_cima(std::uint64_t janela) override {
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) {
      return achar_janela(e, janela) && geometria_da_janela(e.janelas, janela).sempre_por_cima;
    });
  }

 private:
  // The monitor with the largest overlap, else the nearest: its rectangle and device name.
  std::optional<std::pair<Retangulo, std::string>> tela_da_janela(std::uint64_t janela) {
    // Works on a copy of the rectangle and then reads the displays separately. An unknown window
    // ends here without a monitor.
    const auto r = retangulo(janela);
    if (!r) return std::nullopt;
    const HardwareSimulado h = ler_hardware(*c_->maquina);
    std::optional<std::pair<Retangulo, std::string>> melhor;
    std::int64_t melhor_area = -1;
    std::int64_t melhor_distancia = std::numeric_limits<std::int64_t>::max();
    for (const auto& t : h.telas) {
      if (!(t.estado & TELA_NA_AREA_DE_TRABALHO) || (t.estado & TELA_ESPELHO) || !t.atual) continue;
      const Retangulo m{t.atual->x, t.atual->y, t.atual->x + static_cast<std::int32_t>(t.atual->largura),
                        t.atual->y + static_cast<std::int32_t>(t.atual->altura)};
      const std::int64_t area = sobreposicao(*r, m);
      const std::int64_t distancia = distancia2(*r, m);
      // Starting from -1, the first usable display is accepted even with no overlap. A window at
      // 1800..2200 over monitors 0..1920 and 1920..3840 overlaps them by 120 and 280 columns, so
      // the second wins. Distance matters only while nothing overlaps, and on a tie the display
      // listed first stays.
      if (area > melhor_area || (area == 0 && melhor_area == 0 && distancia < melhor_distancia)) {
        melhor = std::make_pair(m, t.dispositivo);
        melhor_area = area;
        melhor_distancia = distancia;
      }
    }
    return melhor;
  }

  std::shared_ptr<ContextoDaPlataforma> c_;
};

using Json = nlohmann::ordered_json;

// Callers pass the path with its leading dot, or empty for the object itself, giving for instance
// campo $.janelas.geometrias[2].borda. It never returns, so the readers go on after a check as if
// the value were good.
[[noreturn]] void errar(const std::string& onde, const std::string& o_que) {
  throw std::runtime_error("campo $.janelas" + onde + ": " + o_que);
}

template <class T>
T inteiro(const Json& j, const char* nome, const std::string& onde, T padrao) {
  // An absent or null field gives the default, while one of the wrong kind or out of range throws.
  // A number with a fraction part, such as 1.0, is refused too.
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return padrao;
  if (!it->is_number_integer()) errar(onde + "." + nome, "esperado um inteiro");
  // Unsigned numbers are checked in their own type, since a 64-bit one may exceed the signed
  // range. Read as uint32, 4294967296 fails here and -1 fails in the signed branch below.
  if (it->is_number_unsigned()) {
    const auto u = it->get<std::uint64_t>();
    if (!std::in_range<T>(u)) errar(onde + "." + nome, "fora do intervalo");
    return static_cast<T>(u);
  }
  const auto v = it->get<std::int64_t>();
  if (!std::in_range<T>(v)) errar(onde + "." + nome, "fora do intervalo");
  return static_cast<T>(v);
}

// Absent means false, so it suits only flags whose default is false; medivel and the pointer's
// visivel default to true and are read separately.
bool booleano_das_janelas(const Json& j, const char* nome, const std::string& onde) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return false;
  if (!it->is_boolean()) errar(onde + "." + nome, "esperado verdadeiro ou falso");
  return it->get<bool>();
}

std::vector<std::uint32_t> ids_das_janelas(const Json& j, const char* nome) {
  std::vector<std::uint32_t> r;
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return r;
  if (!it->is_array()) errar(std::string(".") + nome, "esperada uma lista");
  for (const auto& n : *it) {
    if (!n.is_number_unsigned() || !std::in_range<std::uint32_t>(n.get<std::uint64_t>()))
      errar(std::string(".") + nome, "esperada uma lista de números de 32 bits");
    r.push_back(n.get<std::uint32_t>());
  }
  return r;
}

}  // namespace

// Answers a copy, and the defaults for a handle without an entry, whether or not such a window
// exists. With several entries for one handle the first counts.
GeometriaDeJanela geometria_da_janela(const EstadoDasJanelas& janelas, std::uint64_t hwnd) {
  for (const auto& g : janelas.geometrias)
    if (g.hwnd == hwnd) return g;
  return {hwnd, RETANGULO_PADRAO, BORDA_PADRAO, BARRA_PADRAO, true};
}

std::uint64_t abrir_janela(EstadoDaMaquina& e, std::uint32_t pid, Retangulo retangulo, bool primeiro_plano,
                           std::int32_t borda, std::int32_t barra_de_titulo, std::string titulo) {
  for (auto& p : e.processos) {
    if (p.pid != pid) continue;
    JanelaSimulada w;
    w.hwnd = 0x10000 + novo_id(e);
    // An untitled window takes the process's name.
    w.titulo = titulo.empty() ? p.nome : std::move(titulo);
    w.visivel = true;
    p.janelas.push_back(w);
    // Any leftover entry for this handle goes first, because lookups stop at the first match and
    // would answer the old rectangle. The list thus holds one entry for the new window.
    std::erase_if(e.janelas.geometrias, [&](const GeometriaDeJanela& g) { return g.hwnd == w.hwnd; });
    e.janelas.geometrias.push_back({w.hwnd, retangulo, borda, barra_de_titulo, true});
    if (primeiro_plano) e.janelas.primeiro_plano = w.hwnd;
    return w.hwnd;
  }
  // No process has this pid: nothing was changed, and 0 stands for no window.
  return 0;
}

std::uint32_t abrir_programa_com_janela(EstadoDaMaquina& e, std::string nome, std::string caminho,
                                        std::int64_t agora_utc_ns, std::int64_t idade_s, Retangulo retangulo,
                                        bool primeiro_plano) {
  ProcessoSimulado p;
  p.pid = novo_id(e);
  p.nome = std::move(nome);
  p.caminho = std::move(caminho);
  p.usuario = e.usuario;
  // Seconds become nanoseconds: an age of 60 puts the start 60,000,000,000 ns before the given
  // moment.
  p.inicio_utc_ns = agora_utc_ns - idade_s * 1'000'000'000;
  // The program becomes a child of Explorer, as if the person had started it from the desktop;
  // with several, the last one listed is taken. Without one the parent keeps its default.
  for (const auto& q : e.processos)
    if (mesmo_nome(q.nome, "explorer.exe")) p.pai = q.pid;
  p.threads.resize(4);
  for (auto& t : p.threads) t.tid = novo_id(e);
  p.memoria_bytes = 2ull << 30;
  const std::uint32_t pid = p.pid;
  // The process must be in the list before its window is opened, since abrir_janela searches there
  // by pid. The pid was copied beforehand because p is moved from here.
  e.processos.push_back(std::move(p));
  abrir_janela(e, pid, retangulo, primeiro_plano);
  return pid;
}

std::size_t pedir_fim_da_sessao(EstadoDaMaquina& e, bool cancelada) {
  std::size_t n = 0;
  for (const auto& p : e.processos)
    for (const auto& w : p.janelas) {
      if (w.classe != CLASSE_DA_JANELA_DO_FIM_DA_SESSAO) continue;
      // The question is queued before the outcome, and listeners take the oldest first, so each
      // window hears them in that order. Two listening windows give four messages and an answer of
      // 2. This only queues; delivery happens on the listeners' own threads.
      e.janelas.mensagens.push_back({w.hwnd, MENSAGEM_PEDE_FIM_DA_SESSAO, 0});
      e.janelas.mensagens.push_back({w.hwnd, MENSAGEM_FIM_DA_SESSAO, cancelada ? 0u : 1u});
      ++n;
    }
  return n;
}

bool fechar_processo(EstadoDaMaquina& e, std::uint32_t pid) {
  auto it =
      std::find_if(e.processos.begin(), e.processos.end(), [&](const ProcessoSimulado& p) { return p.pid == pid; });
  if (it == e.processos.end()) return false;
  // Everything keyed by the windows' handles goes before the process, whose window list is what
  // names them. Messages left behind would have no window to take them, and leftover geometry
  // could be matched by handle later. Child processes are not touched.
  for (const auto& w : it->janelas) {
    std::erase_if(e.janelas.geometrias, [&](const GeometriaDeJanela& g) { return g.hwnd == w.hwnd; });
    if (e.janelas.primeiro_plano == w.hwnd) e.janelas.primeiro_plano = 0;
    std::erase_if(e.janelas.mensagens, [&](const MensagemPendente& m) { return m.hwnd == w.hwnd; });
  }
  e.processos.erase(it);
  return true;
}

namespace {

// Writes position always, visibility only when false and the shape only when one is set, matching
// what ponteiro_de_json assumes for absent fields. The shape's bytes become a hexadecimal string.
Json ponteiro_para_json(const PonteiroSimulado& p) {
  Json r{{"x", p.x}, {"y", p.y}};
  if (!p.visivel) r["visivel"] = false;
  if (p.forma) {
    const FormaDoPonteiroSimulada& f = *p.forma;
    r["forma"] = {{"tipo", f.tipo},       {"largura", f.largura},   {"altura", f.altura},
                  {"passo", f.passo},     {"quente_x", f.quente_x}, {"quente_y", f.quente_y},
                  {"bytes", base::hex(f.bytes)}};
  }
  return r;
}

PonteiroSimulado ponteiro_de_json(const Json& j) {
  PonteiroSimulado p;
  if (!j.is_object()) errar(".ponteiro", "esperado um objeto");
  p.x = inteiro<std::int32_t>(j, "x", ".ponteiro", 0);
  p.y = inteiro<std::int32_t>(j, "y", ".ponteiro", 0);
  if (auto v = j.find("visivel"); v != j.end() && !v->is_null()) {
    if (!v->is_boolean()) errar(".ponteiro.visivel", "esperado verdadeiro ou falso");
    p.visivel = v->get<bool>();
  }
  if (auto f = j.find("forma"); f != j.end() && !f->is_null()) {
    if (!f->is_object()) errar(".ponteiro.forma", "esperado um objeto");
    // The sizes and the bytes are read independently and not compared, so an inconsistent shape
    // survives loading as the tests may want it.
    FormaDoPonteiroSimulada x;
    const std::string onde = ".ponteiro.forma";
    x.tipo = inteiro<std::uint32_t>(*f, "tipo", onde, 1);
    x.largura = inteiro<std::uint32_t>(*f, "largura", onde, 0);
    x.altura = inteiro<std::uint32_t>(*f, "altura", onde, 0);
    x.passo = inteiro<std::uint32_t>(*f, "passo", onde, 0);
    x.quente_x = inteiro<std::int32_t>(*f, "quente_x", onde, 0);
    x.quente_y = inteiro<std::int32_t>(*f, "quente_y", onde, 0);
    const auto b = f->find("bytes");
    if (b != f->end() && !b->is_null()) {
      if (!b->is_string()) errar(onde + ".bytes", "esperado hexadecimal");
      const std::string& h = b->get_ref<const std::string&>();
      // Two digits make a byte, so an odd length is refused before any digit is read; this also
      // keeps the loop's i + 1 within the string. An empty string gives no bytes.
      if (h.size() % 2) errar(onde + ".bytes", "esperado hexadecimal");
      const auto digito = [&](char c) -> std::uint8_t {
        if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
        errar(onde + ".bytes", "esperado hexadecimal");
      };
      // The first digit is the high half, in either letter case: a3 gives 10 * 16 + 3 = 163.
      for (std::size_t i = 0; i < h.size(); i += 2)
        x.bytes.push_back(static_cast<std::uint8_t>(digito(h[i]) << 4 | digito(h[i + 1])));
    }
    p.forma = std::move(x);
  }
  return p;
}

}  // namespace

const FormaDoPonteiroSimulada& seta_padrao() {
  // Built on the first call and shared afterwards, so the reference stays valid for the rest of
  // the program.
  static const FormaDoPonteiroSimulada seta = [] {
    FormaDoPonteiroSimulada f;
    f.tipo = 1;
    f.largura = 32;
    // The height counts both masks, 32 rows each: the first 128 bytes are the AND mask and the
    // next 128 the XOR mask. Black needs 0 in both, which is what the bytes start as.
    f.altura = 64;
    f.passo = 4;
    f.bytes.assign(64 * 4, 0);
    // A right triangle 12 wide and 19 tall: black rim, white inside, the screen shows elsewhere.
    for (std::uint32_t y = 0; y < 32; ++y)
      for (std::uint32_t x = 0; x < 32; ++x) {
        // Row 10 reaches x = 6, since 6 * 19 = 114 is within 120 and 133 is not; row 18 reaches x
        // = 11, the full 12 columns.
        const bool dentro = y < 19 && x * 19 <= y * 12;
        // The rim is the left column, the last row and the last pixel of each row. In row 10 that
        // leaves columns 1 to 5 white.
        const bool borda = dentro && (x == 0 || y == 18 || (x + 1) * 19 > y * 12);
        // The leftmost pixel is the highest bit of its byte: x = 10 is bit 0x20 of the row's
        // second byte.
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
        if (!dentro) f.bytes[y * 4 + x / 8] |= bit;                    // AND 1: the screen stays
        if (dentro && !borda) f.bytes[(32 + y) * 4 + x / 8] |= bit;    // XOR 1: white
      }
    return f;
  }();
  return seta;
}

Json janelas_para_json(const EstadoDasJanelas& j) {
  Json geometrias = Json::array();
  for (const auto& g : j.geometrias)
    geometrias.push_back(
        {{"hwnd", g.hwnd},
         {"retangulo", {g.retangulo.esquerda, g.retangulo.topo, g.retangulo.direita, g.retangulo.baixo}},
         {"borda", g.borda},
         {"barra_de_titulo", g.barra_de_titulo},
         {"medivel", g.medivel},
         {"minimizada", g.minimizada},
         {"maximizada", g.maximizada}});
  // Added in a second pass, only where true, relying on the array having the same order as the
  // list.
  for (std::size_t i = 0; i < j.geometrias.size(); ++i)
    if (j.geometrias[i].sempre_por_cima) geometrias[i]["sempre_por_cima"] = true;
  Json r{{"primeiro_plano", j.primeiro_plano}, {"geometrias", std::move(geometrias)}};
  // From here on a member is written only when it differs from its default. The reader fills the
  // same defaults for absent members, so a state survives writing and reading.
  if (!j.atalhos.empty()) r["atalhos"] = j.atalhos;
  if (!j.atalhos_apertados.empty()) r["atalhos_apertados"] = j.atalhos_apertados;
  if (j.clip_do_cursor) {
    const Retangulo& c = *j.clip_do_cursor;
    r["clip_do_cursor"] = {c.esquerda, c.topo, c.direita, c.baixo};
  }
  if (j.lupa) r["lupa"] = true;
  if (j.cursor_escondido) r["cursor_escondido"] = true;
  if (j.botao_direito) r["botao_direito"] = true;
  if (j.ponteiro != PonteiroSimulado{}) r["ponteiro"] = ponteiro_para_json(j.ponteiro);
  if (!j.mensagens.empty()) {
    Json mensagens = Json::array();
    for (const auto& m : j.mensagens) mensagens.push_back({m.hwnd, m.mensagem, m.wparam});
    r["mensagens"] = std::move(mensagens);
  }
  return r;
}

void janelas_de_json(const Json& j, EstadoDasJanelas& destino) {
  // No member in the file leaves the destination as it was, whereas an empty object resets it to
  // the defaults.
  if (j.is_null()) return;
  if (!j.is_object()) errar("", "esperado um objeto");
  // Everything is read into a local state and moved to the destination at the end, so a field that
  // throws halfway leaves the caller's state unchanged.
  EstadoDasJanelas e;
  e.primeiro_plano = inteiro<std::uint64_t>(j, "primeiro_plano", "", 0);
  if (auto it = j.find("geometrias"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) errar(".geometrias", "esperada uma lista");
    std::size_t i = 0;
    for (const auto& g : *it) {
      const std::string onde = ".geometrias[" + std::to_string(i++) + "]";
      if (!g.is_object()) errar(onde, "esperado um objeto");
      GeometriaDeJanela x;
      x.hwnd = inteiro<std::uint64_t>(g, "hwnd", onde, 0);
      auto r = g.find("retangulo");
      // The rectangle is the one required field of an entry, in the order left, top, right,
      // bottom.
      if (r == g.end() || !r->is_array() || r->size() != 4)
        errar(onde + ".retangulo", "esperada uma lista de quatro inteiros");
      std::int32_t lados[4] = {};
      for (std::size_t k = 0; k < 4; ++k) {
        const Json& n = (*r)[k];
        // The check picks the number's own signedness first, so a large unsigned value is not
        // mistaken for a negative one; after it, the signed read below is exact.
        if (!n.is_number_integer() || (n.is_number_unsigned() ? !std::in_range<std::int32_t>(n.get<std::uint64_t>())
                                                              : !std::in_range<std::int32_t>(n.get<std::int64_t>())))
          errar(onde + ".retangulo", "esperada uma lista de quatro inteiros de 32 bits");
        lados[k] = static_cast<std::int32_t>(n.get<std::int64_t>());
      }
      x.retangulo = {lados[0], lados[1], lados[2], lados[3]};
      // Absent frame sizes mean 0 here, a borderless window. The 8 and 31 of the ordinary frame
      // apply only to a window with no entry at all.
      x.borda = inteiro<std::int32_t>(g, "borda", onde, 0);
      x.barra_de_titulo = inteiro<std::int32_t>(g, "barra_de_titulo", onde, 0);
      if (auto m = g.find("medivel"); m != g.end() && !m->is_null()) {
        if (!m->is_boolean()) errar(onde + ".medivel", "esperado verdadeiro ou falso");
        x.medivel = m->get<bool>();
      }
      x.minimizada = booleano_das_janelas(g, "minimizada", onde);
      x.maximizada = booleano_das_janelas(g, "maximizada", onde);
      x.sempre_por_cima = booleano_das_janelas(g, "sempre_por_cima", onde);
      e.geometrias.push_back(x);
    }
  }
  e.atalhos = ids_das_janelas(j, "atalhos");
  e.atalhos_apertados = ids_das_janelas(j, "atalhos_apertados");
  if (auto c = j.find("clip_do_cursor"); c != j.end() && !c->is_null()) {
    if (!c->is_array() || c->size() != 4) errar(".clip_do_cursor", "esperada uma lista de quatro inteiros");
    std::int32_t l[4] = {};
    for (std::size_t k = 0; k < 4; ++k) {
      if (!(*c)[k].is_number_integer()) errar(".clip_do_cursor", "esperada uma lista de quatro inteiros");
      l[k] = static_cast<std::int32_t>((*c)[k].get<std::int64_t>());
    }
    e.clip_do_cursor = Retangulo{l[0], l[1], l[2], l[3]};
  }
  e.lupa = booleano_das_janelas(j, "lupa", "");
  e.cursor_escondido = booleano_das_janelas(j, "cursor_escondido", "");
  e.botao_direito = booleano_das_janelas(j, "botao_direito", "");
  if (auto p = j.find("ponteiro"); p != j.end() && !p->is_null()) e.ponteiro = ponteiro_de_json(*p);
  if (auto ms = j.find("mensagens"); ms != j.end() && !ms->is_null()) {
    if (!ms->is_array()) errar(".mensagens", "esperada uma lista");
    for (const auto& m : *ms) {
      // Each message is three unsigned numbers, the middle one within 32 bits. The list's order is
      // the order of delivery, so it is kept as read.
      if (!m.is_array() || m.size() != 3 || !m[0].is_number_unsigned() || !m[1].is_number_unsigned() ||
          !m[2].is_number_unsigned() || !std::in_range<std::uint32_t>(m[1].get<std::uint64_t>()))
        errar(".mensagens", "esperada uma lista de [janela, mensagem, wparam]");
      e.mensagens.push_back({m[0].get<std::uint64_t>(), m[1].get<std::uint32_t>(), m[2].get<std::uint64_t>()});
    }
  }
  destino = std::move(e);
}

std::shared_ptr<Janelas> criar_janelas_simuladas(std::shared_ptr<ContextoDaPlataforma> c) {
  return std::make_shared<JanelasSimuladas>(std::move(c));
}

}  // namespace quelmo::so::simulado
