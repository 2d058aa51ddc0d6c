#pragma once
// Simulated children: pipes with Windows' behaviour (bounded, blocking, broken when one side goes),
// the child's core shared by its stand-in thread and its Filho handle, and the table of the
// children this process has running.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "so/controle.hpp"
#include "so/processos.hpp"
#include "simulado/processos/ferramentas.hpp"

namespace quelmo::so::simulado {

class Maquina;

class Cano {
 public:
  explicit Cano(std::size_t capacidade = 64 * 1024) : capacidade_(capacidade) {}

  // Writer side. False once nobody reads any more (the bytes are dropped).
  bool escrever(std::string_view bytes);
  void abrir_escritor();
  void fechar_escritor();
  // Reader side: up to 64 KiB, blocking; empty when every writer is gone and nothing is left.
  std::string ler();
  void fechar_leitor();
  // The child tree was ended: writers are gone now; what is buffered can still be read.
  void quebrar();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::string dados_;
  std::size_t capacidade_;
  int escritores_ = 0;
  bool leitor_fechado_ = false;
  bool quebrado_ = false;
};

struct ContextoDosFilhos;

struct NucleoDoFilho {
  std::uint32_t pid = 0;
  std::uint32_t pai = 0;
  std::string nome;
  std::string caminho;
  std::int64_t inicio_utc_ns = 0;
  std::shared_ptr<Cano> saida, erro, entrada;  // `entrada` null without standard input
  std::shared_ptr<Maquina> maquina;
  std::shared_ptr<ContextoDosFilhos> contexto;
  std::string idioma;
  bool canos_proprios = true;  // false when it writes into its parent's pipes

  std::mutex m;
  std::condition_variable cv;
  std::optional<std::uint32_t> codigo;
  bool encerrado = false;
  std::vector<std::shared_ptr<NucleoDoFilho>> netos;
  bool canos_soltos = false;
  // What ControleDeProcessos may read and set on it (under `m`).
  std::uint32_t tid = 0;
  std::uint32_t suspensoes = 0;
  std::uint32_t prioridade = PRIORIDADE_NORMAL;
  EstadoEcoQos ecoqos;
  std::uint64_t afinidade = 0;  // what it held of its pipes was given back (at its end, or when ended)

  // TerminateJobObject: this child and everything it started end now with `codigo_de_saida`.
  void encerrar_arvore(std::uint32_t codigo_de_saida) { encerrar(codigo_de_saida, true); }
  // TerminateProcess: this child alone (what it started lives on, holding the pipes it shares).
  void encerrar(std::uint32_t codigo_de_saida, bool arvore);
  // The stand-in returned.
  void terminar(std::uint32_t codigo_de_saida);
};

// The children this process has running on one machine.
struct ContextoDosFilhos {
  std::shared_ptr<Maquina> maquina;
  std::uint32_t pid_proprio = 0;
  std::string executavel_proprio;
  // The code for a program without a stand-in (missing file or missing folder).
  std::function<CodigoDoSo(const std::string& programa)> codigo_de_ausente;

  std::mutex m;
  std::map<std::uint32_t, std::weak_ptr<NucleoDoFilho>> vivos;
  std::uint32_t proximo_pid = 0;

  std::uint32_t novo_pid();
  std::vector<std::shared_ptr<NucleoDoFilho>> listar();
  std::shared_ptr<NucleoDoFilho> achar(std::uint32_t pid);
};

// Starts a stand-in child. `pai` is the child that starts it (a grandchild), null for the program's own.
ResultadoDoSo<std::unique_ptr<Filho>> iniciar_filho(const std::shared_ptr<ContextoDosFilhos>& contexto,
                                                    const PedidoDeProcesso& pedido,
                                                    const std::shared_ptr<NucleoDoFilho>& pai, bool herdar_saida);

// The stand-ins' threads still running their tool, for a test harness that checks no work outlives its
// case: a thread counts until everything its tool held is let go, just before it returns.
std::size_t substitutos_rodando();
// Waits up to `limite` of real time until at most `quantos` run, then joins the threads that have
// stopped counting; answers whether the count came down.
bool esperar_substitutos(std::size_t quantos, std::chrono::nanoseconds limite);

}  // namespace quelmo::so::simulado
