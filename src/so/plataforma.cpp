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
}  // namespace

Plataforma& plataforma() {
  Plataforma* p = atual_cru.load(std::memory_order_acquire);
  if (!p) {
    std::fputs("quelmo: nenhuma plataforma instalada\n", stderr);
    std::abort();
  }
  return *p;
}

bool ha_plataforma() { return atual_cru.load(std::memory_order_acquire) != nullptr; }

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
