/*
 * Plays the generator's output window with a plain texture as its back buffer. The owner's abrir
 * checks the area, creates that texture and hands it to the window, which reports each step back
 * through anotar. A present also asks quer_quadro and, when pictures are wanted, copies the back
 * buffer into a readable texture and gives the bytes to guardar. The owner's lists and countdown
 * share one mutex, and the owner must outlive its windows, which hold a plain reference to it.
 */
#include "so/simulado/janela_do_gerador_simulada.hpp"

#include <chrono>

#include "so/simulado/hardware_simulado.hpp"
#include "so/simulado/maquina.hpp"

namespace quelmo::so::simulado {
namespace {

class JanelaDoGeradorNaMaquina final : public JanelaDoGerador {
 public:
  JanelaDoGeradorNaMaquina(JanelasDoGeradorSimuladas& dono, std::shared_ptr<DispositivoDaPlaca> placa, IdDaPlaca back_buffer,
                 const PedidoDaJanelaDoGerador& pedido, Relogio& relogio, Duracao periodo)
      : dono_(dono),
        placa_(std::move(placa)),
        back_buffer_(back_buffer),
        pedido_(pedido),
        relogio_(relogio),
        periodo_(periodo) {}
  // The window owns both textures and frees them before it notes the close. The read-back texture
  // exists only if a picture was wanted.
  ~JanelaDoGeradorNaMaquina() override {
    if (leitura_) placa_->liberar(leitura_);
    placa_->liberar(back_buffer_);
    dono_.anotar({.tipo = EventoDaJanelaDoGerador::Tipo::Fechou});
  }

  IdDaPlaca back_buffer() override { return back_buffer_; }
  bool tem_espera() override { return pedido_.com_espera; }
  // The swap chain frees its buffer at the display's next refresh.
  void esperar(Duracao limite) override {
    const Duracao agora = relogio_.monotonico();
    // Rounds up to the next multiple of the period. With a 16 ms period, a call at 40 ms aims at
    // 48, and one at exactly 48 aims at 64, so the wait is never zero.
    const Duracao proxima = (agora / periodo_ + 1) * periodo_;
    relogio_.dormir(std::min<Duracao>(limite, proxima - agora));
  }
  void mostrar(bool m) override {
    dono_.anotar({.tipo = m ? EventoDaJanelaDoGerador::Tipo::Mostrou : EventoDaJanelaDoGerador::Tipo::Escondeu});
  }
  void apresentar(std::uint32_t, NotaDoQuadro nota) override {
    const EventoDaJanelaDoGerador e{.tipo = EventoDaJanelaDoGerador::Tipo::Apresentou, .gerado = nota.gerado, .t = nota.t};
    // Noted before the picture is attempted, so a failed read-back loses the picture but not the
    // event.
    dono_.anotar(e);
    if (!dono_.quer_quadro()) return;
    const auto l = static_cast<std::uint32_t>(pedido_.area.direita - pedido_.area.esquerda);
    const auto a = static_cast<std::uint32_t>(pedido_.area.baixo - pedido_.area.topo);
    // Made at the first wanted picture and then reused. A failed creation leaves 0 here, so the
    // next wanted present tries again.
    if (!leitura_)
      leitura_ = placa_->criar_textura({.largura = l, .altura = a, .formato = formato(), .alvo = false, .leitura = true},
                                       {}, "leitura da janela")
                     .value_or(0);
    if (!leitura_) return;
    placa_->copiar(back_buffer_, {0, 0, l, a}, leitura_);
    auto bytes = placa_->ler(leitura_);
    if (!bytes) return;
    JanelasDoGeradorSimuladas::QuadroGuardado q{e, l, a, {}};
    q.bgra.resize(bytes->size());
    for (std::size_t i = 0; i < bytes->size(); ++i) q.bgra[i] = std::to_integer<std::uint8_t>((*bytes)[i]);
    dono_.guardar(std::move(q));
  }

 private:
  FormatoDaPlaca formato() const { return pedido_.hdr ? FormatoDaPlaca::Rgba16f : FormatoDaPlaca::Bgra8; }

  JanelasDoGeradorSimuladas& dono_;
  std::shared_ptr<DispositivoDaPlaca> placa_;
  IdDaPlaca back_buffer_;
  IdDaPlaca leitura_ = 0;
  PedidoDaJanelaDoGerador pedido_;
  // Belongs to the machine, which the owner's maquina_ keeps alive.
  Relogio& relogio_;
  Duracao periodo_;
};

}  // namespace

ResultadoDaPlaca<std::unique_ptr<JanelaDoGerador>> JanelasDoGeradorSimuladas::abrir(
    std::shared_ptr<DispositivoDaPlaca> placa, const PedidoDaJanelaDoGerador& pedido) {
  const auto l = pedido.area.direita - pedido.area.esquerda, a = pedido.area.baixo - pedido.area.topo;
  if (!placa || l <= 0 || a <= 0) return std::unexpected("a janela do gerador não abriu: O parâmetro está incorreto.");
  const DescricaoDeTextura d{.largura = static_cast<std::uint32_t>(l), .altura = static_cast<std::uint32_t>(a),
                             .formato = pedido.hdr ? FormatoDaPlaca::Rgba16f : FormatoDaPlaca::Bgra8};
  auto bb = placa->criar_textura(d, {}, "back buffer");
  if (!bb) return std::unexpected("swap chain: " + bb.error());
  // The refresh of the display under the window's corner (60 Hz when none is found).
  std::uint32_t hz = 60;
  // Right and bottom edges are exclusive: on a 1920-wide display at x = 0, a corner at 1920
  // belongs to the next one. A display with hz 0 is passed over, which also keeps the division
  // below valid.
  for (const auto& t : ler_hardware(*maquina_).telas)
    if (t.atual && pedido.area.esquerda >= t.atual->x && pedido.area.topo >= t.atual->y &&
        pedido.area.esquerda < t.atual->x + static_cast<std::int32_t>(t.atual->largura) &&
        pedido.area.topo < t.atual->y + static_cast<std::int32_t>(t.atual->altura) && t.atual->hz)
      hz = t.atual->hz;
  // Noted before the window exists, so this event comes ahead of the ones the window reports.
  anotar({.tipo = EventoDaJanelaDoGerador::Tipo::Abriu, .area = pedido.area});
  return std::unique_ptr<JanelaDoGerador>(std::make_unique<JanelaDoGeradorNaMaquina>(
      *this, std::move(placa), *bb, pedido, maquina_->relogio(), Duracao(std::chrono::seconds(1)) / hz));
}

void JanelasDoGeradorSimuladas::anotar(EventoDaJanelaDoGerador e) {
  // The clock is read before the lock, so trava_ is not held during the call into the machine.
  e.quando = std::chrono::duration<double>(maquina_->relogio().monotonico()).count();
  std::lock_guard t(trava_);
  // At 20,000 events the oldest 10,000 go in one erase, so the cost of shifting the vector is paid
  // rarely.
  if (eventos_.size() >= 20000) eventos_.erase(eventos_.begin(), eventos_.begin() + 10000);
  eventos_.push_back(e);
}

std::vector<EventoDaJanelaDoGerador> JanelasDoGeradorSimuladas::eventos() const {
  std::lock_guard t(trava_);
  return eventos_;
}

// Starts a new count and drops the earlier pictures; what was left of the old count is not added.
// Zero stops the keeping.
void JanelasDoGeradorSimuladas::guardar_quadros(std::size_t n) {
  std::lock_guard t(trava_);
  a_guardar_ = n;
  guardados_.clear();
}

bool JanelasDoGeradorSimuladas::quer_quadro() {
  std::lock_guard t(trava_);
  return a_guardar_ > 0;
}

void JanelasDoGeradorSimuladas::guardar(QuadroGuardado q) {
  std::lock_guard t(trava_);
  // Checked again because the count may have changed since quer_quadro, while the window was
  // reading the card.
  if (a_guardar_ == 0) return;
  --a_guardar_;
  guardados_.push_back(std::move(q));
}

std::vector<JanelasDoGeradorSimuladas::QuadroGuardado> JanelasDoGeradorSimuladas::quadros_guardados() const {
  std::lock_guard t(trava_);
  return guardados_;
}

}  // namespace quelmo::so::simulado
