#pragma once
// The answer of every command that applies or undoes changes: one record per item, with the steps
// it ran. Every key is always written, absent optionals as null.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"

namespace quelmo::mudancas {

enum class ActionStatus : std::uint8_t {
  Verified = 0,
  AlreadyOptimized = 1,
  Unsupported = 2,
  Failed = 3,
  VerificationFailed = 4,
  NotConfirmed = 5,
  BlockedByPolicy = 6,
  UserOrOemManaged = 7,
  Skipped = 8,
};

std::string_view nome_do_status(ActionStatus status);

struct ActionResult {
  std::string name;
  ActionStatus status = ActionStatus::Skipped;
  std::string message;
  std::optional<std::string> before_value;
  std::optional<std::string> expected_value;
  std::optional<std::string> after_value;
  std::optional<std::int32_t> exit_code;
  std::string stdout_;  // "stdout" in JSON (the bare name is a macro in <cstdio>)
  std::string stderr_;  // "stderr" in JSON
  std::uint64_t duration_ms = 0;
  std::optional<std::string> unsupported_reason;

  bool operator==(const ActionResult&) const = default;
};

struct OptimizationResult {
  std::string id;
  std::string name;
  bool success = false;
  bool applied = false;
  std::string message;
  bool requires_restart = false;
  bool requires_logoff = false;
  std::uint64_t duration_ms = 0;
  std::uint64_t changes_count = 0;
  std::vector<std::string> changes;
  std::vector<ActionResult> actions;

  bool operator==(const OptimizationResult&) const = default;
};

// A plain result: the three texts given, every flag false, counters zero, lists empty.
OptimizationResult novo_resultado_de_ajuste(std::string id, std::string name, std::string message);

// The compact JSON text of one result, and of a list of them ("[]" when empty).
Resultado<std::string> optimization_result_to_json(const OptimizationResult& r);
Resultado<std::string> serialize_optimization_results(const std::vector<OptimizationResult>& lista);

}  // namespace quelmo::mudancas

QUELMO_VARIANTES(quelmo::mudancas::ActionStatus,
    "Verified", "AlreadyOptimized", "Unsupported", "Failed", "VerificationFailed", "NotConfirmed", "BlockedByPolicy",
    "UserOrOemManaged", "Skipped");
QUELMO_DESCRICAO(quelmo::mudancas::ActionResult) {
  static inline const auto campos = std::tuple{
      campo("name", &R::name),
      campo("status", &R::status),
      campo("message", &R::message),
      campo("before_value", &R::before_value),
      campo("expected_value", &R::expected_value),
      campo("after_value", &R::after_value),
      campo("exit_code", &R::exit_code),
      campo("stdout", &R::stdout_),
      campo("stderr", &R::stderr_),
      campo("duration_ms", &R::duration_ms),
      campo("unsupported_reason", &R::unsupported_reason),
  };
};
QUELMO_DESCRICAO(quelmo::mudancas::OptimizationResult) {
  static inline const auto campos = std::tuple{
      campo("id", &R::id),
      campo("name", &R::name),
      campo("success", &R::success),
      campo("applied", &R::applied),
      campo("message", &R::message),
      campo("requires_restart", &R::requires_restart),
      campo("requires_logoff", &R::requires_logoff),
      campo("duration_ms", &R::duration_ms),
      campo("changes_count", &R::changes_count),
      campo("changes", &R::changes),
      campo("actions", &R::actions),
  };
};
