#pragma once
// Commands whose work runs Windows tools under the change-history lock.
#include <string>
#include <utility>

#include "estado/estado.hpp"
#include "comandos/tarefas.hpp"
#include "base/resultado.hpp"

namespace quelmo::app {

// Runs `f` on the blocking pool with the history lock held for the whole of it.
template <class F>
auto com_historico(AppState& estado, std::string nome, so::Duracao limite, F f) {
  return rodar_bloqueante(std::move(nome), limite, [&estado, f = std::move(f)] { return estado.historico.com(f); });
}

// The pool's failure or the work's own, as one.
template <class T>
Resultado<T> desembrulhar(Resultado<Resultado<T>> r) {
  if (!r) return std::unexpected(std::move(r.error()));
  return std::move(*r);
}

}  // namespace quelmo::app
