#pragma once
// The managed application state: one value, built once before the window exists and shared by every
// command and task that asks for it. Its mutable members sit each behind its own lock.
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "comandos/execucao.hpp"
#include "medicao/coletor.hpp"
#include "medicao/tabela_de_processos.hpp"
#include "mudancas/historico.hpp"
#include "so/informacao.hpp"

namespace quelmo::app {

// One lock and the value it guards; `com` runs `f` with the lock held.
template <class T>
struct Protegido {
  std::mutex trava;
  T valor{};

  template <class F>
  decltype(auto) com(F&& f) {
    std::lock_guard g(trava);
    return f(valor);
  }
};

// The metric collector: what the metric snapshot works on (medicao/coletor.hpp).
using medicao::ColetorDeMetricas;

// A system-information collector (processes, processors, memory), nothing loaded until asked.
struct ColetorDoSistema {
  std::vector<so::InformacaoDeProcesso> processos;
  bool carregado = false;
  // The shared process table: each refresh measures processor use since the previous one.
  medicao::TabelaDeProcessos tabela;
};

// The collector and the executable names that Windows starts at sign-in.
struct SistemaDoApp {
  ColetorDoSistema coletor;
  // Behind the pair's lock; after the history lock when both are held.
  std::set<std::string> executaveis_de_inicio;  // manutencao::collect_startup_executables
};

// Sent after every save of the change history, with {"ativas": number of entries}.
inline constexpr std::string_view EVENTO_DO_HISTORICO = "historico:mudou";

struct AppState {
  // The run this state belongs to; a state made on its own is a run of its own.
  std::shared_ptr<Execucao> execucao = std::make_shared<Execucao>();
  Protegido<ColetorDeMetricas> coletor;
  Protegido<mudancas::HistoricoCarregado> historico;
  Protegido<SistemaDoApp> sistema;
  double processadores = 1;  // logical processors, at least 1; never changes, read without a lock
};

// ---- The services the members are built from ----

// GetSystemInfo's dwNumberOfProcessors, 0 read as 1.
double contar_processadores();

}  // namespace quelmo::app
