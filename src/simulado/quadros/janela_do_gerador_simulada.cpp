/*
 * Plays the part of the generator's output window with a texture as its back buffer. Opening
 * creates that texture and a window object that reports what is done with it to its owner, which
 * keeps a bounded event list and passes presents and visibility changes on to the machine. On a
 * present the window first reports the event, then asks whether a picture is wanted, and reads the
 * texture back just in that case. One mutex in the owner guards the events and the kept pictures,
 * while pictures for the disk go through the machine folder and its state counter.
 */
#include "simulado/quadros/janela_do_gerador_simulada.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/quadros/imagem_png.hpp"
#include "simulado/maquina/maquina.hpp"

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
  // The owner is held by reference and is told of the closing here, so it must outlive its
  // windows. Closing a window that was showing also puts a hidden entry into the machine state.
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
    // The division drops the fraction, which gives the next multiple of the period. With a period
    // of 10 and a clock at 25 the wake is at 30, after 5; exactly at 30 it is a whole period
    // later, at 40.
    const Duracao proxima = (agora / periodo_ + 1) * periodo_;
    relogio_.dormir(std::min<Duracao>(limite, proxima - agora));
  }
  void mostrar(bool m) override {
    dono_.anotar({.tipo = m ? EventoDaJanelaDoGerador::Tipo::Mostrou : EventoDaJanelaDoGerador::Tipo::Escondeu});
  }
  void apresentar(std::uint32_t, NotaDoQuadro nota) override {
    const EventoDaJanelaDoGerador e{.tipo = EventoDaJanelaDoGerador::Tipo::Apresentou, .gerado = nota.gerado, .t = nota.t};
    dono_.anotar(e);
    if (!dono_.quer_quadro()) return;
    const auto l = static_cast<std::uint32_t>(pedido_.area.direita - pedido_.area.esquerda);
    const auto a = static_cast<std::uint32_t>(pedido_.area.baixo - pedido_.area.topo);
    // The readable texture is created at the first present whose picture is wanted and reused
    // after that. A failed creation leaves 0, so the next wanted present tries again.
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
    // In HDR the `bgra` bytes are RGBA16F as read from the card; the flag tells the writer which
    // converter to use.
    dono_.guardar(std::move(q), pedido_.hdr);
  }

 private:
  FormatoDaPlaca formato() const { return pedido_.hdr ? FormatoDaPlaca::Rgba16f : FormatoDaPlaca::Bgra8; }

  JanelasDoGeradorSimuladas& dono_;
  std::shared_ptr<DispositivoDaPlaca> placa_;
  IdDaPlaca back_buffer_;
  IdDaPlaca leitura_ = 0;
  PedidoDaJanelaDoGerador pedido_;
  Relogio& relogio_;
  Duracao periodo_;
};

}  // namespace

ResultadoDaPlaca<std::unique_ptr<JanelaDoGerador>> JanelasDoGeradorSimuladas::abrir(
    std::shared_ptr<DispositivoDaPlaca> placa, const PedidoDaJanelaDoGerador& pedido) {
  const auto l = pedido.area.direita - pedido.area.esquerda, a = pedido.area.baixo - pedido.area.topo;
  // A missing card or an area without positive width and height is refused before the casts to
  // unsigned below.
  if (!placa || l <= 0 || a <= 0) return std::unexpected("a janela do gerador não abriu: O parâmetro está incorreto.");
  const DescricaoDeTextura d{.largura = static_cast<std::uint32_t>(l), .altura = static_cast<std::uint32_t>(a),
                             .formato = pedido.hdr ? FormatoDaPlaca::Rgba16f : FormatoDaPlaca::Bgra8};
  auto bb = placa->criar_textura(d, {}, "back buffer");
  if (!bb) return std::unexpected("swap chain: " + bb.error());
  // The refresh of the display under the window's corner (60 Hz when none is found).
  std::uint32_t hz = 60;
  for (const auto& t : ler_hardware(*maquina_).telas)
    if (t.atual && pedido.area.esquerda >= t.atual->x && pedido.area.topo >= t.atual->y &&
        pedido.area.esquerda < t.atual->x + static_cast<std::int32_t>(t.atual->largura) &&
        pedido.area.topo < t.atual->y + static_cast<std::int32_t>(t.atual->altura) && t.atual->hz)
      hz = t.atual->hz;
  anotar({.tipo = EventoDaJanelaDoGerador::Tipo::Abriu, .area = pedido.area});
  return std::unique_ptr<JanelaDoGerador>(std::make_unique<JanelaDoGeradorNaMaquina>(
      *this, std::move(placa), *bb, pedido, maquina_->relogio(), Duracao(std::chrono::seconds(1)) / hz));
}

void JanelasDoGeradorSimuladas::anotar(EventoDaJanelaDoGerador e) {
  using Tipo = EventoDaJanelaDoGerador::Tipo;
  e.quando = std::chrono::duration<double>(maquina_->relogio().monotonico()).count();
  // Done before the lock is taken; the present goes to the machine whether or not a picture is
  // wanted.
  if (e.tipo == Tipo::Apresentou) maquina_->anotar_apresentacao(pid_, maquina_->relogio().qpc());
  bool mudou = false;
  {
    std::lock_guard t(trava_);
    if (eventos_.size() >= 20000) eventos_.erase(eventos_.begin(), eventos_.begin() + 10000);
    eventos_.push_back(e);
    // Opening counts as showing. Open followed by show therefore gives one change, and a repeated
    // hide gives none.
    if (e.tipo != Tipo::Apresentou) {
      const bool m = e.tipo == Tipo::Abriu || e.tipo == Tipo::Mostrou;
      mudou = m != mostrada_;
      mostrada_ = m;
    }
  }
  if (!mudou) return;
  const bool m = e.tipo == Tipo::Abriu || e.tipo == Tipo::Mostrou;
  const std::int64_t agora = maquina_->agora_utc_ns();
  (void)maquina_->anotar([&](EstadoDaMaquina& estado) -> ResultadoDoSo<void> {
    auto& l = estado.quadros.janela_do_gerador;
    // The list stays at 400 entries or fewer by dropping the oldest 100. The cost is copied into
    // the entry, so a later change of the setting leaves past entries as they were.
    if (l.size() >= 400) l.erase(l.begin(), l.begin() + 100);
    l.push_back({pid_, agora, m, estado.quadros.custo_do_gerador_pct});
    return {};
  });
}

std::vector<EventoDaJanelaDoGerador> JanelasDoGeradorSimuladas::eventos() const {
  std::lock_guard t(trava_);
  return eventos_;
}

void JanelasDoGeradorSimuladas::guardar_quadros(std::size_t n) {
  std::lock_guard t(trava_);
  // A new request replaces what was left of the earlier one and discards its pictures.
  a_guardar_ = n;
  guardados_.clear();
}

bool JanelasDoGeradorSimuladas::quer_quadro() {
  std::lock_guard t(trava_);
  // The state is looked at no more than ten times a second of the machine's clock.
  const double agora = std::chrono::duration<double>(maquina_->relogio().monotonico()).count();
  // While pictures are still owed to the disk the state is read at each present, without waiting
  // for the tenth of a second, so the count is current. A negative time means it has not been read
  // yet.
  if (conferido_ < 0 || agora - conferido_ >= 0.1 || a_gravar_ > 0) {
    conferido_ = agora;
    a_gravar_ = maquina_->consultar([](const EstadoDaMaquina& e) { return e.quadros.quadros_a_gravar; });
  }
  return a_gravar_ > 0 || a_guardar_ > 0;
}

void JanelasDoGeradorSimuladas::guardar(QuadroGuardado q, bool hdr) {
  std::lock_guard t(trava_);
  // The disk copy comes first because the branch below moves the picture away.
  if (a_gravar_ > 0) gravar_no_disco(q, hdr);
  if (a_guardar_ > 0) {
    --a_guardar_;
    guardados_.push_back(std::move(q));
  }
}

std::vector<JanelasDoGeradorSimuladas::QuadroGuardado> JanelasDoGeradorSimuladas::quadros_guardados() const {
  std::lock_guard t(trava_);
  return guardados_;
}

// With `trava_` held.
void JanelasDoGeradorSimuladas::gravar_no_disco(const QuadroGuardado& q, bool hdr) {
  namespace fs = std::filesystem;
  const fs::path pasta = fs::path(maquina_->pasta()) / "quadros";
  std::error_code ec;
  fs::create_directories(pasta, ec);
  const fs::path indice = pasta / "indice.json";
  auto lista = nlohmann::ordered_json::array();
  if (std::ifstream f(indice); f) {
    std::stringstream ss;
    ss << f.rdbuf();
    // Parsing without exceptions: an index that is unreadable or not a list is replaced by a new
    // list.
    auto lido = nlohmann::ordered_json::parse(ss.str(), nullptr, false);
    if (lido.is_array()) lista = std::move(lido);
  }
  // The number follows the entry's place, counting entries without a picture: with three entries
  // in the index the next name is 000004.png.
  const std::string nome = fmt::format("{:06}.png", lista.size() + 1);
  const std::string png = hdr ? png_de_rgba16f(q.largura, q.altura, q.bgra) : png_de_bgra8(q.largura, q.altura, q.bgra);
  const auto escrever = [](const fs::path& caminho, std::string_view bytes) {
    // Written beside the target and then renamed over it, so the final name does not show a file
    // still being written. When the write reports failure the earlier file stays.
    const fs::path tmp = caminho.string() + ".tmp";
    {
      std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
      f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!f) return;
    }
    std::error_code e;
    fs::rename(tmp, caminho, e);
  };
  nlohmann::ordered_json entrada{{"arquivo", png.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(nome)},
                                 {"gerado", q.evento.gerado},
                                 {"t", q.evento.t},
                                 {"quando", q.evento.quando},
                                 {"largura", q.largura},
                                 {"altura", q.altura}};
  // A picture the card could not give back (the recording card keeps no pixels) has its entry only.
  if (!png.empty()) escrever(pasta / nome, png);
  // The entry is added after the picture's own write, so a reader of the index does not meet a
  // name before that write was tried.
  lista.push_back(std::move(entrada));
  escrever(indice, lista.dump(1));
  (void)maquina_->anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // The counter may have been lowered in the state meanwhile, so it is checked against zero
    // before the decrement, and the cached copy is then taken from the state.
    if (e.quadros.quadros_a_gravar > 0) --e.quadros.quadros_a_gravar;
    a_gravar_ = e.quadros.quadros_a_gravar;
    return {};
  });
}

}  // namespace quelmo::so::simulado
