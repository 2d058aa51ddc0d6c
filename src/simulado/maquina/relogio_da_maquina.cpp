#include "simulado/maquina/relogio_da_maquina.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>

#include "simulado/maquina/processo_parado.hpp"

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

// Every clock that waits for the program in this process moves together, by one mover, to the
// nearest deadline any of them has: two machines alive at once (a test's and one a background task
// still holds) must not each jump to their own deadline while the other's waits come first.
namespace {

struct Agenda {
  std::mutex m;
  std::condition_variable chamado;  // a new deadline: the mover looks sooner
  std::set<RelogioDaMaquina::Virtual*> relogios;
  std::thread movedor;
  std::uint64_t geracao = 0;  // of the mover that should run; an older one ends
  std::chrono::steady_clock::time_point ultimo_salto = std::chrono::steady_clock::now();
};

Agenda& agenda() {
  static Agenda* a = new Agenda;  // kept: clocks may go while static objects are destroyed
  return *a;
}

}  // namespace

struct RelogioDaMaquina::Virtual {
  std::condition_variable passou;  // the time moved: the sleepers look again
  std::int64_t mono_ns = 0;
  std::int64_t utc_ns = 0;
  std::multiset<std::int64_t> prazos;                             // of the sleepers
  std::multimap<std::int64_t, std::condition_variable*> de_fora;  // of the waits on a caller's cv
  double teto = 0;                                                // see definir_teto

  bool esperado() const { return !prazos.empty() || !de_fora.empty(); }
  std::int64_t proximo() const {
    std::int64_t p = INT64_MAX;
    if (!prazos.empty()) p = *prazos.begin();
    if (!de_fora.empty()) p = std::min(p, de_fora.begin()->first);
    return p;
  }

  // Moves on to `alvo` and wakes whoever waited for it (agenda lock held).
  void ir_para(std::int64_t alvo) {
    if (alvo > mono_ns) {
      utc_ns += alvo - mono_ns;
      mono_ns = alvo;
    }
    passou.notify_all();
    for (auto it = de_fora.begin(); it != de_fora.end() && it->first <= mono_ns; ++it) it->second->notify_all();
  }

  static void mover(std::uint64_t geracao) {
    Agenda& ag = agenda();
    const pid_t eu = static_cast<pid_t>(::syscall(SYS_gettid));
    contar_como_relogio(eu, true);
    std::unique_lock l(ag.m);
    // How far the nearest deadline of all the clocks is; none when nobody waits for a time.
    const auto passo = [&]() -> std::optional<std::int64_t> {
      std::optional<std::int64_t> menor;
      for (const Virtual* v : ag.relogios)
        if (v->esperado()) {
          const std::int64_t falta = std::max<std::int64_t>(0, v->proximo() - v->mono_ns);
          menor = menor ? std::min(*menor, falta) : falta;
        }
      return menor;
    };
    // The strictest pace of the clocks that have one (0: none).
    const auto teto = [&] {
      double t = 0;
      for (const Virtual* v : ag.relogios)
        if (v->teto > 0) t = t > 0 ? std::min(t, v->teto) : v->teto;
      return t;
    };
    // A thread that goes to sleep anywhere else does not tell this one, so while someone waits for a
    // time it looks again: soon after a new deadline (its thread is about to block), then less often.
    auto pausa = std::chrono::microseconds(20);
    while (!ag.relogios.empty() && ag.geracao == geracao) {
      if (!passo()) {
        ag.chamado.wait(l);
        // A pace counts from when someone waits again, not from the last jump before the lull.
        ag.ultimo_salto = std::chrono::steady_clock::now();
        pausa = std::chrono::microseconds(20);
        continue;
      }
      if (ag.chamado.wait_for(l, pausa) == std::cv_status::no_timeout) pausa = std::chrono::microseconds(20);
      else pausa = std::min<std::chrono::microseconds>(pausa * 2, std::chrono::milliseconds(1));
      if (ag.relogios.empty() || ag.geracao != geracao) continue;
      const auto falta = passo();
      if (!falta) continue;
      // A deadline already reached only waits for its sleeper to take it away: the time does not
      // move, so the threads need no look (one now would still run as the woken sleeper goes on).
      if (*falta > 0) {
        l.unlock();
        const bool parado = processo_parado();
        l.lock();
        if (!parado) continue;
      }
      if (const auto d = passo()) {
        if (const double t = teto(); t > 0 && *d > 0) {
          // Waited on the agenda's signal: a nearer deadline that comes meanwhile is looked at then.
          const auto cedo = ag.ultimo_salto + std::chrono::nanoseconds(static_cast<std::int64_t>(*d / t)) -
                            std::chrono::steady_clock::now();
          if (cedo > std::chrono::steady_clock::duration::zero()) {
            ag.chamado.wait_for(l, cedo);
            pausa = std::chrono::microseconds(20);
            continue;
          }
        }
        for (Virtual* v : ag.relogios) v->ir_para(v->mono_ns + *d);
        // Waking a reached deadline's sleeper again backs off: it is only slow to run.
        if (*d > 0) {
          ag.ultimo_salto = std::chrono::steady_clock::now();
          pausa = std::chrono::microseconds(20);
        }
      }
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
  Agenda& ag = agenda();
  std::lock_guard g(ag.m);
  ag.relogios.insert(v_.get());
  if (!ag.movedor.joinable()) ag.movedor = std::thread(&Virtual::mover, ++ag.geracao);
}

RelogioDaMaquina::~RelogioDaMaquina() {
  if (!v_) return;
  Agenda& ag = agenda();
  std::thread fim;
  {
    std::lock_guard g(ag.m);
    ag.relogios.erase(v_.get());
    // The last clock takes its mover along, so no thread outlives the machines.
    if (ag.relogios.empty()) {
      fim = std::move(ag.movedor);
      ++ag.geracao;
    }
  }
  ag.chamado.notify_all();
  if (fim.joinable()) fim.join();
}

Duracao RelogioDaMaquina::monotonico() {
  if (!v_) return posix::RelogioEscalado::monotonico();
  std::lock_guard g(agenda().m);
  return Duracao(v_->mono_ns);
}

std::int64_t RelogioDaMaquina::utc_ns() {
  if (!v_) return posix::RelogioEscalado::utc_ns();
  std::lock_guard g(agenda().m);
  return v_->utc_ns;
}

void RelogioDaMaquina::dormir(Duracao d) {
  if (!v_) return posix::RelogioEscalado::dormir(d);
  if (d <= Duracao::zero()) return;
  Agenda& ag = agenda();
  std::unique_lock l(ag.m);
  const std::int64_t fim = v_->mono_ns + d.count();
  const auto it = v_->prazos.insert(fim);
  ag.chamado.notify_one();
  v_->passou.wait(l, [&] { return v_->mono_ns >= fim; });
  v_->prazos.erase(it);
}

void RelogioDaMaquina::esperar_ate(std::condition_variable& cv, std::unique_lock<std::mutex>& trava, Duracao fim) {
  if (!v_) return posix::RelogioEscalado::esperar_ate(cv, trava, fim);
  Agenda& ag = agenda();
  std::multimap<std::int64_t, std::condition_variable*>::iterator it;
  {
    std::lock_guard g(ag.m);
    if (v_->mono_ns >= fim.count()) return;
    it = v_->de_fora.emplace(fim.count(), &cv);
  }
  ag.chamado.notify_one();
  // The mover notifies `cv` when the time comes; the bound only covers a notification that came
  // between the look at the time and the wait.
  cv.wait_for(trava, std::chrono::milliseconds(200));
  std::lock_guard g(ag.m);
  v_->de_fora.erase(it);
}

void RelogioDaMaquina::definir_teto(double teto) {
  if (!v_) return;
  {
    std::lock_guard g(agenda().m);
    v_->teto = teto > 0 ? teto : 0;
  }
  agenda().chamado.notify_all();
}

void RelogioDaMaquina::definir_utc(std::int64_t utc) {
  if (!v_) return posix::RelogioEscalado::definir_utc(utc);
  std::lock_guard g(agenda().m);
  v_->utc_ns = utc;
}

void RelogioDaMaquina::definir_monotonico(Duracao d) {
  if (!v_) return posix::RelogioEscalado::definir_monotonico(d);
  std::lock_guard g(agenda().m);
  v_->mono_ns = d.count();
  v_->ir_para(v_->mono_ns);
}

void RelogioDaMaquina::avancar_ate(Duracao alvo) {
  if (!v_) return posix::RelogioEscalado::avancar_ate(alvo);
  std::lock_guard g(agenda().m);
  v_->ir_para(alvo.count());
}

void RelogioDaMaquina::dormir_em_alta_resolucao(Duracao d) {
  if (v_) return dormir(std::max(d, Duracao::zero()) + sortear_atraso());
  // The machine's time moves on by the sleep and its lateness at once: a real sleep this short,
  // multiplied by a fast clock, would measure the host's scheduler instead of the model.
  avancar_ate(monotonico() + std::max(d, Duracao::zero()) + sortear_atraso());
}

}  // namespace quelmo::so::simulado
