#pragma once
// What Windows starts at sign-in as far as the two Run keys say (HKCU, then HKLM), each entry's
// switch under StartupApproved\Run, a class from word lists of known programs, and the plain set of
// executables that start with Windows. Switching an entry goes the way Windows' own settings do: by
// its StartupApproved value, never by touching the Run value.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::manutencao {

inline constexpr std::string_view CHAVE_RUN = R"(Software\Microsoft\Windows\CurrentVersion\Run)";
inline constexpr std::string_view CHAVE_STARTUP_APPROVED =
    R"(Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run)";

enum class ClasseDeInicio : std::uint8_t { Essencial, Util, Opcional, Desconhecido };
std::string_view nome_da_classe(ClasseDeInicio c);

struct StartupEntry {
  std::string name;
  std::string command;
  std::string executable;  // lower case; empty when none could be taken out
  std::string hive;        // "HKCU" or "HKLM"
  bool enabled = true;
  ClasseDeInicio classe = ClasseDeInicio::Desconhecido;
  bool operator==(const StartupEntry&) const = default;
};

// The start-up set: lower-cased executable names.
using ConjuntoDeInicio = std::set<std::string>;

// The executable a command line starts, lower-cased file name; nothing when none.
std::optional<std::string> executavel_do_comando(std::string_view comando);
// First list that has a word inside "<executable> <command>", lower-cased.
ClasseDeInicio classe_de_inicio(std::string_view executavel, std::string_view comando);
// The StartupApproved rule: off only for a binary value whose first byte is 3.
bool aprovacao_ligada(const mudancas::PreviousValue& valor);

// Sorted by lower-cased name (stable: HKCU before HKLM for equal names). A Run key or value that
// cannot be read ends the reading with the registry's text.
Resultado<std::vector<StartupEntry>> read_startup_entries();
// Never fails: what cannot be read is left out. Switched-off entries are in it too.
ConjuntoDeInicio collect_startup_executables();

// Writes the 12-byte switch value (first byte 2 on, 3 off) and answers the change with the value
// found before.
Resultado<mudancas::ChangeRecord> gravar_aprovacao_de_inicio(std::string_view hive, std::string_view nome, bool ligado);

// The switch value as the write about to happen will find it (for a missing key, how many keys it
// is going to create): what the journal holds before Windows changes.
Resultado<mudancas::PreviousValue> valor_antes_da_aprovacao(std::string_view hive, std::string_view nome);

// "startup:<HIVE>:<name>".
std::string id_de_inicio(std::string_view hive, std::string_view nome);

// The switch; the history lock held by the caller. Switching off is recorded; switching on undoes
// the record when there is one.
Resultado<mudancas::OptimizationResult> set_startup_enabled(mudancas::HistoricoCarregado& historico,
                                                            std::string_view hive, std::string_view nome,
                                                            bool ligado);

}  // namespace quelmo::manutencao

QUELMO_VARIANTES(quelmo::manutencao::ClasseDeInicio, "Essencial", "Util", "Opcional", "Desconhecido");
QUELMO_DESCRICAO(quelmo::manutencao::StartupEntry) {
  static inline const auto campos = std::tuple{
      campo("name", &R::name),         campo("command", &R::command), campo("executable", &R::executable),
      campo("hive", &R::hive),         campo("enabled", &R::enabled), campo("classe", &R::classe),
  };
};
