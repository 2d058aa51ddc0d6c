#pragma once
// Child processes with pipes: every Windows tool, PowerShell and the capture sidecar.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "so/erros.hpp"
#include "so/relogio.hpp"

namespace quelmo::so {

struct PedidoDeProcesso {
  std::string programa;                 // absolute path of the executable (Windows path)
  std::vector<std::string> argumentos;  // never joined into a shell string by the caller
  std::optional<std::string> pasta;     // working folder
  std::vector<std::pair<std::string, std::string>> ambiente_extra;  // added to the inherited environment
  bool com_entrada = false;             // standard input as a pipe; otherwise no standard input
  bool sem_janela = true;               // CREATE_NO_WINDOW
};

class Filho {
 public:
  virtual ~Filho() = default;
  virtual std::uint32_t pid() const = 0;
  // Blocking reads; an empty result means the pipe was closed (end of output).
  virtual std::string ler_saida() = 0;
  virtual std::string ler_erro() = 0;
  virtual ResultadoDoSo<void> escrever_entrada(std::string_view bytes) = 0;
  virtual void fechar_entrada() = 0;
  // Waits up to `limite` (of the platform clock) for the child to end; its exit code, or nothing on time-out.
  virtual std::optional<std::uint32_t> esperar(Duracao limite) = 0;
  // Ends the child and every process it started (a job object on Windows, a process group here).
  virtual void matar_arvore() = 0;
};

class Processos {
 public:
  virtual ~Processos() = default;
  virtual ResultadoDoSo<std::unique_ptr<Filho>> iniciar(const PedidoDeProcesso& pedido) = 0;
  // Starts the program's own executable elevated (ShellExecuteEx "runas"); ERRO_CANCELADO when the person refuses.
  virtual ResultadoDoSo<void> iniciar_proprio_elevado(const std::vector<std::string>& argumentos) = 0;
  // Starts the program's own executable again, unelevated, detached.
  virtual ResultadoDoSo<void> iniciar_proprio(const std::vector<std::string>& argumentos) = 0;
  // C:\Windows\System32
  virtual std::string pasta_do_sistema() = 0;
  // C:\Windows
  virtual std::string pasta_do_windows() = 0;
  // The ProgramData known folder (FOLDERID_ProgramData), whatever the environment says.
  virtual std::string pasta_program_data() { return R"(C:\ProgramData)"; }
  // The Desktop known folder (FOLDERID_Desktop): where the person's Desktop really is, one moved into
  // OneDrive or redirected elsewhere included. Nothing where the platform keeps no known folders (the
  // callers then look where they looked before).
  virtual std::optional<std::string> pasta_da_area_de_trabalho() { return std::nullopt; }
  virtual std::string executavel_proprio() = 0;
  virtual std::uint32_t pid_proprio() = 0;
};

}  // namespace quelmo::so
