#pragma once
// One run's context: what the areas hand each other for one run of the program (or of a test), in
// place of process-wide hooks. A lower area declares what it needs as a record of its own (a struct
// of std::function members, or plain run-wide flags); the composition root fills that record in the
// run's context, and whoever calls the lower area passes it down. Two runs in one process (tests, the
// uninstaller's undo-everything beside a console) each have their own. docs/contexto.md has the shape.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "comandos/tarefas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {

class Execucao : public std::enable_shared_from_this<Execucao> {
 public:
  Execucao();
  ~Execucao();
  Execucao(const Execucao&) = delete;
  Execucao& operator=(const Execucao&) = delete;

  // The run's one record of type `T`, value-initialised on first use. Filled by the composition root
  // before the run's work starts; a record nobody filled holds the area's "without one" behaviour.
  template <class T>
  T& de() {
    return registros_.obter<T>([] { return std::make_shared<T>(); });
  }

  // Safe mode as the background pieces see it: false until start-up, once the session record has
  // decided, installs the answer.
  void instalar_modo_seguro(std::function<bool()> consulta);
  bool modo_seguro() const;

  // The run's roster of background pieces.
  RoteiroDeFundo& roteiro() { return roteiro_; }
  // Registers a body in this run's roster (before setup reaches its step).
  bool registrar_tarefa(std::string_view nome, CorpoDaPeca corpo, CorpoDaPeca abertura = {});
  // What setup calls at each of its steps 2-3, 5, 11, 14, 16, 17 and 18: the step's pieces, on the
  // current run's task runtime. The run must be held by a shared_ptr.
  std::vector<std::string> iniciar_etapa(int etapa, const std::shared_ptr<casca::Aplicacao>& aplicacao);

 private:
  mutable std::mutex trava_;
  std::function<bool()> modo_seguro_;
  RoteiroDeFundo roteiro_;
  so::PertencesDaExecucao registros_;
};

}  // namespace quelmo::app
