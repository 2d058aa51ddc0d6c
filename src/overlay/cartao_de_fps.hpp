#pragma once
// The FPS card: the click-through window "overlay" in a corner of the game, its feed thread (the
// game's own PresentMon session "QuelmoOverlay", the frame generator's figures, smoothing) and the
// operations that open, stop and report it.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/resultado.hpp"
#include "overlay/config_do_overlay.hpp"
#include "overlay/janela_do_jogo.hpp"
#include "overlay/janelas_por_cima.hpp"

namespace quelmo::gerador {
struct EstadoDoGerador;
}

namespace quelmo::overlay {

inline constexpr std::string_view ROTULO_DO_CARTAO = "overlay";
inline constexpr std::string_view NOTA_SEM_ADMINISTRADOR = "Abra o QUELMO como administrador para medir";

// What the page's window.fps receives.
struct LeituraDoOverlay {
  ModoDoOverlay modo = ModoDoOverlay::Minimo;
  std::optional<double> fps;
  std::optional<double> low_1pct;
  std::optional<double> quadro_ms;
  std::optional<std::int64_t> boost;
  std::optional<std::string> nota;
  std::optional<std::string> escala;
  std::optional<double> na_tela;
  bool operator==(const LeituraDoOverlay&) const = default;
};

// The 1% low drop alert: lit after two readings in a row below 75% of the median of the readings
// before them (once 20 are known), out again at 85% once it has been lit 3 s. Lit readings stay out
// of the history, so a long drop keeps the old median.
class AlertaDeQueda {
 public:
  // `agora` in seconds on the feed's clock; a reading that is not a positive number changes nothing.
  bool atualizar(std::optional<double> low_1pct, double agora);
  bool aceso() const { return aceso_; }
  const std::deque<double>& historico() const { return historico_; }
  int abaixo() const { return abaixo_; }

 private:
  std::deque<double> historico_;
  int abaixo_ = 0;
  bool aceso_ = false;
  double aceso_em_ = 0;
};

// The upper middle value for an even count.
double mediana(std::vector<double> valores);

// One line under the number: a note, or a label with its figure in bold and what follows it.
struct LinhaDoCartao {
  enum class Tipo : std::uint8_t { Nota, Mini };
  Tipo tipo = Tipo::Mini;
  std::string texto;                 // the note, or the label
  std::optional<std::string> forte;  // the figure
  std::string depois;
  bool operator==(const LinhaDoCartao&) const = default;
};

// What the card shows for one reading, in the words and number forms both drawings use.
struct CartaoDoFps {
  bool compacto = true;
  std::string fps;
  std::string unidade;
  std::optional<std::string> boost;
  std::vector<LinhaDoCartao> linhas;
  bool aceso = false;
  bool operator==(const CartaoDoFps&) const = default;
};

CartaoDoFps cartao_da_leitura(const LeituraDoOverlay& l, bool aceso);

// Compact: the reading's keys in order ("rotulo" always "FPS"; floats in their shortest form with a
// fraction), then "cartao", what the page shows.
std::string leitura_em_json(const LeituraDoOverlay& l, const CartaoDoFps& c);
// "window.fps && window.fps(<json>)".
std::string script_da_leitura(const LeituraDoOverlay& l, const CartaoDoFps& c);

// The FiveM counter forces the compact card; Desligado gives it only to a Frame Boost card.
ModoDoOverlay modo_efetivo(ModoDoOverlay modo, bool contador_fivem_ligado, bool do_frame_boost);
// Logical units: Detalhado 220 x 104, otherwise 118 x 32 (device pixels at 100 %).
std::pair<std::int32_t, std::int32_t> tamanho_do_cartao(ModoDoOverlay modo);
// In device pixels on a monitor of `escala` device pixels per logical unit, rounded.
std::pair<std::int32_t, std::int32_t> tamanho_do_cartao(ModoDoOverlay modo, double escala);
// 12 pixels in from the corner of the game's client area.
std::pair<std::int32_t, std::int32_t> posicao_do_cartao(CantoDoOverlay canto, const AreaDoJogo& jogo,
                                                        std::int32_t largura, std::int32_t altura);

struct MedidaDosQuadros {
  std::optional<double> fps;
  std::optional<double> quadro_ms;
  std::optional<double> low_1pct;
  bool operator==(const MedidaDosQuadros&) const = default;
};
// From frame start times in seconds, oldest first: the last second's count and mean frame time, and
// the worst 1% of the last 10 s once there are 1,000 frame times.
MedidaDosQuadros medir_quadros(const std::deque<double>& tempos, double agora);

// The reading before smoothing: measured, the generator's, or the note when nothing can be measured.
LeituraDoOverlay escolher_leitura(bool com_sessao, const MedidaDosQuadros& medida, const gerador::EstadoDoGerador& g,
                                  ModoDoOverlay modo);

// Steadies the number: small changes move it 30%, a second big jump the same way 75%; a missing
// reading holds the last number for 3 s.
class SuavizadorDoFps {
 public:
  void aplicar(LeituraDoOverlay& l, double agora);

 private:
  std::optional<double> suave_;
  double ultimo_valido_ = 0;
  int sequencia_ = 0;
};

struct EstadoDoOverlay {
  Config config;
  bool ligado = false;
  std::optional<std::string> jogo;
};

// Stops a running card first; with the effective mode Desligado nothing opens (success).
Resultado<void> abrir_overlay(const AlcaDaCasca& alca, std::uint32_t pid, std::string jogo, bool do_frame_boost);
void parar_overlay(const AlcaDaCasca& alca);
EstadoDoOverlay estado_do_overlay();
// With com_frame_boost and no card open, a Frame Boost card; otherwise nothing (success).
Resultado<void> abrir_overlay_do_frame_boost(const AlcaDaCasca& alca, std::uint32_t pid, std::string jogo);

namespace teste {
// Waits (real time, bounded) until every feed thread started so far has ended.
bool esperar_fim_dos_cartoes();
}  // namespace teste

}  // namespace quelmo::overlay

QUELMO_VARIANTES(quelmo::overlay::LinhaDoCartao::Tipo, "nota", "mini");

QUELMO_DESCRICAO(quelmo::overlay::LinhaDoCartao) {
  static inline const auto campos = std::tuple{
      campo("tipo", &R::tipo),
      campo("texto", &R::texto),
      campo("forte", &R::forte),
      campo("depois", &R::depois),
  };
};

QUELMO_DESCRICAO(quelmo::overlay::CartaoDoFps) {
  static inline const auto campos = std::tuple{
      campo("compacto", &R::compacto), campo("fps", &R::fps),       campo("unidade", &R::unidade),
      campo("boost", &R::boost),       campo("linhas", &R::linhas), campo("aceso", &R::aceso),
  };
};

// "rotulo" is always "FPS".
QUELMO_DESCRICAO(quelmo::overlay::LeituraDoOverlay) {
  static inline const auto campos = std::tuple{
      campo("modo", &R::modo),
      escrito<R>("rotulo", [](const R&) { return JsonOrdenado("FPS"); }),
      campo("fps", &R::fps),
      campo("low_1pct", &R::low_1pct),
      campo("quadro_ms", &R::quadro_ms),
      campo("boost", &R::boost),
      campo("nota", &R::nota),
      campo("escala", &R::escala),
      campo("na_tela", &R::na_tela),
  };
};
