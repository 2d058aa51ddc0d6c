#pragma once
// A lock handed over in the order it was asked for. A thread already waiting goes before one that asks
// after it, so which of two users of one resource goes first follows what happened first, not how the
// threads were scheduled. Lockable: std::lock_guard and std::unique_lock (try_to_lock too) take it.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace quelmo::base {

class TravaPorOrdem {
 public:
  void lock() {
    std::unique_lock g(m_);
    const std::uint64_t minha = proxima_++;
    vez_cv_.wait(g, [&] { return na_vez_ == minha; });
  }
  // Only when nobody holds it nor waits for it.
  bool try_lock() {
    std::lock_guard g(m_);
    if (na_vez_ != proxima_) return false;
    ++proxima_;
    return true;
  }
  // Those waiting for their turn, besides the holder.
  std::uint64_t esperando() {
    std::lock_guard g(m_);
    return proxima_ - na_vez_ - (proxima_ > na_vez_ ? 1 : 0);
  }
  void unlock() {
    {
      std::lock_guard g(m_);
      ++na_vez_;
    }
    vez_cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable vez_cv_;
  std::uint64_t proxima_ = 0;  // the next ticket to give
  std::uint64_t na_vez_ = 0;   // the ticket that holds the lock, or the next to when none waits
};

}  // namespace quelmo::base
