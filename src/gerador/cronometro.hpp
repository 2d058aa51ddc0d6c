#pragma once
// What the generator's own GPU work costs, measured with timestamp queries that are collected later and
// never waited for.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "so/gpu.hpp"

namespace quelmo::gerador {

class CronometroDaPlaca {
 public:
  static constexpr std::size_t TRIOS = 16;

  // None when any query cannot be made; the run then goes unmeasured.
  static std::unique_ptr<CronometroDaPlaca> criar(so::DispositivoDaPlaca& placa);
  ~CronometroDaPlaca();
  CronometroDaPlaca(const CronometroDaPlaca&) = delete;
  CronometroDaPlaca& operator=(const CronometroDaPlaca&) = delete;

  // Runs the work, bracketed when a triple is free, else counted as missed.
  void medir(const std::function<void()>& trabalho);
  bool tem_trio_livre() const { return !livres_.empty(); }
  // Oldest first; stops at the first measurement the card has not finished.
  void colher();

  double total_ms = 0;
  std::uint64_t medidas = 0;
  std::uint64_t perdidas = 0;

 private:
  struct Trio {
    so::IdDaPlaca disjunta = 0, inicio = 0, fim = 0;
  };
  explicit CronometroDaPlaca(so::DispositivoDaPlaca& placa) : placa_(placa) {}
  void liberar(const Trio& t);

  so::DispositivoDaPlaca& placa_;
  std::vector<Trio> livres_;
  std::deque<Trio> pendentes_;
};

}  // namespace quelmo::gerador
