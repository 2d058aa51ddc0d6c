#pragma once
// The change history: every change the program made and has not undone, in changes.json of the data
// folder. Read once at start-up; from then on the in-memory list is the truth and every change of it
// is written through at once. Callers hold the history lock (the one inside the application state);
// nothing here takes it.
//
// An unreadable changes.json is never overwritten: when it could not be set aside at reading time
// (renamed to changes.json.ilegivel-<s>), the first save copies it aside first and refuses to write
// while that copy fails.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "mudancas/ganchos_do_desfazer.hpp"
#include "mudancas/registros.hpp"
#include "mudancas/resultado_de_ajuste.hpp"
#include "so/relogio.hpp"

namespace quelmo::mudancas {

struct AppliedOptimization {
  std::string optimization_id;  // one fixed key per thing changed; at most one entry per key
  std::string name;
  std::uint64_t timestamp = 0;  // whole seconds since 1970 UTC
  std::vector<ChangeRecord> changes;  // in the order they were made
  bool operator==(const AppliedOptimization&) const = default;
};

// How the reading at start-up went. Recording and removing leave it as it is.
struct EstadoDoHistorico {
  enum class Tipo : std::uint8_t { Ok, Ilegivel };
  Tipo tipo = Tipo::Ok;
  std::string motivo;                      // Ilegivel
  std::optional<std::string> guardado_em;  // Ilegivel: where the unreadable file was set aside
  bool operator==(const EstadoDoHistorico&) const = default;
};

// {"estado": "Ok"} or {"estado": "Ilegivel", "motivo": ..., "guardado_em": ... | null}.
json::JsonOrdenado estado_do_historico_para_json(const EstadoDoHistorico& estado);

struct HistoricoCarregado {
  std::string caminho;  // changes.json; every save writes there
  std::vector<AppliedOptimization> entradas;  // recording order
  EstadoDoHistorico estado;
  // The file at `caminho` is one that could not be read and is not yet kept elsewhere: the next
  // save copies it aside first (and sets `estado.guardado_em`).
  bool ilegivel_no_lugar = false;
  // Told the number of entries after every save, so a page showing the count never goes stale.
  // Runs under the caller's history lock: it must not take it again.
  std::function<void(std::size_t ativas)> depois_de_gravar;
  // What every undo of this history hands the areas above; the run fills it where it loads the history.
  GanchosDoDesfazer ganchos;
};

// changes.json of the data folder. Never fails: a failure is reported in `estado`.
HistoricoCarregado ler_historico_de_mudancas();
// The same, for a given file (the uninstaller start reads the folder named on its command line).
HistoricoCarregado ler_historico_de_mudancas_em(std::string caminho);

// The history's text as stored: indented by two spaces, "[]" when empty.
std::string texto_do_historico(const std::vector<AppliedOptimization>& entradas);
// Parses a history text (positions in the errors).
Resultado<std::vector<AppliedOptimization>> ler_texto_do_historico(std::string_view texto);

// Appends and saves; an entry whose key is already present is dropped (the older one, with the
// state found before the first change, stays) and nothing is saved. An error: the entry is in
// memory but not on disk.
Resultado<void> registrar_no_historico(HistoricoCarregado& historico, AppliedOptimization entrada);

// Removes the first entry with `id` and saves; nothing when there is none. When the save fails the
// entry goes back to its place and the error is returned.
Resultado<std::optional<AppliedOptimization>> tirar_do_historico(HistoricoCarregado& historico, std::string_view id);

// Writes the whole list over changes.json atomically (temporary sibling, flush, rename).
// Not const: the first save after an unreadable file copies that file aside and notes it.
Resultado<void> gravar_historico(HistoricoCarregado& historico);

// The one-line Portuguese text of a change.
std::string descrever_mudanca(const ChangeRecord& registro);
// The answer of one change that went through: `aplicado` when it moved away from what was there,
// that change as its one line.
OptimizationResult resultado_de_uma_mudanca(std::string id, std::string nome, std::string mensagem,
                                            const ChangeRecord& registro, bool aplicado);
std::string texto_do_valor_anterior(const PreviousValue& valor);

// Closing log line of an apply or undo: INFO "<op> `<id>`: terminou em <ms> ms (<n> mudança(s))" or
// WARN "<op> `<id>`: falhou em <ms> ms — <erro>".
void registrar_duracao_no_log(std::string_view operacao, std::string_view id, so::Duracao inicio,
                              const Resultado<OptimizationResult>& resultado);

}  // namespace quelmo::mudancas

QUELMO_DESCRICAO(quelmo::mudancas::AppliedOptimization) {
  static inline const auto campos = std::tuple{
      campo("optimization_id", &R::optimization_id),
      campo("name", &R::name),
      campo("timestamp", &R::timestamp),
      campo("changes", &R::changes),
  };
};
