/*
 * Judges whether generation costs the game speed, and works out how many presents each real frame
 * gets. Two rings of timestamps feed the guard, whose passo walks a cycle of four states and turns
 * two short windows, one with the generator and one without, into a ratio. contar picks the ring,
 * so a switch from the game's session to the capture changes the source and not the cycle. The
 * multiplier adaptation, the interval estimate and the automatic count stand apart from the guard
 * and keep their memory in the caller's struct or reference.
 */
#include "gerador/guarda_de_fps.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quelmo::gerador {

void guardar_no_anel(std::deque<double>& anel, double t) {
  // The value just pushed never meets the loop's test, so the loop ends before the ring is empty
  // and front() stays valid.
  anel.push_back(t);
  while (anel.front() < t - 15.0) anel.pop_front();
}

GuardaDeFps::GuardaDeFps(bool sessao_do_jogo_aberta) : sessao_aberta_(sessao_do_jogo_aberta) {
  // A start at 0 lets contar accept windows from the beginning of the clock.
  if (!sessao_aberta_) queda_ = 0.0;
}

PassoDaGuarda GuardaDeFps::passo(double t) {
  if (t < proxima_) return {};
  switch (estado_) {
    case Esperando:
      estado_ = ComGerador;
      a0_ = t;
      proxima_ = t + 1.5;
      return {};
    case ComGerador:
      estado_ = SemGerador;
      a1_ = t;
      b0_ = t;
      proxima_ = t + 1.5;
      return {PassoDaGuarda::Tipo::InicioSemGerador, 0};
    case SemGerador:
      estado_ = Assentando;
      b1_ = t;
      // The wait lets late timestamps arrive before the count. The oldest window began about 8 s
      // earlier, still inside the 15 s ring.
      proxima_ = t + 5.0;
      return {};
    case Assentando: {
      const auto ca = contar(a0_, a1_);
      const auto cb = contar(b0_, b1_);
      const double ra = ca ? *ca / std::max(a1_ - a0_, 0.001) : 0;
      const double rb = cb ? *cb / std::max(b1_ - b0_, 0.001) : 0;
      // 84 frames in 1.5 s with the generator against 90 without give 56 / 60 = 0.933.
      if (ca && cb && ra >= 15 && rb >= 15) {
        amostras_.push_back(ra / rb);
        expoente_ = 0;
      } else {
        expoente_ = std::min(expoente_ + 1, 10);
      }
      estado_ = Esperando;
      // Failed comparisons double the wait: 10 s, 20 s, 40 s, up to 300 s. From the third sample
      // on it is 300 s.
      proxima_ = amostras_.size() < 3 ? t + std::min(5.0 * std::pow(2.0, expoente_), 300.0) : t + 300.0;
      if (amostras_.size() >= 3)
        if (const double m = *media(); m < 0.96) return {PassoDaGuarda::Tipo::Perda, m};
      return {};
    }
  }
  return {};
}

void GuardaDeFps::cair_para_captura(double t) {
  sessao_aberta_ = false;
  queda_ = t;
}

bool GuardaDeFps::conferir_cegueira(double t) {
  if (t <= 11.0 || !sessao_aberta_ || t - ultima_cegueira_ <= 5.0) return false;
  ultima_cegueira_ = t;
  // The attempt is already stamped, so a check that falls in the pause is put off by another 5 s.
  if (estado_ == SemGerador) return false;
  const auto dentro = [&](const std::deque<double>& anel) {
    return std::count_if(anel.begin(), anel.end(), [&](double x) { return x >= t - 9 && x < t - 5; });
  };
  if (dentro(anel_do_jogo_) != 0 || dentro(anel_da_captura_) < 30) return false;
  cair_para_captura(t);
  return true;
}

std::optional<std::uint64_t> GuardaDeFps::contar(double a, double b) const {
  const std::deque<double>* anel = &anel_do_jogo_;
  if (!sessao_aberta_) {
    if (queda_ && a < *queda_) return std::nullopt;
    anel = &anel_da_captura_;
  }
  // Half open: a1_ equals b0_, and a frame at that instant counts once.
  return static_cast<std::uint64_t>(std::count_if(anel->begin(), anel->end(), [&](double x) { return a <= x && x < b; }));
}

void GuardaDeFps::recomecar(double t) {
  estado_ = Esperando;
  proxima_ = t;
  amostras_.clear();
  expoente_ = 0;
}

std::optional<double> GuardaDeFps::media() const {
  if (amostras_.empty()) return std::nullopt;
  return std::accumulate(amostras_.begin(), amostras_.end(), 0.0) / static_cast<double>(amostras_.size());
}

void AdaptacaoDoMultiplicador::atualizar(double r, std::uint8_t teto, std::uint32_t teto_hz, bool sem_limite) {
  if (!(r > 1)) return;
  std::uint8_t m = teto;
  if (!sem_limite && teto_hz > 0) {
    // The 3% slack forgives a small excess: at 72.5 real frames and 144 Hz, 148.32 / 72.5 gives 2,
    // where 144 / 72.5 would give 1. The clamp keeps the cast in range.
    const double q = std::clamp(std::floor(1.03 * teto_hz / r), 0.0, 255.0);
    m = std::min<std::uint8_t>(teto, static_cast<std::uint8_t>(q));
  }
  if (m < 2) m = 1;
  if (m == em_uso) {
    pendente = false;
  } else if (pendente) {
    // The second request wins even if it differs from the first.
    em_uso = m;
    pendente = false;
  } else {
    pendente = true;
  }
}

void EstimativaDoIntervalo::novo_real(double d) {
  if (d > 0.050) {
    valor.reset();
  } else if (d >= 0.002) {
    // From 0.010, a reading of 0.014 blends to 0.0108, while 0.016 is over half away and replaces
    // the value.
    if (valor && std::abs(d - *valor) <= *valor / 2)
      valor = 0.2 * d + 0.8 * *valor;
    else
      valor = d;
  }
}

std::uint8_t contagem_automatica(double alvo_hz, std::optional<double> intervalo, double& sobra, std::uint8_t teto) {
  if (!(alvo_hz > 0) || !intervalo || !(*intervalo > 0)) return 1;
  const double x = alvo_hz * *intervalo + sobra;
  const double n = std::clamp(std::floor(x), 1.0, 255.0);
  const auto c = std::max<std::uint8_t>(1, std::min<std::uint8_t>(static_cast<std::uint8_t>(n), teto));
  // At 144 Hz and 1/60 s, x runs 2.4, 2.8, 3.2 and the counts 2, 2, 3. The clamp stops a long debt
  // from building up under the ceiling.
  sobra = std::clamp(x - c, -1.0, 1.0);
  return c;
}

}  // namespace quelmo::gerador
