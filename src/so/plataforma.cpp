#include "so/plataforma.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace quelmo::so {
namespace {
// The installed platform and each thread's pin stand for the process itself: they are how a run is
// found, so they cannot belong to one.
std::mutex trava;
// Never destroyed: the program's platform, and the run's work it owns, stay to the very end of the
// process, as detached work may still run while static objects go.
std::shared_ptr<Plataforma>& atual = *new std::shared_ptr<Plataforma>();
// Raw pointer read without the lock on the hot path; the shared_ptr above keeps it alive.
std::atomic<Plataforma*> atual_cru{nullptr};
thread_local Plataforma* da_thread = nullptr;
// The pin's own pointer, so work that hands the current platform on hands the pinned one.
thread_local const std::shared_ptr<Plataforma>* fixada = nullptr;
}  // namespace

Plataforma& plataforma() {
  Plataforma* p = da_thread ? da_thread : atual_cru.load(std::memory_order_acquire);
  if (!p) {
    std::fputs("quelmo: nenhuma plataforma instalada\n", stderr);
    std::abort();
  }
  return *p;
}

bool ha_plataforma() { return da_thread || atual_cru.load(std::memory_order_acquire) != nullptr; }

std::shared_ptr<Plataforma> plataforma_atual() {
  if (fixada) return *fixada;
  std::lock_guard g(trava);
  return atual;
}

PlataformaDaThread::PlataformaDaThread(std::shared_ptr<Plataforma> p)
    : propria_(std::move(p)), anterior_(da_thread), fixada_antes_(fixada) {
  if (propria_) {
    da_thread = propria_.get();
    fixada = &propria_;
  }
}

PlataformaDaThread::~PlataformaDaThread() {
  da_thread = anterior_;
  fixada = fixada_antes_;
}

void instalar_plataforma(std::shared_ptr<Plataforma> p) {
  std::lock_guard g(trava);
  atual = std::move(p);
  atual_cru.store(atual.get(), std::memory_order_release);
}

namespace {
// Counts every run of the process: the leftover-thread check of the tests reads it across runs.
struct Vivas {
  std::mutex trava;
  std::condition_variable cv;
  std::size_t quantas = 0;
  std::vector<std::thread> entregues;
};
Vivas& vivas() {
  static auto* v = new Vivas();
  return *v;
}
}  // namespace

PertencesDaExecucao::PertencesDaExecucao() {
  std::lock_guard g(vivas().trava);
  ++vivas().quantas;
}

PertencesDaExecucao::PertencesDaExecucao(const PertencesDaExecucao&) : PertencesDaExecucao() {}

PertencesDaExecucao::~PertencesDaExecucao() {
  // Latest first: a later object may use an earlier one while it stops.
  while (!itens_.empty()) itens_.pop_back();
  {
    std::lock_guard g(vivas().trava);
    --vivas().quantas;
  }
  vivas().cv.notify_all();
}

std::size_t plataformas_vivas() {
  std::lock_guard g(vivas().trava);
  return vivas().quantas;
}

bool esperar_plataformas_vivas(std::size_t quantas, std::chrono::nanoseconds limite) {
  std::unique_lock l(vivas().trava);
  return vivas().cv.wait_for(l, limite, [&] { return vivas().quantas <= quantas; });
}

void entregar_para_juntar(std::thread t) {
  std::lock_guard g(vivas().trava);
  vivas().entregues.push_back(std::move(t));
}

void juntar_threads_entregues() {
  std::vector<std::thread> ts;
  {
    std::lock_guard g(vivas().trava);
    ts.swap(vivas().entregues);
  }
  for (auto& t : ts)
    if (t.joinable()) t.join();
}

GuardaDePlataforma::GuardaDePlataforma(std::shared_ptr<Plataforma> p) {
  std::lock_guard g(trava);
  anterior_ = atual;
  atual = std::move(p);
  atual_cru.store(atual.get(), std::memory_order_release);
}

GuardaDePlataforma::~GuardaDePlataforma() {
  std::lock_guard g(trava);
  atual = std::move(anterior_);
  atual_cru.store(atual.get(), std::memory_order_release);
}

}  // namespace quelmo::so
