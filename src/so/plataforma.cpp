#include "so/plataforma.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace quelmo::so {
namespace {
std::mutex trava;
std::shared_ptr<Plataforma> atual;
// Raw pointer read without the lock on the hot path; the shared_ptr above keeps it alive.
std::atomic<Plataforma*> atual_cru{nullptr};
thread_local Plataforma* da_thread = nullptr;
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
  std::lock_guard g(trava);
  return atual;
}

PlataformaDaThread::PlataformaDaThread(std::shared_ptr<Plataforma> p) : propria_(std::move(p)), anterior_(da_thread) {
  if (propria_) da_thread = propria_.get();
}

PlataformaDaThread::~PlataformaDaThread() { da_thread = anterior_; }

void instalar_plataforma(std::shared_ptr<Plataforma> p) {
  std::lock_guard g(trava);
  atual = std::move(p);
  atual_cru.store(atual.get(), std::memory_order_release);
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
