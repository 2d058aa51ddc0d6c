/*
 * Imitates Windows desktop duplication on the machine's simulated displays. Opening a display
 * yields a duplication that polls the frame model on the machine's clock: an acquisition gathers
 * the games that presented since the previous look, adds pointer changes, draws the games' scenes
 * into one image and uploads it as a texture. The last instant, pointer and texture carry over
 * from one acquisition to the next, so acquisitions must follow one another and a pointer shape
 * has to be read before the next one. A mode change on the display ends the duplication for good,
 * and the caller must open another.
 */
#include "simulado/quadros/captura_simulada.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "simulado/quadros/cena.hpp"
#include "simulado/hardware/contadores_simulados.hpp"
#include "simulado/maquina/contexto.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "simulado/quadros/placa_gravadora.hpp"

namespace quelmo::so::simulado {
namespace {

using namespace std::chrono_literals;

// The client area of a process's first visible window, in screen coordinates.
std::optional<Retangulo> cliente_do_jogo(const EstadoDaMaquina& e, std::uint32_t pid) {
  for (const auto& p : e.processos) {
    if (p.pid != pid) continue;
    for (const auto& w : p.janelas) {
      if (!w.visivel) continue;
      const GeometriaDeJanela g = geometria_da_janela(e.janelas, w.hwnd);
      // The first visible window decides: when it is minimized there is no area, and later windows
      // are not tried.
      if (g.minimizada) return std::nullopt;
      // With a window from (100, 100) to (900, 700), a border of 8 and a title bar of 31, the
      // client area runs from (108, 131) to (892, 692).
      return Retangulo{g.retangulo.esquerda + g.borda, g.retangulo.topo + g.barra_de_titulo,
                       g.retangulo.direita - g.borda, g.retangulo.baixo - g.borda};
    }
  }
  return std::nullopt;
}

// A non-negative float as a half (round to nearest), for the FP16 desktop.
std::uint16_t para_meia(float f) {
  // Written as a negation so that NaN gives 0 as well, along with zero and negatives.
  if (!(f > 0)) return 0;
  int e = 0;
  const float m = std::frexp(f, &e);  // f = 2m · 2^(e−1), 2m in [1, 2)
  // Rebiases the exponent to the half's 15. For 1.0, frexp gives m = 0.5 and e = 1, so the
  // exponent is 15, the fraction 0 and the result 0x3C00.
  int expoente = e - 1 + 15;
  if (expoente <= 0) return static_cast<std::uint16_t>(std::lround(std::ldexp(f, 24)));  // subnormal, 2^-24 units
  long fracao = std::lround((2 * m - 1) * 1024);
  // Rounding can fill the ten fraction bits: 1.9999 gives 1024, which does not fit and carries
  // into the exponent, making exactly 2.0.
  if (fracao == 1024) fracao = 0, ++expoente;
  // Values too large become the biggest finite half, 65504, instead of infinity.
  if (expoente >= 31) return 0x7BFF;
  return static_cast<std::uint16_t>(expoente << 10 | fracao);
}

// An 8-bit SDR value on the FP16 desktop: linear light, SDR white at 1.0.
const std::array<std::uint16_t, 256>& meias_lineares() {
  // Built on first use and shared afterwards. The curve is a plain power of 2.2: 0 stays 0, 128
  // becomes about 0.22 and 255 becomes 1.0.
  static const auto t = [] {
    std::array<std::uint16_t, 256> r{};
    for (int v = 0; v < 256; ++v) r[v] = para_meia(std::pow(static_cast<float>(v) / 255.0f, 2.2f));
    return r;
  }();
  return t;
}

// One open duplication of one display. The mode, rectangle, rotation and format are fixed when it
// opens, which is why a later mode change cannot be followed and makes it lost.
class DuplicacaoSimulada final : public DuplicacaoDaTela {
 public:
  DuplicacaoSimulada(std::shared_ptr<ContextoDaPlataforma> c, std::string dispositivo, ModoDeTela modo,
                     Retangulo saida, GiroDaSaida giro, std::shared_ptr<DispositivoDaPlaca> placa,
                     FormatoDaTela formato)
      : c_(std::move(c)),
        placa_(std::move(placa)),
        dispositivo_(std::move(dispositivo)),
        modo_(modo),
        saida_(saida),
        giro_(giro),
        formato_(formato),
        desde_(c_->maquina->relogio().qpc()),
        conferido_(c_->maquina->relogio().monotonico()) {}
  ~DuplicacaoSimulada() override {
    // The texture belongs to the duplication, so an id obtained from textura() is of no use after
    // this.
    if (placa_ && textura_) placa_->liberar(textura_);
  }

  ResultadoDoSo<QuadroDaTela> adquirir(Duracao limite) override {
    Relogio& r = c_->maquina->relogio();
    if (perdida_ || modo_mudou()) return std::unexpected(ERRO_DXGI_ACESSO_PERDIDO);
    // The limit becomes a deadline on the machine's clock, so time spent in the passes of the loop
    // counts against it.
    const Duracao fim = r.monotonico() + limite;
    const std::int64_t f = std::max<std::int64_t>(1, r.qpc_frequencia());
    // The shape belongs to one acquisition. If this one brings no new shape, forma_do_ponteiro()
    // answers with an invalid call.
    forma_do_quadro_.reset();
    for (;;) {
      const std::int64_t agora = r.qpc();
      QuadroDaTela q;
      q.formato = formato_;
      // This updates the remembered pointer, and a change makes this same pass return, so no
      // change is swallowed by a pass that only waits.
      const bool ponteiro = olhar_o_ponteiro(q, agora);
      pintados_.clear();
      for (const auto& jogo : jogos_em_execucao(*c_->maquina)) {
        // Asks for the frames between the previous look and this one. Several frames of a game
        // merge into one update that carries the time of the last.
        const auto quadros = quadros_do_jogo(jogo, desde_, agora, f);
        if (quadros.empty()) continue;
        const auto area = c_->maquina->consultar([&](const EstadoDaMaquina& e) { return cliente_do_jogo(e, jogo.pid); });
        // A minimized game, or one with no visible window, contributes nothing to the desktop even
        // though it presented.
        if (!area) continue;
        q.ultima_apresentacao_qpc = std::max(q.ultima_apresentacao_qpc, quadros.back().apresentacao_qpc);
        // From screen to output coordinates: on an output starting at x = 1920, a client area at
        // 2000 begins at 80. The rectangle is not clipped and may reach past the output.
        const Retangulo sujo{area->esquerda - saida_.esquerda, area->topo - saida_.topo,
                             area->direita - saida_.esquerda, area->baixo - saida_.topo};
        q.sujos.push_back(sujo);
        // A game without a scene still marks its area as changed; it just has no picture to draw.
        if (!jogo.modelo.cena.empty())
          pintados_.push_back({jogo.pid, jogo.modelo.cena, sujo,
                               static_cast<double>(quadros.back().apresentacao_qpc) / static_cast<double>(f)});
      }
      // Moved on after the loop over the games, so they are measured over the same span and the
      // next pass starts where this one ended.
      desde_ = agora;
      // A frame with nothing but pointer news keeps the previous texture.
      if (q.ultima_apresentacao_qpc != 0) montar_a_imagem();
      if (q.ultima_apresentacao_qpc != 0 || ponteiro) return q;
      const Duracao resta = fim - r.monotonico();
      // The deadline is tested after a look, so a limit of zero still reports what is there
      // already.
      if (resta <= Duracao::zero()) return std::unexpected(ERRO_DXGI_ESPERA_ESGOTADA);
      r.dormir(std::min<Duracao>(resta, 1ms));
    }
  }

  // Nothing to give back: the texture stays until a later image replaces it or the duplication
  // goes.
  void liberar() override {}
  GiroDaSaida giro() override { return giro_; }
  IdDaPlaca textura() override { return textura_; }

  ResultadoDoSo<FormaLida> forma_do_ponteiro(std::span<std::uint8_t> buffer) override {
    if (!forma_do_quadro_) return std::unexpected(ERRO_DXGI_CHAMADA_INVALIDA);
    const FormaDoPonteiroSimulada& f = *forma_do_quadro_;
    // Nothing is copied and the shape is kept, so the caller can try again with the size given in
    // tamanho_da_forma.
    if (buffer.size() < f.bytes.size()) return std::unexpected(ERRO_DXGI_MAIS_DADOS);
    std::copy(f.bytes.begin(), f.bytes.end(), buffer.begin());
    return FormaLida{{f.tipo, f.largura, f.altura, f.passo, f.quente_x, f.quente_y},
                     static_cast<std::uint32_t>(f.bytes.size())};
  }

 private:
  // The pointer as Windows reports it to a duplication: its position whenever it moved (or its
  // visibility or hot spot changed) since the last frame, its shape whenever that changed; both on the
  // first frame. True when the frame has something of the pointer.
  bool olhar_o_ponteiro(QuadroDaTela& q, std::int64_t agora) {
    const PonteiroSimulado p = c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.janelas.ponteiro; });
    const FormaDoPonteiroSimulada& forma = p.forma ? *p.forma : seta_padrao();
    // The right and bottom edges are outside, so a pointer on the border between two outputs
    // belongs to one of them.
    const bool na_saida = p.x >= saida_.esquerda && p.x < saida_.direita && p.y >= saida_.topo && p.y < saida_.baixo;
    // The position is the top left corner of the shape, not its hot spot. With the pointer at
    // (2000, 50), a hot spot of (5, 5) and an output starting at (1920, 0), it is (75, 45).
    const PosicaoDoPonteiro pos{p.x - forma.quente_x - saida_.esquerda, p.y - forma.quente_y - saida_.topo,
                                p.visivel && na_saida};
    bool algo = false;
    if (!posicao_ || *posicao_ != pos) {
      posicao_ = pos;
      // At least 1, because Windows uses a time of 0 for "no pointer update in this frame".
      q.atualizacao_do_ponteiro_qpc = std::max<std::int64_t>(agora, 1);
      q.ponteiro = pos;
      algo = true;
    }
    if (!forma_ || *forma_ != forma) {
      forma_ = forma;
      // An empty shape is remembered and counts as news, but offers no bytes to fetch.
      if (!forma.bytes.empty()) {
        forma_do_quadro_ = forma;
        q.tamanho_da_forma = static_cast<std::uint32_t>(forma.bytes.size());
      }
      algo = true;
    }
    return algo;
  }

  struct Pintura {
    std::uint32_t pid;
    std::string cena;
    Retangulo area;  // in the output
    double segundos;
  };

  // The desktop image on the card: blank, made once, while no game on it has a picture; else the
  // pictures drawn only for the frame this capture takes.
  void montar_a_imagem() {
    // Without a card, frames still report times and areas, and textura() stays 0.
    if (!placa_) return;
    const auto W = static_cast<std::uint32_t>(saida_.direita - saida_.esquerda);
    const auto H = static_cast<std::uint32_t>(saida_.baixo - saida_.topo);
    if (pintados_.empty()) {
      // A blank desktop already on the card is used again; a painted one has to be replaced.
      if (textura_ && !pintada_) return;
      if (textura_) placa_->liberar(textura_);
      textura_ =
          placa_->criar_textura({.largura = W, .altura = H, .formato = formato_da_placa()}, {}, "area de trabalho")
              .value_or(0);
      pintada_ = false;
      return;
    }
    imagem_.resize(std::size_t{W} * H * 4);
    for (const Pintura& p : pintados_) {
      const auto l = static_cast<std::uint32_t>(std::max(p.area.direita - p.area.esquerda, 1));
      const auto a = static_cast<std::uint32_t>(std::max(p.area.baixo - p.area.topo, 1));
      auto& cena = cenas_[p.pid];
      // Scenes are kept per process and rebuilt when the window's size or the scene's name
      // changes.
      if (!cena || cena->largura() != l || cena->altura() != a || nomes_[p.pid] != p.cena) {
        const auto d = cena_pelo_nome(p.cena);
        if (!d) continue;
        cena = std::make_unique<Cena>(*d, l, a);
        nomes_[p.pid] = p.cena;
      }
      // Drawing straight into the image needs the whole area inside the output; otherwise it would
      // write outside the buffer. The stride is that of the output, not of the scene.
      if (p.area.esquerda >= 0 && p.area.topo >= 0 && p.area.direita <= static_cast<std::int32_t>(W) &&
          p.area.baixo <= static_cast<std::int32_t>(H)) {
        cena->desenhar(p.segundos, &imagem_[(std::size_t(p.area.topo) * W + std::size_t(p.area.esquerda)) * 4],
                       std::size_t{W} * 4);
        continue;
      }
      // Partly off the output: drawn whole, the visible rows copied.
      const auto todo = cena->quadro(p.segundos);
      for (std::int32_t y = std::max(p.area.topo, 0); y < std::min<std::int32_t>(p.area.baixo, H); ++y) {
        // Columns are clipped on both sides. An 800-wide area starting at -100 on a 1920-wide
        // output gives x0 = 0 and x1 = 700, copied from column 100 of the scene.
        const std::int32_t x0 = std::max(p.area.esquerda, 0), x1 = std::min<std::int32_t>(p.area.direita, W);
        if (x1 <= x0) break;
        std::memcpy(&imagem_[(std::size_t(y) * W + std::size_t(x0)) * 4],
                    &todo[(std::size_t(y - p.area.topo) * l + std::size_t(x0 - p.area.esquerda)) * 4],
                    std::size_t(x1 - x0) * 4);
      }
    }
    if (textura_) placa_->liberar(textura_);
    std::span<const std::byte> bytes = std::as_bytes(std::span(imagem_));
    if (formato_ == FormatoDaTela::Rgba16f) {
      // `bytes` becomes a view of this member buffer, which therefore has to stay untouched until
      // the texture is created.
      meias_.resize(imagem_.size());
      para_fp16_linear(imagem_, meias_);
      bytes = std::as_bytes(std::span(meias_));
    }
    // A failed creation leaves id 0, and the frame is still delivered.
    textura_ = placa_->criar_textura({.largura = W, .altura = H, .formato = formato_da_placa()}, bytes,
                                     "area de trabalho")
                   .value_or(0);
    pintada_ = true;
  }

  FormatoDaPlaca formato_da_placa() const {
    return formato_ == FormatoDaTela::Rgba16f ? FormatoDaPlaca::Rgba16f : FormatoDaPlaca::Bgra8;
  }

  // A mode change on the display loses the duplication for good, as Windows does. The display is
  // looked at no more than ten times a second of the machine's clock.
  bool modo_mudou() {
    const Duracao agora = c_->maquina->relogio().monotonico();
    // Between looks a mode change goes unnoticed, so a frame may still arrive up to 100 ms after
    // it.
    if (agora - conferido_ < 100ms) return false;
    conferido_ = agora;
    for (const auto& t : ler_hardware(*c_->maquina).telas)
      if (t.dispositivo == dispositivo_) perdida_ = !t.atual || *t.atual != modo_;
    return perdida_;
  }

  // Must stay ahead of desde_ and conferido_: members are initialised in the order declared, and
  // those two read the clock through it.
  std::shared_ptr<ContextoDaPlataforma> c_;
  std::shared_ptr<DispositivoDaPlaca> placa_;
  IdDaPlaca textura_ = 0;
  // Tells a texture with pictures from a blank one; only the blank one may be used again.
  bool pintada_ = false;
  std::vector<Pintura> pintados_;
  std::vector<std::uint8_t> imagem_;
  std::vector<std::uint16_t> meias_;  // the FP16 desktop, RGBA
  std::map<std::uint32_t, std::unique_ptr<Cena>> cenas_;
  std::map<std::uint32_t, std::string> nomes_;
  std::string dispositivo_;
  ModoDeTela modo_;
  Retangulo saida_;
  GiroDaSaida giro_;
  FormatoDaTela formato_;
  std::optional<PosicaoDoPonteiro> posicao_;      // as reported last
  std::optional<FormaDoPonteiroSimulada> forma_;  // likewise
  std::optional<FormaDoPonteiroSimulada> forma_do_quadro_;  // the shape the frame acquired last reports
  std::int64_t desde_;
  Duracao conferido_;
  bool perdida_ = false;
};

class CapturaSimulada final : public CapturaDaTela {
 public:
  explicit CapturaSimulada(std::shared_ptr<ContextoDaPlataforma> c) : c_(std::move(c)) {}

  // The old duplication takes only 8-bit desktops: an FP16 one comes converted.
  ResultadoDoSo<std::unique_ptr<DuplicacaoDaTela>> duplicar(std::string_view dispositivo,
                                                             std::shared_ptr<DispositivoDaPlaca> placa) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "captura.duplicar", dispositivo)) return std::unexpected(*f);
    return abrir(dispositivo, std::move(placa), [](bool) { return FormatoDaTela::Bgra8; });
  }

  // The desktop in its own format when the caller takes it, else converted to the first it takes.
  ResultadoDoSo<std::unique_ptr<DuplicacaoDaTela>> duplicar_com_formatos(
      std::string_view dispositivo, std::shared_ptr<DispositivoDaPlaca> placa,
      std::span<const FormatoDaTela> formatos) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "captura.duplicar1", dispositivo)) return std::unexpected(*f);
    // An effect on the older call also stops the newer one, while one on "captura.duplicar1"
    // leaves duplicar() working.
    if (auto f = efeito_em_codigo(*c_->maquina, "captura.duplicar", dispositivo)) return std::unexpected(*f);
    if (formatos.empty()) return std::unexpected(ERRO_PARAMETRO_INVALIDO);
    const auto aceita = [&](FormatoDaTela x) { return std::ranges::find(formatos, x) != formatos.end(); };
    return abrir(dispositivo, std::move(placa), [&](bool hdr) {
      const FormatoDaTela proprio = hdr ? FormatoDaTela::Rgba16f : FormatoDaTela::Bgra8;
      // On an HDR display a caller that lists only Bgra8 gets Bgra8; one that lists Rgba16f
      // anywhere gets that, whatever its place in the list.
      return aceita(proprio) ? proprio : formatos.front();
    });
  }

  ResultadoDoSo<std::unique_ptr<DuplicacaoDaTela>> abrir(std::string_view dispositivo,
                                                          std::shared_ptr<DispositivoDaPlaca> placa,
                                                          const std::function<FormatoDaTela(bool hdr)>& formato) {
    for (const auto& t : ler_hardware(*c_->maquina).telas) {
      // A display without a current mode is passed over like an unknown name, and both end as
      // unavailable.
      if (t.dispositivo != dispositivo || !t.atual) continue;
      const Retangulo r{t.atual->x, t.atual->y, t.atual->x + static_cast<std::int32_t>(t.atual->largura),
                        t.atual->y + static_cast<std::int32_t>(t.atual->altura)};
      const GiroDaSaida giro = t.atual->orientacao == 1   ? GiroDaSaida::G90
                               : t.atual->orientacao == 2 ? GiroDaSaida::G180
                               : t.atual->orientacao == 3 ? GiroDaSaida::G270
                                                          : GiroDaSaida::Nenhum;
      return std::unique_ptr<DuplicacaoDaTela>(std::make_unique<DuplicacaoSimulada>(
          c_, t.dispositivo, *t.atual, r, giro, std::move(placa), formato(t.hdr)));
    }
    return std::unexpected(ERRO_DXGI_INDISPONIVEL);
  }

  ResultadoDaPlaca<std::shared_ptr<DispositivoDaPlaca>> abrir_placa(std::string_view dispositivo) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "captura.placa", dispositivo))
      return std::unexpected(texto_do_erro_do_windows(*f, "pt-BR"));
    if (c_->opcoes.placa) {
      IdentidadeDaPlaca identidade;
      // For an unknown output the LUID stays unset, and the factory is called all the same.
      if (const auto i = adaptador_da_saida(dispositivo)) identidade.luid = LuidDaPlaca{0, luid_baixo_da_placa(*i)};
      return c_->opcoes.placa(identidade);
    }
    auto p = std::make_shared<PlacaGravadora>();
    p->limite_de_operacoes = 4096;
    return std::shared_ptr<DispositivoDaPlaca>(std::move(p));
  }

  std::optional<std::uint32_t> adaptador_da_saida(std::string_view dispositivo) override {
    for (const auto& t : ler_hardware(*c_->maquina).telas)
      if (t.dispositivo == dispositivo) return static_cast<std::uint32_t>(t.placa);
    return std::nullopt;
  }

 private:
  std::shared_ptr<ContextoDaPlataforma> c_;
};

}  // namespace

void para_fp16_linear(std::span<const std::uint8_t> bgra, std::span<std::uint16_t> rgba) {
  // One 8-byte pixel from three lookups already in place (little-endian: red in the low half).
  static const auto tabelas = [] {
    // One table per input byte, with the halves already shifted into place, so a pixel costs three
    // lookups and two ORs. White gives 0x3C00 in all four halves, and the order turns from BGRA to
    // RGBA.
    std::array<std::array<std::uint64_t, 256>, 3> t{};
    const auto& meias = meias_lineares();
    for (int v = 0; v < 256; ++v) {
      t[0][v] = std::uint64_t{meias[v]} << 32;  // blue
      t[1][v] = std::uint64_t{meias[v]} << 16;  // green
      t[2][v] = std::uint64_t{meias[v]} | std::uint64_t{0x3C00} << 48;  // red, and alpha 1.0
    }
    return t;
  }();
  // Counts whole pixels of the shorter buffer. Values beyond them are left as they were.
  const std::size_t n = std::min(bgra.size(), rgba.size()) / 4;
  const std::uint8_t* e = bgra.data();
  std::uint16_t* s = rgba.data();
  for (std::size_t i = 0; i < n; ++i, e += 4, s += 4) {
    // The source's alpha, e[3], is not read: the result is opaque.
    const std::uint64_t px = tabelas[0][e[0]] | tabelas[1][e[1]] | tabelas[2][e[2]];
    // Copied as bytes because the output is only sure to be aligned for 16-bit values.
    std::memcpy(s, &px, 8);
  }
}

std::shared_ptr<CapturaDaTela> criar_captura_simulada(std::shared_ptr<ContextoDaPlataforma> c) {
  return std::make_shared<CapturaSimulada>(std::move(c));
}

}  // namespace quelmo::so::simulado
