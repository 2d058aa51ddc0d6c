/*
 * Answers desktop duplication from the state of the simulated machine. duplicar looks up the
 * display's current mode and hands out a DuplicacaoSimulada, whose adquirir polls the running
 * games for frames presented since its last look. Each game with new frames adds a dirty rectangle
 * and, if its model names a scene, a Pintura, which montar_a_imagem turns into a texture on the
 * card. All waiting is done on the machine's clock. Once a mode change has set perdida_, adquirir
 * keeps failing and the caller has to duplicate again.
 */
#include "so/simulado/captura_simulada.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>

#include "so/simulado/cena.hpp"
#include "so/simulado/contadores_simulados.hpp"
#include "so/simulado/contexto.hpp"
#include "so/simulado/estado.hpp"
#include "so/simulado/estado_janelas.hpp"
#include "so/simulado/hardware_simulado.hpp"
#include "so/simulado/maquina.hpp"
#include "so/simulado/modelo_de_quadros.hpp"
#include "so/simulado/placa_gravadora.hpp"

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
      // Only the first visible window is considered: when it is minimised the game has no area,
      // even if another of its windows is visible.
      if (g.minimizada) return std::nullopt;
      // The border comes off the left, right and bottom, the title bar off the top. A window from
      // (100,100) to (900,700) with an 8 pixel border and a 31 pixel bar gives (108,131) to
      // (892,692).
      return Retangulo{g.retangulo.esquerda + g.borda, g.retangulo.topo + g.barra_de_titulo,
                       g.retangulo.direita - g.borda, g.retangulo.baixo - g.borda};
    }
  }
  return std::nullopt;
}

class DuplicacaoSimulada final : public DuplicacaoDaTela {
 public:
  // desde_ starts at the present counter value, so frames presented before the duplication was
  // made are not reported.
  DuplicacaoSimulada(std::shared_ptr<ContextoDaPlataforma> c, std::string dispositivo, ModoDeTela modo,
                     Retangulo saida, GiroDaSaida giro, std::shared_ptr<DispositivoDaPlaca> placa)
      : c_(std::move(c)),
        placa_(std::move(placa)),
        dispositivo_(std::move(dispositivo)),
        modo_(modo),
        saida_(saida),
        giro_(giro),
        desde_(c_->maquina->relogio().qpc()),
        conferido_(c_->maquina->relogio().monotonico()) {}
  // The duplication owns its current texture. It holds the card by shared pointer, so the card is
  // still there to take the texture back.
  ~DuplicacaoSimulada() override {
    if (placa_ && textura_) placa_->liberar(textura_);
  }

  ResultadoDoSo<QuadroDaTela> adquirir(Duracao limite) override {
    Relogio& r = c_->maquina->relogio();
    // The mode is checked once per call, before any waiting; a change made during the wait is seen
    // by a later call.
    if (perdida_ || modo_mudou()) return std::unexpected(ERRO_DXGI_ACESSO_PERDIDO);
    const Duracao fim = r.monotonico() + limite;
    // The frequency is used as a divisor below, so it is kept at 1 or more.
    const std::int64_t f = std::max<std::int64_t>(1, r.qpc_frequencia());
    for (;;) {
      const std::int64_t agora = r.qpc();
      QuadroDaTela q;
      pintados_.clear();
      for (const auto& jogo : jogos_em_execucao(*c_->maquina)) {
        const auto quadros = quadros_do_jogo(jogo, desde_, agora, f);
        if (quadros.empty()) continue;
        const auto area = c_->maquina->consultar([&](const EstadoDaMaquina& e) { return cliente_do_jogo(e, jogo.pid); });
        // A game without a client area adds nothing, and its frames are passed over for good
        // because desde_ still moves on.
        if (!area) continue;
        q.ultima_apresentacao_qpc = std::max(q.ultima_apresentacao_qpc, quadros.back().apresentacao_qpc);
        // Screen coordinates become output coordinates: on a display starting at x = 1920, a
        // client area at 1930 begins at 10. The result is not clipped, so it can be negative or
        // reach past the output.
        const Retangulo sujo{area->esquerda - saida_.esquerda, area->topo - saida_.topo,
                             area->direita - saida_.esquerda, area->baixo - saida_.topo};
        q.sujos.push_back(sujo);
        if (!jogo.modelo.cena.empty())
          pintados_.push_back({jogo.pid, jogo.modelo.cena, sujo,
                               static_cast<double>(quadros.back().apresentacao_qpc) / static_cast<double>(f)});
      }
      // Moved on at every pass, also an empty one, so that the next pass asks only about the time
      // since this one.
      desde_ = agora;
      if (q.ultima_apresentacao_qpc != 0) {
        montar_a_imagem();
        return q;
      }
      // The time left is tested after the look at the games, so a limit of zero still gets one
      // look before the time-out error.
      const Duracao resta = fim - r.monotonico();
      if (resta <= Duracao::zero()) return std::unexpected(ERRO_DXGI_ESPERA_ESGOTADA);
      r.dormir(std::min<Duracao>(resta, 1ms));
    }
  }

  // Nothing is given back here: the texture stays valid until a later frame replaces it or the
  // duplication is destroyed.
  void liberar() override {}
  GiroDaSaida giro() override { return giro_; }
  IdDaPlaca textura() override { return textura_; }

 private:
  struct Pintura {
    std::uint32_t pid;
    std::string cena;
    Retangulo area;  // in the output
    double segundos;
  };

  // The desktop image on the card: blank, made once, while no game on it has a picture; else the
  // pictures drawn only for the frame this capture takes.
  void montar_a_imagem() {
    // Without a card, frames still carry their time and dirty rectangles, and textura() answers 0.
    if (!placa_) return;
    const auto W = static_cast<std::uint32_t>(saida_.direita - saida_.esquerda);
    const auto H = static_cast<std::uint32_t>(saida_.baixo - saida_.topo);
    if (pintados_.empty()) {
      // pintada_ tells whether the current texture holds game pictures. A blank one is kept as it
      // is; a painted one must be replaced once no game has a scene.
      if (textura_ && !pintada_) return;
      if (textura_) placa_->liberar(textura_);
      // A failed creation leaves 0, which makes the next frame try again.
      textura_ = placa_->criar_textura({.largura = W, .altura = H}, {}, "area de trabalho").value_or(0);
      pintada_ = false;
      return;
    }
    // Four bytes per pixel: a 1920 by 1080 output takes 8,294,400 bytes.
    imagem_.resize(std::size_t{W} * H * 4);
    for (const Pintura& p : pintados_) {
      // An empty or inverted client area would give a zero size or wrap to a huge unsigned one, so
      // each side is at least 1.
      const auto l = static_cast<std::uint32_t>(std::max(p.area.direita - p.area.esquerda, 1));
      const auto a = static_cast<std::uint32_t>(std::max(p.area.baixo - p.area.topo, 1));
      auto& cena = cenas_[p.pid];
      // Scenes are kept per process and rebuilt only when the size or the scene's name changes.
      // The first use of a pid creates a null entry, which the first test catches.
      if (!cena || cena->largura() != l || cena->altura() != a || nomes_[p.pid] != p.cena) {
        const auto d = cena_pelo_nome(p.cena);
        if (!d) continue;
        cena = std::make_unique<Cena>(*d, l, a);
        nomes_[p.pid] = p.cena;
      }
      // Only an area wholly inside the output is drawn straight into the image, with the output's
      // row length as stride; otherwise the drawing would write outside the buffer.
      if (p.area.esquerda >= 0 && p.area.topo >= 0 && p.area.direita <= static_cast<std::int32_t>(W) &&
          p.area.baixo <= static_cast<std::int32_t>(H)) {
        cena->desenhar(p.segundos, &imagem_[(std::size_t(p.area.topo) * W + std::size_t(p.area.esquerda)) * 4],
                       std::size_t{W} * 4);
        continue;
      }
      // Partly off the output: drawn whole, the visible rows copied.
      const auto todo = cena->quadro(p.segundos);
      for (std::int32_t y = std::max(p.area.topo, 0); y < std::min<std::int32_t>(p.area.baixo, H); ++y) {
        // The row is clipped to the output. With the area's left edge at -100, x0 is 0 and the
        // copy starts at column 100 of the scene.
        const std::int32_t x0 = std::max(p.area.esquerda, 0), x1 = std::min<std::int32_t>(p.area.direita, W);
        // The columns are the same for each row, so an area wholly off to one side ends the loop
        // at once.
        if (x1 <= x0) break;
        std::memcpy(&imagem_[(std::size_t(y) * W + std::size_t(x0)) * 4],
                    &todo[(std::size_t(y - p.area.topo) * l + std::size_t(x0 - p.area.esquerda)) * 4],
                    std::size_t(x1 - x0) * 4);
      }
    }
    if (textura_) placa_->liberar(textura_);
    textura_ = placa_->criar_textura({.largura = W, .altura = H}, std::as_bytes(std::span(imagem_)), "area de trabalho")
                   .value_or(0);
    pintada_ = true;
  }

  // A mode change on the display loses the duplication for good, as Windows does. The display is
  // looked at no more than ten times a second of the machine's clock.
  bool modo_mudou() {
    const Duracao agora = c_->maquina->relogio().monotonico();
    if (agora - conferido_ < 100ms) return false;
    conferido_ = agora;
    // A display without a current mode counts as changed too.
    for (const auto& t : ler_hardware(*c_->maquina).telas)
      if (t.dispositivo == dispositivo_) perdida_ = !t.atual || *t.atual != modo_;
    return perdida_;
  }

  std::shared_ptr<ContextoDaPlataforma> c_;
  std::shared_ptr<DispositivoDaPlaca> placa_;
  IdDaPlaca textura_ = 0;
  bool pintada_ = false;
  std::vector<Pintura> pintados_;
  std::vector<std::uint8_t> imagem_;
  std::map<std::uint32_t, std::unique_ptr<Cena>> cenas_;
  // The scene name each entry of cenas_ was built from, for the comparison in montar_a_imagem.
  std::map<std::uint32_t, std::string> nomes_;
  std::string dispositivo_;
  ModoDeTela modo_;
  Retangulo saida_;
  GiroDaSaida giro_;
  std::int64_t desde_;
  Duracao conferido_;
  bool perdida_ = false;
};

class CapturaSimulada final : public CapturaDaTela {
 public:
  explicit CapturaSimulada(std::shared_ptr<ContextoDaPlataforma> c) : c_(std::move(c)) {}

  ResultadoDoSo<std::unique_ptr<DuplicacaoDaTela>> duplicar(std::string_view dispositivo,
                                                             std::shared_ptr<DispositivoDaPlaca> placa) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "captura.duplicar", dispositivo)) return std::unexpected(*f);
    for (const auto& t : ler_hardware(*c_->maquina).telas) {
      // A display with no current mode is passed over, so it ends in the same error as an unknown
      // name.
      if (t.dispositivo != dispositivo || !t.atual) continue;
      const Retangulo r{t.atual->x, t.atual->y, t.atual->x + static_cast<std::int32_t>(t.atual->largura),
                        t.atual->y + static_cast<std::int32_t>(t.atual->altura)};
      const GiroDaSaida giro = t.atual->orientacao == 1   ? GiroDaSaida::G90
                               : t.atual->orientacao == 2 ? GiroDaSaida::G180
                               : t.atual->orientacao == 3 ? GiroDaSaida::G270
                                                          : GiroDaSaida::Nenhum;
      return std::unique_ptr<DuplicacaoDaTela>(std::make_unique<DuplicacaoSimulada>(c_, t.dispositivo, *t.atual, r, giro, std::move(placa)));
    }
    return std::unexpected(ERRO_DXGI_INDISPONIVEL);
  }

  ResultadoDaPlaca<std::shared_ptr<DispositivoDaPlaca>> abrir_placa(std::string_view dispositivo) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "captura.placa", dispositivo))
      return std::unexpected(texto_do_erro_do_windows(*f, "pt-BR"));
    // The factory in the options, when set, makes the card and is given the LUID of the display's
    // adapter; for an unknown display the identity stays at its defaults. Without a factory a
    // PlacaGravadora serves.
    if (c_->opcoes.placa) {
      IdentidadeDaPlaca identidade;
      if (const auto i = adaptador_da_saida(dispositivo)) identidade.luid = LuidDaPlaca{0, luid_baixo_da_placa(*i)};
      return c_->opcoes.placa(identidade);
    }
    auto p = std::make_shared<PlacaGravadora>();
    p->limite_de_operacoes = 4096;
    return std::shared_ptr<DispositivoDaPlaca>(std::move(p));
  }

  // Unlike duplicar, this also answers for a display that has no current mode.
  std::optional<std::uint32_t> adaptador_da_saida(std::string_view dispositivo) override {
    for (const auto& t : ler_hardware(*c_->maquina).telas)
      if (t.dispositivo == dispositivo) return static_cast<std::uint32_t>(t.placa);
    return std::nullopt;
  }

 private:
  std::shared_ptr<ContextoDaPlataforma> c_;
};

}  // namespace

std::shared_ptr<CapturaDaTela> criar_captura_simulada(std::shared_ptr<ContextoDaPlataforma> c) {
  return std::make_shared<CapturaSimulada>(std::move(c));
}

}  // namespace quelmo::so::simulado
