#pragma once
// Real Linux children with pipes. Each child leads its own process group, so matar_arvore reaches
// everything it started (unless a descendant leaves the group on purpose).
// Programs and working folders are host paths ("/bin/sh"); a Windows path is mapped through the
// mapper when it has a root, and refused otherwise.
// Exit codes: the child's own; a child ended by a signal answers what Windows gives for the
// like ending: SIGKILL/SIGTERM 1 (TerminateProcess), SIGSEGV/SIGBUS 0xC0000005, SIGILL 0xC000001D,
// SIGFPE 0xC0000094, SIGABRT 3, any other 128 + the signal.
#include <memory>

#include "so/posix/caminhos.hpp"
#include "so/processos.hpp"
#include "so/relogio.hpp"

namespace quelmo::so::posix {

class ProcessosPosix : public Processos {
 public:
  // `relogio` measures the limits of esperar.
  explicit ProcessosPosix(std::shared_ptr<Relogio> relogio, std::shared_ptr<const MapaDeCaminhos> mapa = nullptr);
  ~ProcessosPosix() override;

  ResultadoDoSo<std::unique_ptr<Filho>> iniciar(const PedidoDeProcesso& pedido) override;
  // ERRO_NAO_SUPORTADO: there is no elevation, nor a detached copy of the program, here.
  ResultadoDoSo<void> iniciar_proprio_elevado(const std::vector<std::string>& argumentos) override;
  ResultadoDoSo<void> iniciar_proprio(const std::vector<std::string>& argumentos) override;
  std::string pasta_do_sistema() override;
  std::string pasta_do_windows() override;
  // The host path of the running executable (/proc/self/exe).
  std::string executavel_proprio() override;
  std::uint32_t pid_proprio() override;

 private:
  ResultadoDoSo<std::string> no_host(const std::string& caminho) const;

  std::shared_ptr<Relogio> relogio_;
  std::shared_ptr<const MapaDeCaminhos> mapa_;

 public:
  struct Pendentes;

 private:
  std::shared_ptr<Pendentes> pendentes_;
};

// The exit code Windows would report for a child that ended so (waitid's si_code and si_status).
std::uint32_t codigo_de_saida(int como, int valor);

}  // namespace quelmo::so::posix
