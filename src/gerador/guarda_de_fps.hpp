#pragma once
// The FPS guard: now and then it pauses generation and compares the game's own rate with and without
// the generator. Times are seconds on the main loop's clock.
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace quelmo::gerador {

struct PassoDaGuarda {
  enum class Tipo : std::uint8_t { Nada, InicioSemGerador, Perda };
  Tipo tipo = Tipo::Nada;
  double razao = 0;  // for Perda: the mean of the samples
};

// Entries within 15 s of the newest are kept.
void guardar_no_anel(std::deque<double>& anel, double t);

class GuardaDeFps {
 public:
  enum Estado : std::uint8_t { Esperando = 0, ComGerador = 1, SemGerador = 2, Assentando = 3 };

  // Without the game's PresentMon session the guard counts by capture from the start.
  explicit GuardaDeFps(bool sessao_do_jogo_aberta);

  PassoDaGuarda passo(double t);
  void quadro_do_jogo(double t) { guardar_no_anel(anel_do_jogo_, t); }
  void quadro_capturado(double t) { guardar_no_anel(anel_da_captura_, t); }

  // The game's session failed or went blind: count by capture from `t`.
  void cair_para_captura(double t);
  // Once per cycle; true when the game's session sees nothing the capture sees, and the guard fell back
  // (the caller logs it and closes the session).
  bool conferir_cegueira(double t);
  // Frames of the game in [a, b); none when the window began before the fall-back.
  std::optional<std::uint64_t> contar(double a, double b) const;
  // Light mode: a new start, now.
  void recomecar(double t);

  Estado estado() const { return estado_; }
  bool sem_gerador() const { return estado_ == SemGerador; }
  bool sessao_do_jogo_aberta() const { return sessao_aberta_; }
  double proxima() const { return proxima_; }
  const std::vector<double>& amostras() const { return amostras_; }
  std::optional<double> media() const;

 private:
  Estado estado_ = Esperando;
  double proxima_ = 5.0;
  double a0_ = 0, a1_ = 0, b0_ = 0, b1_ = 0;
  std::vector<double> amostras_;
  int expoente_ = 0;
  std::deque<double> anel_do_jogo_;
  std::deque<double> anel_da_captura_;
  bool sessao_aberta_ = true;
  std::optional<double> queda_;  // when counting by capture began
  double ultima_cegueira_ = 0;
};

// The half-second adaptation of the multiplier: a change needs two updates in a row that ask for
// another value than the one in use.
struct AdaptacaoDoMultiplicador {
  std::uint8_t em_uso = 2;
  bool pendente = false;
  // r: real frames per second over the period; teto_hz: the presentation ceiling (0 = none).
  void atualizar(double r, std::uint8_t teto, std::uint32_t teto_hz, bool sem_limite);
};

// Seconds between new real frames: smoothed while the game gives 20 to 500 per second.
struct EstimativaDoIntervalo {
  std::optional<double> valor;
  void novo_real(double d);
};

// Automatic mode: presents for this real frame, and the carry to the next.
std::uint8_t contagem_automatica(double alvo_hz, std::optional<double> intervalo, double& sobra, std::uint8_t teto);

}  // namespace quelmo::gerador
