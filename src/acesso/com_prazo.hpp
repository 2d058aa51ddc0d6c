#pragma once
// Calls into a vendor's driver library on a thread of their own, the caller waiting under a deadline of
// machine time: a hung driver keeps only that thread, never the caller nor a lock the caller holds.
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "so/relogio.hpp"

namespace quelmo::acesso {

// Every vendor call's deadline (machine time).
inline constexpr std::chrono::seconds PRAZO_DA_CHAMADA_DE_DRIVER{5};

// Runs `trabalho` on a thread of the run and waits up to `prazo`. True when it ended in time (a throw
// inside it is thrown again here); false when the caller gave up: from then on `seguir()` answers false
// to the work, and `se_atrasar` runs on its thread once the work ends without a throw. Both must own
// what they use.
bool dentro_do_prazo(so::Duracao prazo, std::function<void(const std::function<bool()>& seguir)> trabalho,
                     std::function<void()> se_atrasar = {});

// The same with the work's value: none when the caller gave up; `se_atrasar` gets the late value.
template <class T>
std::optional<T> com_prazo(so::Duracao prazo, std::function<T(const std::function<bool()>& seguir)> f,
                           std::function<void(T&)> se_atrasar = {}) {
  // Shared with the work's thread, which may outlive this call.
  auto saida = std::make_shared<std::optional<T>>();
  std::function<void()> atrasada;
  if (se_atrasar)
    atrasada = [saida, se_atrasar = std::move(se_atrasar)] {
      if (*saida) se_atrasar(**saida);
    };
  if (!dentro_do_prazo(
          prazo, [saida, f = std::move(f)](const std::function<bool()>& seguir) { saida->emplace(f(seguir)); },
          std::move(atrasada)))
    return std::nullopt;
  return std::move(*saida);
}

}  // namespace quelmo::acesso
