#pragma once
// Other vendors' scheduled tasks: the listing (Windows' own, under \Microsoft\, never shown) and the
// switch, whose switch-off is a history entry with the state found before it.
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::manutencao {

struct ScheduledTaskInfo {
  std::string name;
  std::string path;    // "\" when the query gave none
  std::string author;
  bool enabled = true;  // false only for the state "Disabled", exactly
  bool microsoft = false;
  bool operator==(const ScheduledTaskInfo&) const = default;
};

// True when the path, lower-cased, begins with "\microsoft\".
bool tarefa_da_microsoft(std::string_view caminho);

// The query's output read, sorted (enabled first, then by lower-cased name) and Microsoft's left out.
Resultado<std::vector<ScheduledTaskInfo>> ler_lista_de_tarefas(std::string_view saida);

// Runs the query (120 s).
Resultado<std::vector<ScheduledTaskInfo>> listar_tarefas_agendadas();

// "task:<path><name>".
std::string id_de_tarefa(std::string_view caminho, std::string_view nome);

// The switch; the history lock held by the caller.
Resultado<mudancas::OptimizationResult> set_scheduled_task(mudancas::HistoricoCarregado& historico,
                                                           std::string_view caminho, std::string_view nome,
                                                           bool ligar);

}  // namespace quelmo::manutencao

QUELMO_DESCRICAO(quelmo::manutencao::ScheduledTaskInfo) {
  static inline const auto campos = std::tuple{
      campo("name", &R::name),       campo("path", &R::path),           campo("author", &R::author),
      campo("enabled", &R::enabled), campo("microsoft", &R::microsoft),
  };
};
