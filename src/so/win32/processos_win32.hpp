#pragma once
#include <memory>

#include "so/processos.hpp"

namespace quelmo::so::win32 {

// Children through CreateProcessW: started by absolute path only, each in a job object (so the
// tree goes with it), with exactly their three standard handles inherited.
class ProcessosWin32 : public Processos {
 public:
  explicit ProcessosWin32(std::shared_ptr<Relogio> relogio) : relogio_(std::move(relogio)) {}
  ResultadoDoSo<std::unique_ptr<Filho>> iniciar(const PedidoDeProcesso& pedido) override;
  ResultadoDoSo<void> iniciar_proprio_elevado(const std::vector<std::string>& argumentos) override;
  ResultadoDoSo<void> iniciar_proprio(const std::vector<std::string>& argumentos) override;
  std::string pasta_do_sistema() override;
  std::string pasta_do_windows() override;
  std::string pasta_program_data() override;
  std::string executavel_proprio() override;
  std::uint32_t pid_proprio() override;

 private:
  std::shared_ptr<Relogio> relogio_;
};

}  // namespace quelmo::so::win32
