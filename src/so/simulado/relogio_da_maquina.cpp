#include "so/simulado/relogio_da_maquina.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "so/simulado/processo_parado.hpp"

namespace quelmo::so::simulado {
namespace {

std::uint64_t misturar(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

double uniforme(std::uint64_t semente) { return static_cast<double>(misturar(semente) >> 11) * 0x1.0p-53; }


}  // namespace

void RelogioDaMaquina::definir_agendador(const AgendadorSimulado& a) {
  std::lock_guard g(trava_do_agendador_);
  agendador_ = a;
}

Duracao RelogioDaMaquina::sortear_atraso() {
  AgendadorSimulado a;
  {
    std::lock_guard g(trava_do_agendador_);
    a = agendador_;
  }
  const std::uint64_t n = sorteios_.fetch_add(1);
  double ms;
  if (uniforme(2 * n) < a.parcela_de_engasgos) {
    ms = 16.7 + 3.0 * uniforme(2 * n + 1);
  } else {
    // Uniform up to the bound whose 99th percentile is the model's.
    ms = std::max(0.0, a.atraso_p99_ms) / 0.99 * uniforme(2 * n + 1);
  }
  return std::chrono::duration_cast<Duracao>(std::chrono::duration<double, std::milli>(ms));
}

void RelogioDaMaquina::definir_falha_de_leitura(std::function<bool(std::string_view)> f) {
  std::lock_guard g(trava_do_agendador_);
  falha_de_leitura_ = std::move(f);
}

std::optional<std::int64_t> RelogioDaMaquina::ler_qpc() {
  std::function<bool(std::string_view)> f;
  {
    std::lock_guard g(trava_do_agendador_);
    f = falha_de_leitura_;
  }
  if (f && f("contador")) return std::nullopt;
  return qpc();
}

std::optional<std::int64_t> RelogioDaMaquina::ler_qpc_frequencia() {
  std::function<bool(std::string_view)> f;
  {
    std::lock_guard g(trava_do_agendador_);
    f = falha_de_leitura_;
  }
  if (f && f("frequencia")) return std::nullopt;
  const std::int64_t q = qpc_frequencia();
  return q > 0 ? std::optional(q) : std::nullopt;
}

struct RelogioDaMaquina::Virtual {
  std::mutex m;
  std::condition_variable passou;   // the time moved: the sleepers look again
  std::condition_variable chamado;  // a new deadline: the mover looks sooner
  std::int64_t mono_ns = 0;
  std::int64_t utc_ns = 0;
  std::multiset<std::int64_t> prazos;                                 // of the sleepers
  std::multimap<std::int64_t, std::condition_variable*> de_fora;      // of the waits on a caller's cv
  bool parar = false;
  std::thread movedor;

  // Jumps to `alvo` and wakes whoever waited for it (lock held).
  void ir_para(std::int64_t alvo) {
    if (alvo > mono_ns) {
      utc_ns += alvo - mono_ns;
      mono_ns = alvo;
    }
    passou.notify_all();
    for (auto it = de_fora.begin(); it != de_fora.end() && it->first <= mono_ns; ++it) it->second->notify_all();
  }

  void mover() {
    const pid_t eu = static_cast<pid_t>(::syscall(SYS_gettid));
    contar_como_relogio(eu, true);
    std::unique_lock l(m);
    // A thread that goes to sleep anywhere else does not tell this one, so while someone waits for a
    // time it looks again: soon after a new deadline (its thread is about to block), then less often.
    auto pausa = std::chrono::microseconds(20);
    while (!parar) {
      if (prazos.empty() && de_fora.empty()) {
        chamado.wait(l);
        pausa = std::chrono::microseconds(20);
      } else if (chamado.wait_for(l, pausa) == std::cv_status::no_timeout) {
        pausa = std::chrono::microseconds(20);
      } else {
        pausa = std::min<std::chrono::microseconds>(pausa * 2, std::chrono::milliseconds(1));
      }
      if (parar || (prazos.empty() && de_fora.empty())) continue;
      l.unlock();
      const bool parado = processo_parado();
      l.lock();
      if (!parado || parar) continue;
      pausa = std::chrono::microseconds(20);
      std::int64_t proximo = INT64_MAX;
      if (!prazos.empty()) proximo = *prazos.begin();
      if (!de_fora.empty()) proximo = std::min(proximo, de_fora.begin()->first);
      if (proximo != INT64_MAX) ir_para(proximo);
    }
    l.unlock();
    contar_como_relogio(eu, false);
  }
};

RelogioDaMaquina::RelogioDaMaquina(const posix::OpcoesDoRelogioEscalado& o, TempoDaMaquina tempo)
    : posix::RelogioEscalado(o) {
  if (tempo != TempoDaMaquina::virtual_) return;
  v_ = std::make_unique<Virtual>();
  v_->mono_ns = o.monotonico_inicial.count();
  v_->utc_ns = o.utc_inicial_ns ? *o.utc_inicial_ns : posix::RelogioEscalado::utc_ns();
  v_->movedor = std::thread([v = v_.get()] { v->mover(); });
}

RelogioDaMaquina::~RelogioDaMaquina() {
  if (!v_) return;
  {
    std::lock_guard g(v_->m);
    v_->parar = true;
  }
  v_->chamado.notify_all();
  v_->movedor.join();
}

Duracao RelogioDaMaquina::monotonico() {
  if (!v_) return posix::RelogioEscalado::monotonico();
  std::lock_guard g(v_->m);
  return Duracao(v_->mono_ns);
}

std::int64_t RelogioDaMaquina::utc_ns() {
  if (!v_) return posix::RelogioEscalado::utc_ns();
  std::lock_guard g(v_->m);
  return v_->utc_ns;
}

void RelogioDaMaquina::dormir(Duracao d) {
  if (!v_) return posix::RelogioEscalado::dormir(d);
  if (d <= Duracao::zero()) return;
  std::unique_lock l(v_->m);
  const std::int64_t fim = v_->mono_ns + d.count();
  const auto it = v_->prazos.insert(fim);
  v_->chamado.notify_one();
  v_->passou.wait(l, [&] { return v_->mono_ns >= fim; });
  v_->prazos.erase(it);
}

void RelogioDaMaquina::esperar_ate(std::condition_variable& cv, std::unique_lock<std::mutex>& trava, Duracao fim) {
  if (!v_) return posix::RelogioEscalado::esperar_ate(cv, trava, fim);
  std::multimap<std::int64_t, std::condition_variable*>::iterator it;
  {
    std::lock_guard g(v_->m);
    if (v_->mono_ns >= fim.count()) return;
    it = v_->de_fora.emplace(fim.count(), &cv);
  }
  v_->chamado.notify_one();
  // The mover notifies `cv` when the time comes; the bound only covers a notification that came
  // between the look at the time and the wait.
  cv.wait_for(trava, std::chrono::milliseconds(200));
  std::lock_guard g(v_->m);
  v_->de_fora.erase(it);
}

void RelogioDaMaquina::definir_utc(std::int64_t utc) {
  if (!v_) return posix::RelogioEscalado::definir_utc(utc);
  std::lock_guard g(v_->m);
  v_->utc_ns = utc;
}

void RelogioDaMaquina::definir_monotonico(Duracao d) {
  if (!v_) return posix::RelogioEscalado::definir_monotonico(d);
  std::lock_guard g(v_->m);
  v_->mono_ns = d.count();
  v_->ir_para(v_->mono_ns);
}

void RelogioDaMaquina::avancar_ate(Duracao alvo) {
  if (!v_) return posix::RelogioEscalado::avancar_ate(alvo);
  std::lock_guard g(v_->m);
  v_->ir_para(alvo.count());
}

void RelogioDaMaquina::dormir_em_alta_resolucao(Duracao d) {
  if (v_) return dormir(std::max(d, Duracao::zero()) + sortear_atraso());
  // The machine's time moves on by the sleep and its lateness at once: a real sleep this short,
  // multiplied by a fast clock, would measure the host's scheduler instead of the model.
  avancar_ate(monotonico() + std::max(d, Duracao::zero()) + sortear_atraso());
}

}  // namespace quelmo::so::simulado
