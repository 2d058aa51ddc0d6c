#pragma once
// The stutter area's run-wide marks of its long measurements. Each is a cell of the running
// platform's belongings (the DPC session and the raw-input registration belong to that machine), so
// a fresh machine starts with every mark down; the names below are constant handles to them.
#include <atomic>

namespace quelmo::travadas {

class MarcaDaExecucao {
 public:
  enum class Qual { CapturandoDpc, CancelarDpc, MedindoOMouse };
  constexpr explicit MarcaDaExecucao(Qual qual) : qual_(qual) {}

  // The running platform's cell.
  std::atomic<bool>& celula() const;
  bool load() const { return celula().load(); }
  void store(bool v) const { celula().store(v); }
  bool exchange(bool v) const { return celula().exchange(v); }
  void operator=(bool v) const { store(v); }

 private:
  Qual qual_;
};

// A DPC capture holds its session.
inline constexpr MarcaDaExecucao capturando_dpc{MarcaDaExecucao::Qual::CapturandoDpc};
// Asks the running capture to end its window now.
inline constexpr MarcaDaExecucao cancelar_dpc{MarcaDaExecucao::Qual::CancelarDpc};
// A measurement holds the raw-input registration (the process's: a second one would take the
// reports over and remove the first one's at its end).
inline constexpr MarcaDaExecucao medindo_o_mouse{MarcaDaExecucao::Qual::MedindoOMouse};

}  // namespace quelmo::travadas
