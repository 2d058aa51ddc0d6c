#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "so/processos.hpp"

namespace quelmo::so::win32 {

// The steps of a start that Windows may refuse; a test makes one fail, with the code it gives back
// (ERRO_OK lets the step run). `pid` is the child's once it exists, else 0.
enum class EtapaDoInicio { ListaDeHerdados, Job, Retomada };
using FalhaDoInicio = std::function<CodigoDoSo(EtapaDoInicio, std::uint32_t pid)>;

// Children through CreateProcessW: started by absolute path only, each in a job object (so the
// tree goes with it), with exactly their three standard handles inherited. A start that cannot give
// both promises fails, and the child it made is ended.
class ProcessosWin32 : public Processos {
 public:
  explicit ProcessosWin32(std::shared_ptr<Relogio> relogio, FalhaDoInicio falha = {})
      : relogio_(std::move(relogio)), falha_(std::move(falha)) {}
  ResultadoDoSo<std::unique_ptr<Filho>> iniciar(const PedidoDeProcesso& pedido) override;
  ResultadoDoSo<void> iniciar_proprio_elevado(const std::vector<std::string>& argumentos) override;
  ResultadoDoSo<void> iniciar_proprio(const std::vector<std::string>& argumentos) override;
  std::string pasta_do_sistema() override;
  std::string pasta_do_windows() override;
  std::string pasta_program_data() override;
  std::optional<std::string> pasta_da_area_de_trabalho() override;
  std::string executavel_proprio() override;
  std::uint32_t pid_proprio() override;

 private:
  CodigoDoSo falha(EtapaDoInicio etapa, std::uint32_t pid) const { return falha_ ? falha_(etapa, pid) : ERRO_OK; }
  std::shared_ptr<Relogio> relogio_;
  FalhaDoInicio falha_;
};

}  // namespace quelmo::so::win32
