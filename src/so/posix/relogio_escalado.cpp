#include "so/posix/relogio_escalado.hpp"

#include <cmath>
#include <ctime>
#include <limits>
#include <thread>

namespace quelmo::so::posix {
namespace {

double fator_valido(double f) { return std::isfinite(f) && f > 0 ? f : 1.0; }

std::int64_t utc_do_host_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Floor division, so instants before 1970 land in the right second.
std::int64_t segundos_de(std::int64_t ns) {
  return ns >= 0 ? ns / 1'000'000'000 : -((-ns + 999'999'999) / 1'000'000'000);
}

OpcoesDoRelogioEscalado so_o_fator(double fator) {
  OpcoesDoRelogioEscalado o;
  o.fator = fator;
  return o;
}

}  // namespace

std::int32_t deslocamento_do_host_s(std::int64_t utc_ns) {
  const std::time_t t = static_cast<std::time_t>(segundos_de(utc_ns));
  std::tm tm{};
  if (!::localtime_r(&t, &tm)) return 0;
  return static_cast<std::int32_t>(tm.tm_gmtoff);
}

RelogioEscalado::RelogioEscalado(double fator) : RelogioEscalado(so_o_fator(fator)) {}

RelogioEscalado::RelogioEscalado(const OpcoesDoRelogioEscalado& o)
    : fator_(fator_valido(o.fator)),
      base_real_(Real::now()),
      base_monotonico_ns_(o.monotonico_inicial.count()),
      base_utc_ns_(o.utc_inicial_ns ? *o.utc_inicial_ns : utc_do_host_ns()),
      deslocamento_s_(o.deslocamento_local_s) {}

std::int64_t RelogioEscalado::decorrido_ns(Real::time_point agora) const {
  const auto real = std::chrono::duration_cast<std::chrono::nanoseconds>(agora - base_real_).count();
  if (real <= 0) return 0;
  if (fator_ == 1.0) return real;
  const long double v = static_cast<long double>(real) * fator_;
  if (v >= static_cast<long double>(std::numeric_limits<std::int64_t>::max() / 2))
    return std::numeric_limits<std::int64_t>::max() / 2;
  return static_cast<std::int64_t>(v);
}

void RelogioEscalado::rebasear(Real::time_point agora) {
  const auto d = decorrido_ns(agora);
  base_monotonico_ns_ += d;
  base_utc_ns_ += d;
  base_real_ = agora;
}

Duracao RelogioEscalado::monotonico() {
  // now() under the lock: two callers never see the later reading answered first.
  std::lock_guard g(trava_);
  const auto agora = Real::now();
  return Duracao(base_monotonico_ns_ + decorrido_ns(agora));
}

std::int64_t RelogioEscalado::utc_ns() {
  std::lock_guard g(trava_);
  const auto agora = Real::now();
  return base_utc_ns_ + decorrido_ns(agora);
}

std::int32_t RelogioEscalado::deslocamento_local_s(std::int64_t utc) {
  std::optional<std::int32_t> fixo;
  {
    std::lock_guard g(trava_);
    fixo = deslocamento_s_;
  }
  return fixo ? *fixo : deslocamento_do_host_s(utc);
}

void RelogioEscalado::dormir(Duracao d) {
  if (d <= Duracao::zero()) return;
  const auto fim = monotonico() + d;
  // The factor may change while asleep, and rounding may wake a hair early: sleep again for the rest.
  for (auto agora = monotonico(); agora < fim; agora = monotonico())
    std::this_thread::sleep_for(em_tempo_real(fim - agora));
}

std::chrono::nanoseconds RelogioEscalado::em_tempo_real(Duracao d) {
  if (d <= Duracao::zero()) return std::chrono::nanoseconds(0);
  double f;
  {
    std::lock_guard g(trava_);
    f = fator_;
  }
  if (f == 1.0) return d;
  const long double r = std::ceil(static_cast<long double>(d.count()) / f);
  if (r >= static_cast<long double>(std::numeric_limits<std::int64_t>::max() / 2))
    return std::chrono::nanoseconds(std::numeric_limits<std::int64_t>::max() / 2);
  return std::chrono::nanoseconds(std::max<std::int64_t>(1, static_cast<std::int64_t>(r)));
}

std::int64_t RelogioEscalado::qpc() { return monotonico().count() / 100; }

std::int64_t RelogioEscalado::qpc_frequencia() { return 10'000'000; }

void RelogioEscalado::periodo_de_1ms(bool ligado) {
  std::lock_guard g(trava_);
  if (ligado) ++periodos_;
  else if (periodos_ > 0) --periodos_;
}

double RelogioEscalado::fator() const {
  std::lock_guard g(trava_);
  return fator_;
}

void RelogioEscalado::definir_fator(double fator) {
  std::lock_guard g(trava_);
  const auto agora = Real::now();
  rebasear(agora);
  fator_ = fator_valido(fator);
}

void RelogioEscalado::definir_utc(std::int64_t utc) {
  std::lock_guard g(trava_);
  const auto agora = Real::now();
  rebasear(agora);
  base_utc_ns_ = utc;
}

void RelogioEscalado::definir_monotonico(Duracao d) {
  std::lock_guard g(trava_);
  const auto agora = Real::now();
  rebasear(agora);
  base_monotonico_ns_ = d.count();
}

void RelogioEscalado::avancar_ate(Duracao alvo) {
  std::lock_guard g(trava_);
  rebasear(Real::now());
  const std::int64_t falta = alvo.count() - base_monotonico_ns_;
  if (falta <= 0) return;
  base_monotonico_ns_ += falta;
  base_utc_ns_ += falta;
}

void RelogioEscalado::definir_deslocamento_local(std::optional<std::int32_t> segundos) {
  std::lock_guard g(trava_);
  deslocamento_s_ = segundos;
}

int RelogioEscalado::periodos_de_1ms() const {
  std::lock_guard g(trava_);
  return periodos_;
}

}  // namespace quelmo::so::posix
